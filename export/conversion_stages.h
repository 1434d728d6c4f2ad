// Binds the conversion stages (load, build, write) to the COLLADA reader, the scene builder,
// the export driver and the output writers.
#pragma once

#include "app/conversion_job.h"

ConversionStages MakeConversionStages();
