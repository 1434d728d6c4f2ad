// Loading: the reader with its tables, the log lines, the hand-over to the context, and the
// parser guards against hostile files.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "collada/collada_loader.h"
#include "collada/data_source.h"
#include "collada/geometry.h"
#include "collada/scene_graph.h"
#include "collada/text_parse.h"
#include "support/collada_test_support.h"

namespace {

// The registry's lookup done by walking the list: what the indexed find must answer.
CEl_Base* findByWalk(const CElementRegistry& registry, const char* url, uint32_t matchFlags, int32_t listKey) {
    // A null url finds nothing, and the check has to come before the next line reads the first
    // character.
    if (!url) return nullptr;
    // A single leading hash is skipped, so "#same" and "same" ask for the same thing.
    if (*url == '#') ++url;
    for (CEl_Base* element : registry.list(listKey)) {
        // The loop over elements is the outer one, so an earlier element that matches by sid beats
        // a later one that matches by id. Within one element the order of the three checks does
        // not matter, as each returns that same element.
        if ((matchFlags & MatchId) && equalsExact(element->getId(), url)) return element;
        if ((matchFlags & MatchName) && equalsExact(element->getName(), url)) return element;
        if ((matchFlags & MatchSid) && equalsExact(element->getSid(), url)) return element;
    }
    return nullptr;
}

// A complete geometry with a single triangle: the accessor reads 3 vertices with a stride of 3
// from the 9 floats. The id g is what the instance_geometry in the resolve test refers to, so the
// two must stay in step.
const char* kCubeGeometry = R"(
<library_geometries><geometry id="g" name="G"><mesh>
  <source id="pos"><float_array id="pos-a" count="9">0 0 0  1 0 0  0 1 0</float_array>
    <technique_common><accessor source="#pos-a" count="3" stride="3">
      <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
    </accessor></technique_common></source>
  <vertices id="v"><input semantic="POSITION" source="#pos"/></vertices>
  <triangles count="1"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 2</p></triangles>
</mesh></geometry></library_geometries>)";

// Tag names are written in mixed case on purpose, and the array id differs from the accessor's
// reference by case alone. Element names must match regardless, references must not.
TEST(ColladaLoader, RootAndBodyNamesIgnoreCaseButReferencesDoNot) {
    auto document = parseText(R"(<collada version="1.4.1">
      <Library_Geometries><GEOMETRY id="g"><MESH>
        <source id="s"><float_array id="A" count="1">1</float_array>
          <technique_common><accessor source="#a" count="1"/></technique_common></source>
      </MESH></GEOMETRY></Library_Geometries></collada>)");
    ASSERT_NE(document, nullptr);
    EXPECT_STREQ(document->version(), "1.4.1");
    auto* geometry = elementById<CEl_Geometry>(*document, "g");
    ASSERT_NE(geometry, nullptr);
    // The tag was written as GEOMETRY, so the type shows that the lookup by element name ignored
    // case.
    EXPECT_EQ(geometry->typeId(), TypeGeometry);
    auto* source = elementById<CEl_Source>(*document, "s");
    ASSERT_NE(source, nullptr);
    // `mesh` and `technique_common` are transparent: the source hangs off the geometry and
    // the accessor off the source.
    ASSERT_EQ(geometry->children().size(), 1u);
    EXPECT_EQ(geometry->children()[0], source);
    ASSERT_NE(source->accessor(), nullptr);
    EXPECT_EQ(source->accessor()->array(), nullptr) << "#a must not match id A";
}

