// The scene's textures, taken from beside the ZUM file: a texture is nothing but a file name,
// which may carry a folder from the machine it was exported on.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "scenelib/zum_scene.h"
#include "viewer/image_io.h"

namespace viewer {

struct TextureFiles {
    std::vector<std::optional<Image>> images;  // one per scene texture; empty when it could not be had
    std::vector<std::string> missing;          // "name: why", one per texture drawn untextured
};

// Where texture `name` is looked for in `folder`: the name as given (relative to the folder),
// then its last path part with either kind of slash.
std::vector<std::string> textureCandidates(const std::string& folder, const std::string& name);

// Reads every texture of `scene` from `folder`.
TextureFiles loadTextures(const zum::ZumScene& scene, const std::string& folder);

}  // namespace viewer
