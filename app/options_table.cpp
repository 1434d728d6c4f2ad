/*
 * Builds the table of option rows at compile time and hands it out as read-only spans. A helper
 * such as Option or FormatType starts each row with a key, a value type, an address function and a
 * default; chained calls such as Switch, Panel and Range then each return a changed copy. A row
 * stores no record: its address function finds the field in whichever record the caller passes.
 * The rows hold spans into the label tables, so those tables need static storage too. Nothing here
 * changes at run time, so callers need no set-up or locking.
 */
#include "app/options_table.h"

#include <array>
#include <cstdint>

namespace {

using R = ExportOptionsRecord;
using V = VertexComponentOption;
// Upper end for number fields without a natural limit. Panel ranges are stored as double, which
// holds this value exactly.
constexpr double kIntMax = INT32_MAX;

// The stored value is not the row position here: OpenGL is the first row but stores 2, the default
// of the "cS" row. Since a switch also accepts a row number, reordering the rows changes what such
// a number selects, while editing a value changes what is stored for the same label.
constexpr auto kCoordinateSystems = std::to_array<ValueLabel>({
    {"OpenGL", "ogl", 2},
    {"DirectX", "d3d", 1},
});

// Position and stored value agree in this table. The "ePrimType" row gives no default, so it takes
// 0 and starts as a triangle list.
constexpr auto kPrimitiveTypes = std::to_array<ValueLabel>({
    {"Triangle list", "TriList", 0},
    {"Triangle strips", "TriStrips", 1},
});

// An empty alias means the row has none, so these are chosen by label or row number. Value 0,
// "None", is the default of the "eTriSort" row.
constexpr auto kTriangleSorts = std::to_array<ValueLabel>({
    {"None", "", 0},
    {"TslGeometrySort", "", 1},
    {"D3DX", "", 2},
    {"TslTriStrip", "", 3},
});

// The trailing blank of the first label is part of what the switch accepts.
constexpr auto kPaddings = std::to_array<ValueLabel>({
    {"(to 8 bit) ", "1", 1},
    {"(to 16 bit)", "2", 2},
    {"(to 32 bit)", "4", 4},
});

// The page's export-space list; the switch itself is a plain on/off.
constexpr auto kExportSpaces = std::to_array<ValueLabel>({
    {"Model space", "", 1},
    {"World space", "", 0},
});

// The rows must stay in value order without gaps, because users of DataTypeLabels may rely on row
// r holding code r + 1. Counting from 0, ARGB is row 4 and stores 5, the default for colours;
// "unsigned byte" is row 9 and stores 10, the default for bone indices. A new type therefore
// belongs at the end.
constexpr auto kDataTypes = std::to_array<ValueLabel>({
    {"float", "", 1},
    {"int", "", 2},
    {"unsigned short", "ushort", 3},
    {"RGBA", "", 4},
    {"ARGB", "", 5},
    {"D3DCOLOR", "", 6},
    {"UBYTE4", "", 7},
    {"DEC3N", "", 8},
    {"fixed 16.16", "fixed", 9},
    {"unsigned byte", "ubyte", 10},
    {"short", "", 11},
    {"short, normalised", "shortN", 12},
    {"byte", "", 13},
    {"byte, normalised", "byteN", 14},
});

// T must be the real type of the member that the address function returns. The pointer travels as
// void*, and OptionMember later casts it back with only an assert on the row's type. Option
// deduces T from the member, and the format helpers accept only int32_t parts, so neither can pass
// a wrong one.
template <typename T>
constexpr OptionRow Row(const char* key, void* (*address)(R&), double defaultValue) {
    // Fields not set below keep their initialisers: no switch, no page control, not a post-export
    // string, and written to the options text even when equal to the default.
    OptionRow row;
    row.key = key;
    // A member of a type without an OptionType, an enum for instance, stops compilation at the
    // static_assert in OptionTypeOf.
    row.type = OptionTypeOf<T>();
    row.address = address;
    row.defaultValue = defaultValue;
    return row;
}

// The member is a template argument, so each one gets its own plain function whose address can be
// stored in a constexpr row.
template <auto Member>
void* MemberAddress(R& r) {
    // The pointer is valid only as long as the record. The const form of OptionMember casts const
    // away to get here, so this function must not modify the record.
    return &(r.*Member);
}
// Starts a row for a direct member of the record. The default travels as a double, which holds
// bool, int32_t and uint32_t values exactly: true becomes 1.0. Left out, it means false or 0; for
// strings the number has no meaning, as they default to empty. A null key keeps the option out of
// the options text.
template <auto Member>
constexpr OptionRow Option(const char* key, double defaultValue = 0.0) {
    using T = std::remove_reference_t<decltype(std::declval<R&>().*Member)>;
    // The .* expression is an lvalue, so decltype yields a reference: padDataTo gives uint32_t&.
    // Without removing the reference, T would match no branch of OptionTypeOf and the row would
    // not compile.
    return Row<T>(key, MemberAddress<Member>, defaultValue);
}

// Reaches a field nested one level down, which a single member pointer cannot name. Format selects
// the vector inside the record, then Part selects its type or its mask.
template <V R::*Format, int32_t V::*Part>
void* FormatAddress(R& r) {
    return &(r.*Format.*Part);
}
// Starts the row for a vector's data type, where the number is the default code from kDataTypes.
// It adds no switch; the table chains one on with its own help position.
template <V R::*Format>
constexpr OptionRow FormatType(const char* key, int32_t type) {
    return Row<int32_t>(key, FormatAddress<Format, &V::type>, type);
}
// Starts the row for a vector's component mask, where the number is the default. 0x87 sets bits 0
// to 2 and bit 7, meaning x, y and z with no w; 0x0F sets bits 0 to 3, meaning all four
// components. The table gives the mask rows a text key but no switch or page control.
template <V R::*Format>
constexpr OptionRow FormatMask(const char* key, int32_t mask) {
    return Row<int32_t>(key, FormatAddress<Format, &V::enableMask>, mask);
}

template <int Set, int32_t V::*Part>
void* UvwAddress(R& r) {
    return &(r.uvwFormats[Set].*Part);
}

// Each texture-coordinate set: its type (with a switch) and its mask.
#define MW_UVW(I)                                                                                      \
    Row<int32_t>("psVcOptUVW[" #I "].eType", UvwAddress<I, &V::type>, 1)                               \
        .Switch("-UVW" #I "Type", 7 + I, "The data type for vertex UVW co-ordinates (set " #I ").", kDataTypes), \
        Row<int32_t>("psVcOptUVW[" #I "].nEnable", UvwAddress<I, &V::enableMask>, 0x83)

// Help positions count separately for on/off, value and number switches.
constexpr auto kRows = std::to_array<OptionRow>({
    Option<&R::postExportCommand>("sClPostTarget").PostExport().Panel(PanelCommand, "Command", "Command"),
    Option<&R::postExportArguments>("sClPostArgs")
        .PostExport()
        .Panel(PanelCommandArguments, "Command arguments", "Command arguments"),
    Option<&R::postExportDirectory>("sClPostCWD")
        .PostExport()
        .Panel(PanelWorkingDirectory, "Working directory", "Working directory"),
    Option<&R::fixedPoint>("bFixedPoint")
        .Switch("-FixedPoint", 0, "Export the data in fixed point.")
        .Panel(PanelFixedPoint, "Fixed point", "Fixed point",
               "Generate fixed-point values (rather than floating point) for all data - e.g. node positions and "
               "rotations - does not affect vertices"),
    Option<&R::flipTextureV>("bFlipTextureV")
        .Switch("-FlipTextureV", 1, "Flip V (TexCoord).")
        .Panel(PanelFlipV, "Flip V", "Flip V coordinate", "Flip V of texture coordinates"),
    Option<&R::indexed>("bIndexed", true)
        .Switch("-Indexed", 2, "Export indexed geometry.")
        .Panel(PanelIndexed, "Indexed", "Indexed",
               "Use indexed geometry; if not selected, geometry will be de-indexed, producing larger vertex arrays "
               "and no index array"),
    Option<&R::unpackMatrix>("bUnpackMatrix")
        .Panel(PanelUnpackMatrix, "Unpack matrix", "Add position unpack matrix",
               "Use scale and offset to improve accuracy of 8-bit and 16-bit vector types."),
    Option<&R::interleaved>("bInterleaved", true)
        .Switch("-Interleaved", 3, "Export interleved geometry data.")
        .Panel(PanelInterleave, "Interleave vectors", "Interleave vectors",
               "Interleave vertex data: use Array of Structures rather than Structure of Arrays"),
    Option<&R::sortVertices>("bSortVtx")
        .Switch("-SortVertices", 4, "Sort geometry vertices.")
        .Panel(PanelSortVertices, "Sort vertices", "Sort vertices",
               "Sort vertices to improve the performance of a vertex-read memory cache"),
    Option<&R::tangentSpace>("bTangentSpace")
        .Switch("-TangentSpace", 5, "Export tangent space.")
        .Panel(PanelTangentSpace, "Generate tangent-space", "Generate tangent-space",
               "Calculate and export tangents and binormals for vertices; uses mapping channel 0"),
    Option<&R::coordinateSystem>("cS", 2)
        .Switch("-cs", 1,
                "By default Meshwright converts the coordinate system of the scene to OpenGL (-up=ogl).\n"
                "\tThe -cs flag will overide this. To convert the scene to the D3D coordinate system use -cs=d3d.",
                kCoordinateSystems)
        .Panel(PanelCoordinateSystem, "Coordinate System", "Coordinate System",
               "Select which coordinate system exported data should occupy"),
    Option<&R::boneLimit>("dwBoneLimit", 9)
        .Switch("-BoneLimit", 0, "The maximum number of bones in a batch.")
        .Panel(PanelBoneLimit, "BoneLimit", "Matrix palette size",
               "Enter how large a palette of bones may be indexed into when rendering - e.g. 9 for OGLES 1.x and for "
               "OGLES 2.0 the maximum number of bone matrices supported by your shader")
        .Range(0, kIntMax),
    Option<&R::primitiveType>("ePrimType")
        .Switch("-PrimitiveType", 2, "The primitive type.", kPrimitiveTypes)
        .Panel(PanelPrimitiveType, "Primitive Type", "Primitive Type",
               "Export a triangle list, or a list of triangle strips"),
    Option<&R::triangleSort>("eTriSort")
        .Switch("-TriSort", 3, "The triangle sorting method.", kTriangleSorts)
        .Panel(PanelTriangleSort, "Triangle Sort", "Triangle Sort",
               "Sort triangle-indices to improve the performance of a post-TnL cache"),
    Option<&R::exportBoneGeometry>("exportBoneGeometry"),
    Option<&R::exportControllers>("exportControllers")
        .Switch("-ExportControllers", 6, "Export animation.")
        .Panel(PanelExportAnimation, "Export animation", "Export animation", "Export node animation arrays"),
    Option<&R::indexAnimation>("bIndexAnimation")
        .Switch("-IndexAnimation", 7, "Index animation.")
        .Panel(PanelIndexAnimation, "Index animation", "Indexed",
               "Index the node animation arrays to reduce the amount data."),
    Option<&R::exportGeometry>("exportGeom", true)
        .Switch("-ExportGeometry", 8, "Export geometry.")
        .Panel(PanelExportGeometry, "Export geometry", "Export geometry", "Export the meshes - vertex and triangle data"),
    Option<&R::exportMatrices>("exportMatrices")
        .Switch("-ExportMatrices", 9, "Export matrices.")
        .Panel(PanelExportMatrices, "Export matrices", "Export matrices", "Export transformations as matrices"),
    Option<&R::exportMappingChannels>("exportMappingChannel", true)
        .Switch("-ExportMappingChannels", 10, "Export mapping channels.")
        .Panel(PanelMappingChannels, "Mapping channels", "Mapping channels",
               "Export mapping channels (texture coordinates)"),
    Option<&R::exportMaterials>("exportMaterials", true)
        .Switch("-ExportMaterials", 11, "Export materials.")
        .Panel(PanelExportMaterials, "Export materials", "Export materials", "Export materials"),
    Option<&R::exportNormals>("exportNormals", true)
        .Switch("-ExportNormals", 12, "Export normals.")
        .Panel(PanelNormals, "Normals", "Normals", "Export per-vertex normals"),
    Option<&R::exportObjectSpace>("exportObjectSpace", true)
        .Switch("-ExportModelSpace", 16, "Export in model space.", kExportSpaces)
        .Panel(PanelExportSpace, "Export model space", "Export model space",
               "Export the scene in model or world space. If exporting in world space the value used for static "
               "frame will be used"),
    Option<&R::exportSkin>("exportSkin")
        .Switch("-ExportSkin", 13, "Export skin.")
        .Panel(PanelSkin, "Export skin modifiers", "Export skin modifiers",
               "Export bone weights and indices for skinned meshes"),
    // Kept in the settings though no control shows it.
    Option<&R::exportSplines>("exportSplines").Panel(PanelExportSplines, "Export splines", "Export splines"),
    Option<&R::exportVertexColor>("exportVertexColor")
        .Switch("-ExportVertexColor", 14, "Export vertex colour.")
        .Alias("-ExportVertexColour")
        .Panel(PanelVertexColours, "Vertex colours", "Vertex colours", "Export per-vertex colours"),
    Option<&R::tangentSpaceVertexSplit>("fTangentSpaceVtxSplit")
        .Switch("-TangentSpaceVtxSplit", 0, "")
        .Panel(PanelVertexSplit, "Vertex-splitting", "Vertex-splitting (-1..1)",
               "Split a vertex if the DP3 of tangents/bitangents are below this (range -1..1)")
        .Range(-1, 1),
    Option<&R::alignData>("bAlignData", true)
        .Panel(PanelAlignVertex, "AlignVertex", "Align vertex data",
               "Pad the vertex data to the shown alignment (calculated based on the largest vector type)"),
    Option<&R::padDataTo>("uiPadDataTo", 4)
        .Switch("-PadDataTo", 19, "Pad the vertex data to PadDataTo no. of bytes.", kPaddings),
    MW_UVW(0), MW_UVW(1), MW_UVW(2), MW_UVW(3), MW_UVW(4), MW_UVW(5), MW_UVW(6), MW_UVW(7),
    Option<&R::staticFrame>("staticFrame")
        .Panel(PanelStaticFrame, "Static frame", "Static frame",
               "Select a frame of animation to use as the basic position of all objects when exporting in world "
               "space")
        .Range(0, kIntMax),
    FormatType<&R::binormalFormat>("sVcOptBin.eType", 1)
        .Switch("-BinormalType", 15, "The data type for binormals.", kDataTypes),
    FormatMask<&R::binormalFormat>("sVcOptBin.nEnable", 0x87),
    FormatType<&R::boneIndexFormat>("sVcOptBoneInd.eType", 10)
        .Switch("-BoneIdxType", 17, "The data type for bone indices.", kDataTypes),
    FormatMask<&R::boneIndexFormat>("sVcOptBoneInd.nEnable", 0x0F),
    FormatType<&R::boneWeightFormat>("sVcOptBoneWt.eType", 1)
        .Switch("-BoneWtType", 18, "The data type for bone weights.", kDataTypes),
    FormatMask<&R::boneWeightFormat>("sVcOptBoneWt.nEnable", 0x0F),
    FormatType<&R::colourFormat>("sVcOptCol.eType", 5)
        .Switch("-ColorType", 6, "The data type for vertex colours.", kDataTypes)
        .Alias("-ColourType"),
    FormatMask<&R::colourFormat>("sVcOptCol.nEnable", 0x0F),
    FormatType<&R::normalFormat>("sVcOptNor.eType", 1)
        .Switch("-NorType", 5, "The data type for vertex normals.", kDataTypes),
    FormatMask<&R::normalFormat>("sVcOptNor.nEnable", 0x87),
    FormatType<&R::positionFormat>("sVcOptPos.eType", 1)
        .Switch("-PosType", 4, "The data type for vertex positions.", kDataTypes),
    FormatMask<&R::positionFormat>("sVcOptPos.nEnable", 0x87),
    FormatType<&R::tangentFormat>("sVcOptTan.eType", 1)
        .Switch("-TangentType", 16, "The data type for tangents.", kDataTypes),
    FormatMask<&R::tangentFormat>("sVcOptTan.nEnable", 0x87),
    Option<&R::frameRate>("frameRate")
        .WrittenWhenSet()
        .Switch("-FrameRate", 20,
                "Animation samples per second. 0 (the default) samples at the smallest key spacing of the "
                "animation.")
        .Minimum(0)
        .Panel(PanelFrameRate, "Frame rate", "Frame rate",
               "Animation samples per second; 0 samples at the smallest spacing between the animation's keys")
        .Range(0, kIntMax),
    Option<&R::trimInfluences>("trimInfluences")
        .WrittenWhenSet()
        .Switch("-TrimInfluences", 17,
                "When a triangle needs more bones than a batch holds, drop the smallest influences of its "
                "vertices\n\t(weights renormalised) until it fits, instead of failing.")
        .Panel(PanelTrimInfluences, "Trim influences", "Trim influences",
               "When a triangle needs more bones than the matrix palette holds, drop its vertices' smallest bone "
               "influences (weights renormalised) instead of failing the export"),

    // Not part of the options text.
    Option<&R::invertTransparency>(nullptr)
        .Switch("-InvertTransparency", 15, "Invert transparency.")
        .Panel(PanelInvertTransparency, "Invert transparency", "Invert transparency",
               "Invert the transparency of the materials"),
    Option<&R::openInViewer>(nullptr)
        .Switch("-view", 18, "Open the written ZUM file in the scene viewer.")
        .Panel(PanelOpenInViewer, "Open in Glimmer", "Open in Glimmer"),
    Option<&R::viewerPath>(nullptr).Panel(PanelViewerPath, "Path to Glimmer", "Path to Glimmer"),
});

#undef MW_UVW

}  // namespace

// The span views static storage and stays valid for the whole run. The last three rows have a null
// key and several rows have no switch name, so code walking the table must test the pointer it
// needs before using it.
std::span<const OptionRow> OptionRows() { return kRows; }

// To find the label of a stored code, subtract 1: code 10 is at index 9. The record does not
// range-check its codes, so check for 1..14 before indexing.
std::span<const ValueLabel> DataTypeLabels() { return kDataTypes; }

// Searches in table order and returns the first match, as a pointer into static storage. Pass a
// real control: PanelNone equals the initial value of rows without one, so it would return the
// first such row, "exportBoneGeometry", and not null.
const OptionRow* FindPanelRow(PanelControl control) {
    for (const OptionRow& row : kRows)
        if (row.panel == control) return &row;
    // Callers stepping through page rows 0 to 32 do reach this, for example at row 3 or 7, so they
    // must test for null.
    return nullptr;
}
