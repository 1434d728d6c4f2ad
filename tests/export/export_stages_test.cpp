// Stages GenA to GenC and the whole-scene steps, on hand-made scene descriptions.
#include <gtest/gtest.h>

#include <cstring>

#include "export/export_stages.h"
#include "export/vertex_formats.h"
#include "support/export_test_support.h"

namespace {

// GenA, GenB and GenC in a row, as the driver runs them.
zum::ZumScene RunFirstStages(CSceneDescription description, const ExportOptionsRecord& options,
                             Diagnostics& diagnostics = UnreadLog()) {
    // Carries the results from stage to stage: BuildMeshes fills it, FinishScene works on it, and
    // BuildAnimation turns it into the scene. The calls only make sense in this order.
    ExportWork work;
    BuildMeshes(description, options, work, diagnostics);
    FinishScene(work, options);
    zum::ZumScene scene;
    BuildAnimation(work, options, scene);
    return scene;
}

// Record kinds are interleaved on purpose, so that a node's final position differs from its record
// index for all but the bone. Parents and targets are given as record indices, and the two meshes
// are equal in content.
CSceneDescription MixedScene() {
    CSceneDescription d;
    d.nodes.push_back(MakeRecord(0, NodeRecordTransform, "root"));
    d.nodes.push_back(MakeRecord(1, NodeRecordMesh, "meshA", 0));
    d.nodes.back().mesh = QuadMesh();
    d.nodes.back().materialIndex = 0;
    d.nodes.push_back(MakeRecord(2, NodeRecordTransform, "childOfMesh", 1));
    d.nodes.push_back(MakeRecord(3, NodeRecordLight, "lamp", 0));
    d.nodes.back().light.type = 2;
    d.nodes.back().light.targetIndex = 1;
    d.nodes.push_back(MakeRecord(4, NodeRecordCamera, "eye", 0));
    d.nodes.back().camera.targetIndex = 2;
    d.nodes.push_back(MakeRecord(5, NodeRecordMesh, "meshB", 0));
    d.nodes.back().mesh = QuadMesh();
    d.nodes.push_back(MakeRecord(6, NodeRecordJoint, "bone", 0));
    CMaterialDescription m;
    m.name = "mat";
    d.materials.push_back(m);
    return d;
}

TEST(ExportStages, NodeOrderSharedMeshesAndResolvedReferences) {
    LogCapture log;
    ExportOptionsRecord options;
    zum::ZumScene scene = RunFirstStages(MixedScene(), options, log.diagnostics);

    // Mesh nodes, light nodes, camera nodes, then the rest in record order.
    std::vector<std::string> names;
    for (const zum::ZumNode& n : scene.nodes) names.push_back(n.name);
    // Record to position: meshA 1 to 0, meshB 5 to 1, lamp 3 to 2, eye 4 to 3, root 0 to 4,
    // childOfMesh 2 to 5, bone 6 to 6. The index checks below follow from this.
    EXPECT_EQ(names, (std::vector<std::string>{"meshA", "meshB", "lamp", "eye", "root", "childOfMesh", "bone"}));
    EXPECT_EQ(scene.numMeshNodes, 2u);
    ASSERT_EQ(scene.numMeshes(), 1u);  // both nodes instance one mesh
    EXPECT_EQ(scene.nodes[0].index, 0);
    EXPECT_EQ(scene.nodes[1].index, 0);
    // `index` counts within the list for the node's kind: meshes for the first two nodes, lights
    // for the lamp, cameras for the eye. That is why all four are 0, while the bone, which has no
    // such list, gets -1.
    EXPECT_EQ(scene.nodes[2].index, 0);
    EXPECT_EQ(scene.nodes[3].index, 0);
    EXPECT_EQ(scene.nodes[6].index, -1);
    // Description indices became node positions.
    EXPECT_EQ(scene.nodes[0].parentIndex, 4);
    EXPECT_EQ(scene.nodes[5].parentIndex, 0);
    EXPECT_EQ(scene.lights[0].targetIndex, 0);
    // The camera aimed at record 2, childOfMesh, which now sits at position 5.
    EXPECT_EQ(scene.cameras[0].targetIndex, 5);
    EXPECT_EQ(scene.nodes[0].materialIndex, 0);
    EXPECT_TRUE(log.contains("meshA"));
    EXPECT_TRUE(log.contains("bone"));
}

TEST(ExportStages, UnresolvedReferencesBecomeRootsAndNoTarget) {
    ExportOptionsRecord options;
    options.exportGeometry = false;  // mesh records make no node at all
    options.exportMaterials = false;
    zum::ZumScene scene = RunFirstStages(MixedScene(), options);
    // Seven records less the two meshes leave lamp, eye, root, childOfMesh and bone, in that
    // order.
    ASSERT_EQ(scene.numNodes(), 5u);
    EXPECT_EQ(scene.numMeshNodes, 0u);
    EXPECT_EQ(scene.numMeshes(), 0u);
    EXPECT_EQ(scene.numMaterials(), 0u);
    // A reference to a dropped record must not survive as an index: each parent is either -1 or a
    // position that exists.
    for (const zum::ZumNode& n : scene.nodes) {
        EXPECT_GE(n.parentIndex, -1);
        EXPECT_LT(n.parentIndex, static_cast<int32_t>(scene.numNodes()));
        EXPECT_EQ(n.materialIndex, -1);
    }
    const zum::ZumNode& child = scene.nodes[3];
    EXPECT_EQ(child.name, "childOfMesh");
    EXPECT_EQ(child.parentIndex, -1);          // its parent, the mesh record, made no node
    EXPECT_EQ(scene.lights[0].targetIndex, -1);  // the light's target was the mesh record
    // Its target still exists but has moved to position 3, so only references to dropped records
    // are cleared.
    EXPECT_EQ(scene.cameras[0].targetIndex, 3);
}

TEST(ExportStages, MaterialsBlendAndShareTextures) {
    CSceneDescription d;
    CMaterialDescription opaque, glass;
    opaque.name = "opaque";
    opaque.textures[TextureDiffuse] = "brick.png";
    // Set on the opaque material to show that a given blend factor passes through unchanged and
    // does not by itself raise the blend flag.
    opaque.blendSrcRgb = 5;
    glass.name = "";
    // An opacity below 1 is what makes this material blend.
    glass.opacity = 0.5f;
    glass.textures[TextureDiffuse] = "brick.png";
    glass.textures[TextureReflection] = "sky.png";
    glass.effectFile = "glass.zef";
    d.materials = {opaque, glass};
    ExportOptionsRecord options;
    zum::ZumScene scene = RunFirstStages(d, options);
    ASSERT_EQ(scene.numMaterials(), 2u);
    // A texture used by both materials is stored once, in order of first use, so both diffuse
    // slots refer to entry 0.
    EXPECT_EQ(scene.textures, (std::vector<std::string>{"brick.png", "sky.png"}));
    const zum::ZumMaterial& a = scene.materials[0];
    const zum::ZumMaterial& b = scene.materials[1];
    EXPECT_EQ(a.textureIndices[0], 0);
    // Slot 8 receives the reflection texture; a slot without a texture holds -1, since 0 is a
    // valid entry.
    EXPECT_EQ(a.textureIndices[8], -1);
    EXPECT_EQ(a.blendSrcRgb, 5u);
    EXPECT_EQ(a.flags, 0u);
    EXPECT_FALSE(a.effectFile.has_value());
    EXPECT_EQ(b.name, "");
    EXPECT_EQ(b.textureIndices[0], 0);
    EXPECT_EQ(b.textureIndices[8], 1);
    EXPECT_EQ(b.flags, uint32_t(zum::MaterialBlend));
    EXPECT_EQ(b.blendSrcRgb, 770u);
    EXPECT_EQ(b.blendSrcAlpha, 770u);
    EXPECT_EQ(b.blendDstRgb, 771u);
    EXPECT_EQ(b.blendDstAlpha, 771u);
    EXPECT_EQ(b.effectFile, std::optional<std::string>("glass.zef"));
    // An absent effect name stays absent and does not become an empty string, unlike the material
    // name, which is kept as "".
    EXPECT_FALSE(b.effectName.has_value());
}

TEST(ExportStages, OversizedMeshIsEmptiedAndBadSkinIgnored) {
    LogCapture log;
    CSceneDescription d;
    d.nodes.push_back(MakeRecord(0, NodeRecordMesh, "big"));
    CMeshDescription& mesh = d.nodes[0].mesh;
    // 21845 triangles would give exactly 65535 corners, which is still allowed, so 21846 is the
    // smallest count over the limit.
    for (int t = 0; t < 21846; ++t) {  // 65538 distinct corners
        CTriangleDescription tri;
        for (int k = 0; k < 3; ++k) {
            // Each corner gets its own (t, k) pair, so merging equal vertices cannot bring the
            // count back under the limit.
            mesh.positions.push_back({float(t), float(k), 0});
            tri.positions[k] = 3 * t + k;
        }
        mesh.triangles.push_back(tri);
    }
    d.nodes.push_back(MakeRecord(1, NodeRecordMesh, "skinned"));
    d.nodes[1].mesh = QuadMesh();
    d.nodes[1].skinSets.push_back({"Skin", {{{0, 1.0f}}}});  // one list for six positions
    ExportOptionsRecord options;
    options.exportNormals = false;
    zum::ZumScene scene = RunFirstStages(d, options, log.diagnostics);
    // The emptied mesh keeps its place in the list, so node 0 still refers to a mesh that exists
    // and the second mesh stays at 1.
    ASSERT_EQ(scene.numMeshes(), 2u);
    EXPECT_EQ(scene.meshes[0].numVertices, 0u);
    EXPECT_EQ(scene.meshes[0].numFaces, 0u);
    EXPECT_FALSE(scene.meshes[0].positions.present());
    EXPECT_EQ(scene.nodes[0].index, 0);
    EXPECT_TRUE(log.contains("Warning: Not exporting mesh data for 'big' as it has more than 65535 vertices."));
    EXPECT_TRUE(log.contains("Warning: Ignoring skinning information as some/all vertices do not have data."));
    // Zero components means the stream is absent. The incomplete skin costs the mesh only its
    // bones, not its geometry.
    EXPECT_EQ(scene.meshes[1].boneIndices.components, 0u);
}

TEST(ExportStages, SkinBonesBecomeNodePositions) {
    CSceneDescription d;
    d.nodes.push_back(MakeRecord(0, NodeRecordJoint, "hip"));
    d.nodes.push_back(MakeRecord(1, NodeRecordMesh, "body"));
    d.nodes[1].mesh = QuadMesh();
    // One list for each of the six positions, so the skin is complete and kept. The bone number 0
    // in it is a record index, which has to be translated once the node order is known.
    d.nodes[1].skinSets.push_back({"Skin", std::vector<std::vector<CBoneInfluence>>(6, {{0, 1.0f}})});
    ExportOptionsRecord options;
    zum::ZumScene scene = RunFirstStages(d, options);
    const zum::VertexStream& bones = scene.meshes[0].boneIndices;
    // One component because no vertex has more than one influence.
    ASSERT_EQ(bones.components, 1u);
    int32_t first;
    // The stream is a byte buffer holding 32-bit integers at this stage; copying avoids reading it
    // through a pointer of another type.
    std::memcpy(&first, bones.data.data(), 4);
    EXPECT_EQ(first, 1);  // the joint's node comes after the mesh node
}

// Four frames; `translation` and `rotation` per frame.
CSceneDescription AnimatedNode(const std::vector<std::array<float, 3>>& translations,
                               const std::vector<std::array<float, 4>>& rotations) {
    CSceneDescription d;
    // The frame count follows `translations`, which must not be empty. `rotations` has to be at
    // least as long, as it is read with the same index.
    d.lastFrame = static_cast<int32_t>(translations.size()) - 1;
    d.nodes.push_back(MakeRecord(0, NodeRecordTransform, "spinner"));
    for (size_t f = 0; f < translations.size(); ++f) {
        CTransformDescription t;
        t.translation = translations[f];
        t.rotation = rotations[f];
        d.nodes[0].frames.push_back(t);
    }
    return d;
}

TEST(ExportStages, TracksCollapseFlagAndIndex) {
    // Both are unit quaternions (0.36 + 0.64 = 1), so they are valid rotations as they stand.
    const std::array<float, 4> A{0, 0, 0, 1}, B{0, 0.6f, 0, 0.8f};
    CSceneDescription d = AnimatedNode({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {A, A, B, B});
    ExportOptionsRecord options;
    options.exportControllers = true;
    options.indexAnimation = true;
    zum::ZumScene scene = RunFirstStages(d, options);
    ASSERT_EQ(scene.numFrames, 4u);
    const zum::ZumNode& n = scene.nodes[0];
    EXPECT_EQ(n.animationFlags, uint32_t(zum::AnimRotation));  // position never changes
    // A track that never changes shrinks to one entry, here three floats instead of twelve.
    EXPECT_EQ(n.positionTrack.size(), 3u);
    // The indices are float offsets, not key numbers: the second distinct rotation starts at
    // element 4. Indexing pays off because 4 indices and 8 floats are fewer than the 16 floats of
    // the full track.
    EXPECT_EQ(n.rotationIndices, (std::vector<uint32_t>{0, 0, 4, 4}));
    EXPECT_EQ(n.rotationTrack.size(), 8u);
    // A scale entry has seven floats, and an unchanging one is kept once.
    EXPECT_EQ(n.scaleTrack, (std::vector<float>{1, 1, 1, 0, 0, 0, 0}));
    EXPECT_TRUE(n.matrixTrack.empty());

    // Two frames with different positions: indexing would not save anything.
    d = AnimatedNode({{0, 0, 0}, {1, 0, 0}}, {A, A});
    scene = RunFirstStages(d, options);
    EXPECT_EQ(scene.nodes[0].animationFlags, uint32_t(zum::AnimPosition));
    // Two indices and six floats make 8 entries, more than the 6 of the plain track, so it stays
    // unindexed.
    EXPECT_TRUE(scene.nodes[0].positionIndices.empty());
    EXPECT_EQ(scene.nodes[0].positionTrack.size(), 6u);

    // Without controllers in object space the scene is static: one entry per track.
    options.exportControllers = false;
    options.exportObjectSpace = true;
    scene = RunFirstStages(d, options);
    // The description still has two frames with different positions; the options alone make the
    // result static.
    EXPECT_EQ(scene.numFrames, 0u);
    EXPECT_EQ(scene.nodes[0].animationFlags, 0u);
    EXPECT_EQ(scene.nodes[0].positionTrack.size(), 3u);
    EXPECT_EQ(scene.nodes[0].rotationTrack.size(), 4u);

    // Matrices instead of parts.
    options.exportMatrices = true;
    scene = RunFirstStages(d, options);
    // Controllers are still off, so there is a single matrix of 16 floats, and the separate tracks
    // are left empty.
    EXPECT_EQ(scene.nodes[0].matrixTrack.size(), 16u);
    EXPECT_TRUE(scene.nodes[0].positionTrack.empty());
}

TEST(ExportStages, DirectXMirrorsTracksInZ) {
    zum::ZumScene scene;
    scene.numFrames = 2;
    zum::ZumNode node;
    // Only the position is flagged as animated, so it has two keys for the two frames while the
    // other tracks have one. The conversion has to cope with both lengths.
    node.animationFlags = zum::AnimPosition;
    node.positionTrack = {1, 2, 3, 4, 5, 6};
    node.rotationTrack = {0.1f, 0.2f, 0.3f, 0.9f};
    node.scaleTrack = {1, 2, 3, 0, 0, 0, 0};
    node.matrixTrack.assign(16, 1.0f);
    scene.nodes.push_back(node);
    ConvertTracksToDirectX(scene);
    const zum::ZumNode& n = scene.nodes[0];
    // The z of every key is negated, not just that of the first.
    EXPECT_EQ(n.positionTrack, (std::vector<float>{1, 2, -3, 4, 5, -6}));
    EXPECT_EQ(n.rotationTrack, (std::vector<float>{0.1f, 0.2f, -0.3f, 0.9f}));
    EXPECT_EQ(n.scaleTrack, (std::vector<float>{1, 2, 3, 0, 0, 0, 0}));
    std::vector<float> mirrored(16, 1.0f);
    // These are the elements that have z as either row or column. Element 10 has it as both, is
    // negated twice and so keeps its sign.
    for (int e : {2, 6, 8, 9, 11, 14}) mirrored[e] = -1.0f;
    EXPECT_EQ(n.matrixTrack, mirrored);
}

TEST(ExportStages, IndexTrackRule) {
    struct Case {
        std::vector<float> track;
        uint32_t frames, n;
        bool indexed;
        std::vector<uint32_t> indices;
    };
    // Indexing is accepted when frames plus the remaining floats are fewer than the original
    // floats. The second case gives 4 + 2 = 6 against 8 and the third 3 + 3 = 6 against 9, while
    // the last gives 2 + 6 = 8 against 6 and is refused.
    const Case cases[] = {
        {{1, 1, 2, 2}, 4, 1, false, {}},               // 4 + 2 entries is not below 4
        {{5, 5, 5, 5, 5, 5, 5, 5}, 4, 2, true, {0, 0, 0, 0}},
        {{1, 2, 3, 1, 2, 3, 1, 2, 3}, 3, 3, true, {0, 0, 0}},
        {{1, 2, 3, 4, 5, 6}, 2, 3, false, {}},
    };
    for (const Case& c : cases) {
        // IndexTrack rewrites the track in place, so it works on a copy and the original remains
        // for comparison.
        std::vector<float> track = c.track;
        std::vector<uint32_t> indices;
        EXPECT_EQ(IndexTrack(track, indices, c.frames, c.n), c.indexed);
        EXPECT_EQ(indices, c.indices);
        if (!c.indexed) {
            // A refusal must leave the track untouched, because the caller goes on using it as a
            // plain one.
            EXPECT_EQ(track, c.track);
        }
    }
}

TEST(ExportStages, VertexFormatsSelectTypesAndChannels) {
    // The low four bits of the mask each pick one component, in order, and the list ends with 0.
    // Bit 7 adds nothing: 0x80 alone gives an empty list. The second argument negates the third
    // selector.
    EXPECT_EQ(ComponentSelectors(0x87, false), (std::vector<int32_t>{120, 121, 122, 0}));
    EXPECT_EQ(ComponentSelectors(0x87, true), (std::vector<int32_t>{120, 121, -122, 0}));
    EXPECT_EQ(ComponentSelectors(0x0F, false), (std::vector<int32_t>{120, 121, 122, 119, 0}));
    EXPECT_EQ(ComponentSelectors(0x80, false), (std::vector<int32_t>{0}));

    CSceneDescription d;
    d.nodes.push_back(MakeRecord(0, NodeRecordMesh, "quad"));
    d.nodes[0].mesh = QuadMesh();
    d.nodes[0].mesh.texCoordSets.resize(9, d.nodes[0].mesh.texCoordSets[0]);
    d.nodes[0].mesh.texCoordSets[1].values[0] = {0.5f, 0.5f, 0};  // tells channel 1 apart
    ExportOptionsRecord options;
    zum::ZumScene scene = RunFirstStages(d, options);
    zum::ZumMesh mesh;
    // ApplyVertexFormats changes the mesh in place. Working on a copy leaves the scene's mesh with
    // all nine sets for the second round.
    zum::copyMesh(scene.meshes[0], mesh);
    ApplyVertexFormats(options, mesh);
    EXPECT_EQ(mesh.positions.components, 3u);
    EXPECT_EQ(mesh.normals.components, 3u);
    ASSERT_EQ(mesh.numUvw(), 8u);  // a ninth set is dropped
    EXPECT_EQ(mesh.uvw[0].components, 2u);

    options.coordinateSystem = 1;
    // No low bit is set, so channel 0 has no components and is dropped.
    options.uvwFormats[0].enableMask = 0x80;
    zum::copyMesh(scene.meshes[0], mesh);
    const std::vector<uint8_t> channel1 = scene.meshes[0].uvw[1].data;
    ApplyVertexFormats(options, mesh);
    // Eight formats less the disabled one leave seven. The ninth set does not move up into the
    // free place.
    ASSERT_EQ(mesh.numUvw(), 7u);
    float uv[2];
    std::memcpy(uv, mesh.uvw[0].data.data(), 8);
    EXPECT_EQ(uv[0], 0.5f);  // former channel 1 moved to place 0
    float normal[3];
    std::memcpy(normal, mesh.normals.data.data(), 12);
    EXPECT_EQ(normal[2], -1.0f);  // z stored negated for DirectX
}

}  // namespace
