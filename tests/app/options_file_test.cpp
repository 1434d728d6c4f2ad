// Loading options from plain option files, wrapped source outputs and ZUM files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/export_options.h"
#include "app/options_file.h"
#include "scenelib/zum_writer.h"

namespace {

namespace fs = std::filesystem;

// MW_TEST_DATA has to expand to a string naming the test data folder. Fixtures are read in place
// there, so tests write to dir_ instead.
std::string Fixture(const char* name) { return std::string(MW_TEST_DATA) + "/options/" + name; }

// Turns a record into its option text, so two records can be compared in one check. A field that
// FormatOptionsText leaves out would go unnoticed.
std::string Formatted(const ExportOptionsRecord& record) {
    std::string text;
    record.FormatOptionsText(text);
    return text;
}

class OptionsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder carries the test's name, so differently named tests can run side by side. It
        // is removed before it is made because a killed run skips TearDown and leaves its files
        // behind.
        dir_ = fs::temp_directory_path() /
               ("mw_options_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Write(const std::string& name, const std::string& content) {
        const fs::path path = dir_ / name;
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before a loader opens it. Binary mode keeps line ends and byte counts as the
        // test wrote them.
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }
    fs::path dir_;
};

// Letter case does not count, and neither does an earlier dot: a.h.txt is plain although it
// contains .h. In dir.v2/options the last dot sits in the folder name, which still makes the path
// plain, while a path without a dot has no kind.
TEST(OptionsFileKind, DecidedByTheLastDotOfThePath) {
    struct Case {
        const char* path;
        OptionsFileKind kind;
    };
    const Case cases[] = {
        {"a.h", OptionsFileKind::WrappedSource},   {"a.H", OptionsFileKind::WrappedSource},
        {"a.Cpp", OptionsFileKind::WrappedSource}, {"a.ZUM", OptionsFileKind::Zum},
        {"a.txt", OptionsFileKind::Plain},         {"a.h.txt", OptionsFileKind::Plain},
        {"a.hpp", OptionsFileKind::Plain},         {"options", OptionsFileKind::None},
        {"dir.v2/options", OptionsFileKind::Plain},
    };
    for (const Case& c : cases) EXPECT_EQ(OptionsFileKindFromPath(c.path), c.kind) << c.path;
}

TEST_F(OptionsFileTest, PlainFileTakesEverythingIncludingPostExport) {
    ExportOptionsRecord record;
    OptionsLoadDetail detail;
    ASSERT_TRUE(record.LoadOptionsFile(Fixture("post_export.txt").c_str(), &detail));
    EXPECT_FALSE(detail.postExportWithheld);
    EXPECT_EQ(record.postExportCommand, "make");
    // The value holds an '=' of its own, so the key has to end at the first one and the rest must
    // stay whole.
    EXPECT_EQ(record.postExportArguments, "install PREFIX=/opt");
    EXPECT_EQ(record.postExportDirectory, "/src");
    EXPECT_FALSE(record.exportNormals);
    EXPECT_EQ(record.primitiveType, 1);
}

TEST_F(OptionsFileTest, EmptyPlainFileSucceedsAndChangesNothing) {
    ExportOptionsRecord record;
    // 1 differs from the 2 a fresh record holds, so a load that reset the fields before reading
    // would change the text.
    record.coordinateSystem = 1;
    const std::string before = Formatted(record);
    EXPECT_TRUE(record.LoadOptionsFile(Fixture("empty.cfg").c_str()));
    EXPECT_EQ(Formatted(record), before);
}

TEST_F(OptionsFileTest, PlainFileIsReadUpToItsLimit) {
    // A key that starts just inside the limit is cut; one beyond it is never seen.
    std::string content(kOptionsFileLimit - 6, '\n');
    // The line breaks fill the limit less 6 bytes and the cS line takes 5 more, so the last byte
    // read is the d of dwBoneLimit. boneLimit therefore stays 9 instead of becoming 3.
    content += "cS=1\ndwBoneLimit=3\n";
    ExportOptionsRecord record;
    ASSERT_TRUE(record.LoadOptionsFile(Write("big.txt", content).c_str()));
    EXPECT_EQ(record.coordinateSystem, 1);
    EXPECT_EQ(record.boneLimit, 9);
    EXPECT_EQ(record.optionsText.size(), kOptionsFileLimit);
}

