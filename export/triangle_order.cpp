/*
 * Splits a mesh into bone batches, fills its tangent space, and puts its triangles and vertices
 * into the order and form the options ask for. processMeshGenD runs the steps one after another on
 * the same mesh, and the caller asks genDNeedsInterleaving beforehand whether the vertices must be
 * interleaved for them. Most steps copy the faces into a 16-bit list, work on that and write it
 * back with setFaces. Batching and tangent space come first because they replace the vertex block
 * and the vertex count, which the ordering steps then rely on. Strips and de-indexing come last
 * because they change the form of the face list.
 */
#include "export/triangle_order.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "app/diagnostics.h"
#include "scenelib/bone_batching.h"
#include "scenelib/geometry_sort.h"
#include "scenelib/influence_trimming.h"
#include "scenelib/mesh_layout.h"
#include "scenelib/tangent_space.h"
#include "scenelib/tri_strip.h"
#include "scenelib/vertex_types.h"

namespace {

// Reads three indices per face and keeps the low 16 bits of each, so it relies on a triangle list
// and on vertex numbers that fit 16 bits.
std::vector<uint16_t> readFaces(const zum::ZumMesh& mesh) {
    std::vector<uint16_t> faces(size_t(mesh.numFaces) * 3);
    for (size_t i = 0; i < faces.size(); ++i) faces[i] = uint16_t(zum::faceIndex(mesh, uint32_t(i)));
    return faces;
}

// Three 2-byte indices make 6 bytes per face, so 10 faces need at least 60 bytes. A mesh that
// fails this is left in its present order by the callers.
bool hasShortFaces(const zum::ZumMesh& mesh) {
    return mesh.faces.type == zum::VertexUShort && mesh.faces.data.size() >= size_t(mesh.numFaces) * 6;
}

// Bytes per vertex, worked out from the block itself: 3200 bytes for 100 vertices give 32. It is 0
// for a mesh without vertices, which also avoids a division by zero, and for one that is not
// interleaved.
uint32_t recordSize(const zum::ZumMesh& mesh) {
    return mesh.numVertices == 0 ? 0 : uint32_t(mesh.interleaved.size() / mesh.numVertices);
}

// With 100 vertices, index 99 passes and 100 fails; an empty list passes. The ordering steps use
// the indices to address per-vertex data, so they are checked first.
bool indicesBelow(std::span<const uint16_t> indices, uint32_t vertexCount) {
    return std::all_of(indices.begin(), indices.end(), [&](uint16_t i) { return i < vertexCount; });
}

// Post-transform cache order: the triangles reordered whole, corners as they were.
void cacheOrder(std::span<uint16_t> run, uint32_t vertexCount) {
    // Widened for the call and narrowed again afterwards. The result holds the same indices in
    // another order, so the narrowing loses nothing.
    const std::vector<unsigned int> source(run.begin(), run.end());
    std::vector<unsigned int> ordered(source.size());
    meshopt_optimizeVertexCache(ordered.data(), source.data(), source.size(), vertexCount);
    std::copy(ordered.begin(), ordered.end(), run.begin());
}

void logOverLimit(std::string_view meshName, const zum::OverLimitTriangle& triangle, uint32_t boneLimit,
                  Diagnostics& diagnostics) {
    // A string view need not end in a null character, so its length is passed along with the
    // pointer.
    diagnostics.message("Bone batch generation failed: a triangle of mesh %.*s needs %i bones, more than the limit of %i.",
               int(meshName.size()), meshName.data(), int(triangle.bones), int(boneLimit));
}

// Returns false when some triangle can't be fitted into the bone limit or batching fails
// otherwise, which stops processMeshGenD for this mesh.
bool batchMesh(zum::ZumMesh& mesh, uint32_t boneLimit, bool trimInfluences, std::string_view meshName,
               Diagnostics& diagnostics) {
    std::vector<uint16_t> faces = readFaces(mesh);
    const zum::BoneLayout layout{mesh.boneWeights.offset, mesh.boneWeights.type, mesh.boneIndices.offset,
                                 mesh.boneIndices.type, mesh.boneIndices.components};
    const uint32_t stride = recordSize(mesh);
    if (trimInfluences) {
        // Trimming comes before batching, so that triangles over the limit are dealt with before
        // the batches are formed.
        const zum::TrimResult trimmed =
            zum::trimInfluences(faces, mesh.numVertices, mesh.interleaved, stride, layout, mesh.numFaces, boneLimit);
        if (trimmed.droppedWeights > 0)
            diagnostics.message("Warning: Dropping the lightest bone weights of mesh %.*s (%i in all) so that every triangle "
                       "fits the bone limit of %i.",
                       int(meshName.size()), meshName.data(), int(trimmed.droppedWeights), int(boneLimit));
        if (trimmed.unfit) {
            logOverLimit(meshName, *trimmed.unfit, boneLimit, diagnostics);
            diagnostics.message("%s", zum::batchResultText(zum::BatchResult::Failed));
            return false;
        }
    }
    uint32_t count = 0;
    std::vector<uint8_t> block;
    const zum::BatchResult result = zum::buildBoneBatches(mesh.boneBatches, count, block, faces, mesh.numVertices,
                                                          mesh.interleaved, stride, layout, mesh.numFaces, boneLimit);
    if (result != zum::BatchResult::Ok) {
        // Which triangle is over the limit says more than the result; the result's own line
        // comes last, as before.
        if (result == zum::BatchResult::Failed) {
            if (const std::optional<zum::OverLimitTriangle> over = zum::firstTriangleOverLimit(
                    faces, mesh.numVertices, mesh.interleaved, stride, layout, mesh.numFaces, boneLimit))
                logOverLimit(meshName, *over, boneLimit, diagnostics);
        }
        diagnostics.message("%s", zum::batchResultText(result));
        return false;
    }
    // Block, count and faces belong together, since the faces number the vertices of the new
    // block. They are taken over once batching has succeeded.
    mesh.interleaved = std::move(block);
    mesh.numVertices = count;
    zum::setFaces(mesh, faces);
    return true;
}

// Needs at least one texture coordinate set, which the caller checks, and uses the first one. A
// failure is logged but not returned, so the remaining steps still run on the mesh.
void addTangentSpace(zum::ZumMesh& mesh, float splitThreshold, Diagnostics& diagnostics) {
    auto slot = [](const zum::VertexStream& stream) { return zum::ElementSlot{stream.offset, stream.type, stream.components}; };
    const zum::TangentLayout layout{slot(mesh.positions), slot(mesh.normals), slot(mesh.uvw.front()),
                                    slot(mesh.tangents), slot(mesh.binormals)};
    std::vector<uint16_t> faces = readFaces(mesh);
    uint32_t count = 0;
    std::vector<uint8_t> block;
    const zum::TangentResult result = zum::generateTangentSpace(count, block, faces, mesh.numVertices, mesh.interleaved,
                                                                recordSize(mesh), layout, mesh.numFaces, splitThreshold);
    if (result != zum::TangentResult::Ok) {
        diagnostics.message("%s", zum::tangentResultText(result));
        return;
    }
    // The new block can hold a different number of vertices, so the count and the faces have to
    // change with it.
    mesh.interleaved = std::move(block);
    mesh.numVertices = count;
    zum::setFaces(mesh, faces);
}

}  // namespace

