/*
 * Drives the real main window on an X display and checks its pages, path fields, file dialogs,
 * conversion start, saved settings, shortcuts and command-line hand-over. The fixture removes the
 * saved settings file and empties the shared context's paths, so a test seeds whatever it wants
 * read and then opens its window. Commands go straight to the window's message handler, and a
 * modal responder set up beforehand answers the dialog that would otherwise block the call.
 * Conversions that reach the worker thread run a lambda assigned to the window in place of the
 * converter.
 */
#include "gui/main_window.h"

#include <gtest/gtest.h>

#include <fxkeys.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/command_line.h"
#include "app/converter_context.h"
#include "app/log.h"
#include "gui/export_options_panel.h"
#include "gui/output_panel.h"
#include "gui/enhanced_text.h"
#include "support/gui_test_support.h"

namespace fs = std::filesystem;

namespace {

// The window's own settings file under the test HOME.
fs::path WindowSettingsFile() { return fs::path(guitest::Home()) / ".foxrc" / "Tessaline" / "Meshwright"; }

// Holds one window at a time. OpenWindow overwrites the pointer without closing an earlier window,
// so a test that opens several must call CloseWindow in between.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = guitest::App();
        if (app == nullptr) GTEST_SKIP() << "no X display";
        // A closing window saves its position and directories, which would otherwise feed the
        // window of the next test.
        fs::remove(WindowSettingsFile());
        // The context outlives a test, so paths set by the command-line tests would carry over.
        GetConverterContext().inputPath.clear();
        GetConverterContext().outputPath.clear();
        // The process id keeps test runs side by side apart. Tests within one process share the
        // name, so TearDown has to remove the folder.
        scratch = fs::temp_directory_path() / ("mw_main_window_" + std::to_string(::getpid()));
        fs::create_directories(scratch);
    }
    void TearDown() override {
        // Comes before the folder is removed, since a conversion still running may hold paths
        // inside it.
        CloseWindow();
        // The path is empty when SetUp skipped for want of a display; TearDown runs even then.
        if (!scratch.empty()) fs::remove_all(scratch);
    }

    // Passing false leaves the window created but unshown, for tests that act between construction
    // and the first show. The pump lets pending events settle before the test looks at the window.
    CC2PWindow* OpenWindow(bool show = true) {
        window = new CC2PWindow(app, nullptr, nullptr, 100, 100);
        window->create();
        if (show) window->show(PLACEMENT_SCREEN);
        guitest::Pump(30);
        return window;
    }
    // Deleting null does nothing, so a test may close the window itself and TearDown can call this
    // again.
    void CloseWindow() {
        delete window;  // saves the settings and waits for a running conversion
        window = nullptr;
    }
    // As typing does: the field changes and tells its target.
    void Type(FXTextField* field, const char* text) {
        // setText does not notify the target by default, so the change message follows by hand.
        // Both path fields share one message id, and the window tells them apart by the sender
        // passed here.
        field->setText(text);
        window->handle(field, FXSEL(SEL_CHANGED, CC2PWindow::ID_PATHFIELD), const_cast<char*>(text));
    }
    std::string Touch(const fs::path& path) {
        fs::create_directories(path.parent_path());
        // The unnamed stream closes at the end of the statement, so the file is complete before
        // its path is returned.
        std::ofstream(path) << "<COLLADA/>";
        return path.string();
    }
    // Whether the window enables a sender of `id` on an update pass.
    bool EnabledOnUpdate(FXSelector id) {
        // A new button starts enabled, so true also results when the window leaves the sender
        // alone; false means that the window disabled it. The probe is deleted before returning,
        // because the page test expects the tab book's children in pairs.
        auto* probe = new FXButton(window->TabBook(), "probe");
        probe->create();
        window->handle(probe, FXSEL(SEL_UPDATE, id), nullptr);
        const bool enabled = probe->isEnabled();
        delete probe;
        return enabled;
    }

    // Shared through guitest::App() and not deleted here; null when there is no display.
    FXApp* app = nullptr;
    CC2PWindow* window = nullptr;
    fs::path scratch;
};

