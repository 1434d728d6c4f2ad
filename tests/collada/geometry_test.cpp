// Geometry: triangulation of the three group kinds (concave polygons and holes included), input
// slotting, index checks against hostile index lists, and mesh extraction into node records.
#include <gtest/gtest.h>

#include "collada/collada_loader.h"
#include "collada/geometry.h"
#include "collada/mesh_extraction.h"
#include "support/collada_test_support.h"

namespace {

// A geometry with the given positions (x y z each).
std::unique_ptr<CEl_Collada> documentWithPositions(const std::string& groups, const std::string& values, int positions) {
    return parseText(colladaDocument(
        "<library_geometries><geometry id=\"g\" name=\"G\"><mesh>"
        "<source id=\"pos\"><float_array id=\"pos-a\">" + values + "</float_array>"
        "<technique_common><accessor source=\"#pos-a\" count=\"" + std::to_string(positions) + "\" stride=\"3\">"
        "<param name=\"X\"/><param name=\"Y\"/><param name=\"Z\"/></accessor></technique_common></source>"
        "<source id=\"uv\"><float_array id=\"uv-a\">0.5 0.25</float_array>"
        "<technique_common><accessor source=\"#uv-a\" count=\"1\" stride=\"2\">"
        "<param name=\"S\"/><param name=\"T\"/></accessor></technique_common></source>"
        "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices>" +
        groups + "</mesh></geometry></library_geometries>"));
}

// A geometry whose position i is (i, 0, 0), so a corner's x names the index it used.
std::unique_ptr<CEl_Collada> geometryDocument(const std::string& groups, int positions = 8) {
    std::string values;
    for (int i = 0; i < positions; ++i) values += std::to_string(i) + " 0 0 ";
    return documentWithPositions(groups, values, positions);
}

// The position index of every corner that can be fetched, in corner order.
std::vector<int> cornerPositions(const CEl_Primitive& group) {
    std::vector<int> out;
    PrimitiveVertex corner;
    for (int64_t c = 0; group.fetchCorner(c, corner); ++c) out.push_back(static_cast<int>(corner.position[0]));
    return out;
}

const CEl_Primitive& onlyGroup(CEl_Collada& document) {
    auto* geometry = elementById<CEl_Geometry>(document, "g");
    EXPECT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->primitiveCount(), 1);
    return *geometry->primitives().at(0);
}

TEST(ColladaGeometry, Triangulation) {
    struct Case {
        const char* name;
        std::string group;
        std::vector<int> corners;
    } cases[] = {
        {"triangles", R"(<triangles count="2"><input semantic="VERTEX" source="#v" offset="0"/>
            <p>0 1 2 2 1 3</p></triangles>)",
         {0, 1, 2, 2, 1, 3}},
        {"quad and pentagon", R"(<polylist count="2"><input semantic="VERTEX" source="#v" offset="0"/>
            <vcount>4 5</vcount><p>0 1 2 3  3 4 5 6 7</p></polylist>)",
         {0, 1, 2, 0, 2, 3, 3, 4, 5, 3, 5, 6, 3, 6, 7}},
        {"polygons index their own p", R"(<polygons count="2"><input semantic="VERTEX" source="#v" offset="0"/>
            <p>4 5 6 7</p><p>1 2 3</p></polygons>)",
         {4, 5, 6, 4, 6, 7, 1, 2, 3}},
        // Shared offsets: one index per corner serves every input.
        {"shared offset", R"(<triangles count="1"><input semantic="VERTEX" source="#v" offset="0"/>
            <input semantic="TEXCOORD" source="#uv" offset="0"/><p>0 0 0</p></triangles>)",
         {0, 0, 0}},
        // A VERTEX input at offset 1 reads positions from the second index of each tuple.
        {"vertex at offset 1", R"(<triangles count="1"><input semantic="TEXCOORD" source="#uv" offset="0"/>
            <input semantic="VERTEX" source="#v" offset="1"/><p>0 5 0 6 0 7</p></triangles>)",
         {5, 6, 7}},
    };
    for (const Case& c : cases) {
        auto document = geometryDocument(c.group);
        ASSERT_NE(document, nullptr) << c.name;
        EXPECT_EQ(cornerPositions(onlyGroup(*document)), c.corners) << c.name;
    }
}

