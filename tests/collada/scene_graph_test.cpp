// Scene graph: node transform elements (rotate, translate, scale, matrix, lookat, skew), the up
// axis, instances and the record transform's axis conversion.
#include <gtest/gtest.h>

#include <cmath>

#include "collada/scene_graph.h"
#include "support/collada_test_support.h"

namespace {

// Degrees to radians, pi / 180.
constexpr float kRadians = 0.017453292f;

// Compares element by element, so a failure names the slot; elements 12 to 14 hold the
// translation.
void expectNear(const zum::Matrix& actual, const zum::Matrix& expected, const char* what) {
    for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << " element " << i;
}

zum::Matrix rotation(float x, float y, float z, float degrees) {
    return zum::matrixRotationAxis({x, y, z}, degrees * kRadians);
}

// The first factor applies first, since points are row vectors here. That is the reverse of a
// node's transform elements, where the one written last applies first.
zum::Matrix product(std::initializer_list<zum::Matrix> factors) {
    zum::Matrix m = zum::matrixIdentity();
    for (const zum::Matrix& f : factors) m = zum::matrixMultiply(m, f);
    return m;
}

// An empty upAxis leaves out the whole asset element, which is a different state from an asset
// without an up_axis: UpAxisState expects 0 for the one and 1 for the other.
std::unique_ptr<CEl_Collada> nodesDocument(const std::string& upAxis, const std::string& nodes) {
    const std::string asset = upAxis.empty() ? "" : "<asset><up_axis>" + upAxis + "</up_axis></asset>";
    return parseText(colladaDocument(asset + "<library_visual_scenes><visual_scene id=\"vs\">" + nodes +
                                     "</visual_scene></library_visual_scenes>"));
}

zum::Vector3 placed(const zum::Matrix& m, zum::Vector3 p) { return zum::transformPoint(p, m); }

// The tolerance is wider than the one for matrices because expected values are rounded by hand:
// -70.7107 alone is off by about 2e-5.
void expectPoint(zum::Vector3 actual, zum::Vector3 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

// Where each node's local matrix takes a point, worked out by hand from the element
// definitions (column vectors, the element written last applying first).
TEST(ColladaNode, TransformElementsPlaceAsWritten) {
    // For rotate-then-translate, the origin first moves to (100, 0, 0) and then turns by 135
    // degrees about Y, ending at (-70.7, 0, -70.7); in the other order it would stay on the x
    // axis. A rotation axis need not have unit length, as unnormalised shows.
    auto document = nodesDocument("Y_UP", R"(
      <node id="quarter"><rotate>0 1 0 90</rotate></node>
      <node id="unnormalised"><rotate>0 2 0 90</rotate></node>
      <node id="rotate-then-translate"><rotate>0 1 0 135</rotate><translate>100 0 0</translate></node>
      <node id="zyx"><rotate>0 0 1 90</rotate><rotate>0 1 0 90</rotate><rotate>1 0 0 90</rotate></node>
      <node id="joint" type="JOINT"><rotate>1 0 0 90</rotate></node>
      <node id="scaled"><translate>1 2 3</translate><scale>2 3 4</scale></node>
      <node id="matrix"><matrix>0 -1 0 5  1 0 0 6  0 0 1 7  0 0 0 1</matrix></node>
      <node id="look"><lookat>0 0 10  0 0 0  0 1 0</lookat></node>
      <node id="look-side"><lookat>5 0 0  0 0 0  0 1 0</lookat></node>
      <node id="skew"><skew>45 0 1 0  1 0 0</skew></node>
      <node id="refused"><translate>1 2</translate><scale>1 2 3 4</scale><rotate>1 0 0</rotate>
        <rotate>1 0 0 0</rotate><matrix>1 0 0</matrix><lookat>0 0 1</lookat><scale>2 3 4</scale></node>)");
    ASSERT_NE(document, nullptr);
    // One point does not settle a whole matrix, so the nodes where order or direction matters are
    // tried with two.
    struct Case {
        const char* id;
        zum::Vector3 from, to;
    } cases[] = {
        {"quarter", {1, 0, 0}, {0, 0, -1}},
        {"unnormalised", {1, 0, 0}, {0, 0, -1}},
        {"rotate-then-translate", {0, 0, 0}, {-70.7107f, 0, -70.7107f}},
        // X first, then Y, then Z: (0, 1, 0) -> (0, 0, 1) -> (1, 0, 0) -> (0, 1, 0).
        {"zyx", {0, 1, 0}, {0, 1, 0}},
        {"zyx", {1, 0, 0}, {0, 0, -1}},
        // Joints turn like every other node.
        {"joint", {0, 1, 0}, {0, 0, 1}},
        {"scaled", {1, 1, 1}, {3, 5, 7}},
        {"matrix", {1, 0, 0}, {5, 7, 7}},
        // The node sits at the eye and looks down its -Z at the interest point.
        {"look", {0, 0, -1}, {0, 0, 9}},
        {"look-side", {0, 0, -1}, {4, 0, 0}},
        {"look-side", {0, 1, 0}, {5, 1, 0}},
        // Points move along x by tan(45) times their y.
        {"skew", {0, 2, 0}, {2, 2, 0}},
        {"skew", {3, 0, 1}, {3, 0, 1}},
        {"refused", {1, 1, 1}, {2, 3, 4}},
    };
    for (const Case& c : cases) {
        auto* node = elementById<CEl_Node>(*document, c.id);
        ASSERT_NE(node, nullptr) << c.id;
        expectPoint(placed(node->localMatrix(), c.from), c.to, c.id);
    }
    // Elements with the wrong number of values are left out instead of being padded or cut: a
    // translate of two, a scale of four, a rotate, a matrix and a lookat of three. The zero-degree
    // rotate and the last scale remain, which gives (1, 1, 1) -> (2, 3, 4).
    EXPECT_EQ(elementById<CEl_Node>(*document, "refused")->transformElements().size(), 2u);
    const auto& rotations = elementById<CEl_Node>(*document, "zyx")->transformElements();
    ASSERT_EQ(rotations.size(), 3u);
    // The list keeps document order and the numbers as written: axis first, then the angle in
    // degrees.
    EXPECT_EQ(rotations[0].values, (std::vector<float>{0, 0, 1, 90}));
}

TEST(ColladaNode, ElementsKeepTheirSids) {
    auto document = nodesDocument("", R"(
      <node id="n"><translate sid="location">1 2 3</translate><rotate sid="rotationZ">0 0 1 10</rotate>
        <scale>1 1 1</scale></node>)");
    ASSERT_NE(document, nullptr);
    const auto& elements = elementById<CEl_Node>(*document, "n")->transformElements();
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[0].sid, "location");
    EXPECT_EQ(elements[1].sid, "rotationZ");
    EXPECT_EQ(elements[1].kind, TransformElementKind::Rotate);
    // An element without a sid still takes its place in the list, with an empty string for the
    // sid.
    EXPECT_EQ(elements[2].sid, "");
}

// localMatrix gives up the shear of a matrix element but keeps its position. The scene builder's
// shear test covers how a leaf mesh still ends up in the right place.
TEST(ColladaNode, MatrixElementDropsShearOnly) {
    auto document = nodesDocument("", R"(
      <node id="shear"><matrix>1 1 0 5  0 1 0 6  0 0 1 7  0 0 0 1</matrix></node>)");
    ASSERT_NE(document, nullptr);
    const zum::Matrix sheared = elementById<CEl_Node>(*document, "shear")->localMatrix();
    // The document writes the translation as the last column, and it lands in the last row here:
    // the matrix is transposed on reading.
    EXPECT_NEAR(sheared[12], 5, 1e-5f);
    EXPECT_NEAR(sheared[13], 6, 1e-5f);
    EXPECT_NEAR(sheared[14], 7, 1e-5f);
    const zum::Vector3 row0{sheared[0], sheared[1], sheared[2]};
    const zum::Vector3 row1{sheared[4], sheared[5], sheared[6]};
    const zum::Vector3 row2{sheared[8], sheared[9], sheared[10]};
    // Rows are the images of the axes, and shear shows as rows that are not perpendicular. As
    // written, X goes to (1, 0, 0) and Y to (1, 1, 0), whose dot product is 1.
    EXPECT_NEAR(zum::vectorDot(row0, row1), 0, 1e-5f);
    EXPECT_NEAR(zum::vectorDot(row0, row2), 0, 1e-5f);
    EXPECT_NEAR(zum::vectorDot(row1, row2), 0, 1e-5f);
}

// The states do not follow the order of the letters: Y is 1, Z is 2, X is 3, and 0 means no asset
// at all. Case and surrounding spaces are ignored, and a missing or unknown axis counts as Y.
TEST(ColladaNode, UpAxisState) {
    struct Case {
        std::string asset;
        int32_t state;
    } cases[] = {
        {"", 0},
        {"<asset/>", 1},
        {"<asset><up_axis>X_UP</up_axis></asset>", 3},
        {"<asset><up_axis>y_up</up_axis></asset>", 1},
        {"<asset><up_axis> Z_UP </up_axis></asset>", 2},
        {"<asset><up_axis>W_UP</up_axis></asset>", 1},
    };
    for (const Case& c : cases) {
        auto document = parseText(colladaDocument(c.asset));
        ASSERT_NE(document, nullptr) << c.asset;
        EXPECT_EQ(documentUpAxisState(document.get()), c.state) << c.asset;
    }
}

TEST(ColladaNode, HierarchyInstancesAndRecordTransform) {
    auto document = parseText(colladaDocument(R"(
      <library_controllers><controller id="skin"/></library_controllers>
      <library_nodes><node id="lib"><node id="lib-child"/></node></library_nodes>
      <library_visual_scenes><visual_scene id="vs">
        <node id="outer" name="Outer" type="bogus"><translate>1 0 0</translate>
          <node id="inner"><translate>0 2 0</translate>
            <instance_geometry url="#nothing"/>
            <instance_controller url="#skin"><skeleton>#outer</skeleton><skeleton>#missing</skeleton></instance_controller>
          </node>
        </node>
      </visual_scene></library_visual_scenes>)"));
    ASSERT_NE(document, nullptr);
    auto* outer = elementById<CEl_Node>(*document, "outer");
    auto* inner = elementById<CEl_Node>(*document, "inner");
    ASSERT_EQ(outer->childNodes().size(), 1u);
    EXPECT_EQ(outer->childNodes()[0], inner);
    EXPECT_EQ(inner->parentNode(), outer);
    EXPECT_EQ(outer->containerKind(), TypeVisualScene);
    // A nested node reports the library or scene at the top of its hierarchy, not its direct
    // parent.
    EXPECT_EQ(inner->containerKind(), TypeVisualScene);
    EXPECT_EQ(elementById<CEl_Node>(*document, "lib-child")->containerKind(), TypeLibraryNodes);
    // An unknown type value makes a plain node, not an error.
    EXPECT_EQ(outer->isJoint(), 0);
    EXPECT_EQ(outer->kind(), NodePlain);
    // The later instance replaces the earlier one.
    EXPECT_EQ(inner->kind(), NodeController);
    // This cast holds only for a node whose kind is NodeController.
    auto* controller = static_cast<CEl_Instance_Controller*>(inner->instance());
    EXPECT_EQ(controller->target(), elementById<CEl_Base>(*document, "skin"));
    // A skeleton reference that resolves to nothing keeps its place as a null, so whoever walks
    // the list has to test each entry.
    EXPECT_EQ(controller->skeletonNodes(), (std::vector<CEl_Base*>{outer, nullptr}));
    // The parent's (1, 0, 0) and the node's own (0, 2, 0) add up to (1, 2, 0).
    expectNear(inner->worldMatrix(), zum::matrixTranslation(1, 2, 0), "world");

}

// The record's matrix in the output's Y-up axes carries each document point to where the
// document's axes put it: Z up (x, y, z) -> (x, z, -y), X up (x, y, z) -> (-y, x, z).
TEST(ColladaNode, RecordTransformConvertsAxes) {
    const zum::Matrix local = product({zum::matrixScaling(2, 3, 4), rotation(0, 0, 1, 30), zum::matrixTranslation(1, 2, 3)});
    // For example, (1, 2, 3) becomes (1, 3, -2) with Z up, and (-2, 1, 3) with X up below.
    auto zUp = [](zum::Vector3 v) { return zum::Vector3{v.x, v.z, -v.y}; };
    auto xUp = [](zum::Vector3 v) { return zum::Vector3{-v.y, v.x, v.z}; };
    for (const zum::Vector3 p : {zum::Vector3{0, 0, 0}, zum::Vector3{1, 0, 0}, zum::Vector3{0.5f, -2, 3}}) {
        expectPoint(placed(nodeRecordTransform(local, kUpAxisY).matrix, p), placed(local, p), "y up");
        expectPoint(placed(nodeRecordTransform(local, kUpAxisNone).matrix, p), placed(local, p), "no asset");
        // The point is converted before the record's matrix and the result is compared after
        // conversion, so the matrix must work between converted spaces on both sides. Turning only
        // its output would fail for these points.
        expectPoint(placed(nodeRecordTransform(local, kUpAxisZ).matrix, zUp(p)), zUp(placed(local, p)), "z up");
        expectPoint(placed(nodeRecordTransform(local, kUpAxisX).matrix, xUp(p)), xUp(placed(local, p)), "x up");
    }
    const CTransformDescription z = nodeRecordTransform(local, kUpAxisZ);
    // The output's y is the document's z, so it takes the scale of 4, and the output's z takes the
    // 3 of the document's y. The sign flip in the axis change does not show in the scale.
    EXPECT_NEAR(z.scale[1], 4, 1e-5f);
    EXPECT_NEAR(z.scale[2], 3, 1e-5f);
}

// A camera looks down its own -Z in the document and in the output alike.
TEST(ColladaNode, CamerasKeepLookingDownTheirZ) {
    const zum::Matrix local = product({rotation(1, 0, 0, 20), zum::matrixTranslation(1, 2, 3)});
    auto zUp = [](zum::Vector3 v) { return zum::Vector3{v.x, v.z, -v.y}; };
    auto xUp = [](zum::Vector3 v) { return zum::Vector3{-v.y, v.x, v.z}; };
    // This point is passed in unconverted for all axes, unlike in the test above. Converted for Z
    // up it would be (0, -1, 0), and the camera would be looking down its own -Y.
    const zum::Vector3 ahead{0, 0, -1};
    expectPoint(placed(nodeRecordTransform(local, kUpAxisY, true).matrix, ahead), placed(local, ahead), "y up");
    expectPoint(placed(nodeRecordTransform(local, kUpAxisZ, true).matrix, ahead), zUp(placed(local, ahead)), "z up");
    expectPoint(placed(nodeRecordTransform(local, kUpAxisX, true).matrix, ahead), xUp(placed(local, ahead)), "x up");
}

}  // namespace
