/*
 * Checks the panel that sets up what runs after an export: a command with its arguments and
 * working directory, and a viewer. The same values live in the controls, in the options record and
 * in the saved settings, and the tests pin down which one wins. A test prepares settings and
 * record, calls Build to construct the panel from them, then works the controls and compares the
 * record. Stored settings take precedence at construction, and committing a field updates the
 * record.
 */
#include "gui/post_export_panel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "support/gui_test_support.h"

namespace fs = std::filesystem;

namespace {

class PostExportPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = guitest::App();
        if (!app) GTEST_SKIP() << "no X display";
    }
    void TearDown() override
    {
        // The window takes the controls with it, so the panel object that handles their messages
        // outlives them.
        delete window;
        window = nullptr;
        panel.reset();
    }
    void Build(FXRegistry* settings)
    {
        // Lets a test build the panel repeatedly. The record is not reset, so its values carry
        // over into the next build.
        TearDown();
        window = new FXMainWindow(app, "post-export", nullptr, nullptr, DECOR_ALL, 0, 0, 557, 761);
        auto* page = new FXVerticalFrame(window, LAYOUT_FILL);
        panel = std::make_unique<CPostExportOptions>(page, &record, settings);
        window->create();
    }
    // Does what Enter in the field does: setText alone changes the control, and the message makes
    // the panel copy the text into the record.
    void Commit(FXTextField* field, const char* text)
    {
        field->setText(text);
        panel->handle(field, FXSEL(SEL_COMMAND, CPostExportOptions::ID_FIELD), (void*)field->getText().text());
    }

    FXApp* app = nullptr;
    FXMainWindow* window = nullptr;
    // The panel keeps working on this record by address; being declared before the panel, it is
    // destroyed after it.
    ExportOptionsRecord record;
    std::unique_ptr<CPostExportOptions> panel;
};

TEST_F(PostExportPanel, ViewerCheckDefaultsFromTheStoredPath)
{
    FXRegistry settings;
    Build(&settings);
    EXPECT_FALSE(panel->OpenViewerCheck()->getCheck());
    EXPECT_EQ(panel->ViewerPathField()->getText(), "");

    // With no stored entry for the check box, its state follows from whether a viewer path is
    // stored.
    settings.writeStringEntry("Program", "Path to Glimmer", "/opt/glimmer viewer/glimmer");
    Build(&settings);
    EXPECT_TRUE(panel->OpenViewerCheck()->getCheck());
    EXPECT_EQ(panel->ViewerPathField()->getText(), "/opt/glimmer viewer/glimmer");
    // What is shown is what the next conversion uses, without touching the controls.
    EXPECT_TRUE(record.openInViewer);
    EXPECT_EQ(record.viewerPath, "/opt/glimmer viewer/glimmer");

    // An explicit 0 overrides the default drawn from the path.
    settings.writeIntEntry("Program", "Open in Glimmer", 0);
    Build(&settings);
    EXPECT_FALSE(panel->OpenViewerCheck()->getCheck());
    EXPECT_FALSE(record.openInViewer);

    // The second argument notifies the target, so the record changes through the panel's own
    // handler.
    panel->OpenViewerCheck()->setCheck(TRUE, TRUE);
    EXPECT_TRUE(record.openInViewer);
    panel->OpenViewerCheck()->setCheck(FALSE, TRUE);
    EXPECT_FALSE(record.openInViewer);
}

