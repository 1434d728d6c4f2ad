#include "export/conversion_stages.h"

#include "app/converter_context.h"
#include "collada/collada_loader.h"
#include "export/output_writer.h"
#include "export/scene_export.h"

ConversionStages MakeConversionStages() {
    ConversionStages stages;
    stages.initParser = [] { InitColladaParser(); };
    stages.shutdownParser = [] { ShutdownColladaParser(); };
    stages.load = [](const std::string& inputPath) {
        // A file that fails to load must not leave the previous conversion's document in
        // place, or that document would be exported under the new output name.
        GetConverterContext().SetDocument(nullptr, 0);
        CColladaReader reader;
        reader.load(inputPath.c_str());
    };
    stages.hasDocument = [] { return GetConverterContext().Document() != nullptr; };
    stages.build = [](const ExportOptionsRecord& jobOptions) { return BuildAndExportScene(jobOptions); };
    stages.write = [](const char* outputPath, ExportOptionsRecord& options, zum::ZumScene& scene,
                      const char* historyText, bool postExport) {
        return WriteOutput(outputPath, options, historyText, postExport, scene);
    };
    return stages;
}
