// The post-export step: after an output file has been written, start the configured command
// and open a written ZUM file in the scene viewer, without waiting for either.
#pragma once

#include <functional>
#include <string>

#include "app/diagnostics.h"
#include "app/export_options.h"
#include "platform/process_launch.h"

// Starts the command (postExportCommand with postExportArguments in postExportDirectory) when a target is set, then
// the viewer (viewerPath with the output path as its one argument) when openInViewer is set and
// the output is a ZUM file. Failures are logged only; neither result affects the conversion.
// `outputPath` may be null, in which case options.outputPath is used.
void RunPostExport(const ExportOptionsRecord& options, const char* outputPath, Diagnostics& diagnostics);

// The same with the launcher and the log replaced (tests, alternative front ends).
struct PostExportHooks {
    std::function<bool(const LaunchRequest& request)> launch;
    std::function<void(const std::string& line)> log;
};
void RunPostExport(const ExportOptionsRecord& options, const char* outputPath,
                   const PostExportHooks& hooks);
