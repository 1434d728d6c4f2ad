// What the application keeps between conversions: the file names given on the command line
// and the current export options, which the panels edit and every conversion copies.
#pragma once

#include <string>

#include "app/export_options.h"

struct ConverterContext {
    // File names set by the command line, copied into the main window at start-up.
    std::string inputPath;
    std::string outputPath;
};

// The application's context, constructed on the first call; lives until process exit.
ConverterContext& GetConverterContext();

// The current export options: the record the panels edit and the command line writes.
// Conversions copy it when they start.
ExportOptionsRecord& CurrentExportOptions();