// Reorders one run of triangles in place. The result is true even when the run is left alone, so
// it does not tell whether anything was sorted.
bool OrderTriangles(int32_t triangleSort, uint32_t triangleCount, std::span<uint8_t> vertices,
                    std::span<uint16_t> runIndices, uint32_t stride, uint32_t vertexCount) {
    // Four triangles need 12 indices; a shorter list is left untouched, and in a longer one the
    // indices after the twelfth are not part of the run.
    if (runIndices.size() < size_t(triangleCount) * 3) return true;
    const std::span<uint16_t> run = runIndices.first(size_t(triangleCount) * 3);
    if (triangleCount < 2 || !indicesBelow(run, vertexCount)) return true;
    switch (triangleSort) {
        // The one order that looks at vertex data. The vertices must stay where they are, because
        // the runs of the other batches refer to the same block.
        case TriSortGeometry:
            (void)zum::geometrySort(vertices, run, stride, vertexCount, triangleCount, zum::kSortVertexLimit,
                                    zum::kSortTriangleLimit, zum::SortReorderTriangles | zum::SortKeepVertexOrder);
            break;
        case TriSortCache:
            cacheOrder(run, vertexCount);
            break;
        case TriSortStrip:
            zum::stripTriangles(run, triangleCount);
            break;
        default:
            break;
    }
    return true;
}

