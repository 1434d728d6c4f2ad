// meshwright-convert: the headless converter. Takes the application's switches, runs one
// conversion with the same log lines and outputs, and exits:
//   0 the output was written (or the options-only command did its work),
//   1 the conversion failed (nothing written) or an options file could not be saved,
//   2 a usage error: unknown or malformed switch, missing -i=, an unloadable options file.
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/command_line.h"
#include "app/command_line_help.h"
#include "app/converter_context.h"
#include "batch/batch_plan.h"
#include "batch/batch_runner.h"
#include "batch/conversion_files.h"
#include "batch/pipeline_switches.h"
#include "export/conversion.h"

namespace {

constexpr const char* kProgram = "meshwright-convert";

void PrintHelp() { std::fputs(CommandLineHelp(kProgram).c_str(), stdout); }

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

// A large conversion touches a few hundred megabytes of fresh memory, and on kernels that give
// huge pages only on request every 4 KB page of it costs a fault: on the large benchmark scenes
// that is 50,000 faults, most of the conversion's time. So the heap grows once by `bytes` of
// address space (nothing is touched yet), the kernel is asked to back that range with huge
// pages, and freed memory is never handed back, so the range stays the heap's. Best effort:
// when any step fails the program runs on an ordinary heap.
void AskForHugePageHeap(size_t bytes) {
    if (mallopt(M_TRIM_THRESHOLD, INT_MAX) == 0) return;
    // The pad holds for this one growth only: left in place, every later growth would ask for
    // as much again, and a limit on address space would then fail every allocation.
    mallopt(M_TOP_PAD, static_cast<int>(bytes));
    void* first = std::malloc(mallinfo2().keepcost + (size_t(1) << 16));  // more than the top holds
    mallopt(M_TOP_PAD, 128 * 1024);  // the C library's defaults again
    if (!first) {
        mallopt(M_TRIM_THRESHOLD, 128 * 1024);
        return;
    }
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t from = reinterpret_cast<uintptr_t>(first) / page * page;
    const auto end = reinterpret_cast<uintptr_t>(sbrk(0));
    if (end > from) madvise(reinterpret_cast<void*>(from), end - from, MADV_HUGEPAGE);
    std::free(first);
}

}  // namespace

int main(int argc, char** argv) {
    // One heap for every thread, and blocks up to 32 MB served from it: big vectors come and go
    // all through a conversion, and a mapping of their own would pay fresh page faults each time.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    AskForHugePageHeap(size_t(1) << 30);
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
    const std::string depfile = pipeline.switches.depfile ? fs::absolute(*pipeline.switches.depfile).string() : "";
    const std::string loadedOptions = report.loadOptionsPath ? fs::absolute(*report.loadOptionsPath).string() : "";

    ConversionJob job;
    job.inputPath = input.string();
    job.outputPath = output.string();
    job.options.Assign(options);
    std::vector<std::string> written;
    if (!convert(job, diagnostics, &written)) return 1;
    if (!depfile.empty()) {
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
