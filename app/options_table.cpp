#include "app/options_table.h"

#include <array>

namespace {

using R = ExportOptionsRecord;

constexpr OptionField Bool(const char* key, bool& (*field)(R&), bool defaultValue) {
    return {key, OptionType::Bool, defaultValue ? 1.0 : 0.0, false, field, nullptr, nullptr, nullptr, nullptr, false};
}
constexpr OptionField Int(const char* key, int32_t& (*field)(R&), int32_t defaultValue) {
    return {key, OptionType::Int, double(defaultValue), false, nullptr, field, nullptr, nullptr, nullptr, false};
}
constexpr OptionField UInt(const char* key, uint32_t& (*field)(R&), uint32_t defaultValue) {
    return {key, OptionType::UInt, double(defaultValue), false, nullptr, nullptr, field, nullptr, nullptr, false};
}
constexpr OptionField Float(const char* key, float& (*field)(R&), float defaultValue) {
    return {key, OptionType::Float, double(defaultValue), false, nullptr, nullptr, nullptr, field, nullptr, false};
}
template <typename T>
constexpr OptionField WrittenWhenSet(T field) {
    field.writtenWhenSet = true;
    return field;
}
constexpr OptionField PostString(const char* key, std::string& (*field)(R&)) {
    return {key, OptionType::String, 0.0, true, nullptr, nullptr, nullptr, nullptr, field, false};
}

template <int I>
int32_t& UvwType(R& r) {
    return r.uvwFormats[I].type;
}
template <int I>
int32_t& UvwEnable(R& r) {
    return r.uvwFormats[I].enableMask;
}

#define MW_UVW(I)                                                           \
    Int("psVcOptUVW[" #I "].eType", UvwType<I>, 1),                         \
        Int("psVcOptUVW[" #I "].nEnable", UvwEnable<I>, 0x83)

constexpr auto kFields = std::to_array<OptionField>({
    PostString("sClPostTarget", [](R& r) -> std::string& { return r.postExportCommand; }),
    PostString("sClPostArgs", [](R& r) -> std::string& { return r.postExportArguments; }),
    PostString("sClPostCWD", [](R& r) -> std::string& { return r.postExportDirectory; }),
    Bool("bFixedPoint", [](R& r) -> bool& { return r.fixedPoint; }, false),
    Bool("bFlipTextureV", [](R& r) -> bool& { return r.flipTextureV; }, false),
    Bool("bIndexed", [](R& r) -> bool& { return r.indexed; }, true),
    Bool("bUnpackMatrix", [](R& r) -> bool& { return r.unpackMatrix; }, false),
    Bool("bInterleaved", [](R& r) -> bool& { return r.interleaved; }, true),
    Bool("bSortVtx", [](R& r) -> bool& { return r.sortVertices; }, false),
    Bool("bTangentSpace", [](R& r) -> bool& { return r.tangentSpace; }, false),
    Int("cS", [](R& r) -> int32_t& { return r.coordinateSystem; }, 2),
    Int("dwBoneLimit", [](R& r) -> int32_t& { return r.boneLimit; }, 9),
    Int("ePrimType", [](R& r) -> int32_t& { return r.primitiveType; }, 0),
    Int("eTriSort", [](R& r) -> int32_t& { return r.triangleSort; }, 0),
    Bool("exportBoneGeometry", [](R& r) -> bool& { return r.exportBoneGeometry; }, false),
    Bool("exportControllers", [](R& r) -> bool& { return r.exportControllers; }, false),
    Bool("bIndexAnimation", [](R& r) -> bool& { return r.indexAnimation; }, false),
    Bool("exportGeom", [](R& r) -> bool& { return r.exportGeometry; }, true),
    Bool("exportMatrices", [](R& r) -> bool& { return r.exportMatrices; }, false),
    Bool("exportMappingChannel", [](R& r) -> bool& { return r.exportMappingChannels; }, true),
    Bool("exportMaterials", [](R& r) -> bool& { return r.exportMaterials; }, true),
    Bool("exportNormals", [](R& r) -> bool& { return r.exportNormals; }, true),
    Bool("exportObjectSpace", [](R& r) -> bool& { return r.exportObjectSpace; }, true),
    Bool("exportSkin", [](R& r) -> bool& { return r.exportSkin; }, false),
    Bool("exportSplines", [](R& r) -> bool& { return r.exportSplines; }, false),
    Bool("exportVertexColor", [](R& r) -> bool& { return r.exportVertexColor; }, false),
    Float("fTangentSpaceVtxSplit", [](R& r) -> float& { return r.tangentSpaceVertexSplit; }, 0.0f),
    Bool("bAlignData", [](R& r) -> bool& { return r.alignData; }, true),
    UInt("uiPadDataTo", [](R& r) -> uint32_t& { return r.padDataTo; }, 4),
    MW_UVW(0), MW_UVW(1), MW_UVW(2), MW_UVW(3), MW_UVW(4), MW_UVW(5), MW_UVW(6), MW_UVW(7),
    Int("staticFrame", [](R& r) -> int32_t& { return r.staticFrame; }, 0),
    Int("sVcOptBin.eType", [](R& r) -> int32_t& { return r.binormalFormat.type; }, 1),
    Int("sVcOptBin.nEnable", [](R& r) -> int32_t& { return r.binormalFormat.enableMask; }, 0x87),
    Int("sVcOptBoneInd.eType", [](R& r) -> int32_t& { return r.boneIndexFormat.type; }, 10),
    Int("sVcOptBoneInd.nEnable", [](R& r) -> int32_t& { return r.boneIndexFormat.enableMask; }, 0x0F),
    Int("sVcOptBoneWt.eType", [](R& r) -> int32_t& { return r.boneWeightFormat.type; }, 1),
    Int("sVcOptBoneWt.nEnable", [](R& r) -> int32_t& { return r.boneWeightFormat.enableMask; }, 0x0F),
    Int("sVcOptCol.eType", [](R& r) -> int32_t& { return r.colourFormat.type; }, 5),
    Int("sVcOptCol.nEnable", [](R& r) -> int32_t& { return r.colourFormat.enableMask; }, 0x0F),
    Int("sVcOptNor.eType", [](R& r) -> int32_t& { return r.normalFormat.type; }, 1),
    Int("sVcOptNor.nEnable", [](R& r) -> int32_t& { return r.normalFormat.enableMask; }, 0x87),
    Int("sVcOptPos.eType", [](R& r) -> int32_t& { return r.positionFormat.type; }, 1),
    Int("sVcOptPos.nEnable", [](R& r) -> int32_t& { return r.positionFormat.enableMask; }, 0x87),
    Int("sVcOptTan.eType", [](R& r) -> int32_t& { return r.tangentFormat.type; }, 1),
    Int("sVcOptTan.nEnable", [](R& r) -> int32_t& { return r.tangentFormat.enableMask; }, 0x87),
    WrittenWhenSet(Int("frameRate", [](R& r) -> int32_t& { return r.frameRate; }, 0)),
    WrittenWhenSet(Bool("trimInfluences", [](R& r) -> bool& { return r.trimInfluences; }, false)),
});

#undef MW_UVW

}  // namespace

std::span<const OptionField> OptionFields() { return kFields; }
