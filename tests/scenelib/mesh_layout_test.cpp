/*
 * Checks the operations that rearrange a mesh's vertex and index storage, running each on a small
 * hand-built mesh and comparing the result with values worked out by hand. stream() makes
 * attribute data with recognisable bytes, quad() a two-triangle mesh whose positions give away the
 * vertex number, and faceList() turns packed indices back into plain numbers. The operations
 * change the mesh in place, so several tests copy it first and compare elements through
 * readElement, which hides whether the storage is tight or interleaved.
 */
#include "scenelib/mesh_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "scenelib/vertex_types.h"

namespace zum {
namespace {

// The bytes count up from the seed and wrap at 256, so streams with different seeds can be told
// apart after their bytes move: seed 50 with three one-component UByte4 vertices gives 50 to 61.
// The stride is the tight one, element size times components.
VertexStream stream(uint32_t type, uint32_t components, uint32_t vertices, uint8_t seed) {
    VertexStream s;
    s.type = type;
    s.components = components;
    s.stride = vertexTypeSize(type) * components;
    s.data.resize(size_t(vertices) * s.stride);
    for (size_t i = 0; i < s.data.size(); ++i) s.data[i] = static_cast<uint8_t>(seed + i);
    return s;
}

// Quad: four vertices, two triangles; positions are (v, 10v, 100v).
ZumMesh quad() {
    ZumMesh mesh;
    mesh.numVertices = 4;
    mesh.numFaces = 2;
    setFaces(mesh, std::vector<uint16_t>{0, 1, 2, 2, 1, 3});
    // This call only provides the size and stride, since the loop overwrites every byte. Vertex 2
    // becomes (2, 20, 200), so a single component read back tells which vertex it came from.
    mesh.positions = stream(VertexFloat, 3, 4, 0);
    for (uint32_t v = 0; v < 4; ++v) {
        ElementValues p{};
        p[0] = float(v), p[1] = 10.0f * v, p[2] = 100.0f * v;
        writeElement(mesh, mesh.positions, v, p);
    }
    return mesh;
}

// The count comes from faceIndexCount and not from numFaces * 3, so the helper reads strips too:
// three chained triangles give five indices, not nine.
std::vector<uint32_t> faceList(const ZumMesh& mesh) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < faceIndexCount(mesh); ++i) out.push_back(faceIndex(mesh, i));
    return out;
}

TEST(MeshLayout, InterleaveOrdersBySizeClassAndPads) {
    struct Row {
        bool withShortNormals;
        uint32_t alignment;
        uint32_t record;
        uint32_t normalOffset;
    };
    // Positions, colours and uvw take 12 + 4 + 8 = 24 bytes; three short normals add 6 and go
    // last. The 30 bytes round up to 32 at alignment 4, and alignment 0 means no padding, just as
    // 1 does.
    const Row rows[] = {{false, 1, 24, 0}, {true, 4, 32, 24}, {true, 1, 30, 24}, {true, 0, 30, 24}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.alignment);
        ZumMesh mesh;
        mesh.numVertices = 3;
        mesh.positions = stream(VertexFloat, 3, 3, 1);
        mesh.colours = stream(VertexUByte4, 1, 3, 50);
        mesh.uvw.push_back(stream(VertexFloat, 2, 3, 90));
        if (row.withShortNormals) mesh.normals = stream(VertexShortN, 3, 3, 150);
        const ZumMesh before = mesh;

        toggleInterleave(mesh, row.alignment);
        ASSERT_TRUE(mesh.isInterleaved());
        EXPECT_EQ(mesh.interleaved.size(), 3u * row.record);
        EXPECT_EQ(mesh.positions.offset, 0u);
        EXPECT_EQ(mesh.colours.offset, 12u);
        EXPECT_EQ(mesh.uvw[0].offset, 16u);
        if (row.withShortNormals) {
            EXPECT_EQ(mesh.normals.offset, row.normalOffset);
        }
        EXPECT_EQ(mesh.positions.stride, row.record);
        EXPECT_TRUE(mesh.positions.data.empty());
        EXPECT_EQ(mesh.tangents.stride, 0u);  // absent streams untouched
        // Padding at the end of each record is zero.
        for (uint32_t v = 0; v < 3; ++v)
            for (uint32_t b = row.withShortNormals ? 30 : 24; b < row.record; ++b)
                EXPECT_EQ(mesh.interleaved[v * row.record + b], 0);
        // Element access is the same either way.
        EXPECT_EQ(readElement(mesh, mesh.uvw[0], 2), readElement(before, before.uvw[0], 2));

        // The second toggle splits the records again. Tight streams have no padding, so the
        // alignment of 7 must leave no trace, and the bytes must equal those of the copy.
        toggleInterleave(mesh, 7);
        EXPECT_FALSE(mesh.isInterleaved());
        EXPECT_EQ(mesh.positions.data, before.positions.data);
        EXPECT_EQ(mesh.colours.data, before.colours.data);
        EXPECT_EQ(mesh.uvw[0].data, before.uvw[0].data);
        EXPECT_EQ(mesh.normals.data, before.normals.data);
        EXPECT_EQ(mesh.colours.stride, 4u);
    }
}

