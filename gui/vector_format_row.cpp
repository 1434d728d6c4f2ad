// One row of the vertex-vector grid.
#include "gui/vector_format_row.h"

#include "app/options_table.h"
#include "gui/fox_flags.h"

// The four axis ids share one handler, which recovers the axis from the id, so they must stay
// consecutive.
FXDEFMAP(CVectorFormat) CVectorFormatMap[] = {
    FXMAPFUNCS(SEL_COMMAND, CVectorFormat::ID_AXIS0, CVectorFormat::ID_AXIS3, CVectorFormat::onCmdAxis),
    FXMAPFUNC(SEL_COMMAND, CVectorFormat::ID_TYPE, CVectorFormat::onCmdType),
};

FXIMPLEMENT(CVectorFormat, FXObject, CVectorFormatMap, ARRAYNUMBER(CVectorFormatMap))

namespace {

// Name, type list, then axes 0 to 3. Fixed widths keep the columns of separate rows aligned.
constexpr FXint kCellWidths[6] = {100, 110, 20, 20, 20, 20};
constexpr FXColor kWhite = 0xFFFFFFFF;
// Background of a row that has no type list to take the colour from.
constexpr FXColor kFallbackBack = 0xFFC8D0D4;

}  // namespace

CVectorFormat::CVectorFormat(FXComposite* parent, const FXString& label, bool axis0, bool axis1,
                             bool axis2, bool axis3)
    : labelText(label)
{
    rowFrame = new FXHorizontalFrame(parent, LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    // All six cells are made even when an axis gets no check box, so a row with fewer axes still
    // fills its columns.
    for (int i = 0; i < 6; ++i) {
        cells[i] = new FXHorizontalFrame(rowFrame, Opts(FRAME_SUNKEN, LAYOUT_FIX_WIDTH, LAYOUT_FILL_Y), 0, 0,
                                         kCellWidths[i], 0, 0, 0, 0, 0, 0, 0);
        cells[i]->setBackColor(kWhite);
    }
    nameLabel = new FXLabel(cells[0], label, nullptr, Opts(LABEL_NORMAL, LAYOUT_FILL_Y), 0, 0, 0, 0, 2, 2, 2, 2);
    nameLabel->setBackColor(kWhite);

    // Filling the cell keeps the start of a long type name in view when the font is wider
    // than the cell was drawn for (the name is cut at its end instead).
    typeList = new FXListBox(cells[1], this, ID_TYPE, Opts(LAYOUT_RIGHT, LAYOUT_FILL_X), 0, 0, 0, 0, 10, 2, 2, 2);
    // Each item carries its type value in its data pointer, so a row's position in the list need
    // not equal the value.
    for (const ValueLabel& type : DataTypeLabels())
        typeList->appendItem(type.label, nullptr, reinterpret_cast<void*>(FXival(type.value)));
    typeList->setNumVisible(FXMIN(typeList->getNumItems(), 10));

    const bool axes[4] = {axis0, axis1, axis2, axis3};
    for (int axis = 0; axis < 4; ++axis) {
        // A skipped axis keeps its null pointer, which is why later loops test each check before
        // using it.
        if (!axes[axis]) continue;
        axisChecks[axis] = new FXCheckButton(cells[2 + axis], FXString::null, this, ID_AXIS0 + axis,
                                             Opts(CHECKBUTTON_NORMAL, LAYOUT_FILL_X, LAYOUT_FILL_Y), 0, 0, 0, 0, 2,
                                             2, 2, 2);
        axisChecks[axis]->setBackColor(kWhite);
    }
}

// Keeps the pointer without owning it, so the option must outlive its use here. With a null option
// the row stays unbound: the handlers and SaveSettings then change nothing.
void CVectorFormat::Initialise(FXRegistry* settings, VertexComponentOption* vectorOption)
{
    option = vectorOption;
    if (!option) return;

    FXint type = option->type;
    // The option's own value is the default, so a key that is not in the store leaves it as it
    // was.
    if (settings) type = settings->readIntEntry("Program", (labelText + "-type").text(), type);
    FXint row = -1;
    // With 5 rows and no matching value, a stored 3 selects row 3, while 7 or -1 selects row 0.
    for (FXint i = 0; i < typeList->getNumItems(); ++i)
        if (FXint(FXival(typeList->getItemData(i))) == type) row = i;
    // No row holds that value: a small number is taken as a row index, anything else
    // (negative included) falls back to the first row.
    if (row < 0) row = (type >= 0 && type < typeList->getNumItems()) ? type : 0;
    typeList->setCurrentItem(row);
    // Written back from the chosen row, so the option holds a listed type even if the stored
    // number was not one.
    option->type = FXint(FXival(typeList->getItemData(row)));

    FXint mask = option->enableMask;
    if (settings) mask = settings->readIntEntry("Program", (labelText + "-enable").text(), mask);
    // The mask is kept whole, including bits of axes without a check box. A mask of 5 (binary
    // 0101) ticks axes 0 and 2.
    option->enableMask = mask;
    for (int axis = 0; axis < 4; ++axis)
        if (axisChecks[axis]) axisChecks[axis]->setCheck((mask >> axis) & 1 ? TRUE : FALSE);
}

FXint CVectorFormat::CurrentType() const
{
    if (!typeList) return 0;
    const FXint row = typeList->getCurrentItem();
    return row < 0 ? 0 : FXint(FXival(typeList->getItemData(row)));
}

void CVectorFormat::ApplyBackground(FXColor colour)
{
    for (FXCheckButton* check : axisChecks)
        if (check) check->setBackColor(colour);
    nameLabel->setBackColor(colour);
    for (FXHorizontalFrame* cell : cells) cell->setBackColor(colour);
}

void CVectorFormat::Disable()
{
    if (!enabled) return;
    enabled = false;
    rowFrame->disable();
    if (typeList) typeList->disable();
    // Read after the list has changed state, so the rest of the row takes the colour the list has
    // now.
    const FXColor colour = typeList ? typeList->getBackColor() : kFallbackBack;
    for (FXCheckButton* check : axisChecks)
        if (check) check->disable();
    nameLabel->disable();
    for (FXHorizontalFrame* cell : cells) cell->disable();
    ApplyBackground(colour);
}

void CVectorFormat::Enable()
{
    if (enabled) return;
    enabled = true;
    rowFrame->enable();
    if (typeList) typeList->enable();
    const FXColor colour = typeList ? typeList->getBackColor() : kFallbackBack;
    for (FXCheckButton* check : axisChecks)
        if (check) check->enable();
    nameLabel->enable();
    for (FXHorizontalFrame* cell : cells) cell->enable();
    ApplyBackground(colour);
}

void CVectorFormat::SaveSettings(FXRegistry* settings) const
{
    // An unbound row has no values to save, and an empty label would give different rows the same
    // keys.
    if (!settings || labelText.empty() || !option) return;
    settings->writeIntEntry("Program", (labelText + "-type").text(), option->type);
    settings->writeIntEntry("Program", (labelText + "-enable").text(), option->enableMask);
}

long CVectorFormat::onCmdAxis(FXObject*, FXSelector sel, void*)
{
    // Flips the bit instead of reading the check box, so box and mask must start in step, as
    // Initialise leaves them. ID_AXIS2 flips 1 << 2 = 4, turning a mask of 5 into 1.
    if (option) option->enableMask ^= 1 << (FXSELID(sel) - ID_AXIS0);
    return 1;
}

long CVectorFormat::onCmdType(FXObject*, FXSelector, void* data)
{
    // The list passes the chosen row number in the data pointer itself; a row outside the list
    // leaves the type alone.
    const FXint row = FXint(FXival(data));
    if (option && row >= 0 && row < typeList->getNumItems())
        option->type = FXint(FXival(typeList->getItemData(row)));
    return 1;
}
