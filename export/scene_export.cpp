#include "export/scene_export.h"

#include "app/converter_context.h"
#include "collada/scene_builder.h"
#include "export/export_driver.h"

std::unique_ptr<zum::ZumScene> BuildAndExportScene(const ExportOptionsRecord& jobOptions) {
    CSceneBuilder builder;
    if (!builder.buildFromContext(jobOptions)) return nullptr;
    return RunExportDriver(builder.description(), GetConverterContext().workingOptions);
}
