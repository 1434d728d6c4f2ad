// The headless converter as a user runs it: help, refused switches, options-only commands,
// exit statuses.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/command_line.h"
#include "app/command_line_help.h"

namespace {

namespace fs = std::filesystem;

// A status of -1 means that no exit status was obtained, which no expectation in these tests
// accepts.
struct RunResult {
    int status = -1;
    std::string output;  // standard output and standard error together
};

// Gives each test an empty directory named after it, so the files of one test cannot satisfy the
// checks of another.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        binary_ = std::string(MW_BINARY_DIR) + "/meshwright-convert";
        // A fatal failure in SetUp keeps the test body from running, so a missing program shows up
        // as this one message.
        ASSERT_TRUE(fs::exists(binary_)) << "build the meshwright-convert target first";
        dir_ = fs::temp_directory_path() /
               ("mw_cli_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted earlier run may have left; otherwise checks that a file does
        // not exist could fail for the wrong reason.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    RunResult Execute(const std::string& arguments) {
        RunResult run;
        // The change of directory makes relative names in the arguments land in dir_. The
        // arguments are pasted in unquoted, so a test must quote paths that may contain blanks, as
        // the conversion test does.
        const std::string command = "cd '" + dir_.string() + "' && '" + binary_ + "' " + arguments + " 2>&1";
        std::FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) return run;
        char buffer[4096];
        // Reads to the end before pclose: closing the pipe earlier would lose output and could
        // stop a program that is still writing.
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
        const int status = ::pclose(pipe);
        // pclose gives a wait status, not an exit code. The code unpacked here is the shell's,
        // which passes on that of the converter as the last command it ran.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }
    // A file that cannot be opened reads as an empty string, so callers compare with text that is
    // not empty or look for some.
    std::string Read(const char* name) {
        std::ifstream in(dir_ / name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::string binary_;
    fs::path dir_;
};

TEST_F(CliTest, HelpListsEverySwitchWithItsDescriptionAndLabels) {
    const RunResult run = Execute("--help");
    EXPECT_EQ(run.status, 0);
    // The program may add help of its own after the shared switches.
    const std::string shared = CommandLineHelp("meshwright-convert");
    // Compares just the beginning, cut to the length of the shared help.
    EXPECT_EQ(run.output.substr(0, shared.size()), shared);
    for (const OptionRow& row : OptionRows()) {
        if (row.switchName == nullptr) continue;
        // The two leading blanks and the equals sign tie the match to a switch's own line, so a
        // mention inside another description does not count.
        EXPECT_NE(run.output.find("  " + std::string(row.switchName) + "="), std::string::npos) << row.switchName;
        EXPECT_NE(run.output.find(row.help), std::string::npos) << row.switchName;
        if (row.switchKind() != SwitchKind::Value) continue;
        for (const ValueLabel& label : row.values)
            EXPECT_NE(run.output.find("\"" + std::string(label.label) + "\""), std::string::npos) << label.label;
    }
    // Whole lines are checked, with their line breaks. The last entry is two literals joined into
    // one string, so the description and the values line must also be adjacent.
    for (const char* line : {"  -ExportVertexColor=<0|1>, -ExportVertexColour=<0|1>\n",
                             "  -view=<0|1>\n      Open the written ZUM file in the scene viewer.\n",
                             "  -TangentSpaceVtxSplit=<number>\n      values: a decimal number\n",
                             "      values: 0 \"OpenGL\" (ogl), 1 \"DirectX\" (d3d)\n",
                             "  -BoneLimit=<number>\n      The maximum number of bones in a batch.\n"
                             "      values: a whole number greater than 0\n"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line;
    // Help places, not table order: model space comes after invert transparency.
    EXPECT_LT(run.output.find("-InvertTransparency="), run.output.find("-ExportModelSpace="));
}

TEST_F(CliTest, UsageErrorsExitWithTwoAndWriteNothing) {
    std::ofstream(dir_ / "a.txt") << "cS=1\n";
    // The first four ask for b.txt to be saved, so its absence shows that the errors are found
    // before any option file is written. The last two have no input to convert.
    const char* cases[] = {
        "-i=scene.dae -ExportNormalz=0 -SaveOptions=b.txt",  // unknown switch
        "-i=scene.dae -ExportNormals -SaveOptions=b.txt",    // no value
        "-i=scene.dae -cs=up -SaveOptions=b.txt",            // no such label
        "-LoadOptions=missing.txt -SaveOptions=b.txt",       // cannot be loaded
        "-o=out.zum -ExportNormals=0",                       // nothing to convert
        "",
    };
    for (const char* arguments : cases) {
        const RunResult run = Execute(arguments);
        EXPECT_EQ(run.status, 2) << arguments << "\n" << run.output;
        EXPECT_FALSE(fs::exists(dir_ / "b.txt")) << arguments;
        EXPECT_FALSE(run.output.empty()) << arguments;
    }
}

TEST_F(CliTest, OptionsOnlyCommandWritesTheSavedFile) {
    std::ofstream(dir_ / "a.txt") << "cS=1\ndwBoneLimit=12\nsClPostTarget=make\n";
    // The switch and the save stand before the load on purpose: the file must still be loaded
    // first, the switch applied over it and the result saved last.
    const RunResult run = Execute("-ExportNormals=0 -SaveOptions=b.txt -LoadOptions=a.txt");
    EXPECT_EQ(run.status, 0) << run.output;
    // Starts from the defaults and changes just the fields named by the file and the switch.
    // Comparing the whole text thus also catches any other option that moved.
    ExportOptionsRecord expected;
    expected.coordinateSystem = 1;
    expected.boneLimit = 12;
    expected.postExportCommand = "make";
    expected.exportNormals = false;
    std::string text;
    expected.FormatOptionsText(text);
    EXPECT_EQ(Read("b.txt"), text);
}

TEST_F(CliTest, OptionsFromAnOutputFileLeavePostExportOutAndSayWhy) {
    // Option lines inside a C comment, as an exported header carries them. The post-export line is
    // dropped while cS=1 beside it survives, and the command still succeeds.
    std::ofstream(dir_ / "scene.h") << "/*\n\tExpOpt{\nsClPostTarget=/bin/sh\ncS=1\n\t}ExpOpt\n*/\n";
    const RunResult run = Execute("-LoadOptions=scene.h -SaveOptions=b.txt");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Post-export settings in scene.h were not loaded"), std::string::npos) << run.output;
    const std::string saved = Read("b.txt");
    EXPECT_EQ(saved.find("sClPostTarget"), std::string::npos);
    EXPECT_NE(saved.find("cS=1\n"), std::string::npos);
}

TEST_F(CliTest, FailedConversionExitsWithOneAndWritesNothing) {
    std::ofstream(dir_ / "broken.dae") << "<COLLADA><unclosed>";
    // Covers an explicit output, an input that does not exist and the default output name. The
    // checks after the loop look for both the explicit and the default file of the broken input.
    for (const char* arguments : {"-i=broken.dae -o=out/x.zum", "-i=missing.dae", "-i=broken.dae"}) {
        // The directory exists beforehand, so a missing folder cannot be what makes the conversion
        // fail.
        fs::create_directories(dir_ / "out");
        const RunResult run = Execute(arguments);
        EXPECT_EQ(run.status, 1) << arguments << "\n" << run.output;
    }
    EXPECT_FALSE(fs::exists(dir_ / "out" / "x.zum"));
    EXPECT_FALSE(fs::exists(dir_ / "broken.zum"));
}

TEST_F(CliTest, ConvertsIntoTheOutputsDirectoryAndLogsEachLineOnce) {
    const std::string sample = std::string(MW_SOURCE_DIR) + "/samples/robot_arm.dae";
    if (!fs::exists(sample)) GTEST_SKIP() << "no bundled sample";
    fs::create_directories(dir_ / "out");
    // The upper-case extension checks that a header is recognised whatever its case, as the
    // options are read back from it below.
    const RunResult run = Execute("-i='" + sample + "' -o=out/Robot.H -cs=d3d");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string parsing = "Parsing " + sample + "\n";
    ASSERT_NE(run.output.find(parsing), std::string::npos) << run.output;
    // Searches again from one character past the first hit; a second hit would mean the line was
    // logged twice.
    EXPECT_EQ(run.output.find(parsing, run.output.find(parsing) + 1), std::string::npos) << run.output;

    ExportOptionsRecord loaded;
    // The header must be loadable as an options file itself, and d3d must come back as the stored
    // value 1.
    ASSERT_TRUE(loaded.LoadOptionsFile((dir_ / "out" / "Robot.H").string().c_str()));
    EXPECT_EQ(loaded.coordinateSystem, 1);

    // The default output sits beside a relative input.
    fs::copy_file(sample, dir_ / "arm.dae");
    // Without -o the name is derived from the input: arm.dae gives arm.zum in the same directory.
    ASSERT_EQ(Execute("-i=arm.dae").status, 0);
    EXPECT_TRUE(fs::exists(dir_ / "arm.zum"));
}

}  // namespace
