/*
 * Parses small documents written inline, runs CSceneBuilder on them and checks the flat list of
 * node records it produces: order, names, parent links, meshes, skin influences and transforms.
 * BuiltScene does both steps in its constructor, so a test starts from ok and then looks records
 * up by name, using their index to subscript the list. The documents are put together from shared
 * text: a triangle geometry, the same geometry cut down to one primitive group, and a skin bound
 * to two joints.
 */
#include "collada/scene_builder.h"

#include <gtest/gtest.h>

#include "support/collada_test_support.h"

namespace {

// Two groups over the same three positions, the second wound the other way. With both groups, a
// node's triangles sit in records of their own, named after it with -submesh0 and -submesh1. Tests
// that read the mesh from the node's own record pass the text through SingleGroup first.
const char* kTriangleGeometry = R"(
  <library_geometries>
    <geometry id="tri">
      <mesh>
        <source id="tri-pos">
          <float_array id="tri-pos-a" count="9">0 0 0 1 0 0 0 1 0</float_array>
          <technique_common><accessor source="#tri-pos-a" count="3" stride="3">
            <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
          </accessor></technique_common>
        </source>
        <vertices id="tri-v"><input semantic="POSITION" source="#tri-pos"/></vertices>
        <triangles count="1"><input semantic="VERTEX" source="#tri-v" offset="0"/><p>0 1 2</p></triangles>
        <triangles count="1"><input semantic="VERTEX" source="#tri-v" offset="0"/><p>2 1 0</p></triangles>
      </mesh>
    </geometry>
  </library_geometries>)";

// The geometry above with its second primitive group removed.
std::string SingleGroup(std::string geometry) {
    // This must match the text in kTriangleGeometry character for character. After a change to
    // only one of them, find returns npos and erase throws std::out_of_range.
    const std::string second =
        "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#tri-v\" offset=\"0\"/><p>2 1 0</p></triangles>";
    return geometry.erase(geometry.find(second), second.size());
}

// A parse that gives null and a build that refuses the document both leave ok false, so a test
// that expects failure cannot tell the two apart.
struct BuiltScene {
    std::unique_ptr<CEl_Collada> document;
    CSceneBuilder builder;
    ExportOptionsRecord options;
    Diagnostics log;
    bool ok = false;

    // Everything happens here, so options have to be set on the record passed as start; changing
    // the member afterwards has no effect on the scene already built.
    explicit BuiltScene(const std::string& body, const ExportOptionsRecord& start = ExportOptionsRecord()) {
        document = parseText(colladaDocument(body));
        options = start;
        if (document) ok = builder.buildDescription(document.get(), options, log);
    }
    const std::vector<CNodeDescription>& nodes() const { return builder.description().nodes; }
    // Index of the first record with this name, -1 when none.
    int32_t find(const std::string& name) const {
        // Names need not be unique, since a copied instance keeps its source's name; the first
        // match in record order wins. Where both the original and its copy are present, a test has
        // to go by parentIndex instead, as InstancesOfSceneNodesAreCopied does.
        for (const CNodeDescription& n : nodes())
            if (n.name == name) return n.index;
        // Not a valid subscript, so a lookup that may fail needs checking before its result goes
        // into nodes().
        return -1;
    }
};

