// The converter's own pipeline switches, which the shared command line does not know:
// -jobs=N, -log=PATH and -depfile=PATH. They are taken out of the argument list before the
// rest is checked and applied.
#pragma once

#include <optional>
#include <string>

#include "app/command_line.h"

struct PipelineSwitches {
    std::optional<unsigned> jobs;        // -jobs=N, N of at least 1
    std::optional<std::string> log;      // -log=: one file's log file, or a batch's log folder
    std::optional<std::string> depfile;  // -depfile=: one file's dependency file, or a batch's folder
};

struct PipelineSwitchResult {
    PipelineSwitches switches;
    std::optional<std::string> error;  // the offending argument when one is malformed
};

// Removes every pipeline switch from `arguments` (the last of each name wins).
PipelineSwitchResult TakePipelineSwitches(ArgumentList& arguments);

// The --help section of the pipeline switches and of batch use.
const char* PipelineHelp();
