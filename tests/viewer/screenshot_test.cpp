// zumview --screenshot as tests and users' CI run it: pictures of small fixtures compared with
// committed references within a tolerance, and the messages of missing textures and broken
// files. Needs an X display with OpenGL (scripts/test.sh starts Xvfb); skipped without one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "scenelib/vertex_types.h"
#include "support/picture_check.h"
#include "support/viewer_fixtures.h"

namespace fs = std::filesystem;
using namespace viewertest;

namespace {

const std::string& folder() { return scratchFolder(); }

// The committed references have to be this size too: compare rejects pictures whose dimensions
// differ.
constexpr const char* kSize = "--size=160x120";

// Writes the fixture, draws it at `frame` and reads the picture back.
viewer::Image screenshot(const zum::ZumScene& scene, const std::string& name, uint32_t frame = 0) {
    // Both files take their name from `name`, so a second call with the same name overwrites them.
    // The picture returned earlier is already in memory and is not affected.
    const std::string zum = folder() + "/" + name + ".zum", png = folder() + "/" + name + ".png";
    EXPECT_TRUE(writeFixture(scene, zum));
    const RunResult result = run(ZUMVIEW_PATH, {"--screenshot=" + png, "--frame=" + std::to_string(frame), kSize, zum});
    // EXPECT lets the function go on and return a picture, since ASSERT does not compile in a
    // function with a return value.
    EXPECT_EQ(result.status, 0) << name << ": " << result.err;
    viewer::Image picture;
    EXPECT_TRUE(viewer::readImage(png, picture)) << name;
    return picture;
}

class ZumviewScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so the tests themselves need no
        // check for a display.
        if (!haveDisplay()) GTEST_SKIP() << "no X display";
    }
};

TEST_F(ZumviewScreenshot, CubeRendersAlikeInEveryPositionType) {
    // The float cube is held against the committed picture once; the other layouts are then
    // compared with this fresh rendering, so a difference points to decoding and not to the
    // graphics driver.
    const viewer::Image reference = screenshot(cubeScene({}), "cube_float");
    EXPECT_TRUE(matchesReference(reference, "cube.png"));
    std::vector<std::pair<std::string, CubeLayout>> layouts;
    for (uint32_t type = zum::kFirstVertexType + 1; type <= zum::kLastVertexType; ++type)
        layouts.push_back({zum::vertexTypeName(type), {type, zum::VertexFloat, type % 2 == 0}});
    layouts.push_back({"fixed point, DEC3N normals", {zum::VertexFixed, zum::VertexDec3N, false, true}});
    for (const auto& [name, layout] : layouts) {
        const PictureDifference d = compare(screenshot(cubeScene(layout), "cube"), reference);
        EXPECT_TRUE(looksAlike(d)) << name << ": mean " << d.mean << ", far apart " << d.changedShare;
    }
}

TEST_F(ZumviewScreenshot, StripMeshRendersLikeItsList) {
    const viewer::Image list = screenshot(gridScene(false), "grid_list");
    EXPECT_TRUE(matchesReference(list, "grid.png"));
    // The list is compared with the reference and the strips with the list, so one committed
    // picture serves both forms.
    const PictureDifference d = compare(screenshot(gridScene(true), "grid_strips"), list);
    EXPECT_TRUE(looksAlike(d)) << "mean " << d.mean << ", far apart " << d.changedShare;
}

TEST_F(ZumviewScreenshot, SkinnedFixtureMovesWithItsFrames) {
    const viewer::Image bent = screenshot(skinnedScene(), "skinned", 3);
    EXPECT_TRUE(matchesReference(bent, "skinned_frame3.png"));
    // Frame 0 has to look different; otherwise a viewer that ignored --frame could pass with a
    // wrong reference.
    EXPECT_FALSE(looksAlike(compare(screenshot(skinnedScene(), "skinned", 0), bent)));
}

TEST_F(ZumviewScreenshot, MissingTexturesAreDrawnUntexturedAndNamed) {
    // Textures are looked up beside the scene file, so the picture has to be in the same folder
    // before the viewer starts. Overwriting is allowed because a copy may be there already.
    fs::copy_file(fs::path(MW_TEST_DATA) / "viewer" / "checker.png", fs::path(folder()) / "checker.png",
                  fs::copy_options::overwrite_existing);
    const std::string zum = folder() + "/textured.zum", png = folder() + "/textured.png";
    ASSERT_TRUE(writeFixture(texturedScene("checker.png", "missing.png"), zum));
    // Calls run directly, since the screenshot helper does not hand back the error output.
    const RunResult result = run(ZUMVIEW_PATH, {"--screenshot=" + png, kSize, zum});
    EXPECT_EQ(result.status, 0) << result.err;
    // The whole error output is compared, so a second warning would fail the test. A missing
    // texture leaves the exit status at 0.
    EXPECT_EQ(result.err, "zumview: " + zum + ": texture missing.png: not found, drawn untextured\n");
    viewer::Image picture;
    ASSERT_TRUE(viewer::readImage(png, picture));
    EXPECT_TRUE(matchesReference(picture, "textured.png"));
}

TEST_F(ZumviewScreenshot, BrokenFilesAndBadFramesWriteNoPicture) {
    // No other test writes never.png, so finding it means that one of the failing calls below left
    // a picture behind.
    const std::string broken = folder() + "/broken.zum", png = folder() + "/never.png";
    std::ofstream(broken) << "not a scene";
    const std::string skinned = folder() + "/skinned5.zum";
    ASSERT_TRUE(writeFixture(skinnedScene(), skinned));
    // Status 1 is for files, frames and outputs that do not work, and 2 for wrong arguments. An
    // empty message means that the usage text is expected instead of an exact line.
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string message;
    } cases[] = {
        {{"--screenshot=" + png, broken}, 1, "zumview: " + broken + ": not a valid ZUM file\n"},
        {{"--screenshot=" + png, folder() + "/absent.zum"}, 1, "zumview: " + folder() + "/absent.zum: cannot read the file\n"},
        {{"--screenshot=" + png, "--frame=5", skinned}, 1,
         "zumview: " + skinned + ": frame 5 is outside the scene's frames 0..4\n"},
        {{"--screenshot=" + png, "--size=0x10", skinned}, 2, ""},
        {{"--frame=1", skinned}, 2, ""},
        {{"--screenshot=" + folder() + "/no/such/folder.png", skinned}, 1,
         "zumview: " + folder() + "/no/such/folder.png: cannot write the picture\n"},
    };
    for (const auto& c : cases) {
        const RunResult result = run(ZUMVIEW_PATH, c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments.back();
        if (!c.message.empty()) EXPECT_EQ(result.err, c.message);
        else EXPECT_NE(result.err.find("usage: zumview"), std::string::npos);
        // Checked after each case, so the first call that writes a picture is the one reported.
        EXPECT_FALSE(fs::exists(png));
    }
}

}  // namespace
