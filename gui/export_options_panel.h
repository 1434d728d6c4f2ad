// The " Options" page: every export option the GUI exposes, kept in step with the current
// ExportOptionsRecord and remembered in the main window's settings store (section "Program").
#pragma once

#include <fx.h>

#include <functional>
#include <memory>

#include "app/export_options.h"
#include "app/options_table.h"

class CVectorFormat;

class CExportOptions : public FXObject {
    FXDECLARE(CExportOptions)
public:
    enum {
        ID_CHECK = 1,
        ID_ALIGNCHECK = 2,
        ID_LISTBOX = 3,
        ID_SAVEOPTIONS = 4,
        ID_LOADOPTIONS = 5,
        ID_VALUEFIELD = 6,
        ID_LAST
    };

    // Builds the page's widgets on `parent` (the tab page frame), reads every control's stored
    // state from `settings` (may be null) into `record`, then refreshes. The record must outlive
    // the panel; the widgets belong to `parent`.
    CExportOptions(FXComposite* parent, ExportOptionsRecord* record, FXRegistry* settings);
    ~CExportOptions() override;

    // Sets every control from the record and recomputes which controls are enabled.
    void Refresh();
    // Writes every control's state into `settings` (nothing when null).
    void SaveSettings(FXRegistry* settings) const;

    // Loads an option file into the record and refreshes; false (record unchanged) when the
    // file could not be loaded. Post-export settings carried by a .zum/.h/.cpp file are not
    // taken; the user is told through the notice hook and the log.
    bool LoadOptionsFrom(const FXString& path);
    // Writes the record to an option file.
    bool SaveOptionsTo(const FXString& path);

    // Shows a short notice to the user; defaults to an information box. Tests replace it.
    std::function<void(const FXString& text)> notice;
    // Called after an option file was loaded into the record, so other views of the record
    // (the post-export page) can show the new values. May be empty.
    std::function<void()> optionsLoaded;

    long onCmdCheck(FXObject* sender, FXSelector sel, void* data);
    long onUpdAlignCheck(FXObject* sender, FXSelector sel, void* data);
    long onCmdValueField(FXObject* sender, FXSelector sel, void* data);
    long onCmdListBox(FXObject* sender, FXSelector sel, void* data);
    long onCmdSaveOptions(FXObject* sender, FXSelector sel, void* data);
    long onCmdLoadOptions(FXObject* sender, FXSelector sel, void* data);

    // Rows of the page's controls (PanelControl); the options table gives each its settings
    // key, label and tooltip.
    static constexpr int ControlRowCount = PanelExportPageRows;

    // Widget access for the main window and tests.
    enum VectorRow {
        RowPosition, RowNormal, RowBoneIndices, RowBoneWeights, RowTangent, RowBinormal,
        RowColour, RowUVW0, RowCount = RowUVW0 + 8
    };
    CVectorFormat* Vector(int row) const;
    // The check, list or number field (with its label) built for a control row, else null.
    FXCheckButton* Check(int controlRow) const;
    FXListBox* List(int controlRow) const;
    FXTextField* Field(int controlRow) const;
    FXLabel* FieldLabel(int controlRow) const;
    FXListBox* CoordinateSystemList() const { return lists[PanelCoordinateSystem]; }
    FXListBox* PrimitiveTypeList() const { return lists[PanelPrimitiveType]; }
    FXListBox* TriangleOrderList() const { return lists[PanelTriangleSort]; }
    FXListBox* ExportSpaceList() const { return lists[PanelExportSpace]; }
    FXTextField* StaticFrameField() const { return fields[PanelStaticFrame]; }
    FXTextField* VertexSplitField() const { return fields[PanelVertexSplit]; }
    FXTextField* BoneLimitField() const { return fields[PanelBoneLimit]; }
    FXTextField* FrameRateField() const { return fields[PanelFrameRate]; }
    FXLabel* StaticFrameLabel() const { return fieldLabels[PanelStaticFrame]; }
    FXLabel* VertexSplitLabel() const { return fieldLabels[PanelVertexSplit]; }
    FXLabel* BoneLimitLabel() const { return fieldLabels[PanelBoneLimit]; }
    FXLabel* FrameRateLabel() const { return fieldLabels[PanelFrameRate]; }
    FXGroupBox* GeometryGroup() const { return geometryGroup; }
    const FXString& LoadOptionsDir() const { return loadOptionsDir; }
    const FXString& SaveOptionsDir() const { return saveOptionsDir; }

protected:
    CExportOptions() = default;

private:
    void BuildWidgets(FXComposite* parent);
    void ReadSettings(FXRegistry* settings);
    void UpdateAlignment();
    const OptionRow* SenderRow(FXObject* sender) const;
    void EnableGeometryWidgets(FXWindow* window, bool enable);
    void EnableTrimInfluences();

    ExportOptionsRecord* record = nullptr;
    FXCheckButton* alignCheck = nullptr;
    FXint shownAlignment = 0;  // the alignment last written into alignCheck's text
    std::unique_ptr<CVectorFormat> vectors[RowCount];
    FXGroupBox* geometryGroup = nullptr;
    FXGroupBox* exportGroup = nullptr;
    FXScrollWindow* gridScroll = nullptr;
    // Indexed by control row; null where the row has no control of that kind.
    FXCheckButton* checks[ControlRowCount] = {};
    FXListBox* lists[ControlRowCount] = {};
    FXTextField* fields[ControlRowCount] = {};
    FXLabel* fieldLabels[ControlRowCount] = {};
    FXApp* app = nullptr;
    FXString loadOptionsDir;
    FXString saveOptionsDir;
};