TEST_F(OptionsFileTest, WrappedSourceWithheldPostExportAndFoldsLineEnds) {
    ExportOptionsRecord record;
    OptionsLoadDetail detail;
    ASSERT_TRUE(record.LoadOptionsFile(Fixture("wrapped_crlf.h").c_str(), &detail));
    EXPECT_TRUE(detail.postExportWithheld);
    EXPECT_EQ(record.postExportCommand, "");
    EXPECT_EQ(record.postExportArguments, "");
    EXPECT_EQ(record.postExportDirectory, "");
    EXPECT_EQ(record.coordinateSystem, 1);
    EXPECT_EQ(record.boneLimit, 20);
    EXPECT_EQ(record.positionFormat.type, 12);
}

TEST_F(OptionsFileTest, WrappedSourceOfEveryCaseAndCppLoadsTheBlock) {
    ExportOptionsRecord source;
    source.coordinateSystem = 1;
    source.triangleSort = 2;
    // The null path makes the save itself fail, but the call still fills optionsText, from which
    // the wrapped block is built. No post-export string is set, since a wrapped source would
    // withhold it and the texts would differ.
    source.SaveOptionsFile(nullptr);
    const std::string wrapped = "/*\n\tExpOpt{\n" + source.optionsText + "\t}ExpOpt\n\n\tHistory{\nh\n\t}History\n*/\n";
    for (const char* name : {"scene.h", "scene.H", "scene.cpp", "scene.CPP"}) {
        ExportOptionsRecord record;
        ASSERT_TRUE(record.LoadOptionsFile(Write(name, wrapped).c_str())) << name;
        EXPECT_EQ(Formatted(record), Formatted(source)) << name;
    }
}

TEST_F(OptionsFileTest, FailuresLeaveTheFieldsAlone) {
    const std::string noDot = Write("options", "cS=1\n");
    const std::string missing = (dir_ / "missing.txt").string();
    const std::string noBlock = Write("plain.h", "int x;\ncS=1\n");
    // Besides the fixture, the cases are a path without a dot, a file that does not exist, and a
    // header whose cS line stands outside a block.
    for (const std::string& path : {Fixture("unterminated.h"), noDot, missing, noBlock}) {
        ExportOptionsRecord record;
        const std::string before = Formatted(record);
        EXPECT_FALSE(record.LoadOptionsFile(path.c_str())) << path;
        EXPECT_EQ(Formatted(record), before) << path;
    }
    ExportOptionsRecord record;
    EXPECT_FALSE(record.LoadOptionsFile(nullptr));
}

TEST_F(OptionsFileTest, OverlongLinesAreSplitNotOverrun) {
    // A 20000-byte line is read in pieces; none equals the opening line, so nothing loads.
    std::string content = std::string(20000, 'x') + "\tExpOpt{\ncS=1\n\t}ExpOpt\n";
    ExportOptionsRecord record;
    EXPECT_FALSE(record.LoadOptionsFile(Write("long.h", content).c_str()));
    // 2 is the untouched value; 1 would mean that the tail of the long line had been taken for the
    // opening marker.
    EXPECT_EQ(record.coordinateSystem, 2);
}

TEST_F(OptionsFileTest, ZumFileGivesBackItsOptionsWithoutPostExport) {
    ExportOptionsRecord source;
    source.exportSkin = true;
    source.boneLimit = 30;
    source.postExportCommand = "/bin/false";
    source.SaveOptionsFile(nullptr);
    const std::string path = (dir_ / "scene.zum").string();
    zum::ZumScene scene;
    ASSERT_EQ(zum::saveScene(path.c_str(), source.optionsText, "history", scene), 0);

    ExportOptionsRecord record;
    OptionsLoadDetail detail;
    ASSERT_TRUE(record.LoadOptionsFile(path.c_str(), &detail));
    EXPECT_TRUE(detail.postExportWithheld);
    EXPECT_TRUE(record.exportSkin);
    EXPECT_EQ(record.boneLimit, 30);
    EXPECT_EQ(record.postExportCommand, "");

    ExportOptionsRecord untouched;
    EXPECT_FALSE(untouched.LoadOptionsFile(Write("bad.zum", "not a zum file").c_str()));
}

TEST_F(OptionsFileTest, SaveWritesTheTextUnchanged) {
    ExportOptionsRecord record;
    record.postExportArguments = "a=b";
    const std::string path = (dir_ / "saved.txt").string();
    ASSERT_TRUE(record.SaveOptionsFile(path.c_str()));
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being read as a function declaration.
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, record.optionsText);
    EXPECT_EQ(content, Formatted(record));

    EXPECT_FALSE(record.SaveOptionsFile(nullptr));
    EXPECT_EQ(record.optionsText, content);  // still formatted for the writers
    EXPECT_FALSE(record.SaveOptionsFile((dir_ / "no/such/dir.txt").string().c_str()));
}

}  // namespace
