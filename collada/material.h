// Materials of library_materials and the material records made from them: names, colours,
// opacity, shininess, the image file names of the texture slots and, for effects with a GLSL
// profile, the effect file written for the material.
#pragma once

#include <cstdint>

#include "app/export_options.h"
#include "collada/scene_description.h"
#include "collada/scene_graph.h"

class CEl_Effect;
class CEl_ColorOrTexture;
class CEl_FloatParam;

// material: its (last) instance_effect; every other child is refused.
class CEl_Material : public CEl_MaterialBase {
public:
    CEl_Material() : CEl_MaterialBase(TypeMaterial) {}
    bool addChild(CEl_Base* child) override;
    CEl_Instance* instanceEffect() const { return instanceEffect_; }
    // The resolved effect, or null.
    CEl_Effect* effect() const;

private:
    CEl_Instance* instanceEffect_ = nullptr;
};

// Opacity from the transparency value (1 when absent) and the transparent colour: without a
// colour the value itself; "a_one" value x alpha; "rgb_zero" 1 - value^3 x luminance(rgb).
// `invert` (the InvertTransparency option) uses 1 - value when the colour is present.
float materialOpacity(const CEl_ColorOrTexture* transparent, const CEl_FloatParam* transparency, bool invert);

