// Polygon triangulation: triangles that cover one polygon of a mesh exactly, also when it is
// concave or has holes. A polygon that the fan around its first corner covers (every convex
// one) keeps that fan; any other is ear-clipped in the plane of its Newell normal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zum {

enum class Triangulation : int {
    Fan = 0,          // the fan covers the outline (convex ones), or it has no plane
    EarClipping = 1,  // ear clipping covered the polygon
    // The polygon crosses itself (or took more work than allowed): no set of triangles covers it
    // exactly, and the outline's fan stands in, as before.
    NotSimple = 2,
};

// Work allowed per corner before ear clipping gives up for a fan, in units that do not depend
// on the machine: one visit of a corner or one look at a corner in the search grid.
inline constexpr uint64_t kEarClippingWorkPerCorner = 256;

// Polygons with more corners than this get no triangles: their indices would not fit.
inline constexpr size_t kMaxPolygonCorners = size_t(1) << 30;

// Triangulates one polygon. `points` holds the outline's corners in order, then the corners of
// each hole; `holeStarts` says where each hole begins (ascending; a hole runs to the next start
// or to the end). Appends the triangles to `triangles` as indices into `points`, 3 per
// triangle, each wound like the outline. An outline of n corners without holes that the fan
// (0, i, i + 1), 1 <= i < n - 1, covers keeps that fan (every convex one, and concave ones that
// no fan triangle turns against), and so does any polygon that is degenerate or crosses itself.
// Every other polygon gets ear-clipped in the plane of its Newell normal, its holes joined to
// the outline by bridges first (D. Eberly, "Triangulation by Ear Clipping"): n - 2 triangles
// plus 2 per hole. Holes of fewer than 3 corners, and holes outside the outline, are left out;
// an outline of fewer than 3 corners gets no triangles. Runs in about linear time for ordinary
// polygons and never above kEarClippingWorkPerCorner per corner.
Triangulation triangulatePolygon(std::span<const std::array<float, 3>> points, std::span<const uint32_t> holeStarts,
                                 std::vector<uint32_t>& triangles);

}  // namespace zum
