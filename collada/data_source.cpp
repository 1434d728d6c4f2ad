/*
 * Turns the text and attributes of data elements into vectors and counts, then reads those vectors
 * back as records and matrices. Text is parsed first, and a count attribute applied later
 * overrides the number of parsed values. Once the elements are loaded, resolve() links an accessor
 * to its array and an input to its source through the registry. A reader then goes from input to
 * source to accessor, whose fetch() turns a record number into array positions. Failed lookups
 * give null, zero or nullopt.
 */
#include "collada/data_source.h"

#include <algorithm>
#include <cstdint>

#include "collada/text_parse.h"

bool CEl_Array::setAttribute(const char* name, const char* value) {
    if (CEl_Base::setAttribute(name, value)) return true;
    if (name && value && equalsNoCase(name, "count")) {
        // Replaces the count that setText() stored, so it must run after the text. With six parsed
        // numbers and a count of 4, value(4) reads as 0 although a fifth number exists.
        valueCount_ = parseLeadingInt(value);
        return true;
    }
    return false;
}

bool CEl_Index_List::setText(const char* text) {
    values_ = parseIntList(text);
    return true;
}

std::vector<int32_t> takeIndexList(CEl_Base& child) {
    if (auto* list = dynamic_cast<CEl_Index_List*>(&child)) return list->takeValues();
    std::vector<int32_t> values = parseIntList(child.getText());
    // The numbers are already copied into the vector, so the text can go; releasing it before the
    // parse would leave nothing to read.
    child.releaseText();
    return values;
}

bool CEl_Float_Array::setText(const char* text) {
    values_ = parseFloatList(text);
    // The size is clamped before it is narrowed, so a huge list cannot wrap to a negative count.
    valueCount_ = static_cast<int32_t>(std::min<size_t>(values_.size(), INT32_MAX));
    return true;
}

void CEl_Float_Array::setValues(std::vector<float> values) {
    values_ = std::move(values);
    valueCount_ = static_cast<int32_t>(std::min<size_t>(values_.size(), INT32_MAX));
}

float CEl_Float_Array::value(int64_t i) const {
    // The count attribute may claim more values than the text holds: those read as 0.
    if (i < 0 || i >= valueCount_ || static_cast<uint64_t>(i) >= values_.size()) return 0;
    return values_[static_cast<size_t>(i)];
}

bool CEl_Name_Array::setText(const char* text) {
    items_ = parseNameList(text);
    valueCount_ = static_cast<int32_t>(std::min<size_t>(items_.size(), INT32_MAX));
    return true;
}

const char* CEl_Name_Array::item(int64_t i) const {
    // Both limits are needed: the count may be below the number of parsed names or above it.
    if (i < 0 || i >= valueCount_ || static_cast<uint64_t>(i) >= items_.size()) return nullptr;
    return items_[static_cast<size_t>(i)].c_str();
}

bool CEl_Source::addChild(CEl_Base* child) {
    if (!child) return false;
    if (child->typeId() == TypeAccessor) accessor_ = static_cast<CEl_Accessor*>(child);
    return true;
}

bool CEl_Param::setAttribute(const char* name, const char* value) {
    if (CEl_Base::setAttribute(name, value)) return true;
    if (name && value && equalsNoCase(name, "ref")) {
        ref_ = value;
        return true;
    }
    return false;
}

bool CEl_Accessor::setAttribute(const char* name, const char* value) {
    if (CEl_Base::setAttribute(name, value)) return true;
    if (!name || !value) return false;
    if (equalsNoCase(name, "count")) {
        count_ = parseLeadingInt(value);
    } else if (equalsNoCase(name, "stride")) {
        stride_ = parseLeadingInt(value);
    } else if (equalsNoCase(name, "offset")) {
        offset_ = parseLeadingInt(value);
    } else if (equalsNoCase(name, "source")) {
        source_ = value;
    } else {
        return false;
    }
    return true;
}

bool CEl_Accessor::addChild(CEl_Base* child) {
    if (!child || child->typeId() != TypeParam) return false;
    appendChild(child);
    // The name is read here, so the param needs its attributes before it is added. An unnamed
    // param still takes up a column: X, unnamed, Z gives columns 0 and 2 and a parameter count of
    // 3.
    if (child->getName() && namedColumns_.size() < kMaxFetchValues) namedColumns_.push_back(parameterCount_);
    ++parameterCount_;
    return true;
}

bool CEl_Accessor::resolve(CElementRegistry* registry) {
    if (!registry) return false;
    array_ = registry->find(source(), MatchId, ListDataArrays);
    arrayValueCount_ = 0;
    const int32_t type = array_ ? array_->typeId() : 0;
    if (type == TypeFloatArray || type == TypeNameArray || type == TypeIdrefArray) {
        // This is a snapshot, so the array must have its text and count before the accessor is
        // resolved. Another array type keeps 0 here but still counts as resolved.
        arrayValueCount_ = static_cast<CEl_Array*>(array_)->valueCount();
    }
    return array_ != nullptr;
}

