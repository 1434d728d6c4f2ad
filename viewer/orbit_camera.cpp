/*
 * Steers a camera described by target, distance, yaw and pitch; the eye position and depth range
 * are derived from these on demand and not stored. frameBounds sets the start, the mouse functions
 * change it, and sceneRadius scales the zoom limits and the depth planes.
 */
#include "viewer/orbit_camera.h"

#include <algorithm>
#include <cmath>

namespace viewer {
namespace {

// Just under pi/2 (1.5708), so cos(pitch) stays above zero and pan can divide by the length of
// right.
constexpr float kPitchLimit = 1.55f;
constexpr float kRadiansPerPixel = 0.01f;

std::array<float, 3> forward(const OrbitCamera& c) {
    // From the target towards the eye.
    return {std::cos(c.pitch) * std::sin(c.yaw), std::sin(c.pitch), std::cos(c.pitch) * std::cos(c.yaw)};
}

}  // namespace

OrbitCamera frameBounds(const Bounds& bounds) {
    OrbitCamera camera;
    float radius = 0;
    for (int a = 0; a < 3; ++a) {
        camera.target[a] = 0.5f * (bounds.min[a] + bounds.max[a]);
        const float half = 0.5f * (bounds.max[a] - bounds.min[a]);
        radius += half * half;
    }
    radius = std::sqrt(radius);
    // A single point, NaN or infinity falls back to radius 1; the negated test is what catches
    // NaN.
    if (!(radius > 1e-6f) || !std::isfinite(radius)) radius = 1;
    camera.sceneRadius = radius;
    // The bounding sphere just fits the narrower half-angle, with a little room.
    camera.distance = 1.1f * radius / std::sin(0.5f * camera.fieldOfView);
    return camera;
}

void orbit(OrbitCamera& camera, float dx, float dy) {
    camera.yaw -= dx * kRadiansPerPixel;
    camera.pitch = std::clamp(camera.pitch + dy * kRadiansPerPixel, -kPitchLimit, kPitchLimit);
}

void pan(OrbitCamera& camera, float dx, float dy, int height) {
    // World size of a pixel at the target's depth, so the picture follows the mouse there:
    // distance 5 and height 400 give about 0.0104.
    const float unitsPerPixel = 2 * camera.distance * std::tan(0.5f * camera.fieldOfView) / float(std::max(height, 1));
    const std::array<float, 3> f = forward(camera);
    // Right and up of the view; the camera never looks straight up or down, so right is defined.
    std::array<float, 3> right = {f[2], 0, -f[0]};
    const float length = std::hypot(right[0], right[2]);
    right = {right[0] / length, 0, right[2] / length};
    const std::array<float, 3> up = {f[1] * right[2] - f[2] * right[1], f[2] * right[0] - f[0] * right[2],
                                     f[0] * right[1] - f[1] * right[0]};
    for (int a = 0; a < 3; ++a) camera.target[a] += unitsPerPixel * (-dx * right[a] + dy * up[a]);
}

void zoom(OrbitCamera& camera, float steps) {
    // Steps multiply, so +1 and -1 cancel, and two steps leave 0.81 of the distance. The clamp
    // keeps it above zero.
    camera.distance = std::clamp(camera.distance * std::pow(0.9f, steps), 1e-4f * camera.sceneRadius,
                                 1e4f * camera.sceneRadius);
}

std::array<float, 3> eyePosition(const OrbitCamera& camera) {
    const std::array<float, 3> f = forward(camera);
    return {camera.target[0] + camera.distance * f[0], camera.target[1] + camera.distance * f[1],
            camera.target[2] + camera.distance * f[2]};
}

float nearPlane(const OrbitCamera& camera) {
    // The second term keeps the plane in front of the eye when that is inside the scene: radius 1
    // gives near 3 at distance 5, but 0.002 at distance 1.
    return std::max(camera.distance - 2 * camera.sceneRadius, 1e-3f * (camera.distance + camera.sceneRadius));
}

float farPlane(const OrbitCamera& camera) { return camera.distance + 2 * camera.sceneRadius; }

}  // namespace viewer
