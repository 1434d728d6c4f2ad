// Bone batching for matrix-palette skinning: splits a skinned mesh's triangles into batches that
// each use at most B bones, groups each batch's triangles together and rewrites every vertex's
// bone indices as slots into its batch's bone list, duplicating a vertex that triangles of
// different batches share.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "scenelib/zum_scene.h"

namespace zum {

enum class BatchResult : int { Ok = 0, Failed = 1, TooManyVertices = 2 };

// The exporter's log text for a failed result; empty for Ok.
[[nodiscard]] const char* batchResultText(BatchResult result);

// Distinct bone numbers in insertion order, at most `capacity` of them.
struct BoneSet {
    std::vector<int32_t> bones;
    uint32_t capacity = 0;
};

// Fails for a negative bone or a full set; a bone already present succeeds without change.
[[nodiscard]] bool addBone(BoneSet& set, int32_t bone);
// Every bone of b is in a.
[[nodiscard]] bool containsAll(const BoneSet& a, const BoneSet& b);
// How many of b's bones a lacks, or -1 when a would then hold more than its capacity.
[[nodiscard]] int addedBones(const BoneSet& a, const BoneSet& b);
// Appends b's missing bones to a while a has room.
void unionInto(BoneSet& a, const BoneSet& b);

// Where the bone data lies inside one interleaved vertex record.
struct BoneLayout {
    uint32_t weightOffset = 0;
    uint32_t weightType = 0;  // VertexDataType
    uint32_t indexOffset = 0;
    uint32_t indexType = 0;   // VertexDataType
    uint32_t influences = 0;  // h, 1..4 components in both fields
};

// A decoded bone index truncated toward zero; false for NaN, negative or out-of-range values.
[[nodiscard]] bool boneNumber(float value, int32_t& bone);

// The bone data fits the block: 1 to 4 influences, both fields inside the stride, vertexCount
// records present and the first 3 x triangleCount indices below vertexCount.
[[nodiscard]] bool validBoneInput(std::span<const uint16_t> indices, uint32_t vertexCount,
                                  std::span<const uint8_t> vertices, uint32_t stride, const BoneLayout& layout,
                                  uint32_t triangleCount);

// The bones a triangle's corners use with a non-zero weight (indices truncated toward zero);
// false when a bone is negative or the triangle needs more than set.capacity bones.
[[nodiscard]] bool triangleBones(BoneSet& set, std::span<const uint8_t> vertices, uint32_t stride,
                                 const BoneLayout& layout, const uint16_t corners[3]);

// Builds the batches of `batchSize` (B) bones. On Ok: `batches` is filled, `newVertices` holds
// `newVertexCount` records of `stride` bytes (copies of the source records with re-encoded bone
// slots, numbered by first use) and the first 3 x triangleCount entries of `indices` are rewritten,
// grouped by batch. On any other result `batches` is cleared (count 0), `newVertices` is empty and
// `indices` is unchanged. Failed: influences outside 1..4, B of 0 or above 65535, a negative
// (or NaN) bone, a triangle needing more than B bones, or an index / layout outside the given
// vertex block.
// TooManyVertices: more than 65535 vertices after duplication.
[[nodiscard]] BatchResult buildBoneBatches(BoneBatches& batches, uint32_t& newVertexCount,
                                           std::vector<uint8_t>& newVertices, std::span<uint16_t> indices,
                                           uint32_t vertexCount, std::span<const uint8_t> vertices,
                                           uint32_t stride, const BoneLayout& layout, uint32_t triangleCount,
                                           uint32_t batchSize);

}  // namespace zum
