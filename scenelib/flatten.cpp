/*
 * Bakes a scene into a static copy whose vertices are already in world space. Each mesh node gets
 * its own mesh, float copies of the transformed streams are made first, and then either the
 * skinned or the rigid path overwrites them vertex by vertex. Input is always read from the source
 * mesh and results go to the target, so no vertex is transformed twice. Nodes lose their parents
 * and animation; those after the mesh nodes keep their world matrix as a single stored matrix.
 */
#include "scenelib/flatten.h"

#include <algorithm>
#include <vector>

#include "scenelib/mesh_layout.h"
#include "scenelib/scene_eval.h"

namespace zum {

// With bones, the result is the weighted sum of the element transformed by each bone's matrix;
// with a boneCount of 0 it is the element transformed by the first matrix. When there is nothing
// to read or no matrix, the target is left as it was.
void transformVertexElement(const ZumMesh& sourceMesh, const VertexStream& source, ZumMesh& targetMesh,
                            const VertexStream& target, uint32_t vertex, std::span<const Matrix> matrices,
                            const ElementValues& boneIndices, const ElementValues& boneWeights, uint32_t boneCount,
                            bool normalise) {
    if (source.components == 0 || matrices.empty()) return;
    const ElementValues v = readElement(sourceMesh, source, vertex);
    const std::array<float, 4> point = {v[0], v[1], v[2], v[3]};
    std::array<float, 4> r{};
    if (boneCount > 0) {
        for (uint32_t i = 0; i < std::min(boneCount, kMaxElementValues); ++i) {
            const float slot = boneIndices[i];
            // Truncated like every float-to-integer step; a slot outside the batch adds nothing.
            if (!(slot >= 0 && slot < static_cast<float>(matrices.size()))) continue;
            const auto posed = transformVector4(point, matrices[static_cast<size_t>(slot)]);
            // The weights are used as given, not rescaled to sum to 1. Weights 0.75 and 0.25 on
            // posed x values 4 and 8 give 3 + 2 = 5.
            for (int j = 0; j < 4; ++j) r[j] += boneWeights[i] * posed[j];
        }
    } else {
        r = transformVector4(point, matrices[0]);
    }
    // Blending shortens directions: two perpendicular unit vectors at half weight each sum to a
    // length of about 0.71. Only x, y and z are rescaled.
    if (normalise) {
        const Vector3 n = vectorNormalise({r[0], r[1], r[2]});
        r[0] = n.x, r[1] = n.y, r[2] = n.z;
    }
    ElementValues out{};
    std::copy(r.begin(), r.end(), out.begin());
    // Flattening gives every target stream the source's component count, so the target's own
    // element layout is the one to encode into.
    writeElement(targetMesh, target, vertex, out);
}

namespace {

// The world transform is baked in elsewhere, so a remaining parent or track would apply it a
// second time. Call this after copyNode, which would bring the tracks back, and before storing a
// new matrix.
void makeStatic(ZumNode& node) {
    node.parentIndex = -1;
    node.animationFlags = 0;
    node.positionIndices.clear(), node.positionTrack.clear();
    node.rotationIndices.clear(), node.rotationTrack.clear();
    node.scaleIndices.clear(), node.scaleTrack.clear();
    node.matrixIndices.clear(), node.matrixTrack.clear();
}

// The streams flattening transforms, with whether they are directions.
struct Transformed {
    // A pointer to member, so one table entry selects the same stream in both the source and the
    // target mesh.
    VertexStream ZumMesh::*stream;
    bool direction;
};
constexpr Transformed kTransformed[] = {
    {&ZumMesh::positions, false},
    {&ZumMesh::normals, true},
    {&ZumMesh::tangents, true},
    {&ZumMesh::binormals, true},
};

// A float copy of a present stream, holding the untransformed values until a vertex is posed.
void makeFloatStream(const ZumMesh& source, const VertexStream& from, ZumMesh& target, VertexStream& to) {
    // The target stream is reset before anything is read, so the source stream must not be the
    // same object. Three components give a stride of 12 bytes.
    to = VertexStream{};
    to.type = VertexFloat;
    to.components = from.components;
    to.stride = 4 * from.components;
    to.data.assign(size_t(source.numVertices) * to.stride, 0);
    for (uint32_t v = 0; v < source.numVertices; ++v) writeElement(target, to, v, readElement(source, from, v));
}

// Matrix for directions: transpose of the inverse of the matrix without translation. The
// directions are decoded with w = 1, so the translation row must be cleared.
Matrix normalMatrix(const Matrix& m) {
    Matrix n = m;
    // Elements 3, 7 and 11 are cleared as well because the final transpose moves them into the
    // translation row. The inverse keeps normals perpendicular under uneven scaling: a scale of 2
    // along x turns into 0.5.
    n[3] = n[7] = n[11] = n[12] = n[13] = n[14] = 0;
    matrixInverse(n, n);  // a singular matrix is kept as it is
    return matrixTranspose(n);
}

// Lets the callers avoid a matrix inversion per bone or mesh when no stream would use the result.
bool hasDirections(const ZumMesh& mesh) {
    return mesh.normals.present() || mesh.tangents.present() || mesh.binormals.present();
}

// The directions span may be empty when the mesh has no direction streams, since absent streams
// are skipped before their matrices are needed.
void poseVertex(const ZumMesh& source, ZumMesh& target, uint32_t vertex, std::span<const Matrix> points,
                std::span<const Matrix> directions, const ElementValues& indices, const ElementValues& weights,
                uint32_t boneCount) {
    for (const Transformed& t : kTransformed) {
        const VertexStream& from = source.*t.stream;
        if (!from.present()) continue;
        transformVertexElement(source, from, target, target.*t.stream, vertex, t.direction ? directions : points, indices,
                               weights, boneCount, t.direction);
    }
}

// Skinned mesh: each vertex is posed once, by the first bone batch whose triangles reach it.
void poseSkinned(ZumScene& scene, uint32_t meshNode, const ZumMesh& source, ZumMesh& target) {
    const BoneBatches& batches = source.boneBatches;
    // Both arrays are read at each batch number, so the shorter one limits the count, and a
    // negative count becomes 0.
    const uint32_t batchCount =
        static_cast<uint32_t>(std::min<size_t>({size_t(std::max(batches.count, 0)), batches.boneCounts.size(),
                                                batches.firstTriangles.size()}));
    const size_t batchSize = static_cast<size_t>(std::max(batches.batchSize, 0));
    const bool stripped = !source.stripLengths.empty();
    const bool indexed = !source.faces.data.empty();
    const bool directions = hasDirections(source);
    // A packed type (UBYTE4) holds four bone indices in one component.
    const uint32_t boneCount =
        source.boneIndices.components * std::max<uint32_t>(packedComponents(source.boneIndices.type), 1);
    // Marks vertices already posed, so one shared by several batches keeps the result of the
    // first.
    std::vector<bool> done(source.numVertices, false);
    size_t nextStrip = 0;  // strips consumed by the previous batches
    uint32_t position = 0;  // index position where the next strip starts

    for (uint32_t b = 0; b < batchCount; ++b) {
        // Capped at the row length so that a batch never reads the bones of the next one. With
        // rows of 4, bone 1 of batch 2 is entry 9.
        const size_t bones =
            std::min<size_t>(static_cast<size_t>(std::max(batches.boneCounts[b], 0)), batchSize);
        std::vector<Matrix> points, normals;
        for (size_t i = 0; i < bones; ++i) {
            const size_t slot = b * batchSize + i;
            const int32_t bone = slot < batches.batches.size() ? batches.batches[slot] : -1;
            // One matrix is added per slot even when the table is too short, so a matrix's
            // position always equals its slot number.
            points.push_back(getBoneMatrix(scene, meshNode, static_cast<uint32_t>(bone)));
            if (directions) normals.push_back(normalMatrix(points.back()));
        }

        const int64_t first = batches.firstTriangles[b];
        // A batch ends where the next one starts, and the last at the face count: starts 0 and 5
        // with 8 faces give triangles 0 to 4 and 5 to 7.
        const int64_t end = b + 1 < batchCount ? batches.firstTriangles[b + 1] : int64_t(source.numFaces);
        uint32_t from = 0, to = 0;  // face index positions of this batch
        if (stripped) {
            from = position;
            int64_t triangles = 0;
            // Strips are taken whole until the batch has its triangles. A strip of n triangles
            // occupies n + 2 indices, so strips of 4 and 3 advance the position by 6 + 5 = 11.
            while (triangles < end - first && nextStrip < source.stripLengths.size()) {
                triangles += source.stripLengths[nextStrip];
                position += source.stripLengths[nextStrip] + 2;
                ++nextStrip;
            }
            to = position;
        } else {
            // 64-bit arithmetic keeps the multiplication by 3 from overflowing before the clamp.
            // An end before the start gives an empty range.
            from = static_cast<uint32_t>(std::clamp<int64_t>(3 * first, 0, 3 * int64_t(source.numFaces)));
            to = static_cast<uint32_t>(std::clamp<int64_t>(3 * end, from, 3 * int64_t(source.numFaces)));
        }
        for (uint32_t i = from; i < to; ++i) {
            // Without face data the vertices are listed in drawing order, so the position is
            // itself the vertex number.
            const uint32_t vertex = indexed ? faceIndex(source, i) : i;
            if (vertex >= source.numVertices || done[vertex]) continue;
            done[vertex] = true;
            poseVertex(source, target, vertex, points, normals, readElement(source, source.boneIndices, vertex),
                       readElement(source, source.boneWeights, vertex), boneCount);
        }
    }
}

void poseRigid(ZumScene& scene, uint32_t meshNode, const ZumMesh& source, ZumMesh& target) {
    const Matrix world = getWorldMatrix(scene, meshNode);
    const Matrix points[1] = {world};
    // Without direction streams the world matrix only fills the place and is not used.
    const Matrix directions[1] = {hasDirections(source) ? normalMatrix(world) : world};
    const ElementValues none{};
    for (uint32_t v = 0; v < source.numVertices; ++v) poseVertex(source, target, v, points, directions, none, none, 0);
}

}  // namespace

// Returns 0 on success and 1 when a mesh is interleaved. The target is destroyed first, so it must
// not be the same object as the source.
int flattenScene(ZumScene& source, ZumScene& target) {
    destroy(target);
    const uint32_t numNodes = source.numNodes();
    const uint32_t numMeshNodes = std::min(source.numMeshNodes, numNodes);
    target.nodes.resize(numNodes);
    target.meshes.resize(numMeshNodes);
    target.numMeshNodes = numMeshNodes;
    target.numFrames = 0;
    target.flags = source.flags;
    target.backgroundColour = source.backgroundColour;
    target.ambientColour = source.ambientColour;

    for (uint32_t v = 0; v < numMeshNodes; ++v) {
        const ZumNode& node = source.nodes[v];
        // A node with an invalid mesh index still gets an empty mesh, which keeps node and mesh
        // numbers equal in the target.
        const bool known = node.index >= 0 && static_cast<size_t>(node.index) < source.meshes.size();
        const ZumMesh empty;
        const ZumMesh& mesh = known ? source.meshes[static_cast<size_t>(node.index)] : empty;
        if (mesh.isInterleaved()) {
            // Earlier nodes may already be baked at this point, so the partly built target is
            // discarded.
            destroy(target);
            return 1;
        }
        copyNode(node, target.nodes[v], source.numFrames);
        makeStatic(target.nodes[v]);
        target.nodes[v].index = static_cast<int32_t>(v);

        ZumMesh& baked = target.meshes[v];
        copyMesh(mesh, baked);
        // The baked mesh drops its skinning data so that it is not posed again; poseSkinned takes
        // bones and weights from the source mesh.
        baked.boneBatches = BoneBatches{};
        for (VertexStream* bone : {&baked.boneIndices, &baked.boneWeights}) {
            *bone = VertexStream{};
            bone->type = VertexFloat;
        }
        // Must precede posing, which writes into these streams. Vertices that no batch reaches
        // keep the untransformed values placed here.
        for (const Transformed& t : kTransformed)
            if ((mesh.*t.stream).present()) makeFloatStream(mesh, mesh.*t.stream, baked, baked.*t.stream);

        if (mesh.boneBatches.count > 0)
            poseSkinned(source, v, mesh, baked);
        else
            poseRigid(source, v, mesh, baked);
    }

    for (uint32_t n = numMeshNodes; n < numNodes; ++n) {
        ZumNode& node = target.nodes[n];
        copyNode(source.nodes[n], node, source.numFrames);
        makeStatic(node);
        // Evaluated on the source, because the target node has already lost its parent and tracks.
        const Matrix world = getWorldMatrix(source, n);
        node.matrixTrack.assign(world.begin(), world.end());
    }

    target.cameras = source.cameras;
    target.lights = source.lights;
    target.textures = source.textures;
    target.materials.resize(source.materials.size());
    for (size_t m = 0; m < source.materials.size(); ++m) copyMaterial(source.materials[m], target.materials[m]);
    // A runtime that cannot be allocated only leaves the target without a cache; evaluation
    // still works uncached.
    initRuntime(target);
    return 0;
}

}  // namespace zum
