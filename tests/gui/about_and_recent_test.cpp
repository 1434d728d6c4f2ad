/*
 * Exercises the About box and the recent-files list against a real FOX application, skipping the
 * tests when there is no display. The dialog tests answer the modal box from a callback and
 * inspect its widgets, and both groups check what reaches the registry. Since stored settings
 * outlive a single test, each fixture clears its own entries first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gui/about_box.h"
#include "gui/artwork_data.h"
#include "gui/image_frame.h"
#include "gui/recent_files.h"
#include "support/gui_test_support.h"

namespace fs = std::filesystem;

namespace {

class AboutBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = guitest::App();
        if (app == nullptr) GTEST_SKIP() << "no X display";
        // A value left by an earlier test could suppress the splash.
        app->reg().deleteEntry("Program", "ShowSplash");
        owner = new FXMainWindow(app, "owner", nullptr, nullptr, DECOR_ALL, 0, 0, 300, 200);
        owner->create();
    }
    // Runs after a skipped SetUp too; owner is then still null and the delete does nothing.
    void TearDown() override { delete owner; }
    // Shows the box once and returns its result. `shown` receives the number of dialogs answered,
    // which tells a suppressed box from one that was closed. Successive runs share the registry,
    // so a changed check affects the next one.
    FXuint Run(FXSelector mode, int& shown, std::vector<std::string>* labels = nullptr,
               bool toggleSplash = false) {
        // Must exist before execute, which blocks in its modal loop until something closes the
        // dialog.
        guitest::ModalResponder responder([&](FXWindow* modal) {
            if (labels != nullptr) *labels = guitest::LabelTexts(modal);
            if (toggleSplash) {
                for (FXWindow* w = modal->getFirst()->getFirst(); w != nullptr; w = w->getNext()) {
                    // The TRUE asks for notification, so the box hears of the change as it would
                    // after a click.
                    if (auto* check = dynamic_cast<FXCheckButton*>(w)) check->setCheck(!check->getCheck(), TRUE);
                }
            }
            return FXint(1);
        });
        CAboutBox box(owner, "Meshwright v2.05", FXRGB(255, 255, 255), artwork::kAboutImage, mode, &app->reg());
        const FXuint result = box.execute(PLACEMENT_OWNER);
        shown = responder.answered();
        return result;
    }
    FXApp* app = nullptr;
    FXMainWindow* owner = nullptr;
};

TEST_F(AboutBoxTest, SplashShowsFirstThenFollowsTheCheck) {
    int shown = 0;
    std::vector<std::string> labels;
    EXPECT_EQ(Run(CAboutBox::SPLASH_MODE, shown, &labels, true), 1u);  // unchecks "Show at startup"
    EXPECT_EQ(shown, 1);
    // The default of -1 distinguishes a stored 0 from a missing entry.
    EXPECT_EQ(app->reg().readIntEntry("Program", "ShowSplash", -1), 0);
    ASSERT_GE(labels.size(), 5u);
    EXPECT_EQ(labels[0], "Meshwright v2.05 (SDK build 2.06.26.0680)");
    EXPECT_EQ(labels[1], "Uses the FOX Toolkit version 1.6.24.");

    EXPECT_EQ(Run(CAboutBox::SPLASH_MODE, shown), 0u);  // suppressed
    EXPECT_EQ(shown, 0);
    // Another mode than the splash, so the stored 0 does not hold it back.
    Run(FXSEL(SEL_COMMAND, 60), shown);  // Help, About still shows it
    EXPECT_EQ(shown, 1);
}

TEST_F(AboutBoxTest, LabelsBlendIntoThePicture) {
    CAboutBox box(owner, "Meshwright v2.05", FXRGB(255, 255, 255), artwork::kAboutImage, 0, &app->reg());
    auto* frame = dynamic_cast<FXVerticalFrameImage*>(box.getFirst());
    ASSERT_NE(frame, nullptr);
    FXImage* picture = frame->getImage();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->getWidth(), 500);
    EXPECT_EQ(picture->getHeight(), 320);
    EXPECT_EQ(frame->getDefaultWidth(), 500 + 8);
    int labels = 0;
    for (FXWindow* w = frame->getFirst(); w != nullptr; w = w->getNext()) {
        auto* label = dynamic_cast<FXLabel*>(w);
        // Buttons and check buttons derive from FXLabel, so the cast alone would let them through.
        if (label == nullptr || w->isMemberOf(FXMETACLASS(FXButton)) || w->isMemberOf(FXMETACLASS(FXCheckButton)))
            continue;
        ++labels;
        EXPECT_EQ(label->getX(), 30);
        EXPECT_EQ(label->getWidth(), 8 * label->getText().length());
        // The label's background must match the picture at its left edge, 8 pixels below its top.
        EXPECT_EQ(label->getBackColor(), picture->getPixel(30, label->getY() + 8)) << label->getText().text();
        EXPECT_EQ(label->getTextColor(), FXRGB(255, 255, 255));
    }
    // Also catches a loop that met no labels and so checked nothing.
    EXPECT_EQ(labels, 5);
}

// The recent list is written from the worker thread after each export; every test starts
// from an empty store.
class RecentFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (guitest::App() == nullptr) GTEST_SKIP() << "no X display";
        CRecentFiles("ZUM Files", "Recently exported").onCmdClear(nullptr, 0, nullptr);
    }
    // A new object for each export, so the order must survive in the store and not just in memory.
    void Export(const std::string& name) { CRecentFiles("ZUM Files", "Recently exported").appendFile(name.c_str()); }
    std::vector<std::string> Stored() {
        // A separate registry object reads the stored entries independently of CRecentFiles.
        FXRegistry store("ZUM Files", "Tessaline");
        store.read();
        std::vector<std::string> files;
        // Looks past the tenth entry, so a list that grew too long would show. Reading stops at
        // the first gap.
        for (int n = 1; n <= 12; ++n) {
            const char* value = store.readStringEntry("Recently exported", FXStringFormat("FILE%d", n).text(), nullptr);
            if (value == nullptr) break;
            files.push_back(value);
        }
        return files;
    }
};

TEST_F(RecentFilesTest, NewestFirstWithoutDuplicatesAtMostTen) {
    Export("A");
    Export("B");
    // Exporting A again moves it to the front instead of adding a second entry.
    Export("A");
    EXPECT_EQ(Stored(), (std::vector<std::string>{"A", "B"}));
    Export("");  // ignored
    EXPECT_EQ(Stored(), (std::vector<std::string>{"A", "B"}));

    // Eleven new names push out A and B and then f1, the oldest of them.
    for (int i = 1; i <= 11; ++i) Export("f" + std::to_string(i));
    const std::vector<std::string> latest = {"f11", "f10", "f9", "f8", "f7", "f6", "f5", "f4", "f3", "f2"};
    EXPECT_EQ(Stored(), latest);
    EXPECT_TRUE(fs::exists(fs::path(guitest::Home()) / ".foxrc" / "Tessaline" / "ZUM Files"));
}

TEST_F(RecentFilesTest, MenuMessagesShowTheEntries) {
    for (int i = 1; i <= 10; ++i) Export("f" + std::to_string(i));
    auto* window = new FXMainWindow(guitest::App(), "menu");
    CRecentFiles recent("ZUM Files", "Recently exported");
    // Text fields keep the texts as sent, hot-key marks included.
    auto* first = new FXTextField(window, 20, &recent, CRecentFiles::ID_FILE_1);
    auto* tenth = new FXTextField(window, 20, &recent, CRecentFiles::ID_FILE_10);
    // The update messages are sent by hand, as no event loop runs here.
    recent.handle(first, FXSEL(SEL_UPDATE, CRecentFiles::ID_FILE_1), nullptr);
    recent.handle(tenth, FXSEL(SEL_UPDATE, CRecentFiles::ID_FILE_10), nullptr);
    EXPECT_STREQ(first->getText().text(), "&1 f10");
    // The tenth entry is the oldest, f1, and its hot key is the 0 of 10.
    EXPECT_STREQ(tenth->getText().text(), "1&0 f1");
    recent.handle(first, FXSEL(SEL_COMMAND, CRecentFiles::ID_CLEAR), nullptr);
    // With the list cleared, this update hides the widget that sent it.
    recent.handle(first, FXSEL(SEL_UPDATE, CRecentFiles::ID_ANYFILES), nullptr);
    EXPECT_FALSE(first->shown());
    delete window;
}

}  // namespace
