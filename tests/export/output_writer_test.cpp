#include "export/output_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "scenelib/zum_reader.h"
#include "scenelib/zum_writer.h"
#include "support/export_test_support.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Lines of the array body between "[] = {" and "};".
std::vector<std::string> ArrayLines(const std::string& text) {
    const size_t begin = text.find("[] = {\n");
    const size_t end = text.find("\n};\n");
    std::vector<std::string> lines;
    std::stringstream body(text.substr(begin + 7, end - begin - 7));
    for (std::string line; std::getline(body, line);) lines.push_back(line);
    return lines;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(OutputWriter, EmbeddedNames) {
    struct Case {
        const char* path;
        const char* name;
        const char* identifier;
    };
    for (const Case& c : {Case{"C:\\models\\Robot-01.h", "Robot-01.zum", "_Robot_01_zum"},
                          Case{"out/scene.h", "scene.zum", "_scene_zum"}, Case{"a.b.cpp", "a.b.zum", "_a_b_zum"},
                          Case{"dir.v2/plain", "plain.zum", "_plain_zum"}}) {
        EXPECT_EQ(EmbeddedName(c.path), c.name);
        EXPECT_EQ(EmbeddedIdentifier(EmbeddedName(c.path)), c.identifier);
    }
}

TEST(OutputWriter, HeaderTextLayout) {
    const std::vector<uint8_t> ten{0x4d, 0, 0, 0, 1, 2, 3, 4, 0xAB, 0xCD};
    const std::string text = ComposeWrappedSource("scene.h", false, "exportGeom=1\n", "History line", ten);
    const std::string expectedStart =
        "/*\n\tExpOpt{\nexportGeom=1\n\t}ExpOpt\n\n\tHistory{\nHistory line\n\t}History\n*/\n"
        "// This file was created by Blobinate 1.1\n// Little endian mode\n// DO NOT EDIT\n\n"
        "// using 32 bit to guarantee alignment.\n#ifndef A32BIT\n #define A32BIT static const unsigned int\n"
        "#endif\n\n// ******** Start: scene.zum ********\n\n// File data\nA32BIT _scene_zum[] = {\n"
        "0x4d,0x4030201,0xcdab,\n};\n\nstatic int _scene_zum_size = 10;\n\n"
        "// ******** End: scene.zum ********\n\n";
    EXPECT_EQ(text, expectedStart);

    // 64 words per line, every word followed by a comma; a partial last word is zero-filled.
    EXPECT_EQ(ArrayLines(ComposeWrappedSource("s.h", false, "", "", std::vector<uint8_t>(256, 0))).size(), 1u);
    std::vector<uint8_t> bytes(257, 0);
    bytes[256] = 0x7f;
    const std::vector<std::string> lines = ArrayLines(ComposeWrappedSource("s.h", false, "", "", bytes));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Count(lines[0], ","), 64u);
    EXPECT_EQ(lines[1], "0x7f,");
    // An empty file still gets one word.
    EXPECT_EQ(ArrayLines(ComposeWrappedSource("s.h", false, "", "", {}))[0], "0x0,");
}

TEST(OutputWriter, SourceVariantRegistersTheZumName) {
    const std::string text = ComposeWrappedSource("C:/models/Robot-01.cpp", true, "", "h", {1, 2, 3, 4});
    EXPECT_NE(text.find("#include \"../TslMemoryFileSystem.h\"\n\n"), std::string::npos);
    EXPECT_NE(text.find("// Register Robot-01.zum in memory file system at application startup time\n"
                        "static CTslMemoryFileSystem RegisterFile_Robot_01_zum(\"Robot-01.zum\", _Robot_01_zum, 4);\n"),
              std::string::npos);
    EXPECT_NE(text.find("// ******** Start: Robot-01.zum ********"), std::string::npos);
    EXPECT_EQ(text.find("Robot-01.cpp"), std::string::npos);
    EXPECT_EQ(text.find("_size"), std::string::npos);
}

class WriteOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("mw_output_writer_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        scene_.nodes.resize(1);
        scene_.nodes[0].name = "only";
        scene_.nodes[0].positionTrack = {1, 2, 3};
        options_.staticFrame = 7;
        options_.fixedPoint = true;
        options_.postExportCommand.clear();
        options_.openInViewer = false;
        options_.SaveOptionsFile(nullptr);  // formats optionsText
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
    zum::ZumScene scene_;
    ExportOptionsRecord options_;
};