TEST(ColladaGeometry, HostileIndexDataStaysInsideTheLists) {
    struct Case {
        const char* name;
        std::string group;
        std::vector<int> corners;
    } cases[] = {
        // vcount promises more corners than p holds: the fans stop where p ends.
        {"vcount beyond p", R"(<polylist count="2"><input semantic="VERTEX" source="#v" offset="0"/>
            <vcount>3 4</vcount><p>0 1 2 3 4</p></polylist>)",
         {0, 1, 2}},
        {"vcount huge", R"(<polylist count="1"><input semantic="VERTEX" source="#v" offset="0"/>
            <vcount>2000000000</vcount><p>0 1 2</p></polylist>)",
         {}},
        // Polygons below three corners make no triangle but keep their corners.
        {"vcount below 3", R"(<polylist count="3"><input semantic="VERTEX" source="#v" offset="0"/>
            <vcount>2 -1 3</vcount><p>0 1 2 3 4</p></polylist>)",
         {}},
        {"vcount 1 then 3", R"(<polylist count="2"><input semantic="VERTEX" source="#v" offset="0"/>
            <vcount>1 3</vcount><p>7 1 2 3</p></polylist>)",
         {1, 2, 3}},
        {"vcount short", R"(<polylist count="2"><input semantic="VERTEX" source="#v" offset="0"/>
            <vcount>3</vcount><p>0 1 2 3 4 5</p></polylist>)",
         {0, 1, 2}},
        // count promises more triangles than p holds.
        {"triangle count beyond p", R"(<triangles count="1000000000"><input semantic="VERTEX" source="#v" offset="0"/>
            <p>0 1 2 3 4</p></triangles>)",
         {0, 1, 2}},
        // An index outside the position source fails its corner; extraction ends there.
        {"index beyond source", R"(<triangles count="3"><input semantic="VERTEX" source="#v" offset="0"/>
            <p>0 1 2 3 4 99 5 6 7</p></triangles>)",
         {0, 1, 2, 3, 4}},
        {"negative index", R"(<triangles count="2"><input semantic="VERTEX" source="#v" offset="0"/>
            <p>0 1 2 -1 4 5</p></triangles>)",
         {0, 1, 2}},
        {"offset beyond tuple", R"(<triangles count="1"><input semantic="VERTEX" source="#v" offset="7"/>
            <p>0 1 2</p></triangles>)",
         {}},
        {"no inputs", R"(<polygons count="1"><p>0 1 2</p></polygons>)", {}},
        {"no p", R"(<triangles count="1"><input semantic="VERTEX" source="#v" offset="0"/></triangles>)", {}},
        {"unresolved vertices", R"(<triangles count="1"><input semantic="VERTEX" source="#nothing" offset="0"/>
            <p>0 1 2</p></triangles>)",
         {}},
    };
    for (const Case& c : cases) {
        auto document = geometryDocument(c.group);
        ASSERT_NE(document, nullptr) << c.name;
        const CEl_Primitive& group = onlyGroup(*document);
        EXPECT_EQ(cornerPositions(group), c.corners) << c.name;
        EXPECT_EQ(group.positionIndex(3 * group.triangleCount()), -1) << c.name;
    }
}

// An L whose fan from the first corner would reach outside (positions 0-5), a square (6-9)
// and a square with a square hole (10-17), all at z = 0.
const char* kPlanarPositions =
    "2 1 0  1 1 0  1 2 0  0 2 0  0 0 0  2 0 0 "
    "3 0 0  4 0 0  4 1 0  3 1 0 "
    "0 0 0  4 0 0  4 4 0  0 4 0  1 1 0  2 1 0  2 2 0  1 2 0";

