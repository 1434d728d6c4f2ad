// Scene graph: node transforms (rotation runs, the joint and camera rules, look-at, matrix
// rebuild), the up axis, instances and the record transform's axis conversion.
#include <gtest/gtest.h>

#include <cmath>

#include "collada/scene_graph.h"
#include "support/collada_test_support.h"

namespace {

constexpr float kRadians = 0.017453292f;

void expectNear(const zum::Matrix& actual, const zum::Matrix& expected, const char* what) {
    for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << " element " << i;
}

zum::Matrix rotation(float x, float y, float z, float degrees) {
    return zum::matrixRotationAxis({x, y, z}, degrees * kRadians);
}

zum::Matrix product(std::initializer_list<zum::Matrix> factors) {
    zum::Matrix m = zum::matrixIdentity();
    for (const zum::Matrix& f : factors) m = zum::matrixMultiply(m, f);
    return m;
}

std::unique_ptr<CEl_Collada> nodesDocument(const std::string& upAxis, const std::string& nodes) {
    const std::string asset = upAxis.empty() ? "" : "<asset><up_axis>" + upAxis + "</up_axis></asset>";
    return parseText(colladaDocument(asset + "<library_visual_scenes><visual_scene id=\"vs\">" + nodes +
                                     "</visual_scene></library_visual_scenes>"));
}

TEST(ColladaNode, TransformOrders) {
    auto document = nodesDocument("Y_UP", R"(
      <node id="zyx"><rotate>0 0 1 30</rotate><rotate>0 1 0 40</rotate><rotate>1 0 0 50</rotate></node>
      <node id="split"><rotate>0 0 1 30</rotate><translate>1 2 3</translate><rotate>1 0 0 50</rotate></node>
      <node id="other"><rotate>0 1 1 20</rotate><rotate>1 0 0 50</rotate><rotate>0 0 1 10</rotate></node>
      <node id="refused"><translate>1 2</translate><scale>1 2 3 4</scale><rotate>1 0 0</rotate>
        <rotate>1 0 0 0</rotate><matrix>1 0 0</matrix><lookat>0 0 1</lookat><scale>2 3 4</scale></node>)");
    ASSERT_NE(document, nullptr);
    const zum::Matrix rx = rotation(1, 0, 0, 50), ry = rotation(0, 1, 0, 40), rz = rotation(0, 0, 1, 30);
    struct Case {
        const char* id;
        zum::Matrix listForm;
        zum::Matrix documentForm;
    } cases[] = {
        // Consecutive rotations are listed X, Y, Z; the document form keeps the file's order
        // (the last transform listed applies first).
        {"zyx", product({rz, ry, rx}), product({rx, ry, rz})},
        {"split", product({rx, zum::matrixTranslation(1, 2, 3), rz}), product({rx, zum::matrixTranslation(1, 2, 3), rz})},
        {"other", product({rotation(0, 1, 1, 20), rotation(0, 0, 1, 10), rx}),
         product({rotation(0, 0, 1, 10), rx, rotation(0, 1, 1, 20)})},
        {"refused", zum::matrixScaling(2, 3, 4), zum::matrixScaling(2, 3, 4)},
    };
    for (const Case& c : cases) {
        auto* node = elementById<CEl_Node>(*document, c.id);
        ASSERT_NE(node, nullptr) << c.id;
        expectNear(node->localMatrix(false, 1), c.listForm, c.id);
        expectNear(node->localMatrix(true, 1), c.documentForm, c.id);
    }
    EXPECT_EQ(elementById<CEl_Node>(*document, "refused")->transforms().size(), 1u);
}

TEST(ColladaNode, JointAndCameraRules) {
    const char* nodes = R"(
      <node id="joint" type="JOINT"><rotate>1 0 0 90</rotate></node>
      <node id="camera"><translate>1 2 3</translate><instance_camera url="#cam"/></node>
      <node id="light"><translate>1 2 3</translate><rotate>0 1 0 30</rotate><instance_light url="#l"/></node>)";
    const zum::Matrix quarter = rotation(1, 0, 0, 90);
    const zum::Matrix t = zum::matrixTranslation(1, 2, 3);
    for (int axis : {1, 2}) {
        auto document = nodesDocument(axis == 1 ? "Y_UP" : "Z_UP", nodes);
        ASSERT_NE(document, nullptr);
        auto* joint = elementById<CEl_Node>(*document, "joint");
        EXPECT_EQ(joint->kind(), NodeJoint);
        expectNear(joint->localMatrix(true, axis), rotation(1, 0, 0, axis == 1 ? -90 : 90), "joint");

        auto* camera = elementById<CEl_Node>(*document, "camera");
        EXPECT_EQ(camera->kind(), NodeCamera);
        // Without rotations the quarter turn comes after all transforms.
        expectNear(camera->localMatrix(false, axis), axis == 1 ? product({quarter, t}) : t, "camera");
        expectNear(camera->localMatrix(true, axis), t, "camera in document order");

        // With a rotation it comes just before the first one.
        auto* light = elementById<CEl_Node>(*document, "light");
        const zum::Matrix ry = rotation(0, 1, 0, 30);
        expectNear(light->localMatrix(false, axis), axis == 1 ? product({ry, quarter, t}) : product({ry, t}), "light");
    }
}

