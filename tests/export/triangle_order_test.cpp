/*
 * Checks the reordering of a mesh's triangles and vertices, and the processing that combines it
 * with strips, bone batches and influence trimming. Test meshes store each vertex's original
 * number as its x position, so a vertex can still be identified after renumbering. Index lists are
 * read back and compared as sorted triangle lists, which ignores triangle order but not the
 * corners. The processing tests also compare the complete log text, so an extra message fails
 * them.
 */
#include "export/triangle_order.h"

#include <gtest/gtest.h>
#include <meshoptimizer.h>

#include <map>
#include <string>

#include "scenelib/mesh_layout.h"
#include "scenelib/vertex_types.h"
#include "../scenelib/support/triangle_checks.h"

namespace {

using namespace triangle_checks;

// An interleaved mesh whose vertex v sits at (v, 0, 0): positions show where each record went.
zum::ZumMesh makeMesh(const std::vector<uint16_t>& indices, uint32_t vertexCount) {
    zum::ZumMesh mesh;
    mesh.numVertices = vertexCount;
    mesh.numFaces = uint32_t(indices.size() / 3);
    // Three floats take 12 bytes per vertex; the buffer starts zeroed and is filled by the loop
    // below.
    mesh.positions = {zum::VertexFloat, 3, 12, std::vector<uint8_t>(size_t(vertexCount) * 12), 0};
    for (uint32_t v = 0; v < vertexCount; ++v) {
        zum::ElementValues values{};
        // Floats hold these small whole numbers exactly, so tests may compare positions with
        // EXPECT_EQ and convert them back to vertex numbers.
        values[0] = float(v);
        zum::encodeElement(&mesh.positions.data[size_t(v) * 12], zum::VertexFloat, 3, values);
    }
    zum::setFaces(mesh, indices);
    zum::toggleInterleave(mesh, 1);
    return mesh;
}

// Reads through the accessor rather than the raw face bytes, so the tests do not depend on how the
// indices are stored. Narrowing loses nothing for meshes built from 16-bit lists.
std::vector<uint16_t> faces(const zum::ZumMesh& mesh) {
    std::vector<uint16_t> out(zum::faceIndexCount(mesh));
    for (size_t i = 0; i < out.size(); ++i) out[i] = uint16_t(zum::faceIndex(mesh, uint32_t(i)));
    return out;
}

float positionX(const zum::ZumMesh& mesh, uint32_t vertex) { return zum::readElement(mesh, mesh.positions, vertex)[0]; }

// Highest index plus one, so unused vertices below it count too: {2, 0, 5} needs 6. An empty list
// gives 0.
uint32_t vertexCountOf(const std::vector<uint16_t>& indices) {
    uint32_t count = 0;
    for (uint16_t i : indices) count = std::max(count, uint32_t(i) + 1);
    return count;
}

// `first` and `count` are in triangles, not indices. Sorting removes the triangle order, while the
// corners inside each triangle stay as stored, so even a rotated triangle makes the comparison
// fail.
std::vector<Triangle> exactTriangles(const std::vector<uint16_t>& indices, size_t first, size_t count) {
    std::vector<Triangle> out;
    for (size_t t = first; t < first + count; ++t) out.push_back({indices[t * 3], indices[t * 3 + 1], indices[t * 3 + 2]});
    std::sort(out.begin(), out.end());
    return out;
}

// The comparison for orders that may rotate corners. The span starts at index first * 3, as each
// triangle has three indices.
std::vector<Triangle> woundTriangles(const std::vector<uint16_t>& indices, size_t first, size_t count) {
    return canonicalTriangles(std::span<const uint16_t>(indices).subspan(first * 3), count);
}

// Every order keeps exactly the input triangles: the geometry sort and the cache order keep
// each triangle's corners as they were, the strip order may rotate them but keeps the winding.
// The same input always gives the same output.
TEST(TriangleOrder, EveryOrderKeepsTheTrianglesDeterministically) {
    // A fixed seed gives the same meshes on each run, so a failing round can be repeated.
    TestRandom random{17};
    for (uint32_t round = 0; round < 40; ++round) {
        const std::vector<uint16_t> input = randomMesh(random, round);
        const uint32_t vertexCount = vertexCountOf(input);
        const size_t triangles = input.size() / 3;
        for (int32_t order : {TriSortNone, TriSortGeometry, TriSortCache, TriSortStrip}) {
            SCOPED_TRACE("round " + std::to_string(round) + " order " + std::to_string(order));
            zum::ZumMesh mesh = makeMesh(input, vertexCount);
            OrderMeshTriangles(mesh, order);
            const std::vector<uint16_t> out = faces(mesh);
            // Without sorting even the sequence of triangles must be unchanged, which is stricter
            // than the set comparison below.
            if (order == TriSortNone) {
                EXPECT_EQ(out, input);
            }
            if (order == TriSortStrip) {
                EXPECT_EQ(woundTriangles(out, 0, triangles), woundTriangles(input, 0, triangles));
            } else {
                EXPECT_EQ(exactTriangles(out, 0, triangles), exactTriangles(input, 0, triangles));
            }
            // Built again from the input, because the first mesh has already been reordered and
            // would be a different starting point.
            zum::ZumMesh again = makeMesh(input, vertexCount);
            OrderMeshTriangles(again, order);
            EXPECT_EQ(faces(again), out);
        }
    }
}

TEST(TriangleOrder, CacheOrderOfOneTriangleIsUnchanged) {
    // The triangle does not begin with its smallest index, so a rotation to 0, 1, 2 would be
    // noticed.
    zum::ZumMesh mesh = makeMesh({2, 0, 1}, 3);
    OrderMeshTriangles(mesh, TriSortCache);
    EXPECT_EQ(faces(mesh), (std::vector<uint16_t>{2, 0, 1}));
}

// A shuffled grid comes back with fewer cache misses from both cache-minded orders.
TEST(TriangleOrder, CacheOrdersImproveAShuffledGrid) {
    TestRandom random{2};
    std::vector<uint16_t> grid = gridTriangles(30, 30);
    shuffleTriangles(grid, random);
    // A grid of 30 by 30 cells has 31 vertices along each side, 961 in all.
    const uint32_t vertexCount = 31 * 31;
    // Average cache misses per triangle, simulated with a 16-entry vertex cache; lower is better.
    // The indices are widened first because the call is given unsigned int data.
    auto acmr = [&](const std::vector<uint16_t>& indices) {
        const std::vector<unsigned int> wide(indices.begin(), indices.end());
        return meshopt_analyzeVertexCache(wide.data(), wide.size(), vertexCount, 16, 0, 0).acmr;
    };
    const float before = acmr(grid);
    for (int32_t order : {TriSortGeometry, TriSortCache}) {
        zum::ZumMesh mesh = makeMesh(grid, vertexCount);
        OrderMeshTriangles(mesh, order);
        // Less than 0.6 of the misses before sorting, so a token improvement does not pass.
        EXPECT_LT(acmr(faces(mesh)), before * 0.6f) << "order " << order;
    }
}

// With two bone batches each order works inside each batch: no triangle crosses the border
// and firstTriangles still marks where each batch starts.
TEST(TriangleOrder, OrdersStayInsideBoneBatches) {
    TestRandom random{8};
    std::vector<uint16_t> input = gridTriangles(8, 8);
    shuffleTriangles(input, random);
    // The 8 by 8 grid has 128 triangles over 81 vertices. The border at 50 leaves batches of 50
    // and 78 triangles, so code that assumed equal halves would fail.
    const size_t triangles = input.size() / 3, split = 50;
    for (int32_t order : {TriSortGeometry, TriSortCache, TriSortStrip}) {
        SCOPED_TRACE(order);
        zum::ZumMesh mesh = makeMesh(input, 81);
        // The first batch has bones 1 and 2, the second 3 and 4. They start at triangles 0 and 50.
        mesh.boneBatches = {{1, 2, 3, 4}, {2, 2}, {0, int32_t(split)}, 2, 2};
        OrderMeshTriangles(mesh, order);
        const std::vector<uint16_t> out = faces(mesh);
        // The strip order may rotate corners, so the rotation-tolerant comparison serves all three
        // orders here.
        EXPECT_EQ(woundTriangles(out, 0, split), woundTriangles(input, 0, split));
        EXPECT_EQ(woundTriangles(out, split, triangles - split), woundTriangles(input, split, triangles - split));
        EXPECT_EQ(mesh.boneBatches.firstTriangles, (std::vector<int32_t>{0, int32_t(split)}));
    }
}

TEST(TriangleOrder, VertexSortFollowsFirstUse) {
    // Vertices are numbered as the index list first meets them: 7 becomes 0, 3 becomes 1, 5
    // becomes 2 and 1 becomes 3. The second triangle 5, 3, 1 therefore reads 2, 1, 3.
    zum::ZumMesh mesh = makeMesh({7, 3, 5, 5, 3, 1}, 8);
    SortMeshVertices(mesh);
    EXPECT_EQ(faces(mesh), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(mesh.numVertices, 8u);
    const float expected[] = {7, 3, 5, 1, 0, 2, 4, 6};  // unused vertices keep their order at the end
    for (uint32_t v = 0; v < 8; ++v) EXPECT_EQ(positionX(mesh, v), expected[v]) << v;
}

// Each test gets its own fixture object and so starts with an empty log.
class GenD : public ::testing::Test {
protected:
    std::string log() const { return diagnostics.joined(); }
    Diagnostics diagnostics;
};

TEST_F(GenD, StripsWithoutIndicesGiveOneVertexPerStripIndex) {
    ExportOptionsRecord options;
    options.triangleSort = TriSortStrip;
    options.primitiveType = 1;
    options.indexed = false;
    options.boneLimit = 0;
    // Four by three cells give 5 * 4 = 20 vertices and 12 * 2 = 24 triangles.
    zum::ZumMesh mesh = makeMesh(gridTriangles(4, 3), 20);
    ASSERT_TRUE(processMeshGenD(mesh, options, false, "row", diagnostics));
    uint32_t stripIndices = 0;
    // A strip of n triangles takes n + 2 indices, and stripLengths counts triangles. Without an
    // index list every one of those indices becomes a vertex of its own, so the sum must equal the
    // vertex count.
    for (uint32_t length : mesh.stripLengths) stripIndices += length + 2;
    EXPECT_FALSE(mesh.stripLengths.empty());
    EXPECT_EQ(mesh.numVertices, stripIndices);
    EXPECT_TRUE(mesh.faces.data.empty());
    // The face count still gives the triangles of the grid, although the face data is empty.
    EXPECT_EQ(mesh.numFaces, 24u);
}

TEST_F(GenD, MoreThanFourInfluencesFail) {
    ExportOptionsRecord options;
    zum::ZumMesh mesh;
    // The component count alone triggers the failure; the mesh needs no vertices or weights for
    // it.
    mesh.boneIndices.components = 5;
    EXPECT_FALSE(processMeshGenD(mesh, options, false, "row", diagnostics));
    EXPECT_EQ(log(), "A maximum of four bones may be used per vertex.\n\n");
}

// A row of four quads: bones 1 (bottom) and 2 (top) on the left half, 3 and 4 on the right,
// the middle column unweighted.
zum::ZumMesh skinnedRow() {
    const std::vector<uint16_t> indices = gridTriangles(4, 1);  // 8 triangles, vertices 0..9
    zum::ZumMesh mesh;
    mesh.numVertices = 10;
    mesh.numFaces = 8;
    mesh.positions = {zum::VertexFloat, 3, 12, std::vector<uint8_t>(120), 0};
    mesh.boneIndices = {zum::VertexInt, 1, 4, std::vector<uint8_t>(40), 0};
    mesh.boneWeights = {zum::VertexFloat, 1, 4, std::vector<uint8_t>(40), 0};
    for (uint32_t v = 0; v < 10; ++v) {
        // Vertices run along the bottom row, 0 to 4, then the top, 5 to 9. Vertex 6 is thus column
        // 1, row 1.
        const uint32_t column = v % 5;
        zum::ElementValues values{};
        values[0] = float(v);
        zum::encodeElement(&mesh.positions.data[v * 12], zum::VertexFloat, 3, values);
        // Vertex 6 gets bone 1 + 1 = 2 and vertex 8, in column 3, gets 3 + 1 = 4. The middle
        // column has weight 0, so the triangles on either side can use it without needing another
        // bone.
        values[0] = column < 2 ? float(1 + v / 5) : column > 2 ? float(3 + v / 5) : 0.0f;
        zum::encodeElement(&mesh.boneIndices.data[v * 4], zum::VertexInt, 1, values);
        values[0] = column == 2 ? 0.0f : 1.0f;
        zum::encodeElement(&mesh.boneWeights.data[v * 4], zum::VertexFloat, 1, values);
    }
    zum::setFaces(mesh, indices);
    zum::toggleInterleave(mesh, 1);
    return mesh;
}

// Limit 2: two batches, ordered inside each, slots in the bone-index stream.
TEST_F(GenD, BoneBatchesThenOrderPerBatch) {
    zum::ZumMesh mesh = skinnedRow();
    ExportOptionsRecord options;
    options.boneLimit = 2;
    options.triangleSort = TriSortGeometry;
    options.sortVertices = true;
    ASSERT_TRUE(processMeshGenD(mesh, options, false, "row", diagnostics)) << log();
    EXPECT_EQ(mesh.boneBatches.count, 2);
    EXPECT_EQ(mesh.boneBatches.batches, (std::vector<int32_t>{1, 2, 3, 4}));
    // Each half of the row holds two quads, so the second batch starts at triangle 4.
    EXPECT_EQ(mesh.boneBatches.firstTriangles, (std::vector<int32_t>{0, 4}));
    const std::vector<uint16_t> out = faces(mesh);
    for (uint32_t t = 0; t < 8; ++t) {
        for (int c = 0; c < 3; ++c) {
            const uint16_t v = out[t * 3 + size_t(c)];
            // Sorting has renumbered the vertices, so x is used to recover the original number and
            // from it the column.
            const auto source = uint32_t(positionX(mesh, v));
            // The middle column, 2, belongs to the triangles of both halves and is allowed in
            // either batch.
            EXPECT_TRUE(t < 4 ? source % 5 <= 2 : source % 5 >= 2) << "triangle " << t;
            const float bone = zum::readElement(mesh, mesh.boneIndices, v)[0];
            // The stream now holds a slot within the batch, 0 or 1, instead of the bone number 1
            // to 4.
            EXPECT_LT(bone, 2.0f);
        }
    }
    EXPECT_EQ(log(), "");
}

TEST_F(GenD, TriangleOverTheBoneLimitFails) {
    // Every vertex has one bone: trimming cannot help, and says which mesh failed and why.
    for (bool trim : {false, true}) {
        // The log is compared as a whole, so messages from the previous pass must go first.
        diagnostics = Diagnostics();
        // Every triangle of the row touches both bottom and top vertices, and so two bones on
        // whichever half it lies.
        zum::ZumMesh mesh = skinnedRow();
        ExportOptionsRecord options;
        options.boneLimit = 1;
        options.trimInfluences = trim;
        EXPECT_FALSE(processMeshGenD(mesh, options, false, "row", diagnostics));
        EXPECT_EQ(log(),
                  "Bone batch generation failed: a triangle of mesh row needs 2 bones, more than the limit of 1.\n"
                  "Bone batch generation failed!\n")
            << "trim " << trim;
        EXPECT_EQ(mesh.boneBatches.count, 0);
    }
}

// Two triangles of four bones each (one of them light on every vertex) over one shared edge.
zum::ZumMesh fourBoneQuad() {
    zum::ZumMesh mesh;
    mesh.numVertices = 4;
    mesh.numFaces = 2;
    mesh.positions = {zum::VertexFloat, 3, 12, std::vector<uint8_t>(48), 0};
    mesh.boneIndices = {zum::VertexInt, 2, 8, std::vector<uint8_t>(32), 0};
    mesh.boneWeights = {zum::VertexFloat, 2, 8, std::vector<uint8_t>(32), 0};
    // Triangle 0, 1, 2 refers to bones 1, 2, 3, 5 and 6, and triangle 0, 2, 3 to bones 1, 3, 4, 5
    // and 6. The second bone of each vertex is the light one, at 0.1.
    const float bones[4][2] = {{1, 5}, {2, 5}, {3, 6}, {4, 6}};
    for (uint32_t v = 0; v < 4; ++v) {
        zum::ElementValues values{};
        values[0] = float(v);
        zum::encodeElement(&mesh.positions.data[v * 12], zum::VertexFloat, 3, values);
        values = {bones[v][0], bones[v][1]};
        zum::encodeElement(&mesh.boneIndices.data[v * 8], zum::VertexInt, 2, values);
        values = {0.9f, 0.1f};
        zum::encodeElement(&mesh.boneWeights.data[v * 8], zum::VertexFloat, 2, values);
    }
    const std::vector<uint16_t> indices{0, 1, 2, 0, 2, 3};
    zum::setFaces(mesh, indices);
    zum::toggleInterleave(mesh, 1);
    return mesh;
}

TEST_F(GenD, TrimmedInfluencesLetTheMeshBatch) {
    zum::ZumMesh mesh = fourBoneQuad();
    ExportOptionsRecord options;
    // Five bones per triangle exceed this limit, but the three heavy ones alone fit it exactly.
    options.boneLimit = 3;
    EXPECT_FALSE(processMeshGenD(mesh, options, false, "quad", diagnostics));
    EXPECT_EQ(log(),
              "Bone batch generation failed: a triangle of mesh quad needs 5 bones, more than the limit of 3.\n"
              "Bone batch generation failed!\n");

    // Bones 5 and 6 go from the first triangle's vertices (0, 1, 2), then bone 6 from vertex 3:
    // four weights in all, each vertex left with its one heavy bone.
    diagnostics = Diagnostics();
    // Built afresh so that the second run starts from the untrimmed weights, whatever the failed
    // run did to the mesh.
    mesh = fourBoneQuad();
    options.trimInfluences = true;
    ASSERT_TRUE(processMeshGenD(mesh, options, false, "quad", diagnostics));
    EXPECT_EQ(log(),
              "Warning: Dropping the lightest bone weights of mesh quad (4 in all) so that every triangle fits the bone "
              "limit of 3.\n");
    // The heavy bones are 1, 2, 3 for one triangle and 1, 3, 4 for the other. Together that is
    // four, over the limit, so they cannot share a batch.
    EXPECT_EQ(mesh.boneBatches.count, 2);
    for (uint32_t v = 0; v < mesh.numVertices; ++v) {
        const zum::ElementValues weights = zum::readElement(mesh, mesh.boneWeights, v);
        // The remaining weight of 0.9 is scaled back to 1, which may round; the dropped one must
        // be exactly 0.
        EXPECT_FLOAT_EQ(weights[0], 1.0f) << v;
        EXPECT_EQ(weights[1], 0.0f) << v;
    }
}

}  // namespace
