/*
 * Checks two operations on whole scenes: flattenScene, which bakes node placement and skinning at
 * the current frame into a second scene, and toggleFixedPoint, which converts scalar values in
 * place. The scenes are small and built in memory by the helpers. Flattening follows a fixed order
 * of calls: initRuntime, then setFrame where a later pose is wanted, then flattenScene. Node order
 * carries meaning too: mesh nodes come first, then lights, cameras and plain nodes, and parents
 * and bones are given as positions in that list.
 */
#include "scenelib/flatten.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "scenelib/fixed_point.h"
#include "scenelib/mesh_layout.h"
#include "scenelib/scene_eval.h"
#include "scenelib/vertex_types.h"

namespace zum {
namespace {

// Packs the values without gaps, so the stride is 4 bytes per component and the vertex count
// follows from the list: 9 values with 3 components make 3 vertices.
VertexStream floats(const std::vector<float>& values, uint32_t components) {
    VertexStream s;
    s.type = VertexFloat;
    s.components = components;
    s.stride = 4 * components;
    s.data.resize(values.size() * 4);
    std::memcpy(s.data.data(), values.data(), s.data.size());
    return s;
}

// One triangle with positions and normals.
ZumMesh triangle() {
    ZumMesh mesh;
    mesh.numVertices = 3;
    mesh.numFaces = 1;
    setFaces(mesh, std::vector<uint16_t>{0, 1, 2});
    mesh.positions = floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, 3);
    mesh.normals = floats({0, 0, 1, 0, 0, 1, 0, 0, 1}, 3);
    return mesh;
}

// parent is a position in the scene's node list, or -1 for none. index picks the mesh, light or
// camera the node places and is -1 for a plain node. A single position entry without an animation
// flag is a fixed placement.
ZumNode node(const char* name, int32_t index, int32_t parent, std::vector<float> position = {}) {
    ZumNode n;
    n.name = name;
    n.index = index;
    n.parentIndex = parent;
    n.positionTrack = std::move(position);
    return n;
}

ElementValues at(const ZumMesh& mesh, const VertexStream& s, uint32_t v) { return readElement(mesh, s, v); }

TEST(Flatten, TwoLevelHierarchyMovesVerticesKeepsNormals) {
    ZumScene scene;
    scene.meshes = {triangle()};
    scene.numMeshNodes = 1;
    // The mesh node stands before its parent, so the result can't rely on parents being listed
    // first. Vertex 1 moves from (1, 0, 0) by (1, 0, 0) and then (0, 5, 0) to (2, 5, 0).
    scene.nodes = {node("mesh", 0, 1, {1, 0, 0}), node("parent", -1, -1, {0, 5, 0})};
    scene.nodes[0].rotationTrack = {0, 0, 0, 1};
    ASSERT_EQ(initRuntime(scene), 0);

    ZumScene flat;
    ASSERT_EQ(flattenScene(scene, flat), 0);
    ASSERT_EQ(flat.numNodes(), 2u);
    ASSERT_EQ(flat.numMeshes(), 1u);
    EXPECT_EQ(flat.numFrames, 0u);
    const ZumNode& meshNode = flat.nodes[0];
    EXPECT_EQ(meshNode.parentIndex, -1);
    EXPECT_EQ(meshNode.index, 0);
    // The placement now lives in the vertices; a track left here would move them a second time.
    EXPECT_TRUE(meshNode.positionTrack.empty() && meshNode.rotationTrack.empty() && meshNode.matrixTrack.empty());
    const ZumMesh& m = flat.meshes[0];
    EXPECT_EQ(at(m, m.positions, 1)[0], 2);
    EXPECT_EQ(at(m, m.positions, 1)[1], 5);
    EXPECT_EQ(at(m, m.positions, 2)[1], 6);
    EXPECT_EQ(at(m, m.normals, 0)[2], 1);
    EXPECT_EQ(at(m, m.normals, 0)[1], 0);
    // The plain node keeps its placement as one static matrix entry.
    ASSERT_EQ(flat.nodes[1].matrixTrack.size(), 16u);
    EXPECT_EQ(flat.nodes[1].matrixTrack[13], 5);
    EXPECT_EQ(flat.nodes[1].animationFlags, 0u);
    EXPECT_TRUE(flat.runtime);
}

TEST(Flatten, SharedMeshBecomesSeparateCopies) {
    ZumScene scene;
    scene.meshes = {triangle()};
    scene.numMeshNodes = 2;
    scene.nodes = {node("a", 0, -1, {10, 0, 0}), node("b", 0, -1, {0, 0, -10})};
    // A scale entry takes seven floats, with the factors in the first three. Vertex 1 of this copy
    // is scaled to (2, 0, 0) and then moved to (2, 0, -10).
    scene.nodes[1].scaleTrack = {2, 2, 2, 0, 0, 0, 0};
    ASSERT_EQ(initRuntime(scene), 0);
    ZumScene flat;
    ASSERT_EQ(flattenScene(scene, flat), 0);
    ASSERT_EQ(flat.numMeshes(), 2u);
    EXPECT_EQ(flat.nodes[1].index, 1);
    EXPECT_EQ(at(flat.meshes[0], flat.meshes[0].positions, 1)[0], 11);
    EXPECT_EQ(at(flat.meshes[1], flat.meshes[1].positions, 1)[0], 2);
    EXPECT_EQ(at(flat.meshes[1], flat.meshes[1].positions, 1)[2], -10);
    // Uniform scale: normals renormalised.
    EXPECT_FLOAT_EQ(at(flat.meshes[1], flat.meshes[1].normals, 0)[2], 1);
    // The source is unchanged.
    EXPECT_EQ(at(scene.meshes[0], scene.meshes[0].positions, 1)[0], 1);
}

// Mesh node at the origin and two bones that move by (2, 0, 0) and (0, 2, 0) at frame 1.
ZumScene skinnedScene() {
    ZumScene scene;
    scene.numFrames = 2;
    ZumMesh mesh;
    mesh.numVertices = 4;
    mesh.numFaces = 2;
    setFaces(mesh, std::vector<uint16_t>{0, 1, 2, 2, 1, 3});
    mesh.positions = floats({1, 1, 1, 0, 0, 0, 3, 0, 0, 0, 0, 3}, 3);
    // Vertex 0 is split half and half; vertices 1, 2 follow slot 0, vertex 3 slot 1. Slots are
    // per batch: batch 0 holds bones (1, 2), batch 1 holds (2).
    mesh.boneIndices = floats({0, 1, 0, 0, 0, 0, 0, 0}, 2);
    mesh.boneWeights = floats({0.5f, 0.5f, 1, 0, 1, 0, 1, 0}, 2);
    mesh.boneBatches.batchSize = 2;
    mesh.boneBatches.count = 2;
    // Each batch has two places: 1, 2 for the first, then 2 and a padding 0 for the second. The
    // numbers are node positions, so slot 0 means bone1 in batch 0 but bone2 in batch 1.
    mesh.boneBatches.batches = {1, 2, 2, 0};
    mesh.boneBatches.boneCounts = {2, 1};
    mesh.boneBatches.firstTriangles = {0, 1};
    scene.meshes = {mesh};
    scene.numMeshNodes = 1;
    ZumNode bone1 = node("bone1", -1, -1, {0, 0, 0, 2, 0, 0});
    ZumNode bone2 = node("bone2", -1, -1, {0, 0, 0, 0, 2, 0});
    // Without the flag only the first entry of a track counts, and both bones would still be at
    // the origin at frame 1.
    bone1.animationFlags = bone2.animationFlags = AnimPosition;
    scene.nodes = {node("skin", 0, -1), bone1, bone2};
    return scene;
}

TEST(Flatten, SkinnedVerticesBlendBonesOncePerVertex) {
    for (bool stripped : {false, true})
    for (bool packed : {false, true}) {
        SCOPED_TRACE(testing::Message() << stripped << packed);
        ZumScene scene = skinnedScene();
        if (packed) {
            // The same slots as four UBYTE4 indices in one component, with four weights.
            ZumMesh& mesh = scene.meshes[0];
            // This stream has one component yet packs four slots, so its component count alone
            // doesn't give the number of influences. The weights grow to four per vertex to match.
            mesh.boneIndices = {VertexUByte4, 1, 4, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0};
            mesh.boneWeights = floats({0.5f, 0.5f, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, 4);
        }
        if (stripped) {
            // Two strips of one triangle each, consumed one per batch.
            setFaces(scene.meshes[0], std::vector<uint16_t>{0, 1, 2, 2, 1, 3});
            scene.meshes[0].stripLengths = {1, 1};
        }
        ASSERT_EQ(initRuntime(scene), 0);
        // Flattening bakes the current frame, so the frame has to be set first. At frame 0 both
        // bones are at the origin and no vertex would move.
        setFrame(scene, 1);
        ZumScene flat;
        ASSERT_EQ(flattenScene(scene, flat), 0);
        const ZumMesh& m = flat.meshes[0];
        EXPECT_FLOAT_EQ(at(m, m.positions, 0)[0], 2);  // (1, 1, 1) + (1, 1, 0)
        EXPECT_FLOAT_EQ(at(m, m.positions, 0)[1], 2);
        EXPECT_FLOAT_EQ(at(m, m.positions, 0)[2], 1);
        // Vertices 1 and 2 are posed by batch 0 (slot 0 = bone1), not again by batch 1.
        EXPECT_FLOAT_EQ(at(m, m.positions, 2)[0], 5);
        // Posing vertex 2 again through batch 1 would add bone2's movement and make this 2.
        EXPECT_FLOAT_EQ(at(m, m.positions, 2)[1], 0);
        // Vertex 3 only in batch 1, whose slot 0 is bone2.
        EXPECT_FLOAT_EQ(at(m, m.positions, 3)[1], 2);
        // The pose is already in the positions, so the skin data has to go or the result would be
        // posed twice.
        EXPECT_EQ(m.boneBatches.count, 0);
        EXPECT_EQ(m.boneIndices.components, 0u);
        EXPECT_TRUE(m.boneWeights.data.empty());
    }
}

TEST(Flatten, LightAndCameraNodesBecomeStaticMatrices) {
    ZumScene scene = skinnedScene();
    scene.lights.resize(1);
    scene.cameras.resize(1);
    scene.cameras[0].fovAnimation = {0.5f, 0.6f};
    scene.nodes.insert(scene.nodes.begin() + 1, node("light", 0, -1, {0, 0, 0, 4, 0, 0}));
    scene.nodes[1].animationFlags = AnimPosition;
    scene.nodes.insert(scene.nodes.begin() + 2, node("camera", 0, 1));
    // Two nodes now stand in front of the bones, so 1 and 2 become 3 and 4. A 0 is padding here
    // and stays, as node 0 is the skin itself.
    for (int32_t& bone : scene.meshes[0].boneBatches.batches) bone = bone ? bone + 2 : 0;
    ASSERT_EQ(initRuntime(scene), 0);
    setFrame(scene, 1);
    ZumScene flat;
    ASSERT_EQ(flattenScene(scene, flat), 0);
    for (uint32_t n : {1u, 2u}) {
        EXPECT_EQ(flat.nodes[n].animationFlags, 0u);
        EXPECT_EQ(flat.nodes[n].parentIndex, -1);
        ASSERT_EQ(flat.nodes[n].matrixTrack.size(), 16u);
        EXPECT_EQ(flat.nodes[n].matrixTrack[12], 4);  // the camera follows its light parent
        EXPECT_TRUE(flat.nodes[n].positionTrack.empty());
    }
    EXPECT_EQ(flat.cameras[0].fovAnimation.size(), 2u);
    EXPECT_EQ(flat.numLights(), 1u);
}

TEST(Flatten, InterleavedMeshIsRefused) {
    ZumScene scene;
    scene.meshes = {triangle()};
    toggleInterleave(scene.meshes[0], 1);
    scene.numMeshNodes = 1;
    scene.nodes = {node("mesh", 0, -1)};
    ASSERT_EQ(initRuntime(scene), 0);
    ZumScene flat;
    // The stale texture shows that a refused scene leaves the output empty, not merely untouched.
    flat.textures = {"stale.png"};
    EXPECT_EQ(flattenScene(scene, flat), 1);
    EXPECT_EQ(flat.numNodes(), 0u);
    EXPECT_EQ(flat.numTextures(), 0u);
}

TEST(FixedPoint, ToggleConvertsScalarsOnlyAndTwiceIsIdentity) {
    ZumScene scene;
    scene.numFrames = 4;
    scene.ambientColour = {0.25f, -1.75f, 3.1f};
    ZumMaterial material;
    material.opacity = 0.5f;
    material.shininess = 12.3f;
    material.blendColour = {0.5f, 0.5f, 0.5f, 0.5f};
    scene.materials = {material};
    ZumLight light;
    light.falloffAngle = 0.7f;
    scene.lights = {light};
    ZumCamera camera;
    camera.fov = 0.8f;
    camera.fovAnimation = {0.1f, 0.2f, 0.3f, 0.4f};
    scene.cameras = {camera};
    ZumNode n = node("n", -1, -1, {1.5f, 2.5f, -3.5f});
    n.animationFlags = AnimRotation;
    // Each frame has an offset in floats: frames 0 and 1 use the quaternion at 0, frames 2 and 3
    // the one at 4. The track therefore ends after 8 floats, not 4 * 4 = 16, and the conversion
    // has to reach element 7.
    n.rotationIndices = {0, 0, 4, 4};
    n.rotationTrack = {0, 0, 0, 1, 0, 0.6f, 0, 0.8f};
    scene.nodes = {n};
    ZumMesh mesh = triangle();
    mesh.unpackMatrix[12] = -2.5f;
    scene.meshes = {mesh};

    // Fixed-point values have 16 fraction bits, so 0.5 becomes 32768. The integer's bits are
    // stored in the same float field, so until the second toggle these fields must be read through
    // fixedFromScalarBits.
    toggleFixedPoint(scene);
    EXPECT_TRUE(scene.isFixedPoint());
    EXPECT_EQ(fixedFromScalarBits(scene.materials[0].opacity), 32768);
    EXPECT_EQ(fixedFromScalarBits(scene.ambientColour[1]), -114688);
    EXPECT_EQ(fixedFromScalarBits(scene.nodes[0].positionTrack[0]), 98304);
    // 0.8 * 65536 is about 52428.8, and the fraction is cut off, not rounded, which gives 52428.
    EXPECT_EQ(fixedFromScalarBits(scene.nodes[0].rotationTrack[7]), int32_t(0.8f * 65536));
    EXPECT_EQ(fixedFromScalarBits(scene.meshes[0].unpackMatrix[12]), -163840);
    EXPECT_EQ(fixedFromScalarBits(scene.meshes[0].unpackMatrix[15]), 65536);
    EXPECT_EQ(scene.materials[0].blendColour[0], 0.5f);  // never converted
    EXPECT_EQ(scene.meshes[0].positions.data, mesh.positions.data);  // vertex data untouched

    toggleFixedPoint(scene);
    EXPECT_FALSE(scene.isFixedPoint());
    // Cutting off the fraction loses less than one step, which sets the tolerance. A value such as
    // -3.5 is a whole number of steps and comes back exactly.
    const float step = 1.0f / 65536;
    EXPECT_NEAR(scene.materials[0].shininess, 12.3f, step);
    EXPECT_NEAR(scene.ambientColour[2], 3.1f, step);
    EXPECT_NEAR(scene.lights[0].falloffAngle, 0.7f, step);
    EXPECT_NEAR(scene.cameras[0].fov, 0.8f, step);
    EXPECT_NEAR(scene.cameras[0].fovAnimation[3], 0.4f, step);
    EXPECT_NEAR(scene.nodes[0].rotationTrack[5], 0.6f, step);
    EXPECT_EQ(scene.nodes[0].positionTrack[2], -3.5f);
}

TEST(FixedPoint, TrackSizeRuleBoundsTheConversion) {
    ZumScene scene;
    scene.numFrames = 3;
    ZumNode n = node("n", -1, -1);
    n.positionTrack = {1, 1, 1, 7, 7, 7};  // flag clear: only the first entry is a value
    n.animationFlags = AnimScale;
    n.scaleTrack = {1, 1, 1, 0, 0, 0, 0};  // flag set, 3 frames needed, one stored
    scene.nodes = {n};
    // Three frames of scale would take 3 * 7 = 21 floats while seven are stored, so the frame
    // count alone can't set the range to convert. The position track has the opposite case, more
    // floats than its clear flag makes use of.
    toggleFixedPoint(scene);
    EXPECT_EQ(fixedFromScalarBits(scene.nodes[0].positionTrack[2]), 65536);
    EXPECT_EQ(scene.nodes[0].positionTrack[3], 7.0f);
    EXPECT_EQ(fixedFromScalarBits(scene.nodes[0].scaleTrack[6]), 0);
}

}  // namespace
}  // namespace zum
