// The driver as a whole: stage order and log lines, world space at the static frame, fixed
// point, and a failing mesh ending the export.
#include "export/export_driver.h"

#include <gtest/gtest.h>

#include "scenelib/zum_writer.h"
#include "support/export_test_support.h"

namespace {

// A mesh node under a parent that moves along x over ten frames.
CSceneDescription MovingScene() {
    CSceneDescription d;
    // The last frame is inclusive: 0 to 9 makes ten frames.
    d.lastFrame = 9;
    d.nodes.push_back(MakeRecord(0, NodeRecordTransform, "mover"));
    for (int f = 0; f < 10; ++f) {
        CTransformDescription t;
        t.translation = {float(f), 0, 0};
        // The movement is stored twice, as a translation and as matrix element 12, so the record
        // is consistent whichever of the two a stage reads.
        t.matrix[12] = float(f);
        d.nodes[0].frames.push_back(t);
    }
    // The quad gets no movement of its own here; it moves only through its parent, record 0.
    d.nodes.push_back(MakeRecord(1, NodeRecordMesh, "quad", 0));
    d.nodes[1].mesh = QuadMesh();
    return d;
}

// The description is taken by value, so whatever the driver does to it cannot carry over into the
// next export. A failed export is reported and gives an empty vector.
std::vector<uint8_t> Export(CSceneDescription description, const ExportOptionsRecord& options) {
    std::unique_ptr<zum::ZumScene> scene = RunExportDriver(description, options, UnreadLog());
    EXPECT_TRUE(scene);
    return scene ? zum::serialiseScene(*scene) : std::vector<uint8_t>{};
}

TEST(ExportDriver, LogsStagesInOrder) {
    LogCapture log;
    CSceneDescription d = MovingScene();
    ExportOptionsRecord options;
    std::unique_ptr<zum::ZumScene> scene = RunExportDriver(d, options, log.diagnostics);
    // The mesh is named before its parent although it is the later record, because mesh nodes come
    // first in GenA. Every stage closes with its own "Complete." line.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"GenA", "quad", "mover", "Complete.", "GenB", "Complete.",
                                                     "GenC", "Complete.", "GenD", "Complete."}));
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(scene->runtime);
}

TEST(ExportDriver, WorldSpaceUsesTheStaticFrameOrFrameZero) {
    ExportOptionsRecord options;
    options.exportObjectSpace = false;
    options.staticFrame = 0;
    const std::vector<uint8_t> atZero = Export(MovingScene(), options);
    options.staticFrame = 30;  // beyond the ten frames
    EXPECT_EQ(Export(MovingScene(), options), atZero);
    options.staticFrame = 5;
    // Guards the equality above, which would also hold if the static frame were ignored. At frame
    // 5 the parent has moved the quad by 5 along x.
    EXPECT_NE(Export(MovingScene(), options), atZero);

    CSceneDescription d = MovingScene();
    std::unique_ptr<zum::ZumScene> flat = RunExportDriver(d, options, UnreadLog());
    ASSERT_TRUE(flat);
    // With world space baked in, no animation is left and no node keeps a parent.
    EXPECT_EQ(flat->numFrames, 0u);
    for (const zum::ZumNode& n : flat->nodes) EXPECT_EQ(n.parentIndex, -1);
}

TEST(ExportDriver, FixedPointConvertsScalars) {
    ExportOptionsRecord options;
    options.fixedPoint = true;
    options.exportControllers = true;
    CSceneDescription d = MovingScene();
    std::unique_ptr<zum::ZumScene> scene = RunExportDriver(d, options, UnreadLog());
    ASSERT_TRUE(scene);
    EXPECT_TRUE(scene->isFixedPoint());
    // The mesh node takes position 0, so the transform, record 0, ends up at 1.
    const zum::ZumNode& mover = scene->nodes[1];
    ASSERT_EQ(mover.name, "mover");
    // Ten frames of three values, so frame f starts at 3 * f and element 3 is x of frame 1.
    ASSERT_EQ(mover.positionTrack.size(), 30u);
    // The track is still a float vector, but its elements hold fixed-point bits: 1.0 is 1 * 65536.
    EXPECT_EQ(zum::fixedFromScalarBits(mover.positionTrack[3]), 65536);  // x = 1 at frame 1
}

TEST(ExportDriver, BoneBatchFailureEndsTheExport) {
    LogCapture log;
    CSceneDescription d;
    for (int j = 0; j < 3; ++j) d.nodes.push_back(MakeRecord(j, NodeRecordJoint, "joint" + std::to_string(j)));
    d.nodes.push_back(MakeRecord(3, NodeRecordMesh, "skinned"));
    d.nodes[3].mesh = QuadMesh();
    // The first triangle's corners use three different bones.
    d.nodes[3].skinSets.push_back(
        {"Skin", {{{0, 1.0f}}, {{1, 1.0f}}, {{2, 1.0f}}, {{0, 1.0f}}, {{2, 1.0f}}, {{0, 1.0f}}}});
    ExportOptionsRecord options;
    // A triangle cannot be divided between batches, so one that needs three bones can never fit a
    // limit of two.
    options.boneLimit = 2;
    EXPECT_EQ(RunExportDriver(d, options, log.diagnostics), nullptr);
    EXPECT_TRUE(log.contains("Bone batch generation failed!"));
    // Being the last line, it shows that no later stage ran after the failure.
    EXPECT_EQ(log.lines().back(), "Bone batch generation failed!");
}

}  // namespace
