/*
 * Collects effect elements into typed fields as the loader adds children, then follows names from
 * a texture to its image file. Each addChild() picks a field by the child's type code and casts to
 * the matching class, so code and class must agree. Text is read at that moment, so a child needs
 * its text before it is added. Parameter values are kept both as numbers and as GLSL constructor
 * text. CEl_Texture::resolve() later drives the sampler and surface lookups, and the
 * colour-or-texture classes read the image it found.
 */
#include "collada/effect.h"

#include "collada/image.h"
#include "collada/text_parse.h"

// --- Sampler keywords ---------------------------------------------------------------------------

int32_t samplerWrapValue(const char* word) {
    // The numbers must stay in step with samplerWrapKeyword(): "wrap" becomes 2 and is written
    // back as REPEAT, while "mirror" becomes 0 and is written back as NONE.
    if (equalsNoCase(word, "clamp")) return 1;
    if (equalsNoCase(word, "wrap")) return 2;
    return 0;  // none, mirror, border and unknown words
}

// Shares its codes with samplerFilterKeyword(). A combined word such as "linear_mipmap_linear" is
// not split, so it gives 0 rather than 1.
int32_t samplerFilterValue(const char* word) {
    if (equalsNoCase(word, "linear")) return 1;
    if (equalsNoCase(word, "nearest")) return 2;
    return 0;  // none, the mipmap combinations and unknown words
}

const char* samplerWrapKeyword(int32_t value) {
    switch (value) {
        case 1: return "CLAMP";
        case 2: return "REPEAT";
        default: return "NONE";
    }
}

const char* samplerFilterKeyword(int32_t value) {
    switch (value) {
        case 1: return "LINEAR";
        case 2: return "NEAREST";
        default: return "NONE";
    }
}

// --- sampler2D, surface -------------------------------------------------------------------------

bool CEl_Sampler2D::addChild(CEl_Base* child) {
    if (!child) return false;
    const char* text = child->getText();
    switch (child->typeId()) {
        case TypeSamplerSource:
            // A source child without text is accepted but leaves the earlier name in place,
            // whereas a repeated wrap or filter child overwrites its field.
            if (text) source_ = text;
            return true;
        case TypeWrapS: wrapS = samplerWrapValue(text); return true;
        case TypeWrapT: wrapT = samplerWrapValue(text); return true;
        case TypeMinFilter: minFilter = samplerFilterValue(text); return true;
        case TypeMagFilter: magFilter = samplerFilterValue(text); return true;
        case TypeMipFilter: mipFilter = samplerFilterValue(text); return true;
        default: return false;
    }
}

bool CEl_Sampler2D::resolve(CElementRegistry* registry) {
    // Cleared before the lookup, so that a failed second resolve cannot leave a link from the
    // first.
    resolvedSource_ = nullptr;
    if (!registry) return false;
    CEl_Base* found = registry->find(sourceText(), MatchAny, ListAllElements);
    // The search covers all elements and may find another kind. Both accepted codes are cast to
    // CEl_NewParam, so the classes behind them must derive from it.
    if (found && (found->typeId() == TypeNewParam || found->typeId() == TypeSetParam))
        resolvedSource_ = static_cast<CEl_NewParam*>(found);
    return resolvedSource_ != nullptr;
}

bool CEl_Surface::addChild(CEl_Base* child) {
    if (!child || child->typeId() != TypeInitFrom) return false;
    if (child->getText()) initFrom_ = child->getText();
    return true;
}

bool CEl_Surface::resolve(CElementRegistry* registry) {
    image_ = nullptr;
    if (!registry) return false;
    CEl_Base* found = registry->find(initFrom(), MatchAny, ListAllElements);
    // A name that leads to something other than an image counts as unresolved, and image_ stays
    // null.
    if (found && found->typeId() == TypeImage) image_ = static_cast<CEl_Image*>(found);
    return image_ != nullptr;
}

// --- Parameter declarations ---------------------------------------------------------------------

std::string valuesTextOf(const char* text) {
    // Rewrites whitespace-separated values as a GLSL argument list: "1 0", a newline and "0"
    // become "1,0,0". A run of whitespace gives one comma, leading whitespace gives none, and null
    // text gives an empty string.
    std::string out;
    if (!text) return out;
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    const char* p = text;
    while (*p && space(*p)) ++p;
    while (*p) {
        while (*p && !space(*p)) out += *p++;
        if (!*p) break;
        out += ',';
        while (*p && space(*p)) ++p;
    }
    return out;
}

