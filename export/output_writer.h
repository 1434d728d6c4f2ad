// Output writers: the finished scene as a binary ZUM file, or as a C++ header or source file
// that embeds the same bytes as 32-bit words (chosen by options.outputKind).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/diagnostics.h"
#include "app/export_options.h"
#include "collada/scene_description.h"
#include "scenelib/zum_scene.h"

// Logs "Save", writes by options.outputKind with options.optionsText and `historyText`, logs
// "File write failed!" and returns false on any failure (or an unknown kind); otherwise logs
// "Complete." and, when `runPostExport`, runs the post-export step. True when written.
bool WriteOutput(const char* outputPath, const ExportOptionsRecord& options, const char* historyText,
                 bool runPostExport, const zum::ZumScene& scene, Diagnostics& diagnostics);

// Writes each effect file into `folder` (its name is a bare file name). A file that cannot be
// written logs "Failed to Open \"%s\" for writing.\n" and its name is cleared from the
// scene's materials, which then carry no effect. The names written go to `written`.
void WriteEffectFiles(const std::vector<CEffectFileDescription>& files, const std::string& folder,
                      zum::ZumScene& scene, std::vector<std::string>& written, Diagnostics& diagnostics);

// Writes the ZUM file to `outputPath`, reads it back and replaces it by the wrapped text (header
// for OutputHeader, source with memory-file registration for OutputSource). 0 on success.
int WrapAsSource(const char* outputPath, const ExportOptionsRecord& options, const char* historyText,
                 const zum::ZumScene& scene);

// The wrapped text for `bytes` (the ZUM file's content) under the output path's embedded name.
std::string ComposeWrappedSource(const std::string& outputPath, bool sourceVariant, const std::string& optionsText,
                                 const std::string& historyText, const std::vector<uint8_t>& bytes);

// The embedded file name (the path's file-name part with its extension replaced by ".zum")
// and the array identifier derived from it ("_" + the name with non-alphanumerics as "_").
std::string EmbeddedName(const std::string& outputPath);
std::string EmbeddedIdentifier(const std::string& embeddedName);
