// The viewer's reading of ZUM files: every stored form decodes to the same geometry, the
// triangles agree with zumdump --obj, textures come from beside the file, and broken files
// give a message instead of a crash. No display needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "scenelib/vertex_types.h"
#include "scenelib/zum_writer.h"
#include "support/picture_check.h"
#include "support/viewer_fixtures.h"
#include "viewer/texture_files.h"
#include "viewer/viewer_session.h"

namespace fs = std::filesystem;
using namespace viewertest;

namespace {

const std::string& folder() { return scratchFolder(); }

// Takes the scene through a file on disk, as the viewer would get it. The checks are EXPECT
// because ASSERT cannot be used in a function that returns a value; after a failure the session is
// still returned in whatever state it has. Writing a name again replaces the earlier file.
viewer::ViewerSession openFixture(const zum::ZumScene& scene, const std::string& name) {
    const std::string path = folder() + "/" + name;
    EXPECT_TRUE(writeFixture(scene, path));
    viewer::ViewerSession session;
    EXPECT_TRUE(session.open(path)) << session.message();
    return session;
}

void expectNear(const std::vector<float>& actual, const std::vector<float>& expected, float tolerance,
                const std::string& what) {
    // Unequal sizes must stop the helper before the loop indexes both vectors. The loop stops at
    // the first value that is off, but ASSERT leaves only this helper, so the caller goes on with
    // its next comparison. A tolerance of 0 demands equal values.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i) ASSERT_NEAR(actual[i], expected[i], tolerance) << what << " value " << i;
}

TEST(ViewerDecode, EveryStoredFormOfTheCubeDecodesToTheFloatCube) {
    const viewer::ViewerSession reference = openFixture(cubeScene({}), "float.zum");
    ASSERT_EQ(reference.drawScene().meshes.size(), 1u);
    // This refers into the reference session, which therefore has to stay alive for the whole
    // test.
    const viewer::DrawMesh& expected = reference.drawScene().meshes[0];

    // The initialisers give the position type, the normal type, whether the streams are
    // interleaved and whether the scene is fixed point. Members left out keep their defaults.
    std::vector<std::pair<std::string, CubeLayout>> layouts;
    for (uint32_t type = zum::kFirstVertexType; type <= zum::kLastVertexType; ++type) {
        layouts.push_back({std::string("positions ") + zum::vertexTypeName(type), {type}});
        layouts.push_back({std::string("interleaved positions ") + zum::vertexTypeName(type), {type, 1, true}});
    }
    // The normal types are tried with one position type only, since positions already have their
    // own loop above.
    for (uint32_t normals : {zum::VertexDec3N, zum::VertexShortN, zum::VertexByteN})
        layouts.push_back({std::string("normals ") + zum::vertexTypeName(normals), {zum::VertexShortN, normals, true}});
    layouts.push_back({"fixed point scene", {zum::VertexFixed, zum::VertexDec3N, false, true}});
    layouts.push_back({"fixed point scene, float positions", {zum::VertexFloat, zum::VertexFloat, true, true}});

    for (const auto& [name, layout] : layouts) {
        // Each layout is written to the same cube.zum, so the file name cannot tell which one
        // failed; the trace can.
        SCOPED_TRACE(name);
        const viewer::ViewerSession session = openFixture(cubeScene(layout), "cube.zum");
        ASSERT_EQ(session.drawScene().meshes.size(), 1u);
        const viewer::DrawMesh& mesh = session.drawScene().meshes[0];
        // Fixed point keeps 16 fraction bits of the node transform; quantised normals keep 7.
        expectNear(mesh.positions, expected.positions, 2e-3f, "positions");
        // One step of 7 fraction bits is 1/128, about 0.0078, so the tolerance allows just under
        // two steps.
        expectNear(mesh.normals, expected.normals, 1.5e-2f, "normals");
        expectNear(mesh.texcoords, expected.texcoords, 0, "texture coordinates");
        // Triangles have to match index by index, in the same order, since the stored form of a
        // vertex must not renumber anything.
        EXPECT_EQ(mesh.triangles, expected.triangles);
    }
}

// The OBJ text of zumdump, read back as world positions and 0-based triangles.
struct ObjGeometry {
    // Three floats per vertex: vertex v starts at 3 * v.
    std::vector<float> positions;
    std::vector<uint32_t> triangles;
};

// Takes in lines that start with "v" or "f" and skips the rest, blank lines included. A face must
// be a triangle of bare indices; the form with slashes would stop the number parsing after the
// first index.
ObjGeometry readObj(const std::string& text) {
    ObjGeometry obj;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "v") {
            float x, y, z;
            words >> x >> y >> z;
            obj.positions.insert(obj.positions.end(), {x, y, z});
        } else if (kind == "f") {
            uint32_t a, b, c;
            words >> a >> b >> c;
            // OBJ counts vertices from 1, so "f 1 2 3" becomes 0, 1, 2.
            obj.triangles.insert(obj.triangles.end(), {a - 1, b - 1, c - 1});
        }
    }
    return obj;
}

