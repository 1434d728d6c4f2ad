// Interleaved skinned vertex records for the bone-batching and influence-trimming tests.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "scenelib/bone_batching.h"
#include "scenelib/vertex_types.h"

// Records of: source number (float), h weights (float), h bone indices (int).
struct SkinBlock {
    uint32_t h;
    std::vector<uint8_t> bytes;

    uint32_t stride() const { return 4 + 8 * h; }
    zum::BoneLayout layout() const { return {4, zum::VertexFloat, 4 + 4 * h, zum::VertexInt, h}; }
    uint32_t count() const { return uint32_t(bytes.size() / stride()); }

    // bones: pairs (bone, weight); unused influences get weight 0 and bone -1.
    void add(std::vector<std::pair<int, float>> bones) {
        const size_t at = bytes.size();
        bytes.resize(at + stride());
        zum::ElementValues values{};
        values[0] = float(count() - 1);
        zum::encodeElement(&bytes[at], zum::VertexFloat, 1, values);
        zum::ElementValues weights{}, indices{};
        for (uint32_t j = 0; j < h; ++j) {
            indices[j] = j < bones.size() ? float(bones[j].first) : -1.0f;
            weights[j] = j < bones.size() ? bones[j].second : 0.0f;
        }
        zum::encodeElement(&bytes[at + 4], zum::VertexFloat, h, weights);
        zum::encodeElement(&bytes[at + 4 + 4 * h], zum::VertexInt, h, indices);
    }
};

// The decoded values of one field of one record.
inline zum::ElementValues field(const std::vector<uint8_t>& block, uint32_t stride, uint32_t vertex, uint32_t offset,
                                uint32_t type, uint32_t count) {
    zum::ElementValues values;
    zum::decodeElement(values, &block[size_t(vertex) * stride + offset], type, count);
    return values;
}