TEST_F(MainWindowTest, BuildsTheWindowWithItsPagesAndFields) {
    OpenWindow();
    EXPECT_STREQ(window->getTitle().text(), "Meshwright v2.05");
    EXPECT_EQ(window->getWidth(), 557);
    EXPECT_EQ(window->getHeight(), 761);
    // An exact match, so an added resize or maximise decoration fails too; the window is meant to
    // keep its 557 by 761 size.
    EXPECT_EQ(window->getDecorations(), static_cast<FXuint>(DECOR_TITLE | DECOR_MINIMIZE | DECOR_CLOSE | DECOR_BORDER));

    const char* tabs[] = {" Options", "Post-export", "Output"};
    const int tabIcons[] = {1, 5, 6};
    int tab = 0;
    // A tab book's children alternate between tab item and page, so stepping by two visits
    // children 0, 2 and 4. The step relies on a page following its tab: a lone last tab would make
    // the second getNext() run on null.
    for (FXWindow* child = window->TabBook()->getFirst(); child != nullptr; child = child->getNext()->getNext()) {
        ASSERT_TRUE(child->isMemberOf(FXMETACLASS(FXTabItem)));
        auto* item = static_cast<FXTabItem*>(child);
        // Stops at a fourth tab before it is used to index the three-element arrays.
        ASSERT_LT(tab, 3);
        EXPECT_STREQ(item->getText().text(), tabs[tab]);
        EXPECT_EQ(item->getIcon(), window->TableIcon(tabIcons[tab]));
        ++tab;
    }
    // The loop alone would also pass with tabs missing.
    EXPECT_EQ(tab, 3);
    EXPECT_STREQ(window->ConvertButton()->getText().text(), "Convert");
    EXPECT_EQ(window->ConvertButton()->getIcon(), window->TableIcon(3));
    const auto labels = guitest::LabelTexts(window);
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Collada File (Input)"), labels.end());
    EXPECT_NE(std::find(labels.begin(), labels.end(), "ZUM File (Output)"), labels.end());
    // Convert stays available with both paths empty, because missing paths are reported when it is
    // pressed. The two save commands wait for an input path instead.
    EXPECT_TRUE(EnabledOnUpdate(CC2PWindow::ID_CONVERT));
    EXPECT_FALSE(EnabledOnUpdate(CC2PWindow::ID_SAVE));
    EXPECT_FALSE(EnabledOnUpdate(CC2PWindow::ID_SAVEAS));
}

TEST_F(MainWindowTest, PathFieldsMirrorTheirTextAndFlags) {
    OpenWindow();
    Type(window->InputField(), "scene.dae");
    EXPECT_STREQ(window->InputPath().text(), "scene.dae");
    EXPECT_TRUE(window->InputSet());
    EXPECT_TRUE(EnabledOnUpdate(CC2PWindow::ID_SAVE));
    Type(window->OutputField(), "out.zum");
    EXPECT_TRUE(window->OutputSet());
    Type(window->InputField(), "");
    EXPECT_FALSE(window->InputSet());
    // The output path is still set at this point, so the disabled command shows that the input
    // decides.
    EXPECT_FALSE(EnabledOnUpdate(CC2PWindow::ID_SAVEAS));
    // Another sender changes nothing.
    window->handle(window->ConvertButton(), FXSEL(SEL_CHANGED, CC2PWindow::ID_PATHFIELD), nullptr);
    EXPECT_STREQ(window->OutputPath().text(), "out.zum");
}

// An empty output field receives the chosen path with its extension replaced: a/scene.dae gives
// a/scene.zum, and a.b/scene, having no extension, gives a.b/scene.zum. A preset output stays as
// it was.
TEST_F(MainWindowTest, OpenDerivesTheOutputNameOnlyWhenItIsEmpty) {
    struct Case {
        const char* relative;
        const char* presetOutput;
        const char* expectedOutput;  // relative to the scratch folder, or absolute when preset
    };
    const Case cases[] = {
        {"a/scene.dae", "", "a/scene.zum"},
        {"a.b/scene", "", "a.b/scene.zum"},  // a dot in a directory name is no extension
        {"c/model.DAE", "/keep/this.zum", "/keep/this.zum"},
    };
    for (const Case& c : cases) {
        OpenWindow();
        const std::string chosen = Touch(scratch / c.relative);
        Type(window->OutputField(), c.presetOutput);
        // Must exist before the command is sent, because the handler does not return until the
        // dialog has closed. The lambda's result stands for the dialog's result, TRUE being
        // accept.
        guitest::ModalResponder responder([&](FXWindow* modal) {
            auto* dialog = dynamic_cast<FXFileDialog*>(modal);
            if (dialog == nullptr) return FXint(0);
            EXPECT_STREQ(dialog->getTitle().text(), "Open Collada File");
            dialog->setFilename(chosen.c_str());
            return FXint(TRUE);
        });
        window->handle(window, FXSEL(SEL_COMMAND, CC2PWindow::ID_OPEN), nullptr);
        EXPECT_EQ(responder.answered(), 1);
        EXPECT_STREQ(window->InputField()->getText().text(), chosen.c_str());
        EXPECT_STREQ(window->LoadDirectory().text(), fs::path(chosen).parent_path().c_str());
        const std::string expected =
            c.presetOutput[0] ? std::string(c.expectedOutput) : (scratch / c.expectedOutput).string();
        EXPECT_STREQ(window->OutputField()->getText().text(), expected.c_str()) << c.relative;
        EXPECT_TRUE(window->OutputSet());
        CloseWindow();
    }
}

