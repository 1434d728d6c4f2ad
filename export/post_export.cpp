// The post-export step: the free command first, then the viewer; failures are only logged.
#include "export/post_export.h"

#include <cstdio>
#include <filesystem>

namespace {

bool StartCommand(const ExportOptionsRecord& options, const std::string& outputPath, const PostExportHooks& hooks)
{
    // The arguments are one text as the user typed it; a malformed one (an open quote) is
    // refused rather than guessed at.
    const auto words = SplitArguments(options.postExportArguments);
    if (!words) return false;
    // Without a working directory of its own the command starts in the output's folder, where
    // the conversion has just written its files.
    const std::string directory = !options.postExportDirectory.empty()
                                      ? options.postExportDirectory
                                      : std::filesystem::path(outputPath).parent_path().string();
    return hooks.launch(LaunchRequest{options.postExportCommand, *words, directory});
}

std::string Format(const char* format, const std::string& first, const std::string& second)
{
    const int length = std::snprintf(nullptr, 0, format, first.c_str(), second.c_str());
    std::string text(length > 0 ? size_t(length) : 0, '\0');
    std::snprintf(text.data(), text.size() + 1, format, first.c_str(), second.c_str());
    return text;
}

}  // namespace

void RunPostExport(const ExportOptionsRecord& options, const char* outputPath,
                   const PostExportHooks& hooks)
{
    const std::string output = outputPath ? outputPath : options.outputPath;
    if (!options.postExportCommand.empty() && !StartCommand(options, output, hooks))
        hooks.log("\nError: Unable to perform post-export options.");

    if (options.openInViewer && options.outputKind == OutputZum && !options.viewerPath.empty()) {
        // The output path is handed over as one argument, so blanks in either path need no quoting.
        if (hooks.launch(LaunchRequest{options.viewerPath, {output}, {}}))
            hooks.log(Format("\nOpening\n' %s '\nin\n' %s '.", output, options.viewerPath));
        else
            hooks.log(Format("\nError: Failed to open ' %s ' in ' %s '.", output, options.viewerPath));
    }
}

void RunPostExport(const ExportOptionsRecord& options, const char* outputPath, Diagnostics& diagnostics)
{
    PostExportHooks hooks;
    hooks.launch = [](const LaunchRequest& request) { return LaunchDetached(request); };
    hooks.log = [&diagnostics](const std::string& line) { diagnostics.message("%s", line.c_str()); };
    RunPostExport(options, outputPath, hooks);
}
