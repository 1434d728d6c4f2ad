// Corners that repeat a source-index set share description entries: the welded meshes, counts
// and log lines must be what building every corner on its own gives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "collada/collada_loader.h"
#include "collada/geometry.h"
#include "collada/mesh_extraction.h"
#include "export/export_stages.h"
#include "export/mesh_builder.h"
#include "scenelib/math.h"
#include "support/export_test_support.h"

namespace {

// Positions 1 and 4 hold equal values under different indices; position 6 is NaN. Normal 0
// is not unit length, normal 2 is zero. Two texture sets read the same source.
std::unique_ptr<CEl_Collada> GroupDocument(const std::string& group) {
    // `group` is placed inside the mesh after the sources and vertices, so each test writes only
    // its primitive element.
    const std::string xml =
        "<?xml version=\"1.0\"?>\n<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">"
        "<library_geometries><geometry id=\"g\" name=\"G\"><mesh>"
        "<source id=\"pos\"><float_array id=\"pos-a\" count=\"21\">0 0 0 1 0 0 1 1 0 0 1 0 1 0 0 2 2 2 nan 0 0"
        "</float_array><technique_common><accessor source=\"#pos-a\" count=\"7\" stride=\"3\">"
        "<param name=\"X\"/><param name=\"Y\"/><param name=\"Z\"/></accessor></technique_common></source>"
        "<source id=\"nor\"><float_array id=\"nor-a\" count=\"9\">0 0 2 0 1 0 0 0 0</float_array>"
        "<technique_common><accessor source=\"#nor-a\" count=\"3\" stride=\"3\">"
        "<param name=\"X\"/><param name=\"Y\"/><param name=\"Z\"/></accessor></technique_common></source>"
        "<source id=\"uv\"><float_array id=\"uv-a\" count=\"6\">0 0 1 0 0.5 0.5</float_array>"
        "<technique_common><accessor source=\"#uv-a\" count=\"3\" stride=\"2\">"
        "<param name=\"S\"/><param name=\"T\"/></accessor></technique_common></source>"
        "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices>" +
        group + "</mesh></geometry></library_geometries></COLLADA>";
    return parseColladaMemory(xml.data(), xml.size(), "sharing.dae");
}

// Each corner in a <p> list takes three numbers: position, normal and texture coordinate. "3 1 0"
// is position 3, normal 1 and coordinate 0; both texture sets read the same offset.
const std::string kInputs =
    "<input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><input semantic=\"NORMAL\" source=\"#nor\" offset=\"1\"/>"
    "<input semantic=\"TEXCOORD\" source=\"#uv\" offset=\"2\" set=\"0\"/>"
    "<input semantic=\"TEXCOORD\" source=\"#uv\" offset=\"2\" set=\"1\"/>";

// The documents here hold one geometry with one group, so the loop and the first entry pick the
// only choice.
const CEl_Primitive& OnlyGroup(CEl_Collada& document) {
    CEl_Base* geometry = nullptr;
    for (CEl_Base* g : document.registry().list(TypeGeometry)) geometry = g;
    EXPECT_NE(geometry, nullptr);
    return *static_cast<CEl_Geometry*>(geometry)->primitives().at(0);
}

// The description a corner-by-corner extraction gives (Y up, no skin): every corner its own
// entries, normals normalised and dropped from the first corner without one.
CMeshDescription PerCornerDescription(const CEl_Primitive& group, ExportOptionsRecord options) {
    // `options` is a copy: switching normals off below does not reach the caller, which still has
    // to pass them switched on to extractMesh.
    CMeshDescription mesh;
    std::vector<CTexCoordSetDescription> sets;
    int32_t setCount = 0;
    PrimitiveVertex c[3];
    for (int64_t t = 0;; ++t) {
        bool complete = true;
        // Stops at the first corner that cannot be fetched. The triangle is then dropped whole and
        // the loop ends, which also handles a declared count larger than the list.
        for (int k = 0; k < 3 && complete; ++k) complete = group.fetchCorner(3 * t + k, c[k]);
        if (!complete) break;
        if (t == 0) {
            // The number of texture sets is taken once, from the first triangle, and holds for the
            // rest of the group.
            setCount = c[2].texCoordSets;
            sets.resize(static_cast<size_t>(setCount));
        }
        CTriangleDescription tri;
        for (int k = 0; k < 3; ++k) {
            // Once off, normals stay off for every later corner, even one that has a normal. Those
            // stored before remain in the list, so the mesh has to be welded with normals
            // disabled.
            if (options.exportNormals && !c[k].hasNormal) options.exportNormals = false;
            if (options.exportNormals) {
                // Source normal 0 is (0, 0, 2) and is stored as (0, 0, 1).
                const zum::Vector3 n = zum::vectorNormalise({c[k].normal[0], c[k].normal[1], c[k].normal[2]});
                tri.normals[k] = static_cast<int32_t>(mesh.normals.size());
                mesh.normals.push_back({n.x, n.y, n.z});
            }
            for (int32_t s = 0; s < setCount; ++s) sets[s].values.push_back(c[k].texCoords[s]);
            tri.positions[k] = static_cast<int32_t>(mesh.positions.size());
            mesh.positions.push_back(c[k].position);
        }
        mesh.triangles.push_back(tri);
        // Each texture list grows by one entry per corner, just as the positions do, so the
        // position indices fit every set.
        for (CTexCoordSetDescription& set : sets) set.triangles.push_back(tri.positions);
    }
    mesh.texCoordSets = std::move(sets);
    return mesh;
}

template <typename T>
bool SameBytes(const std::vector<T>& a, const std::vector<T>& b) {
    // Bytes are compared so that NaN positions can match, which == would never allow.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

TEST(MeshSharing, RepeatedIndexSetsWeldLikeCornerByCornerValues) {
    struct Case {
        const char* name;
        std::string group;
        size_t triangles;  // triangles the extraction keeps
        size_t positions;  // entries it stores
        bool normals;      // exportNormals still on afterwards
    };
    // Expected entries are the distinct index sets. In "triangles", twelve corners use only five:
    // 0 0 0, 1 0 1, 2 0 2, 3 1 0 and 4 1 1; positions 1 and 4 count separately despite equal
    // values. A polygon with n corners gives n - 2 triangles, so the fans 4, 3 and 5 make 2 + 1 +
    // 3 = 6. In "NaN position" the set 6 0 1 appears three times and is stored three times, for
    // six entries in all.
    const Case cases[] = {
        {"triangles", "<triangles count=\"4\">" + kInputs +
                          "<p>0 0 0 1 0 1 2 0 2  0 0 0 2 0 2 3 1 0  3 1 0 2 0 2 4 1 1  1 0 1 1 0 1 2 0 2</p></triangles>",
         4, 5, true},
        {"polylist fans", "<polylist count=\"3\">" + kInputs +
                              "<vcount>4 3 5</vcount><p>0 0 0 1 0 1 2 0 2 3 1 0  0 0 0 2 0 2 3 1 0"
                              "  5 2 2 0 0 0 1 0 1 2 0 2 3 1 0</p></polylist>",
         6, 5, true},
        {"polygons", "<polygons count=\"2\">" + kInputs +
                         "<p>0 0 0 1 0 1 2 0 2 3 1 0</p><p>3 1 0 2 0 2 1 0 1 0 0 0</p></polygons>",
         4, 4, true},
        // A corner without a normal (-1, then beyond the source) switches normals off there;
        // later corners that repeat earlier sets get none either.
        {"normal -1", "<triangles count=\"3\">" + kInputs +
                          "<p>0 0 0 1 0 1 2 0 2  0 -1 0 2 0 2 3 1 0  0 0 0 1 0 1 2 0 2</p></triangles>",
         3, 5, false},
        {"normal out of range", "<triangles count=\"2\">" + kInputs +
                                    "<p>0 0 0 1 0 1 2 0 2  2 0 2 1 9 1 0 0 0</p></triangles>",
         2, 4, false},
        // A position -1 or beyond the source ends the group at that triangle, as the fetch does.
        {"position -1", "<triangles count=\"3\">" + kInputs +
                            "<p>0 0 0 1 0 1 2 0 2  0 0 0 -1 0 1 2 0 2  0 0 0 1 0 1 2 0 2</p></triangles>",
         1, 3, true},
        {"position out of range", "<triangles count=\"2\">" + kInputs +
                                      "<p>0 0 0 1 0 1 2 0 2  2 0 2 1 0 1 7 0 0</p></triangles>",
         1, 3, true},
        // NaN never equals itself: repeated NaN corners keep their own entries, so the
        // triangle is not taken for degenerate and each corner becomes a vertex.
        {"NaN position", "<triangles count=\"2\">" + kInputs +
                             "<p>0 0 0 6 0 1 2 0 2  6 0 1 6 0 1 1 0 1</p></triangles>",
         2, 6, true},
        // More entries per corner than the group's inputs use are ignored alike.
        {"count beyond the list", "<triangles count=\"99\">" + kInputs + "<p>0 0 0 1 0 1 2 0 2 0 0</p></triangles>",
         1, 3, true},
    };
    for (const Case& c : cases) {
        auto document = GroupDocument(c.group);
        ASSERT_NE(document, nullptr) << c.name;
        const CEl_Primitive& group = OnlyGroup(*document);
        ExportOptionsRecord options;
        options.exportNormals = true;
        options.exportMappingChannels = true;
        const CMeshDescription reference = PerCornerDescription(group, options);

        // extractMesh writes into a record that is already there, so one has to be in place. Its
        // name turns up in the log line checked below.
        std::vector<CNodeDescription> records(1);
        records[0].name = "M";
        std::vector<int32_t> subRecords;
        SceneDecisions decisions;
        LogCapture log;
        SceneRecords placed;
        MeshExtractionContext context{options, decisions, log.diagnostics, placed, 1};
        ASSERT_TRUE(extractMesh(*static_cast<CEl_Geometry*>(document->registry().list(TypeGeometry).front()), 0,
                                records, subRecords, {}, nullptr, context))
            << c.name;
        // The message must appear exactly in the cases that lose their normals, so its absence is
        // tested as well.
        EXPECT_EQ(log.contains("Disabling the export of normals as mesh 'M' has none."), !c.normals) << c.name;
        const CMeshDescription& shared = records[0].mesh;
        EXPECT_EQ(shared.triangles.size(), c.triangles) << c.name;
        EXPECT_EQ(shared.positions.size(), c.positions) << c.name;
        EXPECT_EQ(decisions.normalsDropped, !c.normals) << c.name;
        // Applied only after the extraction, which has to start with normals on. Both welds below
        // then use the same options, and the normals the reference stored before the switch are
        // left out.
        options = applyDecisions(options, decisions);
        ASSERT_EQ(shared.texCoordSets.size(), 2u) << c.name;
        // The second texture set must have an entry for every position too, although it reads the
        // same source as the first.
        EXPECT_EQ(shared.texCoordSets[1].values.size(), shared.positions.size()) << c.name;

        // Entry counts differ between the two descriptions, but welding must bring both to the
        // same vertices in the same order.
        const MeshBuilder welded = BuildMesh(shared, nullptr, options);
        const MeshBuilder expected = BuildMesh(reference, nullptr, options);
        EXPECT_EQ(welded.triangles, expected.triangles) << c.name;
        EXPECT_TRUE(SameBytes(welded.positions, expected.positions)) << c.name;
        EXPECT_TRUE(SameBytes(welded.normals, expected.normals)) << c.name;
        EXPECT_TRUE(SameBytes(welded.uvw, expected.uvw)) << c.name;
    }
}

// Gives every position but one a single influence and lifts it by 10 in y.
class LiftingSkin : public SkinVertexSource {
public:
    // `refused` is the position index that gets no influences; a value no corner uses, such as -5,
    // refuses nothing.
    explicit LiftingSkin(int32_t refused) : refused_(refused) {}
    bool skinVertex(int32_t positionIndex, PrimitiveVertex& corner, std::vector<std::vector<CBoneInfluence>>& vertices,
                    Diagnostics&) override {
        // Counted before the refusal, so `calls` covers every request and not just the successful
        // ones.
        ++calls;
        if (positionIndex == refused_) return false;
        // Moving the corner lets the test see that the extraction stores the skinned position and
        // not the source one.
        corner.position[1] += 10;
        vertices.push_back({{positionIndex, 1.0f}});
        return true;
    }
    int calls = 0;

private:
    int32_t refused_;
};

TEST(MeshSharing, SkinIsReadOncePerSetAndCountedPerCorner) {
    // Nine corners use four distinct index sets: 0 0 0, 1 0 1, 2 0 2 and 3 1 0. Position 2 appears
    // once in each triangle.
    auto document = GroupDocument("<triangles count=\"3\">" + kInputs +
                                  "<p>0 0 0 1 0 1 2 0 2  0 0 0 2 0 2 3 1 0  2 0 2 1 0 1 3 1 0</p></triangles>");
    ASSERT_NE(document, nullptr);
    auto* geometry = static_cast<CEl_Geometry*>(document->registry().list(TypeGeometry).front());
    ExportOptionsRecord options;
    options.exportSkin = true;
    SceneDecisions decisions;
    LogCapture log;
    SceneRecords placed;
    MeshExtractionContext context{options, decisions, log.diagnostics, placed, 1};
    std::vector<int32_t> subRecords;

    // Position 2 has no influences: its three corners are counted, out of all nine.
    std::vector<CNodeDescription> records(1);
    records[0].name = "Partial";
    LiftingSkin partial(2);
    ASSERT_TRUE(extractMesh(*geometry, 0, records, subRecords, {}, &partial, context));
    EXPECT_TRUE(log.contains("Warning: Partial had 3 (out of 9) vertices that are not affected by any bones."));
    // The refused set is asked for once as well, although the warning counts its three corners.
    EXPECT_EQ(partial.calls, 4);
    // One position without influences is enough to discard the skin of the whole mesh.
    EXPECT_TRUE(records[0].skinSets.empty());

    // Full cover: one influence list per stored position, as the mesh stage requires.
    records.assign(1, CNodeDescription{});
    records[0].name = "Full";
    LiftingSkin full(-5);
    ASSERT_TRUE(extractMesh(*geometry, 0, records, subRecords, {}, &full, context));
    EXPECT_EQ(full.calls, 4);
    ASSERT_EQ(records[0].skinSets.size(), 1u);
    EXPECT_EQ(records[0].mesh.positions.size(), 4u);
    EXPECT_EQ(records[0].skinSets[0].vertices.size(), records[0].mesh.positions.size());
    // The source heights are 0 and 1, so lifted ones are 10 and 11; a value below 10 would be a
    // position stored without its skin.
    for (const auto& position : records[0].mesh.positions) EXPECT_GE(position[1], 10.0f);
    // Entries are numbered in the order they are first seen. The third triangle reads 2 0 2, 1 0
    // 1, 3 1 0 and so refers to entries 2, 1 and 3.
    const std::array<int32_t, 3> third{2, 1, 3};
    EXPECT_EQ(records[0].mesh.triangles[2].positions, third);
}

// A grid of quads with one shared entry per grid point, as the extraction stores them.
CMeshDescription GridMesh(int side, float dx) {
    // Makes (side + 1)² points and 2 * side² triangles: side 10 gives 121 and 200. `dx` shifts the
    // grid along x, so two grids are equal only if both arguments are.
    CMeshDescription mesh;
    mesh.normals = {{0, 0, 1}};
    mesh.texCoordSets.resize(1);
    for (int y = 0; y <= side; ++y) {
        for (int x = 0; x <= side; ++x) {
            mesh.positions.push_back({dx + x, float(y), 0});
            mesh.texCoordSets[0].values.push_back({float(x) / side, float(y) / side, 0});
        }
    }
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // A row is side + 1 points long. With side 10, the first quad has a = 0, b = 1, c = 12
            // and d = 11, split along the diagonal from a to c.
            const int a = y * (side + 1) + x, b = a + 1, c = a + side + 2, d = a + side + 1;
            for (const std::array<int32_t, 3>& t : {std::array<int32_t, 3>{a, b, c}, std::array<int32_t, 3>{a, c, d}}) {
                CTriangleDescription tri;
                tri.positions = t;
                tri.normals = {0, 0, 0};
                mesh.triangles.push_back(tri);
                mesh.texCoordSets[0].triangles.push_back(t);
            }
        }
    }
    return mesh;
}