// A record takes the node's name, or its id when there is no name ("N" wins over "mesh"), or else
// a numbered ZUMNode name. The unnamed nodes count from 1 in document order, the outer one before
// its four children.
TEST(SceneBuilder, RecordOrderNamesAndParents) {
    BuiltScene s(std::string(kTriangleGeometry) + R"(
  <library_visual_scenes><visual_scene id="vs">
    <node id="root">
      <node><node/><node/><node/><node/></node>
      <node id="mesh" name="N">
        <instance_geometry url="#tri"/>
        <node id="underMesh"/>
      </node>
      <node id="hip" type="JOINT"/>
    </node>
  </visual_scene></library_visual_scenes>
  <scene><instance_visual_scene url="#vs"/></scene>)");
    ASSERT_TRUE(s.ok);
    // Plain nodes and joints first, in document order; the mesh and its sub-meshes after them.
    std::vector<std::string> names;
    for (const CNodeDescription& n : s.nodes()) names.push_back(n.name);
    EXPECT_EQ(names, (std::vector<std::string>{"root", "ZUMNode-1", "ZUMNode-2", "ZUMNode-3", "ZUMNode-4",
                                               "ZUMNode-5", "underMesh", "hip", "N", "N-submesh0", "N-submesh1"}));
    // Each index equals the record's position, which is what lets parentIndex subscript the list.
    // Parents do not have to come first: the eight plain nodes and joints take 0 to 7 and N takes
    // 8, so underMesh at 6 has a parent further down the list.
    for (size_t i = 0; i < s.nodes().size(); ++i) EXPECT_EQ(s.nodes()[i].index, static_cast<int32_t>(i));
    EXPECT_EQ(s.nodes()[s.find("ZUMNode-5")].parentIndex, s.find("ZUMNode-1"));
    EXPECT_EQ(s.nodes()[s.find("hip")].kind, NodeRecordJoint);
    EXPECT_EQ(s.nodes()[s.find("hip")].parentIndex, 0);
    // Created before the mesh record, yet hung under it.
    EXPECT_EQ(s.nodes()[s.find("underMesh")].parentIndex, s.find("N"));
    EXPECT_EQ(s.nodes()[s.find("N-submesh1")].parentIndex, s.find("N"));
    EXPECT_EQ(s.nodes()[s.find("N-submesh1")].kind, NodeRecordMesh);
    // Each group's triangle is in its own sub-mesh record, so this holds one triangle, not the two
    // of the whole geometry.
    EXPECT_EQ(s.nodes()[s.find("N-submesh1")].mesh.triangles.size(), 1u);
}

// The root of an instanced library hierarchy gets no record of its own: the instancing node stands
// in for it. That is why middle hangs directly from holder and the name top is not found.
TEST(SceneBuilder, InstancedLibraryHierarchyIsCopiedUnderTheInstance) {
    BuiltScene s(R"(
  <library_nodes>
    <node id="top" name="top"><node id="middle" name="middle"><node id="leaf" name="leaf"/></node></node>
    <node id="loopA" name="loopA"><node id="loopB" name="loopB"><instance_node url="#loopA"/></node></node>
  </library_nodes>
  <library_visual_scenes><visual_scene id="vs">
    <node id="holder" name="holder"><instance_node url="#top"/></node>
    <node id="looper" name="looper"><instance_node url="#loopA"/></node>
  </visual_scene></library_visual_scenes>
  <scene><instance_visual_scene url="#vs"/></scene>)");
    ASSERT_TRUE(s.ok);
    const int32_t holder = s.find("holder");
    const int32_t middle = s.find("middle");
    const int32_t leaf = s.find("leaf");
    ASSERT_GE(holder, 0);
    // A copied hierarchy is laid out parent first, so the indices must rise from holder through
    // middle to leaf.
    ASSERT_GT(middle, holder);
    ASSERT_GT(leaf, middle);
    EXPECT_EQ(s.nodes()[middle].parentIndex, holder);
    EXPECT_EQ(s.nodes()[leaf].parentIndex, middle);
    // The library records themselves stay out of the scene's list.
    EXPECT_EQ(s.find("top"), -1);
    // A library hierarchy that instances itself is copied a bounded number of times.
    EXPECT_LT(s.nodes().size(), 200u);
    // No node here has a mesh, so every parent must come before its child. Strictly falling parent
    // indices also prove that the self-instancing hierarchy left no cycle in the records.
    for (const CNodeDescription& n : s.nodes()) EXPECT_LT(n.parentIndex, n.index);
}

