// Morph controllers: a base mesh blended with target meshes by weights. The export keeps the
// base mesh only; targets and weights are not read. A morph's base may itself be a controller
// (a morph of a morph, a morph of a skin), and a skin's source may be a morph, so the mesh
// under a controller is found by following sources through morphs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/diagnostics.h"
#include "app/export_options.h"
#include "collada/element.h"
#include "collada/scene_description.h"

struct MeshExtractionContext;

class CEl_Instance_Controller;
class CEl_Node;

// Type id of the morph element, next to the ids of element.h.
inline constexpr int32_t TypeMorph = 136;

// At most this many morphs are followed from one source; a longer chain, or one that loops,
// comes to nothing.
inline constexpr int kMaxMorphChain = 16;

// What a controller source comes down to once morphs are followed.
struct MeshSource {
    CEl_Base* element = nullptr;  // a geometry, or a controller holding a skin; null: nothing
    bool throughMorph = false;    // at least one morph was passed on the way
};

// Follows `url` through the registry's geometries and controllers: a geometry ends the walk, a
// controller holding a morph goes on with the morph's source, a controller holding a skin ends
// it. Reads the elements' URL texts, not their links, so it does not depend on which element
// resolved first.
MeshSource resolveMeshSource(const char* url, const CElementRegistry& registry);

// morph: keeps the URL of its base mesh and, after resolve, what that comes down to. Its
// sources and the targets' inputs are accepted and not kept.
class CEl_Morph : public CEl_Base {
public:
    CEl_Morph() : CEl_Base(TypeMorph) {}
    bool setAttribute(const char* name, const char* value) override;
    bool addChild(CEl_Base* child) override;
    bool resolve(CElementRegistry* registry) override;

    const char* source() const { return source_ ? source_->c_str() : nullptr; }
    // The geometry or skin controller under the morph; null when unresolved.
    CEl_Base* base() const { return base_; }

private:
    std::optional<std::string> source_;
    CEl_Base* base_ = nullptr;
};

// Logs, for the mesh of record `meshName`, that its morph targets are left out.
void logMorphTargetsNotExported(const std::string& meshName, Diagnostics& diagnostics);

// The extraction of a node whose instance_controller names a morph controller: the morph's
// base mesh with the instance's material bindings into record `recordIndex`, skinned when the
// base is a skin. False when nothing was extracted (the record stays a transform node).
bool extractMorphedMesh(const CEl_Morph& morph, const CEl_Instance_Controller& instance, CEl_Node& node,
                        int32_t recordIndex, std::vector<CNodeDescription>& records, MeshExtractionContext& context);
