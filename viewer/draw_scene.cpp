/*
 * Turns a scene and a frame number into plain arrays for drawing. buildDrawScene has the scene
 * library pose the scene into a temporary copy, decodes each mesh that has positions, and grows a
 * bounding box from the vertices. Markers are chosen from the scene's node table but placed with
 * the posed matrices, so both must number their nodes alike. The result holds no reference to the
 * posed copy.
 */
#include "viewer/draw_scene.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "scenelib/math.h"
#include "scenelib/vertex_types.h"
#include "scenelib/zum_obj.h"

namespace viewer {
namespace {

// An absent stream leaves the array empty, which is how the renderer learns that a mesh has no
// normals, texture coordinates or colours.
void decodeStream(const zum::ZumMesh& mesh, const zum::VertexStream& stream, uint32_t values,
                  std::vector<float>& out) {
    if (!stream.present()) return;
    out.resize(size_t{mesh.numVertices} * values);
    for (uint32_t v = 0; v < mesh.numVertices; ++v) {
        const zum::ElementValues e = zum::readElement(mesh, stream, v);
        std::copy_n(e.begin(), values, out.begin() + size_t{v} * values);
    }
}

DrawMesh decodeMesh(const zum::ZumMesh& mesh, const zum::ZumNode& node, uint32_t nodeNumber) {
    DrawMesh out;
    out.node = nodeNumber;
    out.material = node.materialIndex;
    decodeStream(mesh, mesh.positions, 3, out.positions);
    decodeStream(mesh, mesh.normals, 3, out.normals);
    if (!mesh.uvw.empty()) decodeStream(mesh, mesh.uvw[0], 2, out.texcoords);
    decodeStream(mesh, mesh.colours, 4, out.colours);
    const auto triangles = zum::meshTriangles(mesh);
    out.triangles.reserve(triangles.size() * 3);
    for (const auto& t : triangles) out.triangles.insert(out.triangles.end(), t.begin(), t.end());
    return out;
}

Marker makeMarker(MarkerKind kind, uint32_t node, const zum::ZumNode& posed) {
    Marker marker;
    marker.kind = kind;
    marker.node = node;
    // Without a full matrix the marker stays at the origin with its default direction.
    if (posed.matrixTrack.size() < zum::kMatrixScalars) return marker;
    const float* m = posed.matrixTrack.data();
    marker.position = {m[12], m[13], m[14]};
    // Elements 12 to 14 hold the translation and 8 to 10 the Z axis, so an axis of (0, 0, 2) gives
    // the direction (0, 0, -1). The length test below rejects a zero axis, which has no direction.
    const zum::Vector3 back = zum::vectorNormalise({-m[8], -m[9], -m[10]});
    if (std::isfinite(back.x) && std::isfinite(back.y) && std::isfinite(back.z) && zum::vectorLength(back) > 0.5f)
        marker.direction = {back.x, back.y, back.z};
    return marker;
}

// Starts inside out, with min above max, so the first finite point sets both corners.
struct BoundsBuilder {
    std::array<float, 3> min{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                             std::numeric_limits<float>::max()};
    std::array<float, 3> max{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                             -std::numeric_limits<float>::max()};
    bool any = false;

    void add(const float* p) {
        // A point that is not finite would make the whole view meaningless.
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) return;
        for (int a = 0; a < 3; ++a) min[a] = std::min(min[a], p[a]), max[a] = std::max(max[a], p[a]);
        any = true;
    }
};

}  // namespace

std::vector<std::pair<MarkerKind, uint32_t>> markerNodes(const zum::ZumScene& scene) {
    std::vector<std::pair<MarkerKind, uint32_t>> found;
    uint32_t n = std::min(scene.numMeshNodes, scene.numNodes());
    // n runs on between the two calls: with 6 mesh nodes, 2 lights and 1 camera, nodes 6 and 7 are
    // lights and 8 is the camera. A node with a bad index is left out but still uses up its place.
    const auto take = [&](MarkerKind kind, uint32_t records) {
        for (uint32_t i = 0; i < records && n < scene.numNodes(); ++i, ++n) {
            const int32_t index = scene.nodes[n].index;
            if (index >= 0 && static_cast<uint32_t>(index) < records) found.emplace_back(kind, n);
        }
    };
    take(MarkerKind::Light, scene.numLights());
    take(MarkerKind::Camera, scene.numCameras());
    return found;
}

bool buildDrawScene(zum::ZumScene& scene, uint32_t frame, DrawScene& out, std::string& error) {
    out = DrawScene{};
    zum::ZumScene posed;
    const zum::ObjResult result = zum::poseScene(scene, frame, posed);
    if (result != zum::ObjResult::Ok) {
        error = zum::objResultText(result);
        return false;
    }
    out.frame = frame;
    BoundsBuilder bounds;
    for (uint32_t n = 0; n < posed.numMeshNodes && n < posed.meshes.size(); ++n) {
        const zum::ZumMesh& mesh = posed.meshes[n];
        // Skipped meshes make positions in out.meshes differ from node numbers; DrawMesh::node
        // keeps the link.
        if (!mesh.positions.present()) continue;
        out.meshes.push_back(decodeMesh(mesh, posed.nodes[n], n));
        const std::vector<float>& p = out.meshes.back().positions;
        for (size_t i = 0; i + 2 < p.size(); i += 3) bounds.add(&p[i]);
    }
    for (const auto& [kind, node] : markerNodes(scene)) out.markers.push_back(makeMarker(kind, node, posed.nodes[node]));
    if (!bounds.any)
        for (const Marker& m : out.markers) bounds.add(m.position.data());
    // With no finite point at all, the default box from -1 to 1 stays, so the camera still has
    // something to frame.
    if (bounds.any) out.bounds = {bounds.min, bounds.max};
    return true;
}

}  // namespace viewer
