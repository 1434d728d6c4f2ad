/*
 * Converts scalars in place, carrying a fixed-point integer as raw bits inside a Scalar. The scene
 * walk picks one direction from the scene's flag, applies it to each field through the convert
 * helpers and flips the flag last, so a second call converts back. Fractions finer than 1/65536
 * are lost on the way.
 */
#include "scenelib/fixed_point.h"

#include <algorithm>
#include <cstdint>
#include <span>

namespace zum {

Scalar scalarToFixed(Scalar value) {
    // 1.5 becomes 98304. The lower bound below is the next float under -2147483648, so the strict
    // comparison still admits that smallest int32_t.
    const float scaled = value * 65536.0f;
    // Truncation toward zero; out of range (and NaN) gives the hardware's 0x80000000 rather
    // than undefined behaviour.
    const int32_t fixed =
        (scaled > -2147483904.0f && scaled < 2147483648.0f) ? static_cast<int32_t>(scaled) : INT32_MIN;
    // The result is a bit pattern, not a number to calculate with, until scalarFromFixed has read
    // it.
    return scalarBitsFromFixed(fixed);
}

Scalar scalarFromFixed(Scalar fixedBits) {
    return static_cast<float>(fixedFromScalarBits(fixedBits)) * (1.0f / 65536.0f);
}

namespace {

void convert(std::span<Scalar> values, bool toFixed) {
    for (Scalar& v : values) v = toFixed ? scalarToFixed(v) : scalarFromFixed(v);
}

void convert(Scalar& value, bool toFixed) { convert(std::span<Scalar>(&value, 1), toFixed); }

// The scalars a track holds by the track size rule, never more than it stores.
void convertTrack(std::vector<Scalar>& track, const std::vector<uint32_t>& indices, bool animated, uint32_t numFrames,
                  uint32_t n, bool toFixed) {
    // Otherwise an animated track converts the count given by trackScalarCount and a static one
    // its first n scalars, both capped at the stored size. Anything stored beyond that keeps its
    // old format.
    if (track.empty()) return;
    const size_t count = animated ? trackScalarCount(indices, numFrames, n) : n;
    convert(std::span<Scalar>(track.data(), std::min(count, track.size())), toFixed);
}

}  // namespace

void toggleFixedPoint(ZumScene& scene) {
    // Read once before any conversion, so all fields go the same way.
    const bool toFixed = !scene.isFixedPoint();
    convert(scene.backgroundColour, toFixed);
    convert(scene.ambientColour, toFixed);
    for (ZumCamera& camera : scene.cameras) {
        convert(camera.fov, toFixed);
        convert(camera.far, toFixed);
        convert(camera.near, toFixed);
        // Frames past the end of a short animation are not touched, and stored values past
        // numFrames stay unconverted.
        convert(std::span<Scalar>(camera.fovAnimation.data(), std::min<size_t>(scene.numFrames, camera.fovAnimation.size())),
                toFixed);
    }
    for (ZumLight& light : scene.lights) {
        convert(light.colour, toFixed);
        convert(light.constantAttenuation, toFixed);
        convert(light.linearAttenuation, toFixed);
        convert(light.quadraticAttenuation, toFixed);
        convert(light.falloffAngle, toFixed);
        convert(light.falloffExponent, toFixed);
    }
    for (ZumNode& node : scene.nodes) {
        const uint32_t flags = node.animationFlags, frames = scene.numFrames;
        convertTrack(node.positionTrack, node.positionIndices, flags & AnimPosition, frames, kPositionScalars, toFixed);
        convertTrack(node.rotationTrack, node.rotationIndices, flags & AnimRotation, frames, kRotationScalars, toFixed);
        convertTrack(node.scaleTrack, node.scaleIndices, flags & AnimScale, frames, kScaleScalars, toFixed);
        convertTrack(node.matrixTrack, node.matrixIndices, flags & AnimMatrix, frames, kMatrixScalars, toFixed);
    }
    for (ZumMaterial& material : scene.materials) {
        // blendColour and blendFactor stay floats in both modes.
        convert(material.opacity, toFixed);
        convert(material.ambient, toFixed);
        convert(material.diffuse, toFixed);
        convert(material.specular, toFixed);
        convert(material.shininess, toFixed);
    }
    for (ZumMesh& mesh : scene.meshes) convert(mesh.unpackMatrix, toFixed);
    // Flipped exactly once, after the data, so the flag again describes what the fields hold.
    scene.flags ^= SceneFixedPoint;
}

}  // namespace zum
