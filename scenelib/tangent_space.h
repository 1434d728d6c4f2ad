// Tangent-space generation: a tangent and a binormal for every vertex of an indexed triangle mesh
// from its positions, normals and first texture-coordinate channel. The frames proposed by the
// triangles meeting at a vertex are averaged where they agree and split into separate vertices
// where their dot products fall below a threshold.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace zum {

enum class TangentResult : int { Ok = 0, Failed = 1, TooManyVertices = 2 };

// The exporter's log text for a failed result; empty for Ok.
[[nodiscard]] const char* tangentResultText(TangentResult result);

using Vec3 = std::array<float, 3>;

struct TangentFrame {
    Vec3 tangent{};
    Vec3 binormal{};
};

// The frame proposed at corner 0 of a triangle whose corners are listed from that corner:
// normal n, positions p0..p2, texture coordinates t0..t2 (only u and v are read). Zero vectors
// when the normal is zero or u does not change over the triangle.
[[nodiscard]] TangentFrame cornerTangentFrame(const Vec3& n, const Vec3& p0, const Vec3& p1, const Vec3& p2,
                                              const Vec3& t0, const Vec3& t1, const Vec3& t2);

// Where one vertex element lies inside an interleaved vertex record.
struct ElementSlot {
    uint32_t offset = 0;
    uint32_t type = 0;        // VertexDataType
    uint32_t components = 3;  // values stored; missing ones read as 0 (texture v, z)
};

struct TangentLayout {
    ElementSlot position;
    ElementSlot normal;
    ElementSlot texCoord;  // u and v are read
    ElementSlot tangent;   // written with 3 components
    ElementSlot binormal;  // written with 3 components
};

// On Ok: `newVertices` holds `newVertexCount` records of `stride` bytes (a copy of its source
// record with tangent and binormal filled, one per group of agreeing frames, in source-vertex
// order) and the first 3 x triangleCount entries of `indices` refer to them. Otherwise the
// outputs are empty and `indices` is unchanged. Failed: a triangle with a repeated corner, a
// vertex in more than 32 triangles, more than 3 x vertexCount output vertices, or an index /
// layout outside the vertex block. TooManyVertices: more than 65536 output vertices.
[[nodiscard]] TangentResult generateTangentSpace(uint32_t& newVertexCount, std::vector<uint8_t>& newVertices,
                                                 std::span<uint16_t> indices, uint32_t vertexCount,
                                                 std::span<const uint8_t> vertices, uint32_t stride,
                                                 const TangentLayout& layout, uint32_t triangleCount,
                                                 float splitThreshold);

}  // namespace zum