TEST_F(MainWindowTest, CancelledOpenLeavesSaveDisabled) {
    OpenWindow();
    guitest::ModalResponder responder([](FXWindow*) { return FXint(FALSE); });
    window->handle(window, FXSEL(SEL_COMMAND, CC2PWindow::ID_OPEN), nullptr);
    EXPECT_EQ(responder.answered(), 1);
    EXPECT_FALSE(window->InputSet());
    EXPECT_FALSE(EnabledOnUpdate(CC2PWindow::ID_SAVE));
    // Save is refused without an input: no dialog appears.
    window->handle(window, FXSEL(SEL_COMMAND, CC2PWindow::ID_SAVEAS), nullptr);
    // The same responder is still active, so a count that stays at 1 proves that no second dialog
    // was raised.
    EXPECT_EQ(responder.answered(), 1);
}

TEST_F(MainWindowTest, SaveDialogPreloadsTheOutputAndKeepsItsDirectory) {
    OpenWindow();
    Type(window->InputField(), "in.dae");
    Type(window->OutputField(), (scratch / "old.zum").c_str());
    // The name ends in .h and not .zum, so the later check also shows that a chosen extension is
    // kept.
    const std::string target = (scratch / "sub" / "new.h").string();
    fs::create_directories(scratch / "sub");
    guitest::ModalResponder responder([&](FXWindow* modal) {
        auto* dialog = dynamic_cast<FXFileDialog*>(modal);
        if (dialog == nullptr) return FXint(0);
        EXPECT_STREQ(dialog->getTitle().text(), "Save ZUM File");
        EXPECT_STREQ(dialog->getFilename().text(), (scratch / "old.zum").c_str());
        EXPECT_EQ(dialog->getNumPatterns(), 3);  // neither "Supported Formats" nor "All Files"
        dialog->setFilename(target.c_str());
        return FXint(TRUE);
    });
    window->handle(window, FXSEL(SEL_COMMAND, CC2PWindow::ID_SAVE), nullptr);
    EXPECT_EQ(responder.answered(), 1);
    EXPECT_STREQ(window->OutputPath().text(), target.c_str());
    EXPECT_STREQ(window->SaveDirectory().text(), (scratch / "sub").c_str());
}

TEST_F(MainWindowTest, ConvertWithMissingPathsShowsTheErrorText) {
    struct Case {
        const char* input;
        const char* output;
        const char* text;
    };
    const Case cases[] = {
        {"", "out.zum", "Please specify the Collada file you wish to convert."},
        {"in.dae", "", "Please specify the name of the ZUM file to output to."},
        {"", "", "Please specify the Collada file you wish to convert and the name of the ZUM file to output to."},
    };
    OpenWindow();
    for (const Case& c : cases) {
        Type(window->InputField(), c.input);
        Type(window->OutputField(), c.output);
        // The texts are copied out while the message box is open, because it is gone once the
        // handler returns.
        std::vector<std::string> seen;
        FXString caption;
        guitest::ModalResponder responder([&](FXWindow* modal) {
            caption = static_cast<FXTopWindow*>(modal)->getTitle();
            seen = guitest::LabelTexts(modal);
            return FXint(MBOX_CLICKED_OK);
        });
        window->handle(window, FXSEL(SEL_COMMAND, CC2PWindow::ID_CONVERT), nullptr);
        EXPECT_EQ(responder.answered(), 1);
        EXPECT_STREQ(caption.text(), "Error");
        EXPECT_NE(std::find(seen.begin(), seen.end(), c.text), seen.end()) << c.text;
        // The state is still 0 because the command is refused before a conversion starts; the
        // worker test below ends at 2.
        EXPECT_EQ(window->ConversionState(), 0);
    }
}

