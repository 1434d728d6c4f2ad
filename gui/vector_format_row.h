// One row of the vertex-vector grid: the vector's name, its data-type list and up to four
// axis checks, editing one VertexComponentOption of the export-options record.
#pragma once

#include <fx.h>

#include "app/export_options.h"

class CVectorFormat : public FXObject {
    FXDECLARE(CVectorFormat)
public:
    enum { ID_AXIS0 = 0, ID_AXIS1, ID_AXIS2, ID_AXIS3, ID_TYPE, ID_LAST };

    // Builds the row on `parent`; axisN says whether axis N gets a check box.
    CVectorFormat(FXComposite* parent, const FXString& label, bool axis0, bool axis1, bool axis2,
                  bool axis3);

    // Binds the row to `option` and shows it; with a settings store the stored type and enable
    // mask ("<label>-type", "<label>-enable") win over the option's values and are written back.
    void Initialise(FXRegistry* settings, VertexComponentOption* option);
    void Enable();
    void Disable();
    void SaveSettings(FXRegistry* settings) const;

    bool IsEnabled() const { return enabled; }
    // Value of the selected type, or 0 when the row has no list.
    FXint CurrentType() const;
    const FXString& Label() const { return labelText; }

    FXListBox* TypeList() const { return typeList; }
    FXCheckButton* AxisCheck(int axis) const { return axisChecks[axis]; }
    FXLabel* NameLabel() const { return nameLabel; }

    long onCmdAxis(FXObject* sender, FXSelector sel, void* data);
    long onCmdType(FXObject* sender, FXSelector sel, void* data);

protected:
    CVectorFormat() = default;

private:
    void ApplyBackground(FXColor colour);

    VertexComponentOption* option = nullptr;
    FXString labelText;
    FXLabel* nameLabel = nullptr;
    FXListBox* typeList = nullptr;
    FXCheckButton* axisChecks[4] = {nullptr, nullptr, nullptr, nullptr};
    FXHorizontalFrame* cells[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    FXHorizontalFrame* rowFrame = nullptr;
    bool enabled = true;
};
