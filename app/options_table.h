// The one description of the export options: key, field, type and default, in the order of
// the text form. It drives ResetToDefaults, FormatOptionsText and ParseOptionsText.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "app/export_options.h"

enum class OptionType { Bool, Int, UInt, Float, String };

struct OptionField {
    const char* key;  // the key in the text form
    OptionType type;
    double defaultValue;  // strings default to empty
    bool postExport;      // one of the three post-export command strings
    bool& (*boolField)(ExportOptionsRecord&);
    int32_t& (*intField)(ExportOptionsRecord&);
    uint32_t& (*uintField)(ExportOptionsRecord&);
    float& (*floatField)(ExportOptionsRecord&);
    std::string& (*stringField)(ExportOptionsRecord&);
    // Written to the text form only when it differs from the default, so files written before
    // the option existed keep their bytes.
    bool writtenWhenSet;
};

// Every keyed field, in text-form order (the three post-export strings first).
std::span<const OptionField> OptionFields();

// Component masks of vectors that never carry w (bit 7 forced on) and of those that may.
constexpr int32_t kNoWMask = 0x80;
constexpr int32_t kComponentBits = 0x0F;
