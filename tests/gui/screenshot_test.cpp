// Pictures of the main window's three pages and of the about box, for people to look at:
// written to <build>/screenshots/*.png.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/converter_context.h"
#include "app/log.h"
#include "gui/about_box.h"
#include "gui/main_window.h"
#include "support/gui_test_support.h"

namespace fs = std::filesystem;

namespace {

TEST(ScreenshotTest, PagesAndAboutBox) {
    FXApp* app = guitest::App();
    if (app == nullptr) GTEST_SKIP() << "no X display";
    const fs::path folder = fs::path(MW_BINARY_DIR) / "screenshots";
    fs::create_directories(folder);

    auto* window = new CC2PWindow(app, nullptr, nullptr, 100, 100);
    window->create();
    window->show(PLACEMENT_SCREEN);
    window->InstallLogSink();
    for (FXTextField* field : {window->InputField(), window->OutputField()}) {
        field->setText(field == window->InputField() ? "/home/user/scenes/robot_arm.dae"
                                                     : "/home/user/scenes/robot_arm.zum");
        // setText alone sends no SEL_CHANGED by default, so the message that typing would cause is
        // handed to the window directly.
        window->handle(field, FXSEL(SEL_CHANGED, CC2PWindow::ID_PATHFIELD), nullptr);
    }
    LogMessage(0, "Parsing %s", "/home/user/scenes/robot_arm.dae");
    LogMessage(99, "Complete.\n");
    LogMessage(0, "GenA");

    const struct {
        int page;
        const char* file;
    } pages[] = {
        {CC2PWindow::PageOptions, "options.png"},
        {CC2PWindow::PagePostExport, "post_export.png"},
        {CC2PWindow::PageOutput, "output.png"},
    };
    for (const auto& page : pages) {
        window->TabBook()->setCurrent(page.page);
        // The new page must be painted before ReadBack, which copies whatever the screen shows at
        // that moment.
        guitest::Pump(300);
        std::unique_ptr<FXImage> shot(guitest::ReadBack(window));
        // The size is checked with EXPECT, so a mismatch still leaves the picture on disk to look
        // at.
        EXPECT_EQ(shot->getWidth(), 557);
        EXPECT_EQ(shot->getHeight(), 761);
        EXPECT_TRUE(guitest::SavePng(shot.get(), (folder / page.file).string()));
    }

    bool saved = false;
    // Must exist before ShowAboutBox, which blocks in a modal loop; the responder's timer fires
    // inside that loop. Pumping in here does not call the responder again, because its timer is
    // re-armed only after this function returns.
    guitest::ModalResponder responder([&](FXWindow* modal) {
        guitest::Pump(300);
        std::unique_ptr<FXImage> shot(guitest::ReadBack(modal));
        saved = guitest::SavePng(shot.get(), (folder / "about.png").string());
        return FXint(1);
    });
    window->ShowAboutBox(0);
    // Still false when no modal window was answered or the PNG could not be written.
    EXPECT_TRUE(saved);
    delete window;
}

}  // namespace
