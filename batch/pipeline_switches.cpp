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
            if (!result.error) result.error = text;
            continue;
        }
        if (jobs) {
            unsigned count = 0;
            const std::string& value = *argument.value;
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
    arguments = std::move(kept);
    return result;
}
