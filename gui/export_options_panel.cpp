// The export-options page: widgets, stored state, refresh and enable rules, option files.
#include "gui/export_options_panel.h"

#include <array>
#include <climits>
#include <cstdlib>
#include <span>
#include <string_view>

#include "app/command_line.h"
#include "app/log.h"
#include "gui/file_dialog.h"
#include "gui/fox_flags.h"
#include "gui/vector_format_row.h"
#include "scenelib/vertex_types.h"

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

struct Control {
    const char* key;  // settings key in section "Program"; empty when none
    const char* label;
    const char* tooltip;
};

// Indexed by control row; check texts are "label\ttooltip" so FOX shows the tooltip.
constexpr Control kControls[CExportOptions::ControlRowCount] = {
    {"Export geometry", "Export geometry", "Export the meshes - vertex and triangle data"},
    {"Export splines", "Export splines", "Export splines"},
    {"Export materials", "Export materials", "Export materials"},
    {"Bone geometry", "Export bone geometry",
     "Export the visible representations of any exported bones as geometry"},
    {"Fixed point", "Fixed point",
     "Generate fixed-point values (rather than floating point) for all data - e.g. node positions and "
     "rotations - does not affect vertices"},
    {"Export animation", "Export animation", "Export node animation arrays"},
    {"Index animation", "Indexed", "Index the node animation arrays to reduce the amount data."},
    {"Model space", "Model space", "Use model space for all coordinates (otherwise world space)"},
    {"Normals", "Normals", "Export per-vertex normals"},
    {"Vertex colours", "Vertex colours", "Export per-vertex colours"},
    {"Mapping channels", "Mapping channels", "Export mapping channels (texture coordinates)"},
    {"Generate tangent-space", "Generate tangent-space",
     "Calculate and export tangents and binormals for vertices; uses mapping channel 0"},
    {"Interleave vectors", "Interleave vectors",
     "Interleave vertex data: use Array of Structures rather than Structure of Arrays"},
    {"Export skin modifiers", "Export skin modifiers", "Export bone weights and indices for skinned meshes"},
    {"Indexed", "Indexed",
     "Use indexed geometry; if not selected, geometry will be de-indexed, producing larger vertex arrays and "
     "no index array"},
    {"Sort vertices", "Sort vertices", "Sort vertices to improve the performance of a vertex-read memory cache"},
    {"Export matrices", "Export matrices", "Export transformations as matrices"},
    {"Invert transparency", "Invert transparency", "Invert the transparency of the materials"},
    {"Flip V", "Flip V coordinate", "Flip V of texture coordinates"},
    {"Static frame", "Static frame",
     "Select a frame of animation to use as the basic position of all objects when exporting in world space"},
    {"Vertex-splitting", "Vertex-splitting (-1..1)",
     "Split a vertex if the DP3 of tangents/bitangents are below this (range -1..1)"},
    {"BoneLimit", "Matrix palette size",
     "Enter how large a palette of bones may be indexed into when rendering - e.g. 9 for OGLES 1.x and for "
     "OGLES 2.0 the maximum number of bone matrices supported by your shader"},
    {"", "Vertex vector formats", "Data formats and axis-enables for each vector of the vertices"},
    {"Coordinate System", "Coordinate System", "Select which coordinate system exported data should occupy"},
    {"Primitive Type", "Primitive Type", "Export a triangle list, or a list of triangle strips"},
    {"Triangle Sort", "Triangle Sort", "Sort triangle-indices to improve the performance of a post-TnL cache"},
    {"", "Save", "Save the current export options"},
    {"", "Load", "Load export options from file - e.g. a .zum file"},
    {"AlignVertex", "Align vertex data",
     "Pad the vertex data to the shown alignment (calculated based on the largest vector type)"},
    {"Export model space", "Export model space",
     "Export the scene in model or world space. If exporting in world space the value used for static frame "
     "will be used"},
    {"Unpack matrix", "Add position unpack matrix",
     "Use scale and offset to improve accuracy of 8-bit and 16-bit vector types."},
    {"Frame rate", "Frame rate",
     "Animation samples per second; 0 samples at the smallest spacing between the animation's keys"},
    {"Trim influences", "Trim influences",
     "When a triangle needs more bones than the matrix palette holds, drop its vertices' smallest bone influences "
     "(weights renormalised) instead of failing the export"},
};

