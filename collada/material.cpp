#include "collada/material.h"

#include "collada/effect.h"
#include "collada/zef_writer.h"

bool CEl_Material::addChild(CEl_Base* child) {
    if (!child || child->typeId() != TypeInstanceEffect) return false;
    instanceEffect_ = static_cast<CEl_Instance*>(child);
    return true;
}

CEl_Effect* CEl_Material::effect() const {
    if (!instanceEffect_) return nullptr;
    return dynamic_cast<CEl_Effect*>(instanceEffect_->target());
}

float materialOpacity(const CEl_ColorOrTexture* transparent, const CEl_FloatParam* transparency, bool invert) {
    float t = transparency ? transparency->value() : 1.0f;
    if (!transparent) return t;
    if (invert) t = 1.0f - t;
    const std::array<float, 4>& c = transparent->colour();
    if (transparent->opaqueMode() == OpaqueAOne) return t * c[3];
    return 1.0f - t * t * t * (0.212671f * c[0] + 0.71516f * c[1] + 0.072169f * c[2]);
}

namespace {

void FillFromTechnique(const CEl_Lambert& technique, CMaterialDescription& record, bool invertTransparency) {
    std::array<float, 3> unusedColour{};
    if (technique.diffuse) technique.diffuse->colourAndTexture(record.diffuse, record.textures[TextureDiffuse]);
    if (technique.ambient) technique.ambient->colourAndTexture(record.ambient, record.textures[TextureAmbient]);
    if (technique.emission) technique.emission->colourAndTexture(unusedColour, record.textures[TextureEmissive]);
    if (technique.reflective)
        technique.reflective->colourAndTexture(unusedColour, record.textures[TextureReflection]);
    record.opacity = materialOpacity(technique.transparent, technique.transparency, invertTransparency);
    if (technique.specular) technique.specular->colourAndTexture(record.specular, record.textures[TextureSpecular]);
    if (technique.shininess) record.shininess = technique.shininess->value() * 0.01f;
}

}  // namespace

int32_t buildMaterial(CEl_Base& element, CSceneDescription& description, const ExportOptionsRecord& options) {
    auto* material = dynamic_cast<CEl_Material*>(&element);
    if (!material) return -1;
    const char* name = material->getName() ? material->getName() : material->getId();
    if (!name) return -1;

    CMaterialDescription record;
    record.name = name;
    if (CEl_Effect* effect = material->effect()) {
        if (effect->profileCommon() && effect->profileCommon()->technique())
            FillFromTechnique(*effect->profileCommon()->technique(), record, options.invertTransparency);
        if (effect->profileGlsl()) composeEffectFile(record, *material, description.effectFiles);
    }
    description.materials.push_back(std::move(record));
    const auto index = static_cast<int32_t>(description.materials.size() - 1);
    material->setIndex(index);
    return index;
}
