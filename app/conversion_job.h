// One conversion as the application hands it over: the files and a copy of the options. The
// conversion itself (read, describe, build, write) is bound by the export layer
// (export/conversion.h), so this folder needs neither the COLLADA reader nor the writers.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/diagnostics.h"
#include "app/export_options.h"

struct ConversionJob {
    std::string inputPath;
    std::string outputPath;
    ExportOptionsRecord options;  // copy of the current options taken when the conversion starts
};

// Runs one conversion into `diagnostics`; true when the output was written. The files written
// (the output first, then effect files) are appended to `filesWritten` when it is given.
using ConvertFunction =
    std::function<bool(const ConversionJob& job, Diagnostics& diagnostics, std::vector<std::string>* filesWritten)>;
