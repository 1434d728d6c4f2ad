#include "export/conversion.h"

#include <filesystem>
#include <optional>

#include "app/conversion_worker.h"
#include "collada/collada_loader.h"
#include "collada/scene_builder.h"
#include "export/export_driver.h"
#include "export/output_writer.h"

bool convert(const ConversionJob& job, Diagnostics& diagnostics, std::vector<std::string>* filesWritten) {
    std::unique_ptr<CEl_Collada> document = readColladaDocument(job.inputPath.c_str(), diagnostics);
    if (!document) return false;

    std::optional<DescribedScene> described = describeScene(*document, job.options, diagnostics);
    document.reset();  // the description holds everything the rest needs
    if (!described) {
        // Without this line a document without a scene would end the conversion silently.
        diagnostics.message("Error: No scene to convert.");
        return false;
    }

    std::unique_ptr<zum::ZumScene> scene =
        RunExportDriver(described->description, applyDecisions(job.options, described->decisions), diagnostics);
    if (!scene) return false;

    // The output carries the options as the user chose them, not as the document changed them.
    ExportOptionsRecord options = job.options;
    options.outputKind = OutputKindFromPath(job.outputPath);
    options.SaveOptionsFile(nullptr);  // formats optionsText for the writer
    options.outputPath = job.outputPath;

    std::vector<std::string> effectFiles;
    const std::string folder = std::filesystem::path(job.outputPath).parent_path().string();
    WriteEffectFiles(described->description.effectFiles, folder, *scene, effectFiles, diagnostics);
    if (!WriteOutput(job.outputPath.c_str(), options, kHistoryText, true, *scene, diagnostics)) {
        std::error_code ignored;
        for (const std::string& path : effectFiles) std::filesystem::remove(path, ignored);
        return false;
    }
    if (filesWritten) {
        filesWritten->push_back(job.outputPath);
        filesWritten->insert(filesWritten->end(), effectFiles.begin(), effectFiles.end());
    }
    return true;
}