// The triangles of a group as (x, y) corners, and their area each (negative when wound against
// the polygons, which all run counter-clockwise).
struct PlanarTriangles {
    std::vector<std::array<std::array<float, 2>, 3>> corners;
    std::vector<float> areas;
};

PlanarTriangles planarTriangles(const CEl_Primitive& group) {
    PlanarTriangles out;
    PrimitiveVertex corner;
    std::array<std::array<float, 2>, 3> triangle{};
    for (int64_t c = 0; group.fetchCorner(c, corner); ++c) {
        triangle[size_t(c % 3)] = {corner.position[0], corner.position[1]};
        if (c % 3 != 2) continue;
        const auto [a, b, d] = triangle;
        out.corners.push_back(triangle);
        out.areas.push_back(0.5f * ((b[0] - a[0]) * (d[1] - a[1]) - (b[1] - a[1]) * (d[0] - a[0])));
    }
    return out;
}

TEST(ColladaGeometry, ConcavePolygonsAndHolesAreCoveredExactly) {
    struct Case {
        const char* name;
        std::string group;
        size_t triangles;
        float area;
    } cases[] = {
        {"polylist", R"(<polylist count="2"><input semantic="VERTEX" source="#v" offset="0"/>
            <vcount>6 4</vcount><p>0 1 2 3 4 5  6 7 8 9</p></polylist>)",
         6, 4},
        {"polygons", R"(<polygons count="2"><input semantic="VERTEX" source="#v" offset="0"/>
            <p>0 1 2 3 4 5</p><p>6 7 8 9</p></polygons>)",
         6, 4},
        // The hole may run either way; a plain polygon may follow.
        {"polygons with a hole", R"(<polygons count="2"><input semantic="VERTEX" source="#v" offset="0"/>
            <ph><p>10 11 12 13</p><h>14 15 16 17</h></ph><p>6 7 8 9</p></polygons>)",
         10, 16},
        {"hole drawn the other way", R"(<polygons count="1"><input semantic="VERTEX" source="#v" offset="0"/>
            <ph><p>10 11 12 13</p><h>17 16 15 14</h></ph></polygons>)",
         8, 15},
    };
    for (const Case& c : cases) {
        auto document = documentWithPositions(c.group, kPlanarPositions, 18);
        ASSERT_NE(document, nullptr) << c.name;
        const PlanarTriangles triangles = planarTriangles(onlyGroup(*document));
        ASSERT_EQ(triangles.corners.size(), c.triangles) << c.name;
        float area = 0;
        for (size_t t = 0; t < triangles.areas.size(); ++t) {
            EXPECT_GE(triangles.areas[t], 0) << c.name << " triangle " << t;
            area += triangles.areas[t];
            // The L's notch and the hole are the same square: no triangle has its centre there.
            const auto& [a, b, d] = triangles.corners[t];
            const float x = (a[0] + b[0] + d[0]) / 3, y = (a[1] + b[1] + d[1]) / 3;
            EXPECT_FALSE(x > 1 && x < 2 && y > 1 && y < 2) << c.name << " triangle " << t;
        }
        EXPECT_FLOAT_EQ(area, c.area) << c.name;
    }
    // The square keeps its fan, so convex polygons come out as they always did.
    auto document = documentWithPositions(cases[0].group, kPlanarPositions, 18);
    const PlanarTriangles square = planarTriangles(onlyGroup(*document));
    using Corners = std::array<std::array<float, 2>, 3>;
    EXPECT_EQ(square.corners[4], (Corners{{{3, 0}, {4, 0}, {4, 1}}}));
    EXPECT_EQ(square.corners[5], (Corners{{{3, 0}, {4, 1}, {3, 1}}}));
}

// Every corner's slot indices, one row per corner, and the group's figures.
std::vector<std::vector<int32_t>> cornerRows(const CEl_Primitive& group) {
    std::vector<std::vector<int32_t>> rows;
    int32_t slots[kCornerSlotCount];
    for (int64_t c = 0; group.cornerSlotIndices(c, slots); ++c) rows.emplace_back(slots, slots + kCornerSlotCount);
    rows.push_back({static_cast<int32_t>(group.triangleCount()), group.indexStride(), group.inputCount(),
                    group.texCoordSlotCount()});
    return rows;
}

