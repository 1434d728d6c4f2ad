// A ZUM file opened for viewing: the scene as read, its texts, and the folder its textures are
// looked up in. Reading goes through the scene library's reader, exactly as zumdump reads.
#pragma once

#include <string>

#include "scenelib/zum_summary.h"

namespace viewer {

struct SceneFile {
    std::string path;
    std::string folder;  // where the file lies; textures are taken from beside it
    zum::ZumFileContents contents;
};

// Reads `path`. On failure returns false with a one-line reason in `error` ("cannot read the
// file", "not a valid ZUM file"); `file` is then left empty.
[[nodiscard]] bool openSceneFile(const std::string& path, SceneFile& file, std::string& error);

}  // namespace viewer