TEST_F(MainWindowTest, ConvertRunsOneWorkerAtATime) {
    OpenWindow();
    // Both are atomic because the worker thread and the GUI thread share them without a lock.
    std::atomic<int> loads{0};
    std::atomic<bool> release{false};
    // Stands in for the converter and holds the worker until release is set, which gives the test
    // a conversion that is certainly still running.
    window->convert = [&](const ConversionJob&, Diagnostics&, std::vector<std::string>*) {
        ++loads;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return false;
    };
    // Starting on another page with old text in the log makes the page switch and the clearing
    // visible as changes.
    window->TabBook()->setCurrent(CC2PWindow::PageOptions);
    window->Output()->Text()->setText("old log");
    Type(window->InputField(), (scratch / "in.dae").c_str());
    Type(window->OutputField(), (scratch / "out.zum").c_str());

    window->handle(window, FXSEL(SEL_COMMAND, CC2PWindow::ID_CONVERT), nullptr);
    // Checked before any events are pumped, so both the switch and the clearing must happen inside
    // the command itself.
    EXPECT_EQ(window->TabBook()->getCurrent(), CC2PWindow::PageOutput);
    EXPECT_EQ(window->Output()->Text()->getLength(), 0);
    ASSERT_TRUE(guitest::PumpUntil([&] { return loads == 1; }));
    window->handle(window, FXSEL(SEL_COMMAND, CC2PWindow::ID_CONVERT), nullptr);  // ignored, does not block
    EXPECT_TRUE(window->Worker().IsRunning());
    // Has to come before Wait(), which would otherwise block on a worker that never ends.
    release = true;
    window->Worker().Wait();
    // Still 1, so the second press was neither run nor queued.
    EXPECT_EQ(loads, 1);
    // The value reached after a run whose conversion returned false.
    EXPECT_EQ(window->ConversionState(), 2);
}

TEST_F(MainWindowTest, ClosingWhileConvertingWaitsForTheWorker) {
    OpenWindow();
    std::atomic<bool> finished{false};
    window->convert = [&](const ConversionJob&, Diagnostics& diagnostics, std::vector<std::string>*) {
        // Keeps the worker busy well after the window starts closing, so a destructor that did not
        // wait would leave finished false.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        diagnostics.message("late line from the worker");  // must not reach a destroyed panel
        finished = true;
        return false;
    };
    window->InstallLogSink();
    Type(window->InputField(), (scratch / "in.dae").c_str());
    Type(window->OutputField(), (scratch / "out.zum").c_str());
    window->handle(window, FXSEL(SEL_COMMAND, CC2PWindow::ID_CONVERT), nullptr);
    CloseWindow();
    EXPECT_TRUE(finished);
}

// Counts maximise requests: without a window manager nothing can actually maximise.
class MaximiseProbe : public CC2PWindow {
public:
    using CC2PWindow::CC2PWindow;
    // Passes the request on after counting it, so the window behaves as it would without the
    // probe.
    FXbool maximize(FXbool notify) override {
        ++requests;
        return CC2PWindow::maximize(notify);
    }
    int requests = 0;
};

TEST_F(MainWindowTest, SettingsKeepGeometryAndDirectoriesAndTheFirstShowCentres) {
    {
        // The application key comes first and the vendor key second, which names the same
        // Tessaline/Meshwright file that SetUp removes.
        FXRegistry stored("Meshwright", "Tessaline");
        stored.writeIntEntry("Program", "mainX", 7);
        stored.writeIntEntry("Program", "mainY", 9);
        stored.writeStringEntry("Program", "LoadDir", "/load/here");
        stored.writeBoolEntry("Program", "mainMax", TRUE);
        // The window reads its settings while it is constructed, so they must be on disk before
        // that.
        stored.write();
    }
    // The stored maximised state is used once per process, and a show in an earlier test may have
    // used it up; this re-arms it.
    CC2PWindow::AllowMaximiseOnNextShow();
    // The second pointer gives access to the counter, but the window is owned through the
    // fixture's pointer, so the probe is gone after CloseWindow.
    auto* probe = new MaximiseProbe(app, nullptr, nullptr, 100, 100);
    window = probe;
    window->create();
    EXPECT_EQ(window->getX(), 7);  // read at construction ...
    EXPECT_EQ(window->getY(), 9);
    EXPECT_STREQ(window->LoadDirectory().text(), "/load/here");
    // No save directory was stored, so the current directory stands in.
    EXPECT_STREQ(window->SaveDirectory().text(), FXSystem::getCurrentDirectory().text());
    window->show(PLACEMENT_SCREEN);
    guitest::Pump(50);
    // ... but the show centres the window on the screen, at its fixed size.
    EXPECT_EQ(window->getX(), (app->getRootWindow()->getWidth() - 557) / 2);
    // Integer division: a screen 1080 high gives (1080 - 761) / 2 = 159.
    EXPECT_EQ(window->getY(), (app->getRootWindow()->getHeight() - 761) / 2);
    EXPECT_EQ(window->getWidth(), 557);
    EXPECT_EQ(probe->requests, 1);  // the stored maximised state applies once per process
    window->hide();
    window->show(PLACEMENT_SCREEN);
    EXPECT_EQ(probe->requests, 1);

    // Differs from the stored 7, 9, so the values read back below must come from the closing
    // window.
    window->move(40, 50);
    CloseWindow();
    FXRegistry stored("Meshwright", "Tessaline");
    stored.read();
    EXPECT_EQ(stored.readIntEntry("Program", "mainX", 0), 40);
    EXPECT_EQ(stored.readIntEntry("Program", "mainY", 0), 50);
    EXPECT_EQ(stored.readIntEntry("Program", "mainW", 0), 557);
    EXPECT_EQ(stored.readIntEntry("Program", "mainH", 0), 761);
    // The default is TRUE and TRUE was stored at the start, so false shows that closing wrote the
    // entry anew.
    EXPECT_FALSE(stored.readBoolEntry("Program", "mainMax", TRUE));
    EXPECT_STREQ(stored.readStringEntry("Program", "LoadDir", ""), "/load/here");
}

