// What a batch conversion will do, worked out before anything runs: every input with the
// output, log and dependency file it gets, and the switches every conversion shares.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "batch/pipeline_switches.h"

// More than one -i=, an -i=@list, or an -o= naming a folder ("DIR/").
bool IsBatchCommand(const ArgumentList& arguments);

// The paths of a list file: one a line; blank lines and lines starting with '#' are skipped,
// surrounding spaces and a trailing carriage return are dropped.
std::vector<std::string> ParseInputList(const std::string& text);

struct BatchFile {
    std::string input;    // absolute
    std::string output;   // absolute
    std::string log;      // absolute
    std::string depfile;  // absolute; empty when no -depfile= folder was given
};

struct BatchPlan {
    std::vector<BatchFile> files;   // in command-line order, lists expanded in place
    ArgumentList shared;            // every switch but -i=, -o= and -SaveOptions=
    ArgumentList saveOptions;       // the -SaveOptions= arguments, run once before the files
    std::optional<std::string> error;  // a usage error; nothing may run when set
};

// Reads a list file's text; nullopt when it cannot be read.
using ListReader = std::function<std::optional<std::string>(const std::string& path)>;

// Outputs go to DIR/<input stem>.zum with -o=DIR/, else beside each input; logs to
// <output stem>.log beside the output, or DIR/<input stem>.log with -log=DIR; dependency files
// to DIR/<input stem>.d with -depfile=DIR. Two inputs that would write the same file are refused.
BatchPlan PlanBatch(const ArgumentList& arguments, const PipelineSwitches& switches, const ListReader& readList);
