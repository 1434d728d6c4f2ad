/*
 * Checks that zum::geometrySort groups triangles that share vertices into small batches without
 * losing, adding or rotating a triangle. Most tests go through sorted(), which reorders triangles
 * but keeps vertex numbers, so input and output can be compared directly as multisets.
 * greedyBatchCount() measures the grouping independently of the sort. The renumbering of vertices
 * and the refusal of bad input are tested by calling geometrySort itself.
 */
#include "scenelib/geometry_sort.h"

#include <gtest/gtest.h>

#include <set>

#include "support/triangle_checks.h"

namespace {

using namespace triangle_checks;

// Keeping the vertex order leaves the original numbers in the output, which the comparisons rely
// on, and lets sorted() pass an empty vertex block with stride 0.
constexpr uint32_t kReorderOnly = zum::SortReorderTriangles | zum::SortKeepVertexOrder;

// Gives the highest index plus one, the smallest count that makes the list valid; an empty list
// gives 0.
uint32_t vertexCountOf(const std::vector<uint16_t>& indices) {
    uint32_t count = 0;
    for (uint16_t i : indices) count = std::max(count, uint32_t(i) + 1);
    return count;
}

std::vector<uint16_t> sorted(std::vector<uint16_t> indices, uint32_t flags = kReorderOnly) {
    std::vector<uint8_t> vertices;
    EXPECT_TRUE(zum::geometrySort(vertices, indices, 0, vertexCountOf(indices), uint32_t(indices.size() / 3),
                                  zum::kSortVertexLimit, zum::kSortTriangleLimit, flags));
    return indices;
}

// Corners must come out exactly as they went in: same triangles, same rotation.
std::multiset<Triangle> asTriangles(const std::vector<uint16_t>& indices) {
    std::multiset<Triangle> triangles;
    for (size_t t = 0; t < indices.size() / 3; ++t) {
        triangles.insert({indices[t * 3], indices[t * 3 + 1], indices[t * 3 + 2]});
    }
    return triangles;
}

// The output in runs of at most 64 triangles touching at most 32 vertices, cut greedily.
uint32_t greedyBatchCount(const std::vector<uint16_t>& indices) {
    uint32_t batches = 0;
    std::set<uint16_t> vertices;
    size_t triangles = 0;
    for (size_t t = 0; t < indices.size() / 3; ++t) {
        std::set<uint16_t> grown = vertices;
        grown.insert(&indices[t * 3], &indices[t * 3 + 3]);
        // A new run starts at the first triangle, when this triangle would bring in a 33rd vertex,
        // or when the run already holds 64. The triangle then opens the new run with only its own
        // corners.
        if (batches == 0 || grown.size() > 32 || triangles == 64) {
            ++batches;
            grown = std::set<uint16_t>(&indices[t * 3], &indices[t * 3 + 3]);
            triangles = 0;
        }
        vertices = grown;
        ++triangles;
    }
    return batches;
}

TEST(GeometrySort, OneTriangleUnchanged) {
    EXPECT_EQ(sorted({4, 1, 2}), (std::vector<uint16_t>{4, 1, 2}));
}

// Pieces of 4, 6 and 20 vertices (and one of 3) fit one 32-vertex batch largest first.
TEST(GeometrySort, SmallPiecesPackedLargestFirst) {
    std::vector<uint16_t> indices;
    // A strip of n vertices gives n - 2 triangles, each starting at a different vertex, so the
    // first corner alone identifies a triangle in the check below.
    auto addStrip = [&](uint16_t first, uint16_t vertexCount) {
        for (uint16_t v = first; v + 2 < first + vertexCount; ++v) {
            indices.insert(indices.end(), {v, uint16_t(v + 1), uint16_t(v + 2)});
        }
    };
    addStrip(0, 4);
    addStrip(4, 3);
    addStrip(7, 6);
    addStrip(13, 20);
    const std::vector<uint16_t> out = sorted(indices);
    EXPECT_EQ(asTriangles(out), asTriangles(indices));
    // First the 20-vertex piece (vertices 13..32), then 6 (7..12), then 4 (0..3); the last
    // piece of 3 no longer fits the room of 2 and starts the next batch.
    std::vector<uint16_t> firstCorners;
    for (size_t t = 0; t < out.size() / 3; ++t) firstCorners.push_back(out[t * 3]);
    // The counts are 18, 4, 2 and 1 triangles. The first three pieces use 20 + 6 + 4 = 30 of the
    // 32 vertices.
    const std::vector<uint16_t> expected{13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30,
                                         7,  8,  9,  10, 0,  1,  4};
    EXPECT_EQ(firstCorners, expected);
}

TEST(GeometrySort, GridComesOutInSmallBatches) {
    const std::vector<uint16_t> grid = gridTriangles(10, 10);  // 200 triangles, 121 vertices
    const std::vector<uint16_t> out = sorted(grid);
    EXPECT_EQ(asTriangles(out), asTriangles(grid));
    // 200 triangles need at least 4 batches; the sort keeps close to that.
    EXPECT_LE(greedyBatchCount(out), 8u);
    EXPECT_GT(greedyBatchCount(grid), greedyBatchCount(out));
}

// Degenerate, duplicated and dense triangles: every one still comes out exactly once.
TEST(GeometrySort, DegenerateAndDenseInputsKeepEveryTriangle) {
    // These are 8 * 7 * 6 = 336 triangles on just 8 vertices, so the limit of 64 triangles is
    // reached and the vertex limit never is.
    std::vector<uint16_t> dense;
    for (uint16_t a = 0; a < 8; ++a) {
        for (uint16_t b = 0; b < 8; ++b) {
            for (uint16_t c = 0; c < 8; ++c) {
                if (a != b && b != c && a != c) dense.insert(dense.end(), {a, b, c});
            }
        }
    }
    std::vector<uint16_t> duplicates;
    // The same three vertices alternate between both windings, so the 200 triangles are two
    // distinct ones, 100 times each, and the multiset has to keep the counts.
    for (int i = 0; i < 100; ++i) duplicates.insert(duplicates.end(), {0, 1, 2, 2, 1, 0});
    const std::vector<std::vector<uint16_t>> cases{
        {0, 0, 1, 1, 2, 3, 5, 5, 5, 2, 3, 4},
        {0, 0, 1, 0, 1, 1},
        dense,
        duplicates,
    };
    for (const auto& input : cases) {
        EXPECT_EQ(asTriangles(sorted(input)), asTriangles(input));
    }
    TestRandom random{5};
    for (uint32_t round = 0; round < 100; ++round) {
        const std::vector<uint16_t> input = randomMesh(random, round);
        const std::vector<uint16_t> out = sorted(input);
        ASSERT_EQ(asTriangles(out), asTriangles(input)) << "round " << round;
        // Sorting the same input again must give the same order, not just the same triangles.
        ASSERT_EQ(sorted(input), out) << "round " << round;
    }
}

TEST(GeometrySort, RenumbersVerticesInFirstUseOrder) {
    std::vector<uint16_t> indices{7, 3, 5, 5, 3, 1};
    std::vector<uint8_t> vertices(8 * 2);
    for (uint8_t v = 0; v < 8; ++v) vertices[v * 2] = vertices[v * 2 + 1] = v;
    // With no flags the vertices are renumbered as the triangles first use them: 7, 3, 5, 1 become
    // 0, 1, 2, 3. Both bytes of a record hold its old number, so the block shows where each record
    // went.
    ASSERT_TRUE(zum::geometrySort(vertices, indices, 2, 8, 2, 32, 64, 0u));
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(vertices[0], 7);
    EXPECT_EQ(vertices[2], 3);
    EXPECT_EQ(vertices[4], 5);
    EXPECT_EQ(vertices[6], 1);
    EXPECT_EQ(vertices[8], 0);  // unused vertices follow in their old order
}

TEST(GeometrySort, RefusesIndicesOutsideTheVertices) {
    std::vector<uint16_t> indices{0, 1, 9};
    std::vector<uint8_t> vertices;
    EXPECT_FALSE(zum::geometrySort(vertices, indices, 0, 3, 1, 32, 64, kReorderOnly));
    // With 10 vertices index 9 is valid, but two triangles need six indices and the list has
    // three.
    EXPECT_FALSE(zum::geometrySort(vertices, indices, 0, 10, 2, 32, 64, kReorderOnly));  // list too short
}

}  // namespace
