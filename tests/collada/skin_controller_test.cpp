// Skin controllers: joint linking by sid, influence selection and rescaling, the skinned bind
// pose, and skins that cannot be used.
#include <gtest/gtest.h>

#include "collada/collada_loader.h"
#include "collada/controller_extraction.h"
#include "support/collada_test_support.h"

namespace {

// Calls the controller extraction directly on a fixture. The constructor prepares the options and
// the joints' records, then each extract() call appends one node record for the extraction to
// fill. Records pile up over the calls, so a test finds its result at the back or at a known
// index.
struct SkinnedScene {
    std::unique_ptr<CEl_Collada> document = parseColladaFile(fixturePath("skinned.dae").c_str());
    std::vector<CNodeDescription> records;
    ExportOptionsRecord options;
    SceneDecisions decisions;
    SceneRecords placed;
    LogCapture log;

    SkinnedScene() {
        options.exportSkin = true;
        options.exportNormals = false;
        // The joints' records come first, as the scene builder makes them.
        placed.setNodeRecord(*elementById<CEl_Node>(*document, "joint-a"), 0);
        placed.setNodeRecord(*elementById<CEl_Node>(*document, "joint-b"), 1);
        // Blank records for the two indices given to the joints, so the first extracted node gets
        // index 2.
        records.resize(2);
    }

    bool extract(const char* nodeId) {
        auto* node = elementById<CEl_Node>(*document, nodeId);
        CNodeDescription record;
        record.index = static_cast<int32_t>(records.size());
        record.name = node->getName();
        // The record must be in the list before the call, which finds it by index. It stays there
        // even when the extraction fails.
        records.push_back(record);
        log.diagnostics = Diagnostics();  // each extraction read on its own
        MeshExtractionContext context{options, decisions, log.diagnostics, placed, 1};
        return extractControllerMesh(*node->instance(), *node, record.index, records, context);
    }
};

TEST(ColladaSkin, InfluencesAndBindPose) {
    SkinnedScene scene;
    ASSERT_NE(scene.document, nullptr);
    auto* skin = static_cast<CEl_Controller*>(elementById<CEl_Base>(*scene.document, "full"))->skin();
    ASSERT_NE(skin, nullptr);
    // Named by sid in a name_array, found although the ids differ.
    EXPECT_EQ(skin->jointNodes(), (std::vector<CEl_Node*>{elementById<CEl_Node>(*scene.document, "joint-a"),
                                                         elementById<CEl_Node>(*scene.document, "joint-b")}));
    ASSERT_TRUE(scene.extract("full-node"));
    // Vertices 0 and 1 both need rescaling, as their kept weights add up to 0.5 and 1.7, yet the
    // warning appears once.
    EXPECT_EQ(scene.log.text(),
              "WARNING: Rescaling the bone weights.\n"
              "WARNING: Ignoring some bones as ZUM only supports up to (4) bones per vertex.\n");
    const CNodeDescription& mesh = scene.records[2];
    EXPECT_EQ(mesh.kind, NodeRecordMesh);
    ASSERT_EQ(mesh.skinSets.size(), 1u);
    EXPECT_EQ(mesh.skinSets[0].name, "Skin");
    const auto& vertices = mesh.skinSets[0].vertices;
    ASSERT_EQ(vertices.size(), 3u);

    // 0.2 and 0.3 become 0.4 and 0.6.
    ASSERT_EQ(vertices[0].size(), 2u);
    EXPECT_EQ(vertices[0][0].bone, 0);
    EXPECT_NEAR(vertices[0][0].weight, 0.4f, 1e-6f);
    EXPECT_EQ(vertices[0][1].bone, 1);
    EXPECT_NEAR(vertices[0][1].weight, 0.6f, 1e-6f);
    // Six influences 0.1 0.2 0.3 0.4 0.9 0.5: the slot rule keeps 0.1 0.2 0.5 0.9, not the
    // four largest.
    ASSERT_EQ(vertices[1].size(), 4u);
    // In output order: 0.5 comes before 0.9 although the source lists 0.9 first. The divisor 1.7
    // is the sum of these four, so dropped influences have no part in the rescaling.
    const float kept[4] = {0.1f, 0.2f, 0.5f, 0.9f};
    const int32_t bones[4] = {0, 1, 1, 0};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(vertices[1][i].weight, kept[i] / 1.7f, 1e-6f) << i;
        EXPECT_EQ(vertices[1][i].bone, bones[i]) << i;
    }
    ASSERT_EQ(vertices[2].size(), 1u);
    EXPECT_EQ(vertices[2][0].bone, 1);
    EXPECT_EQ(vertices[2][0].weight, 1.0f);

    // Posed by the joints' world matrices, weighted.
    EXPECT_NEAR(mesh.mesh.positions[0][0], 0.4f, 1e-6f);
    EXPECT_NEAR(mesh.mesh.positions[0][1], 1.2f, 1e-6f);
    // Bone 0 holds 0.1 + 0.9 = 1.0 of the 1.7, which gives x. Bone 1 holds 0.2 + 0.5 = 0.7 and
    // counts double in y, since it alone puts vertex 2 at y = 2: 2 * 0.7 = 1.4.
    EXPECT_NEAR(mesh.mesh.positions[1][0], 1.0f / 1.7f, 1e-6f);
    EXPECT_NEAR(mesh.mesh.positions[1][1], 1.4f / 1.7f, 1e-6f);
    EXPECT_EQ(mesh.mesh.positions[2], (std::array<float, 3>{0, 2, 0}));
}

TEST(ColladaSkin, UnusableSkins) {
    SkinnedScene scene;
    ASSERT_NE(scene.document, nullptr);
    {
        ASSERT_TRUE(scene.extract("partial-node"));
        EXPECT_EQ(scene.log.text(), "Warning: Partial had 1 (out of 3) vertices that are not affected by any bones.\n\n");
        // A single unaffected vertex costs the mesh its whole skin set, but the extraction still
        // succeeds and keeps all three positions.
        EXPECT_TRUE(scene.records.back().skinSets.empty());
        EXPECT_EQ(scene.records.back().mesh.positions.size(), 3u);
    }
    // Here the extraction itself fails, and the appended record remains a transform without a
    // mesh.
    EXPECT_FALSE(scene.extract("lost-node"));
    EXPECT_TRUE(scene.records.back().mesh.empty());
    EXPECT_EQ(scene.records.back().kind, NodeRecordTransform);

    // Skin data only with exportSkin.
    scene.options.exportSkin = false;
    // The node that yields one skin set in the test above still extracts, now as a plain mesh.
    ASSERT_TRUE(scene.extract("full-node"));
    EXPECT_TRUE(scene.records.back().skinSets.empty());
}

}  // namespace
