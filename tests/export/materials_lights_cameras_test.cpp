// Materials, textures, lights and cameras through whole conversions: our own fixture and
// CTS files from the corpus (skipped when the corpus is absent).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "scenelib/zum_reader.h"
#include "support/export_test_support.h"

namespace {

// Factor from degrees to radians: 180 * kDegrees gives 3.1415927.
constexpr float kDegrees = 3.1415927f / 180.0f;

// An empty `relative` gives the corpus directory itself, which CtsFilesByValue uses to test
// whether the corpus is there.
std::string CtsFile(const std::string& relative) {
    return std::string(MW_CORPUS) + "/cts/collada/" + relative;
}

// Converts `input` into `dir` (also the working directory, where effect files land) and reads
// the result back.
std::unique_ptr<zum::ZumScene> ConvertAndRead(const std::string& input, const TempDir& dir) {
    // The working directory belongs to the whole process, so it is saved here and put back before
    // either early return. While it is changed, a relative `input` would be looked up inside
    // `dir`.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const ConversionResult result = ConvertFile(input, dir.file("out.zum"));
    std::filesystem::current_path(previous);
    if (!result.written) return nullptr;
    auto scene = std::make_unique<zum::ZumScene>();
    // loadFromFile returns 0 on success. A failed conversion and an unreadable result both reach
    // the caller as null, so callers assert on the pointer before using it.
    if (zum::loadFromFile(scene.get(), dir.file("out.zum").c_str(), nullptr, 0, nullptr, 0) != 0) return nullptr;
    return scene;
}

TEST(MaterialsLightsCameras, FixtureReachesTheZumScene) {
    TempDir dir("materials");
    auto scene = ConvertAndRead(std::string(MW_TEST_DATA) + "/materials/shared_textures.dae", dir);
    ASSERT_NE(scene, nullptr);

    // One texture entry per distinct name, compared with letter case, in first-seen order.
    EXPECT_EQ(scene->textures, (std::vector<std::string>{"Stone.png", "STONE.png"}));
    // An ASSERT, because the references below index up to 3 and a shorter list would be read past
    // its end.
    ASSERT_EQ(scene->numMaterials(), 4u);
    const zum::ZumMaterial& wall = scene->materials[0];
    const zum::ZumMaterial& floor = scene->materials[1];
    const zum::ZumMaterial& glass = scene->materials[2];
    const zum::ZumMaterial& shader = scene->materials[3];
    EXPECT_EQ(wall.name, "Wall");
    // Wall and floor both hold index 0, so two materials naming the same image share one entry,
    // while glass below points at the upper-case name, index 1. An unused slot holds -1.
    EXPECT_EQ(wall.textureIndices[0], 0);
    EXPECT_EQ(floor.textureIndices[0], 0);
    EXPECT_EQ(wall.textureIndices[1], -1);
    EXPECT_FLOAT_EQ(wall.shininess, 0.5f);
    EXPECT_EQ(wall.specular, (std::array<zum::Scalar, 3>{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(wall.flags & zum::MaterialBlend, 0u);
    // The factors go with the blend flag: 1 and 0 on this opaque wall, 770 and 771 on the glass,
    // whose opacity is 0.5.
    EXPECT_EQ(wall.blendSrcRgb, 1u);
    EXPECT_EQ(wall.blendDstRgb, 0u);
    EXPECT_FALSE(wall.effectFile.has_value());

    EXPECT_EQ(glass.textureIndices[1], 1);
    EXPECT_EQ(glass.diffuse, (std::array<zum::Scalar, 3>{0, 0.5f, 1}));
    EXPECT_FLOAT_EQ(glass.opacity, 0.5f);
    EXPECT_NE(glass.flags & zum::MaterialBlend, 0u);
    EXPECT_EQ(glass.blendSrcRgb, 770u);
    EXPECT_EQ(glass.blendSrcAlpha, 770u);
    EXPECT_EQ(glass.blendDstRgb, 771u);
    EXPECT_EQ(glass.blendDstAlpha, 771u);

    // The GLSL material's effect file is named safely and written beside the output.
    EXPECT_EQ(shader.name, "Shader/Material");
    // The material keeps the slash in its own name. In the file name it becomes an underscore,
    // since a slash would be read as a directory separator.
    EXPECT_EQ(shader.effectFile, std::optional<std::string>("Shader_Material.zef"));
    EXPECT_EQ(shader.effectName, std::optional<std::string>("Plain"));
    // The file is found in `dir` because ConvertAndRead made that the working directory during the
    // conversion.
    EXPECT_TRUE(std::filesystem::exists(dir.file("Shader_Material.zef")));

    // Light nodes precede camera nodes; the camera's late-linked target is the lamp's node.
    ASSERT_EQ(scene->numLights(), 1u);
    ASSERT_EQ(scene->numCameras(), 1u);
    const zum::ZumLight& light = scene->lights[0];
    EXPECT_EQ(light.type, 2u);
    EXPECT_EQ(light.colour, (std::array<zum::Scalar, 3>{1, 0.9f, 0.8f}));
    EXPECT_EQ(light.linearAttenuation, 0.25f);
    EXPECT_FLOAT_EQ(light.falloffAngle, 30 * 0.017453292f);
    EXPECT_EQ(light.falloffExponent, 2.0f);
    EXPECT_EQ(light.targetIndex, -1);
    const zum::ZumCamera& camera = scene->cameras[0];
    // 40 degrees in radians, then doubled: 40 / 180 * 3.1415927 * 2 is about 1.396, or 80 degrees.
    EXPECT_FLOAT_EQ(camera.fov, 40 * 0.0055555557f * 3.1415927f * 2);
    EXPECT_EQ(camera.near, 0.25f);
    EXPECT_EQ(camera.far, 400.0f);
    ASSERT_GE(scene->numNodes(), 2u);
    EXPECT_EQ(scene->nodes[0].name, "Lamp");
    EXPECT_EQ(scene->nodes[1].name, "Viewer");
    // Target indices refer to the node list, so 0 is "Lamp" above. The light has no target and
    // holds -1.
    EXPECT_EQ(camera.targetIndex, 0);
}

struct CtsCase {
    const char* file;
    // A plain function pointer, so the lambdas in the table cannot capture anything. A failing
    // ASSERT inside one returns from that lambda only, and the loop goes on to the next file.
    void (*check)(const zum::ZumScene&);
};

const CtsCase kCtsCases[] = {
    {"library_effects/effect/_reference/_reference_twoImages/_reference_twoImages.dae",
     [](const zum::ZumScene& s) {
         ASSERT_EQ(s.numMaterials(), 1u);
         EXPECT_EQ(s.materials[0].name, "lambert2");
         EXPECT_EQ(s.textures, (std::vector<std::string>{"collada.png"}));
         EXPECT_EQ(s.materials[0].textureIndices[0], 0);
         EXPECT_EQ(s.materials[0].diffuse, (std::array<zum::Scalar, 3>{1, 1, 1}));
         // rgb_zero over a white texture colour at transparency 0.5.
         EXPECT_NEAR(s.materials[0].opacity, 0.875f, 1e-6f);
         // An opacity below 1 brings the same destination factor as the glass in the fixture test.
         EXPECT_EQ(s.materials[0].blendDstRgb, 771u);
     }},
    {"library_lights/_reference/_reference_spot_falloff_angle_20/_reference_spot_falloff_angle_20.dae",
     [](const zum::ZumScene& s) {
         ASSERT_EQ(s.numLights(), 2u);
         EXPECT_EQ(s.lights[0].type, 1u);
         EXPECT_EQ(s.lights[1].type, 2u);
         EXPECT_FLOAT_EQ(s.lights[1].falloffAngle, 20 * 0.017453292f);
         EXPECT_EQ(s.lights[1].colour, (std::array<zum::Scalar, 3>{1, 1, 1}));
     }},
    {"library_lights/_reference/_reference_ambient_red_blue/_reference_ambient_red_blue.dae",
     [](const zum::ZumScene& s) {
         // An ambient light adds no entry to the light list; its colour goes to the scene's
         // ambient colour instead.
         EXPECT_EQ(s.numLights(), 0u);
         EXPECT_EQ(s.ambientColour, (std::array<zum::Scalar, 3>{0.5f, 0, 0.5f}));
     }},
    {"library_cameras/camera/optics/perspective/optics_perspective_xfov_aspect_ratio/optics_perspective_xfov_aspect_ratio.dae",
     [](const zum::ZumScene& s) {
         ASSERT_EQ(s.numCameras(), 1u);
         // The horizontal angle times the aspect ratio, 500 degrees, comes out as about 8.727
         // radians and is not wrapped into one turn.
         EXPECT_NEAR(s.cameras[0].fov, 50 * 10 * kDegrees, 1e-5f);
         EXPECT_EQ(s.cameras[0].near, 1.0f);
         EXPECT_EQ(s.cameras[0].far, 5000.0f);
     }},
    {"library_cameras/camera/optics/perspective/optics_perspective_yfov/optics_perspective_yfov.dae",
     [](const zum::ZumScene& s) {
         ASSERT_EQ(s.numCameras(), 1u);
         EXPECT_GT(s.cameras[0].fov, 0.0f);
         EXPECT_EQ(s.cameras[0].targetIndex, -1);
     }},
};

TEST(MaterialsLightsCameras, CtsFilesByValue) {
    if (!std::filesystem::exists(CtsFile(""))) GTEST_SKIP() << "no COLLADA corpus";
    for (const CtsCase& c : kCtsCases) {
        // The checks do not know which file they look at, so the trace adds its name to their
        // failure messages.
        SCOPED_TRACE(c.file);
        // A new directory for each case, so an earlier case's out.zum can never be read in place
        // of a missing one.
        TempDir dir("cts_materials");
        auto scene = ConvertAndRead(CtsFile(c.file), dir);
        ASSERT_NE(scene, nullptr);
        c.check(*scene);
    }
}

// Runs the built zumdump on `path`; empty when it is not built.
std::string DumpText(const std::string& path) {
    const std::filesystem::path tool = std::filesystem::path(MW_BINARY_DIR) / "zumdump";
    if (!std::filesystem::exists(tool)) return {};
    std::string text;
    // Single quotes keep the shell from splitting paths at spaces. Only standard output comes
    // through the pipe.
    FILE* pipe = ::popen(("'" + tool.string() + "' '" + path + "'").c_str(), "r");
    if (!pipe) return {};
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    ::pclose(pipe);
    // The exit status is not looked at, so a run that fails shows up as missing text in the
    // caller's searches.
    return text;
}

TEST(MaterialsLightsCameras, ZumdumpShowsTheConvertedCtsScene) {
    const std::string input = CtsFile("library_effects/effect/_reference/_reference_twoImages/_reference_twoImages.dae");
    if (!std::filesystem::exists(input)) GTEST_SKIP() << "no COLLADA corpus";
    // Checked here as well as in DumpText, so a tool that is not built skips the test instead of
    // failing every search on an empty string.
    if (!std::filesystem::exists(std::filesystem::path(MW_BINARY_DIR) / "zumdump")) GTEST_SKIP() << "zumdump is not built";
    TempDir dir("cts_dump");
    // The scene read back is discarded at once; what matters is out.zum, which stays in `dir` for
    // the tool to read.
    ASSERT_NE(ConvertAndRead(input, dir), nullptr);
    const std::string dump = DumpText(dir.file("out.zum"));
    EXPECT_NE(dump.find("1 materials, 1 textures, 1 lights, 1 cameras"), std::string::npos) << dump;
    EXPECT_NE(dump.find("#0 \"lambert2\" opacity 0.875, diffuse 1 1 1"), std::string::npos) << dump;
    EXPECT_NE(dump.find("textures: diffuse=0"), std::string::npos) << dump;
    EXPECT_NE(dump.find("blend 770/771"), std::string::npos) << dump;
    EXPECT_NE(dump.find("#0 \"collada.png\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("#0 directional, colour 1 1 1"), std::string::npos) << dump;
    // The line break in the pattern ties the first camera directly to its heading. Only the
    // leading digits of the angle are matched, so the printed precision may vary.
    EXPECT_NE(dump.find("cameras:\n  #0 fov 0.6457"), std::string::npos) << dump;
}

}  // namespace