TEST_F(WriteOutputTest, ThreeKindsWriteAndReadBack) {
    LogCapture log;
    const fs::path zumPath = dir_ / "out.zum";
    options_.outputKind = OutputZum;
    ASSERT_TRUE(WriteOutput(zumPath.c_str(), options_, "History", true, scene_, log.diagnostics));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Save", "Complete."}));
    zum::ZumScene reread;
    ASSERT_EQ(zum::loadFromFile(&reread, zumPath.c_str(), nullptr, 0, nullptr, 0), 0);
    ASSERT_EQ(reread.numNodes(), 1u);
    EXPECT_EQ(reread.nodes[0].name, "only");

    // The header embeds exactly the ZUM file's bytes and carries the options back.
    const std::vector<uint8_t> bytes = zum::serialiseScene(scene_, options_.optionsText, "History");
    const fs::path headerPath = dir_ / "Out.H";
    options_.outputKind = OutputHeader;
    ASSERT_TRUE(WriteOutput(headerPath.c_str(), options_, "History", true, scene_, UnreadLog()));
    EXPECT_EQ(ReadText(headerPath), ComposeWrappedSource(headerPath, false, options_.optionsText, "History", bytes));
    ExportOptionsRecord loaded;
    ASSERT_TRUE(loaded.LoadOptionsFile(headerPath.c_str()));
    std::string original, back;
    options_.FormatOptionsText(original);
    loaded.FormatOptionsText(back);
    EXPECT_EQ(back, original);
    EXPECT_EQ(loaded.staticFrame, 7);

    const fs::path sourcePath = dir_ / "Out.cpp";
    options_.outputKind = OutputSource;
    ASSERT_TRUE(WriteOutput(sourcePath.c_str(), options_, "History", false, scene_, UnreadLog()));
    EXPECT_NE(ReadText(sourcePath).find("RegisterFile_Out_zum(\"Out.zum\", _Out_zum, " + std::to_string(bytes.size())),
              std::string::npos);
}

TEST_F(WriteOutputTest, FailuresAreLoggedAndReported) {
    struct Case {
        int32_t kind;
        fs::path path;
    };
    for (const Case& c : {Case{7, dir_ / "unknown.zum"}, Case{OutputZum, dir_ / "missing" / "a.zum"},
                          Case{OutputHeader, dir_ / "missing" / "a.h"}}) {
        LogCapture log;
        options_.outputKind = c.kind;
        EXPECT_FALSE(WriteOutput(c.path.c_str(), options_, "History", true, scene_, log.diagnostics));
        EXPECT_EQ(log.lines(), (std::vector<std::string>{"Save", "File write failed!"}));
        EXPECT_FALSE(fs::exists(c.path));
    }
}

TEST_F(WriteOutputTest, EffectFilesLandInTheOutputsFolderAndAFailureDropsTheirNames) {
    const std::string longName(300, 'n');  // longer than a file name may be
    std::vector<CEffectFileDescription> files = {{"Brick.zef", "[HEADER]\n"}, {longName + ".zef", "text"}};
    scene_.materials.resize(2);
    scene_.materials[0].effectFile = "Brick.zef";
    scene_.materials[0].effectName = "P";
    scene_.materials[1].effectFile = longName + ".zef";
    scene_.materials[1].effectName = "Q";
    LogCapture log;
    std::vector<std::string> written;
    WriteEffectFiles(files, dir_.string(), scene_, written, log.diagnostics);
    EXPECT_EQ(written, (std::vector<std::string>{(dir_ / "Brick.zef").string()}));
    EXPECT_EQ(ReadText(dir_ / "Brick.zef"), "[HEADER]\n");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Failed to Open \"" + longName + ".zef\" for writing.", ""}));
    EXPECT_EQ(scene_.materials[0].effectFile, std::optional<std::string>("Brick.zef"));
    EXPECT_FALSE(scene_.materials[1].effectFile.has_value());
    EXPECT_FALSE(scene_.materials[1].effectName.has_value());
}

}  // namespace
