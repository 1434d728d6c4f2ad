// Influence trimming for bone batching: a triangle whose vertices use more bones than one batch
// may hold cannot be batched. Trimming drops the lightest bones of such a triangle from its
// vertices, renormalising their weights, until the triangle fits.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "scenelib/bone_batching.h"

namespace zum {

// A triangle that needs more bones than the limit, and how many it needs.
struct OverLimitTriangle {
    uint32_t triangle = 0;
    uint32_t bones = 0;
};

// The first triangle (in index order) whose corners use more than `boneLimit` distinct bones
// with a non-zero weight; none when every triangle fits or the input is not valid bone data
// (as buildBoneBatches checks it).
[[nodiscard]] std::optional<OverLimitTriangle> firstTriangleOverLimit(std::span<const uint16_t> indices,
                                                                      uint32_t vertexCount,
                                                                      std::span<const uint8_t> vertices,
                                                                      uint32_t stride, const BoneLayout& layout,
                                                                      uint32_t triangleCount, uint32_t boneLimit);

struct TrimResult {
    uint32_t droppedWeights = 0;  // influences set to weight 0 (bone index -1)
    // A triangle that still needs too many bones: each of its vertices is down to its largest
    // influence. Trimming stopped there.
    std::optional<OverLimitTriangle> unfit;
};

// Trims the vertices in place so that every triangle, taken in index order, uses at most
// `boneLimit` bones. While a triangle uses too many, the bone with the least weight summed over
// its corners goes from all of them (ties: the lower bone number); a bone that is some corner's
// largest influence stays, so no vertex is left without one. A dropped influence gets weight 0
// and bone index -1, the vertex's other weights are scaled to add up to what they did before.
// Vertices are shared: trimming one for a triangle changes it for every triangle that uses it.
// Input that is not valid bone data (as buildBoneBatches checks it) is left alone.
[[nodiscard]] TrimResult trimInfluences(std::span<const uint16_t> indices, uint32_t vertexCount,
                                        std::span<uint8_t> vertices, uint32_t stride, const BoneLayout& layout,
                                        uint32_t triangleCount, uint32_t boneLimit);

}  // namespace zum