TEST(ViewerDecode, AgreesWithZumdumpObjAtEveryFrame) {
    const struct {
        std::string name;
        zum::ZumScene scene;
    } cases[] = {
        {"skinned.zum", skinnedScene()},
        {"strips.zum", gridScene(true)},
        {"shortn.zum", cubeScene({zum::VertexShortN, zum::VertexDec3N, true, true})},
        {"two_cubes.zum", texturedScene("a.png", "b.png")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        viewer::ViewerSession session = openFixture(c.scene, c.name);
        for (uint32_t frame = 0; frame < session.frameCount(); ++frame) {
            ASSERT_TRUE(session.setFrame(frame)) << session.message();
            // The dump reads the very file that openFixture wrote, so both programs decode the
            // same bytes at the same frame.
            const RunResult dump =
                run(ZUMDUMP_PATH, {"--obj", "--frame=" + std::to_string(frame), folder() + "/" + c.name});
            ASSERT_EQ(dump.status, 0) << dump.err;
            const ObjGeometry obj = readObj(dump.out);
            ObjGeometry drawn;
            for (const viewer::DrawMesh& mesh : session.drawScene().meshes) {
                // OBJ numbers vertices through the whole file, while each mesh here starts again
                // at 0. The count has to be taken before the mesh's positions are appended: after
                // a first mesh of 24 vertices, index 0 of the second becomes 24.
                const uint32_t before = static_cast<uint32_t>(drawn.positions.size() / 3);
                drawn.positions.insert(drawn.positions.end(), mesh.positions.begin(), mesh.positions.end());
                for (uint32_t v : mesh.triangles) drawn.triangles.push_back(before + v);
            }
            // The OBJ prints each float in its shortest exact form, so both read the same values.
            EXPECT_EQ(drawn.positions, obj.positions) << "frame " << frame;
            EXPECT_EQ(drawn.triangles, obj.triangles) << "frame " << frame;
        }
    }
}

// A triangle as its three corner positions, rotated to start at the smallest corner so that
// the same triangle with the same winding compares equal wherever it starts.
using Corner = std::array<float, 3>;
// Corners are compared by position and not by index, so meshes that number their vertices
// differently can still match. Triangles that coincide are kept once.
std::set<std::array<Corner, 3>> triangleSet(const viewer::DrawMesh& mesh) {
    std::set<std::array<Corner, 3>> set;
    for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
        // The corners are rotated and never sorted. (b, c, a) turns into (a, b, c), but the
        // reversed (a, c, b) stays different, so a strip that flips every second triangle would be
        // noticed.
        std::array<Corner, 3> tri;
        for (int k = 0; k < 3; ++k) {
            const float* p = &mesh.positions[3 * size_t(mesh.triangles[t + k])];
            tri[k] = {p[0], p[1], p[2]};
        }
        while (!(tri[0] <= tri[1] && tri[0] <= tri[2])) std::rotate(tri.begin(), tri.begin() + 1, tri.end());
        set.insert(tri);
    }
    return set;
}

TEST(ViewerDecode, StripsDrawTheTrianglesOfTheirList) {
    const viewer::ViewerSession list = openFixture(gridScene(false), "list.zum");
    const viewer::ViewerSession strips = openFixture(gridScene(true), "strips.zum");
    // Without this check the test could pass by comparing one triangle list with another.
    ASSERT_FALSE(strips.file().contents.scene.meshes[0].stripLengths.empty());
    const auto listTriangles = triangleSet(list.drawScene().meshes[0]);
    // The fixed count rules out two empty sets that happen to be equal.
    EXPECT_EQ(listTriangles.size(), 72u);
    EXPECT_EQ(triangleSet(strips.drawScene().meshes[0]), listTriangles);
}

