// The post-export page: viewer location and the free command with its arguments and directory.
#include "gui/post_export_panel.h"

#include <cassert>
#include <iterator>
#include <string>

#include "app/options_table.h"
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

const OptionRow& PanelRow(PanelControl control)
{
    const OptionRow* row = FindPanelRow(control);
    assert(row != nullptr);
    return *row;
}

// The page's text fields, each with the option it edits.
constexpr PanelControl kCommandRows[] = {PanelCommand, PanelCommandArguments, PanelWorkingDirectory};

}  // namespace

CPostExportOptions::CPostExportOptions(FXComposite* parentFrame, ExportOptionsRecord* options,
                                       FXRegistry* settings)
    : record(options), parent(parentFrame)
{
    const FXuint fieldOptions = Opts(TEXTFIELD_NORMAL, JUSTIFY_LEFT, LAYOUT_FILL_X);

    auto* viewer = new FXGroupBox(parent, "Glimmer", Opts(FRAME_GROOVE, LAYOUT_FILL_X), 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
    openViewerCheck = new FXCheckButton(viewer, PanelRow(PanelOpenInViewer).panelLabel, this, ID_OPENVIEWER,
                                        CHECKBUTTON_NORMAL, 0, 0, 0, 0, 2, 2, 2, 2);
    auto* viewerRow = new FXHorizontalFrame(viewer, LAYOUT_FILL_X, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
    auto* viewerLabel = new FXHorizontalFrame(viewerRow, LAYOUT_FIX_WIDTH, 0, 0, 110, 0, 0, 0, 0, 0, 4, 4);
    new FXLabel(viewerLabel, PanelRow(PanelViewerPath).panelLabel, nullptr, LABEL_NORMAL, 0, 0, 0, 0, 2, 2, 2, 2);
    auto* viewerPath = new FXHorizontalFrame(viewerRow, LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
    new FXButton(viewerPath, "...", nullptr, this, ID_BROWSE, BUTTON_NORMAL, 0, 0, 0, 0, 2, 2, 2, 2);
    viewerPathField = new FXTextField(viewerPath, 3, this, ID_FIELD, fieldOptions, 0, 0, 0, 0, 2, 2, 2, 2);

    auto* command = new FXGroupBox(parent, "Post-export command-line", Opts(FRAME_GROOVE, LAYOUT_FILL), 0, 0, 0, 0, 4,
                                   4, 4, 4, 4, 4);
    FXTextField** commandFields[] = {&commandField, &argumentsField, &workingDirectoryField};
    for (size_t i = 0; i < std::size(kCommandRows); ++i) {
        auto* row = new FXHorizontalFrame(command, LAYOUT_FILL_X, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
        auto* label = new FXVerticalFrame(row, LAYOUT_FIX_WIDTH, 0, 0, 120, 0, 0, 0, 0, 0, 4, 4);
        new FXLabel(label, PanelRow(kCommandRows[i]).panelLabel, nullptr, LABEL_NORMAL, 0, 0, 0, 0, 2, 2, 2, 2);
        auto* fieldFrame = new FXVerticalFrame(row, LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
        *commandFields[i] = new FXTextField(fieldFrame, 3, this, ID_FIELD, fieldOptions, 0, 0, 0, 0, 2, 2, 2, 2);
    }

    if (settings) {
        const OptionRow& path = PanelRow(PanelViewerPath);
        const OptionRow& open = PanelRow(PanelOpenInViewer);
        viewerPathField->setText(settings->readStringEntry(kSection, path.settingsKey, ""));
        const FXint openValue =
            settings->readIntEntry(kSection, open.settingsKey, viewerPathField->getText().empty() ? 0 : 1);
        openViewerCheck->setCheck(openValue != 0 ? TRUE : FALSE);
        // What the page shows is what the next conversion does: a viewer shown as enabled
        // must not be skipped until the user happens to touch the controls again.
        OptionMember<bool>(open, *record) = openValue != 0;
        OptionMember<std::string>(path, *record) = viewerPathField->getText().text();
        // The stored command rows win over the record's strings.
        for (PanelControl control : kCommandRows) {
            std::string& value = OptionMember<std::string>(PanelRow(control), *record);
            value = settings->readStringEntry(kSection, PanelRow(control).settingsKey, value.c_str());
        }
    }
    Refresh();
}

FXTextField* CPostExportOptions::FieldOf(PanelControl control) const
{
    switch (control) {
        case PanelCommand: return commandField;
        case PanelCommandArguments: return argumentsField;
        case PanelWorkingDirectory: return workingDirectoryField;
        case PanelViewerPath: return viewerPathField;
        default: return nullptr;
    }
}

void CPostExportOptions::Refresh()
{
    for (PanelControl control : kCommandRows)
        FieldOf(control)->setText(ToFX(OptionMember<std::string>(PanelRow(control), *record)));
}

void CPostExportOptions::SaveSettings(FXRegistry* settings) const
{
    if (!settings) return;
    for (PanelControl control : kCommandRows) {
        const OptionRow& row = PanelRow(control);
        settings->writeStringEntry(kSection, row.settingsKey, OptionMember<std::string>(row, *record).c_str());
    }
    // The viewer is stored as shown, whether or not the record has it yet.
    settings->writeStringEntry(kSection, PanelRow(PanelViewerPath).settingsKey, viewerPathField->getText().text());
    settings->writeIntEntry(kSection, PanelRow(PanelOpenInViewer).settingsKey,
                            openViewerCheck->getCheck() == TRUE ? 1 : 0);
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
    if (sender == openViewerCheck)
        OptionMember<bool>(PanelRow(PanelOpenInViewer), *record) = openViewerCheck->getCheck() == TRUE;
    return 1;
}

long CPostExportOptions::onCmdField(FXObject* sender, FXSelector, void*)
{
    for (PanelControl control : {PanelCommand, PanelCommandArguments, PanelWorkingDirectory, PanelViewerPath}) {
        FXTextField* field = FieldOf(control);
        if (sender != field) continue;
        const FXString value = field->getText();
        OptionMember<std::string>(PanelRow(control), *record).assign(value.text(), size_t(value.length()));
    }
    return 1;
}
