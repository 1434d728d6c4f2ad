// The export-options page: widgets, stored state, refresh and enable rules, option files.
#include "gui/export_options_panel.h"

#include <array>
#include <cassert>
#include <climits>
#include <cstdlib>
#include <string_view>

#include "app/command_line.h"
#include "app/log.h"
#include "gui/file_dialog.h"
#include "gui/fox_flags.h"
#include "gui/vector_format_row.h"
#include "scenelib/vertex_types.h"

// Both check ids share one command handler. The alignment check has an id of its own so that its
// update message, which FOX sends when idle, can drive onUpdAlignCheck.
FXDEFMAP(CExportOptions) CExportOptionsMap[] = {
    FXMAPFUNC(SEL_COMMAND, CExportOptions::ID_CHECK, CExportOptions::onCmdCheck),
    FXMAPFUNC(SEL_COMMAND, CExportOptions::ID_ALIGNCHECK, CExportOptions::onCmdCheck),
    FXMAPFUNC(SEL_UPDATE, CExportOptions::ID_ALIGNCHECK, CExportOptions::onUpdAlignCheck),
    FXMAPFUNC(SEL_COMMAND, CExportOptions::ID_VALUEFIELD, CExportOptions::onCmdValueField),
    FXMAPFUNC(SEL_COMMAND, CExportOptions::ID_LISTBOX, CExportOptions::onCmdListBox),
    FXMAPFUNC(SEL_COMMAND, CExportOptions::ID_SAVEOPTIONS, CExportOptions::onCmdSaveOptions),
    FXMAPFUNC(SEL_COMMAND, CExportOptions::ID_LOADOPTIONS, CExportOptions::onCmdLoadOptions),
};

FXIMPLEMENT(CExportOptions, FXObject, CExportOptionsMap, ARRAYNUMBER(CExportOptionsMap))

