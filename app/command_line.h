// The command line: name=value arguments that preset the input and output file names and any
// export option, load an option file first and save the resulting options last. Shared by the
// application and meshwright-convert. The switches are the rows of the options table that
// carry a switch name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/export_options.h"
#include "app/options_table.h"

// One argument split at its first "=": "-cs=d3d" -> {"-cs", "d3d"}; "-cs" -> {"-cs", nullopt}.
struct Argument {
    std::string name;
    std::optional<std::string> value;
};
using ArgumentList = std::vector<Argument>;

// Builds the list from the arguments after the program name.
ArgumentList MakeArgumentList(int count, const char* const* arguments);
Argument SplitArgument(const char* argument);

// The row whose switch name or alias is `name` (ASCII case ignored); null when none.
const OptionRow* FindSwitchRow(std::string_view name);

// ASCII case-insensitive comparison over the whole length.
bool NamesEqual(std::string_view a, std::string_view b);

// What ParseCommandLine did beyond setting fields.
struct CommandLineReport {
    std::optional<std::string> loadOptionsPath;  // the -LoadOptions file, when one was named
    bool loadOptionsOk = false;
    bool loadPostExportWithheld = false;  // the loaded file carried post-export keys, not taken
    std::optional<std::string> saveOptionsPath;  // the -SaveOptions file, when one was named
    bool saveOptionsOk = false;
    bool ignoreViewer = false;  // an "-ignore-glimmer..." pair with a value was present
};

// Applies the arguments to `options` and to the input/output paths: -LoadOptions first,
// then every switch in order, then -SaveOptions; fills in the default output path.
// Unknown switches and values that select nothing are ignored.
CommandLineReport ParseCommandLine(const ArgumentList& arguments, ExportOptionsRecord& options,
                                   std::string& inputPath, std::string& outputPath);

// Why an argument would have no effect; ParseCommandLine ignores these, the headless
// converter refuses them.
enum class ArgumentProblem { UnknownSwitch, MissingValue, RejectedValue };
struct ArgumentIssue {
    size_t index;  // position in the argument list
    ArgumentProblem problem;
};
// Checks without applying anything.
std::vector<ArgumentIssue> FindArgumentIssues(const ArgumentList& arguments);

// The output path derived from an input path: the file name's extension replaced by ".zum"
// (appended when the file name has none). Empty for an empty input or ".".
std::string DefaultOutputPath(const std::string& inputPath);
