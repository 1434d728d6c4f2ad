// The whole conversion on in-memory input: COLLADA parse, scene builder, export driver (every
// stage and whole-scene step) and serialisation. The first byte chooses the options, so one
// corpus covers DirectX, fixed point, world space, interleaving, strips and de-indexing.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "app/export_options.h"
#include "collada/collada_loader.h"
#include "collada/scene_builder.h"
#include "export/export_driver.h"
#include "export/output_writer.h"
#include "scenelib/zum_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool initialised = [] {
        InitColladaParser();
        return true;
    }();
    (void)initialised;
    if (size < 1) return 0;

    const uint8_t choice = data[0];
    ExportOptionsRecord options;
    options.coordinateSystem = (choice & 1) ? 1 : 2;
    options.fixedPoint = (choice & 2) != 0;
    options.exportObjectSpace = (choice & 4) == 0;
    options.interleaved = (choice & 8) != 0;
    options.primitiveType = (choice & 16) ? 1 : 0;
    options.indexed = (choice & 32) == 0;
    options.exportVertexColor = (choice & 64) != 0;
    options.tangentSpace = (choice & 128) != 0;
    options.exportControllers = true;
    options.triangleSort = choice % 4;

    std::unique_ptr<CEl_Collada> document =
        parseColladaMemory(reinterpret_cast<const char*>(data + 1), size - 1, "fuzz.dae");
    if (!document) return 0;
    Diagnostics diagnostics;
    std::optional<DescribedScene> described = describeScene(*document, options, diagnostics);
    if (!described) return 0;
    std::unique_ptr<zum::ZumScene> scene =
        RunExportDriver(described->description, applyDecisions(options, described->decisions), diagnostics);
    if (!scene) return 0;
    const std::vector<uint8_t> bytes = zum::serialiseScene(*scene, "exportGeom=1\n", "fuzz");
    (void)ComposeWrappedSource("fuzz.h", false, "exportGeom=1\n", "fuzz", bytes);
    return 0;
}