namespace {

// Texts of the page's controls that show no option.
struct PageText {
    const char* label;
    const char* tooltip;
};
constexpr PageText kVectorGridText = {"Vertex vector formats",
                                      "Data formats and axis-enables for each vector of the vertices"};
constexpr PageText kSaveText = {"Save", "Save the current export options"};
constexpr PageText kLoadText = {"Load", "Load export options from file - e.g. a .zum file"};

constexpr const char* kSection = "Program";

// The option a control of this page shows.
const OptionRow& PanelRow(int control)
{
    // A control without a table row is a programming error, caught by the assert in debug builds;
    // callers use the result without a test.
    const OptionRow* row = FindPanelRow(PanelControl(control));
    assert(row != nullptr);
    return *row;
}

// Rows shown elsewhere or nowhere are kept out of the page's loops, which test this before using
// option.panel as an index into the widget arrays.
bool OnThisPage(const OptionRow& row) { return row.panel != PanelNone && row.panel < PanelExportPageRows; }

// Check and button texts are "label\ttooltip" so FOX shows the tooltip.
FXString ControlText(const char* label, const char* tooltip) { return FXString(label) + "\t" + tooltip; }

// A page's options are on/off, whole numbers or reals; lists store a whole number.
double NumberOf(const OptionRow& row, const ExportOptionsRecord& record)
{
    // A double holds every 32-bit integer exactly, so one return type serves all numeric kinds. A
    // string option has no number and gives 0.
    switch (row.type) {
        case OptionType::Bool: return OptionMember<bool>(row, record) ? 1.0 : 0.0;
        case OptionType::Int: return OptionMember<int32_t>(row, record);
        case OptionType::UInt: return OptionMember<uint32_t>(row, record);
        case OptionType::Float: return OptionMember<float>(row, record);
        case OptionType::String: break;
    }
    return 0.0;
}

void SetNumber(const OptionRow& row, ExportOptionsRecord& record, double value)
{
    // The counterpart of NumberOf, using plain casts that drop any fraction. The cast does no
    // range check, so the number fields bring a value within the panel's limits before calling
    // this.
    switch (row.type) {
        case OptionType::Bool: OptionMember<bool>(row, record) = value != 0.0; break;
        case OptionType::Int: OptionMember<int32_t>(row, record) = int32_t(value); break;
        case OptionType::UInt: OptionMember<uint32_t>(row, record) = uint32_t(value); break;
        case OptionType::Float: OptionMember<float>(row, record) = float(value); break;
        case OptionType::String: break;
    }
}

FXString FieldText(const OptionRow& row, const ExportOptionsRecord& record)
{
    // Rounds only what is shown: a record value of 0.12345 appears as 0.123 and stays 0.12345 in
    // the record.
    if (row.type == OptionType::Float) return FXString().format("%0.3f", double(OptionMember<float>(row, record)));
    return FXString().format("%i", FXint(NumberOf(row, record)));
}

// "(to 16 bit)" for 2; the command-line table's labels may carry a trailing blank.
FXString AlignmentLabel(FXint alignment)
{
    // Takes the wording from the command line's value table, so the page and the switch describe
    // an alignment in the same words.
    for (const ValueLabel& row : FindSwitchRow("-PadDataTo")->values) {
        if (row.value != alignment) continue;
        std::string_view label = row.label;
        while (!label.empty() && label.back() == ' ') label.remove_suffix(1);
        // A string_view need not end in a null once trimmed, so its length is passed along.
        return FXString(label.data(), FXint(label.size()));
    }
    // An alignment the table does not list adds no words to the check's text.
    return FXString::null;
}

// A decimal integer as the user typed it; text that is no number gives 0; clamped to int.
long long ParseInteger(const FXString& text)
{
    // strtoll stops at the first character that is no digit, so "12abc" gives 12, and a number too
    // long for it sticks at its own limit before the clamp brings it to int.
    const long long value = std::strtoll(text.text(), nullptr, 10);
    return FXCLAMP((long long)INT_MIN, value, (long long)INT_MAX);
}

// The item's data pointer is never followed: ReadSettings stores the option's value in the pointer
// itself, and this takes it out again.
FXint ListValue(FXListBox* list, FXint row) { return FXint(FXival(list->getItemData(row))); }

// Searches by stored value, not by text, and returns -1 when no row matches. Callers must deal
// with that: some fall back to row 0, while Refresh leaves the selection alone.
FXint FindListRow(FXListBox* list, FXint value)
{
    for (FXint row = 0; row < list->getNumItems(); ++row)
        if (ListValue(list, row) == value) return row;
    return -1;
}

// The record's vector formats in grid-row order.
std::array<VertexComponentOption*, CExportOptions::RowCount> VectorOptions(ExportOptionsRecord& r)
{
    // The order must match the grid's Row constants, since callers pair entry i with vectors[i].
    // The pointers lead into the record itself, so edits through them change the export options
    // directly.
    std::array<VertexComponentOption*, CExportOptions::RowCount> options = {
        &r.positionFormat, &r.normalFormat, &r.boneIndexFormat, &r.boneWeightFormat, &r.tangentFormat, &r.binormalFormat, &r.colourFormat};
    for (int i = 0; i < 8; ++i) options[CExportOptions::RowUVW0 + i] = &r.uvwFormats[i];
    return options;
}

void SetEnabled(FXWindow* window, bool enable)
{
    if (enable) window->enable();
    else window->disable();
}

constexpr PatternEntry kSavePatterns[] = {{"*.txt", "Text Files"}};
constexpr PatternEntry kLoadPatterns[] = {
    {"*.zum", "KESTREL Geometry files (Binary)"}, {"*.h", "KESTREL Geometry files (Header)"},
    {"*.cpp", "KESTREL Geometry files (CPP)"},    {"*.txt", "Text Files"},
    {"*.cfg", "Config Files"},
};

}  // namespace

CExportOptions::CExportOptions(FXComposite* parent, ExportOptionsRecord* options, FXRegistry* settings)
    : record(options), app(parent->getApp())
{
    notice = [this](const FXString& text) {
        // The text goes in through "%s", so a percent sign in a file path is not taken as a format
        // code.
        FXMessageBox::information(app, MBOX_OK, "Load export options", "%s", text.text());
    };
    // The order matters: the widgets must exist before the settings fill them, Refresh then sets
    // which vector rows are enabled, and UpdateAlignment counts only enabled rows.
    BuildWidgets(parent);
    ReadSettings(settings);
    Refresh();
    UpdateAlignment();
}

CExportOptions::~CExportOptions() = default;

// Gives null for an index outside the grid, so callers can probe without a range check of their
// own.
CVectorFormat* CExportOptions::Vector(int row) const
{
    return row >= 0 && row < RowCount ? vectors[row].get() : nullptr;
}

// Null has two meanings here and in the next three: the index is out of range, or that option is
// shown by another kind of control.
FXCheckButton* CExportOptions::Check(int controlRow) const
{
    return controlRow >= 0 && controlRow < ControlRowCount ? checks[controlRow] : nullptr;
}

FXListBox* CExportOptions::List(int controlRow) const
{
    return controlRow >= 0 && controlRow < ControlRowCount ? lists[controlRow] : nullptr;
}

