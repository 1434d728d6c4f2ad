// One open scene as the viewer holds it, apart from any window: the file, its textures, the
// frame shown and the decoded geometry of that frame. The window and the screenshot mode
// both drive this.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "viewer/draw_scene.h"
#include "viewer/orbit_camera.h"
#include "viewer/scene_file.h"
#include "viewer/texture_files.h"

namespace viewer {

class ViewerSession {
public:
    // Opens `path` and poses frame 0. On failure the session is empty and message() says why,
    // naming the file.
    bool open(const std::string& path);
    // Poses another frame (0 .. frameCount() - 1); false with message() set when it cannot.
    bool setFrame(uint32_t frame);

    bool isOpen() const { return open_; }
    const std::string& message() const { return message_; }
    const SceneFile& file() const { return file_; }
    const TextureFiles& textures() const { return textures_; }
    const DrawScene& drawScene() const { return draw_; }
    uint32_t frame() const { return draw_.frame; }
    // Frames the scene plays: 1 for a static scene.
    uint32_t frameCount() const;
    // The side panel's texts, taken from the file as stored.
    const std::string& sceneText() const { return sceneText_; }
    const std::vector<std::string>& nodeTexts() const { return nodeTexts_; }

private:
    SceneFile file_;
    TextureFiles textures_;
    DrawScene draw_;
    std::string message_;
    std::string sceneText_;
    std::vector<std::string> nodeTexts_;
    bool open_ = false;
};

}  // namespace viewer