TEST_F(MainWindowTest, AcceleratorsOpenTheDialogsFromAnywhere) {
    OpenWindow();
    std::vector<std::string> titles;
    guitest::ModalResponder responder([&](FXWindow* modal) {
        titles.push_back(static_cast<FXTopWindow*>(modal)->getTitle().text());
        return FXint(FALSE);
    });
    // Sends the release as well as the press, because a FOX accelerator can carry a message for
    // either.
    auto press = [&](FXuint key) {
        FXEvent event;
        event.type = SEL_KEYPRESS;
        event.code = key;
        event.state = CONTROLMASK;
        event.text = "";
        // Keys reach the focused widget's shell; the window's accelerator table answers.
        window->handle(window, FXSEL(SEL_KEYPRESS, 0), &event);
        event.type = SEL_KEYRELEASE;
        window->handle(window, FXSEL(SEL_KEYRELEASE, 0), &event);
    };
    // The shortcuts have to work while a text view holds the focus.
    window->Output()->Text()->setFocus();
    press(KEY_o);
    // Save is refused without an input path, so its dialog would not appear.
    Type(window->InputField(), "in.dae");
    guitest::Pump(50);  // the update pass enables the Save command
    press(KEY_s);
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[0], "Open Collada File");
    EXPECT_EQ(titles[1], "Save ZUM File");
}

TEST_F(MainWindowTest, CommandLinePathsFillTheFields) {
    GetConverterContext().inputPath = "robot.dae";
    GetConverterContext().outputPath = "robot.zum";
    OpenWindow();
    // The paths are taken from the shared context; the argument is the viewer switch, which
    // IgnoreViewer() then reports.
    window->SetPathsFromCommandLine(true);
    EXPECT_STREQ(window->InputField()->getText().text(), "robot.dae");
    EXPECT_STREQ(window->OutputPath().text(), "robot.zum");
    EXPECT_TRUE(window->InputSet());
    EXPECT_TRUE(window->OutputSet());
    EXPECT_TRUE(window->IgnoreViewer());
}

TEST_F(MainWindowTest, SwitchesWithoutInputOpenWithEmptyFieldsAndTheSwitchedOptions) {
    // Start-up order: the window (and its panels) first, then the command line, then the show.
    OpenWindow(false);
    // Both arguments are switches, so the context's paths stay empty as SetUp left them.
    const char* argv[] = {"-cs=d3d", "-ExportNormals=0"};
    ConverterContext& context = GetConverterContext();
    // Parsing writes into the shared options after the panels were built, so the next call and the
    // show must between them bring the controls up to date.
    const CommandLineReport report =
        ParseCommandLine(MakeArgumentList(2, argv), CurrentExportOptions(), context.inputPath, context.outputPath);
    window->SetPathsFromCommandLine(report.ignoreViewer);
    window->show(PLACEMENT_SCREEN);
    EXPECT_STREQ(window->InputField()->getText().text(), "");
    EXPECT_STREQ(window->OutputField()->getText().text(), "");
    EXPECT_FALSE(window->InputSet());
    FXListBox* coordinates = window->Options()->CoordinateSystemList();
    EXPECT_STREQ(coordinates->getItemText(coordinates->getCurrentItem()).text(), "DirectX");
    EXPECT_FALSE(window->Options()->Check(8)->getCheck());  // "Normals"
    // The options are shared by the whole process, so DirectX and the missing normals would carry
    // into later tests.
    CurrentExportOptions().ResetToDefaults();
}

}  // namespace
