// Geometry sort: reorders triangles into batches of at most `vertexLimit` distinct vertices and
// `triangleLimit` triangles, grown from neighbouring triangles that share vertices, so that a
// small post-transform vertex cache sees repeated indices close together. Optionally renumbers
// the vertices in order of first use.
#pragma once

#include <cstdint>
#include <span>

namespace zum {

enum GeometrySortFlags : uint32_t {
    SortReorderTriangles = 1u << 0,  // set: reorder the triangles
    SortKeepVertexOrder = 1u << 1,   // clear: renumber vertices in first-use order
};

constexpr uint32_t kSortVertexLimit = 32;
constexpr uint32_t kSortTriangleLimit = 64;

// `indices` holds 3 x triangleCount entries below vertexCount; `vertices` holds vertexCount
// records of `vertexStride` bytes (only touched when renumbering). Every input triangle comes
// out exactly once with its corners in their input order. Limits outside 4..32 vertices and
// 1..64 triangles are clamped into that range. Returns false (and changes nothing) when an
// index is out of range or the buffers are too small.
bool geometrySort(std::span<uint8_t> vertices, std::span<uint16_t> indices, uint32_t vertexStride,
                  uint32_t vertexCount, uint32_t triangleCount, uint32_t vertexLimit, uint32_t triangleLimit,
                  uint32_t flags);

}  // namespace zum
