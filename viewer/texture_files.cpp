/*
 * Finds and reads the scene's textures. textureCandidates lists the paths for a name and
 * loadTextures takes the first one that reads, noting the names left without a picture.
 */
#include "viewer/texture_files.h"

#include <filesystem>

namespace viewer {

namespace fs = std::filesystem;

std::vector<std::string> textureCandidates(const std::string& folder, const std::string& name) {
    std::vector<std::string> candidates;
    if (name.empty()) return candidates;
    const fs::path base = folder.empty() ? fs::path(".") : fs::path(folder);
    const fs::path given(name);
    if (!given.is_absolute()) candidates.push_back((base / given).string());
    const size_t slash = name.find_last_of("/\\");
    const std::string leaf = slash == std::string::npos ? name : name.substr(slash + 1);
    // Added only when the name carries a folder: "maps/wood.png" in "scenes" gives
    // scenes/maps/wood.png, then scenes/wood.png, while "wood.png" gives one path. A name ending
    // in a slash has no last part.
    if (!leaf.empty() && (slash != std::string::npos || given.is_absolute()))
        candidates.push_back((base / leaf).string());
    return candidates;
}

TextureFiles loadTextures(const zum::ZumScene& scene, const std::string& folder) {
    TextureFiles files;
    for (const std::string& name : scene.textures) {
        std::optional<Image> found;
        bool exists = false;
        for (const std::string& candidate : textureCandidates(folder, name)) {
            std::error_code ignored;
            if (!fs::is_regular_file(candidate, ignored)) continue;
            exists = true;
            Image image;
            if (readImage(candidate, image)) {
                found = std::move(image);
                break;
            }
        }
        if (!found) files.missing.push_back(name + (exists ? ": cannot be read" : ": not found"));
        // Pushed even when empty, so images keeps the order and indices of scene.textures.
        files.images.push_back(std::move(found));
    }
    return files;
}

}  // namespace viewer
