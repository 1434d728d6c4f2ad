// Nearest point on a set of triangles: a bounding-volume tree over the triangles, so that
// a query visits a few leaves instead of every triangle.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "obj_mesh.h"

namespace bench {

// Squared distance from p to the nearest point of triangle (a, b, c) (Ericson, "Real-Time
// Collision Detection", 5.1.5); degenerate triangles are handled as segments or points.
double squaredDistanceToTriangle(const Point& p, const Point& a, const Point& b, const Point& c);

class TriangleTree {
public:
    // Keeps its own copy of the corners of `triangles` (indices into `vertices`).
    TriangleTree(std::span<const Point> vertices, std::span<const std::array<uint32_t, 3>> triangles);

    // Distance from p to the nearest point on any triangle; infinity with no triangles.
    double nearestDistance(const Point& p) const;

private:
    struct Box {
        Point lo, hi;
    };
    struct Node {
        Box box;
        uint32_t first = 0;  // leaf: first triangle; inner: the left child (right = first + 1)
        uint32_t count = 0;  // triangles in a leaf, 0 for an inner node
    };

    void build(uint32_t at, uint32_t first, uint32_t count);
    static double squaredDistanceToBox(const Point& p, const Box& box);

    std::vector<std::array<Point, 3>> corners_;
    std::vector<Node> nodes_;
};

}  // namespace bench