// The opening bracket is part of the name, so setValue() adds just the values and the closing one.
// Null means the type holds no value; CEl_NewParam::addChild() uses that as its test.
const char* glslConstructorName(int32_t valueType) {
    switch (valueType) {
        case TypeFloat: return "float(";
        case TypeFloat2: return "vec2(";
        case TypeFloat3: return "vec3(";
        case TypeFloat4: return "vec4(";
        case TypeFloat2x2: return "mat2(";
        case TypeFloat3x3: return "mat3(";
        case TypeFloat4x4: return "mat4(";
        case TypeInt: return "int(";
        case TypeInt2: return "ivec2(";
        case TypeInt3: return "ivec3(";
        case TypeInt4: return "ivec4(";
        case TypeBool: return "bool(";
        case TypeBool2: return "bvec2(";
        case TypeBool3: return "bvec3(";
        case TypeBool4: return "bvec4(";
        default: return nullptr;
    }
}

namespace {

ParamValueKind KindOfValueType(int32_t type) {
    // These range tests rely on the type codes of a family being consecutive, from the scalar to
    // the widest form. The plain float is tested by itself because its code is not assumed to
    // adjoin the float2 to float4x4 range.
    if (type >= TypeBool && type <= TypeBool4) return ParamValueKind::Bool;
    if (type >= TypeInt && type <= TypeInt4) return ParamValueKind::Int;
    if (type == TypeFloat || (type >= TypeFloat2 && type <= TypeFloat4x4)) return ParamValueKind::Float;
    return ParamValueKind::None;
}

}  // namespace

// The child's type must have a GLSL constructor name, because a null name cannot be made into a
// string below; addChild() checks this before calling. A second value child replaces the first
// completely.
void CEl_NewParam::setValue(const CEl_Base& child) {
    valueType_ = child.typeId();
    valueKind_ = KindOfValueType(valueType_);
    // Remembered because four floats may be a vector or a 2x2 matrix, and the number of values
    // cannot tell them apart.
    matrix_ = valueType_ >= TypeFloat2x2 && valueType_ <= TypeFloat4x4;
    // Both lists are emptied, so a change from float to int cannot leave old numbers beside the
    // new ones.
    floats_.clear();
    ints_.clear();
    const char* text = child.getText();
    if (valueKind_ == ParamValueKind::Float) {
        floats_ = parseFloatList(text);
        valueCount_ = floats_.size();
    } else {
        const bool booleans = valueKind_ == ParamValueKind::Bool;
        forEachToken(text, [&](std::string_view token) {
            // Booleans share the integer list as 1 and 0, so valueKind_ is needed to tell what the
            // numbers mean.
            ints_.push_back(booleans ? (tokenBool(token) ? 1 : 0) : leadingInt(token));
        });
        // The count comes from the text, not from the declared type, and zefType() depends on it.
        valueCount_ = ints_.size();
    }
    valuesText_ = valuesTextOf(text);
    // A float3 holding "1 0 0" becomes "vec3(1,0,0)". The values are copied as written, without
    // going through the parsed floats, so their spelling and precision are kept.
    constructorText_ = std::string(glslConstructorName(valueType_)) + valuesText_ + ")";
}

bool CEl_NewParam::addChild(CEl_Base* child) {
    if (!child) return false;
    const int32_t type = child->typeId();
    if (type == TypeSampler2D) {
        sampler_ = static_cast<CEl_Sampler2D*>(child);
        return true;
    }
    if (type == TypeSurface) {
        surface_ = static_cast<CEl_Surface*>(child);
        return true;
    }
    if (type == TypeSemantic) {
        if (child->getText()) semantic_ = child->getText();
        return true;
    }
    // One table decides both what is accepted and how it is written, so a new value type needs a
    // constructor name and a place in KindOfValueType().
    if (glslConstructorName(type)) {
        setValue(*child);
        return true;
    }
    return false;
}

