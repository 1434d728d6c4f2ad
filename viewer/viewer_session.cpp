/*
 * Holds the state of one opened scene. open reads the file, takes its texts, poses frame 0 and
 * loads the textures, and open_ is set only when all of that is done; setFrame later replaces just
 * the posed geometry.
 */
#include "viewer/viewer_session.h"

#include <algorithm>

#include "viewer/node_info.h"

namespace viewer {

bool ViewerSession::open(const std::string& path) {
    *this = ViewerSession{};
    std::string error;
    if (!openSceneFile(path, file_, error)) {
        message_ = path + ": " + error;
        return false;
    }
    // Posing splits interleaved meshes and unpacks positions in place: describe first.
    sceneText_ = describeScene(file_.contents);
    nodeTexts_ = describeNodes(file_.contents);
    if (!buildDrawScene(file_.contents.scene, 0, draw_, error)) {
        message_ = path + ": cannot draw the scene: " + error;
        file_ = SceneFile{};
        sceneText_.clear();
        nodeTexts_.clear();
        return false;
    }
    textures_ = loadTextures(file_.contents.scene, file_.folder);
    open_ = true;
    return true;
}

bool ViewerSession::setFrame(uint32_t frame) {
    if (!open_) return false;
    if (frame >= frameCount()) {
        message_ = "frame " + std::to_string(frame) + " is outside the scene's frames 0.." +
                   std::to_string(frameCount() - 1);
        return false;
    }
    std::string error;
    // Built aside and moved in only on success, so a failed frame leaves the one on screen
    // untouched.
    DrawScene posed;
    if (!buildDrawScene(file_.contents.scene, frame, posed, error)) {
        message_ = "cannot pose frame " + std::to_string(frame) + ": " + error;
        return false;
    }
    draw_ = std::move(posed);
    return true;
}

// At least 1, so that frameCount() - 1 cannot wrap and the window can take a remainder by it.
uint32_t ViewerSession::frameCount() const { return std::max(file_.contents.scene.numFrames, 1u); }

}  // namespace viewer
