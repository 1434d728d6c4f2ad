#include "scenelib/influence_trimming.h"

#include <algorithm>
#include <array>

#include "scenelib/vertex_types.h"

namespace zum {
namespace {

// The bone data of one vertex record, decoded, and written back.
struct VertexBones {
    uint8_t* record = nullptr;
    ElementValues weights{};
    ElementValues indices{};

    void read(const BoneLayout& layout) {
        decodeElement(weights, record + layout.weightOffset, layout.weightType, layout.influences);
        decodeElement(indices, record + layout.indexOffset, layout.indexType, layout.influences);
    }
    void write(const BoneLayout& layout) const {
        const auto count = [&](uint32_t type) {
            return isPackedType(type) ? packedComponents(type) : layout.influences;
        };
        encodeElement(record + layout.weightOffset, layout.weightType, count(layout.weightType), weights);
        encodeElement(record + layout.indexOffset, layout.indexType, count(layout.indexType), indices);
    }
    // The influence that must stay: the first of the largest weights.
    uint32_t largest(uint32_t influences) const {
        uint32_t best = 0;
        for (uint32_t j = 1; j < influences; ++j)
            if (weights[j] > weights[best]) best = j;
        return best;
    }
};

// One bone of a triangle: the weight it carries over the triangle's vertices, and whether it can
// go (it is no vertex's largest influence).
struct TriangleBone {
    int32_t bone = 0;
    float weight = 0;
    bool droppable = true;
};

// The distinct vertices of a triangle (a degenerate one may name a vertex twice).
uint32_t distinctCorners(const uint16_t corners[3], std::array<uint16_t, 3>& out) {
    uint32_t count = 0;
    for (int c = 0; c < 3; ++c)
        if (std::find(out.begin(), out.begin() + count, corners[c]) == out.begin() + count) out[count++] = corners[c];
    return count;
}

// The bones of the triangle's vertices with a non-zero weight, in order of first use: at most
// three vertices of four influences.
struct TriangleBones {
    std::array<TriangleBone, 12> bones{};
    uint32_t count = 0;

    void read(const std::array<VertexBones, 3>& vertices, uint32_t vertexCount, uint32_t influences) {
        count = 0;
        for (uint32_t v = 0; v < vertexCount; ++v) {
            const VertexBones& vertex = vertices[v];
            const uint32_t kept = vertex.largest(influences);
            for (uint32_t j = 0; j < influences; ++j) {
                int32_t bone = 0;
                if (vertex.weights[j] == 0.0f || !boneNumber(vertex.indices[j], bone)) continue;
                TriangleBone* at = std::find_if(bones.begin(), bones.begin() + count,
                                                [&](const TriangleBone& b) { return b.bone == bone; });
                if (at == bones.begin() + count) {
                    *at = TriangleBone{bone, 0, true};
                    ++count;
                }
                at->weight += vertex.weights[j];
                if (j == kept) at->droppable = false;
            }
        }
    }

    // The droppable bone of least weight (ties: the lower number); null when none can go.
    const TriangleBone* lightest() const {
        const TriangleBone* best = nullptr;
        for (uint32_t b = 0; b < count; ++b) {
            const TriangleBone& bone = bones[b];
            if (!bone.droppable) continue;
            if (!best || bone.weight < best->weight || (bone.weight == best->weight && bone.bone < best->bone))
                best = &bone;
        }
        return best;
    }
};

// Drops `bone` from the vertex and scales its other weights back to the sum they had; returns
// how many influences went.
uint32_t dropBone(VertexBones& vertex, int32_t bone, uint32_t influences) {
    float before = 0, after = 0;
    uint32_t dropped = 0;
    for (uint32_t j = 0; j < influences; ++j) {
        before += vertex.weights[j];
        int32_t number = 0;
        if (vertex.weights[j] != 0.0f && boneNumber(vertex.indices[j], number) && number == bone) {
            vertex.weights[j] = 0;
            vertex.indices[j] = -1;
            ++dropped;
        }
        after += vertex.weights[j];
    }
    if (dropped > 0 && after > 0) {
        const float scale = before / after;
        for (uint32_t j = 0; j < influences; ++j) vertex.weights[j] *= scale;
    }
    return dropped;
}

}  // namespace

std::optional<OverLimitTriangle> firstTriangleOverLimit(std::span<const uint16_t> indices, uint32_t vertexCount,
                                                        std::span<const uint8_t> vertices, uint32_t stride,
                                                        const BoneLayout& layout, uint32_t triangleCount,
                                                        uint32_t boneLimit) {
    if (!validBoneInput(indices, vertexCount, vertices, stride, layout, triangleCount)) return std::nullopt;
    // Three corners of at most four influences: twelve bones hold any triangle.
    BoneSet set{{}, 12};
    for (uint32_t t = 0; t < triangleCount; ++t) {
        if (!triangleBones(set, vertices, stride, layout, indices.data() + size_t(t) * 3)) continue;
        if (set.bones.size() > boneLimit) return OverLimitTriangle{t, uint32_t(set.bones.size())};
    }
    return std::nullopt;
}

TrimResult trimInfluences(std::span<const uint16_t> indices, uint32_t vertexCount, std::span<uint8_t> vertices,
                          uint32_t stride, const BoneLayout& layout, uint32_t triangleCount, uint32_t boneLimit) {
    TrimResult result;
    if (!validBoneInput(indices, vertexCount, vertices, stride, layout, triangleCount)) return result;
    const uint32_t h = layout.influences;
    std::array<VertexBones, 3> corners;
    for (uint32_t t = 0; t < triangleCount; ++t) {
        std::array<uint16_t, 3> distinct{};
        const uint32_t count = distinctCorners(indices.data() + size_t(t) * 3, distinct);
        for (uint32_t v = 0; v < count; ++v) {
            corners[v].record = vertices.data() + size_t(distinct[v]) * stride;
            corners[v].read(layout);
        }
        bool changed = false;
        TriangleBones bones;
        for (;;) {
            bones.read(corners, count, h);
            if (bones.count <= boneLimit) break;
            const TriangleBone* lightest = bones.lightest();
            if (!lightest) {
                result.unfit = OverLimitTriangle{t, bones.count};
                break;
            }
            const int32_t bone = lightest->bone;
            for (uint32_t v = 0; v < count; ++v) result.droppedWeights += dropBone(corners[v], bone, h);
            changed = true;
        }
        if (changed)
            for (uint32_t v = 0; v < count; ++v) corners[v].write(layout);
        if (result.unfit) return result;
    }
    return result;
}

}  // namespace zum
