/*
 * Works in two passes over an indexed triangle list. The first checks the layout and indices, then
 * computes one frame per triangle corner and files it under the source vertex that corner names.
 * The second takes the vertices in order, sorts each one's frames into groups that agree, and
 * writes one output record per group, pointing the group's corners at it. Results gather in local
 * buffers and reach the caller's indices and vertex block only once nothing can fail any more.
 */
#include "scenelib/tangent_space.h"

#include <algorithm>
#include <cmath>

#include "scenelib/vertex_types.h"

namespace zum {
namespace {

constexpr size_t kMaxContributions = 32;  // triangles per source vertex
constexpr uint32_t kMaxVertices = 65536;

Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 scale(const Vec3& a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// A zero vector stays zero rather than turning into NaN.
Vec3 normalised(const Vec3& a) {
    const float length = std::sqrt(dot(a, a));
    return length > 0.0f ? scale(a, 1.0f / length) : a;
}

struct Contribution {
    TangentFrame frame;
    uint32_t triangle;
};

// Fails only on a clear disagreement: a comparison with NaN counts as agreeing.
bool agrees(const Contribution& a, const Contribution& b, float threshold) {
    // A zero frame has dot product 0 with everything. Under a positive threshold it therefore
    // joins no group, not even with another zero frame, while a threshold of 0 or less lets it
    // join.
    return !(dot(a.frame.tangent, b.frame.tangent) < threshold) && !(dot(a.frame.binormal, b.frame.binormal) < threshold);
}

uint32_t fieldBytes(uint32_t type, uint32_t values) {
    // A packed type holds all its components in one unit, so its size is not multiplied by the
    // value count.
    return isPackedType(type) ? vertexTypeSize(type) : vertexTypeSize(type) * values;
}

bool slotFits(const ElementSlot& slot, uint32_t values, uint32_t stride) {
    // The sum is formed in 64 bits because a huge offset would wrap in 32: 0xFFFFFFFC + 12 would
    // become 8 and pass.
    const uint32_t bytes = fieldBytes(slot.type, values);
    return bytes != 0 && uint64_t(slot.offset) + bytes <= stride;
}

uint32_t valueCount(const ElementSlot& slot) { return std::min(slot.components, 3u); }

Vec3 readVec3(const uint8_t* record, const ElementSlot& slot) {
    ElementValues values;
    decodeElement(values, record + slot.offset, slot.type, valueCount(slot));
    // Components the slot does not store are set to 0 here, so a two-component texture coordinate
    // reads as (u, v, 0).
    const uint32_t count = isPackedType(slot.type) ? 3 : valueCount(slot);
    return {values[0], count > 1 ? values[1] : 0.0f, count > 2 ? values[2] : 0.0f};
}

void writeVec3(uint8_t* record, const ElementSlot& slot, const Vec3& v) {
    ElementValues values{};
    values[0] = v[0];
    values[1] = v[1];
    values[2] = v[2];
    encodeElement(record + slot.offset, slot.type,
                  isPackedType(slot.type) ? std::min(packedComponents(slot.type), 3u) : valueCount(slot), values);
}

bool validInput(std::span<const uint16_t> indices, uint32_t vertexCount, std::span<const uint8_t> vertices,
                uint32_t stride, const TangentLayout& layout, uint32_t triangleCount) {
    // Dividing avoids overflow in vertexCount x stride, and the zero test must come first. For
    // example, 100 bytes at stride 32 hold 3 whole records.
    if (stride == 0 || vertices.size() / stride < vertexCount) return false;
    for (const ElementSlot* slot : {&layout.position, &layout.normal, &layout.texCoord, &layout.tangent, &layout.binormal}) {
        if (slot->components == 0 || !slotFits(*slot, valueCount(*slot), stride)) return false;
    }
    if (indices.size() / 3 < triangleCount) return false;
    return std::all_of(indices.begin(), indices.begin() + std::ptrdiff_t(size_t(triangleCount) * 3),
                       [&](uint16_t i) { return i < vertexCount; });
}

}  // namespace

const char* tangentResultText(TangentResult result) {
    switch (result) {
        case TangentResult::Ok:
            return "";
        case TangentResult::Failed:
            return "Tangent-space generation failed!";
        case TangentResult::TooManyVertices:
            return "Tangent-space generation failed due to too many split vertices!";
    }
    // Reached only by a value outside the enumerators, which a cast from int can produce.
    return "Tangent-space generation failed!";
}

TangentFrame cornerTangentFrame(const Vec3& n, const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& t0,
                                const Vec3& t1, const Vec3& t2) {
    const float u0 = t0[0], u1 = t1[0], u2 = t2[0];
    const float v0 = t0[1], v1 = t1[1], v2 = t2[1];
    if (dot(n, n) == 0.0f || (u0 == u1 && u1 == u2)) return {};
    const Vec3 e1 = sub(p1, p0), e2 = sub(p2, p0);
    // The direction inside the triangle along which u stays constant, and how v changes on it.
    Vec3 d;
    float dv;
    if (u1 == u0) {
        d = e1;
        dv = v1 - v0;
    } else if (u2 == u0) {
        d = e2;
        dv = v2 - v0;
    } else {
        // l cancels the change of u along e1 + l x e2. With u = 0, 1, 2 and v = 0, 0, 1, l is -0.5
        // and dv is -0.5, so d is then reversed to point towards growing v.
        const float l = -(u1 - u0) / (u2 - u0);
        d = add(e1, scale(e2, l));
        dv = (v1 - v0) + l * (v2 - v0);
    }
    if (dv < 0.0f) d = scale(d, -1.0f);
    d = normalised(d);
    TangentFrame frame;
    // For n = (0, 0, 1) and corners (0, 0), (1, 0), (0, 1) with u = x and v = y, d is (0, 1, 0)
    // and this gives (-1, 0, 0). The test below finds 1 > 0 and turns it to (1, 0, 0), along
    // growing u.
    frame.tangent = cross(n, d);
    // Must precede the tangent's sign change, or the binormal would flip with it and stop
    // following growing v.
    frame.binormal = cross(frame.tangent, n);
    // Mirrored mapping: u runs the other way round the triangle.
    if ((v2 - v0) * (u1 - u0) > (v1 - v0) * (u2 - u0)) frame.tangent = scale(frame.tangent, -1.0f);
    frame.tangent = normalised(frame.tangent);
    frame.binormal = normalised(frame.binormal);
    return frame;
}

TangentResult generateTangentSpace(uint32_t& newVertexCount, std::vector<uint8_t>& newVertices,
                                   std::span<uint16_t> indices, uint32_t vertexCount, std::span<const uint8_t> vertices,
                                   uint32_t stride, const TangentLayout& layout, uint32_t triangleCount,
                                   float splitThreshold) {
    newVertexCount = 0;
    // The span `vertices` must not view newVertices, which is emptied before any record is read.
    newVertices.clear();
    if (!validInput(indices, vertexCount, vertices, stride, layout, triangleCount)) return TangentResult::Failed;
    auto record = [&](uint16_t v) { return vertices.data() + size_t(v) * stride; };

    std::vector<std::vector<Contribution>> contributions(vertexCount);
    for (uint32_t t = 0; t < triangleCount; ++t) {
        const uint16_t* c = &indices[size_t(t) * 3];
        // Distinct corners are also what lets the second pass find a triangle's corner by its
        // vertex number alone.
        if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) return TangentResult::Failed;
        Vec3 p[3], n[3], uv[3];
        for (int i = 0; i < 3; ++i) {
            if (contributions[c[i]].size() >= kMaxContributions) return TangentResult::Failed;
            p[i] = readVec3(record(c[i]), layout.position);
            n[i] = readVec3(record(c[i]), layout.normal);
            uv[i] = readVec3(record(c[i]), layout.texCoord);
        }
        for (int i = 0; i < 3; ++i) {
            // Rotating the corners keeps the triangle's winding: corner 1 is passed as 1, 2, 0.
            const int j = (i + 1) % 3, k = (i + 2) % 3;
            contributions[c[i]].push_back({cornerTangentFrame(n[i], p[i], p[j], p[k], uv[i], uv[j], uv[k]), t});
        }
    }