// Resolving finishes a group; the loader's pass may run again (and a fuzz target runs it
// again), which must leave every group as it was.
TEST(ColladaGeometry, ResolvingAgainKeepsEveryGroup) {
    const char* groups[] = {
        R"(<triangles count="2"><input semantic="VERTEX" source="#v" offset="0"/>
            <input semantic="TEXCOORD" source="#uv" offset="1"/><p>0 0 1 0 2 0 2 0 1 0 3 0</p></triangles>)",
        R"(<polylist count="2"><input semantic="VERTEX" source="#v" offset="0"/>
            <vcount>6 4</vcount><p>0 1 2 3 4 5  6 7 8 9</p></polylist>)",
        R"(<polygons count="2"><input semantic="VERTEX" source="#v" offset="0"/>
            <ph><p>10 11 12 13</p><h>14 15 16 17</h></ph><p>6 7 8 9</p></polygons>)",
    };
    for (const char* group : groups) {
        auto document = documentWithPositions(group, kPlanarPositions, 18);
        ASSERT_NE(document, nullptr) << group;
        const std::vector<std::vector<int32_t>> once = cornerRows(onlyGroup(*document));
        ASSERT_GT(once.size(), 1u) << group;
        document->registry().resolveAll();
        EXPECT_EQ(cornerRows(onlyGroup(*document)), once) << group;
    }
}

// A group may come before the vertices and sources it reads, in its own mesh or another
// geometry: it is finished once they are resolved.
TEST(ColladaGeometry, GroupsBeforeTheirSourcesReadThem) {
    auto document = parseText(colladaDocument(
        "<library_geometries><geometry id=\"g\"><mesh>"
        "<polylist count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
        "<input semantic=\"TEXCOORD\" source=\"#uv\" offset=\"0\"/><vcount>4</vcount><p>0 1 2 3</p></polylist>"
        "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices>"
        "</mesh></geometry>"
        "<geometry id=\"later\"><mesh>"
        "<source id=\"pos\"><float_array id=\"pos-a\">0 0 0 1 0 0 1 1 0 0 1 0</float_array>"
        "<technique_common><accessor source=\"#pos-a\" count=\"4\" stride=\"3\">"
        "<param name=\"X\"/><param name=\"Y\"/><param name=\"Z\"/></accessor></technique_common></source>"
        "<source id=\"uv\"><float_array id=\"uv-a\">0 0 1 0 1 1 0 1</float_array>"
        "<technique_common><accessor source=\"#uv-a\" count=\"4\" stride=\"2\">"
        "<param name=\"S\"/><param name=\"T\"/></accessor></technique_common></source>"
        "</mesh></geometry></library_geometries>"));
    ASSERT_NE(document, nullptr);
    const CEl_Primitive& group = onlyGroup(*document);
    EXPECT_EQ(group.triangleCount(), 2);
    EXPECT_EQ(group.texCoordSlotCount(), 1);
    PrimitiveVertex corner;
    ASSERT_TRUE(group.fetchCorner(4, corner));
    EXPECT_EQ(corner.position, (std::array<float, 3>{1, 1, 0}));
    EXPECT_EQ(corner.texCoords[0], (std::array<float, 3>{1, 1, 0}));
}

