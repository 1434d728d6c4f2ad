// Describing a document only reads it: describing the same document again, under other
// options in between, gives the bytes a freshly read copy gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/conversion_worker.h"
#include "app/export_options.h"
#include "collada/collada_loader.h"
#include "collada/scene_builder.h"
#include "export/export_driver.h"
#include "export/output_writer.h"
#include "support/export_test_support.h"

namespace {

// The ZUM bytes of `document` described and built under `options`; empty when it fails.
std::vector<uint8_t> DescribedBytes(const CEl_Collada& document, ExportOptionsRecord options, const TempDir& dir) {
    // Messages are not examined here, so the caller sees a failure only as an empty result.
    Diagnostics& log = UnreadLog();
    std::optional<DescribedScene> described = describeScene(document, options, log);
    if (!described) return {};
    // The driver gets the options adjusted by what describing decided, while the unadjusted record
    // goes on to the writer below.
    std::unique_ptr<zum::ZumScene> scene =
        RunExportDriver(described->description, applyDecisions(options, described->decisions), log);
    if (!scene) return {};
    const std::string path = dir.file("out.zum");
    // `options` is this function's own copy, so setting the output kind does not leak into the
    // caller's record, which is used again for later runs.
    options.outputKind = OutputKindFromPath(path);
    options.SaveOptionsFile(nullptr);
    if (!WriteOutput(path.c_str(), options, kHistoryText, false, *scene, log)) return {};
    // Each call rewrites the same path, so the bytes must be read back before the next call.
    return ReadBytes(path);
}

TEST(DescribeStage, DescribingAgainGivesWhatAFreshDocumentGives) {
    const std::string source = MW_SOURCE_DIR;
    const std::string cts = std::string(MW_CORPUS) + "/cts/collada";
    // Skins (joints in a node library too), morphs, animation, materials with GLSL effects,
    // cameras given by xfov, instanced library nodes.
    std::vector<std::string> files = {
        source + "/samples/robot_arm.dae",
        source + "/tests/data/blender/skin_arm.dae",
        source + "/tests/data/blender/anim_parented.dae",
        source + "/tests/data/collada/morph.dae",
        source + "/tests/data/materials/shared_textures.dae",
    };
    for (const char* relative :
         {"/library_nodes/node/JointsInLN/JointsInLN.dae",
          "/library_cameras/camera/optics/perspective/optics_perspective_xfov_aspect_ratio/"
          "optics_perspective_xfov_aspect_ratio.dae",
          "/library_nodes/node/SkinController/SkinController.dae",
          "/library_visual_scenes/visual_scene/node/instance_node/instance_node_of_camera/"
          "instance_node_of_camera.dae"}) {
        // Corpus files are added only when present; the bundled ones are always in the list.
        if (std::filesystem::exists(cts + relative)) files.push_back(cts + relative);
    }

    ExportOptionsRecord first;
    // Skinning and vertex colours are switched on so that describing goes through more of the
    // document. `other` switches skinning, normals and controllers off, so anything a run under it
    // left behind in the document would show in the next run under `first`.
    first.exportSkin = true;
    first.exportVertexColor = true;
    ExportOptionsRecord other;
    other.exportNormals = false;
    other.exportSkin = false;
    other.exportControllers = false;

    TempDir dir("describe");
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        // The file is read twice so that the two documents share nothing.
        std::unique_ptr<CEl_Collada> document = readColladaDocument(file.c_str(), UnreadLog());
        std::unique_ptr<CEl_Collada> fresh = readColladaDocument(file.c_str(), UnreadLog());
        ASSERT_TRUE(document && fresh);
        const std::vector<uint8_t> once = DescribedBytes(*document, first, dir);
        // Failure also gives an empty vector, and two failures would compare equal. Ruling that
        // out here gives the comparisons below their meaning.
        ASSERT_FALSE(once.empty());
        // The run in between must succeed as well, or it might stop before reaching the code that
        // could alter the document.
        ASSERT_FALSE(DescribedBytes(*document, other, dir).empty());
        // This is the third description of the same document, under the options of the first. The
        // next line repeats it on a copy that was never described before.
        EXPECT_EQ(DescribedBytes(*document, first, dir), once);
        EXPECT_EQ(DescribedBytes(*fresh, first, dir), once);
    }
}

}  // namespace
