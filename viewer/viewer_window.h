// The zumview main window: the scene drawn on FOX's OpenGL canvas, a toolbar to play the
// frames and switch wireframe and normals, and a side panel with the scene tree, what the
// selected node holds, the missing textures and any message.
#pragma once

#include <fx.h>
#include <fx3d.h>

#include <memory>
#include <string>

#include "viewer/gl_renderer.h"
#include "viewer/viewer_session.h"

namespace viewer {

class ViewerWindow : public FXMainWindow {
    FXDECLARE(ViewerWindow)
public:
    enum {
        ID_CANVAS = FXMainWindow::ID_LAST,
        ID_OPEN,
        ID_PLAY,
        ID_SLIDER,
        ID_WIREFRAME,
        ID_NORMALS,
        ID_FRAME_ALL,
        ID_TREE,
        ID_TIMER,
        ID_LAST
    };

    ViewerWindow(FXApp* app, int width, int height);
    ~ViewerWindow() override;
    void create() override;

    // Opens a file; a failure is shown in the window (the message line and the side panel).
    bool openFile(const std::string& path);
    // Shows frame `frame` and moves the slider there.
    void showFrame(uint32_t frame);
    void setPlaying(bool playing);
    bool isPlaying() const { return playing_; }

    const ViewerSession& session() const { return session_; }
    std::string messageText() const;
    FXList* missingTextureList() const { return missing_; }
    FXTreeList* sceneTree() const { return tree_; }
    FXText* infoText() const { return info_; }
    FXGLCanvas* canvas() const { return canvas_; }
    RenderOptions& renderOptions() { return options_; }
    OrbitCamera& camera() { return camera_; }

    long onPaint(FXObject*, FXSelector, void*);
    long onMouseDown(FXObject*, FXSelector, void*);
    long onMouseUp(FXObject*, FXSelector, void*);
    long onMotion(FXObject*, FXSelector, void*);
    long onWheel(FXObject*, FXSelector, void*);
    long onOpen(FXObject*, FXSelector, void*);
    long onPlay(FXObject*, FXSelector, void*);
    long onSlider(FXObject*, FXSelector, void*);
    long onToggle(FXObject*, FXSelector, void*);
    long onFrameAll(FXObject*, FXSelector, void*);
    long onTree(FXObject*, FXSelector, void*);
    long onTimer(FXObject*, FXSelector, void*);

protected:
    ViewerWindow() = default;

private:
    void showMessage(const std::string& text);
    void fillPanel();
    void redraw();

    ViewerSession session_;
    GlRenderer renderer_;
    RenderOptions options_;
    OrbitCamera camera_;
    bool playing_ = false;
    bool rendererReady_ = false;
    int lastX_ = 0, lastY_ = 0;
    unsigned buttons_ = 0;  // 1 left (orbit), 2 middle (pan), 4 right (zoom)

    std::unique_ptr<FXGLVisual> visual_;
    FXGLCanvas* canvas_ = nullptr;
    FXLabel* message_ = nullptr;
    FXButton* play_ = nullptr;
    FXSlider* slider_ = nullptr;
    FXLabel* frameLabel_ = nullptr;
    FXCheckButton* wireframe_ = nullptr;
    FXCheckButton* normals_ = nullptr;
    FXTreeList* tree_ = nullptr;
    FXText* info_ = nullptr;
    FXList* missing_ = nullptr;
};

}  // namespace viewer
