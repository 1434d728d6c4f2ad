// What the scene builder asks other readers for: materials, lights, cameras, controller
// meshes and animation samples. A hook that is empty leaves its part out.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "app/diagnostics.h"
#include "app/export_options.h"
#include "collada/element.h"
#include "collada/mesh_extraction.h"
#include "collada/profile_uses.h"
#include "collada/scene_description.h"
#include "collada/scene_records.h"

class CEl_Node;

struct SceneBuilderHooks {
    // Appends the material record for `material` (a library_materials child) to
    // description.materials and returns its index; -1 for no record. `profileUses` lives as
    // long as the description: the first material of an effect profile decides its uses.
    std::function<int32_t(CEl_Base& material, CSceneDescription& description, ProfileUseTable& profileUses,
                          const ExportOptionsRecord& options)>
        buildMaterial;
    // Light instanced by a node: true with the block filled for a directional, point or spot
    // light; for an ambient light sets `ambientColour` and returns false; false when unresolved.
    std::function<bool(CEl_Base& light, CLightDescription& block, std::array<float, 3>& ambientColour)> fillLight;
    // Camera instanced by a node: true with the block filled (perspective cameras); its target
    // is linked when the target node already has a record.
    std::function<bool(const CEl_Base& camera, CCameraDescription& block, const SceneRecords& records)> fillCamera;
    // Late link of a camera node's look-at target once every node has its record.
    std::function<void(const CEl_Node& cameraNode, CSceneDescription& description, const SceneRecords& records)>
        linkCameraTarget;
    // Replaces the skin controller reader's extraction for an instance_controller node into
    // record `recordIndex` of `records` (the node's container list); false when nothing was
    // extracted.
    std::function<bool(CEl_Base& instanceController, CEl_Node& node, int32_t recordIndex,
                       std::vector<CNodeDescription>& records, MeshExtractionContext& context)>
        extractControllerMesh;
    // Samples the document's animations into the records.
    std::function<void(const CEl_Collada& document, CSceneDescription& description, const SceneRecords& records,
                       const ExportOptionsRecord& options, int32_t upAxisState, Diagnostics& diagnostics)>
        sampleAnimations;
};
