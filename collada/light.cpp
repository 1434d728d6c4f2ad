/*
 * Reads light elements and turns a light into the light block of a node's record. The type element
 * gathers colour, attenuation and falloff from its children, the light keeps that element, and
 * fillLight later copies the terms that apply to its kind. Ambient light takes another path: its
 * colour goes to the scene and no block is filled.
 */
#include "collada/light.h"

#include <vector>

#include "collada/text_parse.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

}  // namespace

bool CEl_LightType::addChild(CEl_Base* child) {
    if (!child) return false;
    const char* text = child->getText();
    switch (child->typeId()) {
        case TypeColor: {
            // A short list is refused before anything is stored, so the earlier colour stays;
            // three values give alpha 1.
            const std::vector<float> values = parseFloatList(text);
            if (values.size() < 3) return false;
            colour = {values[0], values[1], values[2], values.size() > 3 ? values[3] : 1.0f};
            return true;
        }
        case TypeConstantAttenuation: constantAttenuation = parseLeadingFloat(text); return true;
        case TypeLinearAttenuation: linearAttenuation = parseLeadingFloat(text); return true;
        case TypeQuadraticAttenuation: quadraticAttenuation = parseLeadingFloat(text); return true;
        // 45 degrees is kept as about 0.785 radians; the untouched default is a half turn.
        case TypeFalloffAngle: falloffAngle = parseLeadingFloat(text) * kDegreesToRadians; return true;
        case TypeFalloffExponent: falloffExponent = parseLeadingFloat(text); return true;
        default: return false;
    }
}

bool CEl_Light::addChild(CEl_Base* child) {
    if (!child) return false;
    const int32_t type = child->typeId();
    // The range test relies on the light-type ids being consecutive from TypeAmbient to TypeSpot;
    // the dynamic_cast then confirms the class.
    if (type < TypeAmbient || type > TypeSpot) return false;
    auto* lightType = dynamic_cast<CEl_LightType*>(child);
    if (!lightType) return false;
    type_ = lightType;
    return true;
}

std::array<float, 3> ambientColour(const CEl_Light& light) {
    const CEl_LightType* type = light.lightType();
    if (!type) return {1, 1, 1};
    return {type->colour[0], type->colour[1], type->colour[2]};
}

bool fillLight(CEl_Base& element, CLightDescription& block, std::array<float, 3>& sceneAmbient) {
    auto* light = dynamic_cast<CEl_Light*>(&element);
    const CEl_LightType* type = light ? light->lightType() : nullptr;
    if (!type) return false;
    if (type->typeId() == TypeAmbient) {
        // Replaces the scene's ambient colour instead of adding to it.
        sceneAmbient = ambientColour(*light);
        return false;
    }
    block.colour = {type->colour[0], type->colour[1], type->colour[2]};
    switch (type->typeId()) {
        // Returns before the attenuation lines, so a directional light leaves those block fields
        // as the caller set them.
        case TypeDirectional: block.type = 1; return true;
        case TypePoint: block.type = 0; break;
        case TypeSpot:
            block.type = 2;
            block.falloffAngle = type->falloffAngle;
            block.falloffExponent = type->falloffExponent;
            break;
        default: return false;
    }
    block.constantAttenuation = type->constantAttenuation;
    block.linearAttenuation = type->linearAttenuation;
    block.quadraticAttenuation = type->quadraticAttenuation;
    return true;
}
