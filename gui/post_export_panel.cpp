// The post-export page: viewer location and the free command with its arguments and directory.
#include "gui/post_export_panel.h"

#include "gui/file_dialog.h"
#include "gui/fox_flags.h"

FXDEFMAP(CPostExportOptions) CPostExportOptionsMap[] = {
    FXMAPFUNC(SEL_COMMAND, CPostExportOptions::ID_BROWSE, CPostExportOptions::onCmdBrowse),
    FXMAPFUNC(SEL_COMMAND, CPostExportOptions::ID_OPENVIEWER, CPostExportOptions::onCmdOpenViewer),
    FXMAPFUNC(SEL_COMMAND, CPostExportOptions::ID_FIELD, CPostExportOptions::onCmdField),
};

FXIMPLEMENT(CPostExportOptions, FXObject, CPostExportOptionsMap, ARRAYNUMBER(CPostExportOptionsMap))

namespace {

constexpr const char* kSection = "Program";
constexpr PatternEntry kViewerPatterns[] = {{"*.exe", "Executable files"}};

FXString ToFX(const std::string& text) { return FXString(text.c_str(), FXint(text.size())); }

}  // namespace

CPostExportOptions::CPostExportOptions(FXComposite* parentFrame, ExportOptionsRecord* options,
                                       FXRegistry* settings)
    : record(options), parent(parentFrame)
{
    const FXuint fieldOptions = Opts(TEXTFIELD_NORMAL, JUSTIFY_LEFT, LAYOUT_FILL_X);

    auto* viewer = new FXGroupBox(parent, "Glimmer", Opts(FRAME_GROOVE, LAYOUT_FILL_X), 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
    openViewerCheck = new FXCheckButton(viewer, "Open in Glimmer", this, ID_OPENVIEWER, CHECKBUTTON_NORMAL, 0, 0, 0,
                                        0, 2, 2, 2, 2);
    auto* viewerRow = new FXHorizontalFrame(viewer, LAYOUT_FILL_X, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
    auto* viewerLabel = new FXHorizontalFrame(viewerRow, LAYOUT_FIX_WIDTH, 0, 0, 110, 0, 0, 0, 0, 0, 4, 4);
    new FXLabel(viewerLabel, "Path to Glimmer", nullptr, LABEL_NORMAL, 0, 0, 0, 0, 2, 2, 2, 2);
    auto* viewerPath = new FXHorizontalFrame(viewerRow, LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
    new FXButton(viewerPath, "...", nullptr, this, ID_BROWSE, BUTTON_NORMAL, 0, 0, 0, 0, 2, 2, 2, 2);
    viewerPathField = new FXTextField(viewerPath, 3, this, ID_FIELD, fieldOptions, 0, 0, 0, 0, 2, 2, 2, 2);

    auto* command = new FXGroupBox(parent, "Post-export command-line", Opts(FRAME_GROOVE, LAYOUT_FILL), 0, 0, 0, 0, 4,
                                   4, 4, 4, 4, 4);
    const auto makeRow = [&](const char* name) {
        auto* row = new FXHorizontalFrame(command, LAYOUT_FILL_X, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
        auto* label = new FXVerticalFrame(row, LAYOUT_FIX_WIDTH, 0, 0, 120, 0, 0, 0, 0, 0, 4, 4);
        new FXLabel(label, name, nullptr, LABEL_NORMAL, 0, 0, 0, 0, 2, 2, 2, 2);
        auto* fieldFrame = new FXVerticalFrame(row, LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
        return new FXTextField(fieldFrame, 3, this, ID_FIELD, fieldOptions, 0, 0, 0, 0, 2, 2, 2, 2);
    };
    commandField = makeRow("Command");
    argumentsField = makeRow("Command arguments");
    workingDirectoryField = makeRow("Working directory");

    if (settings) {
        viewerPathField->setText(settings->readStringEntry(kSection, "Path to Glimmer", ""));
        const FXint open = settings->readIntEntry(kSection, "Open in Glimmer", viewerPathField->getText().empty() ? 0 : 1);
        openViewerCheck->setCheck(open != 0 ? TRUE : FALSE);
        // What the page shows is what the next conversion does: a viewer shown as enabled
        // must not be skipped until the user happens to touch the controls again.
        record->openInViewer = open != 0;
        record->viewerPath = viewerPathField->getText().text();
        // The stored command rows win over the record's strings.
        record->postExportCommand = settings->readStringEntry(kSection, "Command", record->postExportCommand.c_str());
        record->postExportArguments = settings->readStringEntry(kSection, "Command arguments", record->postExportArguments.c_str());
        record->postExportDirectory = settings->readStringEntry(kSection, "Working directory", record->postExportDirectory.c_str());
    }
    Refresh();
}

void CPostExportOptions::Refresh()
{
    commandField->setText(ToFX(record->postExportCommand));
    argumentsField->setText(ToFX(record->postExportArguments));
    workingDirectoryField->setText(ToFX(record->postExportDirectory));
}

void CPostExportOptions::SaveSettings(FXRegistry* settings) const
{
    if (!settings) return;
    settings->writeStringEntry(kSection, "Command", record->postExportCommand.c_str());
    settings->writeStringEntry(kSection, "Command arguments", record->postExportArguments.c_str());
    settings->writeStringEntry(kSection, "Working directory", record->postExportDirectory.c_str());
    settings->writeStringEntry(kSection, "Path to Glimmer", viewerPathField->getText().text());
    settings->writeIntEntry(kSection, "Open in Glimmer", openViewerCheck->getCheck() == TRUE ? 1 : 0);
}

long CPostExportOptions::onCmdBrowse(FXObject*, FXSelector, void*)
{
    FXString path;
    FXString directory;
    if (DoOpenDialog("Select location of Glimmer", parent->getApp(), kViewerPatterns, path, directory, true, true)) {
        viewerPathField->setText(path);
        handle(viewerPathField, FXSEL(SEL_COMMAND, ID_FIELD), nullptr);
    }
    return 1;
}

long CPostExportOptions::onCmdOpenViewer(FXObject* sender, FXSelector, void*)
{
    if (sender == openViewerCheck) record->openInViewer = openViewerCheck->getCheck() == TRUE;
    return 1;
}

long CPostExportOptions::onCmdField(FXObject* sender, FXSelector, void*)
{
    const auto text = [](FXTextField* field) {
        const FXString value = field->getText();
        return std::string(value.text(), size_t(value.length()));
    };
    if (sender == commandField) record->postExportCommand = text(commandField);
    else if (sender == argumentsField) record->postExportArguments = text(argumentsField);
    else if (sender == workingDirectoryField) record->postExportDirectory = text(workingDirectoryField);
    else if (sender == viewerPathField) record->viewerPath = text(viewerPathField);
    return 1;
}
