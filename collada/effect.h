// Effects and their parts: the common profile's shading technique with its colours, textures
// and scalars, the parameter declarations (newparam, setparam) with samplers and surfaces, and
// the texture references that lead from a technique to an image file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "collada/element.h"

class CEl_Image;
class CEl_NewParam;
class CEl_Profile_GLSL;

// Wrap words: "clamp" 1, "wrap" 2, anything else 0 (case ignored). Filter words: "linear" 1,
// "nearest" 2, anything else 0.
int32_t samplerWrapValue(const char* word);
int32_t samplerFilterValue(const char* word);
// Effect-file keywords of those values: wrap 1 "CLAMP", 2 "REPEAT"; filter 1 "LINEAR",
// 2 "NEAREST"; everything else "NONE".
const char* samplerWrapKeyword(int32_t value);
const char* samplerFilterKeyword(int32_t value);

// sampler2D: its source text (a newparam sid) resolved document-wide, wrap modes (default
// "wrap") and filters (default none).
class CEl_Sampler2D : public CEl_Base {
public:
    CEl_Sampler2D() : CEl_Base(TypeSampler2D) {}
    bool addChild(CEl_Base* child) override;
    // Looks the source text up (id, name or sid) among all elements; the link is kept only
    // when it is a parameter declaration.
    bool resolve(CElementRegistry* registry) override;

    const char* sourceText() const { return source_ ? source_->c_str() : nullptr; }
    CEl_NewParam* source() const { return resolvedSource_; }
    int32_t wrapS = 2;
    int32_t wrapT = 2;
    int32_t minFilter = 0;
    int32_t magFilter = 0;
    int32_t mipFilter = 0;

private:
    std::optional<std::string> source_;
    CEl_NewParam* resolvedSource_ = nullptr;
};

// surface: the text of its init_from child, resolved document-wide to an image.
class CEl_Surface : public CEl_Base {
public:
    CEl_Surface() : CEl_Base(TypeSurface) {}
    bool addChild(CEl_Base* child) override;
    bool resolve(CElementRegistry* registry) override;

    const char* initFrom() const { return initFrom_ ? initFrom_->c_str() : nullptr; }
    CEl_Image* image() const { return image_; }

private:
    std::optional<std::string> initFrom_;
    CEl_Image* image_ = nullptr;
};

// Kind of the parsed values of a typed value element.
enum class ParamValueKind : int32_t { None, Bool, Int, Float };

// newparam (and, through CEl_SetParam, setparam): a sampler, a surface, a semantic and one
// typed value with its comma-joined text and its GLSL constructor text.
class CEl_NewParam : public CEl_Base {
public:
    explicit CEl_NewParam(int32_t typeId = TypeNewParam) : CEl_Base(typeId) {}
    // Accepts sampler2D, surface, semantic and the typed value elements (float ... float4x4,
    // int ... int4, bool ... bool4); refuses the rest.
    bool addChild(CEl_Base* child) override;

    CEl_Sampler2D* sampler() const { return sampler_; }
    CEl_Surface* surface() const { return surface_; }
    const char* semantic() const { return semantic_ ? semantic_->c_str() : nullptr; }
    int32_t valueType() const { return valueType_; }  // type id of the value child, 0 = none
    ParamValueKind valueKind() const { return valueKind_; }
    size_t valueCount() const { return valueCount_; }
    bool isMatrix() const { return matrix_; }
    const std::vector<float>& floats() const { return floats_; }
    const std::vector<int32_t>& ints() const { return ints_; }  // ints and Booleans (0 / 1)
    // Null without a value child.
    const char* valuesText() const { return valueType_ ? valuesText_.c_str() : nullptr; }
    const char* constructorText() const { return valueType_ ? constructorText_.c_str() : nullptr; }
    // The effect-file type name for the value kind and count ("FLOAT3", "FLOAT4X4", ...) or
    // null when there is none.
    const char* zefType() const;

private:
    void setValue(const CEl_Base& child);

    CEl_Sampler2D* sampler_ = nullptr;
    CEl_Surface* surface_ = nullptr;
    std::optional<std::string> semantic_;
    int32_t valueType_ = 0;
    ParamValueKind valueKind_ = ParamValueKind::None;
    size_t valueCount_ = 0;
    bool matrix_ = false;
    std::vector<float> floats_;
    std::vector<int32_t> ints_;
    std::string valuesText_;
    std::string constructorText_;
};

// setparam: a newparam that names the parameter it overrides through `ref`.
class CEl_SetParam : public CEl_NewParam {
public:
    CEl_SetParam() : CEl_NewParam(TypeSetParam) {}
    bool setAttribute(const char* name, const char* value) override;
    const char* ref() const { return ref_ ? ref_->c_str() : nullptr; }

private:
    std::optional<std::string> ref_;
};

// The values text of a value element: tokens split at whitespace, each followed by a comma
// when whitespace follows it ("1 2 3" -> "1,2,3", "1 2 3\n" -> "1,2,3,").
std::string valuesTextOf(const char* text);
// The GLSL constructor name of a value element type ("vec3(" for float3), or null.
const char* glslConstructorName(int32_t valueType);

