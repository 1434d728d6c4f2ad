/*
 * Measures how far two triangle lists are apart by pairing each triangle with its nearest in the
 * other list, in both directions, and keeping the largest distance found. The cost grows with the
 * product of the list sizes.
 */
#include "triangle_set_match.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

double distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

double triangleDistance(const PosedTriangle& a, const PosedTriangle& b) {
    double best = std::numeric_limits<double>::infinity();
    // Tries only the three rotations of b. A flipped triangle is no rotation of the original, so
    // its distance stays above zero unless corners coincide.
    for (size_t shift = 0; shift < 3; ++shift) {
        double worstCorner = 0;
        for (size_t i = 0; i < 3; ++i) worstCorner = std::max(worstCorner, distance(a[i], b[(i + shift) % 3]));
        best = std::min(best, worstCorner);
    }
    return best;
}

// Largest distance from a triangle of `from` to its nearest triangle of `to`.
double oneWay(const std::vector<PosedTriangle>& from, const std::vector<PosedTriangle>& to) {
    // An empty `from` gives 0, an empty `to` with something in `from` gives infinity.
    double worst = 0;
    for (const PosedTriangle& a : from) {
        double nearest = std::numeric_limits<double>::infinity();
        for (const PosedTriangle& b : to) nearest = std::min(nearest, triangleDistance(a, b));
        worst = std::max(worst, nearest);
    }
    return worst;
}

}  // namespace

TriangleSetMatch matchTriangleSets(const std::vector<PosedTriangle>& expected,
                                   const std::vector<PosedTriangle>& actual) {
    // One direction is not enough: a stray triangle in `actual` shows only when searching from
    // `actual`. A duplicate adds no distance and shows only in the counts.
    return {expected.size(), actual.size(), std::max(oneWay(expected, actual), oneWay(actual, expected))};
}

double boundingDiagonal(const std::vector<PosedTriangle>& triangles) {
    if (triangles.empty()) return 0;
    // Starting from a real corner rather than zero keeps the origin out of the box.
    std::array<double, 3> low = triangles[0][0], high = triangles[0][0];
    for (const PosedTriangle& triangle : triangles) {
        for (const auto& corner : triangle) {
            for (size_t axis = 0; axis < 3; ++axis) {
                low[axis] = std::min(low[axis], corner[axis]);
                high[axis] = std::max(high[axis], corner[axis]);
            }
        }
    }
    return distance(low, high);
}
