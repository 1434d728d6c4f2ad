// One conversion: the job block the worker thread runs on, and the stages it calls.
// The stages are bound by the export layer (export/conversion_stages.h), so this folder
// needs neither the COLLADA reader nor the writers.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/export_options.h"
#include "scenelib/zum_scene.h"

struct ConversionJob {
    std::string inputPath;
    std::string outputPath;
    ExportOptionsRecord options;  // copy of the current options taken when the conversion starts
    // Receives the conversion state: 1 running, 2 finished. May be empty.
    std::function<void(int state)> setConversionState;
};

struct ConversionStages {
    std::function<void()> initParser;
    std::function<void()> shutdownParser;
    // Loads the COLLADA file: logs "Parsing %s", stores the document in the context when it
    // parses, logs "Failed to parse %s\n" otherwise, and always ends with "Complete.\n".
    std::function<void(const std::string& inputPath)> load;
    // True when the context holds a loaded document.
    std::function<bool()> hasDocument;
    // Builds the scene description and runs the export driver with the job's options;
    // null when the export failed (its messages are already logged).
    std::function<std::unique_ptr<zum::ZumScene>(const ExportOptionsRecord& jobOptions)> build;
    // Writes the output file; true when it was written.
    std::function<bool(const char* outputPath, ExportOptionsRecord& options, zum::ZumScene& scene,
                       const char* historyText, bool postExport)>
        write;
    // Called with the output path after a successful write (the GUI's recent list). May be empty.
    std::function<void(const std::string& outputPath)> addRecent;
};
