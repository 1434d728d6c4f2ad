/*
 * Links a material to its effect and computes opacity from the effect's transparency inputs.
 */
#include "collada/material.h"

#include "collada/effect.h"

bool CEl_Material::addChild(CEl_Base* child) {
    if (!child || child->typeId() != TypeInstanceEffect) return false;
    instanceEffect_ = static_cast<CEl_Instance*>(child);
    return true;
}

CEl_Effect* CEl_Material::effect() const {
    if (!instanceEffect_) return nullptr;
    // Null also when the instance's target is not an effect.
    return dynamic_cast<CEl_Effect*>(instanceEffect_->target());
}

float materialOpacity(const CEl_ColorOrTexture* transparent, const CEl_FloatParam* transparency, bool invert) {
    float t = transparency ? transparency->value() : 1.0f;
    if (!transparent) return t;
    if (invert) t = 1.0f - t;
    const std::array<float, 4>& c = transparent->colour();
    if (transparent->opaqueMode() == OpaqueAOne) return t * c[3];
    // The weights add up to 1, so white with a value of 0.5 gives 1 - 0.125 = 0.875.
    return 1.0f - t * t * t * (0.212671f * c[0] + 0.71516f * c[1] + 0.072169f * c[2]);
}
