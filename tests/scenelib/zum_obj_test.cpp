#include "scenelib/zum_obj.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

#include "scenelib/fixed_point.h"
#include "scenelib/mesh_layout.h"
#include "scenelib/vertex_types.h"
#include "scenelib/zum_summary.h"
#include "scenelib/zum_writer.h"
#include "zum_sample_scene.h"

namespace zum {
namespace {

using namespace zum::testing;
using Point = std::array<float, 3>;
using Triangle = std::array<Point, 3>;

// The OBJ text read back: group names and every triangle as its three corner points.
struct ObjText {
    std::vector<std::string> groups;
    std::vector<Triangle> triangles;
};

ObjText parse(const std::string& text) {
    ObjText obj;
    std::vector<Point> vertices;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "o") {
            std::string name;
            words >> name;
            obj.groups.push_back(name);
        } else if (kind == "v") {
            Point p;
            words >> p[0] >> p[1] >> p[2];
            vertices.push_back(p);
        } else if (kind == "f") {
            size_t a, b, c;
            words >> a >> b >> c;
            obj.triangles.push_back({vertices.at(a - 1), vertices.at(b - 1), vertices.at(c - 1)});
        }
    }
    return obj;
}

ObjText posed(ZumScene& scene, uint32_t frame) {
    std::string text;
    EXPECT_EQ(appendPosedSceneObj(scene, frame, text), ObjResult::Ok);
    return parse(text);
}

void expectNear(const std::vector<Triangle>& actual, const std::vector<Triangle>& expected, float tolerance) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t t = 0; t < actual.size(); ++t)
        for (int c = 0; c < 3; ++c)
            for (int a = 0; a < 3; ++a)
                EXPECT_NEAR(actual[t][c][a], expected[t][c][a], tolerance) << "triangle " << t << " corner " << c;
}

ZumMesh triangleMesh(std::vector<float> positions, std::vector<uint16_t> faces) {
    ZumMesh mesh;
    mesh.numVertices = static_cast<uint32_t>(positions.size() / 3);
    mesh.numFaces = static_cast<uint32_t>(faces.size() / 3);
    mesh.positions = makeStream<float>(VertexFloat, 3, positions);
    setFaces(mesh, faces);
    return mesh;
}

// The unit right triangle in the xy plane.
ZumMesh unitTriangle() { return triangleMesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}); }

ZumNode node(const char* name, int32_t index, int32_t parent, std::vector<float> position = {}) {
    ZumNode n;
    n.name = name;
    n.index = index;
    n.parentIndex = parent;
    n.positionTrack = std::move(position);
    return n;
}

Triangle shifted(Triangle t, float x, float y, float z) {
    for (Point& p : t) p = {p[0] + x, p[1] + y, p[2] + z};
    return t;
}

const Triangle kUnit = {Point{0, 0, 0}, Point{1, 0, 0}, Point{0, 1, 0}};

TEST(ZumObj, MeshNodeUnderTranslatedParentIsPlacedInWorldSpace) {
    ZumScene scene;
    scene.meshes = {unitTriangle()};
    scene.numMeshNodes = 1;
    scene.nodes = {node("Child part", 0, 1, {1, 0, 0}), node("Parent", -1, -1, {0, 5, 0})};

    const ObjText obj = posed(scene, 0);
    // White space would end the name in OBJ.
    EXPECT_EQ(obj.groups, (std::vector<std::string>{"Child_part"}));
    expectNear(obj.triangles, {shifted(kUnit, 1, 5, 0)}, 0);
}

