/*
 * Splits -jobs, -log and -depfile off an argument list and holds their help text.
 * TakePipelineSwitches reads each argument once, storing recognized values and keeping the rest in
 * order for the caller. The first malformed switch is reported, yet the scan goes on to the end.
 */
#include "batch/pipeline_switches.h"

#include <charconv>

PipelineSwitchResult TakePipelineSwitches(ArgumentList& arguments) {
    PipelineSwitchResult result;
    ArgumentList kept;
    for (Argument& argument : arguments) {
        const bool jobs = NamesEqual(argument.name, "-jobs");
        const bool log = NamesEqual(argument.name, "-log");
        const bool depfile = NamesEqual(argument.name, "-depfile");
        if (!jobs && !log && !depfile) {
            kept.push_back(std::move(argument));
            continue;
        }
        const std::string text = argument.value ? argument.name + "=" + *argument.value : argument.name;
        if (!argument.value || argument.value->empty()) {
            // Missing and empty values are both errors; only the first one found is kept.
            if (!result.error) result.error = text;
            continue;
        }
        if (jobs) {
            unsigned count = 0;
            const std::string& value = *argument.value;
            // The whole value must be a number: "8x" stops before the end, "-2" does not parse as
            // unsigned, an oversized one gives an error code, and 0 is refused.
            const auto [end, problem] = std::from_chars(value.data(), value.data() + value.size(), count);
            if (problem != std::errc() || end != value.data() + value.size() || count == 0) {
                if (!result.error) result.error = text;
                continue;
            }
            result.switches.jobs = count;
        } else if (log) {
            result.switches.log = *argument.value;
        } else {
            result.switches.depfile = *argument.value;
        }
    }
    // Kept arguments were moved out of the caller's list, so it has to be replaced even when an
    // error was found.
    arguments = std::move(kept);
    return result;
}

// The defaults named here are set in PlanBatch and RunBatchCommand; change them together.
const char* PipelineHelp() {
    return "\nMany files and build rules:\n"
           "  -i=<file> -i=<file> ..., -i=@<list.txt>\n"
           "      Several inputs, or a list file naming one a line ('#' starts a comment), converted side\n"
           "      by side, each in a process of its own. The exit status is the worst of all the files.\n"
           "  -o=<folder>/\n"
           "      Write each output to <folder>/<input name>.zum (default: beside each input).\n"
           "  -jobs=<N>\n"
           "      Convert at most N files at a time (default: the number of processors).\n"
           "  -log=<file>, -log=<folder>\n"
           "      Write the log to the file; in a batch, each input's log to <folder>/<input name>.log\n"
           "      (default: beside its output).\n"
           "  -depfile=<file>, -depfile=<folder>\n"
           "      After a successful conversion write a Make-style dependency file: the output and the\n"
           "      effect files written, then the input, the options file and the converter. In a batch,\n"
           "      one per input in <folder>/<input name>.d.\n";
}
