#include "export/scene_export.h"

#include "app/converter_context.h"
#include "app/log.h"
#include "collada/scene_builder.h"
#include "export/export_driver.h"

std::unique_ptr<zum::ZumScene> BuildAndExportScene(const ExportOptionsRecord& jobOptions) {
    CSceneBuilder builder;
    if (!builder.buildFromContext(jobOptions)) {
        // Without this line a document without a scene would end the conversion silently.
        LogMessage(0, "Error: No scene to convert.");
        return nullptr;
    }
    return RunExportDriver(builder.description(), GetConverterContext().workingOptions);
}
