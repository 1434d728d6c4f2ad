// Mesh extraction: every triangle corner of every primitive group of a geometry appended to
// node records (positions, normals, colours, texture-coordinate sets, skin influences), with
// the export options applied and positions and normals converted to the output axes.
// Corners that read the same source indices share one entry of each list; corners are never
// merged by value, welding is the exporter's job.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "app/diagnostics.h"
#include "app/export_options.h"
#include "collada/geometry.h"
#include "collada/scene_description.h"
#include "collada/scene_decisions.h"
#include "collada/scene_graph.h"
#include "collada/scene_records.h"

// Skin data source for extraction (the skin controller's vertex weights). For the raw
// position index of a corner it replaces the corner's position and normal by the skinned
// bind pose and appends that position's influences to `vertices`; false (nothing appended)
// when the position gets no skin data. Its one-time warnings go to `diagnostics`.
class SkinVertexSource {
public:
    virtual ~SkinVertexSource() = default;
    virtual bool skinVertex(int32_t positionIndex, PrimitiveVertex& corner,
                            std::vector<std::vector<CBoneInfluence>>& vertices, Diagnostics& diagnostics) = 0;
};

// A group without a skin extracted on its own, as extraction in turn would make it while the
// export of normals is as the options have it, and what it would have logged.
struct ExtractedGroup {
    CMeshDescription mesh;
    bool droppedTexCoordSets = false;  // the one-time warning is due at its turn
    bool droppedNormals = false;       // it met a corner without a normal
    int32_t usesLeft = 0;              // records that take it; the last one takes it over
};
using ExtractedGroups = std::unordered_map<const CEl_Primitive*, ExtractedGroup>;

// What one extraction needs from the conversion.
struct MeshExtractionContext {
    const ExportOptionsRecord& options;
    SceneDecisions& decisions;  // normalsDropped may be set on the way
    Diagnostics& diagnostics;
    // Where the walk put nodes and materials: materials and skin joints are looked up here, and
    // a node's sub-mesh records are added here.
    SceneRecords& records;
    int32_t upAxisState = 0;  // the document's axes, converted to the output's
    // Groups extracted beforehand, taken in place of extracting them again when they still
    // match (no skin, a fresh record, normals not switched off since); may be null.
    ExtractedGroups* extracted = nullptr;
};

// Extracts `primitives` (distinct resolved groups without a skin) side by side, each on its own.
ExtractedGroups extractGroups(std::span<const CEl_Primitive* const> primitives, const ExportOptionsRecord& options,
                              int32_t upAxisState);


// One primitive group into record `record`, with the material of the first binding whose symbol
// is the group's (case-sensitive; -1 without one). `skin` may be null.
bool extractPrimitive(const CEl_Primitive& primitive, CNodeDescription& record,
                      const std::vector<CEl_Instance_Material*>& bindings, SkinVertexSource* skin,
                      MeshExtractionContext& context);

// The geometry into record `recordIndex` of `records`; with several groups, one child record
// per group named "<name>-submesh<i>", whose indices are also appended to
// `nodeRecordIndices`. Logs and returns false for a geometry without a primitive group.
bool extractMesh(const CEl_Geometry& geometry, int32_t recordIndex, std::vector<CNodeDescription>& records,
                 std::vector<int32_t>& nodeRecordIndices, const std::vector<CEl_Instance_Material*>& bindings,
                 SkinVertexSource* skin, MeshExtractionContext& context);
