#include "collada/morph_controller.h"

#include "app/diagnostics.h"
#include "collada/geometry.h"
#include "collada/mesh_extraction.h"
#include "collada/scene_graph.h"
#include "collada/skin_controller.h"
#include "collada/text_parse.h"

MeshSource resolveMeshSource(const char* url, const CElementRegistry& registry) {
    MeshSource found;
    for (int hop = 0; url && hop <= kMaxMorphChain; ++hop) {
        if (CEl_Base* geometry = registry.find(url, MatchAny, TypeGeometry)) {
            found.element = geometry;
            return found;
        }
        CEl_Base* element = registry.find(url, MatchAny, TypeController);
        if (!element || element->typeId() != TypeController) break;
        auto* controller = static_cast<CEl_Controller*>(element);
        if (controller->skin()) {
            found.element = controller;
            return found;
        }
        if (!controller->morph()) break;
        found.throughMorph = true;
        url = controller->morph()->source();
    }
    return {};
}

bool CEl_Morph::setAttribute(const char* name, const char* value) {
    if (CEl_Base::setAttribute(name, value)) return true;
    if (name && value && equalsNoCase(name, "source")) {
        source_ = value;
        return true;
    }
    return false;
}

bool CEl_Morph::addChild(CEl_Base* child) {
    // `targets` is transparent, so its inputs arrive here.
    return child && (child->typeId() == TypeSource || child->typeId() == TypeInput);
}

bool CEl_Morph::resolve(CElementRegistry* registry) {
    base_ = registry ? resolveMeshSource(source(), *registry).element : nullptr;
    return base_ != nullptr;
}

void logMorphTargetsNotExported(const std::string& meshName, Diagnostics& diagnostics) {
    diagnostics.message("Warning: Morph targets are not exported; %s is exported with its base mesh.", meshName.c_str());
}

bool extractMorphedMesh(const CEl_Morph& morph, const CEl_Instance_Controller& instance, CEl_Node& node,
                        int32_t recordIndex, std::vector<CNodeDescription>& records, MeshExtractionContext& context) {
    CEl_Base* base = morph.base();
    if (!base || recordIndex < 0 || static_cast<size_t>(recordIndex) >= records.size()) return false;
    bool extracted = false;
    if (base->typeId() == TypeGeometry) {
        extracted = extractMesh(*static_cast<CEl_Geometry*>(base), recordIndex, records, node.recordIndices(),
                                instance.bindings(), nullptr, context);
    } else if (base->typeId() == TypeController && static_cast<CEl_Controller*>(base)->skin()) {
        extracted = extractSkinnedMesh(*static_cast<CEl_Controller*>(base)->skin(), instance, node, recordIndex,
                                       records, context);
    }
    if (extracted) logMorphTargetsNotExported(records[static_cast<size_t>(recordIndex)].name, context.diagnostics);
    return extracted;
}
