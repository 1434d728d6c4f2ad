// Stage "GenD": the per-mesh geometry steps on the interleaved layout.
#include <string>
#include <vector>

#include "export/export_stages.h"
#include "platform/parallel_for.h"
#include "export/triangle_order.h"
#include "scenelib/mesh_layout.h"

namespace {

// Float tangent and binormal streams of 3 components, zeroed, for the tangent-space step to fill.
void AddTangentStreams(zum::ZumMesh& mesh) {
    for (zum::VertexStream* s : {&mesh.tangents, &mesh.binormals}) {
        s->type = 1;  // float
        s->components = 3;
        s->stride = 12;
        s->offset = 0;
        s->data.assign(size_t(mesh.numVertices) * 12, 0);
    }
}

bool ProcessMesh(zum::ZumMesh& mesh, const ExportOptionsRecord& options, const std::string& name,
                 Diagnostics& diagnostics) {
    // A mesh without vertices has nothing to order, and an empty interleaved block could not be
    // told apart from tight streams.
    if (mesh.numVertices == 0) return true;
    const bool tangents = options.tangentSpace && mesh.numUvw() > 0;
    if (tangents) AddTangentStreams(mesh);
    if (options.coordinateSystem == 1) zum::permuteCorners(mesh, 0, 2, 1);
    // Interleaving and back again costs two copies of every vertex; only the steps that work
    // on the interleaved layout need it.
    if (genDNeedsInterleaving(mesh, options, tangents)) zum::toggleInterleave(mesh, 1);
    const bool ok = processMeshGenD(mesh, options, tangents, name, diagnostics);
    if (mesh.isInterleaved()) zum::toggleInterleave(mesh, 0);
    return ok;
}

// The name of the first mesh node that shows each mesh (meshes may be shared); empty for a mesh
// no node shows.
std::vector<std::string> MeshNames(const zum::ZumScene& scene) {
    std::vector<std::string> names(scene.meshes.size());
    std::vector<uint8_t> named(scene.meshes.size(), 0);
    for (size_t n = 0; n < scene.nodes.size() && n < scene.numMeshNodes; ++n) {
        const int32_t mesh = scene.nodes[n].index;
        if (mesh < 0 || size_t(mesh) >= names.size() || named[size_t(mesh)]) continue;
        names[size_t(mesh)] = scene.nodes[n].name;
        named[size_t(mesh)] = 1;
    }
    return names;
}

}  // namespace

bool ProcessMeshes(zum::ZumScene& scene, const ExportOptionsRecord& options, Diagnostics& diagnostics) {
    const size_t count = scene.meshes.size();
    const std::vector<std::string> names = MeshNames(scene);
    uint64_t faces = 0;
    for (const zum::ZumMesh& mesh : scene.meshes) faces += mesh.numFaces;
    // Each mesh logs into its own record, appended in mesh order, so the log does not depend on
    // which thread processed which mesh. The log and the result stop at the first failing mesh.
    std::vector<Diagnostics> logs(count);
    std::vector<uint8_t> processed(count, 0);
    parallelFor(count, faces, [&](size_t i) { processed[i] = ProcessMesh(scene.meshes[i], options, names[i], logs[i]); });
    for (size_t i = 0; i < count; ++i) {
        diagnostics.append(logs[i]);
        if (!processed[i]) return false;
    }
    return true;
}
