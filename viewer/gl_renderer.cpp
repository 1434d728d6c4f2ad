/*
 * Draws decoded scenes with fixed-function OpenGL. setScene copies the materials and queues the
 * images, and the next draw uploads them, since only then is a current context needed for new
 * textures. Each draw sets up projection, light and view, then draws opaque meshes, blended meshes
 * and finally the optional lines. drawMesh puts back the state it switches on, because the meshes
 * and lines after it count on texturing and blending being off and depth writes being on.
 */
#include "viewer/gl_renderer.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace viewer {
namespace {

// Exporters leave the background at zero; a neutral grey keeps dark materials visible then.
constexpr std::array<float, 3> kDefaultBackground = {0.30f, 0.32f, 0.36f};
// Used for meshes without a valid material; a material without a texture keeps its own diffuse
// colour.
constexpr float kUntexturedGrey = 0.8f;

// Builds the view matrix from three perpendicular axes, z pointing from the target back to the
// eye. The axes become the rows of the rotation, stored column by column as GL expects, and the
// last column moves the eye to the origin. An eye at (0, 0, 5) looking at the origin gives the
// identity rotation and a shift of (0, 0, -5). The eye must differ from the target and must not
// lie straight above or below it, as both divisions need a length above zero.
void loadLookAt(const std::array<float, 3>& eye, const std::array<float, 3>& target) {
    float z[3] = {eye[0] - target[0], eye[1] - target[1], eye[2] - target[2]};
    const float zl = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
    for (float& v : z) v /= zl;
    float x[3] = {z[2], 0, -z[0]};  // up (0, 1, 0) x z
    const float xl = std::hypot(x[0], x[2]);
    x[0] /= xl, x[2] /= xl;
    const float y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
    const float m[16] = {x[0], y[0], z[0], 0, x[1], y[1], z[1], 0, x[2], y[2], z[2], 0,
                         -(x[0] * eye[0] + x[1] * eye[1] + x[2] * eye[2]),
                         -(y[0] * eye[0] + y[1] * eye[1] + y[2] * eye[2]),
                         -(z[0] * eye[0] + z[1] * eye[1] + z[2] * eye[2]), 1};
    glLoadMatrixf(m);
}

// Exporters write shininess either as GL's exponent or as a fraction of its range; an exponent
// below 1 would spread the highlight over the whole surface, so a fraction is scaled up.
float specularExponent(float shininess) {
    // Written as a negation so that NaN also ends up here. Otherwise 0.5 becomes 64, 20 stays 20
    // and 200 is cut to 128, the largest exponent GL accepts.
    if (!(shininess > 0)) return 0;
    return std::min(shininess <= 1 ? shininess * 128 : shininess, 128.0f);
}

bool isBlended(const zum::ZumMaterial& m) { return (m.flags & zum::MaterialBlend) != 0; }

// Blend codes are OpenGL's own; anything else in a file falls back to plain alpha blending.
GLenum blendFactor(uint32_t code, GLenum fallback) {
    switch (code) {
        case GL_ZERO: case GL_ONE: case GL_SRC_COLOR: case GL_ONE_MINUS_SRC_COLOR: case GL_SRC_ALPHA:
        case GL_ONE_MINUS_SRC_ALPHA: case GL_DST_ALPHA: case GL_ONE_MINUS_DST_ALPHA: case GL_DST_COLOR:
        case GL_ONE_MINUS_DST_COLOR: case GL_SRC_ALPHA_SATURATE:
            return code;
        default:
            return fallback;
    }
}

}  // namespace

void GlRenderer::setScene(const zum::ZumScene& scene, const TextureFiles& textures) {
    // Must come first: the old texture names are needed for deleting them and are overwritten by
    // the next upload.
    release();
    materials_ = scene.materials;
    background_ = scene.backgroundColour;
    // Only an exact zero in all three channels counts as unset; a nearly black background is kept.
    if (background_ == std::array<float, 3>{}) background_ = kDefaultBackground;
    ambient_ = scene.ambientColour;
    pending_.clear();
    // A missing image is queued as an empty one, so that positions still match the texture indices
    // in the materials.
    for (const auto& image : textures.images) pending_.push_back(image ? *image : Image{});
    uploaded_ = false;
}

// Does not queue the images again: after a release alone, meshes are drawn untextured until the
// next setScene.
void GlRenderer::release() {
    for (uint32_t id : textureIds_)
        if (id != 0) glDeleteTextures(1, &id);
    textureIds_.clear();
}

