#include "scenelib/tri_strip.h"

#include <gtest/gtest.h>

#include "support/tri_strip_reference.h"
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
        const zum::TriangleAdjacency plain = tri_strip_reference::findTriangleNeighboursQuadratic(indices, count);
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

// Meshes that exercise the stripper's search: plain and shuffled grids, grids with holes cut
// (inner boundaries), closed bands (zig-zag walks that cycle), and soups with duplicate and
// degenerate triangles.
std::vector<uint16_t> searchMesh(TestRandom& random, uint32_t kind) {
    switch (kind % 5) {
        case 0:
            return randomMesh(random, kind);  // shuffled grid with flipped windings, or a soup
        case 1: {
            std::vector<uint16_t> grid = gridTriangles(1 + random.next(18), 1 + random.next(18));
            if (random.next(2) == 0) shuffleTriangles(grid, random);
            return grid;
        }
        case 2: {
            const std::vector<uint16_t> grid = gridTriangles(4 + random.next(14), 4 + random.next(14));
            std::vector<uint16_t> holed;
            for (size_t t = 0; t < grid.size() / 3; ++t) {
                if (random.next(6) != 0) holed.insert(holed.end(), grid.begin() + std::ptrdiff_t(t * 3), grid.begin() + std::ptrdiff_t(t * 3 + 3));
            }
            if (holed.empty()) holed = {0, 1, 2};
            shuffleTriangles(holed, random);
            return holed;
        }
        case 3: {
            // A band closed around a cylinder: the last column's vertices are the first column's.
            const uint32_t w = 3 + random.next(20), h = 1 + random.next(20);
            std::vector<uint16_t> band = gridTriangles(w, h);
            for (uint16_t& v : band) {
                if (v % (w + 1) == w) v = uint16_t(v - w);
            }
            if (random.next(2) == 0) shuffleTriangles(band, random);
            return band;
        }
        default: {
            // A grid with duplicated and degenerate triangles mixed in.
            std::vector<uint16_t> grid = gridTriangles(2 + random.next(15), 2 + random.next(15));
            const size_t count = grid.size() / 3;
            for (uint32_t extra = random.next(12); extra > 0; --extra) {
                const size_t t = random.next(uint32_t(count));
                const uint16_t a = grid[t * 3], b = grid[t * 3 + 1], c = grid[t * 3 + 2];
                switch (random.next(3)) {
                    case 0: grid.insert(grid.end(), {a, b, c}); break;
                    case 1: grid.insert(grid.end(), {a, a, b}); break;
                    default: grid.insert(grid.end(), {c, b, a}); break;
                }
            }
            shuffleTriangles(grid, random);
            return grid;
        }
    }
}

// A grid whose quads take pseudo-random diagonals: the zig-zag walks wander across it and the
// trials run long, which is what the work budget is there for.
std::vector<uint16_t> irregularGrid(uint32_t side, TestRandom& random) {
    std::vector<uint16_t> indices;
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            const uint16_t a = uint16_t(y * (side + 1) + x), b = uint16_t(a + 1);
            const uint16_t c = uint16_t(a + side + 1), d = uint16_t(c + 1);
            if (random.next(2) == 0)
                indices.insert(indices.end(), {a, b, c, c, b, d});
            else
                indices.insert(indices.end(), {a, b, d, a, d, c});
        }
    }
    return indices;
}

// The strips written back as triangles, as stripTriangles does.
std::vector<uint16_t> stripsAsTriangles(const zum::TriangleStrips& strips) {
    std::vector<uint16_t> triangles;
    size_t read = 0;
    for (uint32_t length : strips.lengths) {
        for (uint32_t t = 0; t < length; ++t) {
            const uint16_t* s = &strips.indices[read + t];
            if (t % 2 == 0)
                triangles.insert(triangles.end(), {s[0], s[1], s[2]});
            else
                triangles.insert(triangles.end(), {s[1], s[0], s[2]});
        }
        read += length + 2;
    }
    return triangles;
}

// Stopping the improvement passes anywhere, even before the first trial, still leaves every
// triangle once with its winding, in strips that continue one another, and the same result on
// every run.
TEST(TriStrip, WorkBudgetLeavesAValidStripOrder) {
    TestRandom random{5};
    const std::vector<uint16_t> input = irregularGrid(40, random);
    const uint32_t count = uint32_t(input.size() / 3);
    const zum::TriangleStrips full = zum::buildStrips(input, count);
    for (uint64_t steps : {uint64_t(0), uint64_t(1), uint64_t(700), uint64_t(20000)}) {
        SCOPED_TRACE(steps);
        zum::StripBudget budget;
        budget.walkSteps = steps;
        const zum::TriangleStrips strips = zum::buildStrips(input, count, budget);
        ASSERT_EQ(strips.indices.size(), count + 2 * size_t(strips.count));
        const std::vector<uint16_t> triangles = stripsAsTriangles(strips);
        ASSERT_EQ(canonicalTriangles(triangles, count), canonicalTriangles(input, count));
        EXPECT_TRUE(stripsContinue(triangles, strips.lengths));
        EXPECT_GE(strips.count, full.count);
        const zum::TriangleStrips again = zum::buildStrips(input, count, budget);
        EXPECT_EQ(again.indices, strips.indices);
        if (steps == 0) {
            EXPECT_GT(strips.count, full.count);  // the passes did not run
        }
    }
}

// The stripper's exact output is part of what exported files hold: the fast search must write
// the same strips, byte for byte, as the plain search it replaced.
TEST(TriStrip, SameStripsAsReferenceSearch) {
    TestRandom random{2024};
    for (uint32_t round = 0; round < 400; ++round) {
        const std::vector<uint16_t> input = searchMesh(random, round);
        const uint32_t count = uint32_t(input.size() / 3);
        const zum::TriangleStrips fast = zum::buildStrips(input, count);
        const zum::TriangleStrips plain = tri_strip_reference::buildStrips(input, count);
        ASSERT_EQ(fast.count, plain.count) << "round " << round;
        ASSERT_EQ(fast.lengths, plain.lengths) << "round " << round;
        ASSERT_EQ(fast.indices, plain.indices) << "round " << round;
        std::vector<uint16_t> fastList = input, plainList = input;
        zum::stripTriangles(fastList, count);
        tri_strip_reference::stripTriangles(plainList, count);
        ASSERT_EQ(fastList, plainList) << "round " << round;
    }
}

}  // namespace
