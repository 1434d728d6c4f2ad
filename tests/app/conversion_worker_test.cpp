// The conversion procedure over its stages, the output kind rule and the start-up path rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "app/conversion_worker.h"

namespace {

namespace fs = std::filesystem;

TEST(OutputKind, ChosenByTheFinalExtension) {
    struct Case {
        const char* path;
        int32_t kind;
    };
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
    EXPECT_EQ(ResolveBareName("sub/scene.dae", "/start"), "sub/scene.dae");
    EXPECT_EQ(ResolveBareName("C:\\x\\scene.dae", "/start"), "C:\\x\\scene.dae");
}

// Records what the conversion procedure handed to each stage.
struct Recorder {
    bool document = true;
    bool buildSucceeds = true;
    bool writeSucceeds = true;
    std::vector<std::string> calls;
    std::vector<int> states;
    ExportOptionsRecord built;
    ExportOptionsRecord written;
    std::string writtenPath, history, recent;
    bool postExport = false;

    ConversionStages Stages() {
        ConversionStages stages;
        stages.initParser = [this] { calls.push_back("init"); };
        stages.shutdownParser = [this] { calls.push_back("shutdown"); };
        stages.load = [this](const std::string& path) { calls.push_back("load " + path); };
        stages.hasDocument = [this] { return document; };
        stages.build = [this](const ExportOptionsRecord& options) {
            calls.push_back("build");
            built = options;
            return buildSucceeds ? std::make_unique<zum::ZumScene>() : nullptr;
        };
        stages.write = [this](const char* path, ExportOptionsRecord& options, zum::ZumScene&, const char* historyText,
                              bool post) {
            calls.push_back("write");
            writtenPath = path;
            written = options;
            history = historyText;
            postExport = post;
            return writeSucceeds;
        };
        stages.addRecent = [this](const std::string& path) { recent = path; };
        return stages;
    }
};

ConversionJob MakeJob(Recorder& recorder, const char* output) {
    ConversionJob job;
    job.inputPath = "/in/scene.dae";
    job.outputPath = output;
    job.options.coordinateSystem = 1;
    job.setConversionState = [&recorder](int state) { recorder.states.push_back(state); };
    return job;
}

TEST(ConversionThread, RunsTheStagesWithTheJobsOptions) {
    Recorder recorder;
    ConversionJob job = MakeJob(recorder, "/out/Scene.H");
    ASSERT_TRUE(ConversionThread(&job, recorder.Stages()));
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{"init", "load /in/scene.dae", "build", "write", "shutdown"}));
    EXPECT_EQ(recorder.states, (std::vector<int>{1, 2}));
    EXPECT_EQ(recorder.built.coordinateSystem, 1);
    EXPECT_EQ(recorder.writtenPath, "/out/Scene.H");
    EXPECT_EQ(recorder.written.outputKind, OutputHeader);
    EXPECT_EQ(recorder.written.outputPath, "/out/Scene.H");
    std::string expectedText;
    job.options.FormatOptionsText(expectedText);
    EXPECT_EQ(recorder.written.optionsText, expectedText);
    EXPECT_EQ(recorder.history, "Meshwright GUI v2.05 | 2.06.26.0680");
    EXPECT_TRUE(recorder.postExport);
    EXPECT_EQ(recorder.recent, "/out/Scene.H");
    EXPECT_EQ(job.options.outputPath, "");  // cleared after writing
}

TEST(ConversionThread, FailuresEndEarlyAndWriteNothing) {
    struct Case {
        bool document, build, write;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {false, true, true, {"init", "load /in/scene.dae", "shutdown"}},
        {true, false, true, {"init", "load /in/scene.dae", "build", "shutdown"}},
        {true, true, false, {"init", "load /in/scene.dae", "build", "write", "shutdown"}},
    };
    for (const Case& c : cases) {
        Recorder recorder;
        recorder.document = c.document;
        recorder.buildSucceeds = c.build;
        recorder.writeSucceeds = c.write;
        ConversionJob job = MakeJob(recorder, "out.zum");
        EXPECT_FALSE(ConversionThread(&job, recorder.Stages()));
        EXPECT_EQ(recorder.calls, c.calls);
        EXPECT_EQ(recorder.states, (std::vector<int>{1, 2}));
        EXPECT_EQ(recorder.recent, "");
    }
    Recorder recorder;
    EXPECT_FALSE(ConversionThread(nullptr, recorder.Stages()));
    EXPECT_TRUE(recorder.calls.empty());
}

class StartConversionTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = fs::current_path();
        root_ = fs::temp_directory_path() / "mw_start_conversion";
        fs::remove_all(root_);
        fs::create_directories(root_ / "start");
        fs::create_directories(root_ / "saved");
    }
    void TearDown() override {
        fs::current_path(previous_);
        fs::remove_all(root_);
    }
    fs::path previous_, root_;
};

TEST_F(StartConversionTest, BareNamesUseTheStartDirectory) {
    Recorder recorder;
    ExportOptionsRecord current;
    current.boneLimit = 33;
    ConversionWorker worker;
    ConversionRequest request;
    request.inputPath = "scene.dae";
    request.outputPath = "scene.zum";
    request.startDirectory = (root_ / "start").string();
    request.lastSaveDirectory = (root_ / "saved").string();
    request.options = &current;
    std::string directorySeen;
    ConversionStages stages = recorder.Stages();
    stages.load = [&](const std::string& path) {
        recorder.calls.push_back("load " + path);
        directorySeen = fs::current_path().string();
    };
    StartConversion(request, worker, stages);
    current.boneLimit = 1;  // edits after the start do not reach the conversion
    worker.Wait();
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_TRUE(worker.LastWritten());
    EXPECT_EQ(recorder.calls[1], "load " + (root_ / "start").string() + "/scene.dae");
    EXPECT_EQ(recorder.writtenPath, (root_ / "start").string() + "/scene.zum");
    EXPECT_EQ(directorySeen, fs::canonical(root_ / "start").string());
    EXPECT_EQ(recorder.built.boneLimit, 33);

    // An output with a directory part moves to the last save directory.
    request.outputPath = (root_ / "saved" / "out.h").string();
    Recorder second;
    StartConversion(request, worker, second.Stages());
    worker.Wait();
    EXPECT_EQ(fs::current_path(), fs::canonical(root_ / "saved"));
    EXPECT_EQ(second.written.outputKind, OutputHeader);
}

}  // namespace
