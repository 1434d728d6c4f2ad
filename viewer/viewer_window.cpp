/*
 * Shows a scene in a main window: lays out toolbar, node tree, info text and GL canvas, and turns
 * their events into changes of the session, camera and render options. Handlers do not draw; they
 * change state and call redraw, and the picture is made later in onPaint. Files are opened through
 * openFile, and frame changes from slider and timer both go through showFrame, so slider, label
 * and session stay in step. The renderer's GL objects are released only with the canvas's context
 * current.
 */
#include "viewer/viewer_window.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "gui/fox_flags.h"
#include <vector>

#include "viewer/node_info.h"

namespace viewer {

// Ties each widget message to a handler; the mouse buttons share one handler for press and one for
// release, told apart by the message type. The slider is mapped for both SEL_CHANGED, sent while
// dragging, and SEL_COMMAND at the end.
FXDEFMAP(ViewerWindow) ViewerWindowMap[] = {
    FXMAPFUNC(SEL_PAINT, ViewerWindow::ID_CANVAS, ViewerWindow::onPaint),
    FXMAPFUNC(SEL_LEFTBUTTONPRESS, ViewerWindow::ID_CANVAS, ViewerWindow::onMouseDown),
    FXMAPFUNC(SEL_MIDDLEBUTTONPRESS, ViewerWindow::ID_CANVAS, ViewerWindow::onMouseDown),
    FXMAPFUNC(SEL_RIGHTBUTTONPRESS, ViewerWindow::ID_CANVAS, ViewerWindow::onMouseDown),
    FXMAPFUNC(SEL_LEFTBUTTONRELEASE, ViewerWindow::ID_CANVAS, ViewerWindow::onMouseUp),
    FXMAPFUNC(SEL_MIDDLEBUTTONRELEASE, ViewerWindow::ID_CANVAS, ViewerWindow::onMouseUp),
    FXMAPFUNC(SEL_RIGHTBUTTONRELEASE, ViewerWindow::ID_CANVAS, ViewerWindow::onMouseUp),
    FXMAPFUNC(SEL_MOTION, ViewerWindow::ID_CANVAS, ViewerWindow::onMotion),
    FXMAPFUNC(SEL_MOUSEWHEEL, ViewerWindow::ID_CANVAS, ViewerWindow::onWheel),
    FXMAPFUNC(SEL_COMMAND, ViewerWindow::ID_OPEN, ViewerWindow::onOpen),
    FXMAPFUNC(SEL_COMMAND, ViewerWindow::ID_PLAY, ViewerWindow::onPlay),
    FXMAPFUNC(SEL_CHANGED, ViewerWindow::ID_SLIDER, ViewerWindow::onSlider),
    FXMAPFUNC(SEL_COMMAND, ViewerWindow::ID_SLIDER, ViewerWindow::onSlider),
    FXMAPFUNC(SEL_COMMAND, ViewerWindow::ID_WIREFRAME, ViewerWindow::onToggle),
    FXMAPFUNC(SEL_COMMAND, ViewerWindow::ID_NORMALS, ViewerWindow::onToggle),
    FXMAPFUNC(SEL_COMMAND, ViewerWindow::ID_FRAME_ALL, ViewerWindow::onFrameAll),
    FXMAPFUNC(SEL_CHANGED, ViewerWindow::ID_TREE, ViewerWindow::onTree),
    FXMAPFUNC(SEL_TIMEOUT, ViewerWindow::ID_TIMER, ViewerWindow::onTimer),
};
FXIMPLEMENT(ViewerWindow, FXMainWindow, ViewerWindowMap, ARRAYNUMBER(ViewerWindowMap))

namespace {

// Playback speed: the files do not say their frame rate, and 30 is what exports default to.
constexpr FXuint kFrameMilliseconds = 33;
constexpr FXuint kPad = 2;

}  // namespace

// Only builds the widget tree; the parents own their children, so the widget pointers kept here
// are not deleted. The canvas and the controls send their messages back to this window under their
// own ids.
ViewerWindow::ViewerWindow(FXApp* app, int width, int height)
    : FXMainWindow(app, "zumview", nullptr, nullptr, DECOR_ALL, 0, 0, width, height) {
    visual_ = std::make_unique<FXGLVisual>(app, VISUAL_DOUBLEBUFFER);

    auto* toolbar = new FXHorizontalFrame(this, Opts(LAYOUT_SIDE_TOP, LAYOUT_FILL_X, FRAME_RAISED), 0, 0, 0, 0, 4, 4, 2, 2);
    new FXButton(toolbar, "&Open...\tOpen a ZUM file", nullptr, this, ID_OPEN, BUTTON_NORMAL);
    play_ = new FXButton(toolbar, "&Play\tPlay or pause the frames", nullptr, this, ID_PLAY, BUTTON_NORMAL);
    frameLabel_ = new FXLabel(toolbar, "frame 0 / 0", nullptr, Opts(LABEL_NORMAL, LAYOUT_CENTER_Y));
    slider_ = new FXSlider(toolbar, this, ID_SLIDER,
                           Opts(SLIDER_HORIZONTAL, SLIDER_INSIDE_BAR, LAYOUT_FILL_X, LAYOUT_CENTER_Y));
    slider_->setRange(0, 0);
    wireframe_ = new FXCheckButton(toolbar, "&Wireframe", this, ID_WIREFRAME, Opts(CHECKBUTTON_NORMAL, LAYOUT_CENTER_Y));
    normals_ = new FXCheckButton(toolbar, "&Normals", this, ID_NORMALS, Opts(CHECKBUTTON_NORMAL, LAYOUT_CENTER_Y));
    new FXButton(toolbar, "&Frame all\tShow the whole scene", nullptr, this, ID_FRAME_ALL, BUTTON_NORMAL);

    auto* splitter = new FXSplitter(this, Opts(SPLITTER_HORIZONTAL, LAYOUT_FILL_X, LAYOUT_FILL_Y));
    auto* panel = new FXVerticalFrame(splitter, Opts(LAYOUT_FILL_Y, LAYOUT_FIX_WIDTH), 0, 0, 300, 0, kPad, kPad, kPad, kPad);
    new FXLabel(panel, "Scene", nullptr, LABEL_NORMAL);
    auto* treeFrame = new FXVerticalFrame(panel, Opts(FRAME_SUNKEN, LAYOUT_FILL_X, LAYOUT_FILL_Y), 0, 0, 0, 0, 0, 0, 0, 0);
    tree_ = new FXTreeList(treeFrame, this, ID_TREE,
                           Opts(TREELIST_BROWSESELECT, TREELIST_SHOWS_LINES, TREELIST_SHOWS_BOXES, TREELIST_ROOT_BOXES, LAYOUT_FILL_X, LAYOUT_FILL_Y));
    auto* infoFrame = new FXVerticalFrame(panel, Opts(FRAME_SUNKEN, LAYOUT_FILL_X, LAYOUT_FIX_HEIGHT), 0, 0, 0, 260, 0, 0, 0, 0);
    info_ = new FXText(infoFrame, nullptr, 0, Opts(TEXT_READONLY, TEXT_WORDWRAP, LAYOUT_FILL_X, LAYOUT_FILL_Y));
    new FXLabel(panel, "Missing textures", nullptr, LABEL_NORMAL);
    auto* missingFrame =
        new FXVerticalFrame(panel, Opts(FRAME_SUNKEN, LAYOUT_FILL_X, LAYOUT_FIX_HEIGHT), 0, 0, 0, 80, 0, 0, 0, 0);
    missing_ = new FXList(missingFrame, nullptr, 0, Opts(LIST_BROWSESELECT, LAYOUT_FILL_X, LAYOUT_FILL_Y));

    auto* view = new FXVerticalFrame(splitter, Opts(LAYOUT_FILL_X, LAYOUT_FILL_Y), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    message_ = new FXLabel(view, "", nullptr, Opts(LABEL_NORMAL, JUSTIFY_LEFT, LAYOUT_FILL_X));
    message_->setTextColor(FXRGB(160, 0, 0));
    message_->hide();
    canvas_ = new FXGLCanvas(view, visual_.get(), this, ID_CANVAS, Opts(LAYOUT_FILL_X, LAYOUT_FILL_Y));
}

ViewerWindow::~ViewerWindow() {
    // A timeout still pending would call into a deleted window.
    getApp()->removeTimeout(this, ID_TIMER);
    if (rendererReady_ && canvas_->makeCurrent()) {
        renderer_.release();
        canvas_->makeNonCurrent();
    }
}

void ViewerWindow::create() {
    FXMainWindow::create();
    visual_->create();
}

std::string ViewerWindow::messageText() const { return message_->shown() ? message_->getText().text() : ""; }

void ViewerWindow::showMessage(const std::string& text) {
    message_->setText(text.c_str());
    if (text.empty()) message_->hide();
    else message_->show();
    // Showing or hiding the label changes the space left to the canvas, so the parent must lay out
    // again.
    message_->getParent()->recalc();
}

bool ViewerWindow::openFile(const std::string& path) {
    // Stopped first, so that no timer is left running for the old scene.
    setPlaying(false);
    // The old scene's GL objects go before the session is replaced; rendererReady_ is false until
    // a first scene was given to the renderer.
    if (rendererReady_ && canvas_->makeCurrent()) {
        renderer_.release();
        canvas_->makeNonCurrent();
    }
    const bool opened = session_.open(path);
    // Done after a failure too: the session's file is then empty, and the renderer receives an
    // empty scene in place of the old one.
    renderer_.setScene(session_.file().contents.scene, session_.textures());
    rendererReady_ = true;
    camera_ = frameBounds(session_.drawScene().bounds);
    setTitle((std::string("zumview - ") + (opened ? path : "no scene")).c_str());
    showMessage(opened ? "" : session_.message());
    fillPanel();
    redraw();
    return opened;
}

// Rebuilds the side panel and the slider from the session, also after a failed open, where the
// tree stays empty and the info text gives the reason.
void ViewerWindow::fillPanel() {
    tree_->clearItems();
    missing_->clearItems();
    const zum::ZumScene& scene = session_.file().contents.scene;
    info_->setText(session_.isOpen() ? session_.sceneText().c_str() : session_.message().c_str());
    for (const std::string& name : session_.textures().missing) missing_->appendItem(name.c_str());

    // The reader refuses parent cycles, so each node hangs below its parent exactly once.
    std::vector<FXTreeItem*> items(scene.numNodes(), nullptr);
    std::vector<std::vector<uint32_t>> children(scene.numNodes());
    std::vector<uint32_t> roots;
    for (uint32_t n = 0; n < scene.numNodes(); ++n) {
        const int32_t parent = scene.nodes[n].parentIndex;
        // A parent that is negative, out of range or the node itself makes the node a root, so it
        // still appears in the tree.
        if (parent >= 0 && uint32_t(parent) < scene.numNodes() && uint32_t(parent) != n)
            children[uint32_t(parent)].push_back(n);
        else
            roots.push_back(n);
    }
    // An explicit stack instead of recursion, so deep hierarchies do not use up the call stack.
    // Pushing in reverse keeps file order: roots 0 and 3, with 1 and 2 below 0, are listed 0, 1,
    // 2, 3.
    std::vector<std::pair<FXTreeItem*, uint32_t>> stack;
    for (auto r = roots.rbegin(); r != roots.rend(); ++r) stack.emplace_back(nullptr, *r);
    while (!stack.empty()) {
        const auto [parent, n] = stack.back();
        stack.pop_back();
        if (items[n] != nullptr) continue;
        // The node number travels in the item's data pointer; onTree reads it back to pick the
        // text.
        items[n] = tree_->appendItem(parent, nodeLabel(scene, n).c_str(), nullptr, nullptr,
                                     reinterpret_cast<void*>(static_cast<FXival>(n)));
        tree_->expandTree(items[n]);
        for (auto c = children[n].rbegin(); c != children[n].rend(); ++c) stack.emplace_back(items[n], *c);
    }

    const uint32_t frames = session_.isOpen() ? session_.frameCount() : 1;
    // A file may announce more frames than the slider counts; the rest stay out of its reach.
    slider_->setRange(0, FXint(std::min<uint32_t>(frames - 1, INT32_MAX)));
    slider_->setValue(0);
    frameLabel_->setText(FXStringFormat("frame %u / %u", session_.frame(), frames - 1));
}

void ViewerWindow::showFrame(uint32_t frame) {
    if (!session_.isOpen()) return;
    // On failure the session keeps its old frame, and the lines below put slider and label back to
    // it.
    if (!session_.setFrame(frame)) showMessage(session_.message());
    slider_->setValue(FXint(session_.frame()));
    frameLabel_->setText(FXStringFormat("frame %u / %u", session_.frame(), session_.frameCount() - 1));
    redraw();
}

void ViewerWindow::setPlaying(bool playing) {
    // A request to play is refused for an empty or one-frame scene, so no timer is started without
    // something to advance.
    playing_ = playing && session_.isOpen() && session_.frameCount() > 1;
    play_->setText(playing_ ? "&Pause" : "&Play");
    if (playing_) getApp()->addTimeout(this, ID_TIMER, kFrameMilliseconds);
    else getApp()->removeTimeout(this, ID_TIMER);
}

void ViewerWindow::redraw() { canvas_->update(); }

long ViewerWindow::onPaint(FXObject*, FXSelector, void*) {
    if (!canvas_->makeCurrent()) return 1;
    renderer_.draw(session_.drawScene(), camera_, canvas_->getWidth(), canvas_->getHeight(), options_);
    if (visual_->isDoubleBuffer()) canvas_->swapBuffers();
    canvas_->makeNonCurrent();
    return 1;
}

long ViewerWindow::onMouseDown(FXObject*, FXSelector sel, void* ptr) {
    const auto* event = static_cast<const FXEvent*>(ptr);
    // Grabbed so that a drag goes on receiving motion and the release when the pointer leaves the
    // canvas.
    canvas_->grab();
    lastX_ = event->win_x, lastY_ = event->win_y;
    buttons_ |= FXSELTYPE(sel) == SEL_LEFTBUTTONPRESS ? 1u : FXSELTYPE(sel) == SEL_MIDDLEBUTTONPRESS ? 2u : 4u;
    return 1;
}

long ViewerWindow::onMouseUp(FXObject*, FXSelector sel, void*) {
    buttons_ &= ~(FXSELTYPE(sel) == SEL_LEFTBUTTONRELEASE ? 1u : FXSELTYPE(sel) == SEL_MIDDLEBUTTONRELEASE ? 2u : 4u);
    // The grab lasts until the last button is up: left and right held is 5, and releasing left
    // leaves 4.
    if (buttons_ == 0) canvas_->ungrab();
    return 1;
}

// Each event moves the camera by the distance since the last one, not since the press. With the
// right button, 20 pixels down is one step away, dividing the distance by 0.9.
long ViewerWindow::onMotion(FXObject*, FXSelector, void* ptr) {
    const auto* event = static_cast<const FXEvent*>(ptr);
    const float dx = float(event->win_x - lastX_), dy = float(event->win_y - lastY_);
    lastX_ = event->win_x, lastY_ = event->win_y;
    // Left orbits, middle (or shift + left) pans, right drags the zoom.
    if ((buttons_ & 2u) || ((buttons_ & 1u) && (event->state & SHIFTMASK))) pan(camera_, dx, dy, canvas_->getHeight());
    else if (buttons_ & 1u) orbit(camera_, dx, dy);
    else if (buttons_ & 4u) zoom(camera_, -dy / 20.0f);
    else return 0;
    redraw();
    return 1;
}

long ViewerWindow::onWheel(FXObject*, FXSelector, void* ptr) {
    const auto* event = static_cast<const FXEvent*>(ptr);
    // A wheel notch counts 120, so one notch is one step; a finer wheel sending 60 gives half a
    // step.
    zoom(camera_, float(event->code) / 120.0f);
    redraw();
    return 1;
}

long ViewerWindow::onOpen(FXObject*, FXSelector, void*) {
    const FXString path = FXFileDialog::getOpenFilename(this, "Open a ZUM file", session_.file().folder.c_str(),
                                                        "ZUM files (*.zum)\nAll files (*)");
    if (!path.empty()) openFile(path.text());
    return 1;
}

long ViewerWindow::onPlay(FXObject*, FXSelector, void*) {
    setPlaying(!playing_);
    return 1;
}

long ViewerWindow::onSlider(FXObject*, FXSelector, void* ptr) {
    const auto value = static_cast<FXint>(reinterpret_cast<FXival>(ptr));
    // Skips values equal to the frame shown, so the SEL_COMMAND that ends a drag does not pose the
    // same frame again.
    if (value >= 0 && uint32_t(value) != session_.frame()) showFrame(uint32_t(value));
    return 1;
}

long ViewerWindow::onToggle(FXObject*, FXSelector, void*) {
    options_.wireframe = wireframe_->getCheck() == TRUE;
    options_.normals = normals_->getCheck() == TRUE;
    redraw();
    return 1;
}

long ViewerWindow::onFrameAll(FXObject*, FXSelector, void*) {
    // A fresh camera, so yaw and pitch return to their defaults along with the target and
    // distance.
    camera_ = frameBounds(session_.drawScene().bounds);
    redraw();
    return 1;
}

long ViewerWindow::onTree(FXObject*, FXSelector, void* ptr) {
    const auto* item = static_cast<FXTreeItem*>(ptr);
    if (item == nullptr) return 1;
    // The number stored by fillPanel; nodeTexts has the node's text at the same index.
    const auto node = static_cast<size_t>(reinterpret_cast<FXival>(item->getData()));
    if (node < session_.nodeTexts().size()) info_->setText(session_.nodeTexts()[node].c_str());
    return 1;
}

long ViewerWindow::onTimer(FXObject*, FXSelector, void*) {
    if (!playing_) return 1;
    showFrame((session_.frame() + 1) % session_.frameCount());
    // FOX timeouts fire once, so each tick sets the next; the 33 ms start after posing, which
    // makes long poses slow the playback rather than queue up ticks.
    getApp()->addTimeout(this, ID_TIMER, kFrameMilliseconds);
    return 1;
}

}  // namespace viewer
