/*
 * Turns the arguments of a batch into a plan without starting a conversion. PlanBatch sorts the
 * arguments into inputs, an output folder, save options and shared switches, with list files read
 * through the caller's reader and split by ParseInputList. It then derives each input's output,
 * log and dependency paths and stops at the first path two inputs would share. Once `error` is set
 * the rest of the plan may be partial, so callers test it first.
 */
#include "batch/batch_plan.h"

#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

bool IsInput(const Argument& argument) { return NamesEqual(argument.name, "-i"); }
bool IsOutput(const Argument& argument) { return NamesEqual(argument.name, "-o"); }
bool IsSave(const Argument& argument) { return NamesEqual(argument.name, "-SaveOptions"); }

bool IsList(const Argument& argument) { return argument.value && !argument.value->empty() && (*argument.value)[0] == '@'; }

bool NamesFolder(const std::string& path) { return !path.empty() && path.back() == '/'; }

// Normalizing by text gives "out/./a.zum" and "out/a.zum" one spelling, which the clash check in
// PlanBatch relies on since it compares strings. The file need not exist.
std::string Absolute(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return (error ? fs::path(path) : absolute).lexically_normal().string();
}

// The extension is appended to the stem, not swapped in, so "a.b.dae" gives "a.b.zum" and keeps
// its inner dot.
std::string InFolder(const std::string& folder, const std::string& input, const char* extension) {
    return Absolute((fs::path(folder) / fs::path(input).stem()).string() + extension);
}

std::string Trim(const std::string& line) {
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const size_t last = line.find_last_not_of(" \t\r");
    return line.substr(first, last - first + 1);
}

}  // namespace

bool IsBatchCommand(const ArgumentList& arguments) {
    size_t inputs = 0;
    for (const Argument& argument : arguments) {
        if (IsInput(argument)) {
            ++inputs;
            if (IsList(argument)) return true;
        }
        if (IsOutput(argument) && argument.value && NamesFolder(*argument.value)) return true;
    }
    return inputs > 1;
}

std::vector<std::string> ParseInputList(const std::string& text) {
    std::vector<std::string> paths;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = Trim(text.substr(start, end - start));
        // The '#' test comes after trimming, so an indented comment is skipped too, while a '#'
        // further along stays part of the path.
        if (!line.empty() && line[0] != '#') paths.push_back(line);
        start = end + 1;
    }
    return paths;
}

BatchPlan PlanBatch(const ArgumentList& arguments, const PipelineSwitches& switches, const ListReader& readList) {
    BatchPlan plan;
    std::vector<std::string> inputs;
    std::optional<std::string> output;
    for (const Argument& argument : arguments) {
        if (IsInput(argument)) {
            if (!argument.value || argument.value->empty()) continue;
            if (!IsList(argument)) {
                inputs.push_back(*argument.value);
                continue;
            }
            const std::string listPath = argument.value->substr(1);
            const std::optional<std::string> text = readList(listPath);
            if (!text) {
                plan.error = "cannot read input list: " + listPath;
                return plan;
            }
            // Lines are taken as plain paths: one starting with '@' is not opened as another list.
            for (std::string& path : ParseInputList(*text)) inputs.push_back(std::move(path));
        } else if (IsOutput(argument)) {
            // The last -o= wins; one without a value brings back the default.
            output = argument.value;
        } else if (IsSave(argument)) {
            plan.saveOptions.push_back(argument);
        } else {
            plan.shared.push_back(argument);
        }
    }
    if (inputs.empty()) {
        plan.error = "no input files";
        return plan;
    }
    // A value without the final '/' is accepted only if that folder already exists; "DIR/" may
    // name one still to be made.
    if (output && !output->empty() && !NamesFolder(*output)) {
        std::error_code error;
        if (!fs::is_directory(*output, error)) {
            plan.error = "with several inputs -o= names a folder, ending in '/': -o=" + *output;
            return plan;
        }
    }

    // Every file a conversion writes by name belongs to one input only.
    std::map<std::string, size_t> owners;
    // emplace leaves an existing owner in place, so `where` tells who came first. Listing a.dae
    // twice fails here: input 1 claims the a.zum that input 0 holds.
    auto claim = [&](const std::string& path, size_t index) {
        const auto [where, added] = owners.emplace(path, index);
        if (added || where->second == index) return true;
        plan.error = "inputs " + inputs[where->second] + " and " + inputs[index] + " would both write " + path;
        return false;
    };
    for (size_t index = 0; index < inputs.size(); ++index) {
        const std::string& input = inputs[index];
        BatchFile file;
        file.input = Absolute(input);
        file.output = output && !output->empty() ? InFolder(*output, input, ".zum") : Absolute(DefaultOutputPath(input));
        file.log = switches.log ? InFolder(*switches.log, input, ".log")
                                : Absolute(fs::path(file.output).replace_extension(".log").string());
        if (switches.depfile) file.depfile = InFolder(*switches.depfile, input, ".d");
        if (!claim(file.output, index) || !claim(file.log, index)) return plan;
        if (!file.depfile.empty() && !claim(file.depfile, index)) return plan;
        plan.files.push_back(std::move(file));
    }
    return plan;
}
