// Sharing of description entries between corners of a primitive group that read the same
// source indices: the entry a set of indices received, and the table that finds it again.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "collada/geometry.h"
#include "scenelib/math.h"

// Description indices that the first corner of a group with a given source-index set
// received; later corners with the same set read the same values and reuse them.
struct SharedCorner {
    int32_t position = -1;
    int32_t normal = -1;  // -1 when no normal was stored (none, or normals not exported)
    int32_t colour = -1;
    bool hasNormal = false;
    bool skinned = false;  // the skin source gave this position its influences
};

// Source-index sets of a group's corners, each with its SharedCorner. Sets are chained per
// position index, which the corners of a mesh visit in a mostly local order, so a look-up
// touches memory near the previous one; each set is one record of the chain (link, entry and
// the indices besides the position) so a look-up reads one place. The index list is kept only
// for positions that were read, so it is bounded by the size of the position source.
class CornerSetTable {
public:
    explicit CornerSetTable(int width)
        : otherSlots_(static_cast<size_t>(width) - 1), stride_(kHeader + otherSlots_) {}

    // Copies the entry of `indices` into `out`; false when the set has not been added.
    bool find(const int32_t* indices, SharedCorner& out) const {
        const int32_t position = indices[0];
        if (position < 0 || static_cast<size_t>(position) >= heads_.size()) return false;
        for (uint32_t set = heads_[static_cast<size_t>(position)]; set != 0;) {
            const int32_t* record = &records_[size_t(set - 1) * stride_];
            if (sameOtherSlots(record, indices)) {
                out = unpack(record);
                return true;
            }
            set = static_cast<uint32_t>(record[0]);
        }
        return false;
    }

    enum class Added : uint8_t { Yes, AlreadyThere, ChainFull };

    // Adds the set of a corner whose position was read (so its position index is valid),
    // unless the set is there already or its position has reached kMaxChain sets: a file
    // that pairs one position with endless normals must not make look-ups quadratic. A set
    // left out only costs its corners their own entries.
    Added add(const int32_t* indices, const SharedCorner& corner) {
        const auto position = static_cast<size_t>(indices[0]);
        if (position >= heads_.size()) heads_.resize(position + 1, 0);
        int chain = 0;
        for (uint32_t set = heads_[position]; set != 0;) {
            const int32_t* record = &records_[size_t(set - 1) * stride_];
            if (sameOtherSlots(record, indices)) return Added::AlreadyThere;
            if (++chain >= kMaxChain) return Added::ChainFull;
            set = static_cast<uint32_t>(record[0]);
        }
        const size_t at = records_.size();
        records_.resize(at + stride_);
        records_[at] = static_cast<int32_t>(heads_[position]);
        pack(corner, &records_[at]);
        std::copy_n(indices + 1, otherSlots_, &records_[at + kHeader]);
        heads_[position] = static_cast<uint32_t>(at / stride_ + 1);
        return Added::Yes;
    }

    // Room for `sets` more sets before the record list grows.
    void reserve(size_t sets) { records_.reserve(records_.size() + sets * stride_); }

private:
    static constexpr int kMaxChain = 16;
    // A record: link to the previous set of the same position (set + 1, 0 = none), the
    // entry's position, normal, colour and flags, then the other slots' indices.
    static constexpr size_t kHeader = 5;

    static void pack(const SharedCorner& corner, int32_t* record) {
        record[1] = corner.position;
        record[2] = corner.normal;
        record[3] = corner.colour;
        record[4] = (corner.hasNormal ? 1 : 0) | (corner.skinned ? 2 : 0);
    }
    static SharedCorner unpack(const int32_t* record) {
        return {record[1], record[2], record[3], (record[4] & 1) != 0, (record[4] & 2) != 0};
    }

    bool sameOtherSlots(const int32_t* record, const int32_t* indices) const {
        const int32_t* key = record + kHeader;
        for (size_t i = 0; i < otherSlots_; ++i)
            if (key[i] != indices[1 + i]) return false;
        return true;
    }

    size_t otherSlots_;  // normal, colour and the texture sets
    size_t stride_;
    std::vector<uint32_t> heads_;   // per position index: its newest set + 1, 0 = none
    std::vector<int32_t> records_;  // stride_ values per set
};

inline bool isNan(float f) { return f != f; }

// True when a stored corner holds a value that never compares equal to itself. Such corners
// are not shared: the exporter welds by value, and a NaN corner must stay a vertex of its own.
inline bool hasNanValue(const PrimitiveVertex& corner, const std::array<float, 3>& position, int32_t setCount) {
    for (float f : position)
        if (isNan(f)) return true;
    for (float f : corner.normal)
        if (isNan(f)) return true;
    for (float f : corner.colour)
        if (isNan(f)) return true;
    for (int32_t s = 0; s < setCount; ++s)
        for (float f : corner.texCoords[static_cast<size_t>(s)])
            if (isNan(f)) return true;
    return false;
}

// The entries a group of `triangles` triangles is sized for: a closed mesh has about half as
// many positions as triangles; the rest is room for seams.
inline size_t expectedEntries(size_t triangles) { return triangles / 2 + triangles / 8 + 16; }

// Capacity beyond a quarter of the size is returned: the lists grow while the number of
// distinct corners is unknown, and the record keeps them until the exporter has welded it.
template <typename T>
void trimCapacity(std::vector<T>& list) {
    if (list.capacity() - list.size() > list.size() / 4) list.shrink_to_fit();
}

// Appends the corner's normal, in the output axes and of unit length, to `normals` and returns
// its index; the corner is left holding the stored value (what the NaN check must see).
inline int32_t storeUnitNormal(std::vector<std::array<float, 3>>& normals, PrimitiveVertex& corner,
                               int32_t upAxisState) {
    const std::array<float, 3> n = toOutputAxes(corner.normal, upAxisState);
    const zum::Vector3 unit = zum::vectorNormalise({n[0], n[1], n[2]});
    normals.push_back({unit.x, unit.y, unit.z});
    corner.normal = normals.back();
    return static_cast<int32_t>(normals.size() - 1);
}
