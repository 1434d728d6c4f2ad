// Planning a batch: which commands are batches, list files, where each input's files go, and
// the refusals that keep two inputs from writing the same file.
#include "batch/batch_plan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

namespace fs = std::filesystem;

// The list starts with the first switch: no program name stands in front as it does in argv.
ArgumentList Arguments(std::initializer_list<const char*> texts) {
    std::vector<const char*> list(texts);
    return MakeArgumentList(int(list.size()), list.data());
}

// Builds the expected path from the current folder and the text alone, so the named files need not
// exist.
std::string Abs(const std::string& path) { return fs::absolute(path).lexically_normal().string(); }

ListReader Lists(std::map<std::string, std::string> files) {
    // The lambda owns a copy of the map, so the reader stays valid after the temporary passed in
    // is gone. A name that is not in the map gives nullopt, which stands for a list that cannot be
    // read.
    return [files](const std::string& path) -> std::optional<std::string> {
        const auto found = files.find(path);
        if (found == files.end()) return std::nullopt;
        return found->second;
    };
}

// One input is still a batch when it comes from a list file or when the output ends in a slash;
// -jobs alone does not make one.
TEST(BatchPlanTest, WhatMakesABatch) {
    const struct {
        std::initializer_list<const char*> arguments;
        bool batch;
    } cases[] = {
        {{"-i=a.dae"}, false},
        {{"-i=a.dae", "-o=a.h"}, false},
        {{"-i=a.dae", "-ExportSkin=1", "-jobs=1"}, false},
        {{"-i=a.dae", "-i=b.dae"}, true},
        {{"-I=a.dae", "-i=b.dae"}, true},  // names ignore case
        {{"-i=@list.txt"}, true},
        {{"-i=a.dae", "-o=out/"}, true},
    };
    for (const auto& test : cases) EXPECT_EQ(IsBatchCommand(Arguments(test.arguments)), test.batch) << *test.arguments.begin();
}

TEST(BatchPlanTest, ListFilesSkipBlankLinesAndCommentsAndTrim) {
    // Covers a CRLF line end, a # after leading spaces, a space kept inside a name, and a last
    // line without a line break.
    EXPECT_EQ(ParseInputList("a.dae\r\n\n  # not this\n  b c.dae  \n#x\nd.dae"),
              (std::vector<std::string>{"a.dae", "b c.dae", "d.dae"}));
    EXPECT_TRUE(ParseInputList("").empty());
}

TEST(BatchPlanTest, OutputsGoToTheFolderOrBesideEachInput) {
    // The list stands second, so its two lines become files 1 and 2. deep/b.DAE loses its folder
    // and its extension, and -i and -o are not passed on with the shared switches.
    const BatchPlan toFolder = PlanBatch(Arguments({"-i=scenes/a.dae", "-i=@list", "-o=out/", "-ExportSkin=1"}), {},
                                         Lists({{"list", "deep/b.DAE\nc\n"}}));
    ASSERT_FALSE(toFolder.error) << *toFolder.error;
    ASSERT_EQ(toFolder.files.size(), 3u);  // the list expands in place
    EXPECT_EQ(toFolder.files[0].input, Abs("scenes/a.dae"));
    EXPECT_EQ(toFolder.files[0].output, Abs("out/a.zum"));
    EXPECT_EQ(toFolder.files[0].log, Abs("out/a.log"));
    EXPECT_EQ(toFolder.files[1].output, Abs("out/b.zum"));
    EXPECT_EQ(toFolder.files[2].output, Abs("out/c.zum"));
    EXPECT_TRUE(toFolder.files[2].depfile.empty());
    ASSERT_EQ(toFolder.shared.size(), 1u);
    EXPECT_EQ(toFolder.shared[0].name, "-ExportSkin");

    PipelineSwitches switches;
    switches.log = "logs";
    switches.depfile = "deps";
    const BatchPlan beside =
        PlanBatch(Arguments({"-i=x/a.dae", "-i=y/b.dae", "-SaveOptions=o.txt"}), switches, Lists({}));
    ASSERT_FALSE(beside.error) << *beside.error;
    // Without -o an output goes beside its input, while the log and depfile folders gather files
    // from different places: y/b.dae gives y/b.zum but logs/b.log.
    EXPECT_EQ(beside.files[0].output, Abs("x/a.zum"));
    EXPECT_EQ(beside.files[1].output, Abs("y/b.zum"));
    EXPECT_EQ(beside.files[1].log, Abs("logs/b.log"));
    EXPECT_EQ(beside.files[1].depfile, Abs("deps/b.d"));
    ASSERT_EQ(beside.saveOptions.size(), 1u);  // saved once, not by every file
    EXPECT_TRUE(beside.shared.empty());
}

TEST(BatchPlanTest, RefusesWhatCannotWorkBeforeAnythingRuns) {
    PipelineSwitches logsTogether;
    logsTogether.log = "logs";
    const struct {
        std::initializer_list<const char*> arguments;
        PipelineSwitches switches;
        const char* error;
    } cases[] = {
        {{"-i=a/s.dae", "-i=b/s.dae", "-o=out/"}, {}, "would both write"},
        {{"-i=a.dae", "-i=a.dae"}, {}, "would both write"},
        {{"-i=a/s.dae", "-i=b/s.dae"}, logsTogether, "would both write"},  // outputs differ, logs meet
        {{"-i=@missing"}, {}, "cannot read input list: missing"},
        {{"-i=@empty"}, {}, "no input files"},
        {{"-i=a.dae", "-i=b.dae", "-o=file.zum"}, {}, "names a folder"},
    };
    for (const auto& test : cases) {
        // The reader knows only the list named empty, whose single line is a comment, so missing
        // cannot be read and empty adds no input.
        const BatchPlan plan = PlanBatch(Arguments(test.arguments), test.switches, Lists({{"empty", "# none\n"}}));
        ASSERT_TRUE(plan.error) << test.error;
        EXPECT_NE(plan.error->find(test.error), std::string::npos) << *plan.error;
    }
}

}  // namespace