TEST(ColladaGeometry, AtMostEightTexCoordSetsWithOneWarning) {
    std::string inputs;
    for (int i = 0; i < 10; ++i) inputs += "<input semantic=\"TEXCOORD\" source=\"#uv\" offset=\"1\" set=\"" + std::to_string(i) + "\"/>";
    const std::string group = "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>" + inputs +
                              "<p>0 0 1 0 2 0</p></triangles>";
    auto first = geometryDocument(group);
    auto second = geometryDocument(group);
    ASSERT_NE(first, nullptr);
    PrimitiveVertex corner;
    ASSERT_TRUE(onlyGroup(*first).fetchCorner(0, corner));
    EXPECT_EQ(onlyGroup(*first).texCoordSlotCount(), 8);
    EXPECT_TRUE(onlyGroup(*first).droppedTexCoordSets());
    EXPECT_EQ(corner.texCoordSets, 8);
    EXPECT_EQ(corner.texCoords[7], (std::array<float, 3>{0.5f, 0.25f, 0}));

    // Extracting either group warns, once per conversion.
    LogCapture log;
    ExportOptionsRecord options;
    options.exportNormals = false;
    SceneDecisions decisions;
    SceneRecords placed;
    MeshExtractionContext context{options, decisions, log.diagnostics, placed, 1};
    for (CEl_Collada* document : {first.get(), second.get()}) {
        std::vector<CNodeDescription> records(1);
        std::vector<int32_t> extra;
        ASSERT_TRUE(extractMesh(*elementById<CEl_Geometry>(*document, "g"), 0, records, extra, {}, nullptr, context));
    }
    EXPECT_EQ(log.text(), "WARNING: Ignoring some UV coordinates as ZUM only supports up to (8) sets per mesh.\n");
}

struct Extraction {
    std::unique_ptr<CEl_Collada> document;
    std::vector<CNodeDescription> records;
    std::vector<int32_t> nodeRecordIndices;
    ExportOptionsRecord options;
    SceneDecisions decisions;
    SceneRecords placed;
    LogCapture log;
};

// Extracts the geometry instanced by node `nodeId` into a fresh record named after the node,
// giving each material its position in the library as index.
void extractNode(Extraction& e, const char* nodeId) {
    auto* node = elementById<CEl_Node>(*e.document, nodeId);
    ASSERT_NE(node, nullptr);
    auto* instance = static_cast<CEl_Instance_Geometry*>(node->instance());
    ASSERT_NE(instance, nullptr);
    auto* geometry = static_cast<CEl_Geometry*>(instance->target());
    ASSERT_NE(geometry, nullptr);
    int32_t index = 0;
    for (CEl_Base* material : e.document->registry().list(TypeMaterial)) {
        e.placed.setMaterialRecord(*material, index++);
    }
    CNodeDescription record;
    record.index = 0;
    record.name = node->getName();
    e.records.push_back(record);
    MeshExtractionContext context{e.options, e.decisions, e.log.diagnostics, e.placed, documentUpAxisState(e.document.get())};
    ASSERT_TRUE(extractMesh(*geometry, 0, e.records, e.nodeRecordIndices, instance->bindings(), nullptr, context));
}