TEST(MeshLayout, InterleaveWithoutVerticesDoesNothing) {
    ZumMesh mesh;
    // The stream has a type and a stride but no bytes; the toggle must not replace the stride of
    // 12 with a record size.
    mesh.positions = stream(VertexFloat, 3, 0, 0);
    toggleInterleave(mesh, 4);
    EXPECT_FALSE(mesh.isInterleaved());
    EXPECT_EQ(mesh.positions.stride, 12u);
}

TEST(MeshLayout, DeindexCopiesVerticesInFaceOrder) {
    ZumMesh mesh = quad();
    // Without this step deindex would leave the mesh alone. Two triangles of three corners then
    // give six vertices, with the shared vertices 1 and 2 stored twice.
    toggleInterleave(mesh, 1);
    deindex(mesh);
    EXPECT_EQ(mesh.numVertices, 6u);
    EXPECT_EQ(mesh.numFaces, 2u);
    EXPECT_TRUE(mesh.faces.data.empty());
    EXPECT_EQ(mesh.faces.components, 0u);
    // The x of a quad vertex is its old number, so the expected values are simply the old index
    // list.
    const float expected[] = {0, 1, 2, 2, 1, 3};
    for (uint32_t v = 0; v < 6; ++v) EXPECT_EQ(readElement(mesh, mesh.positions, v)[0], expected[v]);

    ZumMesh tight = quad();  // only interleaved meshes are de-indexed
    deindex(tight);
    EXPECT_EQ(tight.numVertices, 4u);
}

TEST(MeshLayout, ListToStrips) {
    struct Row {
        std::vector<uint16_t> list;
        std::vector<int32_t> firstTriangles;  // bone batches, empty = none
        std::vector<uint32_t> strips;
        std::vector<uint32_t> lengths;
    };
    // Lengths count triangles, and a strip of n triangles takes n + 2 indices. In the first row 0
    // 1 2 opens the strip, then 2 1 3 and 2 3 4 add one index each, giving five indices for a
    // length of 3.
    const Row rows[] = {
        {{0, 1, 2, 2, 1, 3, 2, 3, 4}, {}, {0, 1, 2, 3, 4}, {3}},
        {{0, 1, 2, 3, 4, 5}, {}, {0, 1, 2, 3, 4, 5}, {1, 1}},
        // The same chain split by a batch boundary starts a new strip.
        {{5, 6, 7, 7, 6, 8, 7, 8, 9}, {0, 2}, {5, 6, 7, 8, 7, 8, 9}, {2, 1}},
        // Odd position: (p2, p1) must lead; (p1, p2) does not continue.
        {{0, 1, 2, 1, 2, 3}, {}, {0, 1, 2, 1, 2, 3}, {1, 1}},
    };
    for (const Row& row : rows) {
        ZumMesh mesh;
        mesh.numFaces = static_cast<uint32_t>(row.list.size() / 3);
        setFaces(mesh, row.list);
        if (!row.firstTriangles.empty()) {
            mesh.boneBatches.count = static_cast<int32_t>(row.firstTriangles.size());
            mesh.boneBatches.firstTriangles = row.firstTriangles;
        }
        listToStrips(mesh);
        EXPECT_EQ(mesh.stripLengths, row.lengths);
        EXPECT_EQ(faceList(mesh), row.strips);
        EXPECT_EQ(mesh.faces.data.size(), 2 * row.strips.size());
    }
}

