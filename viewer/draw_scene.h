// What the viewer draws at one frame: every mesh node's triangles in world space, posed by the
// scene library exactly as zumdump --obj poses them (so the picture and the OBJ text agree),
// with the decoded normals, first texture channel and vertex colours, plus markers for the
// light and camera nodes. Plain float arrays, ready for the renderer.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "scenelib/zum_scene.h"

namespace viewer {

struct DrawMesh {
    uint32_t node = 0;                // the mesh node it belongs to
    int32_t material = -1;            // index into the scene's materials, -1 for none
    std::vector<float> positions;     // 3 per vertex, world space
    std::vector<float> normals;       // 3 per vertex, world space; empty without normals
    std::vector<float> texcoords;     // 2 per vertex from texture channel 0; empty without
    std::vector<float> colours;       // 4 per vertex (RGBA); empty without vertex colours
    std::vector<uint32_t> triangles;  // 3 vertex numbers per triangle
};

enum class MarkerKind { Light, Camera };

struct Marker {
    MarkerKind kind = MarkerKind::Light;
    uint32_t node = 0;
    std::array<float, 3> position{};
    std::array<float, 3> direction{0, 0, -1};  // the node's -Z axis in world space, unit length
};

struct Bounds {
    std::array<float, 3> min{-1, -1, -1};
    std::array<float, 3> max{1, 1, 1};
};

struct DrawScene {
    std::vector<DrawMesh> meshes;
    std::vector<Marker> markers;
    Bounds bounds;  // of every mesh vertex, or of the markers when there are none
    uint32_t frame = 0;
};

// Poses `scene` at `frame` and decodes it for drawing. `scene` is prepared in place the way
// zum::poseScene prepares it (interleaved meshes split, normalised positions unpacked). On
// failure returns false with the reason in `error` and leaves `out` empty.
[[nodiscard]] bool buildDrawScene(zum::ZumScene& scene, uint32_t frame, DrawScene& out, std::string& error);

// Light and camera nodes of a scene: the nodes after the mesh nodes, lights first, as many of
// each as the scene has records, that name a record in range.
std::vector<std::pair<MarkerKind, uint32_t>> markerNodes(const zum::ZumScene& scene);

}  // namespace viewer