// 23334 triangles whose corners are all different: more than 65535 vertices.
CMeshDescription TooManyVertices() {
    CMeshDescription mesh;
    for (int32_t t = 0; t < 23334; ++t) {
        CTriangleDescription tri;
        for (int k = 0; k < 3; ++k) {
            tri.positions[k] = static_cast<int32_t>(mesh.positions.size());
            // No two positions are equal, so welding cannot bring the 70002 vertices down. The
            // three corners lie on one line, but only coinciding corners make a triangle
            // degenerate here.
            mesh.positions.push_back({float(t), float(k), 1});
        }
        mesh.triangles.push_back(tri);
    }
    return mesh;
}

TEST(MeshSharing, MeshStageLogsSharesAndEmptiesInRecordOrder) {
    CSceneDescription d;
    const char* names[] = {"a", "b", "copyOfA", "badSkin", "huge", "f"};
    for (int32_t i = 0; i < 6; ++i) d.nodes.push_back(MakeRecord(i, NodeRecordMesh, names[i]));
    d.nodes[0].mesh = GridMesh(10, 0);
    d.nodes[1].mesh = GridMesh(10, 100);
    // Same arguments as the first record, so this mesh must be recognised as equal to it and not
    // stored again.
    d.nodes[2].mesh = GridMesh(10, 0);
    d.nodes[3].mesh = GridMesh(8, 200);
    // Three influence lists for a grid of 81 positions: the counts do not match, so the skin must
    // be ignored while the mesh is kept.
    d.nodes[3].skinSets.push_back({"Skin", std::vector<std::vector<CBoneInfluence>>(3)});
    d.nodes[4].mesh = TooManyVertices();
    d.nodes[5].mesh = GridMesh(6, 300);
    const ExportOptionsRecord options;
    std::vector<MeshBuilder> expected;
    // Built before the stage runs, because that empties the records. Record 2 is left out as it
    // shares the first mesh, and the skin of record 3 is not passed as it is to be ignored.
    for (int i : {0, 1, 3, 4, 5}) expected.push_back(BuildMesh(d.nodes[i].mesh, nullptr, options));
    // Entry 3 is "huge", since leaving out the copy moved the later records down by one.
    expected[3].empty();

    ExportWork work;
    LogCapture log;
    BuildMeshes(d, options, work, log.diagnostics);
    const std::vector<std::string> all = log.lines();
    // Only the first eight lines are compared, so whatever the stage logs after the last record is
    // left open.
    const std::vector<std::string> lines(all.begin(), all.begin() + 8);
    // Each name comes in record order with its warning directly behind it. The copy is still
    // named, though it adds no mesh.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "a", "b", "copyOfA", "badSkin",
                         "Warning: Ignoring skinning information as some/all vertices do not have data.", "huge",
                         "Warning: Not exporting mesh data for 'huge' as it has more than 65535 vertices.", "f"}));
    ASSERT_EQ(work.meshes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(work.meshes[i].triangles, expected[i].triangles) << i;
        EXPECT_TRUE(SameBytes(work.meshes[i].positions, expected[i].positions)) << i;
        EXPECT_EQ(work.meshes[i].emptied, expected[i].emptied) << i;
    }
    std::vector<int32_t> meshIndices;
    for (const NodeWork& node : work.nodes) meshIndices.push_back(node.node.index);
    // Six records refer to five meshes: the copy points back to 0, and "huge" keeps an index of
    // its own even though its mesh was emptied.
    EXPECT_EQ(meshIndices, (std::vector<int32_t>{0, 1, 0, 2, 3, 4}));
    // The stage releases the source meshes, so the description cannot be used to build them a
    // second time.
    for (const CNodeDescription& record : d.nodes) EXPECT_TRUE(record.mesh.empty());
}

}  // namespace
