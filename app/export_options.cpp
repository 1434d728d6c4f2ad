/*
 * Translates the options record to and from key=value lines and sets its defaults, all driven by
 * the options table. A row gives the key and type, and the helpers switch on that type to reach
 * the field through OptionMember. Parsing changes only the fields whose keys it finds, plus the
 * vertex masks it normalises, so values left out when saving keep whatever the record held before
 * loading. Saving composes the text in optionsText, which still holds it afterwards.
 */
#include "app/export_options.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/number_text.h"
#include "app/options_table.h"

namespace {

// Each line of the text form is composed in a buffer of this size, terminator included.
constexpr size_t kLineBuffer = 2048;

// For a key of 10 characters the room is 2048 - 1 - 10 - 2 = 2035, giving a line of at most 2047
// characters. Keys must not exceed 2045 characters, or the unsigned subtraction wraps and nothing
// is cut.
void AppendLine(std::string& out, std::string_view key, std::string_view value) {
    // Cut an over-long value so the line still ends in "\n" within the buffer.
    const size_t room = kLineBuffer - 1 - key.size() - 2;  // minus "=", "\n"
    if (value.size() > room) value = value.substr(0, room);
    out.append(key);
    out.push_back('=');
    out.append(value);
    out.push_back('\n');
}

std::string FormatValue(const OptionRow& row, const ExportOptionsRecord& record) {
    char number[64];
    switch (row.type) {
        case OptionType::Bool:
            std::snprintf(number, sizeof number, "%d", OptionMember<bool>(row, record) ? 1 : 0);
            return number;
        case OptionType::Int:
            std::snprintf(number, sizeof number, "%d", OptionMember<int32_t>(row, record));
            return number;
        case OptionType::UInt:
            // Written the way "%d" shows the stored 32 bits.
            std::snprintf(number, sizeof number, "%d", static_cast<int32_t>(OptionMember<uint32_t>(row, record)));
            // A stored 4294967295 is therefore written as "-1".
            return number;
        case OptionType::Float:
            return FormatFloatLikePrintfE(double(OptionMember<float>(row, record)));
        case OptionType::String:
            return OptionMember<std::string>(row, record);
    }
    return {};
}

// Numbers are stored without a range check, unlike value switches on the command line, which go
// through SelectValue.
void ApplyValue(const OptionRow& row, ExportOptionsRecord& record, const std::string& value) {
    switch (row.type) {
        case OptionType::Bool: OptionMember<bool>(row, record) = ReadIntLikeAtoi(value.c_str()) != 0; break;
        case OptionType::Int: OptionMember<int32_t>(row, record) = ReadIntLikeAtoi(value.c_str()); break;
        case OptionType::UInt:
            // The cast restores the bits of a value written as signed: a -1 that was read becomes
            // 4294967295.
            OptionMember<uint32_t>(row, record) = static_cast<uint32_t>(ReadIntLikeAtoi(value.c_str()));
            break;
        case OptionType::Float:
            OptionMember<float>(row, record) = static_cast<float>(ReadFloatLikeAtof(value.c_str()));
            break;
        case OptionType::String: OptionMember<std::string>(row, record) = value; break;
    }
}

// Keys must match exactly, letter case included, unlike switch names. Rows with a null key have no
// line in the text form and are passed over before the comparison.
const OptionRow* FindKeyRow(std::string_view key) {
    for (const OptionRow& row : OptionRows())
        if (row.key != nullptr && key == row.key) return &row;
    return nullptr;
}

// The casts must stay the same as in ResetToDefaults, so that a freshly reset field compares
// equal. A float default of 0.1, for example, differs from its double until both sides are
// narrowed.
bool HoldsDefault(const OptionRow& row, const ExportOptionsRecord& record) {
    switch (row.type) {
        case OptionType::Bool: return OptionMember<bool>(row, record) == (row.defaultValue != 0.0);
        case OptionType::Int: return OptionMember<int32_t>(row, record) == static_cast<int32_t>(row.defaultValue);
        case OptionType::UInt: return OptionMember<uint32_t>(row, record) == static_cast<uint32_t>(row.defaultValue);
        case OptionType::Float: return OptionMember<float>(row, record) == static_cast<float>(row.defaultValue);
        case OptionType::String: return OptionMember<std::string>(row, record).empty();
    }
    return false;
}

// Vectors without w keep x, y, z only; colours, bone indices and weights may use all four.
void NormaliseMasks(ExportOptionsRecord& record) {
    // The mask is cut to the component bits before kNoWMask is added, so normalising twice gives
    // the same result as once.
    for (VertexComponentOption* option : {&record.positionFormat, &record.normalFormat, &record.tangentFormat, &record.binormalFormat})
        option->enableMask = (option->enableMask & kComponentBits) | kNoWMask;
    for (VertexComponentOption& option : record.uvwFormats)
        option.enableMask = (option.enableMask & kComponentBits) | kNoWMask;
    for (VertexComponentOption* option : {&record.colourFormat, &record.boneIndexFormat, &record.boneWeightFormat})
        option->enableMask &= kComponentBits;
}

}  // namespace

