// meshwright-convert: the headless converter. Takes the application's switches, runs one
// conversion with the same log lines and outputs, and exits:
//   0 the output was written (or the options-only command did its work),
//   1 the conversion failed (nothing written) or an options file could not be saved,
//   2 a usage error: unknown or malformed switch, missing -i=, an unloadable options file.
#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/command_line.h"
#include "app/converter_context.h"
#include "export/conversion.h"

namespace {

constexpr const char* kProgram = "meshwright-convert";

void PrintLabels(std::span<const ValueLabel> labels) {
    std::printf("      values:");
    for (size_t row = 0; row < labels.size(); ++row) {
        std::printf("%s %zu \"%s\"", row == 0 ? "" : ",", row, labels[row].label);
        if (labels[row].alias[0] != '\0') std::printf(" (%s)", labels[row].alias);
    }
    std::printf("\n");
}

void PrintName(const char* name, const char* alias, const char* placeholder) {
    std::printf("  %s=%s", name, placeholder);
    if (alias[0] != '\0') std::printf(", %s=%s", alias, placeholder);
    std::printf("\n");
}

void PrintHelp() {
    std::printf(
        "Usage: %s -i=<scene.dae> [-o=<output>] [switches]\n"
        "       %s -LoadOptions=<file> [switches] -SaveOptions=<file>\n"
        "\n"
        "Converts a COLLADA scene to a ZUM file, or to a C++ header (.h) or source (.cpp) file\n"
        "embedding it. Every switch is one argument, name=value; names ignore letter case.\n"
        "\n"
        "Files:\n"
        "  -i=<file>\n      The COLLADA input (.dae).\n"
        "  -o=<file>\n      The output: .h header, .cpp source, anything else a ZUM file.\n"
        "      Default: the input's name with the extension .zum.\n"
        "  -LoadOptions=<file>\n      Load export options first: a text file (.txt, .cfg), or the options\n"
        "      carried by a .zum, .h or .cpp output (post-export settings are not taken from those).\n"
        "  -SaveOptions=<file>\n      Save the resulting export options after every switch is applied.\n"
        "\n"
        "On/off switches (0 off, any other number on):\n",
        kProgram, kProgram);
    for (const BoolSwitch& row : BoolSwitches()) {
        PrintName(row.name, row.alias, "<0|1>");
        std::printf("      %s\n", row.description);
    }
    std::printf("\nValue switches (a label, an alias or a row number):\n");
    for (const ValueSwitch& row : ValueSwitches()) {
        PrintName(row.name, row.alias, row.values.empty() ? "<number>" : "<value>");
        std::printf("      %s\n", row.description);
        if (row.values.empty())
            std::printf("      values: a whole number greater than 0\n");
        else
            PrintLabels(row.values);
    }
    std::printf("\nNumber switches:\n");
    for (const FloatSwitch& row : FloatSwitches()) {
        PrintName(row.name, row.alias, "<number>");
        if (row.description[0] != '\0') std::printf("      %s\n", row.description);
        std::printf("      values: a decimal number\n");
    }
    std::printf(
        "\nExit status: 0 when the output was written, 1 when the conversion failed,\n"
        "2 for a usage error (unknown switch, missing -i=, an options file that cannot be loaded).\n");
}

int UsageError(const char* message, const std::string& detail) {
    std::fprintf(stderr, "%s: %s%s\nTry '%s --help'.\n", kProgram, message, detail.c_str(), kProgram);
    return 2;
}

std::string Describe(const Argument& argument) {
    return argument.value ? argument.name + "=" + *argument.value : argument.name;
}

const Argument* FirstNamed(const ArgumentList& arguments, const char* name) {
    for (const Argument& argument : arguments)
        if (NamesEqual(argument.name, name)) return &argument;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    // One heap for every thread, and blocks up to 32 MB served from it: big vectors come and go
    // all through a conversion, and a mapping of their own would pay fresh page faults each time.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            PrintHelp();
            return 0;
        }
    if (argc < 2) return UsageError("no arguments", "");

    const ArgumentList arguments = MakeArgumentList(argc - 1, argv + 1);
    for (const ArgumentIssue& issue : FindArgumentIssues(arguments)) {
        const std::string text = Describe(arguments[issue.index]);
        switch (issue.problem) {
            case ArgumentProblem::UnknownSwitch: return UsageError("unknown switch: ", text);
            case ArgumentProblem::MissingValue: return UsageError("switch needs a value (name=value): ", text);
            case ArgumentProblem::RejectedValue: return UsageError("value not accepted: ", text);
        }
    }

    // An options file that cannot be loaded is refused before anything is applied or saved.
    const Argument* load = FirstNamed(arguments, "-LoadOptions");
    if (load != nullptr && load->value) {
        ExportOptionsRecord probe;
        if (!probe.LoadOptionsFile(load->value->c_str())) return UsageError("cannot load options file: ", *load->value);
    }

    ConverterContext& context = GetConverterContext();
    Diagnostics diagnostics(ConsoleSink());
    ExportOptionsRecord& options = CurrentExportOptions();
    const CommandLineReport report = ParseCommandLine(arguments, options, context.inputPath, context.outputPath);
    if (report.loadPostExportWithheld) diagnostics.message(kPostExportWithheldFormat, report.loadOptionsPath->c_str());
    if (report.saveOptionsPath && !report.saveOptionsOk) {
        std::fprintf(stderr, "%s: cannot write options file: %s\n", kProgram, report.saveOptionsPath->c_str());
        return 1;
    }

    if (context.inputPath.empty()) {
        if (report.saveOptionsPath || report.loadOptionsPath) return 0;  // an options-only command
        return UsageError("missing input: ", "-i=<scene.dae>");
    }

    // Absolute paths: the log names the input as given here, and effect files land in the
    // output's folder.
    namespace fs = std::filesystem;
    std::error_code inputError, outputError;
    const fs::path input = fs::absolute(context.inputPath, inputError);
    const fs::path output = fs::absolute(context.outputPath, outputError);
    if (inputError) return UsageError("bad input path: ", context.inputPath);
    if (outputError) return UsageError("bad output path: ", context.outputPath);

    ConversionJob job;
    job.inputPath = input.string();
    job.outputPath = output.string();
    job.options.Assign(options);
    return convert(job, diagnostics) ? 0 : 1;
}
