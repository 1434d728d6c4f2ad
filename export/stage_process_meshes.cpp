// Stage "GenD": the per-mesh geometry steps on the interleaved layout.
#include "export/export_stages.h"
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

bool ProcessMesh(zum::ZumMesh& mesh, const ExportOptionsRecord& options) {
    // A mesh without vertices has nothing to order, and an empty interleaved block could not be
    // told apart from tight streams.
    if (mesh.numVertices == 0) return true;
    const bool tangents = options.bTangentSpace && mesh.numUvw() > 0;
    if (tangents) AddTangentStreams(mesh);
    if (options.cS == 1) zum::permuteCorners(mesh, 0, 2, 1);
    zum::toggleInterleave(mesh, 1);
    const bool ok = processMeshGenD(mesh, options, tangents);
    if (mesh.isInterleaved()) zum::toggleInterleave(mesh, 0);
    return ok;
}

}  // namespace

bool ProcessMeshes(zum::ZumScene& scene, const ExportOptionsRecord& options) {
    for (zum::ZumMesh& mesh : scene.meshes)
        if (!ProcessMesh(mesh, options)) return false;
    return true;
}