// A field that no row describes keeps its value, apart from the two set at the end.
void ExportOptionsRecord::ResetToDefaults() {
    for (const OptionRow& row : OptionRows()) {
        switch (row.type) {
            case OptionType::Bool: OptionMember<bool>(row, *this) = row.defaultValue != 0.0; break;
            case OptionType::Int: OptionMember<int32_t>(row, *this) = static_cast<int32_t>(row.defaultValue); break;
            case OptionType::UInt: OptionMember<uint32_t>(row, *this) = static_cast<uint32_t>(row.defaultValue); break;
            case OptionType::Float: OptionMember<float>(row, *this) = static_cast<float>(row.defaultValue); break;
            case OptionType::String: OptionMember<std::string>(row, *this).clear(); break;
        }
    }
    // What each conversion sets for itself.
    outputKind = OutputZum;
    outputPath.clear();
}

// Appends to the string without clearing it, so the caller decides what stands before the options.
void ExportOptionsRecord::FormatOptionsText(std::string& out) const {
    for (const OptionRow& row : OptionRows()) {
        if (row.key == nullptr) continue;
        // The parser skips empty values, so a line for an empty string would have no effect when
        // read back.
        if (row.type == OptionType::String && OptionMember<std::string>(row, *this).empty()) continue;
        if (row.writtenWhenSet && HoldsDefault(row, *this)) continue;
        AppendLine(out, row.key, FormatValue(row, *this));
    }
}

void ExportOptionsRecord::ParseOptionsText(const char* text) { ParseOptionsText(text, true, nullptr); }

void ExportOptionsRecord::ParseOptionsText(const char* text, bool takePostExport, bool* postExportSeen) {
    // Cleared before anything is read, so the caller gets a definite answer even for null or empty
    // text.
    if (postExportSeen != nullptr) *postExportSeen = false;
    const std::string_view all = text != nullptr ? std::string_view(text) : std::string_view();
    size_t pos = 0;
    while (pos < all.size()) {
        // This branch also steps over the newline that ended the previous line, because the
        // position is left on it after each line.
        if (all[pos] == '\n') {
            ++pos;
            continue;
        }
        size_t end = all.find('\n', pos);
        if (end == std::string_view::npos) end = all.size();
        const std::string_view line = all.substr(pos, end - pos);
        pos = end;

        // The first "=" splits the line, so a value may contain more of them. Nothing is trimmed:
        // a space before or after the key makes it unknown, and unknown keys are ignored. A
        // repeated key takes its last value.
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        if (key.empty() || value.empty()) continue;
        const OptionRow* row = FindKeyRow(key);
        if (row == nullptr) continue;
        // Reported only for a known key with a value, since other lines have been dropped by now.
        if (row->postExport && !takePostExport) {
            if (postExportSeen != nullptr) *postExportSeen = true;
            continue;
        }
        ApplyValue(*row, *this, std::string(value));
    }
    // Runs after all lines, because a file can put any number into a mask. It also runs when the
    // text is null or held no usable line.
    NormaliseMasks(*this);
}

bool ExportOptionsRecord::SaveOptionsFile(const char* path) {
    // The text is rebuilt before the path is examined, so optionsText is current even when saving
    // fails.
    optionsText.clear();
    FormatOptionsText(optionsText);
    if (path == nullptr) return false;
    // Binary mode keeps each "\n" as a single byte on every platform.
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(optionsText.data(), 1, optionsText.size(), file) == optionsText.size();
    // The file is closed even after a short write, and the result counts because buffered data may
    // fail to reach the disk only at this point.
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}