const char* CEl_NewParam::zefType() const {
    // The name follows the number of parsed values: a float3 whose text holds two numbers is
    // reported as FLOAT2. A count without a name, such as 0 or 5, gives null.
    const size_t n = valueCount_;
    switch (valueKind_) {
        case ParamValueKind::Bool: {
            static const char* const names[] = {"BOOL", "BOOL2", "BOOL3", "BOOL4"};
            return n >= 1 && n <= 4 ? names[n - 1] : nullptr;
        }
        case ParamValueKind::Int: {
            static const char* const names[] = {"INT", "INT2", "INT3", "INT4"};
            return n >= 1 && n <= 4 ? names[n - 1] : nullptr;
        }
        case ParamValueKind::Float:
            switch (n) {
                case 1: return "FLOAT";
                case 2: return "FLOAT2";
                case 3: return "FLOAT3";
                // This is the one count that needs the matrix flag; 9 and 16 floats have just a
                // matrix name.
                case 4: return matrix_ ? "FLOAT2X2" : "FLOAT4";
                case 9: return "FLOAT3X3";
                case 16: return "FLOAT4X4";
                default: return nullptr;
            }
        default: return nullptr;
    }
}

bool CEl_SetParam::setAttribute(const char* name, const char* value) {
    // The base class sees the attribute first, so ref is examined only when the base has not taken
    // it.
    if (CEl_Base::setAttribute(name, value)) return true;
    if (name && value && equalsNoCase(name, "ref")) {
        ref_ = value;
        return true;
    }
    return false;
}

// --- texture --------------------------------------------------------------------------------------

bool CEl_Texture::setAttribute(const char* name, const char* value) {
    if (CEl_Base::setAttribute(name, value)) return true;
    if (!name || !value) return false;
    if (equalsNoCase(name, "texture")) {
        texture_ = value;
    } else if (equalsNoCase(name, "texcoord")) {
        texcoord_ = value;
    } else {
        return false;
    }
    return true;
}

bool CEl_Texture::resolve(CElementRegistry* registry) {
    // All three links are reset first, because the early returns below would otherwise leave
    // results of an earlier call.
    sampler_ = nullptr;
    surface_ = nullptr;
    image_ = nullptr;
    if (!registry) return false;
    CEl_Base* found = registry->find(textureAttribute(), MatchAny, ListAllElements);
    if (!found) return false;
    // The attribute may name an image directly. Then there is no sampler or surface, and both stay
    // null although the call succeeds.
    if (found->typeId() == TypeImage) {
        image_ = static_cast<CEl_Image*>(found);
        return true;
    }
    if (found->typeId() != TypeNewParam && found->typeId() != TypeSetParam) return false;
    // The usual path has two parameters: the texture names one that holds a sampler, and the
    // sampler's source names another that holds a surface, which in turn names the image.
    sampler_ = static_cast<CEl_NewParam*>(found)->sampler();
    if (!sampler_) return false;
    // Resolved here instead of relying on an earlier pass, so the result does not depend on the
    // order in which elements are resolved. source() must not be read before this.
    sampler_->resolve(registry);
    CEl_NewParam* source = sampler_->source();
    surface_ = source ? source->surface() : nullptr;
    // On failure the links found so far remain: sampler_ may be set while surface_ is null, so a
    // caller must test the link it needs.
    if (!surface_) return false;
    surface_->resolve(registry);
    image_ = surface_->image();
    return image_ != nullptr;
}

// --- Colour or texture, float parameters ------------------------------------------------------------

bool CEl_ColorOrTexture::setAttribute(const char* name, const char* value) {
    // Unlike the other setAttribute() methods here, this one does not ask the base class, so any
    // name but opaque is refused. An unknown opaque value is refused too and keeps the current
    // mode.
    if (!name || !value || !equalsNoCase(name, "opaque")) return false;
    if (equalsNoCase(value, "a_one")) {
        opaque_ = OpaqueAOne;
    } else if (equalsNoCase(value, "rgb_zero")) {
        opaque_ = OpaqueRgbZero;
    } else {
        return false;
    }
    return true;
}

bool CEl_ColorOrTexture::addChild(CEl_Base* child) {
    if (!child) return false;
    switch (child->typeId()) {
        case TypeParam: content_ = ContentParam; return true;
        case TypeColor: {
            const std::vector<float> values = parseFloatList(child->getText());
            // A colour needs exactly four numbers. "1 0 0" leaves the colour and the content kind
            // as they were, yet the child is still accepted.
            if (values.size() == 4) {
                for (size_t i = 0; i < 4; ++i) colour_[i] = values[i];
                content_ = ContentColour;
            }
            return true;
        }
        case TypeTexture:
            // The colour is not cleared, nor does a later colour clear the texture. content_ tells
            // which came last, while colourAndTexture() can use both.
            texture_ = static_cast<CEl_Texture*>(child);
            content_ = ContentTexture;
            return true;
        default: return false;
    }
}

