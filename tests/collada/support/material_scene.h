// A document built by the scene builder with the material, light and camera readers plugged in.
#pragma once

#include <memory>
#include <string>

#include "app/export_options.h"
#include "collada/element.h"
#include "collada/scene_builder.h"

class MaterialScene {
public:
    // `libraries` goes into a document with an empty visual scene unless it brings its own
    // library_visual_scenes (then it must also bring the scene element).
    explicit MaterialScene(const std::string& libraries, const ExportOptionsRecord& options = ExportOptionsRecord());

    const CSceneDescription& description() const { return builder.description(); }
    const CMaterialDescription* material(const std::string& name) const;
    const CNodeDescription* node(const std::string& name) const;
    // Text of the effect file of this name the conversion would write; empty when there is none.
    std::string fileText(const std::string& name) const;

    std::unique_ptr<CEl_Collada> document;
    CSceneBuilder builder;
    ExportOptionsRecord options;
    Diagnostics log;
    bool ok = false;
};
