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
    return r.psVcOptUVW[I].eType;
}
template <int I>
int32_t& UvwEnable(R& r) {
    return r.psVcOptUVW[I].nEnable;
}

#define MW_UVW(I)                                                           \
    Int("psVcOptUVW[" #I "].eType", UvwType<I>, 1),                         \
        Int("psVcOptUVW[" #I "].nEnable", UvwEnable<I>, 0x83)

constexpr auto kFields = std::to_array<OptionField>({
    PostString("sClPostTarget", [](R& r) -> std::string& { return r.sClPostTarget; }),
    PostString("sClPostArgs", [](R& r) -> std::string& { return r.sClPostArgs; }),
    PostString("sClPostCWD", [](R& r) -> std::string& { return r.sClPostCWD; }),
    Bool("bFixedPoint", [](R& r) -> bool& { return r.bFixedPoint; }, false),
    Bool("bFlipTextureV", [](R& r) -> bool& { return r.bFlipTextureV; }, false),
    Bool("bIndexed", [](R& r) -> bool& { return r.bIndexed; }, true),
    Bool("bUnpackMatrix", [](R& r) -> bool& { return r.bUnpackMatrix; }, false),
    Bool("bInterleaved", [](R& r) -> bool& { return r.bInterleaved; }, true),
    Bool("bSortVtx", [](R& r) -> bool& { return r.bSortVtx; }, false),
    Bool("bTangentSpace", [](R& r) -> bool& { return r.bTangentSpace; }, false),
    Int("cS", [](R& r) -> int32_t& { return r.cS; }, 2),
    Int("dwBoneLimit", [](R& r) -> int32_t& { return r.dwBoneLimit; }, 9),
    Int("ePrimType", [](R& r) -> int32_t& { return r.ePrimType; }, 0),
    Int("eTriSort", [](R& r) -> int32_t& { return r.eTriSort; }, 0),
    Bool("exportBoneGeometry", [](R& r) -> bool& { return r.exportBoneGeometry; }, false),
    Bool("exportControllers", [](R& r) -> bool& { return r.exportControllers; }, false),
    Bool("bIndexAnimation", [](R& r) -> bool& { return r.bIndexAnimation; }, false),
    Bool("exportGeom", [](R& r) -> bool& { return r.exportGeom; }, true),
    Bool("exportMatrices", [](R& r) -> bool& { return r.exportMatrices; }, false),
    Bool("exportMappingChannel", [](R& r) -> bool& { return r.exportMappingChannel; }, true),
    Bool("exportMaterials", [](R& r) -> bool& { return r.exportMaterials; }, true),
    Bool("exportNormals", [](R& r) -> bool& { return r.exportNormals; }, true),
    Bool("exportObjectSpace", [](R& r) -> bool& { return r.exportObjectSpace; }, true),
    Bool("exportSkin", [](R& r) -> bool& { return r.exportSkin; }, false),
    Bool("exportSplines", [](R& r) -> bool& { return r.exportSplines; }, false),
    Bool("exportVertexColor", [](R& r) -> bool& { return r.exportVertexColor; }, false),
    Float("fTangentSpaceVtxSplit", [](R& r) -> float& { return r.fTangentSpaceVtxSplit; }, 0.0f),
    Bool("bAlignData", [](R& r) -> bool& { return r.bAlignData; }, true),
    UInt("uiPadDataTo", [](R& r) -> uint32_t& { return r.uiPadDataTo; }, 4),
    MW_UVW(0), MW_UVW(1), MW_UVW(2), MW_UVW(3), MW_UVW(4), MW_UVW(5), MW_UVW(6), MW_UVW(7),
    Int("staticFrame", [](R& r) -> int32_t& { return r.staticFrame; }, 0),
    Int("sVcOptBin.eType", [](R& r) -> int32_t& { return r.sVcOptBin.eType; }, 1),
    Int("sVcOptBin.nEnable", [](R& r) -> int32_t& { return r.sVcOptBin.nEnable; }, 0x87),
    Int("sVcOptBoneInd.eType", [](R& r) -> int32_t& { return r.sVcOptBoneInd.eType; }, 10),
    Int("sVcOptBoneInd.nEnable", [](R& r) -> int32_t& { return r.sVcOptBoneInd.nEnable; }, 0x0F),
    Int("sVcOptBoneWt.eType", [](R& r) -> int32_t& { return r.sVcOptBoneWt.eType; }, 1),
    Int("sVcOptBoneWt.nEnable", [](R& r) -> int32_t& { return r.sVcOptBoneWt.nEnable; }, 0x0F),
    Int("sVcOptCol.eType", [](R& r) -> int32_t& { return r.sVcOptCol.eType; }, 5),
    Int("sVcOptCol.nEnable", [](R& r) -> int32_t& { return r.sVcOptCol.nEnable; }, 0x0F),
    Int("sVcOptNor.eType", [](R& r) -> int32_t& { return r.sVcOptNor.eType; }, 1),
    Int("sVcOptNor.nEnable", [](R& r) -> int32_t& { return r.sVcOptNor.nEnable; }, 0x87),
    Int("sVcOptPos.eType", [](R& r) -> int32_t& { return r.sVcOptPos.eType; }, 1),
    Int("sVcOptPos.nEnable", [](R& r) -> int32_t& { return r.sVcOptPos.nEnable; }, 0x87),
    Int("sVcOptTan.eType", [](R& r) -> int32_t& { return r.sVcOptTan.eType; }, 1),
    Int("sVcOptTan.nEnable", [](R& r) -> int32_t& { return r.sVcOptTan.nEnable; }, 0x87),
    WrittenWhenSet(Int("frameRate", [](R& r) -> int32_t& { return r.frameRate; }, 0)),
    WrittenWhenSet(Bool("trimInfluences", [](R& r) -> bool& { return r.trimInfluences; }, false)),
});

#undef MW_UVW

}  // namespace

std::span<const OptionField> OptionFields() { return kFields; }
