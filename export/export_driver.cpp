#include "export/export_driver.h"

#include "app/log.h"
#include "export/export_stages.h"
#include "scenelib/fixed_point.h"
#include "scenelib/scene_eval.h"

bool ExportDriver::run(CSceneDescription& description, const ExportOptionsRecord& options) {
    scene_ = std::make_unique<zum::ZumScene>();
    ExportWork work;

    LogMessage(0, "GenA");
    BuildMeshes(description, options, work);
    LogMessage(0, "Complete.");
    LogMessage(25, "GenB");
    FinishScene(work, options);
    LogMessage(25, "Complete.");
    LogMessage(50, "GenC");
    BuildAnimation(work, options, *scene_);
    LogMessage(50, "Complete.");
    LogMessage(50, "GenD");
    if (!ProcessMeshes(*scene_, options) ||
        (!options.exportObjectSpace && !FlattenToWorldSpace(*scene_, options))) {
        scene_.reset();
        return false;
    }
    if (options.coordinateSystem == 1) ConvertTracksToDirectX(*scene_);
    FormatMeshes(*scene_, options);
    if (options.fixedPoint) zum::toggleFixedPoint(*scene_);
    LogMessage(50, "Complete.");
    zum::initRuntime(*scene_);
    return true;
}

std::unique_ptr<zum::ZumScene> RunExportDriver(CSceneDescription& description,
                                               const ExportOptionsRecord& options) {
    ExportDriver driver;
    if (!driver.run(description, options)) return nullptr;
    return driver.takeScene();
}
