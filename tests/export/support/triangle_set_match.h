// Compares two lists of world-space triangles as sets: order-free, corners taken in turn with
// the winding kept, so a converter may reorder triangles and rotate their corners but not flip,
// move or lose them.
#pragma once

#include <cstddef>
#include <vector>

#include "blender_reference.h"

struct TriangleSetMatch {
    size_t expectedCount = 0;
    size_t actualCount = 0;
    // Largest distance from a triangle of either list to its nearest triangle of the other: the
    // distance of two triangles is the largest corner distance under the best corner rotation.
    // Infinite when either list is empty and the other is not.
    double worst = 0;
};

TriangleSetMatch matchTriangleSets(const std::vector<PosedTriangle>& expected,
                                   const std::vector<PosedTriangle>& actual);

// Length of the diagonal of the box around every corner (0 for no triangles).
double boundingDiagonal(const std::vector<PosedTriangle>& triangles);
