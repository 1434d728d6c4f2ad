#include "app/command_line.h"

#include <array>
#include <cstring>

#include "app/number_text.h"

namespace {

using R = ExportOptionsRecord;

constexpr auto kCoordinateSystems = std::to_array<ValueLabel>({
    {"OpenGL", "ogl", 2},
    {"DirectX", "d3d", 1},
});

constexpr auto kPrimitiveTypes = std::to_array<ValueLabel>({
    {"Triangle list", "TriList", 0},
    {"Triangle strips", "TriStrips", 1},
});

constexpr auto kTriangleSorts = std::to_array<ValueLabel>({
    {"None", "", 0},
    {"TslGeometrySort", "", 1},
    {"D3DX", "", 2},
    {"TslTriStrip", "", 3},
});

constexpr auto kPaddings = std::to_array<ValueLabel>({
    {"(to 8 bit) ", "1", 1},
    {"(to 16 bit)", "2", 2},
    {"(to 32 bit)", "4", 4},
});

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

constexpr auto kBoolSwitches = std::to_array<BoolSwitch>({
    {"-FixedPoint", "", "Export the data in fixed point.", &R::fixedPoint},
    {"-FlipTextureV", "", "Flip V (TexCoord).", &R::flipTextureV},
    {"-Indexed", "", "Export indexed geometry.", &R::indexed},
    {"-Interleaved", "", "Export interleved geometry data.", &R::interleaved},
    {"-SortVertices", "", "Sort geometry vertices.", &R::sortVertices},
    {"-TangentSpace", "", "Export tangent space.", &R::tangentSpace},
    {"-ExportControllers", "", "Export animation.", &R::exportControllers},
    {"-IndexAnimation", "", "Index animation.", &R::indexAnimation},
    {"-ExportGeometry", "", "Export geometry.", &R::exportGeometry},
    {"-ExportMatrices", "", "Export matrices.", &R::exportMatrices},
    {"-ExportMappingChannels", "", "Export mapping channels.", &R::exportMappingChannels},
    {"-ExportMaterials", "", "Export materials.", &R::exportMaterials},
    {"-ExportNormals", "", "Export normals.", &R::exportNormals},
    {"-ExportSkin", "", "Export skin.", &R::exportSkin},
    {"-ExportVertexColor", "-ExportVertexColour", "Export vertex colour.", &R::exportVertexColor},
    {"-InvertTransparency", "", "Invert transparency.", &R::invertTransparency},
    {"-ExportModelSpace", "", "Export in model space.", &R::exportObjectSpace},
    {"-TrimInfluences", "",
     "When a triangle needs more bones than a batch holds, drop the smallest influences of its vertices\n"
     "\t(weights renormalised) until it fits, instead of failing.",
     &R::trimInfluences},
});

template <int I>
void SetUvwType(R& r, int32_t v) {
    r.uvwFormats[I].type = v;
}

#define MW_UVW_SWITCH(I)                                                                                \
    ValueSwitch {                                                                                       \
        "-UVW" #I "Type", "", "The data type for vertex UVW co-ordinates (set " #I ").", kDataTypes, \
            SetUvwType<I>                                                                               \
    }

constexpr auto kValueSwitches = std::to_array<ValueSwitch>({
    {"-BoneLimit", "", "The maximum number of bones in a batch.", {},
     [](R& r, int32_t v) { r.boneLimit = v; }},
    {"-cs", "",
     "By default Meshwright converts the coordinate system of the scene to OpenGL (-up=ogl).\n"
     "\tThe -cs flag will overide this. To convert the scene to the D3D coordinate system use -cs=d3d.",
     kCoordinateSystems, [](R& r, int32_t v) { r.coordinateSystem = v; }},
    {"-PrimitiveType", "", "The primitive type.", kPrimitiveTypes, [](R& r, int32_t v) { r.primitiveType = v; }},
    {"-TriSort", "", "The triangle sorting method.", kTriangleSorts, [](R& r, int32_t v) { r.triangleSort = v; }},
    {"-PosType", "", "The data type for vertex positions.", kDataTypes,
     [](R& r, int32_t v) { r.positionFormat.type = v; }},
    {"-NorType", "", "The data type for vertex normals.", kDataTypes,
     [](R& r, int32_t v) { r.normalFormat.type = v; }},
    {"-ColorType", "-ColourType", "The data type for vertex colours.", kDataTypes,
     [](R& r, int32_t v) { r.colourFormat.type = v; }},
    MW_UVW_SWITCH(0), MW_UVW_SWITCH(1), MW_UVW_SWITCH(2), MW_UVW_SWITCH(3),
    MW_UVW_SWITCH(4), MW_UVW_SWITCH(5), MW_UVW_SWITCH(6), MW_UVW_SWITCH(7),
    {"-BinormalType", "", "The data type for binormals.", kDataTypes,
     [](R& r, int32_t v) { r.binormalFormat.type = v; }},
    {"-TangentType", "", "The data type for tangents.", kDataTypes,
     [](R& r, int32_t v) { r.tangentFormat.type = v; }},
    {"-BoneIdxType", "", "The data type for bone indices.", kDataTypes,
     [](R& r, int32_t v) { r.boneIndexFormat.type = v; }},
    {"-BoneWtType", "", "The data type for bone weights.", kDataTypes,
     [](R& r, int32_t v) { r.boneWeightFormat.type = v; }},
    {"-PadDataTo", "", "Pad the vertex data to PadDataTo no. of bytes.", kPaddings,
     [](R& r, int32_t v) { r.padDataTo = static_cast<uint32_t>(v); }},
    {"-FrameRate", "",
     "Animation samples per second. 0 (the default) samples at the smallest key spacing of the animation.", {},
     [](R& r, int32_t v) { r.frameRate = v; }, 0},
});

#undef MW_UVW_SWITCH

constexpr auto kFloatSwitches = std::to_array<FloatSwitch>({
    {"-TangentSpaceVtxSplit", "", "", &R::tangentSpaceVertexSplit},
});

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && NamesEqual(text.substr(0, prefix.size()), prefix);
}

