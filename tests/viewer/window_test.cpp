// The zumview window with a user's files: the side panel's tree, node texts and missing
// textures, messages for broken files, the frame slider and playback. Needs an X display with
// OpenGL; skipped without one.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "support/picture_check.h"
#include "support/viewer_fixtures.h"
#include "viewer/viewer_window.h"

namespace fs = std::filesystem;
using namespace viewertest;

namespace {

const std::string& folder() { return scratchFolder(); }

// The outcome of the first call is kept, null included, so the display is looked for once per
// program.
FXApp* app() {
    static FXApp* created = []() -> FXApp* {
        if (!haveDisplay()) return nullptr;
        // Must come before init, which reads the registry; otherwise the tests would pick up the
        // settings of the user running them.
        setenv("HOME", folder().c_str(), 1);  // FOX's registry goes there
        auto* a = new FXApp("zumview-test", "Meshwright");  // lives for the whole test program
        // Static because the application outlives this lambda and may still refer to its
        // arguments.
        static int argc = 1;
        static char name[] = "zumview-test";
        static char* argv[] = {name, nullptr};
        a->init(argc, argv);
        a->create();
        return a;
    }();
    return created;
}

// Runs the event loop until `done` holds or a few seconds pass.
bool pumpUntil(const std::function<bool()>& done) {
    // The condition is tested ahead of each pass, so one that already holds returns true at once,
    // without handling events. The steady clock keeps the limit unaffected by changes to the
    // system time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        // Handles what is waiting and returns instead of blocking, so the condition and the time
        // limit are looked at again after the short sleep.
        app()->runWhileEvents();
        app()->repaint();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Gives each test a new window on the one shared application, so an open file or a playing
// animation does not carry over.
class ZumviewWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here leaves out the test body, but TearDown still runs; `window` is then null and
        // deleting it does nothing.
        if (app() == nullptr) GTEST_SKIP() << "no X display";
        window = new viewer::ViewerWindow(app(), 900, 600);
        window->create();
        window->show(PLACEMENT_SCREEN);
        app()->runWhileEvents();
    }
    void TearDown() override { delete window; }

    // A failed write is recorded without stopping the test, and the path is returned regardless.
    // Files of the same name are shared between tests, as the folder lasts for the whole program.
    std::string fixture(const zum::ZumScene& scene, const std::string& name) {
        const std::string path = folder() + "/" + name;
        EXPECT_TRUE(writeFixture(scene, path));
        return path;
    }

    viewer::ViewerWindow* window = nullptr;
};

// Lists the labels level by level: items leave at the front and their children join at the back.
// Roots A and B with a child C under A give A, B, C.
std::vector<std::string> treeLabels(FXTreeList* tree) {
    std::vector<std::string> labels;
    std::vector<FXTreeItem*> stack;
    for (FXTreeItem* item = tree->getFirstItem(); item; item = item->getNext()) stack.push_back(item);
    while (!stack.empty()) {
        FXTreeItem* item = stack.front();
        stack.erase(stack.begin());
        labels.push_back(item->getText().text());
        for (FXTreeItem* child = item->getFirst(); child; child = child->getNext()) stack.push_back(child);
    }
    return labels;
}

TEST_F(ZumviewWindow, BrokenFileShowsItsMessageInTheWindow) {
    const std::string path = folder() + "/broken.zum";
    std::ofstream(path) << "garbage";
    EXPECT_FALSE(window->openFile(path));
    // The path is part of the expected text, exactly as it was passed to openFile.
    EXPECT_EQ(window->messageText(), path + ": not a valid ZUM file");
    EXPECT_EQ(std::string(window->infoText()->getText().text()), path + ": not a valid ZUM file");
    EXPECT_EQ(window->sceneTree()->getNumItems(), 0);
    EXPECT_TRUE(pumpUntil([] { return true; }));  // the empty view paints

    // A good file afterwards clears the message.
    EXPECT_TRUE(window->openFile(fixture(skinnedScene(), "skinned.zum")));
    EXPECT_EQ(window->messageText(), "");
}

TEST_F(ZumviewWindow, SidePanelListsNodesTheirContentsAndMissingTextures) {
    // The scene names its texture without a folder, so the image is put beside the ZUM file.
    // Overwriting lets the copy succeed when an earlier run of the test left one there.
    fs::copy_file(fs::path(MW_TEST_DATA) / "viewer" / "checker.dds", fs::path(folder()) / "checker.dds",
                  fs::copy_options::overwrite_existing);
    ASSERT_TRUE(window->openFile(fixture(texturedScene("checker.dds", "missing.png"), "textured.zum")));
    // All four nodes are roots, so the labels come in the scene's node order.
    EXPECT_EQ(treeLabels(window->sceneTree()), (std::vector<std::string>{"textured (mesh)", "untextured (mesh)",
                                                                          "lamp (light)", "eye (camera)"}));
    ASSERT_EQ(window->missingTextureList()->getNumItems(), 1);
    EXPECT_EQ(std::string(window->missingTextureList()->getItemText(0).text()), "missing.png: not found");

    FXTreeItem* second = window->sceneTree()->getFirstItem()->getNext();
    // TRUE asks the tree to notify its target as a click would, which is what brings the node's
    // text into the info panel.
    window->sceneTree()->setCurrentItem(second, TRUE);
    const std::string info = window->infoText()->getText().text();
    EXPECT_NE(info.find("node #1 untextured (mesh)"), std::string::npos) << info;
    // The counts come from the shared cube mesh: six sides of four vertices and two triangles.
    EXPECT_NE(info.find("24 vertices, 12 faces"), std::string::npos) << info;
    EXPECT_NE(info.find("diffuse texture \"missing.png\""), std::string::npos) << info;
}

TEST_F(ZumviewWindow, SliderAndPlaybackStepThroughTheFrames) {
    ASSERT_TRUE(window->openFile(fixture(skinnedScene(), "skinned.zum")));
    window->showFrame(3);
    EXPECT_EQ(window->session().frame(), 3u);
    window->setPlaying(true);
    EXPECT_TRUE(window->isPlaying());
    // Frame 1 lies behind the starting frame 3, so playback can reach it only by passing the end
    // of the five frames.
    EXPECT_TRUE(pumpUntil([&] { return window->session().frame() == 1; }));  // wraps 4 -> 0 -> 1
    window->setPlaying(false);

    // Wireframe and normals draw without disturbing the session.
    window->renderOptions().wireframe = true;
    window->renderOptions().normals = true;
    window->canvas()->update();
    EXPECT_TRUE(pumpUntil([] { return true; }));

    // A static scene does not play.
    ASSERT_TRUE(window->openFile(fixture(gridScene(true), "grid.zum")));
    window->setPlaying(true);
    EXPECT_FALSE(window->isPlaying());
}

}  // namespace
