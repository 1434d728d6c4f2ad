// Small meshes and checks shared by the geometry-algorithm tests.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace triangle_checks {

using Triangle = std::array<uint16_t, 3>;

// Each triangle rotated to start at its smallest corner (winding kept), then sorted: two lists
// hold the same triangles with the same windings exactly when these are equal.
inline std::vector<Triangle> canonicalTriangles(std::span<const uint16_t> indices, size_t triangleCount) {
    std::vector<Triangle> triangles;
    for (size_t t = 0; t < triangleCount; ++t) {
        Triangle best{};
        for (int r = 0; r < 3; ++r) {
            const Triangle rotated{indices[t * 3 + size_t(r)], indices[t * 3 + size_t(r + 1) % 3],
                                   indices[t * 3 + size_t(r + 2) % 3]};
            if (r == 0 || rotated < best) best = rotated;
        }
        triangles.push_back(best);
    }
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}

// A grid of w x h quads, two triangles each, wound consistently; vertices row by row.
inline std::vector<uint16_t> gridTriangles(uint32_t w, uint32_t h) {
    std::vector<uint16_t> indices;
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            const uint16_t a = uint16_t(y * (w + 1) + x), b = uint16_t(a + 1);
            const uint16_t c = uint16_t(a + w + 1), d = uint16_t(c + 1);
            indices.insert(indices.end(), {a, b, c, c, b, d});
        }
    }
    return indices;
}

// Deterministic generator for the property tests (no dependence on the standard library's
// distributions, which differ between implementations).
struct TestRandom {
    uint64_t state;
    uint32_t next(uint32_t bound) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t((state >> 33) % bound);
    }
};

// Shuffles the triangle order and rotates each triangle's corners (winding kept).
inline void shuffleTriangles(std::vector<uint16_t>& indices, TestRandom& random) {
    const size_t count = indices.size() / 3;
    for (size_t i = count; i > 1; --i) {
        const size_t j = random.next(uint32_t(i));
        for (int c = 0; c < 3; ++c) std::swap(indices[(i - 1) * 3 + size_t(c)], indices[j * 3 + size_t(c)]);
    }
    for (size_t t = 0; t < count; ++t) {
        std::rotate(indices.begin() + std::ptrdiff_t(t * 3),
                    indices.begin() + std::ptrdiff_t(t * 3 + random.next(3)),
                    indices.begin() + std::ptrdiff_t(t * 3 + 3));
    }
}

// Random meshes of the kinds the algorithms must survive: shuffled grids with some windings
// flipped, and soups over few vertices with duplicate and degenerate triangles.
inline std::vector<uint16_t> randomMesh(TestRandom& random, uint32_t kind) {
    std::vector<uint16_t> indices;
    if (kind % 2 == 0) {
        indices = gridTriangles(2 + random.next(12), 1 + random.next(12));
        for (size_t t = 0; t < indices.size() / 3; ++t) {
            if (random.next(8) == 0) std::swap(indices[t * 3 + 1], indices[t * 3 + 2]);
        }
        shuffleTriangles(indices, random);
    } else {
        const uint32_t vertices = 3 + random.next(20);
        const uint32_t triangles = 1 + random.next(120);
        for (uint32_t t = 0; t < triangles; ++t) {
            for (int c = 0; c < 3; ++c) indices.push_back(uint16_t(random.next(vertices)));
        }
    }
    return indices;
}

}  // namespace triangle_checks