// A build needs a scene element that resolves to a visual scene. With controllers asked for, the
// builder also records whether it had to give up animation for lack of an animation library.
TEST(SceneBuilder, MissingSceneAndAnimationRules) {
    ExportOptionsRecord start;
    start.exportControllers = true;
    // The library does hold a visual scene, but nothing instances it, and the builder does not
    // fall back to it.
    BuiltScene noScene(R"(<library_visual_scenes><visual_scene id="vs"><node/></visual_scene></library_visual_scenes>)",
                       start);
    EXPECT_FALSE(noScene.ok);
    BuiltScene unresolved(R"(<scene><instance_visual_scene url="#nothing"/></scene>)", start);
    EXPECT_FALSE(unresolved.ok);

    BuiltScene plain(R"(
  <library_visual_scenes><visual_scene id="vs"><node id="a"/></visual_scene></library_visual_scenes>
  <scene><instance_visual_scene url="#vs"/></scene>)",
                     start);
    ASSERT_TRUE(plain.ok);
    EXPECT_TRUE(plain.builder.decisions().animationDropped);  // no library_animations

    // An empty animation library is enough to keep animation: what counts here is that the element
    // is present, not that it holds any curves.
    BuiltScene animated(R"(
  <library_animations/>
  <library_visual_scenes><visual_scene id="vs"><node id="a"/></visual_scene></library_visual_scenes>
  <scene><instance_visual_scene url="#vs"/></scene>)",
                        start);
    ASSERT_TRUE(animated.ok);
    EXPECT_FALSE(animated.builder.decisions().animationDropped);
}

// The joint names in the skin are matched to the sid of nodes under the skeleton root, and the
// resulting influences name those nodes' records.
TEST(SceneBuilder, SkinnedMeshFollowsItsJoints) {
    // Sixteen numbers for one matrix. Written twice, they fill the 32 floats of the binds source,
    // one inverse bind matrix per joint at a stride of 16.
    const std::string identity = "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1";
    ExportOptionsRecord start;
    start.exportSkin = true;
    // The v list holds joint and weight pairs, shared out by vcount. Its 1 2 1 splits them as (0
    // 0), (0 1, 1 1), (1 0): vertex 0 is all hip, vertex 1 is half hip and half knee through the
    // 0.5 weight, and vertex 2 is all knee.
    BuiltScene s(SingleGroup(kTriangleGeometry) + R"(
  <library_controllers><controller id="ctrl"><skin source="#tri">
    <bind_shape_matrix>)" + identity + R"(</bind_shape_matrix>
    <source id="joints"><Name_array id="joints-a" count="2">hip knee</Name_array>
      <technique_common><accessor source="#joints-a" count="2"><param name="JOINT" type="name"/></accessor></technique_common></source>
    <source id="binds"><float_array id="binds-a" count="32">)" + identity + " " + identity + R"(</float_array>
      <technique_common><accessor source="#binds-a" count="2" stride="16"><param name="TRANSFORM" type="float4x4"/></accessor></technique_common></source>
    <source id="weights"><float_array id="weights-a" count="2">1 0.5</float_array>
      <technique_common><accessor source="#weights-a" count="2"><param name="WEIGHT" type="float"/></accessor></technique_common></source>
    <joints><input semantic="JOINT" source="#joints"/><input semantic="INV_BIND_MATRIX" source="#binds"/></joints>
    <vertex_weights count="3">
      <input semantic="JOINT" source="#joints" offset="0"/><input semantic="WEIGHT" source="#weights" offset="1"/>
      <vcount>1 2 1</vcount><v>0 0 0 1 1 1 1 0</v>
    </vertex_weights>
  </skin></controller></library_controllers>
  <library_visual_scenes><visual_scene id="vs">
    <node id="body" name="body"><instance_controller url="#ctrl"><skeleton>#hipNode</skeleton></instance_controller></node>
    <node id="hipNode" sid="hip" name="hip" type="JOINT"><node id="kneeNode" sid="knee" name="knee" type="JOINT"/></node>
  </visual_scene></library_visual_scenes>
  <scene><instance_visual_scene url="#vs"/></scene>)",
                 start);
    ASSERT_TRUE(s.ok);
    const int32_t hip = s.find("hip"), knee = s.find("knee"), body = s.find("body");
    ASSERT_GE(hip, 0);
    ASSERT_GE(knee, 0);
    // The document writes body before the joints, yet its record comes after them, because mesh
    // records follow all plain nodes and joints.
    EXPECT_LT(hip, body);
    EXPECT_LT(knee, body);
    EXPECT_EQ(s.nodes()[knee].parentIndex, hip);
    const CNodeDescription& mesh = s.nodes()[body];
    EXPECT_EQ(mesh.kind, NodeRecordMesh);
    ASSERT_EQ(mesh.skinSets.size(), 1u);
    EXPECT_EQ(mesh.skinSets[0].name, "Skin");
    // There is one influence list per exported position, in the same order, so the two arrays can
    // be walked together.
    ASSERT_EQ(mesh.skinSets[0].vertices.size(), mesh.mesh.positions.size());
    // A bone is an index into the node records, not a position in the skin's joint list.
    EXPECT_EQ(mesh.skinSets[0].vertices[0][0].bone, hip);
}

