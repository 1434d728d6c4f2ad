#include "app/export_options.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/number_text.h"
#include "app/options_table.h"

namespace {

// Each line of the text form is composed in a buffer of this size, terminator included.
constexpr size_t kLineBuffer = 2048;

void AppendLine(std::string& out, std::string_view key, std::string_view value) {
    // Cut an over-long value so the line still ends in "\n" within the buffer.
    const size_t room = kLineBuffer - 1 - key.size() - 2;  // minus "=", "\n"
    if (value.size() > room) value = value.substr(0, room);
    out.append(key);
    out.push_back('=');
    out.append(value);
    out.push_back('\n');
}

std::string FormatValue(const OptionField& field, ExportOptionsRecord& record) {
    char number[64];
    switch (field.type) {
        case OptionType::Bool:
            std::snprintf(number, sizeof number, "%d", field.boolField(record) ? 1 : 0);
            return number;
        case OptionType::Int:
            std::snprintf(number, sizeof number, "%d", field.intField(record));
            return number;
        case OptionType::UInt:
            // Written the way "%d" shows the stored 32 bits.
            std::snprintf(number, sizeof number, "%d", static_cast<int32_t>(field.uintField(record)));
            return number;
        case OptionType::Float:
            return FormatFloatLikePrintfE(double(field.floatField(record)));
        case OptionType::String:
            return field.stringField(record);
    }
    return {};
}

void ApplyValue(const OptionField& field, ExportOptionsRecord& record, const std::string& value) {
    switch (field.type) {
        case OptionType::Bool: field.boolField(record) = ReadIntLikeAtoi(value.c_str()) != 0; break;
        case OptionType::Int: field.intField(record) = ReadIntLikeAtoi(value.c_str()); break;
        case OptionType::UInt:
            field.uintField(record) = static_cast<uint32_t>(ReadIntLikeAtoi(value.c_str()));
            break;
        case OptionType::Float:
            field.floatField(record) = static_cast<float>(ReadFloatLikeAtof(value.c_str()));
            break;
        case OptionType::String: field.stringField(record) = value; break;
    }
}

const OptionField* FindField(std::string_view key) {
    for (const OptionField& field : OptionFields())
        if (key == field.key) return &field;
    return nullptr;
}

// Vectors without w keep x, y, z only; colours, bone indices and weights may use all four.
void NormaliseMasks(ExportOptionsRecord& record) {
    for (VertexComponentOption* option : {&record.positionFormat, &record.normalFormat, &record.tangentFormat, &record.binormalFormat})
        option->enableMask = (option->enableMask & kComponentBits) | kNoWMask;
    for (VertexComponentOption& option : record.uvwFormats)
        option.enableMask = (option.enableMask & kComponentBits) | kNoWMask;
    for (VertexComponentOption* option : {&record.colourFormat, &record.boneIndexFormat, &record.boneWeightFormat})
        option->enableMask &= kComponentBits;
}

}  // namespace

void ExportOptionsRecord::ResetToDefaults() {
    for (const OptionField& field : OptionFields()) {
        switch (field.type) {
            case OptionType::Bool: field.boolField(*this) = field.defaultValue != 0.0; break;
            case OptionType::Int: field.intField(*this) = static_cast<int32_t>(field.defaultValue); break;
            case OptionType::UInt: field.uintField(*this) = static_cast<uint32_t>(field.defaultValue); break;
            case OptionType::Float: field.floatField(*this) = static_cast<float>(field.defaultValue); break;
            case OptionType::String: field.stringField(*this).clear(); break;
        }
    }
    // Fields outside the text form.
    outputKind = OutputZum;
    outputPath.clear();
    viewerPath.clear();
    openInViewer = false;
    invertTransparency = false;
}

namespace {

bool HoldsDefault(const OptionField& field, ExportOptionsRecord& record) {
    switch (field.type) {
        case OptionType::Bool: return field.boolField(record) == (field.defaultValue != 0.0);
        case OptionType::Int: return field.intField(record) == static_cast<int32_t>(field.defaultValue);
        case OptionType::UInt: return field.uintField(record) == static_cast<uint32_t>(field.defaultValue);
        case OptionType::Float: return field.floatField(record) == static_cast<float>(field.defaultValue);
        case OptionType::String: return field.stringField(record).empty();
    }
    return false;
}

}  // namespace

void ExportOptionsRecord::FormatOptionsText(std::string& out) const {
    // The table hands out writable references; formatting only reads through them.
    auto& record = const_cast<ExportOptionsRecord&>(*this);
    for (const OptionField& field : OptionFields()) {
        if (field.type == OptionType::String && field.stringField(record).empty()) continue;
        if (field.writtenWhenSet && HoldsDefault(field, record)) continue;
        AppendLine(out, field.key, FormatValue(field, record));
    }
}

void ExportOptionsRecord::ParseOptionsText(const char* text) { ParseOptionsText(text, true, nullptr); }

void ExportOptionsRecord::ParseOptionsText(const char* text, bool takePostExport, bool* postExportSeen) {
    if (postExportSeen != nullptr) *postExportSeen = false;
    const std::string_view all = text != nullptr ? std::string_view(text) : std::string_view();
    size_t pos = 0;
    while (pos < all.size()) {
        if (all[pos] == '\n') {
            ++pos;
            continue;
        }
        size_t end = all.find('\n', pos);
        if (end == std::string_view::npos) end = all.size();
        const std::string_view line = all.substr(pos, end - pos);
        pos = end;

        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        if (key.empty() || value.empty()) continue;
        const OptionField* field = FindField(key);
        if (field == nullptr) continue;
        if (field->postExport && !takePostExport) {
            if (postExportSeen != nullptr) *postExportSeen = true;
            continue;
        }
        ApplyValue(*field, *this, std::string(value));
    }
    NormaliseMasks(*this);
}

bool ExportOptionsRecord::SaveOptionsFile(const char* path) {
    optionsText.clear();
    FormatOptionsText(optionsText);
    if (path == nullptr) return false;
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(optionsText.data(), 1, optionsText.size(), file) == optionsText.size();
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}
