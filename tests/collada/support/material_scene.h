// A document built by the scene builder with the material, light and camera readers plugged
// in, run inside a fresh temporary working directory (effect files land there).
#pragma once

#include <filesystem>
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
    ~MaterialScene();
    MaterialScene(const MaterialScene&) = delete;
    MaterialScene& operator=(const MaterialScene&) = delete;

    const CSceneDescription& description() const { return builder.description(); }
    const CMaterialDescription* material(const std::string& name) const;
    const CNodeDescription* node(const std::string& name) const;
    // Text of a file in the working directory; empty when missing.
    std::string fileText(const std::string& name) const;

    std::unique_ptr<CEl_Collada> document;
    CSceneBuilder builder;
    ExportOptionsRecord options;
    std::filesystem::path directory;
    bool ok = false;

private:
    std::filesystem::path previous_;
};
