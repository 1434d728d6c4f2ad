// The one description of the export options. Each row names an option's member, type and
// default, its key in the options text, its command-line switch with help text and value
// labels, and its control on the option pages. ResetToDefaults, the options text, the command
// line, --help and both option pages read this table; nothing else lists options.
#pragma once

#include <cassert>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>

#include "app/export_options.h"

enum class OptionType { Bool, Int, UInt, Float, String };

// A row of a value table: the label (or alias) a user types or sees, and the value it stores.
struct ValueLabel {
    const char* label;
    const char* alias;  // empty when the row has none
    int32_t value;
};

// The controls of the option pages that show an option, numbered as the export page's control
// rows (Check(row) hands them out). Rows 3, 7, 22, 26 and 27 show no option; rows from 33 on
// belong to the post-export page.
enum PanelControl : int8_t {
    PanelNone = -1,
    PanelExportGeometry = 0, PanelExportSplines = 1, PanelExportMaterials = 2, PanelFixedPoint = 4,
    PanelExportAnimation = 5, PanelIndexAnimation = 6, PanelNormals = 8, PanelVertexColours = 9,
    PanelMappingChannels = 10, PanelTangentSpace = 11, PanelInterleave = 12, PanelSkin = 13, PanelIndexed = 14,
    PanelSortVertices = 15, PanelExportMatrices = 16, PanelInvertTransparency = 17, PanelFlipV = 18,
    PanelStaticFrame = 19, PanelVertexSplit = 20, PanelBoneLimit = 21, PanelCoordinateSystem = 23,
    PanelPrimitiveType = 24, PanelTriangleSort = 25, PanelAlignVertex = 28, PanelExportSpace = 29,
    PanelUnpackMatrix = 30, PanelFrameRate = 31, PanelTrimInfluences = 32,
    PanelExportPageRows = 33,  // rows of the export page; the post-export page's controls follow
    PanelCommand = 33, PanelCommandArguments, PanelWorkingDirectory, PanelViewerPath, PanelOpenInViewer,
};

// How a switch takes its value; follows from the row's type and value labels.
enum class SwitchKind { Bool, Value, Float };

struct OptionRow {
    const char* key = nullptr;  // key in the options text; null: not part of it
    OptionType type = OptionType::Bool;
    void* (*address)(ExportOptionsRecord&) = nullptr;  // the member, typed by `type`
    double defaultValue = 0.0;  // strings default to empty
    // The options text carries the row only when it differs from the default, so files written
    // before the option existed keep their bytes.
    bool writtenWhenSet = false;
    // A post-export command string: taken from plain option files only.
    bool postExport = false;

    const char* switchName = nullptr;  // null: no switch
    const char* switchAlias = "";      // empty when none
    const char* help = "";             // the --help description; may be empty
    int8_t helpPosition = 0;           // place in --help among the switches of its kind
    // Labels a value switch accepts (by label, alias or row number) and a page's list shows.
    // Empty for an integer switch: then a decimal number from switchMinimum on.
    std::span<const ValueLabel> values;
    int32_t switchMinimum = 1;

    PanelControl panel = PanelNone;
    const char* settingsKey = nullptr;  // key in the settings section "Program"
    const char* panelLabel = nullptr;
    const char* tooltip = nullptr;
    double panelMinimum = 0.0;  // a number field takes values in this range only
    double panelMaximum = 0.0;

    // A copy with one field changed (defined before the builders below, which constant
    // evaluation needs to see it).
    template <typename T>
    constexpr OptionRow With(T OptionRow::*field, T value) const {
        OptionRow row = *this;
        row.*field = value;
        return row;
    }
    constexpr OptionRow Switch(const char* name, int8_t position, const char* text,
                               std::span<const ValueLabel> labels = {}) const {
        return With(&OptionRow::switchName, name)
            .With(&OptionRow::helpPosition, position)
            .With(&OptionRow::help, text)
            .With(&OptionRow::values, labels);
    }
    constexpr OptionRow Alias(const char* alias) const { return With(&OptionRow::switchAlias, alias); }
    constexpr OptionRow Minimum(int32_t minimum) const { return With(&OptionRow::switchMinimum, minimum); }
    // `key` null: the control is not remembered in the settings.
    constexpr OptionRow Panel(PanelControl control, const char* key, const char* label,
                              const char* tip = nullptr) const {
        return With(&OptionRow::panel, control)
            .With(&OptionRow::settingsKey, key)
            .With(&OptionRow::panelLabel, label)
            .With(&OptionRow::tooltip, tip);
    }
    constexpr OptionRow Range(double minimum, double maximum) const {
        return With(&OptionRow::panelMinimum, minimum).With(&OptionRow::panelMaximum, maximum);
    }
    constexpr OptionRow WrittenWhenSet() const { return With(&OptionRow::writtenWhenSet, true); }
    constexpr OptionRow PostExport() const { return With(&OptionRow::postExport, true); }

    SwitchKind switchKind() const {
        if (type == OptionType::Bool) return SwitchKind::Bool;
        return type == OptionType::Float ? SwitchKind::Float : SwitchKind::Value;
    }
};

// Every option: the keyed rows first, in the order of the options text (the three post-export
// strings lead), then the options the text does not carry.
std::span<const OptionRow> OptionRows();

// The row a page control shows; null when none.
const OptionRow* FindPanelRow(PanelControl control);

// The data-type value table (row r is VertexDataType r + 1).
std::span<const ValueLabel> DataTypeLabels();

template <typename T>
constexpr OptionType OptionTypeOf() {
    if constexpr (std::is_same_v<T, bool>) return OptionType::Bool;
    else if constexpr (std::is_same_v<T, int32_t>) return OptionType::Int;
    else if constexpr (std::is_same_v<T, uint32_t>) return OptionType::UInt;
    else if constexpr (std::is_same_v<T, float>) return OptionType::Float;
    else {
        static_assert(std::is_same_v<T, std::string>);
        return OptionType::String;
    }
}

// The member a row describes; T must match the row's type.
template <typename T>
T& OptionMember(const OptionRow& row, ExportOptionsRecord& record) {
    assert(row.type == OptionTypeOf<T>());
    return *static_cast<T*>(row.address(record));
}
template <typename T>
const T& OptionMember(const OptionRow& row, const ExportOptionsRecord& record) {
    return OptionMember<T>(row, const_cast<ExportOptionsRecord&>(record));
}

// Component masks of vectors that never carry w (bit 7 forced on) and of those that may.
constexpr int32_t kNoWMask = 0x80;
constexpr int32_t kComponentBits = 0x0F;