// A record starts at offset + recordIndex * stride. With offset 1, stride 3 and named columns 0
// and 2, record 2 starts at 7 and reads positions 7 and 9.
int CEl_Accessor::fetch(int64_t recordIndex, float* out, int maxValues) const {
    if (!array_ || array_->typeId() != TypeFloatArray || maxValues <= 0 || !out) return 0;
    if (recordIndex < 0 || recordIndex >= count_) return 0;
    const auto* values = static_cast<const CEl_Float_Array*>(array_);
    // 64-bit arithmetic: offset and stride come from the file.
    const int64_t base = static_cast<int64_t>(offset_) + recordIndex * static_cast<int64_t>(stride_);
    const size_t wanted = static_cast<size_t>(std::min(maxValues, kMaxFetchValues));
    int written = 0;
    for (size_t k = 0; k < namedColumns_.size() && k < wanted; ++k) {
        // Columns only grow, so the first one past the values ends the record.
        const int64_t j = base + namedColumns_[k];
        // Gives a short record instead of padding it: if the array count is 9 in that example,
        // position 7 is written, 9 stops the loop and the result is 1.
        if (j < 0 || j >= arrayValueCount_) break;
        out[written++] = values->value(j);
    }
    return written;
}

namespace {

// The code is stored in the row because table order differs from code order: TEXTANGENT (20)
// stands before TEXBINORMAL (18).
struct SemanticRow {
    const char* name;
    int32_t code;
    bool supported;
};

// Searched in this order; the first match wins.
constexpr SemanticRow kSemantics[] = {
    {"BINORMAL", SemanticBinormal, false},
    {"COLOR", SemanticColor, true},
    {"CONTINUITY", SemanticContinuity, false},
    {"IMAGE", SemanticImage, false},
    {"INPUT", SemanticInput, true},
    {"IN_TANGENT", SemanticInTangent, true},
    {"INTERPOLATION", SemanticInterpolation, true},
    {"INV_BIND_MATRIX", SemanticInvBindMatrix, true},
    {"JOINT", SemanticJoint, true},
    {"LINEAR_STEPS", SemanticLinearSteps, false},
    {"MORPH_TARGET", SemanticMorphTarget, false},
    {"MORPH_WEIGHT", SemanticMorphWeight, false},
    {"NORMAL", SemanticNormal, true},
    {"OUTPUT", SemanticOutput, true},
    {"OUT_TANGENT", SemanticOutTangent, true},
    {"POSITION", SemanticPosition, true},
    {"TANGENT", SemanticTangent, false},
    {"TEXTANGENT", SemanticTexTangent, false},
    {"TEXBINORMAL", SemanticTexBinormal, false},
    {"TEXCOORD", SemanticTexCoord, true},
    {"UV", SemanticUV, true},
    {"VERTEX", SemanticVertex, true},
    {"WEIGHT", SemanticWeight, true},
};

}  // namespace

bool CEl_Input::setAttribute(const char* name, const char* value) {
    if (CEl_Base::setAttribute(name, value)) return true;
    if (!name || !value) return false;
    if (equalsNoCase(name, "source")) {
        source_ = value;
    } else if (equalsNoCase(name, "semantic")) {
        for (const SemanticRow& row : kSemantics) {
            if (equalsNoCase(row.name, value)) {
                // BINORMAL, for example, stores SemanticUnsupported and returns false, so the
                // caller sees a refusal although the field has changed.
                semantic_ = row.supported ? row.code : SemanticUnsupported;
                return row.supported;
            }
        }
        return true;  // unknown names leave the code unchanged
    } else if (equalsNoCase(name, "set")) {
        set_ = parseLeadingInt(value);
    } else if (equalsNoCase(name, "offset")) {
        offset_ = parseLeadingInt(value);
    } else {
        return false;
    }
    return true;
}

bool CEl_Input::resolve(CElementRegistry* registry) {
    if (!registry) return false;
    resolved_ = registry->find(source(), MatchId, ListSourcesAndVertices);
    return resolved_ != nullptr;
}

CEl_Accessor* CEl_Input::accessor() const {
    // The link may also be a vertices element, which has no accessor to give; the type test must
    // come before the cast.
    if (!resolved_ || resolved_->typeId() != TypeSource) return nullptr;
    return static_cast<CEl_Source*>(resolved_)->accessor();
}

// The caller must supply 16 readable values. Swapping rows and columns moves values[3], [7] and
// [11], the translation, to m[12], m[13] and m[14].
zum::Matrix matrixFromColladaValues(const float* values) {
    zum::Matrix m{};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) m[static_cast<size_t>(4 * i + j)] = values[4 * j + i];
    }
    return m;
}

std::optional<zum::Matrix> readMatrix(const CEl_Base* array, int64_t start) {
    if (!array || array->typeId() != TypeFloatArray || start < 0) return std::nullopt;
    const auto* values = static_cast<const CEl_Float_Array*>(array);
    // The last index needed is start + 15, so start 16 requires a count of at least 32.
    if (start + 15 >= values->valueCount()) return std::nullopt;
    float raw[16];
    for (int k = 0; k < 16; ++k) raw[k] = values->value(start + k);
    return matrixFromColladaValues(raw);
}
