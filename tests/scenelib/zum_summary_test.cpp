/*
 * Checks the text and JSON summaries of ZUM files and the zumdump tool that prints them. Scenes
 * are serialised in memory, parsed again by contentsOf and handed to describeText or describeJson,
 * so the summaries are tested on what a file carries and not on the scene that was built. The tool
 * test writes real files, runs the program through a shell and compares its output with what the
 * library gives in process. It is skipped when the program has not been built.
 */
#include "scenelib/zum_summary.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "scenelib/fixed_point.h"
#include "scenelib/zum_writer.h"
#include "zum_sample_scene.h"

namespace zum {
namespace {

using namespace zum::testing;

ZumFileContents contentsOf(const std::vector<uint8_t>& bytes) {
    ZumFileContents contents;
    // EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
    // returns one. After a failed read the caller still gets the contents object and goes on.
    EXPECT_TRUE(readZumContents(bytes, contents));
    return contents;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ZumSummary, TextShowsEveryRecordKind) {
    const std::string text = describeText(contentsOf(serialiseScene(fullScene(), "bFixedPoint=0\ncS=2\n", "Meshwright")));
    // The sizes follow from the sample scene: four 2-byte indices make 8 bytes, twelve 2-byte
    // tangent values 24, and three records of 20 bytes 60. Lines are looked up one by one, so
    // their order is not tested.
    for (const char* line : {
             "version: AB.ZUM.2.0\n",
             "options:\n  bFixedPoint=0\n  cS=2\n",
             "history:\n  Meshwright\n",
             "frames: 4\n",
             "fixed point: no\n",
             "counts: 9 nodes (2 mesh nodes), 2 meshes, 2 materials, 2 textures, 3 lights, 2 cameras\n",
             "  #0 \"Skinned\" mesh 0, parent -1, material 1, animation: none\n",
             "  #7 \"Root\" index -1, parent -1, material -1, animation: position rotation (indexed)\n",
             "  #8 \"Tip\" index -1, parent 7, material -1, animation: scale matrix (indexed)\n",
             "     faces:       unsigned short (3) x1, stride 2, 8 bytes\n",
             "     tangents:    short, normalised (12) x3, stride 6, 24 bytes\n",
             "     normals:     absent\n",
             "     uvw[1]:      unsigned byte (10) x2, stride 2, 8 bytes\n",
             "     colours:     UBYTE4 (7) x1, stride 20, offset 12\n",
             "interleaved, 60 bytes\n",
             "  #0 \"Glass\" opacity 0.5, diffuse 0.5 0.6 0.7, shininess 32, textures: diffuse=0 reflection=1, "
             "effect file \"\", effect \"Refract\", blend 770/771\n",
             "  #1 \"env.png\"\n",
             "  #1 directional, colour 1 0.5 0.25, target -1\n",
             "  #2 spot, colour 1 0.5 0.25, target 0, attenuation 1 0.125 0.0625, falloff 0.5 2\n",
             "  #1 fov 0.75, near 0.5, far 1000, target -1, fov animated\n",
         }) {
        EXPECT_TRUE(contains(text, line)) << "missing: " << line << "\nin:\n" << text;
    }
}

TEST(ZumSummary, FixedPointNamesAndJson) {
    ZumScene scene = fullScene();
    // The name holds a terminal control sequence and quotes. The summary must print them escaped,
    // or showing a file could clear the reader's screen or break the JSON string.
    scene.nodes[0].name = "Evil\x1b[2J\"name\"";
    scene.textures[0] = std::string("caf\xe9.png");  // not UTF-8
    toggleFixedPoint(scene);
    const ZumFileContents contents = contentsOf(serialiseScene(scene, "", "line\n"));

    const std::string text = describeText(contents);
    EXPECT_TRUE(contains(text, "fixed point: yes\n"));
    EXPECT_TRUE(contains(text, "options: none\n"));
    // The doubled backslashes are C++ escaping: the text contains a literal backslash followed by
    // x1b, not the control byte.
    EXPECT_TRUE(contains(text, "\"Evil\\x1b[2J\\\"name\\\"\""));

    const std::string json = describeJson(contents);
    // Both animated tracks of "Root" are listed under animation, but just the rotation under
    // indexed, as it alone has an index list. An effect file that is set but empty appears as an
    // empty string.
    for (const char* part : {
             "\"version\": \"AB.ZUM.2.0\"",
             "\"options\": \"\"",
             "\"history\": \"line\\n\"",
             "\"fixedPoint\": true",
             "\"counts\": {\"nodes\": 9, \"meshNodes\": 2, \"meshes\": 2, \"materials\": 2, \"textures\": 2, "
             "\"lights\": 3, \"cameras\": 2}",
             "\"name\": \"Evil\\u001b[2J\\\"name\\\"\"",
             "\"caf\\u00e9.png\"",
             "{\"name\": \"colours\", \"present\": true, \"type\": 7, \"typeName\": \"UBYTE4\", \"components\": 1, "
             "\"stride\": 20, \"offset\": 12}",
             "\"animation\": [\"position\", \"rotation\"], \"indexed\": [\"rotation\"]",
             "\"effectFile\": \"\", \"effectName\": \"Refract\"",
         }) {
        EXPECT_TRUE(contains(json, part)) << "missing: " << part << "\nin:\n" << json;
    }
    EXPECT_EQ(json.back(), '\n');
}

// Runs the built zumdump with `args`; returns the exit status and fills `out` and `err`.
int runZumdump(const std::string& args, std::string& out, std::string& err) {
    const std::filesystem::path tool = std::filesystem::path(MW_BINARY_DIR) / "zumdump";
    // popen delivers standard output alone, so the shell sends standard error to this file. The
    // redirection empties it on each run, which keeps messages of an earlier run out of `err`.
    const std::filesystem::path errFile = std::filesystem::temp_directory_path() / "zumdump_test.err";
    // The shell splits `args` at spaces, which is how one string can pass an option and a file, or
    // two files.
    std::FILE* pipe = popen((tool.string() + " " + args + " 2>" + errFile.string()).c_str(), "r");
    if (pipe == nullptr) return -1;
    out.clear();
    std::array<char, 4096> chunk;
    size_t got;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) out.append(chunk.data(), got);
    // Closing waits for the tool to exit, so its error file is complete before it is read. The
    // pipe is drained first because a tool blocked on a full pipe would never exit.
    const int status = pclose(pipe);
    std::ifstream errStream(errFile);
    err.assign(std::istreambuf_iterator<char>(errStream), {});
    // A tool ended by a signal gives -1, which matches none of the statuses 0, 1 and 2 that the
    // tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Zumdump, ShowsWrittenSceneAndRejectsBrokenFiles) {
    if (!std::filesystem::exists(std::filesystem::path(MW_BINARY_DIR) / "zumdump")) {
        GTEST_SKIP() << "zumdump is not built";
    }
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zumdump_test";
    std::filesystem::create_directories(dir);
    const std::string good = (dir / "scene.zum").string();
    ASSERT_EQ(saveScene(good.c_str(), "cS=2\n", "Meshwright", fullScene()), 0);
    const std::vector<uint8_t> bytes = serialiseScene(fullScene());
    const std::string cut = (dir / "cut.zum").string();
    // The first 100 bytes hold a valid beginning but not the whole scene. The temporary stream
    // closes here, before the tool opens the file.
    std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 100);

