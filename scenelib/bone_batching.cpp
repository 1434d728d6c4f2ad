/*
 * Works in four passes over the triangles: grouping their bone sets into batches, merging batches
 * while the union fits, assigning each triangle to a batch, and writing vertices and indices out.
 * Every pass rests on the small BoneSet helpers, which never grow a set past its capacity and keep
 * insertion order, because a bone's position in its batch becomes the slot stored in the vertices.
 * validBoneInput must succeed before vertex data is read, since the reading code does no bounds
 * checks. The caller's indices are replaced only after the last point of failure.
 */
#include "scenelib/bone_batching.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "scenelib/vertex_types.h"

namespace zum {
namespace {

// Copies are numbered 0 to 65534, so each fits a uint16_t index and 65535 is never produced.
constexpr uint32_t kMaxVertices = 65535;
// The bone slots are stored as batchSize x count numbers; a limit far beyond any palette would
// only make that table huge.
constexpr uint32_t kMaxBatchSize = 65535;

// Bytes one element of `values` values takes in `type`.
uint32_t fieldBytes(uint32_t type, uint32_t values) {
    // A packed type holds all its components in one element, so the number of values does not
    // multiply its size.
    return isPackedType(type) ? vertexTypeSize(type) : vertexTypeSize(type) * values;
}

// The sum is made in 64 bits so that a huge offset cannot wrap and appear to fit. With a stride of
// 32, four floats fit at offset 16 (16 + 16 = 32) but not at 20.
bool fieldFits(uint32_t offset, uint32_t type, uint32_t values, uint32_t stride) {
    const uint32_t bytes = fieldBytes(type, values);
    return bytes != 0 && uint64_t(offset) + bytes <= stride;
}

// The position in insertion order is the slot number, so a batch's bones must not be reordered
// once slots have been taken from it.
int32_t slotOf(const BoneSet& set, int32_t bone) {
    const auto at = std::find(set.bones.begin(), set.bones.end(), bone);
    return at == set.bones.end() ? -1 : int32_t(at - set.bones.begin());
}

// Reads the weights and indices of one vertex record.
struct BoneReader {
    // Both the span and the layout reference borrow from the caller, so a reader must not outlive
    // them.
    std::span<const uint8_t> vertices;
    uint32_t stride;
    const BoneLayout& layout;

