// The post-export page: viewer location and the free command with its arguments and directory.
#include "gui/post_export_panel.h"

#include <cassert>
#include <string>

#include "app/options_table.h"
#include "gui/file_dialog.h"
#include "gui/fox_flags.h"

// Just SEL_COMMAND is mapped, so typing, which sends SEL_CHANGED, leaves the record alone; a
// field's text reaches it once the edit is committed, for instance with Enter.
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

// Each control passed in must have a row in the options table, since the result is a reference;
// the assert checks this in debug builds.
const OptionRow& PanelRow(PanelControl control)
{
    const OptionRow* row = FindPanelRow(control);
    assert(row != nullptr);
    return *row;
}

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
    fields[ViewerPath] = new FXTextField(viewerPath, 3, this, ID_FIELD, fieldOptions, 0, 0, 0, 0, 2, 2, 2, 2);

    auto* command = new FXGroupBox(parent, "Post-export command-line", Opts(FRAME_GROOVE, LAYOUT_FILL), 0, 0, 0, 0, 4,
                                   4, 4, 4, 4, 4);
    // Relies on the enum order: Command, Arguments and WorkingDirectory are 0 to 2, and
    // ViewerPath, 3, is left out because it has its own row above. kFieldControls must list its
    // controls in the same order.
    for (int i = Command; i <= WorkingDirectory; ++i) {
        auto* row = new FXHorizontalFrame(command, LAYOUT_FILL_X, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
        auto* label = new FXVerticalFrame(row, LAYOUT_FIX_WIDTH, 0, 0, 120, 0, 0, 0, 0, 0, 4, 4);
        new FXLabel(label, PanelRow(kFieldControls[i]).panelLabel, nullptr, LABEL_NORMAL, 0, 0, 0, 0, 2, 2, 2, 2);
        auto* fieldFrame = new FXVerticalFrame(row, LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
        fields[i] = new FXTextField(fieldFrame, 3, this, ID_FIELD, fieldOptions, 0, 0, 0, 0, 2, 2, 2, 2);
    }

    // With no store the record keeps its values and the viewer controls keep their initial state.
    if (settings) {
        const OptionRow& path = PanelRow(PanelViewerPath);
        const OptionRow& open = PanelRow(PanelOpenInViewer);
        fields[ViewerPath]->setText(settings->readStringEntry(kSection, path.settingsKey, ""));
        const bool pathShown = !fields[ViewerPath]->getText().empty();
        // A flag that was not stored defaults to whether a path is shown: a path alone ticks the
        // box, an empty path leaves it clear. A stored 0 stays off even with a path.
        const bool openShown = settings->readIntEntry(kSection, open.settingsKey, pathShown ? 1 : 0) != 0;
        openViewerCheck->setCheck(openShown ? TRUE : FALSE);
        // What the page shows is what the next conversion does: a viewer shown as enabled
        // must not be skipped until the user happens to touch the controls again.
        OptionMember<bool>(open, *record) = openShown;
        OptionMember<std::string>(path, *record) = fields[ViewerPath]->getText().text();
        // The stored command rows win over the record's strings.
        for (int i = Command; i <= WorkingDirectory; ++i) {
            std::string& value = OptionMember<std::string>(PanelRow(kFieldControls[i]), *record);
            // The record's string serves as the default, so a missing key leaves it as it was.
            value = settings->readStringEntry(kSection, PanelRow(kFieldControls[i]).settingsKey, value.c_str());
        }
    }
    // Has to follow the merge above, as it copies the record's command strings into the fields;
    // without a store it is still what fills them.
    Refresh();
}

// setText sends no message by default, so onCmdField does not run for these changes. An edit not
// yet committed is replaced, and the viewer controls are left as they are.
void CPostExportOptions::Refresh()
{
    for (int i = Command; i <= WorkingDirectory; ++i)
        fields[i]->setText(ToFX(OptionMember<std::string>(PanelRow(kFieldControls[i]), *record)));
}

// Changes the entries in memory; the registry's write must still be called to put them in its
// file.
void CPostExportOptions::SaveSettings(FXRegistry* settings) const
{
    if (!settings) return;
    for (int i = Command; i <= WorkingDirectory; ++i) {
        const OptionRow& row = PanelRow(kFieldControls[i]);
        settings->writeStringEntry(kSection, row.settingsKey, OptionMember<std::string>(row, *record).c_str());
    }
    // The viewer is stored as shown, whether or not the record has it yet.
    settings->writeStringEntry(kSection, PanelRow(PanelViewerPath).settingsKey, fields[ViewerPath]->getText().text());
    settings->writeIntEntry(kSection, PanelRow(PanelOpenInViewer).settingsKey,
                            openViewerCheck->getCheck() == TRUE ? 1 : 0);
}

long CPostExportOptions::onCmdBrowse(FXObject*, FXSelector, void*)
{
    FXString path;
    FXString directory;
    if (DoOpenDialog("Select location of Glimmer", parent->getApp(), kViewerPatterns, path, directory, true, true)) {
        fields[ViewerPath]->setText(path);
        // setText alone notifies nobody, so the record would keep the old path. The field is
        // passed as sender because onCmdField finds the option by it.
        handle(fields[ViewerPath], FXSEL(SEL_COMMAND, ID_FIELD), nullptr);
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
    // The fields share ID_FIELD, so the sender's address picks the index and kFieldControls turns
    // it into the option: fields[1] updates PanelCommandArguments. An unknown sender changes
    // nothing.
    for (int i = 0; i < FieldCount; ++i) {
        if (sender != fields[i]) continue;
        const FXString text = fields[i]->getText();
        OptionMember<std::string>(PanelRow(kFieldControls[i]), *record).assign(text.text(), size_t(text.length()));
    }
    return 1;
}
