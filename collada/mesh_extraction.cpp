#include "collada/mesh_extraction.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>

#include "collada/corner_sharing.h"
#include "platform/parallel_for.h"

namespace {

// Material record per binding symbol, the first binding of a symbol winning; built once per
// geometry so many groups and bindings stay linear.
class BindingTable {
public:
    BindingTable(const std::vector<CEl_Instance_Material*>& bindings, const SceneRecords& records) {
        for (const CEl_Instance_Material* binding : bindings) {
            if (!binding || !binding->symbol()) continue;
            const int32_t index = binding->material() ? records.materialRecord(*binding->material()) : -1;
            bySymbol_.emplace(binding->symbol(), index);
        }
    }
    int32_t lookup(const char* symbol) const {
        if (!symbol) return -1;
        auto found = bySymbol_.find(symbol);
        return found == bySymbol_.end() ? -1 : found->second;
    }

private:
    std::unordered_map<std::string, int32_t> bySymbol_;  // lookups only
};

// The first corner without a normal switches the export of normals off for the rest of the
// conversion; returns the new setting.
bool dropNormals(const CNodeDescription& record, MeshExtractionContext& context) {
    context.diagnostics.message("Disabling the export of normals as mesh '%s' has none.\n", record.name.c_str());
    context.decisions.normalsDropped = true;
    return false;
}

// Corners whose source indices repeat an earlier corner's share its description entries, so
// values are fetched and stored once per distinct index set. What is logged and counted stays
// per corner: the skin warning counts every corner with a position, and the normals message
// fires at the first corner without a normal.
void extractCorners(const CEl_Primitive& primitive, CNodeDescription& record, SkinVertexSource* skin,
                    MeshExtractionContext& context) {
    const ExportOptionsRecord& options = context.options;
    Diagnostics& diagnostics = context.diagnostics;
    bool exportNormals = options.exportNormals && !context.decisions.normalsDropped;
    CMeshDescription& mesh = record.mesh;
    // A skin always poses the vertices; its bone data is kept only when skins are exported.
    const bool collectSkin = skin && options.exportSkin;
    std::vector<std::vector<CBoneInfluence>> skinVertices;
    int64_t positionsWithoutSkin = 0;
    const size_t positionsBefore = mesh.positions.size();
    // A corner after the export of normals is switched off keeps no normal entry, while
    // earlier corners of its position have one.
    const bool followsFromStart = mesh.positions.empty() && mesh.triangles.empty();
    const bool normalsAtStart = exportNormals;
    int64_t cornersWithPosition = 0;

    std::vector<CTexCoordSetDescription> sets;
    int32_t setCount = 0;

    // The triangle count is bounded by the index list the group holds, so the file's count
    // attribute cannot inflate this.
    const auto triangleCount = static_cast<size_t>(primitive.triangleCount());
    if (primitive.droppedTexCoordSets()) diagnostics.warnOnce(kWarnTooManyUvSets);
    mesh.triangles.reserve(mesh.triangles.size() + triangleCount);
    const int width = 3 + primitive.texCoordSlotCount();
    CornerSetTable table(width);
    const size_t entries = expectedEntries(triangleCount);
    table.reserve(entries);
    mesh.positions.reserve(mesh.positions.size() + entries);
    if (exportNormals) mesh.normals.reserve(mesh.normals.size() + entries);

    struct CornerState {
        int32_t indices[kCornerSlotCount];
        bool isShared = false;  // false: first corner of its set, values fetched
        SharedCorner shared;
    };
    CornerState states[3];
    PrimitiveVertex corners[3];  // fetchCorner resets every field it is given
    for (int64_t triangle = 0;; ++triangle) {
        // A triangle counts only when all three corners have values, as the fetch decides.
        bool complete = true;
        for (int k = 0; k < 3 && complete; ++k) {
            CornerState& state = states[k];
            const int64_t corner = 3 * triangle + k;
            complete = primitive.cornerSlotIndices(corner, state.indices);
            if (!complete) break;
            state.isShared = table.find(state.indices, state.shared);
            if (!state.isShared) complete = primitive.fetchCorner(corner, corners[k]);
        }
        if (!complete) break;
        if (triangle == 0) {
            // Nothing is shared yet, so corner 2 was fetched.
            setCount = corners[2].texCoordSets;
            sets.resize(static_cast<size_t>(setCount));
            if (options.exportMappingChannels) {
                for (CTexCoordSetDescription& set : sets) {
                    set.triangles.reserve(triangleCount);
                    set.values.reserve(entries);
                }
            }
        }

        CTriangleDescription out;
        for (int k = 0; k < 3; ++k) {
            const auto kk = static_cast<size_t>(k);
            CornerState& state = states[k];
            ++cornersWithPosition;
            if (state.isShared) {
                const SharedCorner& shared = state.shared;
                if (collectSkin && !shared.skinned) ++positionsWithoutSkin;
                if (exportNormals) {
                    if (shared.hasNormal) {
                        out.normals[kk] = shared.normal;
                    } else {
                        exportNormals = dropNormals(record, context);
                    }
                }
                if (options.exportVertexColor) out.colours[kk] = shared.colour;
                out.positions[kk] = shared.position;
                continue;
            }

            PrimitiveVertex& corner = corners[k];
            SharedCorner fresh;
            fresh.hasNormal = corner.hasNormal;
            fresh.skinned = true;
            if (skin && !skin->skinVertex(state.indices[0], corner, skinVertices, diagnostics)) {
                ++positionsWithoutSkin;
                fresh.skinned = false;
            }
            if (exportNormals) {
                if (corner.hasNormal) {
                    fresh.normal = storeUnitNormal(mesh.normals, corner, context.upAxisState);
                    out.normals[kk] = fresh.normal;
                } else {
                    exportNormals = dropNormals(record, context);
                }
            }
            if (options.exportVertexColor && corner.hasColour) {
                fresh.colour = static_cast<int32_t>(mesh.colours.size());
                out.colours[kk] = fresh.colour;
                mesh.colours.push_back(corner.colour);
            }
            fresh.position = static_cast<int32_t>(mesh.positions.size());
            if (options.exportMappingChannels) {
                // Texture values go in step with the positions: a corner's texture index is the
                // index of its position.
                for (int32_t s = 0; s < setCount; ++s)
                    sets[static_cast<size_t>(s)].values.push_back(corner.texCoords[static_cast<size_t>(s)]);
            }
            // fetchCorner only succeeds for corners with a position.
            out.positions[kk] = fresh.position;
            mesh.positions.push_back(toOutputAxes(corner.position, context.upAxisState));
            if (!hasNanValue(corner, mesh.positions.back(), setCount)) table.add(state.indices, fresh);
        }
        mesh.triangles.push_back(out);
        if (options.exportMappingChannels) {
            for (int32_t s = 0; s < setCount; ++s) sets[static_cast<size_t>(s)].triangles.push_back(out.positions);
        }
    }

    mesh.entriesFollowPositions = followsFromStart && exportNormals == normalsAtStart;
    trimCapacity(mesh.positions);
    trimCapacity(mesh.normals);
    trimCapacity(mesh.colours);
    if (options.exportMappingChannels) {
        for (CTexCoordSetDescription& set : sets) {
            trimCapacity(set.values);
            mesh.texCoordSets.push_back(std::move(set));
        }
    }
    if (collectSkin) {
        if (positionsWithoutSkin == 0) {
            record.skinSets.push_back({"Skin", std::move(skinVertices)});
        } else {
            diagnostics.message("Warning: %s had %i (out of %i) vertices that are not affected by any bones.\n",
                       record.name.c_str(), static_cast<int>(positionsWithoutSkin),
                       static_cast<int>(positionsBefore + static_cast<size_t>(cornersWithPosition)));
        }
    }
}

// Takes the group's earlier extraction when it is what extracting it now would give: logs what
// that extraction would have logged, here, and fills the record. False when it does not apply.
bool takeExtractedGroup(const CEl_Primitive& primitive, CNodeDescription& record, MeshExtractionContext& context) {
    if (!context.extracted) return false;
    const auto found = context.extracted->find(&primitive);
    if (found == context.extracted->end()) return false;
    ExtractedGroup& group = found->second;
    const CMeshDescription& mesh = record.mesh;
    const bool fresh = mesh.positions.empty() && mesh.normals.empty() && mesh.colours.empty() &&
                       mesh.triangles.empty() && mesh.texCoordSets.empty();
    // Made with normals as the options have them: no longer right once a mesh switched them off.
    if (!fresh || (context.options.exportNormals && context.decisions.normalsDropped)) return false;
    if (group.droppedTexCoordSets) context.diagnostics.warnOnce(kWarnTooManyUvSets);
    if (group.droppedNormals) dropNormals(record, context);
    if (--group.usesLeft <= 0)
        record.mesh = std::move(group.mesh);
    else
        record.mesh = group.mesh;
    return true;
}

bool extractPrimitiveWith(const CEl_Primitive& primitive, CNodeDescription& record, const BindingTable& bindings,
                          SkinVertexSource* skin, MeshExtractionContext& context) {
    if (skin || !takeExtractedGroup(primitive, record, context)) extractCorners(primitive, record, skin, context);
    record.materialIndex = bindings.lookup(primitive.material());
    return true;
}

}  // namespace