TEST(ColladaNode, LookAtAndMatrixRebuild) {
    auto document = nodesDocument("", R"(
      <node id="look"><lookat>0 0 10  0 0 0  0 1 0</lookat></node>
      <node id="trs"><matrix>0 -2 0 5  2 0 0 6  0 0 2 7  0 0 0 1</matrix></node>
      <node id="shear"><matrix>1 1 0 5  0 1 0 6  0 0 1 7  0 0 0 1</matrix></node>)");
    ASSERT_NE(document, nullptr);
    expectNear(elementById<CEl_Node>(*document, "look")->localMatrix(true, 0), zum::matrixTranslation(0, 0, -10), "lookat");

    // A matrix of rotation, uniform scale and translation survives the rebuild.
    zum::Matrix trs{0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 5, 6, 7, 1};
    expectNear(elementById<CEl_Node>(*document, "trs")->localMatrix(true, 0), trs, "trs");

    // A shear is dropped; the translation stays.
    zum::Matrix sheared = elementById<CEl_Node>(*document, "shear")->localMatrix(true, 0);
    EXPECT_NEAR(sheared[12], 5, 1e-5f);
    EXPECT_NEAR(sheared[13], 6, 1e-5f);
    EXPECT_NEAR(sheared[14], 7, 1e-5f);
    // Scale then rotation: the rebuilt axes (rows) are orthogonal again.
    const zum::Vector3 row0{sheared[0], sheared[1], sheared[2]};
    const zum::Vector3 row1{sheared[4], sheared[5], sheared[6]};
    const zum::Vector3 row2{sheared[8], sheared[9], sheared[10]};
    EXPECT_NEAR(zum::vectorDot(row0, row1), 0, 1e-5f);
    EXPECT_NEAR(zum::vectorDot(row0, row2), 0, 1e-5f);
    EXPECT_NEAR(zum::vectorDot(row1, row2), 0, 1e-5f);
}

TEST(ColladaNode, UpAxisState) {
    struct Case {
        std::string asset;
        int32_t state;
    } cases[] = {
        {"", 0},
        {"<asset/>", 1},
        {"<asset><up_axis>X_UP</up_axis></asset>", 0},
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
    EXPECT_EQ(inner->containerKind(), TypeVisualScene);
    EXPECT_EQ(elementById<CEl_Node>(*document, "lib-child")->containerKind(), TypeLibraryNodes);
    EXPECT_EQ(outer->isJoint(), 0);
    EXPECT_EQ(outer->kind(), NodePlain);
    // The later instance replaces the earlier one.
    EXPECT_EQ(inner->kind(), NodeController);
    auto* controller = static_cast<CEl_Instance_Controller*>(inner->instance());
    EXPECT_EQ(controller->target(), elementById<CEl_Base>(*document, "skin"));
    EXPECT_EQ(controller->skeletonNodes(), (std::vector<CEl_Base*>{outer, nullptr}));
    expectNear(inner->worldMatrix(true, 1), zum::matrixTranslation(1, 2, 0), "world");

    // Z up: translation (x, y, z) -> (x, z, -y), scale (sx, sz, sy).
    const zum::Matrix local = product({zum::matrixScaling(2, 3, 4), zum::matrixTranslation(1, 2, 3)});
    const CTransformDescription zUp = nodeRecordTransform(local, 2);
    EXPECT_NEAR(zUp.translation[1], 3, 1e-5f);
    EXPECT_NEAR(zUp.translation[2], -2, 1e-5f);
    EXPECT_NEAR(zUp.scale[1], 4, 1e-5f);
    EXPECT_NEAR(zUp.scale[2], 3, 1e-5f);
    expectNear(zUp.matrix, product({zum::matrixScaling(2, 4, 3), zum::matrixTranslation(1, 3, -2)}), "z-up record");
    expectNear(nodeRecordTransform(local, 1).matrix, local, "y-up record");
}

}  // namespace