// texture: `texture` names a newparam (sampler2D -> newparam with a surface -> image) or an
// image directly; `texcoord` names the texture-coordinate set.
class CEl_Texture : public CEl_Base {
public:
    CEl_Texture() : CEl_Base(TypeTexture) {}
    bool setAttribute(const char* name, const char* value) override;
    bool resolve(CElementRegistry* registry) override;

    const char* textureAttribute() const { return texture_ ? texture_->c_str() : nullptr; }
    const char* texcoord() const { return texcoord_ ? texcoord_->c_str() : nullptr; }
    CEl_Sampler2D* sampler() const { return sampler_; }
    CEl_Surface* surface() const { return surface_; }
    CEl_Image* image() const { return image_; }

private:
    std::optional<std::string> texture_;
    std::optional<std::string> texcoord_;
    CEl_Sampler2D* sampler_ = nullptr;
    CEl_Surface* surface_ = nullptr;
    CEl_Image* image_ = nullptr;
};

enum ColourContent : int32_t { ContentNone = 0, ContentParam = 16, ContentColour = 32, ContentTexture = 64, ContentValue = 128 };
enum OpaqueMode : int32_t { OpaqueAOne = 0, OpaqueRgbZero = 1 };

// ambient (outside lights), diffuse, emission, specular, reflective, transparent: a colour, a
// texture or a parameter reference, plus the `opaque` mode of transparent.
class CEl_ColorOrTexture : public CEl_Base {
public:
    explicit CEl_ColorOrTexture(int32_t typeId) : CEl_Base(typeId) {}
    // Only `opaque` ("a_one" 0, "rgb_zero" 1, case ignored) is stored.
    bool setAttribute(const char* name, const char* value) override;
    // param -> content 16; color with exactly 4 values -> RGBA, content 32 (other counts are
    // accepted and change nothing); texture -> content 64.
    bool addChild(CEl_Base* child) override;

    int32_t content() const { return content_; }
    int32_t opaqueMode() const { return opaque_; }
    const std::array<float, 4>& colour() const { return colour_; }
    CEl_Texture* texture() const { return texture_; }
    // The image file name reached through the texture, or null.
    const char* textureFileName() const;
    // RGB of the colour; `fileName` the texture's file name (untouched without one). True
    // when a file name was found.
    bool colourAndTexture(std::array<float, 3>& rgb, std::string& fileName) const;

private:
    int32_t content_ = ContentNone;
    int32_t opaque_ = OpaqueAOne;
    CEl_Texture* texture_ = nullptr;
    std::array<float, 4> colour_{1, 1, 1, 1};
};

// reflectivity, transparency, index_of_refraction, shininess: one float or a parameter.
class CEl_FloatParam : public CEl_Base {
public:
    explicit CEl_FloatParam(int32_t typeId) : CEl_Base(typeId) {}
    bool addChild(CEl_Base* child) override;
    int32_t content() const { return content_; }
    float value() const { return value_; }

private:
    int32_t content_ = ContentNone;
    float value_ = 0;
};

// lambert (and, through CEl_Phong, phong and blinn): the shading parameters by kind.
class CEl_Lambert : public CEl_Base {
public:
    explicit CEl_Lambert(int32_t typeId = TypeLambert) : CEl_Base(typeId) {}
    bool addChild(CEl_Base* child) override;

    CEl_ColorOrTexture* emission = nullptr;
    CEl_ColorOrTexture* ambient = nullptr;
    CEl_ColorOrTexture* diffuse = nullptr;
    CEl_ColorOrTexture* reflective = nullptr;
    CEl_ColorOrTexture* transparent = nullptr;
    CEl_FloatParam* reflectivity = nullptr;
    CEl_FloatParam* transparency = nullptr;
    CEl_FloatParam* indexOfRefraction = nullptr;
    // phong and blinn only.
    CEl_ColorOrTexture* specular = nullptr;
    CEl_FloatParam* shininess = nullptr;

protected:
    bool keepCommon(CEl_Base* child);
};

class CEl_Phong : public CEl_Lambert {
public:
    explicit CEl_Phong(int32_t typeId) : CEl_Lambert(typeId) {}
    bool addChild(CEl_Base* child) override;
};

// profile_COMMON: its (last) shading technique; newparam and image children (also those of its
// transparent technique) are accepted, not kept.
class CEl_Profile_COMMON : public CEl_Base {
public:
    CEl_Profile_COMMON() : CEl_Base(TypeProfileCommon) {}
    bool addChild(CEl_Base* child) override;
    CEl_Lambert* technique() const { return technique_; }

private:
    CEl_Lambert* technique_ = nullptr;
};

// effect: its common profile and its GLSL profile; image and newparam children are accepted, not
// kept (found through the registry); any other child is refused.
class CEl_Effect : public CEl_Base {
public:
    CEl_Effect() : CEl_Base(TypeEffect) {}
    bool addChild(CEl_Base* child) override;
    CEl_Profile_COMMON* profileCommon() const { return common_; }
    CEl_Profile_GLSL* profileGlsl() const;  // defined with CEl_Profile_GLSL (glsl.cpp)

private:
    CEl_Profile_COMMON* common_ = nullptr;
    CEl_Base* glsl_ = nullptr;  // the GLSL profile, once added
};