// A two-joint skin of the triangle above; `scene` is the document's scene part.
std::string TwoJointSkin(const std::string& scene) {
    // No bind shape matrix is written in this skin, so the vertices go to the joints as they stand
    // in the geometry.
    const std::string identity = "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1";
    // The scene part passed in has to supply a visual scene with the id vs and an instance of
    // ctrl, because the text around it refers to the first and defines the second. Every vertex
    // has one influence of weight 1: vertex 0 follows hip, vertices 1 and 2 follow knee.
    return SingleGroup(kTriangleGeometry) + R"(
  <library_controllers><controller id="ctrl"><skin source="#tri">
    <source id="joints"><Name_array id="joints-a" count="2">hip knee</Name_array>
      <technique_common><accessor source="#joints-a" count="2"><param name="JOINT" type="name"/></accessor></technique_common></source>
    <source id="binds"><float_array id="binds-a" count="32">)" + identity + " " + identity + R"(</float_array>
      <technique_common><accessor source="#binds-a" count="2" stride="16"><param name="TRANSFORM" type="float4x4"/></accessor></technique_common></source>
    <source id="weights"><float_array id="weights-a" count="1">1</float_array>
      <technique_common><accessor source="#weights-a" count="1"><param name="WEIGHT" type="float"/></accessor></technique_common></source>
    <joints><input semantic="JOINT" source="#joints"/><input semantic="INV_BIND_MATRIX" source="#binds"/></joints>
    <vertex_weights count="3">
      <input semantic="JOINT" source="#joints" offset="0"/><input semantic="WEIGHT" source="#weights" offset="1"/>
      <vcount>1 1 1</vcount><v>0 0 1 0 1 0</v>
    </vertex_weights>
  </skin></controller></library_controllers>)" + scene + R"(
  <scene><instance_visual_scene url="#vs"/></scene>)";
}

