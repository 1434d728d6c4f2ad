/*
 * Picks the extraction for a node that instances a controller and warns when morph targets are
 * left out. A morph is reduced to its base, which is either a plain geometry or another
 * controller's skin; a skin is extracted directly. Both paths write into the record at recordIndex
 * and log only after a successful extraction.
 */
#include "collada/controller_extraction.h"

#include "collada/geometry.h"

bool extractControllerMesh(CEl_Base& instanceController, CEl_Node& node, int32_t recordIndex,
                           std::vector<CNodeDescription>& records, MeshExtractionContext& context) {
    // The type ids are compared before each static_cast, which checks nothing itself.
    if (instanceController.typeId() != TypeInstanceController) return false;
    auto& instance = static_cast<CEl_Instance_Controller&>(instanceController);
    CEl_Base* target = instance.target();
    if (!target || target->typeId() != TypeController) return false;
    const auto* controller = static_cast<CEl_Controller*>(target);
    if (controller->morph())
        return extractMorphedMesh(*controller->morph(), instance, node, recordIndex, records, context);
    if (!controller->skin()) return false;
    const bool extracted =
        extractSkinnedMesh(*controller->skin(), instance, node, recordIndex, records, context);
    // Covers the opposite nesting, a skin whose source is a morph.
    if (extracted && controller->skin()->sourceIsMorph())
        logMorphTargetsNotExported(records[static_cast<size_t>(recordIndex)].name, context.diagnostics);
    return extracted;
}

void logMorphTargetsNotExported(const std::string& meshName, Diagnostics& diagnostics) {
    diagnostics.message("Warning: Morph targets are not exported; %s is exported with its base mesh.", meshName.c_str());
}

bool extractMorphedMesh(const CEl_Morph& morph, const CEl_Instance_Controller& instance, CEl_Node& node,
                        int32_t recordIndex, std::vector<CNodeDescription>& records, MeshExtractionContext& context) {
    CEl_Base* base = morph.base();
    // This range check is also what makes indexing records for the log line below valid.
    if (!base || recordIndex < 0 || static_cast<size_t>(recordIndex) >= records.size()) return false;
    bool extracted = false;
    if (base->typeId() == TypeGeometry) {
        extracted = extractMesh(*static_cast<CEl_Geometry*>(base), recordIndex, records, context.records.subMeshRecords(node),
                                instance.bindings(), nullptr, context);
    } else if (base->typeId() == TypeController && static_cast<CEl_Controller*>(base)->skin()) {
        // Calls the skin extraction directly instead of going back through extractControllerMesh,
        // so a morph over a skin that itself has a morph source logs one warning, not two.
        extracted = extractSkinnedMesh(*static_cast<CEl_Controller*>(base)->skin(), instance, node, recordIndex,
                                       records, context);
    }
    if (extracted) logMorphTargetsNotExported(records[static_cast<size_t>(recordIndex)].name, context.diagnostics);
    return extracted;
}