TEST(ViewerDecode, SkinnedTubeBendsWithItsSecondBone) {
    viewer::ViewerSession session = openFixture(skinnedScene(), "skinned.zum");
    ASSERT_EQ(session.frameCount(), 5u);
    ASSERT_TRUE(session.setFrame(4));
    // The far ring (vertices 12..15) follows the lower bone: turned 80 degrees about its root at x = 1.
    const std::vector<float>& p = session.drawScene().meshes[0].positions;
    // The turn is 0.349066 radians, or 20 degrees, for each of 4 steps.
    const float angle = 4 * 0.349066f;
    float x = 0, y = 0;
    // The mean of the ring's four vertices is its centre, so the radius of the tube drops out. It
    // should lie one unit from the root: x = 1 + cos 80° = 1.174 and y = 0.985 in size. The sign
    // of y is left open.
    for (int v = 12; v < 16; ++v) x += p[3 * v] / 4, y += p[3 * v + 1] / 4;
    EXPECT_NEAR(x, 1 + std::cos(angle), 1e-4f);
    EXPECT_NEAR(std::abs(y), std::sin(angle), 1e-4f);
    // The middle rings of both batches are blended alike, whatever their slot order.
    for (int v = 4; v < 8; ++v)
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(p[3 * v + a], p[3 * (v + 4) + a], 1e-5f) << v;
    // Five frames are numbered 0 to 4, so 5 is the first one refused.
    EXPECT_FALSE(session.setFrame(5));
    EXPECT_NE(session.message().find("outside the scene's frames 0..4"), std::string::npos);
}

TEST(ViewerDecode, BrokenFilesGiveAMessageNamingTheFile) {
    const std::vector<uint8_t> good = zum::serialiseScene(skinnedScene(), "options", "history");
    // A mesh that claims more vertices than its streams hold (the writer would pad them).
    std::vector<uint8_t> liar = zum::serialiseScene(cubeScene({}));
    // The 8 bytes of tag and length are part of the pattern, so the search cannot stop at some
    // other 24 in the file. The value itself starts at byte 8.
    const uint8_t vertexCount[] = {0x70, 0x17, 0, 0, 4, 0, 0, 0, 24, 0, 0, 0};
    const auto at = std::search(liar.begin(), liar.end(), std::begin(vertexCount), std::end(vertexCount));
    ASSERT_NE(at, liar.end());
    // The low byte goes first: 0x1388 is 5000, and the two upper bytes are 0 already. The file
    // keeps its size and block structure, so the reader accepts it and the refusal comes from the
    // drawing stage, with a different message.
    at[8] = 0x88, at[9] = 0x13;  // 5000

    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        std::string reason;
    };
    std::vector<Case> cases = {
        {"empty.zum", {}, "not a valid ZUM file"},
        {"text.zum", {'h', 'e', 'l', 'l', 'o'}, "not a valid ZUM file"},
        {"liar.zum", liar, "cannot draw the scene: a mesh's counts do not match its data"},
    };
    // The cuts leave the first tag and length, a few dozen bytes, half the file, and all but the
    // last byte. Even one missing byte makes the file invalid.
    for (size_t cut : {size_t(8), size_t(40), good.size() / 2, good.size() - 1})
        cases.push_back({"cut" + std::to_string(cut) + ".zum", {good.begin(), good.begin() + long(cut)}, "not a valid ZUM file"});
    for (const Case& c : cases) {
        const std::string path = folder() + "/" + c.name;
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before the session opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()), long(c.bytes.size()));
        viewer::ViewerSession session;
        EXPECT_FALSE(session.open(path)) << c.name;
        EXPECT_EQ(session.message(), path + ": " + c.reason);
        EXPECT_FALSE(session.isOpen());
        EXPECT_TRUE(session.drawScene().meshes.empty());
    }
    viewer::ViewerSession session;
    EXPECT_FALSE(session.open(folder() + "/no such file.zum"));
    EXPECT_EQ(session.message(), folder() + "/no such file.zum: cannot read the file");
    // The same session is used again: the second failure has to replace the first message.
    EXPECT_FALSE(session.open(folder()));
    EXPECT_EQ(session.message(), folder() + ": cannot read the file");
}

