// The export driver: turns a scene description into a finished ZUM scene under the export
// options, in the logged stages "GenA" to "GenD" and the whole-scene steps after them.
#pragma once

#include <memory>

#include "app/diagnostics.h"
#include "app/export_options.h"
#include "collada/scene_description.h"
#include "scenelib/zum_scene.h"

// The finished scene, or null when a stage failed (its messages are logged). The description's
// mesh data is consumed on the way (released record by record once welded).
std::unique_ptr<zum::ZumScene> RunExportDriver(CSceneDescription& description, const ExportOptionsRecord& options,
                                               Diagnostics& diagnostics);
