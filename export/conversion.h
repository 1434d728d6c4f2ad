// One conversion, from the COLLADA file to the bytes: read the document, describe its scene,
// build the ZUM scene, write the outputs. The application's worker and meshwright-convert both
// run this.
#pragma once

#include <string>
#include <vector>

#include "app/conversion_job.h"
#include "app/diagnostics.h"

// Logs every step into `diagnostics`. True when the output was written; on failure nothing is
// left behind. The effect files a scene carries are written into the output's folder. The files
// written (the output first, then the effect files) are appended to `filesWritten` when given.
bool convert(const ConversionJob& job, Diagnostics& diagnostics, std::vector<std::string>* filesWritten = nullptr);
