// Mesh layout operations: change how a ZumMesh stores its data without changing what it draws.
// Face indices are unsigned 16-bit (type VertexUShort, stride 2) unless stated otherwise.
#pragma once

#include <cstdint>
#include <span>

#include "scenelib/zum_scene.h"

namespace zum {

// Face index access (16-bit faces; deindex also reads 32-bit faces). An index outside the face
// data reads as 0 and is not written.
uint32_t faceIndex(const ZumMesh& mesh, uint32_t i);
void setFaceIndex(ZumMesh& mesh, uint32_t i, uint32_t value);
// Replaces the face stream with 16-bit indices.
void setFaces(ZumMesh& mesh, std::span<const uint16_t> indices);

// Every vertex stream of the mesh (positions, normals, tangents, binormals, colours, texture
// channels, bone indices, bone weights), absent ones included, in that order.
template <typename Mesh, typename Visit>
void forEachVertexStream(Mesh& mesh, Visit&& visit) {
    visit(mesh.positions);
    visit(mesh.normals);
    visit(mesh.tangents);
    visit(mesh.binormals);
    visit(mesh.colours);
    for (auto& channel : mesh.uvw) visit(channel);
    visit(mesh.boneIndices);
    visit(mesh.boneWeights);
}

// Interleaves a mesh without an interleaved block (records padded to a multiple of `alignment`
// when it is above 1; 4-byte elements first, then 2-byte, then 1-byte), or de-interleaves one
// that has a block back into tight streams (alignment unused).
void toggleInterleave(ZumMesh& mesh, uint32_t alignment);

// Interleaved meshes only: one vertex per face index, in index order; the face stream is
// dropped (numFaces and strip lengths stay).
void deindex(ZumMesh& mesh);

// Turns a plain 16-bit triangle list into strips, per bone batch, recognising exactly the
// strips the triangle stripper writes as lists.
void listToStrips(ZumMesh& mesh);

// Rewrites each triangle (k0, k1, k2) of the list as (k_i0, k_i1, k_i2); (0, 2, 1) flips winding.
void permuteCorners(ZumMesh& mesh, uint32_t i0, uint32_t i1, uint32_t i2);

// Moves every vertex stream (tight or interleaved) to a new vertex order and rewrites the face
// indices: remap[old] is the new position of old vertex `old`, or kDropVertex for a vertex no
// longer used; `newVertexCount` vertices remain. When several old vertices map to one new
// position the first one's data is kept. remap holds numVertices entries.
constexpr uint32_t kDropVertex = 0xFFFFFFFFu;
void applyVertexRemap(ZumMesh& mesh, std::span<const uint32_t> remap, uint32_t newVertexCount);

// Rebuilds the vertices so that new vertex i is a copy of old vertex sources[i] (duplicates
// allowed, e.g. for tangent-space splits); face indices are left to the caller.
void gatherVertices(ZumMesh& mesh, std::span<const uint32_t> sources);

}  // namespace zum