TEST(ZumObj, AnimatedNodeIsPosedAtTheFrameAsked) {
    ZumScene scene;
    scene.meshes = {unitTriangle()};
    scene.numMeshNodes = 1;
    scene.numFrames = 3;
    scene.nodes = {node("Mover", 0, -1, {0, 0, 0, 1, 0, 0, 4, 0, 0})};
    scene.nodes[0].animationFlags = AnimPosition;

    expectNear(posed(scene, 0).triangles, {kUnit}, 0);
    expectNear(posed(scene, 2).triangles, {shifted(kUnit, 4, 0, 0)}, 0);
    // Going back to frame 0 after another frame gives frame 0 again.
    expectNear(posed(scene, 0).triangles, {kUnit}, 0);

    std::string text;
    EXPECT_EQ(appendPosedSceneObj(scene, 3, text), ObjResult::FrameOutOfRange);
    EXPECT_TRUE(text.empty());
    scene.numFrames = 0;
    scene.nodes[0].animationFlags = 0;
    EXPECT_EQ(appendPosedSceneObj(scene, 1, text), ObjResult::FrameOutOfRange);
}

TEST(ZumObj, SkinnedMeshFollowsItsTwoBones) {
    // Vertex 0 hangs on bone A, vertex 1 half on each, vertex 2 on bone B. From frame 0 to 1
    // bone A moves by (2, 0, 0) and bone B by (0, 2, 0) of its own; the mesh node sits at (0, 0, 1).
    ZumMesh mesh = unitTriangle();
    mesh.boneIndices = makeStream<float>(VertexFloat, 2, {0, 1, 0, 1, 1, 0});
    mesh.boneWeights = makeStream<float>(VertexFloat, 2, {1, 0, 0.5f, 0.5f, 1, 0});
    mesh.boneBatches.batchSize = 2;
    mesh.boneBatches.count = 1;
    mesh.boneBatches.batches = {1, 2};
    mesh.boneBatches.boneCounts = {2};
    mesh.boneBatches.firstTriangles = {0};

    ZumScene scene;
    scene.meshes = {mesh};
    scene.numMeshNodes = 1;
    scene.numFrames = 2;
    scene.nodes = {node("Skin", 0, -1, {0, 0, 1}), node("BoneA", -1, -1, {3, 0, 0, 5, 0, 0}),
                   node("BoneB", -1, 1, {0, 1, 0, 0, 3, 0})};
    scene.nodes[1].animationFlags = AnimPosition;
    scene.nodes[2].animationFlags = AnimPosition;

    // Bind pose: where the mesh node puts the vertices.
    expectNear(posed(scene, 0).triangles, {shifted(kUnit, 0, 0, 1)}, 1e-6f);
    // Bone B is a child of bone A, so it moves by A's (2, 0, 0) and its own (0, 2, 0).
    const Triangle expected = {Point{0 + 2, 0, 1}, Point{1 + 2, 0 + 1, 1}, Point{0 + 2, 1 + 2, 1}};
    expectNear(posed(scene, 1).triangles, {expected}, 1e-5f);
}

