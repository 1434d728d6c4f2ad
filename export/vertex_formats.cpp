/*
 * Turns each mesh's streams into their export form in two passes: first every fixed stream is
 * converted to its data type, then its components are picked by mask. Texture channels go last,
 * one at a time, because they can disappear on the way. FormatMeshes runs this for each mesh of a
 * scene in parallel and interleaves only afterwards, since the passes work on separate streams.
 */
#include "export/vertex_formats.h"

#include <algorithm>

#include "export/export_stages.h"
#include "platform/parallel_for.h"
#include "scenelib/mesh_layout.h"
#include "scenelib/vertex_types.h"

namespace {

constexpr int32_t kSelectX = 120, kSelectY = 121, kSelectZ = 122, kSelectW = 119;

// Option files are outside input: a code that names no type keeps the stream as it is.
void Convert(zum::VertexStream& stream, uint32_t vertices, int32_t type) {
    // The sign is tested before the cast, because -1 would reach vertexTypeSize as 4294967295.
    if (type <= 0 || zum::vertexTypeSize(static_cast<uint32_t>(type)) == 0) return;
    zum::convertStream(stream, vertices, static_cast<uint32_t>(type));
}

void Select(zum::VertexStream& stream, uint32_t vertices, int32_t enableMask, bool negateZ) {
    const std::vector<int32_t> selectors = ComponentSelectors(enableMask, negateZ);
    zum::selectComponents(stream, vertices, selectors);
}

}  // namespace

// Mask 7 with negateZ gives 120, 121, -122, 0, while mask 0x88 gives only the closing 0, because
// bit 7 suppresses w.
std::vector<int32_t> ComponentSelectors(int32_t enableMask, bool negateZ) {
    std::vector<int32_t> selectors;
    if (enableMask & 1) selectors.push_back(kSelectX);
    if (enableMask & 2) selectors.push_back(kSelectY);
    if (enableMask & 4) selectors.push_back(negateZ ? -kSelectZ : kSelectZ);
    if ((enableMask & 8) && !(enableMask & 0x80)) selectors.push_back(kSelectW);
    selectors.push_back(0);
    return selectors;
}

bool ApplyVertexFormats(const ExportOptionsRecord& options, zum::ZumMesh& mesh) {
    const uint32_t n = mesh.numVertices;
    const bool directX = options.coordinateSystem == 1;

    const int32_t positionType = options.positionFormat.type;
    const bool validPositionType = positionType > 0 && zum::vertexTypeSize(static_cast<uint32_t>(positionType)) != 0;
    // Plain conversion is also the fallback when normalisePositions returns non-zero; after a zero
    // result the positions must not be converted again.
    if (!options.unpackMatrix || !validPositionType ||
        zum::normalisePositions(mesh, static_cast<uint32_t>(positionType)) != 0)
        Convert(mesh.positions, n, positionType);
    Convert(mesh.normals, n, options.normalFormat.type);
    Convert(mesh.tangents, n, options.tangentFormat.type);
    Convert(mesh.binormals, n, options.binormalFormat.type);
    Convert(mesh.colours, n, options.colourFormat.type);
    Convert(mesh.boneIndices, n, options.boneIndexFormat.type);
    Convert(mesh.boneWeights, n, options.boneWeightFormat.type);

    // Only positions and direction vectors have their z negated; the third component of a colour,
    // bone index or weight is not a coordinate.
    Select(mesh.positions, n, options.positionFormat.enableMask, directX);
    Select(mesh.normals, n, options.normalFormat.enableMask, directX);
    Select(mesh.tangents, n, options.tangentFormat.enableMask, directX);
    Select(mesh.binormals, n, options.binormalFormat.enableMask, directX);
    Select(mesh.colours, n, options.colourFormat.enableMask, false);
    Select(mesh.boneIndices, n, options.boneIndexFormat.enableMask, false);
    Select(mesh.boneWeights, n, options.boneWeightFormat.enableMask, false);

    // The offset has to follow the negated z. If z = s*q + t, with t in this entry, then s=2, q=3,
    // t=5 gives 11, and -3 with -5 gives -11, so the scale stays as it is.
    if (directX) mesh.unpackMatrix[14] = -mesh.unpackMatrix[14];

    if (mesh.uvw.size() > 8) mesh.uvw.resize(8);
    // Running backwards keeps i matched to uvwFormats: if channel 1 is erased, channel 2 has
    // already been handled with its own format before it moves down.
    for (size_t i = mesh.uvw.size(); i-- > 0;) {
        Convert(mesh.uvw[i], n, options.uvwFormats[i].type);
        Select(mesh.uvw[i], n, options.uvwFormats[i].enableMask, false);
        if (mesh.uvw[i].data.empty()) mesh.uvw.erase(mesh.uvw.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return true;
}

// The meshes are independent and these steps log nothing, so they are shared out as they come.
void FormatMeshes(zum::ZumScene& scene, const ExportOptionsRecord& options) {
    uint64_t faces = 0;
    for (const zum::ZumMesh& mesh : scene.meshes) faces += mesh.numFaces;
    // Each call changes only its own mesh and reads the shared options, so the order of the calls
    // does not matter.
    parallelFor(scene.meshes.size(), faces, [&](size_t i) {
        zum::ZumMesh& mesh = scene.meshes[i];
        ApplyVertexFormats(options, mesh);
        if (options.interleaved && mesh.numVertices > 0)
            zum::toggleInterleave(mesh, options.alignData ? options.padDataTo : 0);
    });
}