// Joints kept in a node library are the scene's copies of them: bones name those records, and
// the skin places the vertices in the world whatever node instances it.
TEST(SceneBuilder, LibraryJointsAreTheirSceneCopies) {
    ExportOptionsRecord start;
    start.exportSkin = true;
    // The node called plain takes record 0, so the hip joint's number in the skin, also 0, cannot
    // pass for a record index by accident.
    BuiltScene s(TwoJointSkin(R"(
  <library_nodes><node id="hipNode" sid="hip" name="hip" type="JOINT"><translate>0 0 5</translate>
    <node id="kneeNode" sid="knee" name="knee" type="JOINT"/></node></library_nodes>
  <library_visual_scenes><visual_scene id="vs">
    <node id="plain" name="plain"/>
    <node id="body" name="body"><translate>10 0 0</translate>
      <instance_controller url="#ctrl"><skeleton>#hipNode</skeleton></instance_controller></node>
    <node id="rig" name="rig"><translate>0 3 0</translate><instance_node url="#hipNode"/></node>
  </visual_scene></library_visual_scenes>)"),
                 start);
    ASSERT_TRUE(s.ok);
    const int32_t rig = s.find("rig"), knee = s.find("knee"), body = s.find("body");
    ASSERT_GE(rig, 0);
    ASSERT_GE(knee, 0);
    EXPECT_EQ(s.nodes()[knee].parentIndex, rig);
    const CNodeDescription& mesh = s.nodes()[body];
    ASSERT_EQ(mesh.skinSets.size(), 1u);
    const auto& vertices = mesh.skinSets[0].vertices;
    ASSERT_EQ(vertices.size(), 3u);
    // The library's hip was merged into the node that instances it, so the bone for joint 0 is
    // rig's record.
    EXPECT_EQ(vertices[0][0].bone, rig);
    EXPECT_EQ(vertices[1][0].bone, knee);
    // The triangle lands where the joints' copies are (the library chain's z = 5 under the rig's
    // y = 3), though its own node moved by 10 in x: stored relative to that node, 10 to the left.
    EXPECT_FLOAT_EQ(mesh.mesh.positions[0][0], -10);
    EXPECT_FLOAT_EQ(mesh.mesh.positions[0][1], 3);
    EXPECT_FLOAT_EQ(mesh.mesh.positions[0][2], 5);
}

// instance_node may name a node of the visual scene; the copy keeps that node's own
// transform under the instancing one.
TEST(SceneBuilder, InstancesOfSceneNodesAreCopied) {
    // The instance refers to a node written later in the document, so it can only be resolved once
    // the whole scene has been read.
    BuiltScene s(SingleGroup(kTriangleGeometry) + R"(
  <library_visual_scenes><visual_scene id="vs">
    <node id="second" name="second"><translate>5 0 0</translate><instance_node url="#first"/></node>
    <node id="first" name="first"><translate>0 2 0</translate>
      <instance_geometry url="#tri"/><node id="child" name="child"/></node>
  </visual_scene></library_visual_scenes>
  <scene><instance_visual_scene url="#vs"/></scene>)");
    ASSERT_TRUE(s.ok);
    const int32_t second = s.find("second");
    ASSERT_GE(second, 0);
    // Both the original and the copy are called first, so the copy is picked out by its parent.
    std::vector<int32_t> copies;
    for (const CNodeDescription& n : s.nodes())
        if (n.parentIndex == second) copies.push_back(n.index);
    ASSERT_EQ(copies.size(), 1u);
    // Unlike a library root, an instanced scene node is not merged into the instancing node: it
    // gets a record of its own, with its mesh and children.
    const CNodeDescription& copy = s.nodes()[copies[0]];
    EXPECT_EQ(copy.name, "first");
    EXPECT_EQ(copy.kind, NodeRecordMesh);
    // Only the node's own translation is stored, y = 2; the 5 in x stays on second, the parent.
    EXPECT_FLOAT_EQ(copy.transform.translation[1], 2);
    // The original's child has the same name, so only one whose parent is the copy counts. Each
    // comparison adds 0 or 1.
    int32_t children = 0;
    for (const CNodeDescription& n : s.nodes()) children += n.parentIndex == copy.index && n.name == "child";
    EXPECT_EQ(children, 1);
}