bool Matches(std::string_view name, const char* switchName, const char* alias) {
    return NamesEqual(name, switchName) || (alias[0] != '\0' && NamesEqual(name, alias));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The value a value switch stores for `text`, or nothing when the text selects no row.
std::optional<int32_t> SelectValue(const ValueSwitch& row, const std::string& text) {
    if (row.values.empty()) {
        // Only a decimal number from the row's minimum on, so the bone limit cannot be set to 0 here.
        if (text.empty() || !IsDigit(text[0])) return std::nullopt;
        const int32_t number = ReadIntLikeAtoi(text.c_str());
        if (number < row.minimum) return std::nullopt;
        return number;
    }
    for (const ValueLabel& label : row.values)
        if (Matches(text, label.label, label.alias)) return label.value;
    // A number is a row number, not a stored value. Text that is no number selects nothing.
    if (text.empty() || !IsDigit(text[0])) return std::nullopt;
    const int32_t number = ReadIntLikeAtoi(text.c_str());
    if (number >= 0 && size_t(number) < row.values.size()) return row.values[size_t(number)].value;
    return std::nullopt;
}

enum class SwitchKind { Input, Output, SaveOptions, LoadOptions, IgnoreViewer, Bool, Value, Float, Unknown };

struct SwitchMatch {
    SwitchKind kind = SwitchKind::Unknown;
    const BoolSwitch* boolSwitch = nullptr;
    const ValueSwitch* valueSwitch = nullptr;
    const FloatSwitch* floatSwitch = nullptr;
};

SwitchMatch MatchSwitch(std::string_view name) {
    SwitchMatch match;
    if (NamesEqual(name, "-i")) match.kind = SwitchKind::Input;
    else if (NamesEqual(name, "-o")) match.kind = SwitchKind::Output;
    else if (NamesEqual(name, "-SaveOptions")) match.kind = SwitchKind::SaveOptions;
    else if (NamesEqual(name, "-LoadOptions")) match.kind = SwitchKind::LoadOptions;
    if (match.kind != SwitchKind::Unknown) return match;
    for (const BoolSwitch& row : kBoolSwitches)
        if (Matches(name, row.name, row.alias)) return {SwitchKind::Bool, &row, nullptr, nullptr};
    for (const ValueSwitch& row : kValueSwitches)
        if (Matches(name, row.name, row.alias)) return {SwitchKind::Value, nullptr, &row, nullptr};
    for (const FloatSwitch& row : kFloatSwitches)
        if (Matches(name, row.name, row.alias)) return {SwitchKind::Float, nullptr, nullptr, &row};
    // Looked at by the application window only.
    if (StartsWithIgnoringCase(name, "-ignore-glimmer")) match.kind = SwitchKind::IgnoreViewer;
    return match;
}

}  // namespace