// Damaged copies of files that use strips, bone batches, interleaving, packed types, fixed
// point, textures, lights and cameras: whatever the reader lets through must be drawn, described
// and posed at every frame without reading out of bounds (the sanitizer build checks).
TEST(ViewerDecode, DamagedFilesNeverCrash) {
    const std::vector<std::vector<uint8_t>> sources = {
        zum::serialiseScene(skinnedScene()),
        zum::serialiseScene(gridScene(true)),
        zum::serialiseScene(cubeScene({zum::VertexDec3N, zum::VertexDec3N, true, true}, "t.png")),
        zum::serialiseScene(texturedScene("a.png", "b.png")),
    };
    const std::string path = folder() + "/damaged.zum";
    // The fixed seed makes each run damage the same bytes, so a failure can be repeated.
    uint32_t state = 12345;
    // A linear congruential generator. The unsigned product wraps modulo 2^32, which is well
    // defined.
    const auto random = [&] { return state = state * 1664525u + 1013904223u; };
    int opened = 0;
    for (int round = 0; round < 600; ++round) {
        std::vector<uint8_t> bytes = sources[size_t(round) % sources.size()];
        // One to four bytes are changed per round; the 600 rounds give each of the four sources
        // 150.
        for (uint32_t n = 1 + random() % 4; n > 0; --n) {
            // The lowest bits of such a generator repeat after a few steps, so they are shifted
            // out before the position is chosen.
            const size_t at = (random() >> 8) % bytes.size();
            // Mostly small numbers, where counts and indices live.
            bytes[at] = static_cast<uint8_t>(random() % 3 == 0 ? random() >> 24 : bytes[at] ^ (1u << (random() % 8)));
        }
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        viewer::ViewerSession session;
        // Refusing a damaged file is a valid outcome, as long as a message says so.
        if (!session.open(path)) {
            EXPECT_FALSE(session.message().empty());
            continue;
        }
        ++opened;
        // The scene is already drawn after open, so posing starts at frame 1. The limit of 6 keeps
        // a damaged frame count from running for ages, and setFrame may refuse, so its result is
        // dropped.
        for (uint32_t frame = 1; frame < std::min(session.frameCount(), 6u); ++frame) (void)session.setFrame(frame);
        for (const viewer::DrawMesh& mesh : session.drawScene().meshes)
            for (uint32_t v : mesh.triangles) ASSERT_LT(size_t(v) * 3, mesh.positions.size());
    }
    // If nearly all files were refused, the loop would hardly exercise posing and drawing.
    EXPECT_GT(opened, 40);  // the damage must not stop every file at the reader
}

TEST(ViewerDecode, TexturesComeFromBesideTheFileInEveryFormat) {
    const fs::path data = fs::path(MW_TEST_DATA) / "viewer";
    for (const char* name : {"checker.png", "checker.jpg", "checker.tga", "checker.dds"}) {
        SCOPED_TRACE(name);
        viewer::Image image;
        ASSERT_TRUE(viewer::readImage((data / name).string(), image));
        ASSERT_EQ(image.width, 16u);
        ASSERT_EQ(image.height, 16u);
        // Top left is red, top right white: rows run from the top.
        EXPECT_GT(image.rgba[0], 200);
        EXPECT_LT(image.rgba[1], 60);
        // Pixel 15 of row 0, with 4 bytes per pixel. Its green value tells white from red.
        const uint8_t* topRight = &image.rgba[15 * 4];
        EXPECT_GT(topRight[1], 200);
    }

    fs::copy_file(data / "checker.tga", fs::path(folder()) / "checker.tga", fs::copy_options::overwrite_existing);
    // This file exists but is no image, which must be reported differently from a file that is
    // absent.
    std::ofstream(folder() + "/broken.png") << "not a picture";
    // The folder in this name does not exist here, so the texture is found only if the part after
    // the last backslash is looked up beside the scene file.
    zum::ZumScene scene = texturedScene("C:\\art\\checker.tga", "missing.png");
    scene.textures.push_back("broken.png");
    const viewer::ViewerSession session = openFixture(scene, "textured.zum");
    // A texture that fails to load still keeps its place in the list, so the scene's texture
    // indices stay valid.
    ASSERT_EQ(session.textures().images.size(), 3u);
    EXPECT_TRUE(session.textures().images[0].has_value());
    EXPECT_EQ(session.textures().missing, (std::vector<std::string>{"missing.png: not found", "broken.png: cannot be read"}));
    EXPECT_EQ(session.drawScene().markers.size(), 2u);
}

TEST(ViewerDecode, SidePanelTextsDescribeTheFileAsStored) {
    const viewer::ViewerSession session = openFixture(cubeScene({zum::VertexShort, zum::VertexDec3N, true}), "panel.zum");
    ASSERT_EQ(session.nodeTexts().size(), 1u);
    const std::string& text = session.nodeTexts()[0];
    EXPECT_NE(text.find("cube (mesh)"), std::string::npos) << text;
    EXPECT_NE(text.find("24 vertices, 12 faces, 0 strips"), std::string::npos) << text;
    EXPECT_NE(text.find("interleaved, "), std::string::npos) << text;
    // The text ends at "offset", so the offset's value is left open while type, component count
    // and stride are fixed.
    EXPECT_NE(text.find("positions: short (11) x3, stride 20, offset"), std::string::npos) << text;
    // DEC3N packs the three parts of a normal into one word, hence x1.
    EXPECT_NE(text.find("normals: DEC3N (8) x1"), std::string::npos) << text;
    EXPECT_NE(text.find("unpack matrix:"), std::string::npos) << text;
    EXPECT_NE(text.find("material #0 \"blue\""), std::string::npos) << text;
    EXPECT_NE(session.sceneText().find("1 nodes (1 mesh nodes), 1 meshes"), std::string::npos);
}

}  // namespace
