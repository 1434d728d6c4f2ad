// Drawing without a user: a borderless window holding only the GL canvas, drawn into its back
// buffer and read back, for screenshots (tests, users' CI) and the frame-rate benchmark.
#pragma once

#include <fx.h>
#include <fx3d.h>

#include <memory>
#include <string>

#include "viewer/gl_renderer.h"
#include "viewer/image_io.h"
#include "viewer/viewer_session.h"

namespace viewer {

constexpr int kMaxScreenshotSide = 4096;

class OffscreenView {
public:
    // `app` must be initialised and created. Width and height are clamped to 1..kMaxScreenshotSide.
    OffscreenView(FXApp* app, int width, int height);
    ~OffscreenView();
    OffscreenView(const OffscreenView&) = delete;
    OffscreenView& operator=(const OffscreenView&) = delete;

    // False when the display offers no OpenGL visual or context.
    bool ready() const { return ready_; }
    // Takes the session's materials and textures (call again after opening another file).
    void setScene(const ViewerSession& session);
    // Draws the session's current frame; with `picture` the pixels are read back into it.
    bool draw(const ViewerSession& session, const OrbitCamera& camera, const RenderOptions& options,
              Image* picture = nullptr);

private:
    FXApp* app_;
    int width_, height_;
    std::unique_ptr<FXGLVisual> visual_;
    FXMainWindow* window_ = nullptr;  // owned by the application once created; deleted here
    FXGLCanvas* canvas_ = nullptr;
    GlRenderer renderer_;
    bool ready_ = false;
};

// Opens nothing itself: renders `session` as it stands, framed as on load, into `picture`.
// False with `error` set when there is no usable OpenGL.
bool renderScreenshot(FXApp* app, const ViewerSession& session, int width, int height, Image& picture,
                      std::string& error);

}  // namespace viewer
