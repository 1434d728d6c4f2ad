/*
 * Reads a whole file into memory, parses it and records where it lay, leaving an empty result on
 * failure.
 */
#include "viewer/scene_file.h"

#include <filesystem>
#include <vector>

#include "scenelib/zum_reader.h"

namespace viewer {

bool openSceneFile(const std::string& path, SceneFile& file, std::string& error) {
    file = SceneFile{};
    std::vector<uint8_t> bytes;
    if (std::filesystem::is_directory(path) || !zum::readWholeFile(path.c_str(), bytes)) {
        error = "cannot read the file";
        return false;
    }
    if (!zum::readZumContents(bytes, file.contents)) {
        error = "not a valid ZUM file";
        file = SceneFile{};
        return false;
    }
    file.path = path;
    // Empty for a bare file name; the texture search takes that as the current folder.
    file.folder = std::filesystem::path(path).parent_path().string();
    return true;
}

}  // namespace viewer
