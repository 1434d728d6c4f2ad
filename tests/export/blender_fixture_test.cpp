// Converted scenes against Blender's own evaluation. Each reference scene under
// tests/data/blender was built and exported by Blender (make_fixtures.py there), which also
// wrote its mesh objects' world-space triangles at a few frames; the converted ZUM file, posed
// at the same frames by the scene library, must hold the same triangles.
//
// Frames: -FrameRate=<the scene's fps> samples the animation at Blender's own frame times, so
// ZUM frame k lies at (first + k) / fps seconds, first being the frame of the earliest key.
// Every reference scene keys all its animation from frame_start (frame 0, time 0), so Blender
// frame f is ZUM frame f - frame_start.
// Axes: the documents are Z_UP, the conversion is Y-up: (x, y, z) becomes (x, z, -y).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "scenelib/zum_obj.h"
#include "scenelib/zum_reader.h"
#include "support/blender_reference.h"
#include "support/export_test_support.h"
#include "support/triangle_set_match.h"

namespace {

struct ReferenceScene {
    const char* name;
    bool skinned;
};

// Printed as the test's parameter name.
void PrintTo(const ReferenceScene& scene, std::ostream* out) { *out << scene.name; }

const ReferenceScene kScenes[] = {
    {"anim_linear", false},    // translate, rotate (static X, keyed Y and Z) and scale, LINEAR keys
    {"anim_step", false},      // the same with STEP keys
    {"anim_bezier", false},    // BEZIER location and Z rotation with free handles
    {"anim_parented", false},  // an animated child under an animated parent
    {"skin_arm", true},        // three bones under a moved armature, two blended weights a vertex
    {"skin_many", true},       // six bones, up to six weights a vertex
};

// Float noise only: six significant digits in the document and the reference, single precision
// in the conversion. A misplaced transform or a wrong curve is off by far more.
constexpr double kRelativeTolerance = 1e-4;

// The triangles of OBJ text: "v x y z" lines and "f a b c" faces, numbered from 1 over the file.
std::vector<PosedTriangle> ObjTriangles(const std::string& obj) {
    std::vector<std::array<double, 3>> vertices;
    std::vector<PosedTriangle> triangles;
    std::istringstream lines(obj);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string tag;
        fields >> tag;
        if (tag == "v") {
            std::array<double, 3> v{};
            fields >> v[0] >> v[1] >> v[2];
            vertices.push_back(v);
        } else if (tag == "f") {
            PosedTriangle triangle{};
            for (auto& corner : triangle) {
                size_t number = 0;
                fields >> number;
                corner = number >= 1 && number <= vertices.size() ? vertices[number - 1]
                                                                    : std::array<double, 3>{NAN, NAN, NAN};
            }
            triangles.push_back(triangle);
        }
    }
    return triangles;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

class BlenderReferenceTest : public testing::TestWithParam<ReferenceScene> {};

TEST_P(BlenderReferenceTest, ConvertedSceneIsPosedWhereBlenderPosesIt) {
    const std::string base = std::string(MW_TEST_DATA) + "/blender/" + GetParam().name;
    if (!std::filesystem::exists(base + ".dae") || !std::filesystem::exists(base + ".json"))
        GTEST_SKIP() << "reference scene not present: " << base;
    const std::optional<BlenderReference> reference = readBlenderReference(base + ".json");
    ASSERT_TRUE(reference) << "unreadable reference " << base << ".json";

    TempDir dir("blender_reference");
    std::vector<std::string> switches = {"-ExportControllers=1", "-FrameRate=" + std::to_string(reference->fps)};
    if (GetParam().skinned) switches.push_back("-ExportSkin=1");
    const ConversionResult conversion = ConvertFile(base + ".dae", dir.file("scene.zum"), switches);
    ASSERT_TRUE(conversion.written) << Joined(conversion.log);
    zum::ZumScene scene;
    ASSERT_EQ(zum::loadFromFile(&scene, dir.file("scene.zum").c_str(), nullptr, 0, nullptr, 0), 0);

    for (const BlenderFrame& frame : reference->frames) {
        const int zumFrame = frame.frame - reference->frameStart;
        SCOPED_TRACE("Blender frame " + std::to_string(frame.frame) + ", ZUM frame " + std::to_string(zumFrame) +
                     " of " + std::to_string(scene.numFrames));
        std::string obj;
        const zum::ObjResult posed = zum::appendPosedSceneObj(scene, static_cast<uint32_t>(zumFrame), obj);
        if (posed != zum::ObjResult::Ok) {
            ADD_FAILURE() << "posing failed: " << zum::objResultText(posed);
            continue;
        }
        std::vector<PosedTriangle> expected;
        for (const PosedTriangle& t : frame.fourLargest.empty() ? frame.triangles : frame.fourLargest)
            expected.push_back(zUpToYUp(t));
        const TriangleSetMatch match = matchTriangleSets(expected, ObjTriangles(obj));
        const double tolerance = kRelativeTolerance * boundingDiagonal(expected);
        EXPECT_EQ(match.actualCount, match.expectedCount);
        EXPECT_LE(match.worst, tolerance) << "triangles off by up to " << match.worst << " (scene diagonal "
                                          << boundingDiagonal(expected) << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, BlenderReferenceTest, testing::ValuesIn(kScenes),
                         [](const testing::TestParamInfo<ReferenceScene>& info) { return info.param.name; });

}  // namespace