TEST(ColladaExtraction, TwoGroupsSplitIntoSubmeshRecords) {
    Extraction e;
    e.document = parseColladaFile(fixturePath("two_groups.dae").c_str());
    ASSERT_NE(e.document, nullptr);
    extractNode(e, "corner-node");
    EXPECT_EQ(e.log.text(), "Note: Splitting \"Corner\" up into individual nodes as it is made up of 2 meshes.\n\n");
    ASSERT_EQ(e.records.size(), 3u);
    EXPECT_EQ(e.nodeRecordIndices, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(e.records[0].kind, NodeRecordTransform);
    EXPECT_TRUE(e.records[0].mesh.empty());

    const CNodeDescription& red = e.records[1];
    EXPECT_EQ(red.name, "Corner-submesh0");
    EXPECT_EQ(red.parentIndex, 0);
    EXPECT_EQ(red.kind, NodeRecordMesh);
    EXPECT_EQ(red.materialIndex, 0);
    // Z up: (x, y, z) becomes (x, z, -y); normals too, then normalised.
    ASSERT_EQ(red.mesh.positions.size(), 3u);
    EXPECT_EQ(red.mesh.positions[0], (std::array<float, 3>{1, 3, -2}));
    EXPECT_EQ(red.mesh.positions[2], (std::array<float, 3>{7, 9, -8}));
    ASSERT_EQ(red.mesh.normals.size(), 3u);
    EXPECT_EQ(red.mesh.normals[0], (std::array<float, 3>{0, 1, 0}));
    EXPECT_EQ(red.mesh.normals[2], (std::array<float, 3>{0, 0, -1}));
    ASSERT_EQ(red.mesh.triangles.size(), 1u);
    EXPECT_EQ(red.mesh.triangles[0].positions, (std::array<int32_t, 3>{0, 1, 2}));
    EXPECT_EQ(red.mesh.triangles[0].colours, (std::array<int32_t, 3>{-1, -1, -1}));
    // Two components get 0 as the third.
    ASSERT_EQ(red.mesh.texCoordSets.size(), 1u);
    EXPECT_EQ(red.mesh.texCoordSets[0].values[1], (std::array<float, 3>{0.75f, 1, 0}));
    EXPECT_EQ(red.mesh.texCoordSets[0].triangles[0], (std::array<int32_t, 3>{0, 1, 2}));

    const CNodeDescription& blue = e.records[2];
    EXPECT_EQ(blue.name, "Corner-submesh1");
    EXPECT_EQ(blue.materialIndex, 1);
    // The quad's fan repeats two corners: their entries are shared, not stored twice.
    ASSERT_EQ(blue.mesh.triangles.size(), 2u);
    ASSERT_EQ(blue.mesh.positions.size(), 4u);
    EXPECT_EQ(blue.mesh.positions[3], (std::array<float, 3>{13, 15, -14}));
    EXPECT_EQ(blue.mesh.triangles[0].positions, (std::array<int32_t, 3>{0, 1, 2}));
    EXPECT_EQ(blue.mesh.triangles[1].positions, (std::array<int32_t, 3>{0, 2, 3}));
}

TEST(ColladaExtraction, OptionsAndMissingData) {
    Extraction e;
    // The second triangle has a corner outside the positions: it is dropped whole.
    e.document = geometryDocument(R"(<triangles count="2" material="nothing-bound">
        <input semantic="VERTEX" source="#v" offset="0"/><p>1 2 3 4 5 99</p></triangles>)");
    ASSERT_NE(e.document, nullptr);
    auto* geometry = elementById<CEl_Geometry>(*e.document, "g");
    e.records.resize(1);
    e.records[0].name = "Plain";
    e.options.exportNormals = true;
    MeshExtractionContext context{e.options, e.decisions, e.log.diagnostics, e.placed, 1};
    ASSERT_TRUE(extractMesh(*geometry, 0, e.records, e.nodeRecordIndices, {}, nullptr, context));
    // One message at the first corner without a normal; the export of normals is off from then on.
    EXPECT_EQ(e.log.text(), "Disabling the export of normals as mesh 'Plain' has none.\n\n");
    EXPECT_TRUE(e.decisions.normalsDropped);
    EXPECT_TRUE(e.options.exportNormals);  // the options themselves are left as given
    EXPECT_EQ(e.records[0].kind, NodeRecordMesh);
    EXPECT_EQ(e.records[0].materialIndex, -1);
    EXPECT_EQ(e.records[0].mesh.positions.size(), 3u);
    EXPECT_EQ(e.records[0].mesh.triangles.size(), 1u);
    EXPECT_EQ(e.records[0].mesh.positions[0], (std::array<float, 3>{1, 0, 0}));
    EXPECT_EQ(e.records[0].mesh.triangles[0].normals, (std::array<int32_t, 3>{-1, -1, -1}));

    Extraction empty;
    empty.document = geometryDocument("");
    empty.records.resize(1);
    empty.records[0].name = "Empty";
    MeshExtractionContext emptyContext{empty.options, empty.decisions, empty.log.diagnostics, empty.placed, 1};
    EXPECT_FALSE(extractMesh(*elementById<CEl_Geometry>(*empty.document, "g"), 0, empty.records,
                             empty.nodeRecordIndices, {}, nullptr, emptyContext));
    EXPECT_EQ(empty.log.text(), "Error: No supported geometry data found for mesh \"Empty\".\n\n");
}

}  // namespace
