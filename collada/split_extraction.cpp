#include "collada/split_extraction.h"

#include <vector>

#include "collada/corner_sharing.h"
#include "collada/mesh_extraction.h"
#include "platform/helper_thread.h"

namespace {

struct Settings {
    bool normals = false;
    bool colours = false;
    bool mapping = false;
    int32_t upAxisState = 0;
    int32_t setCount = 0;  // texture sets stored per entry, as the group's first triangle has
    int width = 0;         // source indices per corner that the sharing compares
};

// One half of the group's triangles as extracted on its own: lists and triangles in the half's
// numbering, and per entry (an entry is a position, one per set read first in the half) the
// indices it received, its source-index set and whether the set was new to the half's table.
// Aligned so that the two threads' halves share no cache line.
struct alignas(64) Half {
    explicit Half(int width) : table(width) {}

    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<float, 3>> normals;
    std::vector<std::array<float, 4>> colours;
    std::vector<std::vector<std::array<float, 3>>> texValues;  // per set, in step with positions
    std::vector<CTriangleDescription> triangles;
    std::vector<SharedCorner> entries;
    std::vector<int32_t> entrySets;        // `width` indices per entry
    std::vector<uint8_t> firstOfItsSet;    // 0: a corner of the same triangle had added the set
    CornerSetTable table;
    bool plain = true;
};

// The serial extraction's steps for triangles [first, end), stopping (plain = false) at
// whatever the split does not handle.
void extractHalf(CEl_Primitive& primitive, int64_t first, int64_t end, const Settings& settings, Half& half) {
    const size_t triangles = static_cast<size_t>(end - first);
    // The first half's triangle list becomes the group's, so it has room for all of them.
    half.triangles.reserve(first == 0 ? static_cast<size_t>(primitive.triangleCount()) : triangles);
    half.texValues.resize(settings.mapping ? static_cast<size_t>(settings.setCount) : 0);
    const size_t entries = expectedEntries(triangles);
    half.table.reserve(entries);
    half.positions.reserve(entries);
    if (settings.normals) half.normals.reserve(entries);
    for (auto& values : half.texValues) values.reserve(entries);
    half.entries.reserve(entries);
    half.firstOfItsSet.reserve(entries);
    half.entrySets.reserve(entries * static_cast<size_t>(settings.width));
    struct CornerState {
        int32_t indices[kCornerSlotCount];
        bool isShared = false;
        SharedCorner shared;
    };
    CornerState states[3];
    PrimitiveVertex corners[3];
    for (int64_t triangle = first; triangle < end; ++triangle) {
        for (int k = 0; k < 3; ++k) {
            CornerState& state = states[k];
            const int64_t corner = 3 * triangle + k;
            if (!primitive.cornerSlotIndices(corner, state.indices)) return void(half.plain = false);
            state.isShared = half.table.find(state.indices, state.shared);
            if (!state.isShared && !primitive.fetchCorner(corner, corners[k])) return void(half.plain = false);
        }
        CTriangleDescription out;
        for (int k = 0; k < 3; ++k) {
            const auto kk = static_cast<size_t>(k);
            const CornerState& state = states[k];
            if (state.isShared) {
                const SharedCorner& shared = state.shared;
                if (settings.normals) {
                    if (!shared.hasNormal) return void(half.plain = false);
                    out.normals[kk] = shared.normal;
                }
                if (settings.colours) out.colours[kk] = shared.colour;
                out.positions[kk] = shared.position;
                continue;
            }
            PrimitiveVertex& corner = corners[k];
            SharedCorner fresh;
            fresh.hasNormal = corner.hasNormal;
            fresh.skinned = true;
            if (settings.normals) {
                if (!corner.hasNormal) return void(half.plain = false);
                fresh.normal = storeUnitNormal(half.normals, corner, settings.upAxisState);
                out.normals[kk] = fresh.normal;
            }
            if (settings.colours && corner.hasColour) {
                fresh.colour = static_cast<int32_t>(half.colours.size());
                out.colours[kk] = fresh.colour;
                half.colours.push_back(corner.colour);
            }
            fresh.position = static_cast<int32_t>(half.positions.size());
            for (size_t s = 0; s < half.texValues.size(); ++s) half.texValues[s].push_back(corner.texCoords[s]);
            out.positions[kk] = fresh.position;
            half.positions.push_back(toOutputAxes(corner.position, settings.upAxisState));
            if (hasNanValue(corner, half.positions.back(), settings.setCount)) return void(half.plain = false);
            const CornerSetTable::Added added = half.table.add(state.indices, fresh);
            if (added == CornerSetTable::Added::ChainFull) return void(half.plain = false);
            half.entries.push_back(fresh);
            half.entrySets.insert(half.entrySets.end(), state.indices, state.indices + settings.width);
            half.firstOfItsSet.push_back(added == CornerSetTable::Added::Yes ? 1 : 0);
        }
        half.triangles.push_back(out);
    }
}

// Joins `second` to `first`: an entry of the second half whose set the first half read uses the
// first half's entry, as it would have found it in the table; any other entry is appended in
// the second half's order, as it would have been read fresh. Returns the second half's entries
// in the joined numbering, or nothing when a position's sets fill its chain (the serial
// extraction would then have stopped sharing them).
bool joinEntries(Half& first, const Half& second, const Settings& settings, std::vector<SharedCorner>& joined) {
    const auto firstEntries = static_cast<int32_t>(first.positions.size());
    joined.resize(second.entries.size());
    first.table.reserve(second.entries.size());
    first.positions.reserve(first.positions.size() + second.positions.size());
    first.normals.reserve(first.normals.size() + second.normals.size());
    first.colours.reserve(first.colours.size() + second.colours.size());
    for (size_t s = 0; s < first.texValues.size(); ++s)
        first.texValues[s].reserve(first.texValues[s].size() + second.texValues[s].size());
    for (size_t j = 0; j < second.entries.size(); ++j) {
        const int32_t* set = &second.entrySets[j * static_cast<size_t>(settings.width)];
        SharedCorner found;
        if (first.table.find(set, found) && found.position < firstEntries) {
            joined[j] = found;
            continue;
        }
        // Not read in the first half, or read only by a corner of this entry's own triangle,
        // which was fresh too.
        const SharedCorner& own = second.entries[j];
        SharedCorner entry = own;
        entry.position = static_cast<int32_t>(first.positions.size());
        first.positions.push_back(second.positions[static_cast<size_t>(own.position)]);
        if (own.normal >= 0) {
            entry.normal = static_cast<int32_t>(first.normals.size());
            first.normals.push_back(second.normals[static_cast<size_t>(own.normal)]);
        }
        if (own.colour >= 0) {
            entry.colour = static_cast<int32_t>(first.colours.size());
            first.colours.push_back(second.colours[static_cast<size_t>(own.colour)]);
        }
        for (size_t s = 0; s < first.texValues.size(); ++s)
            first.texValues[s].push_back(second.texValues[s][static_cast<size_t>(own.position)]);
        if (second.firstOfItsSet[j] && first.table.add(set, entry) == CornerSetTable::Added::ChainFull) return false;
        joined[j] = entry;
    }
    return true;
}

}  // namespace

