// The post-export step: the free command first, then the viewer; failures are only logged.
#include "export/post_export.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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

bool IsExecutableFile(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && access(path.c_str(), X_OK) == 0;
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

    if (options.openInViewer && options.outputKind == OutputZum) {
        // With no viewer configured, the one installed with this program opens the file.
        std::string viewer = options.viewerPath;
        if (viewer.empty()) viewer = hooks.installedViewer ? hooks.installedViewer() : InstalledViewer();
        // The output path is handed over as one argument, so blanks in either path need no quoting.
        if (!viewer.empty() && hooks.launch(LaunchRequest{viewer, {output}, {}}))
            hooks.log(Format("\nOpening\n' %s '\nin\n' %s '.", output, viewer));
        else
            hooks.log(Format("\nError: Failed to open ' %s ' in ' %s '.", output, viewer.empty() ? kViewerProgram : viewer));
    }
}

void RunPostExport(const ExportOptionsRecord& options, const char* outputPath, Diagnostics& diagnostics)
{
    PostExportHooks hooks;
    hooks.launch = [](const LaunchRequest& request) { return LaunchDetached(request); };
    hooks.log = [&diagnostics](const std::string& line) { diagnostics.message("%s", line.c_str()); };
    RunPostExport(options, outputPath, hooks);
}

std::string FindViewer(const std::string& programFolder, const std::string& searchPath)
{
    if (!programFolder.empty()) {
        const std::filesystem::path beside = std::filesystem::path(programFolder) / kViewerProgram;
        if (IsExecutableFile(beside)) return beside.string();
    }
    size_t start = 0;
    while (start <= searchPath.size()) {
        size_t end = searchPath.find(':', start);
        if (end == std::string::npos) end = searchPath.size();
        // An empty entry is the current directory, which is no place to pick a program from.
        if (end > start) {
            const std::filesystem::path candidate =
                std::filesystem::path(searchPath.substr(start, end - start)) / kViewerProgram;
            if (IsExecutableFile(candidate)) return candidate.string();
        }
        start = end + 1;
    }
    return {};
}

std::string InstalledViewer()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const char* path = std::getenv("PATH");
    return FindViewer(error ? std::string() : self.parent_path().string(), path ? path : "");
}
