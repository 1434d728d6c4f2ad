// The output kind rule, the start-up path rules and the worker that runs a conversion.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "app/conversion_worker.h"

namespace {

namespace fs = std::filesystem;

// Checks how a conversion is set up and run: the output path picks the output kind, a bare input
// name gains the start directory, and StartConversion then runs the given conversion function on a
// worker. Recorder supplies that function, so the test can look at the job it was handed. The
// results are gathered by callbacks and compared once the worker has been waited for.
TEST(OutputKind, ChosenByTheFinalExtension) {
    struct Case {
        const char* path;
        int32_t kind;
    };
    // Case is ignored and only the text after the last dot of the file name counts, so
    // "scene.h.bak" is not a header. ".h" is a bare name with no extension, and a dot in a
    // directory name has no effect.
    const Case cases[] = {
        {"scene.h", OutputHeader},     {"scene.H", OutputHeader},   {"scene.Cpp", OutputSource},
        {"scene.CPP", OutputSource},   {"scene.hpp", OutputZum},    {"scene.h.bak", OutputZum},
        {"scene.cpp.zum", OutputZum},  {"scene", OutputZum},        {".h", OutputZum},
        {"dir.h/scene", OutputZum},    {"/out/x.h", OutputHeader},  {"scene.zum", OutputZum},
    };
    for (const Case& c : cases) EXPECT_EQ(OutputKindFromPath(c.path), c.kind) << c.path;
}

TEST(BareNames, AreResolvedAgainstTheStartDirectory) {
    EXPECT_EQ(ResolveBareName("scene.dae", "/start"), "/start/scene.dae");
    // One separator is enough to leave a path as it is, so this one stays relative.
    EXPECT_EQ(ResolveBareName("sub/scene.dae", "/start"), "sub/scene.dae");
    EXPECT_EQ(ResolveBareName("C:\\x\\scene.dae", "/start"), "C:\\x\\scene.dae");
}

// A conversion that records what it was handed and logs one line.
struct Recorder {
    bool succeeds = true;
    std::vector<ConversionJob> jobs;
    // The returned function points back at this recorder, which must outlive the run.
    ConvertFunction Convert() {
        return [this](const ConversionJob& job, Diagnostics& diagnostics, std::vector<std::string>*) {
            jobs.push_back(job);
            diagnostics.message("converting %s", job.inputPath.c_str());
            return succeeds;
        };
    }
};

TEST(ConversionWorker, RunsTheConversionWithACopyOfTheOptionsAndReports) {
    const fs::path previous = fs::current_path();
    for (const bool succeeds : {true, false}) {
        Recorder recorder;
        recorder.succeeds = succeeds;
        ExportOptionsRecord current;
        current.boneLimit = 33;
        ConversionRequest request;
        request.inputPath = "scene.dae";
        request.outputPath = "/out/Scene.H";
        request.startDirectory = "/start";
        // The request holds only a pointer to the options, so StartConversion has to copy them
        // before the caller edits them.
        request.options = &current;
        std::mutex mutex;
        std::vector<int> states;
        std::vector<std::string> lines, written;
        ConversionReports reports;
        reports.setConversionState = [&](int state) {
            std::lock_guard lock(mutex);
            states.push_back(state);
        };
        reports.written = [&](const std::string& path) { written.push_back(path); };
        ConversionWorker worker;
        StartConversion(request, worker, recorder.Convert(), [&](std::string_view text, bool) { lines.emplace_back(text); },
                        reports);
        current.boneLimit = 1;  // edits after the start do not reach the conversion
        // Only states has a lock; jobs, lines and written are read without one and need the run to
        // be over.
        worker.Wait();
        EXPECT_FALSE(worker.IsRunning());
        EXPECT_EQ(worker.LastWritten(), succeeds);
        ASSERT_EQ(recorder.jobs.size(), 1u);
        EXPECT_EQ(recorder.jobs[0].inputPath, "/start/scene.dae");  // bare names from the start directory
        EXPECT_EQ(recorder.jobs[0].outputPath, "/out/Scene.H");
        EXPECT_EQ(recorder.jobs[0].options.boneLimit, 33);
        // A failed run goes through the same two states as a good one; only the written report and
        // LastWritten tell them apart.
        EXPECT_EQ(states, (std::vector<int>{1, 2}));
        EXPECT_EQ(lines, (std::vector<std::string>{"converting /start/scene.dae"}));
        EXPECT_EQ(written, succeeds ? std::vector<std::string>{"/out/Scene.H"} : std::vector<std::string>{});
        EXPECT_EQ(fs::current_path(), previous);  // a conversion never moves the process
    }
}

}  // namespace
