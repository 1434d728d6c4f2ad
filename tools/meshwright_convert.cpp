// meshwright-convert: the headless converter. Takes the application's switches, runs one
// conversion with the same log lines and outputs, and exits:
//   0 the output was written (or the options-only command did its work),
//   1 the conversion failed (nothing written) or an options file could not be saved,
//   2 a usage error: unknown or malformed switch, missing -i=, an unloadable options file.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/command_line.h"
#include "app/conversion_worker.h"
#include "app/converter_context.h"
#include "app/log.h"
#include "batch/batch_plan.h"
#include "batch/batch_runner.h"
#include "batch/conversion_files.h"
#include "batch/pipeline_switches.h"
#include "export/conversion_stages.h"
#include "platform/huge_page_heap.h"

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
    KeepOneHeapForAllThreads();
    KeepLargeBlocksInTheHeap();
    ReserveHugePageHeap(size_t(1) << 30);
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            PrintHelp();
            std::fputs(PipelineHelp(), stdout);
            return 0;
        }
    if (argc < 2) return UsageError("no arguments", "");

    ArgumentList arguments = MakeArgumentList(argc - 1, argv + 1);
    // -jobs=, -log= and -depfile= belong to this program, not to the shared command line.
    const PipelineSwitchResult pipeline = TakePipelineSwitches(arguments);
    if (pipeline.error) return UsageError("value not accepted: ", *pipeline.error);
    const bool batch = IsBatchCommand(arguments);
    if (!batch && pipeline.switches.log && !SendOutputToLog(*pipeline.switches.log))
        return UsageError("cannot write the log file: ", *pipeline.switches.log);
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
    if (batch) return RunBatchCommand(arguments, pipeline.switches, argv[0]);

    ConverterContext& context = GetConverterContext();
    context.SetConsoleLog();
    ExportOptionsRecord& options = CurrentExportOptions();
    const CommandLineReport report = ParseCommandLine(arguments, options, context.inputPath, context.outputPath);
    if (report.loadPostExportWithheld) LogMessage(0, kPostExportWithheldFormat, report.loadOptionsPath->c_str());
    if (report.saveOptionsPath && !report.saveOptionsOk) {
        std::fprintf(stderr, "%s: cannot write options file: %s\n", kProgram, report.saveOptionsPath->c_str());
        return 1;
    }

    if (context.inputPath.empty()) {
        if (report.saveOptionsPath || report.loadOptionsPath) return 0;  // an options-only command
        return UsageError("missing input: ", "-i=<scene.dae>");
    }

    // Absolute paths first: the conversion runs in the output's directory, so files it writes by
    // bare name (effect files) land beside the output.
    namespace fs = std::filesystem;
    std::error_code inputError, outputError;
    const fs::path input = fs::absolute(context.inputPath, inputError);
    const fs::path output = fs::absolute(context.outputPath, outputError);
    if (inputError) return UsageError("bad input path: ", context.inputPath);
    if (outputError) return UsageError("bad output path: ", context.outputPath);
    const std::string depfile = pipeline.switches.depfile ? fs::absolute(*pipeline.switches.depfile).string() : "";
    const std::string loadedOptions = report.loadOptionsPath ? fs::absolute(*report.loadOptionsPath).string() : "";
    if (::chdir(output.parent_path().c_str()) != 0) {
        std::fprintf(stderr, "%s: cannot enter the output directory: %s\n", kProgram,
                     output.parent_path().c_str());
        return 1;
    }

    ConversionJob job;
    job.inputPath = input.string();
    job.outputPath = output.string();
    job.options.Assign(options);
    ConversionStages stages = MakeConversionStages();
    std::vector<std::string> effectFiles;
    RecordEffectFiles(stages, effectFiles, output.parent_path().string());
    if (!ConversionThread(&job, stages)) return 1;
    if (!depfile.empty()) {
        std::vector<std::string> written{job.outputPath};
        written.insert(written.end(), effectFiles.begin(), effectFiles.end());
        std::vector<std::string> read{job.inputPath};
        if (!loadedOptions.empty()) read.push_back(loadedOptions);
        read.push_back(RunningProgramPath(argv[0]));
        if (!WriteDepfile(depfile, written, read)) {
            std::fprintf(stderr, "%s: cannot write the dependency file: %s\n", kProgram, depfile.c_str());
            return 1;
        }
    }
    return 0;
}