TEST(MeshLayout, PermuteCornersFlipsWinding) {
    ZumMesh mesh = quad();
    // Each argument names the old corner that the new corner takes, so 0, 2, 1 turns (2, 1, 3)
    // into (2, 3, 1). The later call works on that result; 1, 2, 0 is a cyclic shift, which keeps
    // the winding.
    permuteCorners(mesh, 0, 2, 1);
    EXPECT_EQ(faceList(mesh), (std::vector<uint32_t>{0, 2, 1, 2, 3, 1}));
    permuteCorners(mesh, 1, 2, 0);
    EXPECT_EQ(faceList(mesh), (std::vector<uint32_t>{2, 1, 0, 3, 1, 2}));
}

TEST(MeshLayout, ApplyVertexRemapMovesStreamsAndFaces) {
    for (bool interleaved : {false, true}) {
        SCOPED_TRACE(interleaved);
        ZumMesh mesh = quad();
        mesh.colours = stream(VertexUByte4, 1, 4, 200);
        const ZumMesh before = mesh;
        if (interleaved) toggleInterleave(mesh, 4);
        // Reverse the order and drop nothing.
        const uint32_t remap[] = {3, 2, 1, 0};
        // The table is indexed by old vertex and holds the new slot, so old vertex v is read back
        // at 3 - v. Faces go through the same table and keep joining the same positions.
        applyVertexRemap(mesh, remap, 4);
        EXPECT_EQ(faceList(mesh), (std::vector<uint32_t>{3, 2, 1, 1, 2, 0}));
        for (uint32_t v = 0; v < 4; ++v) {
            EXPECT_EQ(readElement(mesh, mesh.positions, 3 - v), readElement(before, before.positions, v));
            EXPECT_EQ(readElement(mesh, mesh.colours, 3 - v), readElement(before, before.colours, v));
        }
    }

    // Welding: vertices 1 and 3 merge; vertex 2 is dropped from a mesh that no longer uses it.
    ZumMesh mesh = quad();
    setFaces(mesh, std::vector<uint16_t>{0, 1, 3, 3, 1, 0});
    // Slot 1 is claimed by vertices 1 and 3, and the lower one supplies the data. Triangle (0, 1,
    // 3) becomes (0, 1, 1) and stays in the list: collapsed faces are not removed.
    const uint32_t weld[] = {0, 1, kDropVertex, 1};
    applyVertexRemap(mesh, weld, 2);
    EXPECT_EQ(mesh.numVertices, 2u);
    EXPECT_EQ(mesh.positions.data.size(), 24u);
    EXPECT_EQ(readElement(mesh, mesh.positions, 1)[0], 1);  // the first old vertex of the slot
    EXPECT_EQ(faceList(mesh), (std::vector<uint32_t>{0, 1, 1, 1, 1, 0}));
}

TEST(MeshLayout, GatherVerticesDuplicates) {
    ZumMesh mesh = quad();
    // This table runs the other way from a remap: the index is the new slot, the value the old
    // vertex. Face indices are not rewritten, and they still fit here because the first four slots
    // keep their vertices.
    const uint32_t sources[] = {0, 1, 2, 3, 1, 99};
    gatherVertices(mesh, sources);
    EXPECT_EQ(mesh.numVertices, 6u);
    EXPECT_EQ(readElement(mesh, mesh.positions, 4)[1], 10);
    EXPECT_EQ(readElement(mesh, mesh.positions, 5)[2], 0);  // outside the old vertices: zeroed
    EXPECT_EQ(faceList(mesh), (std::vector<uint32_t>{0, 1, 2, 2, 1, 3}));
}

}  // namespace
}  // namespace zum