// The same four triangles as a plain list and stored as strips in several ways.
TEST(ZumObj, StripsGiveTheTrianglesOfTheirListForm) {
    const std::vector<float> positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 2, 0, 0, 2, 1, 0, 3, 3, 3, 4, 3, 3};
    ZumScene list;
    list.meshes = {triangleMesh(positions, {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7})};
    list.numMeshNodes = 1;
    list.nodes = {node("Strip", 0, -1)};
    const ObjText expected = posed(list, 0);
    ASSERT_EQ(expected.triangles.size(), 4u);

    struct Case {
        const char* what;
        std::vector<uint32_t> lengths;
        std::vector<uint16_t> indices;
    };
    const Case cases[] = {
        {"two strips", {2, 2}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"joined by degenerate triangles", {8}, {0, 1, 2, 3, 3, 4, 4, 5, 6, 7}},
        {"one triangle per strip", {1, 1, 1, 1}, {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZumScene strips;
        strips.meshes = {triangleMesh(positions, c.indices)};
        strips.meshes[0].stripLengths = c.lengths;
        strips.meshes[0].numFaces = 4;
        strips.numMeshNodes = 1;
        strips.nodes = {node("Strip", 0, -1)};
        expectNear(posed(strips, 0).triangles, expected.triangles, 0);
    }
}

// A box that is not centred, under a rotated and moved parent: the unpack matrix has to apply
// before the node transform for the stored positions to land where the float ones do.
ZumScene boxScene() {
    ZumScene scene;
    scene.meshes = {triangleMesh({-3, 1, 2, 5, 1, 2, -3, 4, 2, 5, 4, 7}, {0, 1, 2, 2, 1, 3})};
    scene.numMeshNodes = 1;
    scene.nodes = {node("Box", 0, 1, {0, 0, 1}), node("Turned", -1, -1, {10, 0, 0})};
    const float half = std::numbers::sqrt2_v<float> / 2;
    scene.nodes[1].rotationTrack = {0, 0, half, half};
    scene.nodes[1].scaleTrack = {2, 2, 2, 0, 0, 0, 0};
    return scene;
}

TEST(ZumObj, NormalisedInterleavedAndFixedPointFilesMatchTheFloatScene) {
    ZumScene reference = boxScene();
    const ObjText expected = posed(reference, 0);
    ASSERT_EQ(expected.triangles.size(), 2u);

    // shortN positions keep 1/32767 of the box extent; after the scale of 2 that is well under 0.01.
    ZumScene packed = boxScene();
    ASSERT_EQ(normalisePositions(packed.meshes[0], VertexShortN), 0);
    toggleInterleave(packed.meshes[0], 4);
    ASSERT_TRUE(packed.meshes[0].isInterleaved());
    expectNear(posed(packed, 0).triangles, expected.triangles, 0.01f);

    // Through the file: stored in 16.16 fixed point, read back as floats.
    ZumScene fixed = boxScene();
    toggleFixedPoint(fixed);
    ZumFileContents contents;
    ASSERT_TRUE(readZumContents(serialiseScene(fixed), contents));
    expectNear(posed(contents.scene, 0).triangles, expected.triangles, 1e-3f);
}

TEST(ZumObj, MalformedMeshesAreRefusedBeforeAnythingIsSized) {
    struct Case {
        const char* what;
        void (*spoil)(ZumMesh&);
    };
    const Case cases[] = {
        {"more vertices than positions", [](ZumMesh& m) { m.numVertices = 0x40000000; }},
        {"more faces than indices", [](ZumMesh& m) { m.numFaces = 0x40000000; }},
        {"strips longer than the indices", [](ZumMesh& m) { m.stripLengths = {0xFFFFFFFFu, 0xFFFFFFFFu}; }},
        {"positions of no type", [](ZumMesh& m) { m.positions.type = 0; }},
        {"huge component count", [](ZumMesh& m) { m.normals = m.positions, m.normals.components = 0x80000000u; }},
        {"vertices but no positions", [](ZumMesh& m) { m.positions = VertexStream{}; }},
        {"bone batches larger than their slots",
         [](ZumMesh& m) { m.boneBatches.count = 1, m.boneBatches.batchSize = 0x7FFFFFFF, m.boneBatches.boneCounts = {1},
                          m.boneBatches.firstTriangles = {0}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZumScene scene;
        scene.meshes = {unitTriangle()};
        c.spoil(scene.meshes[0]);
        scene.numMeshNodes = 1;
        scene.nodes = {node("Bad", 0, -1)};
        std::string text;
        EXPECT_EQ(appendPosedSceneObj(scene, 0, text), ObjResult::BadMesh);
        EXPECT_TRUE(text.empty());
    }
}

TEST(ZumObj, TrianglesNamingMissingVerticesAreLeftOut) {
    ZumMesh mesh = triangleMesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2, 0, 1, 9});
    EXPECT_EQ(meshTriangles(mesh), (std::vector<std::array<uint32_t, 3>>{{0, 1, 2}}));
    // Without face data the vertices are in face order.
    mesh.faces = VertexStream{};
    mesh.numFaces = 1;
    EXPECT_EQ(meshTriangles(mesh), (std::vector<std::array<uint32_t, 3>>{{0, 1, 2}}));
}

}  // namespace
}  // namespace zum