void GlRenderer::upload() {
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    // Every slot starts at 0, and an image that is empty or larger than GL allows keeps it, which
    // drawMesh treats as no texture.
    textureIds_.assign(pending_.size(), 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (size_t i = 0; i < pending_.size(); ++i) {
        const Image& image = pending_[i];
        if (image.width == 0 || GLint(image.width) > maxSide || GLint(image.height) > maxSide) continue;
        GLuint id = 0;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        // Only one image level is uploaded, while GL's default minifying filter expects mipmaps
        // and would leave the texture incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        // First row first: texture coordinate t = 0 is the image's top row, as the exported
        // (DirectX-style) coordinates expect.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(image.width), GLsizei(image.height), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, image.rgba.data());
        textureIds_[i] = id;
    }
    pending_.clear();
    uploaded_ = true;
}

// Chooses colour, texture, blending and lighting from what the mesh and its material provide, then
// draws all triangles in one call. GL reads the mesh's arrays directly during that call, so they
// must stay unchanged until it is made.
void GlRenderer::drawMesh(const DrawMesh& mesh, bool wireframe) {
    // Material numbers come from the file, so one out of range is treated like -1.
    const zum::ZumMaterial* material =
        mesh.material >= 0 && size_t(mesh.material) < materials_.size() ? &materials_[size_t(mesh.material)] : nullptr;
    std::array<float, 4> diffuse = {kUntexturedGrey, kUntexturedGrey, kUntexturedGrey, 1};
    GLuint texture = 0;
    if (material) {
        diffuse = {material->diffuse[0], material->diffuse[1], material->diffuse[2],
                   std::clamp(material->opacity, 0.0f, 1.0f)};
        const int32_t slot = material->textureIndices[0];
        if (slot >= 0 && size_t(slot) < textureIds_.size()) texture = textureIds_[size_t(slot)];
        const float specular[4] = {material->specular[0], material->specular[1], material->specular[2], 1};
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, specularExponent(material->shininess));
    } else {
        const float none[4] = {0, 0, 0, 1};
        // A black specular colour removes the highlight of the mesh drawn before; its exponent may
        // stay, as it then has no effect.
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
    }
    // A textured surface shows its texture's own colours, as the material's diffuse colour
    // stands for the texture in exporters that write both.
    if (texture != 0 && !mesh.texcoords.empty()) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexCoordPointer(2, GL_FLOAT, 0, mesh.texcoords.data());
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        // White, because the texture is multiplied by this colour and any other would tint it; the
        // opacity stays in alpha.
        diffuse = {1, 1, 1, diffuse[3]};
    }
    // In wireframe the lines are drawn solid, whatever the material says.
    const bool blended = material && isBlended(*material) && !wireframe;
    if (blended) {
        glEnable(GL_BLEND);
        glBlendFunc(blendFactor(material->blendSrcRgb, GL_SRC_ALPHA),
                    blendFactor(material->blendDstRgb, GL_ONE_MINUS_SRC_ALPHA));
        // Blended surfaces are still tested against the opaque ones but leave no depth, so one
        // drawn first does not hide another behind it.
        glDepthMask(GL_FALSE);
    }
    const bool lit = !mesh.normals.empty();
    if (lit) {
        glEnable(GL_LIGHTING);
        glNormalPointer(GL_FLOAT, 0, mesh.normals.data());
        glEnableClientState(GL_NORMAL_ARRAY);
    } else {
        // Without normals there is nothing to shade by, so the plain colour is shown at full
        // strength.
        glDisable(GL_LIGHTING);
    }
    glVertexPointer(3, GL_FLOAT, 0, mesh.positions.data());
    glEnableClientState(GL_VERTEX_ARRAY);
    if (!mesh.colours.empty()) {
        // Vertex colours stand in for the diffuse colour, with the material's opacity kept.
        glColorPointer(4, GL_FLOAT, 0, mesh.colours.data());
        glEnableClientState(GL_COLOR_ARRAY);
    } else {
        glColor4fv(diffuse.data());
    }
    glDrawElements(GL_TRIANGLES, GLsizei(mesh.triangles.size()), GL_UNSIGNED_INT, mesh.triangles.data());

    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_TEXTURE_2D);
    if (blended) {
        glDisable(GL_BLEND);
        // Needed beyond this mesh too: glClear obeys the depth mask, so the next frame would
        // otherwise keep the old depths.
        glDepthMask(GL_TRUE);
    }
}

