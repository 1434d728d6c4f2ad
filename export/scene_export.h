// The build step of a conversion: the scene builder on the converter context's document, then
// the export driver on the description it made.
#pragma once

#include <memory>

#include "app/export_options.h"
#include "collada/scene_description.h"
#include "scenelib/zum_scene.h"

// Copies `jobOptions` into the context's working options, clears the one-time warnings, builds
// the scene description and runs the export driver with the working options. Null when there
// is no document or scene ("Error: No scene to convert.") or when the driver fails (its
// messages are logged).
std::unique_ptr<zum::ZumScene> BuildAndExportScene(const ExportOptionsRecord& jobOptions);