enum ControlRow {
    kExportGeometry = 0, kExportSplines = 1, kExportMaterials = 2, kFixedPoint = 4, kExportAnimation = 5,
    kIndexAnimation = 6, kNormals = 8, kVertexColours = 9, kMappingChannels = 10, kTangentSpace = 11,
    kInterleave = 12, kSkin = 13, kIndexed = 14, kSortVertices = 15, kExportMatrices = 16,
    kInvertTransparency = 17, kFlipV = 18, kStaticFrame = 19, kVertexSplit = 20, kBoneLimit = 21,
    kVectorGrid = 22, kCoordinateSystem = 23, kPrimitiveType = 24, kTriangleSort = 25, kSave = 26, kLoad = 27,
    kAlignVertex = 28, kExportModelSpace = 29, kUnpackMatrix = 30, kFrameRate = 31, kTrimInfluences = 32
};

struct CheckBinding {
    int row;
    bool ExportOptionsRecord::*field;
};

constexpr CheckBinding kCheckFields[] = {
    {kExportGeometry, &ExportOptionsRecord::exportGeometry},
    {kExportMaterials, &ExportOptionsRecord::exportMaterials},
    {kFixedPoint, &ExportOptionsRecord::fixedPoint},
    {kExportAnimation, &ExportOptionsRecord::exportControllers},
    {kIndexAnimation, &ExportOptionsRecord::indexAnimation},
    {kNormals, &ExportOptionsRecord::exportNormals},
    {kVertexColours, &ExportOptionsRecord::exportVertexColor},
    {kMappingChannels, &ExportOptionsRecord::exportMappingChannels},
    {kTangentSpace, &ExportOptionsRecord::tangentSpace},
    {kInterleave, &ExportOptionsRecord::interleaved},
    {kSkin, &ExportOptionsRecord::exportSkin},
    {kIndexed, &ExportOptionsRecord::indexed},
    {kSortVertices, &ExportOptionsRecord::sortVertices},
    {kExportMatrices, &ExportOptionsRecord::exportMatrices},
    {kInvertTransparency, &ExportOptionsRecord::invertTransparency},
    {kFlipV, &ExportOptionsRecord::flipTextureV},
    {kAlignVertex, &ExportOptionsRecord::alignData},
    {kUnpackMatrix, &ExportOptionsRecord::unpackMatrix},
    {kTrimInfluences, &ExportOptionsRecord::trimInfluences},
};

// The export-space list has no command-line table: the switch is a plain boolean.
constexpr ValueLabel kExportSpaces[] = {{"Model space", "", 1}, {"World space", "", 0}};

// The label and value rows the command line uses for a switch, so both speak the same names.
std::span<const ValueLabel> SwitchValues(const char* name)
{
    for (const ValueSwitch& entry : ValueSwitches())
        if (NamesEqual(entry.name, name)) return entry.values;
    return {};
}

FXString CheckText(int row) { return FXString(kControls[row].label) + "\t" + kControls[row].tooltip; }

// "(to 16 bit)" for 2; the command-line table's labels may carry a trailing blank.
FXString AlignmentLabel(FXint alignment)
{
    for (const ValueLabel& row : SwitchValues("-PadDataTo")) {
        if (row.value != alignment) continue;
        std::string_view label = row.label;
        while (!label.empty() && label.back() == ' ') label.remove_suffix(1);
        return FXString(label.data(), FXint(label.size()));
    }
    return FXString::null;
}

// A decimal integer as the user typed it; text that is no number gives 0; clamped to int.
long long ParseInteger(const FXString& text)
{
    const long long value = std::strtoll(text.text(), nullptr, 10);
    return FXCLAMP((long long)INT_MIN, value, (long long)INT_MAX);
}

FXint ListValue(FXListBox* list, FXint row) { return FXint(FXival(list->getItemData(row))); }

FXint FindListRow(FXListBox* list, FXint value)
{
    for (FXint row = 0; row < list->getNumItems(); ++row)
        if (ListValue(list, row) == value) return row;
    return -1;
}

// The record's vector formats in grid-row order.
std::array<VertexComponentOption*, CExportOptions::RowCount> VectorOptions(ExportOptionsRecord& r)
{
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
        FXMessageBox::information(app, MBOX_OK, "Load export options", "%s", text.text());
    };
    BuildWidgets(parent);
    ReadSettings(settings);
    Refresh();
    UpdateAlignment();
}

CExportOptions::~CExportOptions() = default;

