/*
 * Runs the stages in their fixed order: the first three fill and finish one shared ExportWork,
 * whose lists BuildAnimation moves into the scene, and from then on the steps work on the scene
 * alone.
 */
#include "export/export_driver.h"

#include "export/export_stages.h"
#include "scenelib/fixed_point.h"
#include "scenelib/scene_eval.h"

std::unique_ptr<zum::ZumScene> RunExportDriver(CSceneDescription& description, const ExportOptionsRecord& options,
                                               Diagnostics& diagnostics) {
    auto scene = std::make_unique<zum::ZumScene>();
    ExportWork work;
    diagnostics.message("GenA");
    BuildMeshes(description, options, work, diagnostics);
    diagnostics.message("Complete.");
    diagnostics.message("GenB");
    FinishScene(work, options);
    diagnostics.message("Complete.");
    diagnostics.message("GenC");
    BuildAnimation(work, options, *scene);
    diagnostics.message("Complete.");
    diagnostics.message("GenD");
    // Flattening runs only after the meshes succeeded and only with object space off. A failure
    // drops the half-built scene and leaves GenD without its "Complete." line.
    if (!ProcessMeshes(*scene, options, diagnostics) ||
        (!options.exportObjectSpace && !FlattenToWorldSpace(*scene, options, diagnostics)))
        return nullptr;
    if (options.coordinateSystem == 1) ConvertTracksToDirectX(*scene);
    FormatMeshes(*scene, options);
    if (options.fixedPoint) zum::toggleFixedPoint(*scene);
    diagnostics.message("Complete.");
    zum::initRuntime(*scene);
    return scene;
}