const char* CEl_ColorOrTexture::textureFileName() const {
    // Gives null until the texture has been resolved to an image. It looks at the link, not at
    // content_, so a texture still counts after a later colour or param child.
    if (!texture_ || !texture_->image()) return nullptr;
    return texture_->image()->fileName().c_str();
}

bool CEl_ColorOrTexture::colourAndTexture(std::array<float, 3>& rgb, std::string& fileName) const {
    // The colour is written even when the method returns false, so a caller can use it without a
    // texture; fileName is then left untouched. The fourth component is not passed on.
    rgb = {colour_[0], colour_[1], colour_[2]};
    const char* name = textureFileName();
    if (!name) return false;
    fileName = name;
    return true;
}

bool CEl_FloatParam::addChild(CEl_Base* child) {
    if (!child) return false;
    if (child->typeId() == TypeParam) {
        // A param child changes the kind alone; a number read earlier stays in value_, so content_
        // must be checked before using it.
        content_ = ContentParam;
        return true;
    }
    if (child->typeId() == TypeFloat) {
        value_ = parseLeadingFloat(child->getText());
        content_ = ContentValue;
        return true;
    }
    return false;
}

// --- Techniques, profile, effect ---------------------------------------------------------------------

bool CEl_Lambert::keepCommon(CEl_Base* child) {
    // The child must not be null; both callers test that first. A repeated child replaces the
    // earlier pointer.
    switch (child->typeId()) {
        case TypeEmission: emission = static_cast<CEl_ColorOrTexture*>(child); return true;
        case TypeAmbient:  // a light's ambient is another class; only the colour form is kept here
            // The type code alone cannot prove the class here, so the cast is checked. If it
            // fails, ambient becomes null and the child is refused.
            ambient = dynamic_cast<CEl_ColorOrTexture*>(child);
            return ambient != nullptr;
        case TypeDiffuse: diffuse = static_cast<CEl_ColorOrTexture*>(child); return true;
        case TypeReflective: reflective = static_cast<CEl_ColorOrTexture*>(child); return true;
        case TypeTransparent: transparent = static_cast<CEl_ColorOrTexture*>(child); return true;
        case TypeReflectivity: reflectivity = static_cast<CEl_FloatParam*>(child); return true;
        case TypeTransparency: transparency = static_cast<CEl_FloatParam*>(child); return true;
        case TypeIndexOfRefraction: indexOfRefraction = static_cast<CEl_FloatParam*>(child); return true;
        default: return false;
    }
}

bool CEl_Lambert::addChild(CEl_Base* child) { return child && keepCommon(child); }

bool CEl_Phong::addChild(CEl_Base* child) {
    if (!child) return false;
    // The two fields that Lambert lacks are handled first, and everything else goes to the shared
    // switch, so a new common field belongs in keepCommon().
    if (child->typeId() == TypeSpecular) {
        specular = static_cast<CEl_ColorOrTexture*>(child);
        return true;
    }
    if (child->typeId() == TypeShininess) {
        shininess = static_cast<CEl_FloatParam*>(child);
        return true;
    }
    return keepCommon(child);
}

bool CEl_Profile_COMMON::addChild(CEl_Base* child) {
    if (!child) return false;
    const int32_t type = child->typeId();
    if (type == TypeLambert || type == TypePhong || type == TypeBlinn) {
        // All three techniques are held as a CEl_Lambert, so the Phong and Blinn classes must
        // derive from it. Code that wants specular or shininess has to check the type code before
        // casting down. The last technique added wins.
        technique_ = static_cast<CEl_Lambert*>(child);
        return true;
    }
    // Parameters and images are found through the registry, so they are accepted without
    // being kept.
    return type == TypeNewParam || type == TypeImage;
}

bool CEl_Effect::addChild(CEl_Base* child) {
    if (!child) return false;
    if (child->typeId() == TypeProfileCommon) {
        common_ = static_cast<CEl_Profile_COMMON*>(child);
        return true;
    }
    if (child->typeId() == TypeProfileGlsl) {
        // Kept as a plain element without a cast, separate from the common profile, so an effect
        // can hold one of each. A repeated profile of the same kind replaces the earlier one.
        glsl_ = child;
        return true;
    }
    // Images and parameters declared for the whole effect are found through the registry, as
    // those of a profile are.
    return child->typeId() == TypeImage || child->typeId() == TypeNewParam;
}