void GlRenderer::drawNormals(const DrawScene& scene, float length) {
    glDisable(GL_LIGHTING);
    glColor3f(1.0f, 0.85f, 0.1f);
    glBegin(GL_LINES);
    for (const DrawMesh& mesh : scene.meshes) {
        // Positions and normals both hold three floats per vertex, so one index serves both; a
        // mesh without normals adds no lines.
        for (size_t i = 0; i + 2 < mesh.normals.size() && i + 2 < mesh.positions.size(); i += 3) {
            const float* p = &mesh.positions[i];
            const float* n = &mesh.normals[i];
            glVertex3fv(p);
            glVertex3f(p[0] + length * n[0], p[1] + length * n[1], p[2] + length * n[2]);
        }
    }
    glEnd();
}

// With a scene radius of 50, draw passes a size of 2: each arm of the cross reaches 2 units both
// ways and the facing line is 4 long.
void GlRenderer::drawMarkers(const DrawScene& scene, float size) {
    glDisable(GL_LIGHTING);
    glBegin(GL_LINES);
    for (const Marker& m : scene.markers) {
        const float* p = m.position.data();
        if (m.kind == MarkerKind::Light) glColor3f(1.0f, 0.9f, 0.2f);
        else glColor3f(0.3f, 0.9f, 1.0f);
        // A cross at the node, and a line twice as long along the way it faces.
        for (int a = 0; a < 3; ++a) {
            float from[3] = {p[0], p[1], p[2]}, to[3] = {p[0], p[1], p[2]};
            from[a] -= size, to[a] += size;
            glVertex3fv(from);
            glVertex3fv(to);
        }
        glVertex3fv(p);
        glVertex3f(p[0] + 2 * size * m.direction[0], p[1] + 2 * size * m.direction[1], p[2] + 2 * size * m.direction[2]);
    }
    glEnd();
}

void GlRenderer::draw(const DrawScene& scene, const OrbitCamera& camera, int width, int height,
                      const RenderOptions& options) {
    if (!uploaded_) upload();
    // A side of 0 would divide by zero in the aspect ratio below.
    width = std::max(width, 1), height = std::max(height, 1);
    glViewport(0, 0, width, height);
    glClearColor(background_[0], background_[1], background_[2], 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const float n = nearPlane(camera), f = farPlane(camera);
    // The field of view is the vertical angle: at 90 degrees and a near plane of 1, top is 1, and
    // a 640x480 picture makes right 1.33.
    const float top = n * std::tan(0.5f * camera.fieldOfView), right = top * float(width) / float(height);
    glFrustum(-right, right, -top, top, n, f);
    glMatrixMode(GL_MODELVIEW);
    // The light sits at the eye: set while the view is still the identity.
    glLoadIdentity();
    const float headlight[4] = {0, 0, 1, 0}, white[4] = {1, 1, 1, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, headlight);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, white);
    // The 0.2 keeps surfaces turned away from the light visible even when the scene's ambient
    // colour is black.
    const float ambient[4] = {0.2f + ambient_[0], 0.2f + ambient_[1], 0.2f + ambient_[2], 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    // Together with the disabled culling this lights back faces with reversed normals, so
    // triangles show from both sides whatever their winding.
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glEnable(GL_LIGHT0);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    // Lets the colours set in drawMesh act as ambient and diffuse material; lit meshes would
    // ignore them otherwise.
    glEnable(GL_COLOR_MATERIAL);
    // Rescales normals to unit length before lighting, so their length in the file does not change
    // the brightness.
    glEnable(GL_NORMALIZE);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    loadLookAt(eyePosition(camera), camera.target);

    glPolygonMode(GL_FRONT_AND_BACK, options.wireframe ? GL_LINE : GL_FILL);
    // Opaque meshes first, so blended ones blend over them.
    for (int pass = 0; pass < 2; ++pass) {
        for (const DrawMesh& mesh : scene.meshes) {
            const bool blended = mesh.material >= 0 && size_t(mesh.material) < materials_.size() &&
                                 isBlended(materials_[size_t(mesh.material)]);
            if (blended == (pass == 1)) drawMesh(mesh, options.wireframe);
        }
    }
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if (options.normals) drawNormals(scene, 0.05f * camera.sceneRadius);
    if (options.markers) drawMarkers(scene, 0.04f * camera.sceneRadius);
    // Waits until GL has carried out everything, so a caller that times the draw or reads the
    // pixels afterwards gets the finished picture.
    glFinish();
}

}  // namespace viewer
