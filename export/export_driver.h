// The export driver: turns a scene description into a finished ZUM scene under the export
// options, in the logged stages "GenA" to "GenD" and the whole-scene steps after them.
#pragma once

#include <memory>

#include "app/export_options.h"
#include "collada/scene_description.h"
#include "scenelib/zum_scene.h"

class ExportDriver {
public:
    // Builds the scene; false when a stage failed (its messages are logged and no scene is
    // kept). A second run replaces the previous scene. The description's mesh data is
    // consumed on the way (released record by record once welded).
    bool run(CSceneDescription& description, const ExportOptionsRecord& options);
    zum::ZumScene* scene() { return scene_.get(); }
    // Hands the finished scene to the caller.
    std::unique_ptr<zum::ZumScene> takeScene() { return std::move(scene_); }

private:
    std::unique_ptr<zum::ZumScene> scene_;
};

// One-shot form: the finished scene, or null when the export failed.
std::unique_ptr<zum::ZumScene> RunExportDriver(CSceneDescription& description,
                                               const ExportOptionsRecord& options);
