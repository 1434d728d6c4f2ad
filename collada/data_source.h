// Data sources: the arrays that hold a document's bulk numbers and names, the accessors that
// read them as records, and the inputs that bind a source to a meaning and an index offset.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "collada/element.h"
#include "scenelib/math.h"

// p, vcount and v: an index list parsed as its text is read, so the text itself is never kept.
class CEl_Index_List : public CEl_Base {
public:
    explicit CEl_Index_List(int32_t typeId) : CEl_Base(typeId) {}
    bool setText(const char* text) override;
    // The values of the text, read as the text arrived (see ListTextReader); stands for
    // setText().
    void setValues(std::vector<int32_t> values) { values_ = std::move(values); }
    // Hands the parsed values over; the element keeps none afterwards.
    std::vector<int32_t> takeValues() { return std::move(values_); }

private:
    std::vector<int32_t> values_;
};

// The indices of a p, vcount or v child, taken from it: the parsed values of an index list,
// or the parsed text of a plain element (whose text is then dropped).
std::vector<int32_t> takeIndexList(CEl_Base& child);

// float_array, name_array, idref_array. The value count is the number of tokens in the text,
// or the `count` attribute when it is given (attributes are applied after the text). Reads
// stay within the values actually parsed, whatever the count says.
class CEl_Array : public CEl_Base {
public:
    using CEl_Base::CEl_Base;
    bool setAttribute(const char* name, const char* value) override;
    int32_t valueCount() const { return valueCount_; }
    // Values actually present: the value count, but never more than the text held. Use it to
    // size anything allocated from an array.
    virtual int32_t presentCount() const = 0;

protected:
    int32_t valueCount_ = 0;
};

class CEl_Float_Array : public CEl_Array {
public:
    CEl_Float_Array() : CEl_Array(TypeFloatArray) {}
    bool setText(const char* text) override;
    // The values of the text, read as the text arrived; stands for setText().
    void setValues(std::vector<float> values);
    // The value at i when i is below the value count and was parsed, else 0.
    float value(int64_t i) const;
    const std::vector<float>& values() const { return values_; }
    int32_t presentCount() const override {
        return std::min<int32_t>(valueCount_, static_cast<int32_t>(std::min<size_t>(values_.size(), INT32_MAX)));
    }

private:
    std::vector<float> values_;
};

// name_array (41) and idref_array (40).
class CEl_Name_Array : public CEl_Array {
public:
    explicit CEl_Name_Array(int32_t typeId = TypeNameArray) : CEl_Array(typeId) {}
    bool setText(const char* text) override;
    // The name at i when i is below the value count and was parsed, else null.
    const char* item(int64_t i) const;
    int32_t presentCount() const override {
        return std::min<int32_t>(valueCount_, static_cast<int32_t>(std::min<size_t>(items_.size(), INT32_MAX)));
    }

private:
    std::vector<std::string> items_;
};

class CEl_IDREF_Array : public CEl_Name_Array {
public:
    CEl_IDREF_Array() : CEl_Name_Array(TypeIdrefArray) {}
};

// Keeps the accessor among its children (the last one seen); accepts every child.
class CEl_Source : public CEl_Base {
public:
    CEl_Source() : CEl_Base(TypeSource) {}
    bool addChild(CEl_Base* child) override;
    class CEl_Accessor* accessor() const { return accessor_; }

private:
    class CEl_Accessor* accessor_ = nullptr;
};

// base attributes plus `ref`; whether it has a name decides whether its column is read.
class CEl_Param : public CEl_Base {
public:
    CEl_Param() : CEl_Base(TypeParam) {}
    bool setAttribute(const char* name, const char* value) override;
    const char* ref() const { return ref_ ? ref_->c_str() : nullptr; }

private:
    std::optional<std::string> ref_;
};

class CEl_Accessor : public CEl_Base {
public:
    CEl_Accessor() : CEl_Base(TypeAccessor) {}
    bool setAttribute(const char* name, const char* value) override;
    // Accepts only param children.
    bool addChild(CEl_Base* child) override;
    // Links `source` (ids only) among the data arrays.
    bool resolve(CElementRegistry* registry) override;

    // Reads record `recordIndex` into out[0 .. maxValues-1] (at most kMaxFetchValues): one
    // value per named param, an unnamed param skips its column. Returns the number written (0 when unresolved, not a
    // float array, or the record is not below `count`). Never reads past the parsed values.
    int fetch(int64_t recordIndex, float* out, int maxValues) const;

    CEl_Base* array() const { return array_; }
    const char* source() const { return source_ ? source_->c_str() : nullptr; }
    int32_t stride() const { return stride_; }
    int32_t offset() const { return offset_; }
    int32_t count() const { return count_; }
    int32_t parameterCount() const { return parameterCount_; }
    int32_t arrayValueCount() const { return arrayValueCount_; }

private:
    CEl_Base* array_ = nullptr;
    std::optional<std::string> source_;
    int32_t stride_ = 1;
    int32_t offset_ = 0;
    int32_t count_ = 0;
    int32_t parameterCount_ = 0;
    int32_t arrayValueCount_ = 0;
    // Columns of the first named params: fetch reads these without walking every param, so a
    // file with a huge param list cannot make each read slow.
    std::vector<int32_t> namedColumns_;
};

// The most values one fetch can return.
constexpr int kMaxFetchValues = 16;

enum InputSemantic : int32_t {
    SemanticNone = 0,
    SemanticBinormal = 1,
    SemanticColor = 2,
    SemanticContinuity = 3,
    SemanticImage = 4,
    SemanticInput = 5,
    SemanticInTangent = 6,
    SemanticInterpolation = 7,
    SemanticInvBindMatrix = 8,
    SemanticJoint = 9,
    SemanticLinearSteps = 10,
    SemanticMorphTarget = 11,
    SemanticMorphWeight = 12,
    SemanticNormal = 13,
    SemanticOutput = 14,
    SemanticOutTangent = 15,
    SemanticPosition = 16,
    SemanticTangent = 17,
    SemanticTexBinormal = 18,
    SemanticTexCoord = 19,
    SemanticTexTangent = 20,
    SemanticUV = 21,
    SemanticVertex = 22,
    SemanticWeight = 23,
    SemanticUnsupported = 24,
};

class CEl_Input : public CEl_Base {
public:
    CEl_Input() : CEl_Base(TypeInput) {}
    // source, semantic (an unsupported one stores SemanticUnsupported and returns false),
    // set, offset.
    bool setAttribute(const char* name, const char* value) override;
    // Links `source` (ids only) among sources and vertices.
    bool resolve(CElementRegistry* registry) override;

    CEl_Base* resolvedSource() const { return resolved_; }
    // The resolved source's accessor, when the source is a `source` element.
    CEl_Accessor* accessor() const;
    const char* source() const { return source_ ? source_->c_str() : nullptr; }
    int32_t semantic() const { return semantic_; }
    int32_t set() const { return set_; }
    int32_t offset() const { return offset_; }

private:
    CEl_Base* resolved_ = nullptr;
    std::optional<std::string> source_;
    int32_t semantic_ = SemanticNone;
    int32_t set_ = 0;
    int32_t offset_ = 0;
};

// Reads values start .. start+15 of a float array (COLLADA's row-major text for column
// vectors) transposed into the program's row-vector layout. Nullopt when `array` is not a
// float array or the values do not all lie below its value count.
std::optional<zum::Matrix> readMatrix(const CEl_Base* array, int64_t start);
// The same from 16 parsed values (bind_shape_matrix, node matrix): m(4i+j) = value(4j+i).
zum::Matrix matrixFromColladaValues(const float* values);