FXTextField* CExportOptions::Field(int controlRow) const
{
    return controlRow >= 0 && controlRow < ControlRowCount ? fields[controlRow] : nullptr;
}

FXLabel* CExportOptions::FieldLabel(int controlRow) const
{
    return controlRow >= 0 && controlRow < ControlRowCount ? fieldLabels[controlRow] : nullptr;
}

// Creates the widgets and files each option's control under its panel row in one of three arrays:
// checks, lists or fields. ReadSettings, Refresh and SenderRow tell the kind of control by which
// array has an entry, so an option must get only one. The widgets are children of their FOX
// parents, which delete them.
void CExportOptions::BuildWidgets(FXComposite* parent)
{
    const auto makeCheck = [this](FXComposite* on, PanelControl row, FXSelector id = ID_CHECK) {
        const OptionRow& option = PanelRow(row);
        checks[row] = new FXCheckButton(on, ControlText(option.panelLabel, option.tooltip), this, id,
                                        CHECKBUTTON_NORMAL, 0, 0, 0, 0, 2, 2, 2, 2);
        return checks[row];
    };
    const auto makeList = [this](FXComposite* on, PanelControl row) {
        lists[row] = new FXListBox(on, this, ID_LISTBOX,
                                   Opts(FRAME_SUNKEN, FRAME_THICK, LAYOUT_FILL_X, LAYOUT_CENTER_X), 0, 0, 0, 0,
                                   2, 2, 2, 2);
        lists[row]->setTipText(PanelRow(row).tooltip);
        return lists[row];
    };
    // A number field with its label before it, both on `on`.
    const auto makeField = [this](FXComposite* on, PanelControl row, FXint columns, FXuint options, FXint width) {
        const OptionRow& option = PanelRow(row);
        // FOX lays children out in the order they are made, so the label has to come before the
        // field. It is kept as well, because Refresh greys it together with the field.
        fieldLabels[row] = new FXLabel(on, option.panelLabel, nullptr, LABEL_NORMAL, 0, 0, 0, 0, 2, 2, 2, 2);
        fields[row] = new FXTextField(on, columns, this, ID_VALUEFIELD, options, 0, 0, width, 0, 2, 2, 2, 2);
        fields[row]->setTipText(option.tooltip);
    };
    const auto makeGroup = [](FXComposite* on, const char* title, FXuint layout) {
        return new FXGroupBox(on, title, Opts(FRAME_GROOVE, layout), 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
    };
    // Shared by the whole-number fields: only integer input is accepted, and no more characters
    // than the field has columns.
    const FXuint intField = Opts(TEXTFIELD_NORMAL, TEXTFIELD_INTEGER, TEXTFIELD_LIMITED, JUSTIFY_RIGHT, LAYOUT_FILL_X);

    auto* root = new FXHorizontalFrame(parent, LAYOUT_FILL, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);

    // Left: what to export, coordinate system, option files.
    exportGroup = makeGroup(root, "Export Options", LAYOUT_FILL_Y);
    makeCheck(exportGroup, PanelExportGeometry);
    makeCheck(exportGroup, PanelExportMatrices);
    makeCheck(exportGroup, PanelFixedPoint);
    auto* materials = makeGroup(exportGroup, "Materials", LAYOUT_FILL_X);
    makeCheck(materials, PanelExportMaterials);
    makeCheck(materials, PanelInvertTransparency);
    auto* animation = makeGroup(exportGroup, "Animation", LAYOUT_FILL_X);
    makeCheck(animation, PanelExportAnimation);
    makeCheck(animation, PanelIndexAnimation);
    auto* rateRow = new FXHorizontalFrame(animation, LAYOUT_FILL_X, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
    makeField(rateRow, PanelFrameRate, 4, intField, 0);
    auto* coordinates = makeGroup(exportGroup, "Coordinate System", LAYOUT_FILL_X);
    makeList(coordinates, PanelCoordinateSystem);
    makeList(coordinates, PanelExportSpace);
    auto* frameRow = new FXHorizontalFrame(coordinates, LAYOUT_FILL_X, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
    makeField(frameRow, PanelStaticFrame, 4, intField, 0);
    auto* files = makeGroup(exportGroup, "Save/Load options", Opts(LAYOUT_FILL_X, LAYOUT_BOTTOM));
    new FXButton(files, ControlText(kSaveText.label, kSaveText.tooltip), nullptr, this, ID_SAVEOPTIONS,
                 Opts(BUTTON_NORMAL, LAYOUT_FILL_X), 0, 0, 0, 0, 2, 2, 2, 2);
    new FXButton(files, ControlText(kLoadText.label, kLoadText.tooltip), nullptr, this, ID_LOADOPTIONS,
                 Opts(BUTTON_NORMAL, LAYOUT_FILL_X), 0, 0, 0, 0, 2, 2, 2, 2);

    // Right: geometry switches, skin, primitives, triangle order and the vector grid.
    geometryGroup = new FXGroupBox(root, "Geometry Options", Opts(FRAME_GROOVE, LAYOUT_FILL_Y, LAYOUT_FIX_WIDTH),
                                   0, 0, 400, 0, 4, 4, 4, 4, 4, 4);
    // The uniform packing gives the switches on the left and the groups on the right the same
    // width.
    auto* columns = new FXHorizontalFrame(geometryGroup, Opts(PACK_UNIFORM_WIDTH, LAYOUT_FILL_X), 0, 0, 0, 0, 0,
                                          0, 0, 0, 0, 0);
    auto* left = new FXVerticalFrame(columns, LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const auto indented = [](FXComposite* on) {
        return new FXHorizontalFrame(on, LAYOUT_FILL_X, 0, 0, 0, 0, 16, 4, 4, 4, 4, 4);
    };
    makeCheck(left, PanelNormals);
    makeCheck(left, PanelVertexColours);
    makeCheck(left, PanelMappingChannels);
    makeCheck(indented(left), PanelFlipV);
    makeCheck(left, PanelTangentSpace);
    makeField(indented(left), PanelVertexSplit, 4,
              Opts(TEXTFIELD_NORMAL, TEXTFIELD_REAL, TEXTFIELD_LIMITED, JUSTIFY_RIGHT, LAYOUT_FIX_WIDTH), 40);
    makeCheck(left, PanelInterleave);
    // Kept under a second pointer because its text and state change with the vector formats, not
    // just with its own option.
    alignCheck = makeCheck(indented(left), PanelAlignVertex, ID_ALIGNCHECK);
    makeCheck(left, PanelUnpackMatrix);

    auto* right = new FXVerticalFrame(columns, LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
    auto* skin = makeGroup(right, "Skin", Opts(LAYOUT_FILL_X, LAYOUT_RIGHT));
    makeCheck(skin, PanelSkin);
    auto* boneRow = new FXHorizontalFrame(skin, LAYOUT_FILL_X, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
    makeField(boneRow, PanelBoneLimit, 8, intField, 0);
    makeCheck(skin, PanelTrimInfluences);
    auto* primitives = makeGroup(right, "Primitive Type", Opts(LAYOUT_FILL_X, LAYOUT_RIGHT));
    makeList(primitives, PanelPrimitiveType);
    makeCheck(primitives, PanelIndexed);
    auto* sorting = makeGroup(right, "Triangle Sort", LAYOUT_FILL_X);
    makeList(sorting, PanelTriangleSort);
    makeCheck(sorting, PanelSortVertices);

    auto* gridColumn = new FXVerticalFrame(geometryGroup, LAYOUT_FILL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4);
    auto* grid = makeGroup(gridColumn, kVectorGridText.label, LAYOUT_FILL_X);
    auto* headerRow = new FXHorizontalFrame(grid, LAYOUT_CENTER_X, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    auto* header = new FXHorizontalFrame(headerRow, Opts(FRAME_SUNKEN, LAYOUT_CENTER_X), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    // The cells add up to 290 pixels: 100 and 110, then four of 20. Their titles follow in the
    // same order.
    constexpr FXint kHeaderWidths[6] = {100, 110, 20, 20, 20, 20};
    constexpr const char* kHeaderTitles[6] = {"Vector", "Type", "a0", "a1", "a2", "a3"};
    for (int i = 0; i < 6; ++i) {
        auto* cell = new FXHorizontalFrame(header, Opts(FRAME_SUNKEN, LAYOUT_FIX_WIDTH), 0, 0, kHeaderWidths[i], 0,
                                           0, 0, 0, 0, 0, 0);
        new FXLabel(cell, kHeaderTitles[i], nullptr, LAYOUT_CENTER_X, 0, 0, 0, 0, 2, 2, 2, 2);
    }
    new FXHorizontalFrame(headerRow, LAYOUT_FIX_WIDTH, 0, 0, 15, 0);  // room for the scroll bar
    auto* well = new FXVerticalFrame(grid, Opts(FRAME_SUNKEN, FRAME_THICK, LAYOUT_CENTER_X), 0, 0, 0, 0, 0, 0, 0,
                                     0, 0, 0);
    // The scroll window takes its width from the header row, so it has to be made after the cells
    // and the 15-pixel spacer. Adding a header cell widens both together. Its height is fixed, so
    // rows beyond 160 pixels are reached by scrolling.
    gridScroll = new FXScrollWindow(well,
                                    Opts(VSCROLLER_ALWAYS, LAYOUT_FILL_Y, LAYOUT_FIX_WIDTH, LAYOUT_FIX_HEIGHT,
                                         LAYOUT_CENTER_X),
                                    0, 0, headerRow->getDefaultWidth(), 160);
    gridScroll->setBackColor(0xFFFFFFFF);
    auto* rows = new FXVerticalFrame(gridScroll, LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);

    // The calls below set the order on screen, while the index ties each row to its entry in
    // VectorOptions. The panel owns the row objects through unique_ptr.
    const auto makeRow = [&](int row, const FXString& label, bool w) {
        vectors[row] = std::make_unique<CVectorFormat>(rows, label, true, true, true, w);
    };
    makeRow(RowPosition, "Position", false);
    makeRow(RowNormal, "Normal", false);
    makeRow(RowBoneIndices, "Bone indices", true);
    makeRow(RowBoneWeights, "Bone weights", true);
    makeRow(RowTangent, "Tangent", false);
    makeRow(RowBinormal, "Binormal", false);
    makeRow(RowColour, "Colour", true);
    for (int i = 0; i < 8; ++i) makeRow(RowUVW0 + i, FXString().format("UVW%i", i), false);
}

// Fills widgets and record together, so both agree afterwards. A stored setting wins over the
// record where there is one; with null settings the record's own values are shown. List items are
// appended here, so a second call on the same panel would double them.
void CExportOptions::ReadSettings(FXRegistry* settings)
{
    for (const OptionRow& option : OptionRows()) {
        if (!OnThisPage(option)) continue;
        const int row = option.panel;
        if (FXCheckButton* check = checks[row]) {
            // The record's present value serves as the default, so a key missing from the store
            // changes nothing.
            const FXint fallback = OptionMember<bool>(option, *record) ? 1 : 0;
            const FXint value = settings ? settings->readIntEntry(kSection, option.settingsKey, fallback) : fallback;
            check->setCheck(value != 0 ? TRUE : FALSE);
            OptionMember<bool>(option, *record) = value != 0;
        } else if (FXListBox* list = lists[row]) {
            for (const ValueLabel& entry : option.values)
                list->appendItem(entry.label, nullptr, reinterpret_cast<void*>(FXival(entry.value)));
            // The store holds the list's row number, not the option's value, matching what
            // SaveSettings writes. A number outside the list, perhaps from a longer one, counts as
            // row 0.
            FXint index = settings ? settings->readIntEntry(kSection, option.settingsKey, 0) : 0;
            if (index < 0 || index >= list->getNumItems()) index = 0;
            // Index 0 lets the record decide, so options set elsewhere are kept.
            if (index == 0) index = FXMAX(FindListRow(list, FXint(NumberOf(option, *record))), 0);
            list->setCurrentItem(index);
            // Writes the chosen row's value back. If the record held a value that no row has, row
            // 0 was selected and its value replaces the old one.
            SetNumber(option, *record, ListValue(list, index));
            list->setNumVisible(FXMIN(list->getNumItems(), 10));
        } else if (FXTextField* field = fields[row]) {
            double value = NumberOf(option, *record);
            if (settings) {
                // Reals and whole numbers are read with different calls, matching the two ways
                // SaveSettings writes them.
                value = option.type == OptionType::Float
                            ? settings->readRealEntry(kSection, option.settingsKey, value)
                            : settings->readIntEntry(kSection, option.settingsKey, FXint(value));
                // The field refuses values outside its range, so a hand-edited store cannot bring one in either.
                value = FXCLAMP(option.panelMinimum, value, option.panelMaximum);
            }
            SetNumber(option, *record, value);
            // Formats from the record, not from the local value, so the field shows what was
            // really stored after the conversion.
            field->setText(FieldText(option, *record));
        }
    }

    const auto options = VectorOptions(*record);
    for (int row = 0; row < RowCount; ++row) vectors[row]->Initialise(settings, options[row]);

    // Both remembered directories start at the current one when the store has none.
    const FXString here = FXSystem::getCurrentDirectory();
    loadOptionsDir = settings ? FXString(settings->readStringEntry("Program", "LoadOptionsDir", here.text())) : here;
    saveOptionsDir = settings ? FXString(settings->readStringEntry("Program", "SaveOptionsDir", here.text())) : here;
}

// Brings the page into line with the record: values first, then which controls can be used. It
// runs after a check changes, after an option file is loaded and after a new export space is
// chosen. The enabling goes from general to particular, since the sweep over the geometry group
// also enables fields that the later lines must turn off again.
void CExportOptions::Refresh()
{
    const ExportOptionsRecord& r = *record;
    for (const OptionRow& option : OptionRows()) {
        if (!OnThisPage(option)) continue;
        if (FXCheckButton* check = checks[option.panel]) {
            check->setCheck(OptionMember<bool>(option, r) ? TRUE : FALSE);
        } else if (FXListBox* list = lists[option.panel]) {
            // A value no row holds leaves the selection as it was.
            const FXint row = FindListRow(list, FXint(NumberOf(option, r)));
            if (row >= 0) list->setCurrentItem(row);
        } else if (FXTextField* field = fields[option.panel]) {
            field->setText(FieldText(option, r));
        }
    }

    const auto options = VectorOptions(*record);
    const bool geometry = r.exportGeometry;
    // The position row stays false here because the loop below passes over it; it depends on
    // geometry alone and is set after the sweep.
    bool rowEnabled[RowCount] = {};
    rowEnabled[RowNormal] = r.exportNormals && geometry;
    rowEnabled[RowBoneIndices] = rowEnabled[RowBoneWeights] = r.exportSkin && geometry;
    rowEnabled[RowTangent] = rowEnabled[RowBinormal] = r.tangentSpace && geometry;
    rowEnabled[RowColour] = r.exportVertexColor && geometry;
    for (int i = 0; i < 8; ++i) rowEnabled[RowUVW0 + i] = r.exportMappingChannels && geometry;
    for (int row = 0; row < RowCount; ++row) {
        // No store is passed, unlike in ReadSettings, so saved settings cannot displace the values
        // now in the record.
        vectors[row]->Initialise(nullptr, options[row]);
        if (row == RowPosition) continue;
        if (rowEnabled[row]) vectors[row]->Enable();
        else vectors[row]->Disable();
    }

    // Everything under "Geometry Options" follows exportGeometry; the grid keeps its own row states.
    for (FXWindow* child = geometryGroup->getFirst(); child; child = child->getNext())
        EnableGeometryWidgets(child, geometry);
    if (geometry) vectors[RowPosition]->Enable();
    else vectors[RowPosition]->Disable();

    // A field and its label change together, so a greyed field never keeps an active label.
    const auto enableField = [this](PanelControl row, bool enable) {
        SetEnabled(fields[row], enable);
        SetEnabled(fieldLabels[row], enable);
    };
    // Has to follow the sweep, which enabled this field along with the rest of the group. With
    // geometry on and skin off, it ends up disabled.
    enableField(PanelBoneLimit, r.exportSkin && geometry);
    EnableTrimInfluences();
    enableField(PanelVertexSplit, r.tangentSpace && geometry);
    // A static frame applies only without animation and outside object space, whereas the frame
    // rate below needs animation.
    enableField(PanelStaticFrame, !(r.exportControllers || r.exportObjectSpace));
    enableField(PanelFrameRate, r.exportControllers);

    SetEnabled(checks[PanelInvertTransparency], r.exportMaterials);
    SetEnabled(checks[PanelFlipV], r.exportMappingChannels);
}

// Goes down through the nested frames, because disabling a FOX container does not grey its
// children. It stops at the grid's scroll window, so the row states that Refresh has just set
// survive.
void CExportOptions::EnableGeometryWidgets(FXWindow* window, bool enable)
{
    if (window == gridScroll) return;
    SetEnabled(window, enable);
    for (FXWindow* child = window->getFirst(); child; child = child->getNext())
        EnableGeometryWidgets(child, enable);
}

// Trimming only matters where skins are split into batches, and a bone limit of 0 splits none.
void CExportOptions::EnableTrimInfluences()
{
    const ExportOptionsRecord& r = *record;
    // Kept apart from Refresh because a typed bone limit changes the answer without a full
    // refresh; onCmdValueField calls it directly.
    SetEnabled(checks[PanelTrimInfluences], r.exportSkin && r.exportGeometry && r.boneLimit != 0);
}

void CExportOptions::UpdateAlignment()
{
    // Finds the largest element size in a range of rows, starting from the alignment found so far
    // and capped at 4. Disabled rows are not exported and do not count. Reaching 4 ends the
    // search, as nothing can raise it further.
    const auto widest = [this](int first, int last, FXint alignment) {
        for (int row = first; row <= last && alignment < 4; ++row) {
            if (!vectors[row]->IsEnabled()) continue;
            const FXint size = FXint(zum::vertexTypeSize(uint32_t(vectors[row]->CurrentType())));
            alignment = FXMAX(alignment, FXMIN(size, 4));
        }
        return alignment;
    };
    // Starts at 1, the alignment of single bytes. If the widest enabled type takes 2 bytes the
    // result is 2; a type of 4 bytes or more gives 4.
    FXint alignment = widest(RowPosition, RowColour, 1);
    if (record->exportMappingChannels) alignment = widest(RowUVW0, RowUVW0 + 7, alignment);
    // The padding follows from the chosen formats and is not a setting of its own: each call
    // replaces the value in the record.
    record->padDataTo = uint32_t(alignment);
    // This runs on every idle update, so the text is set only when the alignment differs from the
    // one last shown, which spares needless redrawing.
    if (alignment != shownAlignment) {
        shownAlignment = alignment;
        alignCheck->setText(FXString("Align vertex data ") + AlignmentLabel(alignment));
    }
}

void CExportOptions::SaveSettings(FXRegistry* settings) const
{
    if (!settings) return;
    for (const OptionRow& option : OptionRows()) {
        // Options without a settings key are not stored.
        if (!OnThisPage(option) || option.settingsKey == nullptr) continue;
        // Writes the row number, which ReadSettings expects. Reordering a list's values would
        // therefore change what an already stored number selects.
        if (const FXListBox* list = lists[option.panel])
            settings->writeIntEntry(kSection, option.settingsKey, list->getCurrentItem());
        else if (option.type == OptionType::Float)
            settings->writeRealEntry(kSection, option.settingsKey, NumberOf(option, *record));
        else
            settings->writeIntEntry(kSection, option.settingsKey, FXint(NumberOf(option, *record)));
    }

    for (int row : {RowPosition, RowNormal, RowTangent, RowBinormal, RowColour, RowBoneIndices, RowBoneWeights})
        vectors[row]->SaveSettings(settings);
    for (int i = 0; i < 8; ++i) vectors[RowUVW0 + i]->SaveSettings(settings);

    settings->writeStringEntry(kSection, "LoadOptionsDir", loadOptionsDir.text());
    settings->writeStringEntry(kSection, "SaveOptionsDir", saveOptionsDir.text());
}

// The option of a control that sent a message; null for none.
const OptionRow* CExportOptions::SenderRow(FXObject* sender) const
{
    // Finds the option by comparing widget pointers. The test for a null sender is needed because
    // each option leaves two of its three array slots empty, and a null sender would match the
    // first of them.
    for (const OptionRow& option : OptionRows())
        if (OnThisPage(option) && sender != nullptr &&
            (sender == checks[option.panel] || sender == lists[option.panel] || sender == fields[option.panel]))
            return &option;
    return nullptr;
}

long CExportOptions::onCmdCheck(FXObject* sender, FXSelector, void*)
{
    // Only a full check counts as on; FOX's third state, MAYBE, is stored as false.
    if (const OptionRow* option = SenderRow(sender))
        OptionMember<bool>(*option, *record) = static_cast<FXCheckButton*>(sender)->getCheck() == TRUE;
    // One check can switch others on or off, such as skin with its bone limit and grid rows, so
    // the whole page is refreshed.
    Refresh();
    return 1;
}

// Does more than its name says: on each idle update it derives the alignment and sets the states
// that depend on animation and on the position format. Polling this way picks up a type changed in
// the grid without the row having to tell the panel.
long CExportOptions::onUpdAlignCheck(FXObject*, FXSelector, void*)
{
    ExportOptionsRecord& r = *record;
    // With geometry off the last alignment is kept.
    if (r.exportGeometry) UpdateAlignment();
    // The check is offered only for interleaved geometry with an alignment of 2 or more, since
    // single bytes need no padding.
    SetEnabled(alignCheck, r.interleaved && r.exportGeometry && r.padDataTo >= 2);

    FXListBox* exportSpaceList = lists[PanelExportSpace];
    if (checks[PanelExportAnimation]->getCheck() == TRUE) {
        // Animation is exported in model space only; the list shows what will be used.
        checks[PanelIndexAnimation]->enable();
        exportSpaceList->disable();
        // Sets the record as well as the list, so the export uses the space shown. The list is
        // disabled meanwhile, which keeps the user from choosing another.
        r.exportObjectSpace = true;
        exportSpaceList->setCurrentItem(FXMAX(FindListRow(exportSpaceList, 1), 0));
    } else {
        // With animation off the list opens again, but the export space stays as animation left it
        // until the user picks another.
        checks[PanelIndexAnimation]->disable();
        exportSpaceList->enable();
    }

    // Like every geometry control, the unpack-matrix check stays off while geometry is off.
    SetEnabled(checks[PanelUnpackMatrix], r.exportGeometry && vectors[RowPosition]->CurrentType() != 1);
    return 1;
}

long CExportOptions::onCmdValueField(FXObject* sender, FXSelector, void*)
{
    const OptionRow* option = SenderRow(sender);
    if (option == nullptr) return 1;
    auto* field = static_cast<FXTextField*>(sender);
    if (option->type == OptionType::Float) {
        // Text that is no number gives 0, which is then accepted or refused by the range like any
        // other value.
        const double value = std::atof(field->getText().text());
        if (value >= option->panelMinimum && value <= option->panelMaximum) SetNumber(*option, *record, value);
        // Runs in both cases: it restores the old value after a refusal and tidies an accepted
        // one, so "0.5" becomes "0.500".
        field->setText(FieldText(*option, *record));
    } else {
        // Whole numbers past the range put the record's value back instead.
        const long long value = ParseInteger(field->getText());
        if (value < option->panelMinimum || value > option->panelMaximum) field->setText(FieldText(*option, *record));
        else SetNumber(*option, *record, double(value));
    }
    // The field may have been the bone limit, and going to or from 0 decides whether trimming can
    // be chosen.
    EnableTrimInfluences();
    return 1;
}

long CExportOptions::onCmdListBox(FXObject* sender, FXSelector, void*)
{
    auto* list = static_cast<FXListBox*>(sender);
    const OptionRow* option = SenderRow(sender);
    const FXint row = list->getCurrentItem();
    // An empty list has no current item and reports -1, which must not be used to look up item
    // data.
    if (option == nullptr || row < 0) return 1;
    // The record takes the value attached to the row, not the row's position.
    SetNumber(*option, *record, ListValue(list, row));
    // The export space decides whether the static frame applies.
    if (option->panel == PanelExportSpace) Refresh();
    return 1;
}

// Tells the user about a failure itself, naming the path, so a caller needs the result only to
// decide what to do next.
bool CExportOptions::SaveOptionsTo(const FXString& path)
{
    if (record->SaveOptionsFile(path.text())) return true;
    notice(FXString().format("Could not write the export options to\n%s", path.text()));
    return false;
}

// Loads into the shared record and then brings the page up to date. If reading fails it returns
// before the refresh, the notice and the callback.
bool CExportOptions::LoadOptionsFrom(const FXString& path)
{
    OptionsLoadDetail detail;
    if (!record->LoadOptionsFile(path.text(), &detail)) return false;
    // Comes before the notice and the callback, so both find the page already showing the loaded
    // options.
    Refresh();
    if (detail.postExportWithheld) {
        // Option files carried by scene outputs come from other people; running their commands
        // on our machine would be unsafe.
        LogMessage(0, "Post-export settings in %s were not loaded: only plain option files (.txt, .cfg) may set "
                      "them.",
                   path.text());
        notice("The post-export command settings in this file were not loaded.\n"
               "Only plain option files (.txt, .cfg) may set them.");
    }
    // The callback is optional. It is also called when post-export settings were withheld, since
    // the other options were loaded.
    if (optionsLoaded) optionsLoaded();
    return true;
}

long CExportOptions::onCmdSaveOptions(FXObject*, FXSelector, void*)
{
    FXString path;
    // A cancelled dialog or an empty path writes nothing. The message still counts as handled, and
    // the directory handed to the dialog is the one SaveSettings keeps.
    if (DoSaveDialog("Save export options", app, kSavePatterns, path, saveOptionsDir, false) && !path.empty())
        SaveOptionsTo(path);
    return 1;
}

long CExportOptions::onCmdLoadOptions(FXObject*, FXSelector, void*)
{
    FXString path;
    // Loading has a remembered directory of its own, so opening files in one folder does not
    // change where saving starts.
    if (DoOpenDialog("Load export options", app, kLoadPatterns, path, loadOptionsDir, true, true))
        LoadOptionsFrom(path);
    return 1;
}
