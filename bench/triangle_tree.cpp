/*
 * Answers nearest-point queries over a fixed set of triangles. The constructor copies the corners
 * and build() sorts them into a binary tree of boxes, where each leaf covers a contiguous range of
 * corners_. nearestDistance() walks that tree with its own stack, skips boxes that cannot beat the
 * best distance so far and measures the triangles in the remaining leaves. Distances stay squared
 * until the final square root.
 */
#include "triangle_tree.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace bench {

namespace {

Point sub(const Point& a, const Point& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const Point& a, const Point& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double squaredLength(const Point& a) { return dot(a, a); }

double squaredDistanceToSegment(const Point& p, const Point& a, const Point& b) {
    const Point ab = sub(b, a);
    const double length = squaredLength(ab);
    // t is where p projects onto the line, as a fraction of ab, clamped to the segment: from a = 0
    // to b = 10, p = 12 gives 1.2 and so the end b. A segment of zero length takes t = 0, which
    // avoids dividing by zero and measures to a.
    const double t = length > 0 ? std::clamp(dot(sub(p, a), ab) / length, 0.0, 1.0) : 0.0;
    return squaredLength(sub(p, {a[0] + t * ab[0], a[1] + t * ab[1], a[2] + t * ab[2]}));
}

constexpr uint32_t kLeafSize = 4;

}  // namespace

double squaredDistanceToTriangle(const Point& p, const Point& a, const Point& b, const Point& c) {
    const Point ab = sub(b, a), ac = sub(c, a), ap = sub(p, a);
    const Point normal = {ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2], ab[0] * ac[1] - ab[1] * ac[0]};
    // Without a normal the plane distance below would divide by zero. The three sides together
    // cover a triangle collapsed to a line or a point.
    if (squaredLength(normal) == 0) {
        return std::min({squaredDistanceToSegment(p, a, b), squaredDistanceToSegment(p, b, c),
                         squaredDistanceToSegment(p, c, a)});
    }
    // Voronoi regions of the vertices, then the edges, then the face.
    const double d1 = dot(ab, ap), d2 = dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return squaredLength(ap);
    const Point bp = sub(p, b);
    const double d3 = dot(ab, bp), d4 = dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return squaredLength(bp);
    // vc, and likewise vb and va below, is proportional to the barycentric weight of the named
    // corner. When it is not positive, p projects onto or beyond the opposite side, here ab; the
    // signs of d1 and d3 then confirm that p lies between the ends of that side.
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return squaredDistanceToSegment(p, a, b);
    const Point cp = sub(p, c);
    const double d5 = dot(ab, cp), d6 = dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return squaredLength(cp);
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return squaredDistanceToSegment(p, a, c);
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return squaredDistanceToSegment(p, b, c);
    // Inside the face: the distance to the plane.
    const double height = dot(ap, normal);
    // The normal is not of unit length, so the dot product is the height times that length. For
    // (0,0,0), (2,0,0), (0,2,0) the normal is (0,0,4); p = (0.5,0.5,3) gives 12, and 144 / 16 = 9,
    // the square of 3.
    return height * height / squaredLength(normal);
}

TriangleTree::TriangleTree(std::span<const Point> vertices, std::span<const std::array<uint32_t, 3>> triangles) {
    corners_.reserve(triangles.size());
    for (const auto& t : triangles) corners_.push_back({vertices[t[0]], vertices[t[1]], vertices[t[2]]});
    if (!corners_.empty()) {
        // Only an estimate: the tree can outgrow it, so build() addresses nodes by index and not
        // by reference.
        nodes_.reserve(2 * corners_.size() / kLeafSize + 2);
        nodes_.emplace_back();
        build(0, 0, static_cast<uint32_t>(corners_.size()));
    }
}

// Fills node `at` over triangles [first, first + count), splitting at the median along the
// longest axis of the triangles' centres. Children are allocated side by side.
void TriangleTree::build(uint32_t at, uint32_t first, uint32_t count) {
    // Seeding from the first triangle requires count to be at least 1.
    Box box{corners_[first][0], corners_[first][0]};
    Box centres{box};
    for (uint32_t i = first; i < first + count; ++i) {
        Point centre{};
        for (const Point& c : corners_[i]) {
            for (int a = 0; a < 3; ++a) {
                box.lo[a] = std::min(box.lo[a], c[a]);
                box.hi[a] = std::max(box.hi[a], c[a]);
                centre[a] += c[a] / 3;
            }
        }
        for (int a = 0; a < 3; ++a) {
            centres.lo[a] = std::min(centres.lo[a], centre[a]);
            centres.hi[a] = std::max(centres.hi[a], centre[a]);
        }
    }
    nodes_[at].box = box;
    if (count <= kLeafSize) {
        nodes_[at].first = first;
        nodes_[at].count = count;
        return;
    }
    int axis = 0;
    for (int a = 1; a < 3; ++a)
        if (centres.hi[a] - centres.lo[a] > centres.hi[axis] - centres.lo[axis]) axis = a;
    // More than kLeafSize triangles remain here, so both halves are non-empty: 9 splits into 4 and
    // 5. Splitting by count also ends the recursion when all centres coincide.
    const uint32_t half = count / 2;
    // The sum of the three corners orders triangles as their centre would, without the division by
    // 3.
    auto centreOf = [axis](const std::array<Point, 3>& t) { return t[0][axis] + t[1][axis] + t[2][axis]; };
    std::nth_element(corners_.begin() + first, corners_.begin() + first + half, corners_.begin() + first + count,
                     [&](const auto& x, const auto& y) { return centreOf(x) < centreOf(y); });
    const uint32_t left = static_cast<uint32_t>(nodes_.size());
    nodes_[at].first = left;
    nodes_[at].count = 0;
    // Both children are appended before either is built, because the recursion adds nodes of its
    // own and the right child must stay at left + 1. The resize may move the nodes.
    nodes_.resize(nodes_.size() + 2);
    build(left, first, half);
    build(left + 1, first + half, count - half);
}

double TriangleTree::squaredDistanceToBox(const Point& p, const Box& box) {
    double d = 0;
    for (int a = 0; a < 3; ++a) {
        // For a box from 2 to 5, p = 1 gives 1, p = 7 gives 2 and p = 3 gives 0, so a point inside
        // the box is at distance 0.
        const double outside = std::max({box.lo[a] - p[a], 0.0, p[a] - box.hi[a]});
        d += outside * outside;
    }
    return d;
}

double TriangleTree::nearestDistance(const Point& p) const {
    double best = std::numeric_limits<double>::infinity();
    if (nodes_.empty()) return best;
    std::vector<uint32_t> stack{0};
    while (!stack.empty()) {
        const Node& node = nodes_[stack.back()];
        stack.pop_back();
        // The box distance is a lower bound for what the box holds. Testing on removal from the
        // stack uses the best found since the node was pushed.
        if (squaredDistanceToBox(p, node.box) >= best) continue;
        if (node.count > 0) {
            for (uint32_t i = node.first; i < node.first + node.count; ++i)
                best = std::min(best, squaredDistanceToTriangle(p, corners_[i][0], corners_[i][1], corners_[i][2]));
            continue;
        }
        // Visit the nearer child first so that the farther one is more often pruned.
        uint32_t nearer = node.first, farther = node.first + 1;
        if (squaredDistanceToBox(p, nodes_[farther].box) < squaredDistanceToBox(p, nodes_[nearer].box))
            std::swap(nearer, farther);
        // The last node pushed is the first one popped, so the nearer child goes on second.
        stack.push_back(farther);
        stack.push_back(nearer);
    }
    return std::sqrt(best);
}

}  // namespace bench
