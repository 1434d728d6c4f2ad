// Parses a COLLADA document from memory and runs everything the reader offers on it: the
// resolve pass (twice), every node's transforms and every instanced geometry's extraction.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/export_options.h"
#include "collada/collada_loader.h"
#include "collada/mesh_extraction.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool initialised = [] {
        InitColladaParser();
        return true;
    }();
    (void)initialised;

    std::unique_ptr<CEl_Collada> document =
        parseColladaMemory(reinterpret_cast<const char*>(data), size, "fuzz.dae");
    if (!document) return 0;
    document->registry().resolveAll();

    const int32_t upAxis = documentUpAxisState(document.get());
    ExportOptionsRecord options;
    options.exportVertexColor = true;
    MeshExtractionContext context{&options, upAxis};
    for (CEl_Base* element : document->registry().list(TypeNode)) {
        auto* node = static_cast<CEl_Node*>(element);
        (void)nodeRecordTransform(node->localMatrix(false, upAxis), upAxis);
        (void)node->worldMatrix(true, upAxis);
        if (node->kind() != NodeGeometry || !node->instance()) continue;
        auto* instance = static_cast<CEl_Instance_Geometry*>(node->instance());
        if (!instance->target() || instance->target()->typeId() != TypeGeometry) continue;
        std::vector<CNodeDescription> records(1);
        std::vector<int32_t> indices;
        extractMesh(*static_cast<CEl_Geometry*>(instance->target()), 0, records, indices, instance->bindings(),
                    nullptr, context);
    }
    return 0;
}