    const size_t limit = size_t(vertexCount) * 3;
    std::vector<uint8_t> block;
    std::vector<uint16_t> newIndices(indices.begin(), indices.begin() + std::ptrdiff_t(size_t(triangleCount) * 3));
    uint32_t written = 0;
    std::vector<std::vector<const Contribution*>> groups;
    // A vertex no triangle uses has no groups and is dropped. Hence n always fits uint16_t where a
    // record is copied, as the indices are 16-bit.
    for (uint32_t n = 0; n < vertexCount; ++n) {
        // Each contribution joins the first group all of whose members agree with it.
        groups.clear();
        for (const Contribution& contribution : contributions[n]) {
            // Joining is greedy, so triangle order matters: if A agrees with B and B with C but A
            // not with C, the order A, B, C gives {A, B} and {C}, while C, B, A gives {C, B} and
            // {A}.
            auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& members) {
                return std::all_of(members.begin(), members.end(),
                                   [&](const Contribution* m) { return agrees(*m, contribution, splitThreshold); });
            });
            if (group == groups.end()) {
                groups.emplace_back();
                // Adding a group may move the vector's storage, so the iterator is taken afresh.
                group = groups.end() - 1;
            }
            group->push_back(&contribution);
        }
        for (const auto& members : groups) {
            // Tested first, so it decides which error is returned: up to 21845 source vertices the
            // limit is at most 65535 and gives Failed, while from 21846 on 65536 is reached first.
            if (written == limit) return TangentResult::Failed;
            if (written >= kMaxVertices) return TangentResult::TooManyVertices;
            Vec3 tangent{}, binormal{};
            for (const Contribution* m : members) {
                // The sum is enough, as normalising it later gives the direction of the average.
                tangent = add(tangent, m->frame.tangent);
                binormal = add(binormal, m->frame.binormal);
            }
            // Kept as an offset because the insertion may reallocate the block.
            const size_t at = block.size();
            block.insert(block.end(), record(uint16_t(n)), record(uint16_t(n)) + stride);
            writeVec3(&block[at], layout.tangent, normalised(tangent));
            writeVec3(&block[at], layout.binormal, normalised(binormal));
            // The source list decides which corner refers to n: new numbers may equal old ones.
            for (const Contribution* m : members) {
                const uint16_t* source = &indices[size_t(m->triangle) * 3];
                const int corner = source[0] == n ? 0 : source[1] == n ? 1 : 2;
                newIndices[size_t(m->triangle) * 3 + size_t(corner)] = uint16_t(written);
            }
            ++written;
        }
    }
    // Entries of indices past the last triangle stay as they were.
    std::copy(newIndices.begin(), newIndices.end(), indices.begin());
    newVertexCount = written;
    newVertices = std::move(block);
    return TangentResult::Ok;
}

}  // namespace zum
