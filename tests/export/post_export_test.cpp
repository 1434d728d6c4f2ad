/*
 * Checks the step that runs after an export: an optional user command first, then an optional
 * viewer opened on the written file. Most tests pass hooks that record launch requests and log
 * lines in place of starting processes, so the exact targets, arguments, order and messages can be
 * compared. The viewer lookup is tested against a temporary directory tree with real files and
 * permissions. The last test goes through the overload that takes a Diagnostics object and starts
 * a real program.
 */
#include "export/post_export.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>


namespace fs = std::filesystem;

namespace {

// Records what the step would start and log, answering launches from a script of results.
struct Recorder {
    // Filled by the hooks in call order, so an index here is also the index into results.
    std::vector<LaunchRequest> launches;
    std::vector<std::string> lines;
    std::vector<bool> results;  // one per launch, default true

    // The returned hooks capture this, so the recorder has to outlive them and stay at the same
    // address.
    PostExportHooks Hooks()
    {
        PostExportHooks hooks;
        hooks.launch = [this](const LaunchRequest& request) {
            // The request is stored before the answer is looked up, so the first launch has size 1
            // and reads results[0]. Launches past the end of the script succeed. The bool cast
            // turns the vector<bool> proxy into a plain value.
            launches.push_back(request);
            return launches.size() <= results.size() ? bool(results[launches.size() - 1]) : true;
        };
        hooks.log = [this](const std::string& line) { lines.push_back(line); };
        return hooks;
    }
};

// The viewer path contains a space, which shows that it reaches the launch as one target and is
// not split like an argument string.
ExportOptionsRecord ViewerOptions()
{
    ExportOptionsRecord options;
    options.openInViewer = true;
    options.viewerPath = "/opt/Glimmer Viewer/glimmer";
    options.outputKind = OutputZum;
    return options;
}

TEST(PostExport, NothingConfiguredStartsAndLogsNothing)
{
    Recorder recorder;
    ExportOptionsRecord options;
    options.viewerPath = "/opt/viewer";  // set, but the viewer is off
    RunPostExport(options, "/out/scene.zum", recorder.Hooks());
    EXPECT_TRUE(recorder.launches.empty());
    EXPECT_TRUE(recorder.lines.empty());
}

TEST(PostExport, CommandRunsWithSplitArgumentsInItsDirectory)
{
    Recorder recorder;
    ExportOptionsRecord options;
    options.postExportCommand = "/usr/bin/pack";
    // The quotes keep the space inside the first argument and are themselves dropped, giving two
    // arguments.
    options.postExportArguments = "\"my scene.zum\" --level=3";
    options.postExportDirectory = "/out dir";
    RunPostExport(options, "/out/scene.zum", recorder.Hooks());
    // ASSERT rather than EXPECT, because the lines below index launches[0].
    ASSERT_EQ(recorder.launches.size(), 1u);
    EXPECT_EQ(recorder.launches[0].target, "/usr/bin/pack");
    EXPECT_EQ(recorder.launches[0].arguments, (std::vector<std::string>{"my scene.zum", "--level=3"}));
    EXPECT_EQ(recorder.launches[0].workingDirectory, "/out dir");
    EXPECT_TRUE(recorder.lines.empty());
}

TEST(PostExport, FailedCommandIsLoggedAndTheViewerStillOpens)
{
    Recorder recorder;
    // The first answer goes to the command, the second to the viewer.
    recorder.results = {false, true};
    ExportOptionsRecord options = ViewerOptions();
    options.postExportCommand = "missing";
    RunPostExport(options, "/out/my scene.zum", recorder.Hooks());
    ASSERT_EQ(recorder.launches.size(), 2u);
    EXPECT_EQ(recorder.launches[1].target, "/opt/Glimmer Viewer/glimmer");
    EXPECT_EQ(recorder.launches[1].arguments, std::vector<std::string>{"/out/my scene.zum"});
    EXPECT_EQ(recorder.launches[1].workingDirectory, "");
    // The command's error precedes the viewer's message, and neither failure nor success of the
    // command changes the viewer launch.
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{
                                  "\nError: Unable to perform post-export options.",
                                  "\nOpening\n' /out/my scene.zum '\nin\n' /opt/Glimmer Viewer/glimmer '.",
                              }));
}

TEST(PostExport, ViewerFailureAndNonZumOutputs)
{
    Recorder failing;
    // No command is set here, so the first scripted answer belongs to the viewer. Its failure
    // yields only the error line, without the "Opening" text.
    failing.results = {false};
    RunPostExport(ViewerOptions(), "/out/a.zum", failing.Hooks());
    EXPECT_EQ(failing.lines,
              std::vector<std::string>{"\nError: Failed to open ' /out/a.zum ' in ' /opt/Glimmer Viewer/glimmer '."});

    // The viewer is switched on in both rounds, so the output kind alone keeps it from starting.
    for (int kind : {OutputHeader, OutputSource}) {
        Recorder recorder;
        ExportOptionsRecord options = ViewerOptions();
        options.outputKind = kind;
        RunPostExport(options, "/out/a.h", recorder.Hooks());
        EXPECT_TRUE(recorder.launches.empty()) << kind;
        EXPECT_TRUE(recorder.lines.empty()) << kind;
    }

    // Without an explicit path the record's output path is used.
    Recorder fromRecord;
    ExportOptionsRecord options = ViewerOptions();
    options.outputPath = "/out/b.zum";
    RunPostExport(options, nullptr, fromRecord.Hooks());
    ASSERT_EQ(fromRecord.launches.size(), 1u);
    EXPECT_EQ(fromRecord.launches[0].arguments, std::vector<std::string>{"/out/b.zum"});
}

