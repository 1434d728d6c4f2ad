// The extraction of a node that instances a controller, whichever kind it is.
#pragma once

#include <cstdint>
#include <vector>

#include "app/diagnostics.h"
#include "collada/element.h"
#include "collada/controller.h"
#include "collada/mesh_extraction.h"
#include "collada/scene_description.h"
#include "collada/scene_graph.h"

// A skin's geometry skinned, or a morph's base mesh (extractMorphedMesh), into record
// `recordIndex`. False when nothing was extracted (the record stays a transform node).
bool extractControllerMesh(CEl_Base& instanceController, CEl_Node& node, int32_t recordIndex,
                           std::vector<CNodeDescription>& records, MeshExtractionContext& context);

// Logs, for the mesh of record `meshName`, that its morph targets are left out.
void logMorphTargetsNotExported(const std::string& meshName, Diagnostics& diagnostics);

// The extraction of a node whose instance_controller names a morph controller: the morph's
// base mesh with the instance's material bindings into record `recordIndex`, skinned when the
// base is a skin. False when nothing was extracted (the record stays a transform node).
bool extractMorphedMesh(const CEl_Morph& morph, const CEl_Instance_Controller& instance, CEl_Node& node,
                        int32_t recordIndex, std::vector<CNodeDescription>& records, MeshExtractionContext& context);

// The skinned extraction of `skin` for a node instancing it through `instance` (its material
// bindings and skeleton roots): checks the skin (geometry, linked joints, vertex weights naming
// as many joints as the skin) and extracts its geometry into record `recordIndex` with the skin
// data. False when nothing was extracted.
bool extractSkinnedMesh(CEl_Skin& skin, const CEl_Instance_Controller& instance, CEl_Node& node, int32_t recordIndex,
                        std::vector<CNodeDescription>& records, MeshExtractionContext& context);
