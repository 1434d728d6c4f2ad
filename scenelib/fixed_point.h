// Whole-scene conversion between floats and signed 16.16 fixed point.
#pragma once

#include "scenelib/zum_scene.h"

namespace zum {

// Converts every scalar of the scene (colours, light and camera values, node tracks sized by
// the track rule, material colours, opacity and shininess, unpack matrices) from float to
// 16.16 (truncate(v x 65536)) when SceneFixedPoint is clear, or back (v x 2^-16) when set, and
// then inverts the flag. Vertex data, blendColour and blendFactor are never converted.
void toggleFixedPoint(ZumScene& scene);

// One scalar each way.
Scalar scalarToFixed(Scalar value);
Scalar scalarFromFixed(Scalar fixedBits);

}  // namespace zum
