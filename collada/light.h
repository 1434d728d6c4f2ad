// Lights of library_lights: directional, point, spot and ambient, and how a node that
// instances one fills the light block of its record.
#pragma once

#include <array>
#include <cstdint>

#include "collada/element.h"
#include "collada/scene_description.h"

// ambient (inside a light), directional, point, spot: colour and the point and spot terms.
class CEl_LightType : public CEl_Base {
public:
    explicit CEl_LightType(int32_t typeId) : CEl_Base(typeId) {}
    // color (at least 3 values; alpha the 4th or 1), the attenuations, falloff angle (degrees,
    // kept in radians) and exponent; every other child, and a short colour, is refused.
    bool addChild(CEl_Base* child) override;

    std::array<float, 4> colour{1, 1, 1, 1};
    float constantAttenuation = 1;
    float linearAttenuation = 0;
    float quadraticAttenuation = 0;
    float falloffAngle = 3.1415927f;
    float falloffExponent = 0;
};

// light: its (last) light-type child.
class CEl_Light : public CEl_Base {
public:
    CEl_Light() : CEl_Base(TypeLight) {}
    bool addChild(CEl_Base* child) override;
    CEl_LightType* lightType() const { return type_; }

private:
    CEl_LightType* type_ = nullptr;
};

// True with `block` filled for a directional, point or spot light. An ambient light sets
// `ambientColour` to its colour and returns false; so does anything that is not a light with
// a type (without touching the colour).
bool fillLight(CEl_Base& light, CLightDescription& block, std::array<float, 3>& ambientColour);
// RGB of the light's type element; 1, 1, 1 without one.
std::array<float, 3> ambientColour(const CEl_Light& light);
