// Whole conversions of the bundled sample: output kinds, determinism, axis and coordinate
// system handling, and failures that must write nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/export_options.h"
#include "scenelib/vertex_types.h"
#include "scenelib/zum_reader.h"
#include "support/export_test_support.h"

namespace {

// Both paths are absolute when the build defines MW_SOURCE_DIR that way, so they do not depend on
// the directory the test is started from. The explicit std::string is needed because two string
// literals cannot be joined with +.
const std::string kSample = std::string(MW_SOURCE_DIR) + "/samples/robot_arm.dae";
const std::string kSampleZUp = std::string(MW_SOURCE_DIR) + "/samples/robot_arm_zup.dae";

// A failed load is reported with the path but does not stop the caller, which then works on
// whatever scene was filled in. Tests that dereference the result therefore first assert that the
// conversion wrote the file.
zum::ZumScene Load(const std::string& path) {
    zum::ZumScene scene;
    EXPECT_EQ(zum::loadFromFile(&scene, path.c_str(), nullptr, 0, nullptr, 0), 0) << path;
    return scene;
}

// Linear search that returns the first match, or null when no node has the name. The pointer
// refers into `scene.nodes`, so it is valid only while the scene lives and its node list is not
// changed.
const zum::ZumNode* FindNode(const zum::ZumScene& scene, const std::string& name) {
    for (const zum::ZumNode& n : scene.nodes)
        if (n.name == name) return &n;
    return nullptr;
}

// Decodes one vertex through the library instead of reading raw bytes, then keeps the first three
// values. This suits positions and normals, and the std::array result can be compared as a whole.
std::array<float, 3> Element(const zum::ZumMesh& mesh, const zum::VertexStream& s, uint32_t vertex) {
    const zum::ElementValues values = zum::readElement(mesh, s, vertex);
    return {values[0], values[1], values[2]};
}

TEST(Conversion, SampleConvertsToAllThreeKindsDeterministically) {
    TempDir dir("conversion");
    const ConversionResult first = ConvertFile(kSample, dir.file("arm.zum"));
    ASSERT_TRUE(first.written);
    // Log entries must match these names in full. Only their presence is checked here, not their
    // order.
    for (const char* line : {"GenA", "GenB", "GenC", "GenD", "Save"})
        EXPECT_NE(std::find(first.log.begin(), first.log.end(), line), first.log.end()) << line;
    EXPECT_EQ(first.log.back(), "Complete.");

    zum::ZumScene scene = Load(dir.file("arm.zum"));
    // Base, Arm and Floor are the mesh nodes; Hand has no mesh, so its index is -1 below.
    EXPECT_EQ(scene.numMeshNodes, 3u);
    EXPECT_EQ(scene.numMeshes(), 2u);  // Base and Arm share the cube
    const zum::ZumNode* base = FindNode(scene, "Base");
    const zum::ZumNode* arm = FindNode(scene, "Arm");
    const zum::ZumNode* hand = FindNode(scene, "Hand");
    // The lookups return null for a missing name, so this has to be fatal before the dereferences
    // that follow.
    ASSERT_TRUE(base && arm && hand);
    EXPECT_EQ(base->index, arm->index);
    EXPECT_EQ(hand->index, -1);
    // `parentIndex` is a position in `scene.nodes`. Comparing addresses shows that it leads to the
    // very node the name lookup found.
    EXPECT_EQ(&scene.nodes[arm->parentIndex], base);
    EXPECT_EQ(&scene.nodes[hand->parentIndex], arm);
    const zum::ZumMesh& cube = scene.meshes[base->index];
    EXPECT_EQ(cube.numVertices, 24u);  // four corners per face
    // Six sides of two triangles each give 12. The 24 vertices, instead of a cube's 8 corners,
    // show that corners are not merged across sides.
    EXPECT_EQ(cube.numFaces, 12u);
    EXPECT_EQ(cube.numUvw(), 2u);
    EXPECT_EQ(cube.uvw[0].components, 2u);
    const zum::ZumMesh& floor = scene.meshes[FindNode(scene, "Floor")->index];
    EXPECT_EQ(floor.numVertices, 4u);  // the polylist quad
    EXPECT_EQ(floor.numFaces, 2u);
    ASSERT_EQ(scene.numMaterials(), 2u);
    EXPECT_EQ(scene.materials[base->materialIndex].name, "painted");
    const zum::ZumMaterial& floorMaterial = scene.materials[FindNode(scene, "Floor")->materialIndex];
    EXPECT_EQ(floorMaterial.name, "floor");
    EXPECT_EQ(floorMaterial.flags, uint32_t(zum::MaterialBlend));  // half transparent

    // Byte-identical on a second run, for every output kind.
    for (const char* name : {"arm.zum", "arm.h", "arm.cpp"}) {
        // Both outputs get the same file name in different directories, so the bytes may depend on
        // the name but not on the directory. The "a_" prefix keeps the first arm.zum from being
        // overwritten.
        TempDir again("conversion_again");
        ASSERT_TRUE(ConvertFile(kSample, dir.file(std::string("a_") + name)).written);
        ASSERT_TRUE(ConvertFile(kSample, again.file(std::string("a_") + name)).written);
        EXPECT_EQ(ReadBytes(dir.file(std::string("a_") + name)), ReadBytes(again.file(std::string("a_") + name)))
            << name;
    }
    // A header output carries the options that produced it.
    ExportOptionsRecord options;
    // Starts from the opposite of the expected value, so a true afterwards can only have come from
    // the file.
    options.exportNormals = false;
    ASSERT_TRUE(options.LoadOptionsFile(dir.file("a_arm.h").c_str()));
    EXPECT_TRUE(options.exportNormals);
}

TEST(Conversion, AxesAndCoordinateSystem) {
    TempDir dir("axes");
    ASSERT_TRUE(ConvertFile(kSampleZUp, dir.file("zup.zum")).written);
    zum::ZumScene zup = Load(dir.file("zup.zum"));
    const zum::ZumMesh& floor = zup.meshes[FindNode(zup, "Floor")->index];
    const std::array<float, 3> up{0, 0, -1};  // (0, 1, 0) of a Z-up document
    // A Z-up vector (x, y, z) becomes (x, z, -y), which takes (0, 1, 0) to (0, 0, -1). The
    // comparison is exact, though a negative zero still equals zero.
    EXPECT_EQ(Element(floor, floor.normals, 0), up);

    ASSERT_TRUE(ConvertFile(kSample, dir.file("gl.zum")).written);
    ASSERT_TRUE(ConvertFile(kSample, dir.file("dx.zum"), {"-cs=d3d"}).written);
    zum::ZumScene gl = Load(dir.file("gl.zum"));
    zum::ZumScene dx = Load(dir.file("dx.zum"));
    const zum::ZumMesh& a = gl.meshes[FindNode(gl, "Base")->index];
    const zum::ZumMesh& b = dx.meshes[FindNode(dx, "Base")->index];
    // Comparing vertex 0 of both meshes makes sense only if the coordinate system changes values
    // and winding, not the number of vertices.
    ASSERT_EQ(a.numVertices, b.numVertices);
    // The face check below compares raw bytes: an index takes two bytes, so offset 2 is corner 1
    // in `a` and offset 4 is corner 2 in `b`.
    const std::array<float, 3> p = Element(a, a.positions, 0), q = Element(b, b.positions, 0);
    EXPECT_EQ(q[0], p[0]);
    EXPECT_EQ(q[2], -p[2]);
    // Winding flipped: corners 1 and 2 of the first triangle exchanged.
    EXPECT_EQ(std::memcmp(a.faces.data.data() + 2, b.faces.data.data() + 4, 2), 0);
    // Element 2 is z of the first position key. Node tracks must be mirrored along with the
    // vertices, or the parts would no longer fit together.
    EXPECT_EQ(FindNode(dx, "Base")->positionTrack[2], -FindNode(gl, "Base")->positionTrack[2]);
}

TEST(Conversion, FailuresWriteNothing) {
    TempDir dir("failures");
    const std::string noScene = dir.file("noscene.dae");
    // Well-formed XML with nothing to convert, so it passes the parser and fails later than the
    // broken file does. The temporary stream closes at the end of the statement, so the text is on
    // disk before it is read.
    std::ofstream(noScene) << "<COLLADA version=\"1.4.1\"><library_visual_scenes/></COLLADA>";
    const std::string broken = dir.file("broken.dae");
    std::ofstream(broken) << "<COLLADA><unclosed></COLLADA>";
    struct Case {
        std::string input;
        std::string expectedLine;
    };
    for (const Case& c : {Case{dir.file("missing.dae"), "Failed to parse " + dir.file("missing.dae")},
                          Case{broken, "Failed to parse " + broken},
                          Case{noScene, "Error: No scene to convert."}}) {
        // The cases share one output path, which works because each of them must leave no file
        // there.
        const std::string output = dir.file("out.zum");
        const ConversionResult result = ConvertFile(c.input, output);
        EXPECT_FALSE(result.written) << c.input;
        EXPECT_NE(std::find(result.log.begin(), result.log.end(), c.expectedLine), result.log.end()) << c.input;
        EXPECT_FALSE(std::filesystem::exists(output)) << c.input;
    }
    // A failed load after a good one does not export the earlier document again.
    ASSERT_TRUE(ConvertFile(kSample, dir.file("good.zum")).written);
    EXPECT_FALSE(ConvertFile(broken, dir.file("stale.zum")).written);
    // The name differs from good.zum, so a file found here could only come from the failed
    // conversion.
    EXPECT_FALSE(std::filesystem::exists(dir.file("stale.zum")));
}

}  // namespace