CVectorFormat* CExportOptions::Vector(int row) const
{
    return row >= 0 && row < RowCount ? vectors[row].get() : nullptr;
}

FXCheckButton* CExportOptions::Check(int controlRow) const
{
    return controlRow >= 0 && controlRow < ControlRowCount ? checks[controlRow] : nullptr;
}

void CExportOptions::BuildWidgets(FXComposite* parent)
{
    const auto makeCheck = [this](FXComposite* on, int row, FXSelector id = ID_CHECK) {
        checks[row] = new FXCheckButton(on, CheckText(row), this, id, CHECKBUTTON_NORMAL, 0, 0, 0, 0, 2, 2, 2, 2);
        return checks[row];
    };
    const auto makeList = [this](FXComposite* on, int tooltipRow) {
        auto* list = new FXListBox(on, this, ID_LISTBOX,
                                   Opts(FRAME_SUNKEN, FRAME_THICK, LAYOUT_FILL_X, LAYOUT_CENTER_X), 0, 0, 0, 0,
                                   2, 2, 2, 2);
        list->setTipText(kControls[tooltipRow].tooltip);
        return list;
    };
    const auto makeGroup = [](FXComposite* on, const char* title, FXuint layout) {
        return new FXGroupBox(on, title, Opts(FRAME_GROOVE, layout), 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
    };
    const FXuint intField = Opts(TEXTFIELD_NORMAL, TEXTFIELD_INTEGER, TEXTFIELD_LIMITED, JUSTIFY_RIGHT, LAYOUT_FILL_X);

    auto* root = new FXHorizontalFrame(parent, LAYOUT_FILL, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);

    // Left: what to export, coordinate system, option files.
    exportGroup = makeGroup(root, "Export Options", LAYOUT_FILL_Y);
    makeCheck(exportGroup, kExportGeometry);
    makeCheck(exportGroup, kExportMatrices);
    makeCheck(exportGroup, kFixedPoint);
    auto* materials = makeGroup(exportGroup, "Materials", LAYOUT_FILL_X);
    makeCheck(materials, kExportMaterials);
    makeCheck(materials, kInvertTransparency);
    auto* animation = makeGroup(exportGroup, "Animation", LAYOUT_FILL_X);
    makeCheck(animation, kExportAnimation);
    makeCheck(animation, kIndexAnimation);
    auto* rateRow = new FXHorizontalFrame(animation, LAYOUT_FILL_X, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
    frameRateLabel =
        new FXLabel(rateRow, kControls[kFrameRate].label, nullptr, LABEL_NORMAL, 0, 0, 0, 0, 2, 2, 2, 2);
    frameRateField = new FXTextField(rateRow, 4, this, ID_VALUEFIELD, intField, 0, 0, 0, 0, 2, 2, 2, 2);
    frameRateField->setTipText(kControls[kFrameRate].tooltip);
    auto* coordinates = makeGroup(exportGroup, "Coordinate System", LAYOUT_FILL_X);
    coordinateSystemList = makeList(coordinates, kCoordinateSystem);
    exportSpaceList = makeList(coordinates, kExportModelSpace);
    auto* frameRow = new FXHorizontalFrame(coordinates, LAYOUT_FILL_X, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
    staticFrameLabel = new FXLabel(frameRow, kControls[kStaticFrame].label, nullptr, LABEL_NORMAL, 0, 0, 0, 0, 2,
                                   2, 2, 2);
    staticFrameField = new FXTextField(frameRow, 4, this, ID_VALUEFIELD, intField, 0, 0, 0, 0, 2, 2, 2, 2);
    staticFrameField->setTipText(kControls[kStaticFrame].tooltip);
    auto* files = makeGroup(exportGroup, "Save/Load options", Opts(LAYOUT_FILL_X, LAYOUT_BOTTOM));
    new FXButton(files, CheckText(kSave), nullptr, this, ID_SAVEOPTIONS, Opts(BUTTON_NORMAL, LAYOUT_FILL_X), 0, 0,
                 0, 0, 2, 2, 2, 2);
    new FXButton(files, CheckText(kLoad), nullptr, this, ID_LOADOPTIONS, Opts(BUTTON_NORMAL, LAYOUT_FILL_X), 0, 0,
                 0, 0, 2, 2, 2, 2);

    // Right: geometry switches, skin, primitives, triangle order and the vector grid.
    geometryGroup = new FXGroupBox(root, "Geometry Options", Opts(FRAME_GROOVE, LAYOUT_FILL_Y, LAYOUT_FIX_WIDTH),
                                   0, 0, 400, 0, 4, 4, 4, 4, 4, 4);
    auto* columns = new FXHorizontalFrame(geometryGroup, Opts(PACK_UNIFORM_WIDTH, LAYOUT_FILL_X), 0, 0, 0, 0, 0,
                                          0, 0, 0, 0, 0);
    auto* left = new FXVerticalFrame(columns, LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const auto indented = [](FXComposite* on) {
        return new FXHorizontalFrame(on, LAYOUT_FILL_X, 0, 0, 0, 0, 16, 4, 4, 4, 4, 4);
    };
    makeCheck(left, kNormals);
    makeCheck(left, kVertexColours);
    makeCheck(left, kMappingChannels);
    makeCheck(indented(left), kFlipV);
    makeCheck(left, kTangentSpace);
    auto* splitRow = indented(left);
    vertexSplitLabel = new FXLabel(splitRow, kControls[kVertexSplit].label, nullptr, LABEL_NORMAL, 0, 0, 0, 0, 2,
                                   2, 2, 2);
    vertexSplitField = new FXTextField(splitRow, 4, this, ID_VALUEFIELD,
                                       Opts(TEXTFIELD_NORMAL, TEXTFIELD_REAL, TEXTFIELD_LIMITED, JUSTIFY_RIGHT,
                                            LAYOUT_FIX_WIDTH),
                                       0, 0, 40, 0, 2, 2, 2, 2);
    vertexSplitField->setTipText(kControls[kVertexSplit].tooltip);
    makeCheck(left, kInterleave);
    alignCheck = makeCheck(indented(left), kAlignVertex, ID_ALIGNCHECK);
    makeCheck(left, kUnpackMatrix);

    auto* right = new FXVerticalFrame(columns, LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
    auto* skin = makeGroup(right, "Skin", Opts(LAYOUT_FILL_X, LAYOUT_RIGHT));
    makeCheck(skin, kSkin);
    auto* boneRow = new FXHorizontalFrame(skin, LAYOUT_FILL_X, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
    boneLimitLabel = new FXLabel(boneRow, kControls[kBoneLimit].label, nullptr, LABEL_NORMAL, 0, 0, 0, 0, 2, 2, 2, 2);
    boneLimitField = new FXTextField(boneRow, 8, this, ID_VALUEFIELD, intField, 0, 0, 0, 0, 2, 2, 2, 2);
    boneLimitField->setTipText(kControls[kBoneLimit].tooltip);
    makeCheck(skin, kTrimInfluences);
    auto* primitives = makeGroup(right, "Primitive Type", Opts(LAYOUT_FILL_X, LAYOUT_RIGHT));
    primitiveTypeList = makeList(primitives, kPrimitiveType);
    makeCheck(primitives, kIndexed);
    auto* sorting = makeGroup(right, "Triangle Sort", LAYOUT_FILL_X);
    triangleOrderList = makeList(sorting, kTriangleSort);
    makeCheck(sorting, kSortVertices);

    auto* gridColumn = new FXVerticalFrame(geometryGroup, LAYOUT_FILL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4);
    auto* grid = makeGroup(gridColumn, kControls[kVectorGrid].label, LAYOUT_FILL_X);
    auto* headerRow = new FXHorizontalFrame(grid, LAYOUT_CENTER_X, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    auto* header = new FXHorizontalFrame(headerRow, Opts(FRAME_SUNKEN, LAYOUT_CENTER_X), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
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
    gridScroll = new FXScrollWindow(well,
                                    Opts(VSCROLLER_ALWAYS, LAYOUT_FILL_Y, LAYOUT_FIX_WIDTH, LAYOUT_FIX_HEIGHT,
                                         LAYOUT_CENTER_X),
                                    0, 0, headerRow->getDefaultWidth(), 160);
    gridScroll->setBackColor(0xFFFFFFFF);
    auto* rows = new FXVerticalFrame(gridScroll, LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);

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

void CExportOptions::ReadSettings(FXRegistry* settings)
{
    const auto readInt = [settings](const char* key, FXint fallback) {
        return settings ? settings->readIntEntry("Program", key, fallback) : fallback;
    };

    for (const CheckBinding& binding : kCheckFields) {
        const FXint value = readInt(kControls[binding.row].key, record->*binding.field ? 1 : 0);
        checks[binding.row]->setCheck(value != 0 ? TRUE : FALSE);
        record->*binding.field = value != 0;
    }

    const auto readList = [&](FXListBox* list, std::span<const ValueLabel> labels, int row, FXint recordValue,
                              const auto& store) {
        for (const ValueLabel& entry : labels)
            list->appendItem(entry.label, nullptr, reinterpret_cast<void*>(FXival(entry.value)));
        FXint index = readInt(kControls[row].key, 0);
        if (index < 0 || index >= list->getNumItems()) index = 0;
        // Index 0 lets the record decide, so options set elsewhere are kept.
        if (index == 0) index = FXMAX(FindListRow(list, recordValue), 0);
        list->setCurrentItem(index);
        store(ListValue(list, index));
        list->setNumVisible(FXMIN(list->getNumItems(), 10));
    };
    readList(coordinateSystemList, SwitchValues("-cs"), kCoordinateSystem, record->coordinateSystem,
             [this](FXint value) { record->coordinateSystem = value; });
    readList(exportSpaceList, kExportSpaces, kExportModelSpace, record->exportObjectSpace ? 1 : 0,
             [this](FXint value) { record->exportObjectSpace = value == 1; });
    readList(primitiveTypeList, SwitchValues("-PrimitiveType"), kPrimitiveType, record->primitiveType,
             [this](FXint value) { record->primitiveType = value; });
    readList(triangleOrderList, SwitchValues("-TriSort"), kTriangleSort, record->triangleSort,
             [this](FXint value) { record->triangleSort = value; });

    record->staticFrame = readInt(kControls[kStaticFrame].key, record->staticFrame);
    staticFrameField->setText(FXString().format("%i", record->staticFrame));
    record->tangentSpaceVertexSplit = float(
        settings ? settings->readRealEntry("Program", kControls[kVertexSplit].key, record->tangentSpaceVertexSplit)
                 : record->tangentSpaceVertexSplit);
    vertexSplitField->setText(FXString().format("%0.3f", record->tangentSpaceVertexSplit));
    record->boneLimit = readInt(kControls[kBoneLimit].key, record->boneLimit);
    boneLimitField->setText(FXString().format("%i", record->boneLimit));
    // The field refuses negative rates, so a hand-edited store cannot bring one in either.
    record->frameRate = FXMAX(readInt(kControls[kFrameRate].key, record->frameRate), 0);
    frameRateField->setText(FXString().format("%i", record->frameRate));

    const auto options = VectorOptions(*record);
    for (int row = 0; row < RowCount; ++row) vectors[row]->Initialise(settings, options[row]);

    const FXString here = FXSystem::getCurrentDirectory();
    loadOptionsDir = settings ? FXString(settings->readStringEntry("Program", "LoadOptionsDir", here.text())) : here;
    saveOptionsDir = settings ? FXString(settings->readStringEntry("Program", "SaveOptionsDir", here.text())) : here;
}

void CExportOptions::Refresh()
{
    const ExportOptionsRecord& r = *record;
    for (const CheckBinding& binding : kCheckFields)
        checks[binding.row]->setCheck(r.*binding.field ? TRUE : FALSE);

    const auto selectValue = [](FXListBox* list, FXint value) {
        const FXint row = FindListRow(list, value);
        if (row >= 0) list->setCurrentItem(row);
    };
    selectValue(coordinateSystemList, r.coordinateSystem);
    selectValue(primitiveTypeList, r.primitiveType);
    selectValue(triangleOrderList, r.triangleSort);
    selectValue(exportSpaceList, r.exportObjectSpace ? 1 : 0);

    const auto options = VectorOptions(*record);
    const bool geometry = r.exportGeometry;
    bool rowEnabled[RowCount] = {};
    rowEnabled[RowNormal] = r.exportNormals && geometry;
    rowEnabled[RowBoneIndices] = rowEnabled[RowBoneWeights] = r.exportSkin && geometry;
    rowEnabled[RowTangent] = rowEnabled[RowBinormal] = r.tangentSpace && geometry;
    rowEnabled[RowColour] = r.exportVertexColor && geometry;
    for (int i = 0; i < 8; ++i) rowEnabled[RowUVW0 + i] = r.exportMappingChannels && geometry;
    for (int row = 0; row < RowCount; ++row) {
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

    const bool skin = r.exportSkin && geometry;
    boneLimitField->setText(FXString().format("%i", r.boneLimit));
    SetEnabled(boneLimitField, skin);
    SetEnabled(boneLimitLabel, skin);
    EnableTrimInfluences();

    const bool tangents = r.tangentSpace && geometry;
    vertexSplitField->setText(FXString().format("%0.3f", r.tangentSpaceVertexSplit));
    SetEnabled(vertexSplitField, tangents);
    SetEnabled(vertexSplitLabel, tangents);

    const bool staticPose = !(r.exportControllers || r.exportObjectSpace);
    staticFrameField->setText(FXString().format("%i", r.staticFrame));
    SetEnabled(staticFrameField, staticPose);
    SetEnabled(staticFrameLabel, staticPose);

    frameRateField->setText(FXString().format("%i", r.frameRate));
    SetEnabled(frameRateField, r.exportControllers);
    SetEnabled(frameRateLabel, r.exportControllers);

    SetEnabled(checks[kInvertTransparency], r.exportMaterials);
    SetEnabled(checks[kFlipV], r.exportMappingChannels);
}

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
    SetEnabled(checks[kTrimInfluences], r.exportSkin && r.exportGeometry && r.boneLimit != 0);
}

void CExportOptions::UpdateAlignment()
{
    const auto widest = [this](int first, int last, FXint alignment) {
        for (int row = first; row <= last && alignment < 4; ++row) {
            if (!vectors[row]->IsEnabled()) continue;
            const FXint size = FXint(zum::vertexTypeSize(uint32_t(vectors[row]->CurrentType())));
            alignment = FXMAX(alignment, FXMIN(size, 4));
        }
        return alignment;
    };
    FXint alignment = widest(RowPosition, RowColour, 1);
    if (record->exportMappingChannels) alignment = widest(RowUVW0, RowUVW0 + 7, alignment);
    record->padDataTo = uint32_t(alignment);
    if (alignment != shownAlignment) {
        shownAlignment = alignment;
        alignCheck->setText(FXString("Align vertex data ") + AlignmentLabel(alignment));
    }
}

void CExportOptions::SaveSettings(FXRegistry* settings) const
{
    if (!settings) return;
    const ExportOptionsRecord& r = *record;
    const auto writeInt = [settings](int row, FXint value) {
        settings->writeIntEntry("Program", kControls[row].key, value);
    };
    writeInt(kExportGeometry, r.exportGeometry);
    writeInt(kExportSplines, r.exportSplines);
    writeInt(kExportMaterials, r.exportMaterials);
    writeInt(kFixedPoint, r.fixedPoint);
    writeInt(kExportAnimation, r.exportControllers);
    writeInt(kNormals, r.exportNormals);
    writeInt(kVertexColours, r.exportVertexColor);
    writeInt(kMappingChannels, r.exportMappingChannels);
    writeInt(kTangentSpace, r.tangentSpace);
    writeInt(kInterleave, r.interleaved);
    writeInt(kSkin, r.exportSkin);
    writeInt(kIndexed, r.indexed);
    writeInt(kSortVertices, r.sortVertices);
    writeInt(kBoneLimit, r.boneLimit);
    writeInt(kExportMatrices, r.exportMatrices);
    writeInt(kInvertTransparency, r.invertTransparency);
    writeInt(kFlipV, r.flipTextureV);
    writeInt(kStaticFrame, r.staticFrame);
    writeInt(kAlignVertex, r.alignData);
    writeInt(kIndexAnimation, r.indexAnimation);
    writeInt(kUnpackMatrix, r.unpackMatrix);
    writeInt(kFrameRate, r.frameRate);
    writeInt(kTrimInfluences, r.trimInfluences);
    settings->writeRealEntry("Program", kControls[kVertexSplit].key, r.tangentSpaceVertexSplit);

    writeInt(kCoordinateSystem, coordinateSystemList->getCurrentItem());
    writeInt(kPrimitiveType, primitiveTypeList->getCurrentItem());
    writeInt(kTriangleSort, triangleOrderList->getCurrentItem());
    writeInt(kExportModelSpace, exportSpaceList->getCurrentItem());

    for (int row : {RowPosition, RowNormal, RowTangent, RowBinormal, RowColour, RowBoneIndices, RowBoneWeights})
        vectors[row]->SaveSettings(settings);
    for (int i = 0; i < 8; ++i) vectors[RowUVW0 + i]->SaveSettings(settings);

    settings->writeStringEntry("Program", "LoadOptionsDir", loadOptionsDir.text());
    settings->writeStringEntry("Program", "SaveOptionsDir", saveOptionsDir.text());
}

bool* CExportOptions::CheckField(FXObject* sender) const
{
    for (const CheckBinding& binding : kCheckFields)
        if (sender == checks[binding.row]) return &(record->*binding.field);
    return nullptr;
}

long CExportOptions::onCmdCheck(FXObject* sender, FXSelector, void*)
{
    if (bool* field = CheckField(sender)) *field = static_cast<FXCheckButton*>(sender)->getCheck() == TRUE;
    Refresh();
    return 1;
}

long CExportOptions::onUpdAlignCheck(FXObject*, FXSelector, void*)
{
    ExportOptionsRecord& r = *record;
    if (r.exportGeometry) UpdateAlignment();
    SetEnabled(alignCheck, r.interleaved && r.exportGeometry && r.padDataTo >= 2);

    if (checks[kExportAnimation]->getCheck() == TRUE) {
        // Animation is exported in model space only; the list shows what will be used.
        checks[kIndexAnimation]->enable();
        exportSpaceList->disable();
        r.exportObjectSpace = true;
        exportSpaceList->setCurrentItem(FXMAX(FindListRow(exportSpaceList, 1), 0));
    } else {
        checks[kIndexAnimation]->disable();
        exportSpaceList->enable();
    }

    // Like every geometry control, the unpack-matrix check stays off while geometry is off.
    SetEnabled(checks[kUnpackMatrix], r.exportGeometry && vectors[RowPosition]->CurrentType() != 1);
    return 1;
}

long CExportOptions::onCmdValueField(FXObject* sender, FXSelector, void*)
{
    ExportOptionsRecord& r = *record;
    if (sender == boneLimitField) {
        const long long value = ParseInteger(boneLimitField->getText());
        if (value < 0) boneLimitField->setText(FXString().format("%u", unsigned(r.boneLimit)));
        else r.boneLimit = int32_t(value);
        EnableTrimInfluences();
    } else if (sender == vertexSplitField) {
        const double value = std::atof(vertexSplitField->getText().text());
        if (value >= -1.0 && value <= 1.0) r.tangentSpaceVertexSplit = float(value);
        vertexSplitField->setText(FXString().format("%.3f", r.tangentSpaceVertexSplit));
    } else if (sender == staticFrameField) {
        const long long value = ParseInteger(staticFrameField->getText());
        if (value < 0) staticFrameField->setText(FXString().format("%i", r.staticFrame));
        else r.staticFrame = int32_t(value);
    } else if (sender == frameRateField) {
        const long long value = ParseInteger(frameRateField->getText());
        if (value < 0) frameRateField->setText(FXString().format("%i", r.frameRate));
        else r.frameRate = int32_t(value);
    }
    return 1;
}

long CExportOptions::onCmdListBox(FXObject* sender, FXSelector, void*)
{
    auto* list = static_cast<FXListBox*>(sender);
    const FXint row = list->getCurrentItem();
    if (row < 0) return 1;
    const FXint value = ListValue(list, row);
    if (list == coordinateSystemList) record->coordinateSystem = value;
    else if (list == primitiveTypeList) record->primitiveType = value;
    else if (list == triangleOrderList) record->triangleSort = value;
    else if (list == exportSpaceList) {
        record->exportObjectSpace = value == 1;
        Refresh();
    }
    return 1;
}

bool CExportOptions::SaveOptionsTo(const FXString& path)
{
    if (record->SaveOptionsFile(path.text())) return true;
    notice(FXString().format("Could not write the export options to\n%s", path.text()));
    return false;
}

bool CExportOptions::LoadOptionsFrom(const FXString& path)
{
    OptionsLoadDetail detail;
    if (!record->LoadOptionsFile(path.text(), &detail)) return false;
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
    if (optionsLoaded) optionsLoaded();
    return true;
}

long CExportOptions::onCmdSaveOptions(FXObject*, FXSelector, void*)
{
    FXString path;
    if (DoSaveDialog("Save export options", app, kSavePatterns, path, saveOptionsDir, false) && !path.empty())
        SaveOptionsTo(path);
    return 1;
}

long CExportOptions::onCmdLoadOptions(FXObject*, FXSelector, void*)
{
    FXString path;
    if (DoOpenDialog("Load export options", app, kLoadPatterns, path, loadOptionsDir, true, true))
        LoadOptionsFrom(path);
    return 1;
}
