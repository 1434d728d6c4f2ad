// The post-export step: after an output file has been written, start the configured command
// and open a written ZUM file in the scene viewer, without waiting for either.
#pragma once

#include <functional>
#include <string>

#include "app/diagnostics.h"
#include "app/export_options.h"
#include "platform/process_launch.h"

// Starts the command (postExportCommand with postExportArguments in postExportDirectory) when a target is set, then
// the viewer (viewerPath, or the installed zumview when that is empty, with the output path as
// its one argument) when openInViewer is set and the output is a ZUM file. Failures are logged only; neither result affects the conversion.
// `outputPath` may be null, in which case options.outputPath is used.
void RunPostExport(const ExportOptionsRecord& options, const char* outputPath, Diagnostics& diagnostics);

// The same with the launcher and the log replaced (tests, alternative front ends).
// `installedViewer` names the viewer to use when no viewer path is configured; when it is not
// set, InstalledViewer() is asked.
struct PostExportHooks {
    std::function<bool(const LaunchRequest& request)> launch;
    std::function<void(const std::string& line)> log;
    std::function<std::string()> installedViewer;
};
void RunPostExport(const ExportOptionsRecord& options, const char* outputPath,
                   const PostExportHooks& hooks);

// The viewer that goes with this installation: zumview in `programFolder` (the running
// program's folder), else the first executable zumview in the colon-separated `searchPath`;
// empty when there is none.
std::string FindViewer(const std::string& programFolder, const std::string& searchPath);
// FindViewer for this process: its own folder and PATH.
std::string InstalledViewer();
// The name a missing installed viewer is reported by.
inline constexpr const char* kViewerProgram = "zumview";