    void read(uint32_t vertex, ElementValues& weights, ElementValues& indices) const {
        const uint8_t* record = vertices.data() + size_t(vertex) * stride;
        decodeElement(weights, record + layout.weightOffset, layout.weightType, layout.influences);
        decodeElement(indices, record + layout.indexOffset, layout.indexType, layout.influences);
    }
};

// Clearing keeps the set's capacity, which the caller must have filled in. After a failure the set
// holds only the bones accepted so far, so it is not usable.
bool bonesOf(BoneSet& set, const BoneReader& reader, const uint16_t corners[3]) {
    set.bones.clear();
    bool ok = true;
    ElementValues weights, indices;
    for (int c = 0; c < 3; ++c) {
        reader.read(corners[c], weights, indices);
        for (uint32_t j = 0; j < reader.layout.influences; ++j) {
            // Skipped before the index is looked at, so an unused influence may hold any index,
            // even a negative one. A triangle without any weight gives an empty set, which every
            // batch contains.
            if (weights[j] == 0.0f) continue;
            int32_t bone = 0;
            if (!boneNumber(indices[j], bone) || !addBone(set, bone)) ok = false;
        }
    }
    return ok;
}

}  // namespace

bool boneNumber(float value, int32_t& bone) {
    // Written as negated comparisons so that NaN fails too. A value such as -0.5 passes and
    // truncates to bone 0; 2147483648 is the first value an int32_t cannot hold.
    if (!(value > -1.0f) || !(value < 2147483648.0f)) return false;
    bone = int32_t(value);
    return true;
}

bool validBoneInput(std::span<const uint16_t> indices, uint32_t vertexCount, std::span<const uint8_t> vertices,
                    uint32_t stride, const BoneLayout& layout, uint32_t triangleCount) {
    if (layout.influences < 1 || layout.influences > 4) return false;
    // Dividing rather than multiplying avoids overflow, and the zero test must come first to
    // protect the division. Trailing bytes short of a full record do not count.
    if (stride == 0 || vertices.size() / stride < vertexCount) return false;
    if (!fieldFits(layout.weightOffset, layout.weightType, layout.influences, stride)) return false;
    if (!fieldFits(layout.indexOffset, layout.indexType, layout.influences, stride)) return false;
    if (indices.size() / 3 < triangleCount) return false;
    return std::all_of(indices.begin(), indices.begin() + std::ptrdiff_t(size_t(triangleCount) * 3),
                       [&](uint16_t i) { return i < vertexCount; });
}

const char* batchResultText(BatchResult result) {
    switch (result) {
        case BatchResult::Ok:
            return "";
        case BatchResult::Failed:
            return "Bone batch generation failed!";
        case BatchResult::TooManyVertices:
            return "Bone batch generation failed due to the creation of too many vertices!";
    }
    return "Bone batch generation failed!";
}

bool addBone(BoneSet& set, int32_t bone) {
    if (bone < 0) return false;
    // Tested before the capacity, so a full set still accepts a bone it already has.
    if (std::find(set.bones.begin(), set.bones.end(), bone) != set.bones.end()) return true;
    if (set.bones.size() >= set.capacity) return false;
    set.bones.push_back(bone);
    return true;
}

bool containsAll(const BoneSet& a, const BoneSet& b) {
    return std::all_of(b.bones.begin(), b.bones.end(), [&](int32_t bone) { return slotOf(a, bone) >= 0; });
}

// Counts correctly only because b holds no duplicates. With a = {1, 2, 3} and b = {3, 4} the
// result is 1 at capacity 4 and -1 at capacity 3.
int addedBones(const BoneSet& a, const BoneSet& b) {
    const auto missing = std::count_if(b.bones.begin(), b.bones.end(), [&](int32_t bone) { return slotOf(a, bone) < 0; });
    if (a.bones.size() + size_t(missing) > a.capacity) return -1;
    return int(missing);
}

void unionInto(BoneSet& a, const BoneSet& b) {
    for (int32_t bone : b.bones) {
        // Stops silently when full. The merging pass loses no bone this way because it calls this
        // only after addedBones has confirmed the fit.
        if (a.bones.size() >= a.capacity) break;
        if (slotOf(a, bone) < 0) a.bones.push_back(bone);
    }
}

// Does no checking of its own: the layout and the corners must already satisfy validBoneInput.
bool triangleBones(BoneSet& set, std::span<const uint8_t> vertices, uint32_t stride, const BoneLayout& layout,
                   const uint16_t corners[3]) {
    return bonesOf(set, BoneReader{vertices, stride, layout}, corners);
}

BatchResult buildBoneBatches(BoneBatches& batches, uint32_t& newVertexCount, std::vector<uint8_t>& newVertices,
                             std::span<uint16_t> indices, uint32_t vertexCount, std::span<const uint8_t> vertices,
                             uint32_t stride, const BoneLayout& layout, uint32_t triangleCount, uint32_t batchSize) {
    // The outputs are reset before the first check, so each failure return leaves them empty.
    batches = BoneBatches{};
    newVertexCount = 0;
    newVertices.clear();
    const uint32_t h = layout.influences;
    if (h < 1 || h > 4) return BatchResult::Failed;
    if (batchSize == 0 || batchSize > kMaxBatchSize) return BatchResult::Failed;
    if (!validBoneInput(indices, vertexCount, vertices, stride, layout, triangleCount)) return BatchResult::Failed;
    const BoneReader reader{vertices, stride, layout};
    const uint16_t* corners = indices.data();
    BoneSet set{{}, batchSize};

    // Grouping: a triangle joins the first batch holding all its bones, or the first batch whose
    // bones it holds all of (which then takes the triangle's set); otherwise it starts a batch.
    std::vector<BoneSet> list;
    for (uint32_t t = 0; t < triangleCount; ++t) {
        if (!bonesOf(set, reader, corners + size_t(t) * 3)) return BatchResult::Failed;
        auto fits = std::find_if(list.begin(), list.end(), [&](BoneSet& batch) {
            if (containsAll(batch, set)) return true;
            if (!containsAll(set, batch)) return false;
            // The larger set covers everything the batch held, so triangles that joined earlier
            // stay covered: a batch {1, 2} met by a triangle {1, 2, 3} becomes {1, 2, 3}.
            batch = set;
            return true;
        });
        if (fits == list.end()) list.push_back(set);
    }

    // Merging: each batch in turn takes in the later batch that adds the fewest bones, while
    // one fits.
    for (size_t a = 0; a < list.size(); ++a) {
        // With capacity 4 and {1, 2} at a, a later {2, 5} adds one bone and is taken before {3,
        // 4}, which adds two and then no longer fits. Earlier batches need no second look, since
        // merging only enlarges sets and a pair that did not fit never will.
        for (;;) {
            size_t chosen = 0;
            int fewest = -1;
            for (size_t e = a + 1; e < list.size(); ++e) {
                const int added = addedBones(list[a], list[e]);
                if (added >= 0 && (fewest < 0 || added < fewest)) {
                    fewest = added;
                    chosen = e;
                }
            }
            if (fewest < 0) break;
            unionInto(list[a], list[chosen]);
            list.erase(list.begin() + std::ptrdiff_t(chosen));
        }
    }

    // Assignment: the first batch holding all of the triangle's bones.
    std::vector<uint32_t> batchOf(triangleCount);
    for (uint32_t t = 0; t < triangleCount; ++t) {
        // The sets are worked out again because merging has renumbered the batches. Batches were
        // only ever replaced by supersets, so each triangle still has a holder, though not
        // necessarily the batch it first joined.
        if (!bonesOf(set, reader, corners + size_t(t) * 3)) return BatchResult::Failed;
        const auto at = std::find_if(list.begin(), list.end(), [&](const BoneSet& batch) { return containsAll(batch, set); });
        if (at == list.end()) return BatchResult::Failed;
        batchOf[t] = uint32_t(at - list.begin());
    }

    // Output: vertices copied on first use per batch, with bone indices turned into slots.
    const uint32_t count = uint32_t(list.size());
    BoneBatches result;
    result.batchSize = int32_t(batchSize);
    result.count = int32_t(count);
    // Each batch owns a row of batchSize entries; those past its bone count stay 0.
    result.batches.assign(size_t(batchSize) * count, 0);
    result.boneCounts.resize(count);
    result.firstTriangles.resize(count);
    // Collected separately because corners still reads the old indices until the last triangle is
    // written.
    std::vector<uint16_t> newIndices(size_t(triangleCount) * 3);
    std::vector<uint8_t> block;
    // For each source vertex, the output copies made so far by any batch. A copy is shared even
    // between batches when its slots agree: bone 7 at slot 0 in both needs one copy, at slot 0 and
    // slot 2 it needs two.
    std::vector<std::vector<uint32_t>> copies(vertexCount);
    uint32_t written = 0, outputTriangle = 0;
    ElementValues weights, boneIndices, slots, decoded;
    for (uint32_t k = 0; k < count; ++k) {
        const BoneSet& batch = list[k];
        std::copy(batch.bones.begin(), batch.bones.end(), result.batches.begin() + std::ptrdiff_t(size_t(k) * batchSize));
        result.boneCounts[k] = int32_t(batch.bones.size());
        result.firstTriangles[k] = int32_t(outputTriangle);
        for (uint32_t t = 0; t < triangleCount; ++t) {
            if (batchOf[t] != k) continue;
            for (int c = 0; c < 3; ++c) {
                const uint16_t source = corners[size_t(t) * 3 + size_t(c)];
                reader.read(source, weights, boneIndices);
                // Zero-weight influences and the values past h keep slot 0, so they do not cause
                // needless copies.
                slots.fill(0.0f);
                for (uint32_t j = 0; j < h; ++j) {
                    int32_t bone = 0;
                    if (weights[j] != 0.0f && boneNumber(boneIndices[j], bone)) slots[j] = float(std::max(slotOf(batch, bone), 0));
                }
                uint32_t used = 0xFFFFFFFFu;
                for (uint32_t copy : copies[source]) {
                    decodeElement(decoded, block.data() + size_t(copy) * stride + layout.indexOffset, layout.indexType, h);
                    if (std::equal(decoded.begin(), decoded.begin() + h, slots.begin())) {
                        used = copy;
                        break;
                    }
                }
                if (used == 0xFFFFFFFFu) {
                    if (written == kMaxVertices) return BatchResult::TooManyVertices;
                    used = written++;
                    // The whole record is copied first so that the other attributes survive, then
                    // its index field is overwritten. The insertion may move the block, so the
                    // pointer for encoding is taken afterwards.
                    block.insert(block.end(), vertices.begin() + std::ptrdiff_t(size_t(source) * stride),
                                 vertices.begin() + std::ptrdiff_t(size_t(source + 1) * stride));
                    encodeElement(block.data() + size_t(used) * stride + layout.indexOffset, layout.indexType,
                                  isPackedType(layout.indexType) ? packedComponents(layout.indexType) : h, slots);
                    copies[source].push_back(used);
                }
                newIndices[size_t(outputTriangle) * 3 + size_t(c)] = uint16_t(used);
            }
            // Runs on across batches, which makes firstTriangles a running total: batches of 5 and
            // 3 triangles start at 0 and 5.
            ++outputTriangle;
        }
    }
    // Nothing can fail from here on as a result code, so the caller's indices are overwritten now;
    // entries past the converted triangles stay as they were.
    std::copy(newIndices.begin(), newIndices.end(), indices.begin());
    batches = std::move(result);
    newVertexCount = written;
    newVertices = std::move(block);
    return BatchResult::Ok;
}

}  // namespace zum
