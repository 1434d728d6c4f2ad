// Triangle stripper: reorders an indexed triangle list so that consecutive triangles form long
// strips. Every triangle keeps its winding; the result is still a plain list, which the later
// list-to-strip conversion (listToStrips) turns into the fewest strips.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zum {

constexpr int32_t kNoTriangle = -1;

// Neighbours of every triangle: slot e is the triangle across edge e (0 K->L, 1 L->M, 2 M->K),
// or kNoTriangle; backSlot[e] is the slot of that neighbour which points back across the same
// edge. Only consistently wound neighbours are linked (the neighbour holds the reversed edge).
struct TriangleAdjacency {
    std::vector<std::array<int32_t, 3>> neighbours;
    std::vector<std::array<uint8_t, 3>> backSlot;
};

// Links each triangle j, edge by edge, with the earliest triangle k < j that holds the reversed
// edge in a still free slot (slots tested 0, 1, 2). Near-linear: sorted edge table.
// `indices` holds 3 x triangleCount entries.
TriangleAdjacency findTriangleNeighbours(std::span<const uint16_t> indices, uint32_t triangleCount);

struct TriangleStrips {
    std::vector<uint16_t> indices;  // triangleCount + 2 x count entries, strips back to back
    std::vector<uint32_t> lengths;  // triangles per strip
    uint32_t count = 0;
};

// Work limits of each attempt's improvement passes, in units that do not depend on the machine
// (so the result does not either). Small meshes never reach them; the defaults keep the passes
// of a 65k-triangle mesh to a few seconds whatever its shape.
struct StripBudget {
    size_t trianglePasses = 250000;  // passes x triangles
    uint64_t walkSteps = 12000000;   // triangles attached by the trials' walks
};

// The best of five seeded attempts (fewest strips; the first attempt wins ties).
// Deterministic: the same input always gives the same strips.
TriangleStrips buildStrips(std::span<const uint16_t> indices, uint32_t triangleCount);
TriangleStrips buildStrips(std::span<const uint16_t> indices, uint32_t triangleCount, const StripBudget& budget);

// Rewrites the first 3 x triangleCount entries of `indices` as the strips of buildStrips,
// written back as triangles: strip s0 s1 s2 ... gives (s_t, s_t+1, s_t+2) for even t and
// (s_t+1, s_t, s_t+2) for odd t, so each triangle keeps its source winding.
void stripTriangles(std::span<uint16_t> indices, uint32_t triangleCount);

}  // namespace zum