    std::string out, err;
    EXPECT_EQ(runZumdump(good, out, err), 0);
    // The file was saved with the same options and history, so the tool must print exactly the
    // library's text, with nothing before or after it.
    EXPECT_EQ(out, describeText(contentsOf(serialiseScene(fullScene(), "cS=2\n", "Meshwright"))));
    EXPECT_EQ(runZumdump("--json " + good, out, err), 0);
    EXPECT_EQ(out.substr(0, 2), "{\n");

    struct Case {
        std::string args;
        int status;
        std::string message;
    };
    // Status 1 stands for a file that cannot be read or parsed, status 2 for a wrong command line.
    const Case failures[] = {
        {cut, 1, "zumdump: " + cut + ": not a valid ZUM file\n"},
        {(dir / "absent.zum").string(), 1, "zumdump: " + (dir / "absent.zum").string() + ": cannot read the file\n"},
        {"", 2, "zumdump: no file given\n"},
        {"--bogus " + good, 2, "zumdump: unknown option --bogus\n"},
        {good + " " + good, 2, "zumdump: more than one file given\n"},
    };
    for (const Case& c : failures) {
        EXPECT_EQ(runZumdump(c.args, out, err), c.status) << c.args;
        EXPECT_TRUE(out.empty()) << c.args;
        // Just the beginning is compared, so the tool may print more after the message, while
        // standard output must stay empty.
        EXPECT_EQ(err.substr(0, c.message.size()), c.message) << c.args;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zum
