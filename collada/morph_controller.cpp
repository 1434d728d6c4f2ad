/*
 * Finds the mesh under a morph by following source URLs until a geometry or a skin controller
 * turns up. A morph stores its source text as attributes are read; resolve later walks from that
 * text and fails when nothing is found.
 */
#include "collada/controller.h"

#include "collada/scene_graph.h"
#include "collada/text_parse.h"

MeshSource resolveMeshSource(const char* url, const CElementRegistry& registry) {
    MeshSource found;
    // Hops 0 to 16 allow 17 lookups, so a chain of 16 morphs still reaches its mesh while a loop
    // ends.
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
    // A new value, so a throughMorph set on the way is not reported.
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
