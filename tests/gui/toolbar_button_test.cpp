#include "gui/toolbar_button.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/gui_test_support.h"

namespace {

// A framed toolbar button stays flat until the cursor is over it; engaged it fills with the
// highlight colour inside a sunken border.
TEST(ToolbarButtonTest, FramedButtonIsFlatUntilHotAndHighlightedWhenEngaged) {
    FXApp* app = guitest::App();
    if (app == nullptr) GTEST_SKIP() << "no X display";
    // Bottom right, clear of the centred windows of other GUI tests sharing the display.
    FXWindow* root = app->getRootWindow();
    auto* window = new FXMainWindow(app, "toolbar", nullptr, nullptr, DECOR_ALL, root->getWidth() - 204,
                                    root->getHeight() - 104, 200, 100);
    auto* button = new CToolbarButton(window, "", nullptr, nullptr, 0,
                                      FRAME_RAISED | FRAME_THICK | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, 60, 40);
    button->setBackColor(FXRGB(200, 200, 200));
    button->setHiliteColor(FXRGB(255, 255, 255));
    window->create();
    window->show(PLACEMENT_DEFAULT);

    struct Case {
        FXuint state;
        FXColor corner;  // the border's place
        FXColor inside;
    };
    const Case cases[] = {
        {STATE_UP, FXRGB(200, 200, 200), FXRGB(200, 200, 200)},
        {STATE_ENGAGED, button->getShadowColor(), FXRGB(255, 255, 255)},
    };
    for (const Case& c : cases) {
        button->setState(c.state);
        button->update();
        guitest::Pump(60);
        std::unique_ptr<FXImage> shot(guitest::ReadBack(button));
        EXPECT_EQ(shot->getPixel(0, 0), c.corner) << c.state;
        EXPECT_EQ(shot->getPixel(30, 20), c.inside) << c.state;
    }
    delete window;
}

}  // namespace
