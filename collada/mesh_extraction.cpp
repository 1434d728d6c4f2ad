#include "collada/mesh_extraction.h"

#include <cstdio>
#include <string>
#include <unordered_map>

#include "app/log.h"
#include "collada/text_parse.h"
#include "scenelib/math.h"

std::array<float, 3> toOutputAxes(const std::array<float, 3>& v, int32_t upAxisState) {
    if (upAxisState == 2) return {v[0], v[2], -v[1]};
    return v;
}

int32_t lookupMaterialIndex(const std::vector<CEl_Instance_Material*>& bindings, const char* symbol) {
    if (!symbol) return -1;
    for (const CEl_Instance_Material* binding : bindings) {
        if (!binding || !equalsExact(binding->symbol(), symbol)) continue;
        return binding->material() ? binding->material()->index() : -1;
    }
    return -1;
}

namespace {

// Material index per binding symbol, the first binding of a symbol winning as in the lookup;
// built once per geometry so many groups and bindings stay linear.
class BindingTable {
public:
    explicit BindingTable(const std::vector<CEl_Instance_Material*>& bindings) {
        for (const CEl_Instance_Material* binding : bindings) {
            if (!binding || !binding->symbol()) continue;
            const int32_t index = binding->material() ? binding->material()->index() : -1;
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

bool extractPrimitiveWith(CEl_Primitive& primitive, CNodeDescription& record, const BindingTable& bindings,
                          SkinVertexSource* skin, MeshExtractionContext& context) {
    ExportOptionsRecord& options = *context.options;
    CMeshDescription& mesh = record.mesh;
    const bool collectSkin = skin && options.exportSkin;
    std::vector<std::vector<CBoneInfluence>> skinVertices;
    int64_t positionsWithoutSkin = 0;

    std::vector<CTexCoordSetDescription> sets;
    int32_t setCount = 0;

    // The lists grow by one value per corner; sizing them up front avoids the copies and the
    // unused capacity of repeated growth. The triangle count is bounded by the index list the
    // group already holds, so the file's count attribute cannot inflate this.
    const size_t triangleCount = primitive.prepare() ? static_cast<size_t>(primitive.triangleCount()) : 0;
    const size_t cornerCount = 3 * triangleCount;
    mesh.triangles.reserve(mesh.triangles.size() + triangleCount);
    mesh.positions.reserve(mesh.positions.size() + cornerCount);
    if (options.exportNormals && primitive.normalSlot().accessor) {
        mesh.normals.reserve(mesh.normals.size() + cornerCount);
    }
    if (options.exportVertexColor && primitive.colourSlot().accessor) {
        mesh.colours.reserve(mesh.colours.size() + cornerCount);
    }

    PrimitiveVertex corners[3];  // fetchCorner resets every field it is given
    for (int64_t triangle = 0;; ++triangle) {
        bool complete = true;
        for (int k = 0; k < 3 && complete; ++k) complete = primitive.fetchCorner(3 * triangle + k, corners[k]);
        if (!complete) break;
        if (triangle == 0) {
            setCount = corners[2].texCoordSets;
            sets.resize(static_cast<size_t>(setCount));
            if (options.exportMappingChannel) {
                for (CTexCoordSetDescription& set : sets) {
                    set.values.reserve(cornerCount);
                    set.triangles.reserve(triangleCount);
                }
            }
        }

        CTriangleDescription out;
        std::array<std::array<int32_t, 3>, kMaxTexCoordSets> texIndices{};
        for (int k = 0; k < 3; ++k) {
            PrimitiveVertex& corner = corners[k];
            if (collectSkin &&
                !skin->skinVertex(primitive.positionIndex(3 * triangle + k), corner, skinVertices)) {
                ++positionsWithoutSkin;
            }
            if (options.exportNormals) {
                if (corner.hasNormal) {
                    const std::array<float, 3> n = toOutputAxes(corner.normal, context.upAxisState);
                    const zum::Vector3 unit = zum::vectorNormalise({n[0], n[1], n[2]});
                    out.normals[static_cast<size_t>(k)] = static_cast<int32_t>(mesh.normals.size());
                    mesh.normals.push_back({unit.x, unit.y, unit.z});
                } else {
                    LogMessage(50, "Disabling the export of normals as mesh '%s' has none.\n", record.name.c_str());
                    options.exportNormals = false;
                }
            }
            if (options.exportVertexColor && corner.hasColour) {
                out.colours[static_cast<size_t>(k)] = static_cast<int32_t>(mesh.colours.size());
                mesh.colours.push_back(corner.colour);
            }
            if (options.exportMappingChannel) {
                for (int32_t s = 0; s < setCount; ++s) {
                    sets[static_cast<size_t>(s)].values.push_back(corner.texCoords[static_cast<size_t>(s)]);
                    // The corner's texture index is the index its position is about to get.
                    texIndices[static_cast<size_t>(s)][static_cast<size_t>(k)] =
                        static_cast<int32_t>(mesh.positions.size());
                }
            }
            if (corner.hasPosition) {
                out.positions[static_cast<size_t>(k)] = static_cast<int32_t>(mesh.positions.size());
                mesh.positions.push_back(toOutputAxes(corner.position, context.upAxisState));
            }
        }
        mesh.triangles.push_back(out);
        if (options.exportMappingChannel) {
            for (int32_t s = 0; s < setCount; ++s) {
                sets[static_cast<size_t>(s)].triangles.push_back(texIndices[static_cast<size_t>(s)]);
            }
        }
    }

    if (options.exportMappingChannel) {
        for (CTexCoordSetDescription& set : sets) mesh.texCoordSets.push_back(std::move(set));
    }
    record.materialIndex = bindings.lookup(primitive.material());
    if (collectSkin) {
        if (positionsWithoutSkin == 0) {
            record.skinSets.push_back({"Skin", std::move(skinVertices)});
        } else {
            LogMessage(50, "Warning: %s had %i (out of %i) vertices that are not affected by any bones.\n",
                       record.name.c_str(), static_cast<int>(positionsWithoutSkin),
                       static_cast<int>(mesh.positions.size()));
        }
    }
    return true;
}

}  // namespace

bool extractPrimitive(CEl_Primitive& primitive, CNodeDescription& record,
                      const std::vector<CEl_Instance_Material*>& bindings, SkinVertexSource* skin,
                      MeshExtractionContext& context) {
    return extractPrimitiveWith(primitive, record, BindingTable(bindings), skin, context);
}

bool extractMesh(CEl_Geometry& geometry, int32_t recordIndex, std::vector<CNodeDescription>& records,
                 std::vector<int32_t>& nodeRecordIndices, const std::vector<CEl_Instance_Material*>& bindings,
                 SkinVertexSource* skin, MeshExtractionContext& context) {
    if (recordIndex < 0 || static_cast<size_t>(recordIndex) >= records.size()) return false;
    const std::vector<CEl_Primitive*> groups = geometry.primitives();
    const std::string name = records[static_cast<size_t>(recordIndex)].name;
    if (groups.empty()) {
        LogMessage(50, "Error: No supported geometry data found for mesh \"%s\".\n", name.c_str());
        return false;
    }

    const BindingTable table(bindings);
    if (groups.size() == 1) {
        extractPrimitiveWith(*groups.front(), records[static_cast<size_t>(recordIndex)], table, skin, context);
        records[static_cast<size_t>(recordIndex)].kind = NodeRecordMesh;
        return true;
    }

    LogMessage(50, "Note: Splitting \"%s\" up into individual nodes as it is made up of %i meshes.\n",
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
    for (CEl_Primitive* group : groups) {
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
