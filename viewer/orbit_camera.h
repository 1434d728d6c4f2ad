// The viewer's camera: it circles a target point at a distance, turned by yaw and pitch, and is
// steered by the mouse (orbit, pan, zoom). Framing puts a whole bounding box in view.
#pragma once

#include <array>

#include "viewer/draw_scene.h"

namespace viewer {

struct OrbitCamera {
    std::array<float, 3> target{0, 0, 0};
    float distance = 5;
    float yaw = 0.6f;    // radians about the Y axis
    float pitch = 0.4f;  // radians above the horizon, kept inside (-pi/2, pi/2)
    float fieldOfView = 0.7854f;  // vertical, radians
    float sceneRadius = 1;        // sets the depth range and the size of markers
};

// A camera that shows the whole of `bounds` from the default direction.
OrbitCamera frameBounds(const Bounds& bounds);
// Turns the camera by a mouse move of (dx, dy) pixels.
void orbit(OrbitCamera& camera, float dx, float dy);
// Moves the target with the picture by a mouse move of (dx, dy) pixels in a view `height` high.
void pan(OrbitCamera& camera, float dx, float dy, int height);
// Moves closer (positive steps) or away; each step is a tenth of the distance.
void zoom(OrbitCamera& camera, float steps);

std::array<float, 3> eyePosition(const OrbitCamera& camera);
// Depth range that holds the scene from where the camera stands.
float nearPlane(const OrbitCamera& camera);
float farPlane(const OrbitCamera& camera);

}  // namespace viewer