void OrderMeshTriangles(zum::ZumMesh& mesh, int32_t triangleSort) {
    if (mesh.numFaces == 0 || !hasShortFaces(mesh) || triangleSort < TriSortGeometry || triangleSort > TriSortStrip) return;
    std::vector<uint16_t> faces = readFaces(mesh);
    const uint32_t stride = recordSize(mesh);
    // One run per bone batch (the whole list without batches); a run never crosses a batch start.
    std::vector<uint32_t> starts{0};
    // Starts at 1 because the first batch begins at triangle 0, which is already in the list.
    for (int32_t k = 1; k < mesh.boneBatches.count && size_t(k) < mesh.boneBatches.firstTriangles.size(); ++k) {
        const int32_t first = mesh.boneBatches.firstTriangles[size_t(k)];
        // Keeps the starts strictly rising and inside the mesh, so no run is empty or negative.
        // With 10 faces and first triangles 0, 4, 4, 12 the list ends as 0, 4, 10: one run of 4
        // triangles and one of 6.
        if (first > int32_t(starts.back()) && uint32_t(first) < mesh.numFaces) starts.push_back(uint32_t(first));
    }
    starts.push_back(mesh.numFaces);
    for (size_t r = 0; r + 1 < starts.size(); ++r) {
        const uint32_t count = starts[r + 1] - starts[r];
        // A view into `faces`, so sorting the run changes the list that is written back at the
        // end.
        const std::span<uint16_t> run = std::span<uint16_t>(faces).subspan(size_t(starts[r]) * 3, size_t(count) * 3);
        OrderTriangles(triangleSort, count, mesh.interleaved, run, stride, mesh.numVertices);
    }
    zum::setFaces(mesh, faces);
}

// Renumbers vertices by first use in the face list and leaves the triangle order alone. It
// therefore belongs after OrderMeshTriangles, whose result decides what that first use is.
void SortMeshVertices(zum::ZumMesh& mesh) {
    if (mesh.numVertices == 0 || mesh.numFaces == 0 || !hasShortFaces(mesh)) return;
    const std::vector<uint16_t> faces = readFaces(mesh);
    if (!indicesBelow(faces, mesh.numVertices)) return;
    const std::vector<unsigned int> indices(faces.begin(), faces.end());
    std::vector<unsigned int> remap(mesh.numVertices);
    // remap[old] is the new position, or ~0u for an unused vertex. With five vertices and one face
    // 3, 1, 4, `used` is 3 and the vertices 3, 1, 4 move to 0, 1, 2; the loop below then sends 0
    // to 3 and 2 to 4.
    const size_t used = meshopt_optimizeVertexFetchRemap(remap.data(), indices.data(), indices.size(), mesh.numVertices);
    // Vertices no face uses keep their place in the order, after all used ones.
    uint32_t next = uint32_t(used);
    for (unsigned int& target : remap) {
        if (target == ~0u) target = next++;
    }
    // By now every vertex has a different target, so the vertex count stays the same.
    zum::applyVertexRemap(mesh, remap, mesh.numVertices);
}

bool processMeshGenD(zum::ZumMesh& mesh, const ExportOptionsRecord& options, bool tangentStreamsAdded,
                     std::string_view meshName, Diagnostics& diagnostics) {
    if (mesh.boneIndices.components >= 5) {
        diagnostics.text("A maximum of four bones may be used per vertex.\n");
        return false;
    }
    if (mesh.numVertices == 0) return true;  // nothing to batch, order or copy
    if (options.boneLimit != 0 && mesh.boneIndices.components != 0) {
        if (!batchMesh(mesh, uint32_t(options.boneLimit), options.trimInfluences, meshName, diagnostics)) return false;
    } else {
        // Clears batches left from before, so OrderMeshTriangles sees the whole mesh as one run.
        mesh.boneBatches = zum::BoneBatches{};
    }
    if (tangentStreamsAdded && mesh.numUvw() > 0) addTangentSpace(mesh, options.tangentSpaceVertexSplit, diagnostics);
    OrderMeshTriangles(mesh, options.triangleSort);
    if (options.sortVertices) SortMeshVertices(mesh);
    // A mesh that stays a triangle list must not carry strip lengths.
    mesh.stripLengths.clear();
    // Has to follow the ordering steps, which take every three indices as one triangle.
    if (options.primitiveType == 1) zum::listToStrips(mesh);
    if (!options.indexed) zum::deindex(mesh);
    return true;
}

// Must use the same conditions as the steps themselves. A step added to processMeshGenD without a
// term here could meet a mesh whose interleaved block is empty, for which recordSize gives 0.
bool genDNeedsInterleaving(const zum::ZumMesh& mesh, const ExportOptionsRecord& options, bool tangentStreamsAdded) {
    // Each term is a step of processMeshGenD that reads or moves vertices or faces.
    const bool batches = options.boneLimit != 0 && mesh.boneIndices.components != 0;
    const bool ordered = options.triangleSort >= TriSortGeometry && options.triangleSort <= TriSortStrip;
    return batches || (tangentStreamsAdded && mesh.numUvw() > 0) || ordered || options.sortVertices ||
           options.primitiveType == 1 || !options.indexed;
}