TEST_F(PostExportPanel, CommittedFieldsReachTheRecord)
{
    Build(nullptr);
    Commit(panel->CommandField(), "/usr/bin/post tool");
    // Quotes and spaces reach the record untouched; nothing is split or unquoted at this point.
    Commit(panel->ArgumentsField(), "\"a b\" --x=1");
    Commit(panel->WorkingDirectoryField(), "/tmp/out dir");
    Commit(panel->ViewerPathField(), "/opt/viewer");
    EXPECT_EQ(record.postExportCommand, "/usr/bin/post tool");
    EXPECT_EQ(record.postExportArguments, "\"a b\" --x=1");
    EXPECT_EQ(record.postExportDirectory, "/tmp/out dir");
    EXPECT_EQ(record.viewerPath, "/opt/viewer");
    // A sender that is no field of the panel changes nothing.
    panel->handle(panel->OpenViewerCheck(), FXSEL(SEL_COMMAND, CPostExportOptions::ID_FIELD), nullptr);
    EXPECT_EQ(record.postExportCommand, "/usr/bin/post tool");
}

TEST_F(PostExportPanel, StoredCommandWinsAndSavingStoresTheRecordNotTheTypedText)
{
    FXRegistry settings;
    // No entry is stored for the arguments, so the record's value stands for them.
    settings.writeStringEntry("Program", "Command", "/stored/cmd");
    record.postExportCommand = "/record/cmd";
    record.postExportArguments = "from record";
    Build(&settings);
    EXPECT_EQ(record.postExportCommand, "/stored/cmd");
    EXPECT_EQ(panel->CommandField()->getText(), "/stored/cmd");
    EXPECT_EQ(record.postExportArguments, "from record");
    EXPECT_EQ(panel->ArgumentsField()->getText(), "from record");

    panel->CommandField()->setText("/typed/but/not/committed");
    panel->ViewerPathField()->setText("/typed/viewer");
    EXPECT_EQ(record.postExportCommand, "/stored/cmd");
    panel->SaveSettings(&settings);
    // The command is saved from the record, so text that was never committed is lost, while the
    // viewer path is saved straight from its field.
    EXPECT_STREQ(settings.readStringEntry("Program", "Command", ""), "/stored/cmd");
    EXPECT_STREQ(settings.readStringEntry("Program", "Command arguments", ""), "from record");
    EXPECT_STREQ(settings.readStringEntry("Program", "Path to Glimmer", ""), "/typed/viewer");
    // The default of -1 tells a stored 0 from a missing entry.
    EXPECT_EQ(settings.readIntEntry("Program", "Open in Glimmer", -1), 0);
}

TEST_F(PostExportPanel, WithoutSettingsFieldsShowTheRecord)
{
    record.postExportCommand = "cmd";
    record.postExportDirectory = "/work";
    Build(nullptr);
    EXPECT_EQ(panel->CommandField()->getText(), "cmd");
    EXPECT_EQ(panel->WorkingDirectoryField()->getText(), "/work");
    EXPECT_FALSE(panel->OpenViewerCheck()->getCheck());
    // Options loaded elsewhere show after a refresh.
    record.postExportArguments = "--new";
    // A change to the record does not show by itself; this copies it into the controls.
    panel->Refresh();
    EXPECT_EQ(panel->ArgumentsField()->getText(), "--new");
}

TEST_F(PostExportPanel, BrowsingUpdatesFieldAndRecordAtOnce)
{
    Build(nullptr);
    const std::string viewer = (fs::path(guitest::Home()) / "glimmer").string();
    // Copied out of the dialog, which is gone by the time of the check.
    FXString title;
    guitest::ModalResponder choose([&](FXWindow* modal) {
        auto* dialog = static_cast<FXFileDialog*>(modal);
        title = dialog->getTitle();
        dialog->setFilename(viewer.c_str());
        return FXint(TRUE);
    });
    // The chooser insists on an existing file.
    fclose(fopen(viewer.c_str(), "w"));
    panel->handle(nullptr, FXSEL(SEL_COMMAND, CPostExportOptions::ID_BROWSE), nullptr);
    EXPECT_EQ(title, "Select location of Glimmer");
    // Accepting the dialog updates both field and record, with no separate commit.
    EXPECT_EQ(panel->ViewerPathField()->getText(), viewer.c_str());
    EXPECT_EQ(record.viewerPath, viewer);
}

}  // namespace