std::span<const BoolSwitch> BoolSwitches() { return kBoolSwitches; }
std::span<const ValueSwitch> ValueSwitches() { return kValueSwitches; }
std::span<const FloatSwitch> FloatSwitches() { return kFloatSwitches; }
std::span<const ValueLabel> DataTypeLabels() { return kDataTypes; }

bool NamesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

Argument SplitArgument(const char* argument) {
    const std::string_view text = argument != nullptr ? argument : "";
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos) return {std::string(text), std::nullopt};
    return {std::string(text.substr(0, equals)), std::string(text.substr(equals + 1))};
}

ArgumentList MakeArgumentList(int count, const char* const* arguments) {
    ArgumentList list;
    for (int i = 0; i < count; ++i) list.push_back(SplitArgument(arguments[i]));
    return list;
}

std::string DefaultOutputPath(const std::string& inputPath) {
    if (inputPath.empty() || inputPath == ".") return {};
    // Only the file name's extension is replaced: a "." in a directory name is not one.
    const size_t nameStart = inputPath.find_last_of("\\/");
    const size_t dot = inputPath.rfind('.');
    if (dot == std::string::npos || (nameStart != std::string::npos && dot < nameStart)) return inputPath + ".zum";
    return inputPath.substr(0, dot) + ".zum";
}

CommandLineReport ParseCommandLine(const ArgumentList& arguments, ExportOptionsRecord& options,
                                   std::string& inputPath, std::string& outputPath) {
    CommandLineReport report;
    for (const Argument& argument : arguments) {
        if (!NamesEqual(argument.name, "-LoadOptions")) continue;
        if (argument.value) {
            OptionsLoadDetail detail;
            report.loadOptionsPath = *argument.value;
            report.loadOptionsOk = options.LoadOptionsFile(argument.value->c_str(), &detail);
            report.loadPostExportWithheld = detail.postExportWithheld;
        }
        break;
    }

    for (const Argument& argument : arguments) {
        if (!argument.value) continue;
        const std::string& value = *argument.value;
        const SwitchMatch match = MatchSwitch(argument.name);
        switch (match.kind) {
            case SwitchKind::Input: inputPath = value; break;
            case SwitchKind::Output: outputPath = value; break;
            case SwitchKind::SaveOptions: report.saveOptionsPath = value; break;
            case SwitchKind::LoadOptions: break;
            case SwitchKind::IgnoreViewer: report.ignoreViewer = true; break;
            case SwitchKind::Bool: options.*(match.boolSwitch->field) = ReadIntLikeAtoi(value.c_str()) != 0; break;
            case SwitchKind::Value:
                if (const auto selected = SelectValue(*match.valueSwitch, value))
                    match.valueSwitch->set(options, *selected);
                break;
            case SwitchKind::Float:
                options.*(match.floatSwitch->field) = static_cast<float>(ReadFloatLikeAtof(value.c_str()));
                break;
            case SwitchKind::Unknown: break;
        }
    }

    if (report.saveOptionsPath) report.saveOptionsOk = options.SaveOptionsFile(report.saveOptionsPath->c_str());
    if (outputPath.empty()) outputPath = DefaultOutputPath(inputPath);
    return report;
}

std::vector<ArgumentIssue> FindArgumentIssues(const ArgumentList& arguments) {
    std::vector<ArgumentIssue> issues;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const Argument& argument = arguments[i];
        const SwitchMatch match = MatchSwitch(argument.name);
        if (match.kind == SwitchKind::Unknown) {
            issues.push_back({i, ArgumentProblem::UnknownSwitch});
        } else if (!argument.value) {
            issues.push_back({i, ArgumentProblem::MissingValue});
        } else if (match.kind == SwitchKind::Value && !SelectValue(*match.valueSwitch, *argument.value)) {
            issues.push_back({i, ArgumentProblem::RejectedValue});
        }
    }
    return issues;
}
