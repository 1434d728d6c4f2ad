/*
 * Checks the file choosers and the search for the manual. The chooser tests install a responder
 * that plays the user, then call the function that opens the modal dialog, and look at what came
 * back through the path and directory arguments. The manual tests pass a function that records the
 * path in place of a viewer, so nothing is launched. The located manual is remembered in the
 * application's registry, which is why the fixture clears those entries before each test.
 */
#include "gui/file_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gui/documentation_opener.h"
#include "support/gui_test_support.h"

namespace fs = std::filesystem;

namespace {

// Collects each NUL-terminated piece and drops text after the last NUL. A filter "a", NUL, "b",
// NUL, NUL gives "a", "b" and an empty string, so a closing double NUL shows up as an empty last
// element.
std::vector<std::string> SplitNul(const std::string& filter) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= filter.size()) {
        const size_t end = filter.find('\0', start);
        if (end == std::string::npos) break;
        parts.push_back(filter.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

TEST(FilterStringTest, PairsWithOptionalExtras) {
    const PatternEntry collada[] = {{"*.dae;*.DAE", "Collada File"}};
    // The first flag adds the "All Files" pair at the end, the second the combined "Supported
    // Formats" pair at the front.
    EXPECT_EQ(SplitNul(BuildFilterString(collada, true, true)),
              (std::vector<std::string>{"Supported Formats (*.dae;*.DAE)", "*.dae;*.DAE", "Collada File (*.dae;*.DAE)",
                                        "*.dae;*.DAE", "All Files (*.*)", "*.*", ""}));
    // An entry with an empty pattern ends the list, so it adds no pair and is left out of the
    // combined pattern too.
    const PatternEntry zum[] = {{"*.zum", "Binary"}, {"*.h", "Header"}, {"", "after the end"}};
    EXPECT_EQ(SplitNul(BuildFilterString(zum, false, false)),
              (std::vector<std::string>{"Binary (*.zum)", "*.zum", "Header (*.h)", "*.h", ""}));
    EXPECT_EQ(SplitNul(BuildFilterString(zum, false, true))[0], "Supported Formats (*.zum;*.h)");
}

class ChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = guitest::App();
        if (app == nullptr) GTEST_SKIP() << "no X display";
        owner = new FXMainWindow(app, "owner", nullptr, nullptr, DECOR_ALL, 0, 0, 300, 200);
        owner->create();
        root = fs::temp_directory_path() / ("mw_dialog_" + std::to_string(::getpid()));
        fs::create_directories(root / "start");
        fs::create_directories(root / "elsewhere");
        std::ofstream(root / "elsewhere" / "scene.dae") << "x";
        // The application object is shared between tests, so a manual located by an earlier test
        // would otherwise be opened here without a search.
        app->reg().deleteEntry("Program", "strDocsName");
        app->reg().deleteEntry("Program", "strDocsDir");
    }
    void TearDown() override {
        delete owner;
        if (!root.empty()) fs::remove_all(root);
    }
    FXApp* app = nullptr;
    FXMainWindow* owner = nullptr;
    fs::path root;
};

TEST_F(ChooserTest, OpenUpdatesPathAndDirectoryOnlyOnSuccess) {
    const PatternEntry collada[] = {{"*.dae;*.DAE", "Collada File"}};
    FXString path = "unchanged";
    FXString directory = (root / "start").c_str();
    FXString shownDirectory;
    FXString patterns;
    {
        // Reads the dialog's state while it is open, then cancels. The braces remove this
        // responder before the one that accepts is installed.
        guitest::ModalResponder cancel([&](FXWindow* modal) {
            auto* dialog = static_cast<FXFileDialog*>(modal);
            shownDirectory = dialog->getDirectory();
            patterns = dialog->getPatternList();
            return FXint(FALSE);
        });
        EXPECT_FALSE(DoOpenDialog("Open", app, collada, path, directory, true, true));
    }
    EXPECT_STREQ(path.text(), "unchanged");
    EXPECT_STREQ(shownDirectory.text(), (root / "start").c_str());
    // FOX reads each row's pattern from its parentheses, with "," between alternatives.
    EXPECT_STREQ(patterns.text(), "Supported Formats (*.dae,*.DAE)\nCollada File (*.dae,*.DAE)\nAll Files (*)");

    // The user navigates elsewhere; the remembered directory follows the chosen file.
    const std::string chosen = (root / "elsewhere" / "scene.dae").string();
    guitest::ModalResponder choose([&](FXWindow* modal) {
        static_cast<FXFileDialog*>(modal)->setFilename(chosen.c_str());
        return FXint(TRUE);
    });
    // Same arguments as the cancelled call. Now both outputs change, and the directory is the
    // chosen file's parent, not the one the dialog started in.
    EXPECT_TRUE(DoOpenDialog("Open", app, collada, path, directory, true, true));
    EXPECT_STREQ(path.text(), chosen.c_str());
    EXPECT_STREQ(directory.text(), (root / "elsewhere").c_str());
}

