// Parses a COLLADA document from memory and runs everything the reader offers on it: the
// resolve pass (again), node transforms, mesh and skinned extraction and animation sampling.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/export_options.h"
#include "collada/animation.h"
#include "collada/collada_loader.h"
#include "collada/mesh_extraction.h"
#include "collada/controller_extraction.h"

// Drives the reader through two walks over the document's nodes. The first gives nodes of a visual
// scene a record and notes its index in `placed`; the second uses that index to extract the
// geometry or controller a node instances. Animation sampling runs last, because it takes the
// description and placements that the walks have filled. Input that does not parse ends the run
// early.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A static initialiser runs once per process, so the parser is set up on the first input only.
    static const bool initialised = [] {
        InitColladaParser();
        return true;
    }();
    (void)initialised;

    std::unique_ptr<CEl_Collada> document = parseColladaMemory(reinterpret_cast<const char*>(data), size, "fuzz.dae");
    if (!document) return 0;
    document->registry().resolveAll();

    const int32_t upAxis = documentUpAxisState(document.get());
    ExportOptionsRecord options;
    options.exportVertexColor = true;
    options.exportSkin = true;
    SceneDecisions decisions;
    Diagnostics diagnostics;
    SceneRecords placed;
    MeshExtractionContext context{options, decisions, diagnostics, placed, upAxis};
    CSceneDescription description;
    // This is a reference into `description`, so records added below are also what
    // sampleAnimations receives.
    std::vector<CNodeDescription>& records = description.nodes;
    for (CEl_Base* element : document->registry().list(TypeNode)) {
        auto* node = static_cast<CEl_Node*>(element);
        (void)node->worldMatrix();
        // Nodes held elsewhere have their world matrix computed but get no record, and the second
        // walk skips nodes with a negative index.
        if (node->containerKind() != TypeVisualScene) continue;
        CNodeDescription record;
        // Taken before push_back, the size is the position the record will have: 0 for the first
        // one.
        record.index = static_cast<int32_t>(records.size());
        record.transform = nodeRecordTransform(node->localMatrix(), upAxis, node->viewsAlongZ());
        placed.setNodeRecord(*node, record.index);
        records.push_back(record);
    }
    for (CEl_Base* element : document->registry().list(TypeNode)) {
        auto* node = static_cast<CEl_Node*>(element);
        const int32_t index = placed.nodeRecord(*node);
        if (index < 0 || !node->instance()) continue;
        if (node->kind() == NodeGeometry) {
            auto* instance = static_cast<CEl_Instance_Geometry*>(node->instance());
            // The type check has to come before the static_cast below, which verifies nothing
            // itself.
            if (!instance->target() || instance->target()->typeId() != TypeGeometry) continue;
            extractMesh(*static_cast<CEl_Geometry*>(instance->target()), index, records, placed.subMeshRecords(*node),
                        instance->bindings(), nullptr, context);
        } else if (node->kind() == NodeController) {
            extractControllerMesh(*node->instance(), *node, index, records, context);
        }
    }
    sampleAnimations(*document, description, placed, options, upAxis, diagnostics);
    return 0;
}
