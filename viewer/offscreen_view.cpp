/*
 * Renders frames through FOX and OpenGL in a bare window and copies the pixels into memory. The
 * constructor builds the window and finds out whether GL works; setScene then hands over materials
 * and textures, and draw can be called repeatedly. Each step makes the canvas's context current
 * and gives it back, and does nothing when ready_ is false.
 */
#include "viewer/offscreen_view.h"

#include <GL/gl.h>

#include <algorithm>

#include "gui/fox_flags.h"

namespace viewer {

OffscreenView::OffscreenView(FXApp* app, int width, int height)
    : app_(app), width_(std::clamp(width, 1, kMaxScreenshotSide)), height_(std::clamp(height, 1, kMaxScreenshotSide)) {
    visual_ = std::make_unique<FXGLVisual>(app, VISUAL_DOUBLEBUFFER);
    window_ = new FXMainWindow(app, "zumview", nullptr, nullptr, DECOR_NONE, 0, 0, width_, height_, 0, 0, 0, 0, 0, 0);
    canvas_ = new FXGLCanvas(window_, visual_.get(), nullptr, 0, Opts(LAYOUT_FIX_WIDTH, LAYOUT_FIX_HEIGHT), 0, 0, width_,
                             height_);
    window_->create();
    visual_->create();
    window_->show(PLACEMENT_DEFAULT);
    app_->flush(true);
    // Pending events are handled first so that the window gets onto the screen: pixels of a window
    // not yet shown cannot be relied on when read back.
    app_->runWhileEvents();
    ready_ = visual_->id() != 0 && canvas_->makeCurrent();
    if (ready_) canvas_->makeNonCurrent();
}

OffscreenView::~OffscreenView() {
    if (ready_ && canvas_->makeCurrent()) {
        // GL objects can only be freed while their context is current, so this precedes the
        // deletion of the window, which takes the canvas with it.
        renderer_.release();
        canvas_->makeNonCurrent();
    }
    delete window_;
}

void OffscreenView::setScene(const ViewerSession& session) {
    if (ready_ && canvas_->makeCurrent()) {
        renderer_.setScene(session.file().contents.scene, session.textures());
        canvas_->makeNonCurrent();
    }
}

bool OffscreenView::draw(const ViewerSession& session, const OrbitCamera& camera, const RenderOptions& options,
                         Image* picture) {
    if (!ready_ || !canvas_->makeCurrent()) return false;
    renderer_.draw(session.drawScene(), camera, width_, height_, options);
    if (picture != nullptr) {
        picture->width = uint32_t(width_);
        picture->height = uint32_t(height_);
        picture->rgba.assign(size_t(width_) * size_t(height_) * 4, 0);
        std::vector<uint8_t> rows(picture->rgba.size());
        // Read before the swap, after which the back buffer's content is undefined.
        glReadBuffer(visual_->isDoubleBuffer() ? GL_BACK : GL_FRONT);
        // No padding between rows, to match the stride of width x 4 bytes.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        // GL reads the bottom row first.
        const size_t stride = size_t(width_) * 4;
        for (int y = 0; y < height_; ++y)
            std::copy_n(rows.data() + size_t(height_ - 1 - y) * stride, stride, picture->rgba.data() + size_t(y) * stride);
        // Drawing can leave any alpha in the buffer; the picture is made opaque.
        for (size_t i = 3; i < picture->rgba.size(); i += 4) picture->rgba[i] = 255;
    }
    if (visual_->isDoubleBuffer()) canvas_->swapBuffers();
    canvas_->makeNonCurrent();
    return true;
}

bool renderScreenshot(FXApp* app, const ViewerSession& session, int width, int height, Image& picture,
                      std::string& error) {
    OffscreenView view(app, width, height);
    if (!view.ready()) {
        error = "no OpenGL on this display";
        return false;
    }
    view.setScene(session);
    if (!view.draw(session, frameBounds(session.drawScene().bounds), RenderOptions{}, &picture)) {
        error = "drawing failed";
        return false;
    }
    return true;
}

}  // namespace viewer