bool extractInTwoHalves(CEl_Primitive& primitive, CNodeDescription& record, const ExportOptionsRecord& options,
                        int32_t upAxisState) {
    if (!primitive.prepare() || primitive.triangleCount() < 2 || !record.mesh.positions.empty() ||
        !record.mesh.triangles.empty())
        return false;
    // The texture sets of every entry are as many as the first triangle's last corner has.
    PrimitiveVertex probe;
    if (!primitive.fetchCorner(2, probe)) return false;
    Settings settings;
    settings.normals = options.exportNormals;
    settings.colours = options.exportVertexColor;
    settings.mapping = options.exportMappingChannels;
    settings.upAxisState = upAxisState;
    settings.setCount = probe.texCoordSets;
    settings.width = 3 + primitive.texCoordSlotCount();

    const int64_t count = primitive.triangleCount();
    const int64_t middle = count / 2;
    Half first(settings.width);
    Half second(settings.width);
    if (!RunSideBySide([&] { extractHalf(primitive, 0, middle, settings, first); },
                       [&] { extractHalf(primitive, middle, count, settings, second); }))
        return false;  // no thread to be had
    if (!first.plain || !second.plain) return false;

    std::vector<SharedCorner> joined;
    if (!joinEntries(first, second, settings, joined)) return false;

    CMeshDescription& mesh = record.mesh;
    mesh.positions = std::move(first.positions);
    mesh.normals = std::move(first.normals);
    mesh.colours = std::move(first.colours);
    mesh.triangles = std::move(first.triangles);  // room for every triangle already
    for (const CTriangleDescription& local : second.triangles) {
        CTriangleDescription out;
        for (size_t k = 0; k < 3; ++k) {
            const SharedCorner& entry = joined[static_cast<size_t>(local.positions[k])];
            out.positions[k] = entry.position;
            if (settings.normals) out.normals[k] = entry.normal;
            if (settings.colours) out.colours[k] = entry.colour;
        }
        mesh.triangles.push_back(out);
    }
    mesh.entriesFollowPositions = true;
    trimCapacity(mesh.positions);
    trimCapacity(mesh.normals);
    trimCapacity(mesh.colours);
    for (std::vector<std::array<float, 3>>& values : first.texValues) {
        CTexCoordSetDescription set;
        set.values = std::move(values);
        trimCapacity(set.values);
        set.triangles.reserve(mesh.triangles.size());
        for (const CTriangleDescription& triangle : mesh.triangles) set.triangles.push_back(triangle.positions);
        mesh.texCoordSets.push_back(std::move(set));
    }
    return true;
}