TEST_F(ChooserTest, OpenInsistsOnAnExistingFile) {
    const PatternEntry any[] = {{"*", "Anything"}};
    FXString path;
    FXString directory = root.c_str();
    int attempts = 0;
    guitest::ModalResponder responder([&](FXWindow* modal) {
        ++attempts;
        auto* dialog = static_cast<FXFileDialog*>(modal);
        dialog->setFilename((root / "missing.dae").c_str());
        // Press the chooser's own OK: a missing file keeps it open.
        for (FXWindow* w = dialog->getFirst(); w != nullptr; w = w->getNext()) {
            if (w->isMemberOf(FXMETACLASS(FXFileSelector)))
                w->handle(w, FXSEL(SEL_COMMAND, FXFileSelector::ID_ACCEPT), nullptr);
        }
        // Gives the dialog time to close if it accepted the name.
        guitest::Pump(20);
        // If the dialog is still the modal window, it refused the missing file and is cancelled
        // here. If it had closed by itself, there would be nothing left to answer.
        return FXint(app->getModalWindow() == modal ? FALSE : guitest::ModalResponder::kLeaveOpen);
    });
    EXPECT_FALSE(DoOpenDialog("Open", app, any, path, directory, false, false));
    // The refusal happens inside one dialog; the chooser is not opened a second time.
    EXPECT_EQ(attempts, 1);
    EXPECT_TRUE(path.empty());
}

TEST_F(ChooserTest, DocumentationOpensTheLastMatchAndRemembersALocatedFile) {
    const fs::path docs = root / "Documentation";
    fs::create_directories(docs);
    // Two names fit the pattern and the 2.1 one sorts last, so it is the one to be opened.
    // "Other.pdf" must be ignored.
    for (const char* name : {"Meshwright.User Manual.1.0.External.pdf", "Meshwright.User Manual.2.1.External.pdf",
                             "Other.pdf"})
        std::ofstream(docs / name) << "%PDF";
    std::vector<std::string> opened;
    auto open = [&](const std::string& path) {
        opened.push_back(path);
        return true;
    };
    CDocumentationOpener(app, docs.c_str(), "Meshwright.User Manual.*.External.pdf", open);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], (docs / "Meshwright.User Manual.2.1.External.pdf").string());

    // Not found: the warning box, then the user locates the manual by hand.
    const fs::path located = root / "elsewhere" / "manual.pdf";
    std::ofstream(located) << "%PDF";
    std::vector<std::string> texts;
    // Answers both windows of this path: the file dialog gets the located manual, and the other
    // one, the warning box, has its title and label texts recorded before it is closed with OK.
    guitest::ModalResponder responder([&](FXWindow* modal) {
        if (auto* dialog = dynamic_cast<FXFileDialog*>(modal)) {
            dialog->setFilename(located.c_str());
            return FXint(TRUE);
        }
        texts.push_back(static_cast<FXTopWindow*>(modal)->getTitle().text());
        for (const std::string& text : guitest::LabelTexts(modal)) texts.push_back(text);
        return FXint(MBOX_CLICKED_OK);
    });
    CDocumentationOpener(app, (root / "nowhere").c_str(), "Meshwright.User Manual.*.External.pdf", open);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], located.string());
    ASSERT_GE(texts.size(), 1u);
    EXPECT_EQ(texts[0], "Documentation File Not Found");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Please locate the file:\nMeshwright.User Manual.*.External.pdf"),
              texts.end());

    // Later requests open the remembered file without asking.
    const int asked = responder.answered();
    CDocumentationOpener(app, (root / "nowhere").c_str(), "Meshwright.User Manual.*.External.pdf", open);
    EXPECT_EQ(responder.answered(), asked);
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[2], located.string());
}

TEST(ManualFoldersTest, InstalledPlaceThenBuildTreeThenTheOldRelativeFolder) {
    // The first two folders are derived from the program's path: beside its bin directory under
    // share/doc, and inside that directory. The third is fixed and relative to the working
    // directory.
    const std::vector<FXString> folders = ManualFolders("/opt/mw/bin/meshwright");
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_STREQ(folders[0].text(), "/opt/mw/share/doc/meshwright");
    EXPECT_STREQ(folders[1].text(), "/opt/mw/bin/Documentation");
    EXPECT_STREQ(folders[2].text(), "../Documentation/");
    // With no program path there is nothing to derive from, so a single folder remains.
    EXPECT_EQ(ManualFolders("").size(), 1u);
}

TEST_F(ChooserTest, DocumentationTriesEachFolderInTurn) {
    const fs::path installed = root / "share" / "doc" / "meshwright";
    const fs::path buildTree = root / "bin" / "Documentation";
    fs::create_directories(installed);
    fs::create_directories(buildTree);
    // Only the second folder holds a manual at first, so the search has to pass over the empty
    // first one.
    std::ofstream(buildTree / "Meshwright.User Manual.2.05.External.pdf") << "%PDF";
    std::vector<std::string> opened;
    auto open = [&](const std::string& path) {
        opened.push_back(path);
        return true;
    };
    const std::vector<FXString> folders = ManualFolders((root / "bin" / "meshwright").string());
    CDocumentationOpener(app, folders, "Meshwright.User Manual.*.External.pdf", open);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], (buildTree / "Meshwright.User Manual.2.05.External.pdf").string());

    std::ofstream(installed / "Meshwright.User Manual.2.05.External.pdf") << "%PDF";
    // The same list again, with a manual now in both folders. The earlier folder wins, so the find
    // of the first call was not remembered in place of a new search.
    CDocumentationOpener(app, folders, "Meshwright.User Manual.*.External.pdf", open);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], (installed / "Meshwright.User Manual.2.05.External.pdf").string());
}

}  // namespace