TEST(PostExport, EmptyViewerPathOpensTheInstalledViewer)
{
    ExportOptionsRecord options = ViewerOptions();
    options.viewerPath.clear();
    Recorder recorder;
    // Each call of Hooks() builds a new object, so it is kept in a variable to have
    // installedViewer replaced before use.
    PostExportHooks hooks = recorder.Hooks();
    hooks.installedViewer = [] { return std::string("/usr/lib/meshwright/zumview"); };
    RunPostExport(options, "/out/a.zum", hooks);
    ASSERT_EQ(recorder.launches.size(), 1u);
    EXPECT_EQ(recorder.launches[0].target, "/usr/lib/meshwright/zumview");
    EXPECT_EQ(recorder.launches[0].arguments, std::vector<std::string>{"/out/a.zum"});
    EXPECT_EQ(recorder.lines, std::vector<std::string>{"\nOpening\n' /out/a.zum '\nin\n' /usr/lib/meshwright/zumview '."});

    // None installed: nothing starts and the failure names the program looked for.
    Recorder none;
    // This assignment also discards the previous installedViewer, which is why it is set again.
    hooks = none.Hooks();
    hooks.installedViewer = [] { return std::string(); };
    RunPostExport(options, "/out/a.zum", hooks);
    EXPECT_TRUE(none.launches.empty());
    EXPECT_EQ(none.lines, std::vector<std::string>{"\nError: Failed to open ' /out/a.zum ' in ' zumview '."});
}

TEST(PostExport, InstalledViewerIsFoundBesideTheProgramThenOnThePath)
{
    // The process id keeps test runs going on at the same time out of each other's directories.
    const fs::path dir = fs::temp_directory_path() / ("mw_find_viewer_" + std::to_string(getpid()));
    for (const char* sub : {"bin", "path1", "path2", "path3"}) fs::create_directories(dir / sub);
    const auto place = [&](const char* sub, bool executable) {
        const fs::path file = dir / sub / "zumview";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its permissions change.
        std::ofstream(file) << "#!/bin/sh\n";
        fs::permissions(file, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
        return file.string();
    };
    place("path1", false);  // not executable: skipped
    const std::string onPath = place("path2", true);
    place("path3", true);
    // The leading "::" adds empty entries that the search has to pass over. Of the rest, path1
    // holds a non-executable file, so path2 wins over path3 by order.
    const std::string searchPath = "::" + (dir / "path1").string() + ":" + (dir / "path2").string() + ":" +
                                   (dir / "path3").string();
    EXPECT_EQ(FindViewer((dir / "bin").string(), searchPath), onPath);
    // Created only now, so the lookup above had nothing in bin to find; the same search path then
    // gives the neighbouring program priority.
    const std::string beside = place("bin", true);
    EXPECT_EQ(FindViewer((dir / "bin").string(), searchPath), beside);
    EXPECT_EQ(FindViewer("", (dir / "path1").string()), "");
    EXPECT_EQ(FindViewer("", ""), "");
    fs::remove_all(dir);
}

TEST(PostExport, MalformedArgumentsAreRefused)
{
    Recorder recorder;
    ExportOptionsRecord options;
    options.postExportCommand = "/usr/bin/pack";
    // The missing closing quote stops the command before any launch is requested, with the same
    // message as a failed launch.
    options.postExportArguments = "\"unterminated";
    RunPostExport(options, "/out/a.zum", recorder.Hooks());
    EXPECT_TRUE(recorder.launches.empty());
    EXPECT_EQ(recorder.lines, std::vector<std::string>{"\nError: Unable to perform post-export options."});
}

TEST(PostExport, RealCommandAndLogThroughTheDefaults)
{
    Diagnostics diagnostics;
    const fs::path dir = fs::temp_directory_path() / ("mw_post_export_" + std::to_string(getpid()));
    fs::create_directories(dir);

    ExportOptionsRecord options;
    options.postExportCommand = "touch";
    // Single quotes group as well: touch must create one file whose name has a space, in the
    // configured directory.
    options.postExportArguments = "'done marker'";
    options.postExportDirectory = dir.string();
    RunPostExport(options, (dir / "a.zum").string().c_str(), diagnostics);
    bool found = false;
    // The command may finish after RunPostExport has returned, so the marker is polled for up to
    // 500 * 10 ms, about 5 seconds.
    for (int i = 0; i < 500 && !found; ++i) {
        found = fs::exists(dir / "done marker");
        if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(found);

    options.postExportCommand = (dir / "no such program").string();
    RunPostExport(options, (dir / "a.zum").string().c_str(), diagnostics);
    fs::remove_all(dir);
    // The same diagnostics object served both runs, so this also shows that the successful one
    // logged nothing.
    EXPECT_EQ(diagnostics.joined(), "\nError: Unable to perform post-export options.\n");
}

}  // namespace