// A record holds translation, rotation and scale; the shear of a skew or a general matrix on a
// leaf mesh node moves into its vertices, so they still land where the document puts them.
TEST(SceneBuilder, ShearOfALeafMeshNodeMovesIntoItsVertices) {
    // Both nodes apply the same shear, x' = x + y, once as a skew by 45 degrees, whose tangent is
    // 1, and once as a matrix. The first also moves by 3 in z.
    BuiltScene s(SingleGroup(kTriangleGeometry) + R"(
  <library_visual_scenes><visual_scene id="vs">
    <node id="skewed" name="skewed"><translate>0 0 3</translate><skew>45 0 1 0 1 0 0</skew>
      <instance_geometry url="#tri"/></node>
    <node id="matrix" name="matrix"><matrix>1 1 0 0  0 1 0 0  0 0 1 0  0 0 0 1</matrix>
      <instance_geometry url="#tri"/></node>
  </visual_scene></library_visual_scenes>
  <scene><instance_visual_scene url="#vs"/></scene>)");
    ASSERT_TRUE(s.ok);
    for (const char* name : {"skewed", "matrix"}) {
        const int32_t index = s.find(name);
        ASSERT_GE(index, 0) << name;
        const CNodeDescription& record = s.nodes()[static_cast<size_t>(index)];
        ASSERT_EQ(record.mesh.positions.size(), 3u) << name;
        // The triangle's corner (0, 1, 0) moves along x by its y.
        const auto& p = record.mesh.positions[2];
        // The split between vertices and record matrix is left open; what must hold is their
        // product. Corner (0, 1, 0) has to end at (1, 1, 3) for skewed and (1, 1, 0) for matrix.
        const zum::Vector3 world = zum::transformPoint({p[0], p[1], p[2]}, record.transform.matrix);
        EXPECT_NEAR(world.x, 1, 1e-5f) << name;
        EXPECT_NEAR(world.y, 1, 1e-5f) << name;
        EXPECT_NEAR(world.z, std::string(name) == "skewed" ? 3 : 0, 1e-5f) << name;
    }
}

// One nested node per level, 20000 deep: a parse or a build that recursed once per level would
// risk running out of stack here.
TEST(SceneBuilder, DeepHierarchyDoesNotExhaustTheStack) {
    std::string nodes;
    const int depth = 20000;
    for (int i = 0; i < depth; ++i) nodes += "<node>";
    for (int i = 0; i < depth; ++i) nodes += "</node>";
    BuiltScene s("<library_visual_scenes><visual_scene id=\"vs\">" + nodes +
                 "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#vs\"/></scene>");
    ASSERT_TRUE(s.ok);
    ASSERT_EQ(s.nodes().size(), size_t(depth));
    // In a single chain each record's parent is the one before it, so the last, 19999, must point
    // to 19998.
    EXPECT_EQ(s.nodes().back().parentIndex, depth - 2);
}

TEST(SceneBuilder, AGeometryInstancedTwiceAndMorphedGivesEveryRecordItsMesh) {
    // The groups are extracted once, before the walk; every record that shows them gets them.
    BuiltScene s(std::string(kTriangleGeometry) + R"(
  <library_controllers><controller id="m"><morph source="#tri"><targets/></morph></controller></library_controllers>
  <library_visual_scenes><visual_scene id="vs">
    <node id="first"><instance_geometry url="#tri"/></node>
    <node id="morphed"><instance_controller url="#m"/></node>
    <node id="second"><instance_geometry url="#tri"/></node>
  </visual_scene></library_visual_scenes>
  <scene><instance_visual_scene url="#vs"/></scene>)");
    ASSERT_TRUE(s.ok);
    for (const char* name : {"first", "morphed", "second"})
        for (const char* group : {"-submesh0", "-submesh1"}) {
            const int32_t record = s.find(std::string(name) + group);
            ASSERT_GE(record, 0) << name << group;
            // A group handed over to the first record that shows it, instead of being shared or
            // copied, would leave the later ones with no triangles.
            EXPECT_EQ(s.nodes()[size_t(record)].mesh.triangles.size(), 1u) << name << group;
        }
}

}  // namespace