ExtractedGroups extractGroups(std::span<const CEl_Primitive* const> primitives, const ExportOptionsRecord& options,
                              int32_t upAxisState) {
    std::vector<ExtractedGroup> results(primitives.size());
    uint64_t size = 0;
    for (const CEl_Primitive* primitive : primitives) size += uint64_t(std::max(primitive->count(), 0));
    parallelFor(primitives.size(), size, [&](size_t i) {
        CNodeDescription record;
        SceneDecisions decisions;
        Diagnostics unused;  // what it logs is known from the flags below
        SceneRecords none;   // a group alone needs no material or joint
        MeshExtractionContext context{options, decisions, unused, none, upAxisState};
        extractCorners(*primitives[i], record, nullptr, context);
        results[i].mesh = std::move(record.mesh);
        results[i].droppedTexCoordSets = primitives[i]->droppedTexCoordSets();
        results[i].droppedNormals = decisions.normalsDropped;
    });
    ExtractedGroups groups;
    for (size_t i = 0; i < primitives.size(); ++i) groups.emplace(primitives[i], std::move(results[i]));
    return groups;
}

bool extractPrimitive(const CEl_Primitive& primitive, CNodeDescription& record,
                      const std::vector<CEl_Instance_Material*>& bindings, SkinVertexSource* skin,
                      MeshExtractionContext& context) {
    return extractPrimitiveWith(primitive, record, BindingTable(bindings, context.records), skin, context);
}

