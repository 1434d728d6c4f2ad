#include "scenelib/tri_strip.h"

#include <gtest/gtest.h>

#include "support/triangle_checks.h"

namespace {

using namespace triangle_checks;

// Strips as the list-to-strip conversion finds them: a triangle continues the strip when it
// starts with the edge the strip's parity expects.
bool continuesStrip(const uint16_t* p, const uint16_t* q, uint32_t length) {
    return length % 2 == 1 ? (q[0] == p[2] && q[1] == p[1]) : (q[0] == p[0] && q[1] == p[2]);
}

uint32_t countListStrips(const std::vector<uint16_t>& indices) {
    uint32_t strips = 0, length = 0;
    const uint16_t* p = nullptr;
    for (size_t t = 0; t < indices.size() / 3; ++t) {
        const uint16_t* q = &indices[t * 3];
        if (length == 0 || !continuesStrip(p, q, length)) {
            ++strips;
            length = 0;
        }
        ++length;
        p = q;
    }
    return strips;
}

struct SmallCase {
    const char* name;
    std::vector<uint16_t> input;
    uint32_t strips;
};

// Which end a two-triangle strip starts from is up to the random passes; the strip count, the
// triangles and their windings are not.
TEST(TriStrip, SmallMeshes) {
    const SmallCase cases[] = {
        {"single triangle", {0, 1, 2}, 1},
        {"shared edge 1-2", {0, 1, 2, 2, 1, 3}, 1},
        {"opposite winding", {0, 1, 2, 1, 2, 3}, 2},
        {"quad and a far triangle", {0, 1, 2, 2, 1, 3, 7, 8, 9}, 2},
    };
    for (const SmallCase& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t count = uint32_t(c.input.size() / 3);
        const zum::TriangleStrips strips = zum::buildStrips(c.input, count);
        EXPECT_EQ(strips.count, c.strips);
        std::vector<uint16_t> indices = c.input;
        zum::stripTriangles(indices, count);
        EXPECT_EQ(canonicalTriangles(indices, count), canonicalTriangles(c.input, count));
        EXPECT_EQ(countListStrips(indices), c.strips);
    }
    std::vector<uint16_t> single{0, 1, 2};
    zum::stripTriangles(single, 1);
    EXPECT_EQ(single, (std::vector<uint16_t>{0, 1, 2}));
}

TEST(TriStrip, OppositeWindingIsNoNeighbour) {
    const std::vector<uint16_t> indices{0, 1, 2, 1, 2, 3};
    const zum::TriangleAdjacency adjacency = zum::findTriangleNeighbours(indices, 2);
    for (const auto& slots : adjacency.neighbours) {
        for (int32_t n : slots) EXPECT_EQ(n, zum::kNoTriangle);
    }
}

TEST(TriStrip, FastAdjacencyMatchesQuadraticSearch) {
    TestRandom random{7};
    for (uint32_t round = 0; round < 200; ++round) {
        const std::vector<uint16_t> indices = randomMesh(random, round);
        const uint32_t count = uint32_t(indices.size() / 3);
        const zum::TriangleAdjacency fast = zum::findTriangleNeighbours(indices, count);
        const zum::TriangleAdjacency plain = zum::findTriangleNeighboursQuadratic(indices, count);
        ASSERT_EQ(fast.neighbours, plain.neighbours) << "round " << round;
        ASSERT_EQ(fast.backSlot, plain.backSlot) << "round " << round;
    }
}

// Inside each strip buildStrips reports, the written triangles continue one another by the
// list-to-strip rule.
bool stripsContinue(const std::vector<uint16_t>& indices, const std::vector<uint32_t>& lengths) {
    size_t t = 0;
    for (uint32_t length : lengths) {
        for (uint32_t k = 1; k < length; ++k) {
            if (!continuesStrip(&indices[(t + k - 1) * 3], &indices[(t + k) * 3], k)) return false;
        }
        t += length;
    }
    return t * 3 == indices.size();
}

// The written list keeps every triangle and winding, holds the strips buildStrips counted in
// that order, and a second run gives the same bytes.
TEST(TriStrip, RandomMeshesKeepTrianglesAndStrips) {
    TestRandom random{11};
    for (uint32_t round = 0; round < 200; ++round) {
        const std::vector<uint16_t> input = randomMesh(random, round);
        const uint32_t count = uint32_t(input.size() / 3);
        std::vector<uint16_t> once = input;
        zum::stripTriangles(once, count);
        ASSERT_EQ(canonicalTriangles(once, count), canonicalTriangles(input, count)) << "round " << round;
        const zum::TriangleStrips strips = zum::buildStrips(input, count);
        ASSERT_EQ(strips.indices.size(), count + 2 * size_t(strips.count));
        ASSERT_TRUE(stripsContinue(once, strips.lengths)) << "round " << round;
        std::vector<uint16_t> twice = input;
        zum::stripTriangles(twice, count);
        ASSERT_EQ(once, twice);
    }
}

TEST(TriStrip, GridBecomesFewStrips) {
    TestRandom random{3};
    std::vector<uint16_t> indices = gridTriangles(16, 16);
    shuffleTriangles(indices, random);
    const zum::TriangleStrips strips = zum::buildStrips(indices, uint32_t(indices.size() / 3));
    // 512 triangles: a strip per row would be 16; anything near that is a working stripper.
    EXPECT_LE(strips.count, 24u);
}

}  // namespace