// Three ways to lose a subtree: an unknown element, an extra inside a visual scene, and a library
// that is refused. A dropped element must not reach the registry either, or a later lookup by id
// or sid could still return it.
TEST(ColladaLoader, UnlistedAndRefusedElementsDropTheirSubtrees) {
    auto document = parseText(colladaDocument(R"(
      <library_visual_scenes><visual_scene id="vs">
        <node id="kept"><bogus sid="sk">45 0 1 0 1 0 0</bogus><translate>1 2 3</translate></node>
        <extra><node id="hidden"/></extra>
      </visual_scene></library_visual_scenes>
      <library_physics_scenes><physics_scene id="ps"/></library_physics_scenes>)"));
    ASSERT_NE(document, nullptr);
    EXPECT_NE(elementById<CEl_Node>(*document, "kept"), nullptr);
    EXPECT_EQ(elementById<CEl_Node>(*document, "hidden"), nullptr);
    EXPECT_EQ(document->registry().find("ps", MatchId, ListAllElements), nullptr);
    EXPECT_EQ(document->registry().find("sk", MatchSid, ListAllElements), nullptr) << "an unknown element is dropped";
    // Two nodes are written and one is listed, so the hidden one is missing from the type list as
    // well as from the lookup by id.
    EXPECT_EQ(document->registry().list(TypeNode).size(), 1u);
}

TEST(ColladaLoader, DocumentKeepsLibrariesAssetAndScene) {
    auto document = parseText(colladaDocument(R"(
      <asset><up_axis>X_UP</up_axis></asset>
      <library_geometries id="first"/><library_nodes id="nodes"/><library_geometries id="second"/>
      <asset><up_axis>Z_UP</up_axis></asset>
      <scene/><scene><instance_visual_scene url="#none"/></scene>
      <instance_visual_scene url="#refused-at-the-top"/>)"));
    ASSERT_NE(document, nullptr);
    const auto& geometries = document->libraries(TypeLibraryGeometries);
    ASSERT_EQ(geometries.size(), 2u);
    EXPECT_STREQ(geometries[0]->getId(), "first");
    EXPECT_STREQ(geometries[1]->getId(), "second");
    // When a library type occurs several times, library() gives the first in document order;
    // libraries() has to be used to see the rest.
    EXPECT_EQ(document->library(TypeLibraryGeometries), geometries[0]);
    EXPECT_STREQ(document->library(TypeLibraryNodes)->getId(), "nodes");
    EXPECT_EQ(document->library(TypeLibraryAnimations), nullptr);
    // A node is not a library, so asking for one as such answers null, just like a library type
    // the document lacks.
    EXPECT_EQ(document->library(TypeNode), nullptr);
    // A later asset or scene replaces the earlier one.
    EXPECT_EQ(documentUpAxisState(document.get()), 2);
    ASSERT_NE(document->scene(), nullptr);
    EXPECT_NE(document->scene()->instanceVisualScene(), nullptr);
    // The second scene did replace the empty first one, as its instance is there, but #none
    // matches no element, so the link stays null.
    EXPECT_EQ(document->scene()->visualScene(), nullptr);
    // The document writes two instance_visual_scene elements, one inside the scene and one at the
    // root. Counting over the list of all elements shows that the refused one was not registered
    // anywhere.
    int instances = 0;
    for (CEl_Base* element : document->registry().list(ListAllElements)) {
        instances += element->typeId() == TypeInstanceVisualScene ? 1 : 0;
    }
    EXPECT_EQ(instances, 1) << "the root refuses an instance_visual_scene of its own";
}

TEST(ColladaLoader, TextRules) {
    auto document = parseText(colladaDocument(R"(
      <library_geometries><geometry id="g"><mesh>
        <source id="blank"><float_array id="a-blank">   
	 </float_array></source>
        <source id="comment"><float_array id="a-comment"><!-- c -->1 2 3</float_array></source>
        <source id="cdata"><float_array id="a-cdata"><![CDATA[1 2 3]]></float_array></source>
        <source id="plain"><float_array id="a-plain" count="2"> 1,2 3 </float_array></source>
      </mesh></geometry></library_geometries>)"));
    ASSERT_NE(document, nullptr);
    // Text reaches an element only from a first child that is a non-blank text node.
    struct Case {
        const char* id;
        int count;
    } cases[] = {
        {"a-blank", 0},
        {"a-comment", 0},
        {"a-cdata", 0},
        {"a-plain", 2},  // the count attribute wins over the three tokens
    };
    for (const Case& c : cases) {
        auto* array = elementById<CEl_Float_Array>(*document, c.id);
        ASSERT_NE(array, nullptr) << c.id;
        EXPECT_EQ(array->valueCount(), c.count) << c.id;
    }
    auto* plain = elementById<CEl_Float_Array>(*document, "a-plain");
    // The text is "1,2 3" and a comma separates values like a blank does, so index 1 holds 2.
    // Index 2 lies beyond the count of 2 and reads as 0, although the text has a 3 there.
    EXPECT_EQ(plain->value(1), 2.0f);
    EXPECT_EQ(plain->value(2), 0.0f);
}

// Two nodes share an id, and the word s1 is the sid of the first node and the name of the third.
// That makes it visible whether the order of creation or the kind of match decides.
TEST(ColladaLoader, FindMatchesByFlagsAndFirstCreatedWins) {
    auto document = parseText(colladaDocument(R"(
      <library_nodes>
        <node id="same" name="n1" sid="s1"/>
        <node id="same" name="n2" sid="s2"/>
        <node id="other" name="s1"/>
      </library_nodes>)"));
    ASSERT_NE(document, nullptr);
    const CElementRegistry& registry = document->registry();
    const auto& nodes = registry.list(TypeNode);
    ASSERT_EQ(nodes.size(), 3u);
    // The second node has the same id and stays reachable through its name or sid, but not through
    // the id.
    EXPECT_EQ(registry.find("#same", MatchId, TypeNode), nodes[0]);
    EXPECT_EQ(registry.find("n2", MatchId, TypeNode), nullptr);
    EXPECT_EQ(registry.find("n2", MatchName, TypeNode), nodes[1]);
    EXPECT_EQ(registry.find("s2", MatchSid, TypeNode), nodes[1]);
    EXPECT_EQ(registry.find("s1", MatchName, TypeNode), nodes[2]);
    EXPECT_EQ(registry.find("s1", MatchAny, TypeNode), nodes[0]) << "the list order decides, not the flag";
    EXPECT_EQ(registry.find("same", MatchId, TypeGeometry), nullptr);
    EXPECT_EQ(registry.find(nullptr, MatchAny, TypeNode), nullptr);
    // The indexed lookup answers as a walk of the list would.
    for (const char* url : {"same", "#same", "n1", "n2", "s1", "s2", "other", "#", "", "none"}) {
        for (uint32_t flags : {0u, 0x10u, 0x20u, 0x30u, 0x40u, 0x50u, 0x60u, 0x70u}) {
            for (int32_t list : {0, 5, 38, 99999}) {
                EXPECT_EQ(registry.find(url, flags, list), findByWalk(registry, url, flags, list))
                    << url << " " << flags << " " << list;
            }
        }
    }
}

TEST(ColladaLoader, ResolveCanRunTwice) {
    auto document = parseText(colladaDocument(std::string(kCubeGeometry) + R"(
      <library_materials><material id="m"/></library_materials>
      <library_visual_scenes><visual_scene id="vs"><node id="n">
        <instance_geometry url="#g"><bind_material><technique_common>
          <instance_material symbol="s" target="#m"/></technique_common></bind_material></instance_geometry>
      </node></visual_scene></library_visual_scenes>
      <scene><instance_visual_scene url="#vs"/></scene>)"));
    ASSERT_NE(document, nullptr);
    // Resolving again has to leave the same links behind. A pass that appended without regard to
    // an earlier one would show as two entries in the binding lists checked below.
    document->registry().resolveAll();
    auto* node = elementById<CEl_Node>(*document, "n");
    ASSERT_NE(node, nullptr);
    // The static_cast is justified by the XML above, where the only instance in node n is an
    // instance_geometry.
    auto* instance = static_cast<CEl_Instance_Geometry*>(node->instance());
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->target(), elementById<CEl_Base>(*document, "g"));
    ASSERT_EQ(instance->bindings().size(), 1u);
    auto* material = elementById<CEl_MaterialBase>(*document, "m");
    EXPECT_EQ(instance->bindings()[0]->material(), material);
    // The link is kept on both sides: the instance's binding points to the material, and the
    // material lists the bindings that use it. Both lists must still hold one entry.
    EXPECT_EQ(material->bindings().size(), 1u);
    ASSERT_NE(document->scene(), nullptr);
    EXPECT_EQ(document->scene()->visualScene(), elementById<CEl_Base>(*document, "vs"));
}

TEST(ColladaLoader, ReadingLogsAndReturnsTheDocument) {
    const std::string good = writeTempFile("good.dae", colladaDocument("<asset><up_axis>Z_UP</up_axis></asset>"));
    const std::string broken = writeTempFile("broken.dae", "<COLLADA><asset></COLLADA>");
    const std::string other = writeTempFile("other.dae", "<scene/>");
    {
        // Each block has its own capture, so that a text can be compared as a whole without lines
        // from the previous read.
        LogCapture log;
        std::unique_ptr<CEl_Collada> document = readColladaDocument(good.c_str(), log.diagnostics);
        EXPECT_EQ(log.text(), "Parsing " + good + "\nComplete.\n\n");
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(documentUpAxisState(document.get()), 2);
    }
    {
        LogCapture log;
        EXPECT_EQ(readColladaDocument(broken.c_str(), log.diagnostics), nullptr);
        // The closing "Complete." is logged after a failure too, so it cannot serve as a sign of
        // success. The returned pointer tells that.
        EXPECT_EQ(log.text(), "Parsing " + broken + "\nFailed to parse " + broken + "\n\nComplete.\n\n");
    }
    {
        LogCapture log;
        EXPECT_EQ(readColladaDocument(other.c_str(), log.diagnostics), nullptr);
        // Well-formed XML that is not COLLADA fails with the same line as broken XML.
        EXPECT_EQ(log.text(), "Parsing " + other + "\nFailed to parse " + other + "\n\nComplete.\n\n");
    }
    {
        LogCapture log;
        EXPECT_EQ(readColladaDocument(nullptr, log.diagnostics), nullptr);
        // With a null path the function returns before its first line, so not even "Parsing" is
        // logged.
        EXPECT_EQ(log.text(), "");
    }
    // This deletes the whole parent directory, not just the file, so it depends on writeTempFile
    // using a directory that holds nothing else of value.
    for (const std::string& path : {good, broken, other}) std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}

TEST(ColladaLoader, TextNodeOverTenMegabytesLoads) {
    const int values = 3 * 1000 * 1000;  // about 12 MB of text in one node
    std::string numbers;
    numbers.reserve(static_cast<size_t>(values) * 4);
    // Each number takes 4 characters with its blank, which is what the reserve above counts on:
    // 3,000,000 x 4 = 12,000,000.
    for (int i = 0; i < values; ++i) numbers += (i % 3 == 0) ? "1.5 " : "2.5 ";
    // 10 x 1024 x 1024 is 10,485,760. The check keeps the test from losing its point should the
    // number of values be lowered.
    ASSERT_GT(numbers.size(), 10u * 1024 * 1024);
    const std::string path = writeTempFile(
        "huge.dae", colladaDocument("<library_geometries><geometry id=\"g\"><mesh><source id=\"s\">"
                                    "<float_array id=\"big\">" +
                                    numbers + "</float_array></source></mesh></geometry></library_geometries>"));
    auto document = parseColladaFile(path.c_str());
    // Removed before the assertions, because a failing ASSERT leaves the test at once and the
    // large file would stay behind.
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
    ASSERT_NE(document, nullptr);
    auto* array = elementById<CEl_Float_Array>(*document, "big");
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->valueCount(), values);
    // The last index is 2,999,999, which leaves 2 when divided by 3, so the value written there
    // was 2.5. Reading it shows that the text arrived up to its end.
    EXPECT_EQ(array->value(values - 1), 2.5f);
}

TEST(ColladaLoader, EntityBombFailsQuickly) {
    std::string dtd = "<!DOCTYPE COLLADA [\n<!ENTITY e0 \"lollollollol\">\n";
    // Each entity refers ten times to the one before it. The first has 12 characters, so e1 stands
    // for 120, e2 for 1,200 and e10 for 12 x 10^10, all from a file of a few hundred bytes up to
    // about a kilobyte.
    for (int i = 1; i <= 10; ++i) {
        dtd += "<!ENTITY e" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) dtd += "&e" + std::to_string(i - 1) + ";";
        dtd += "\">\n";
    }
    dtd += "]>\n";
    // The last entity is used in an attribute and in element text, as both places make a parser
    // expand it.
    const std::string path =
        writeTempFile("bomb.dae", "<?xml version=\"1.0\"?>\n" + dtd +
                                      "<COLLADA version=\"&e10;\"><asset><up_axis>&e10;</up_axis></asset></COLLADA>\n");
    LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    auto document = parseColladaFile(path.c_str(), log.diagnostics);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
    EXPECT_EQ(document, nullptr);
    // parseColladaFile logs just the failure; the "Parsing" and "Complete." lines seen in the
    // reading test come from readColladaDocument.
    EXPECT_EQ(log.text(), "Failed to parse " + path + "\n\n");
    // A guard, not a timing measurement: an unguarded parse runs for minutes.
    EXPECT_LT(elapsed, std::chrono::seconds(10));
}

TEST(ColladaLoader, DeepNestingDoesNotExhaustTheStack) {
    // As deep as the parser admits (its own depth limit refuses far deeper files cleanly).
    std::string nodes;
    const int depth = 2000;
    for (int i = 0; i < depth; ++i) nodes += "<node>";
    for (int i = 0; i < depth; ++i) nodes += "</node>";
    auto document = parseText(colladaDocument("<library_nodes>" + nodes + "</library_nodes>"));
    ASSERT_NE(document, nullptr);
    const auto& list = document->registry().list(TypeNode);
    ASSERT_EQ(list.size(), static_cast<size_t>(depth));
    // The list is in order of creation and an outer node is created before the one inside it, so
    // the last entry is the innermost.
    auto* deepest = static_cast<CEl_Node*>(list.back());
    // The answer has to hold across 2000 levels, down from the library that contains the outermost
    // node.
    EXPECT_EQ(deepest->containerKind(), TypeLibraryNodes);
    // None of the nodes has a transform, so however many levels are combined the result stays the
    // identity.
    EXPECT_EQ(deepest->worldMatrix(), zum::matrixIdentity());

    std::string deeper;
    for (int i = 0; i < 100000; ++i) deeper += "<node>";
    LogCapture log;
    const std::string text = colladaDocument("<library_nodes>" + deeper + "</library_nodes>");
    // With 100,000 open nodes the parse must come back with null and a log line instead of running
    // out of stack.
    EXPECT_EQ(parseColladaMemory(text.data(), text.size(), "deep.dae", log.diagnostics), nullptr);
    EXPECT_TRUE(log.contains("Failed to parse"));
}

}  // namespace