bool extractMesh(const CEl_Geometry& geometry, int32_t recordIndex, std::vector<CNodeDescription>& records,
                 std::vector<int32_t>& nodeRecordIndices, const std::vector<CEl_Instance_Material*>& bindings,
                 SkinVertexSource* skin, MeshExtractionContext& context) {
    if (recordIndex < 0 || static_cast<size_t>(recordIndex) >= records.size()) return false;
    const std::vector<CEl_Primitive*> groups = geometry.primitives();
    const std::string name = records[static_cast<size_t>(recordIndex)].name;
    if (groups.empty()) {
        context.diagnostics.message("Error: No supported geometry data found for mesh \"%s\".\n", name.c_str());
        return false;
    }

    const BindingTable table(bindings, context.records);
    if (groups.size() == 1) {
        extractPrimitiveWith(*groups.front(), records[static_cast<size_t>(recordIndex)], table, skin, context);
        records[static_cast<size_t>(recordIndex)].kind = NodeRecordMesh;
        return true;
    }

    context.diagnostics.message("Note: Splitting \"%s\" up into individual nodes as it is made up of %i meshes.\n",
                                name.c_str(), static_cast<int>(groups.size()));
    // Indices, not references: appending records moves them.
    size_t target = records.size();
    for (size_t i = 0; i < groups.size(); ++i) {
        CNodeDescription sub;
        sub.index = static_cast<int32_t>(records.size());
        sub.parentIndex = recordIndex;
        sub.kind = NodeRecordMesh;
        sub.name = name + "-submesh" + std::to_string(i);
        nodeRecordIndices.push_back(sub.index);
        records.push_back(std::move(sub));
    }
    for (const CEl_Primitive* group : groups) {
        if (extractPrimitiveWith(*group, records[target], table, skin, context)) {
            ++target;
            continue;
        }
        // The failed group's record is reused by the next group; the list loses its last one
        // so the records match the groups that succeeded.
        records.pop_back();
        if (!nodeRecordIndices.empty()) nodeRecordIndices.pop_back();
        if (target < records.size()) {
            records[target].mesh = CMeshDescription{};
            records[target].skinSets.clear();
            records[target].materialIndex = -1;
        }
    }
    return true;
}
