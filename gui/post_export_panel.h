// The "Post-export" page: the scene viewer to open a written ZUM file in, and a free command with
// its arguments and working directory, edited in the current ExportOptionsRecord and remembered
// in the main window's settings store (section "Program").
#pragma once

#include <fx.h>

#include "app/export_options.h"
#include "app/options_table.h"

class CPostExportOptions : public FXObject {
    FXDECLARE(CPostExportOptions)
public:
    enum { ID_BROWSE = 0, ID_OPENVIEWER = 1, ID_FIELD = 2, ID_LAST };

    // Builds the page's widgets on `parent` (the tab page frame) and loads the stored values from
    // `settings` (may be null) into the controls and the record: the stored command rows replace
    // the record's strings, and the viewer settings shown are the ones in force. The record must
    // outlive the panel; the widgets belong to `parent`.
    CPostExportOptions(FXComposite* parent, ExportOptionsRecord* record, FXRegistry* settings);

    // Writes the command rows from the record, the viewer path from its field and the check's
    // state (nothing when `settings` is null).
    void SaveSettings(FXRegistry* settings) const;
    // Shows the record's command rows again (after options were loaded elsewhere).
    void Refresh();

    long onCmdBrowse(FXObject* sender, FXSelector sel, void* data);
    long onCmdOpenViewer(FXObject* sender, FXSelector sel, void* data);
    long onCmdField(FXObject* sender, FXSelector sel, void* data);

    FXTextField* CommandField() const { return fields[Command]; }
    FXTextField* ArgumentsField() const { return fields[Arguments]; }
    FXTextField* WorkingDirectoryField() const { return fields[WorkingDirectory]; }
    FXTextField* ViewerPathField() const { return fields[ViewerPath]; }
    FXCheckButton* OpenViewerCheck() const { return openViewerCheck; }

protected:
    CPostExportOptions() = default;

private:
    // The page's text fields and the options they edit.
    enum { Command, Arguments, WorkingDirectory, ViewerPath, FieldCount };
    static constexpr PanelControl kFieldControls[FieldCount] = {PanelCommand, PanelCommandArguments,
                                                                PanelWorkingDirectory, PanelViewerPath};

    ExportOptionsRecord* record = nullptr;
    FXTextField* fields[FieldCount] = {};
    FXCheckButton* openViewerCheck = nullptr;
    FXComposite* parent = nullptr;
};
