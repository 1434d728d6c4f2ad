// Draws a DrawScene with the fixed-function OpenGL a small-device renderer of ZUM scenes uses:
// node-posed triangles with the materials' diffuse colour, opacity, blend factors and diffuse
// texture, shaded with the normals by a light at the eye. The caller makes the GL context
// current around every call.
#pragma once

#include <cstdint>
#include <vector>

#include "scenelib/zum_scene.h"
#include "viewer/draw_scene.h"
#include "viewer/orbit_camera.h"
#include "viewer/texture_files.h"

namespace viewer {

struct RenderOptions {
    bool wireframe = false;
    bool normals = false;  // a short line along each vertex normal
    bool markers = true;   // lights and cameras
};

class GlRenderer {
public:
    // Takes the materials and textures of a newly opened scene; textures are uploaded on the
    // next draw. Call with the context current when a scene was set before (its textures go).
    void setScene(const zum::ZumScene& scene, const TextureFiles& textures);
    // Frees the GL textures; the context must be current.
    void release();

    void draw(const DrawScene& scene, const OrbitCamera& camera, int width, int height, const RenderOptions& options);

private:
    void upload();
    void drawMesh(const DrawMesh& mesh, bool wireframe);
    void drawNormals(const DrawScene& scene, float length);
    void drawMarkers(const DrawScene& scene, float size);

    std::vector<zum::ZumMaterial> materials_;
    std::vector<Image> pending_;         // images still to upload, one per texture (empty = none)
    std::vector<uint32_t> textureIds_;   // GL names, 0 where the texture is missing
    std::array<float, 3> background_{};
    std::array<float, 3> ambient_{};
    bool uploaded_ = true;
};

}  // namespace viewer
