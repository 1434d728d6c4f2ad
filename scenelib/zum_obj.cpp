/*
 * Poses a scene at one frame and turns the result into Wavefront OBJ text. Each mesh's counts are
 * first checked against its actual data, because later steps size memory and index arrays by those
 * counts. The scene is then converted in place to plain float streams, evaluated at the frame and
 * flattened into a second scene, from which the text is written node by node. The caller's scene
 * therefore comes back changed once the checks have passed. A running vertex total links the
 * meshes, since OBJ face indices count through the whole text.
 */
#include "scenelib/zum_obj.h"

#include <algorithm>
#include <charconv>

#include "scenelib/flatten.h"
#include "scenelib/math.h"
#include "scenelib/mesh_layout.h"
#include "scenelib/scene_eval.h"
#include "scenelib/vertex_types.h"

namespace zum {

const char* objResultText(ObjResult result) {
    switch (result) {
        case ObjResult::Ok: return "ok";
        case ObjResult::FrameOutOfRange: return "the frame is outside the scene's frames";
        case ObjResult::BadMesh: return "a mesh's counts do not match its data";
        case ObjResult::TooLarge: return "the posed scene would be too large";
        case ObjResult::FlattenFailed: return "the scene cannot be flattened";
    }
    return "unknown result";
}

namespace {

// Face indices the face data holds; a mesh without face data numbers its vertices instead.
uint64_t storedFaceIndices(const ZumMesh& mesh) {
    if (mesh.faces.data.empty()) return mesh.numVertices;
    return mesh.faces.data.size() / (mesh.faces.type == VertexUShort ? 2 : 4);
}

// Face indices the counts promise, in 64 bits so that strip lengths from a file cannot wrap.
uint64_t promisedFaceIndices(const ZumMesh& mesh) {
    // A strip length counts triangles, and a strip of n triangles takes n + 2 indices: lengths 4
    // and 1 promise 6 + 3 = 9.
    if (mesh.stripLengths.empty()) return uint64_t{3} * mesh.numFaces;
    uint64_t count = 0;
    for (uint32_t length : mesh.stripLengths) count += uint64_t{length} + 2;
    return count;
}

// Without face data, index i is simply vertex i. Callers keep i below storedFaceIndices.
uint32_t faceAt(const ZumMesh& mesh, uint64_t i) {
    return mesh.faces.data.empty() ? static_cast<uint32_t>(i) : faceIndex(mesh, static_cast<uint32_t>(i));
}

// A present stream must have a real type and hold numVertices elements, so nothing sized by
// numVertices can ask for more memory than the file supplied.
bool streamHoldsVertices(const ZumMesh& mesh, const VertexStream& stream) {
    if (!stream.present()) return true;
    const uint64_t bytes = uint64_t{vertexTypeSize(stream.type)} * stream.components;
    // Also keeps the division below from dividing by zero.
    if (bytes == 0) return false;
    const uint64_t backing = !stream.data.empty() ? stream.data.size() : mesh.interleaved.size();
    // Dividing the backing size avoids a product that could overflow. Three floats take 12 bytes,
    // so 120 bytes of data allow at most 10 vertices.
    return mesh.numVertices <= backing / bytes;
}

bool batchesAreComplete(const BoneBatches& b) {
    if (b.count <= 0) return true;
    const uint64_t count = static_cast<uint64_t>(b.count);
    // The sign of batchSize is tested before the cast, which would turn a negative size into a
    // huge one. With count 3 and batchSize 20, batches must hold at least 60 entries.
    return b.batchSize >= 0 && b.boneCounts.size() >= count && b.firstTriangles.size() >= count &&
           b.batches.size() / count >= static_cast<uint64_t>(b.batchSize);
}

bool meshIsComplete(const ZumMesh& mesh) {
    if (mesh.numVertices > 0 && !mesh.positions.present()) return false;
    bool streams = true;
    forEachVertexStream(mesh, [&](const VertexStream& s) { streams = streams && streamHoldsVertices(mesh, s); });
    return streams && promisedFaceIndices(mesh) <= storedFaceIndices(mesh) && batchesAreComplete(mesh.boneBatches);
}

const ZumMesh* meshOfNode(const ZumScene& scene, uint32_t node) {
    const int32_t index = scene.nodes[node].index;
    return index >= 0 && static_cast<size_t>(index) < scene.meshes.size() ? &scene.meshes[static_cast<size_t>(index)]
                                                                          : nullptr;
}

uint32_t meshNodeCount(const ZumScene& scene) { return std::min(scene.numMeshNodes, scene.numNodes()); }

// Sums per node, not per mesh, so a mesh used by three nodes counts three times.
bool posedSizeIsBounded(const ZumScene& scene) {
    uint64_t vertices = 0, indices = 0;
    for (uint32_t n = 0; n < meshNodeCount(scene); ++n) {
        if (const ZumMesh* mesh = meshOfNode(scene, n)) {
            vertices += mesh->numVertices;
            indices += promisedFaceIndices(*mesh);
        }
    }
    return vertices <= kMaxPosedVertices && indices <= kMaxPosedVertices;
}

bool isIdentity(const std::array<Scalar, 16>& m) { return m == matrixIdentity(); }

// Stored positions times the unpack matrix are model-space positions; node and bone transforms
// apply to those, so the unpack has to be folded in before posing.
void unpackPositions(ZumMesh& mesh) {
    if (!mesh.positions.present()) return;
    if (mesh.positions.type == VertexFloat && isIdentity(mesh.unpackMatrix)) return;
    // Conversion comes before the transform, because writing model-space values back into an
    // integer type would truncate them.
    convertStream(mesh.positions, mesh.numVertices, VertexFloat);
    const Matrix unpack = mesh.unpackMatrix;
    for (uint32_t v = 0; v < mesh.numVertices; ++v) {
        ElementValues p = readElement(mesh, mesh.positions, v);
        // A three-component position reads with w = 1, so the matrix's translation takes effect.
        const std::array<float, 4> model = transformVector4({p[0], p[1], p[2], p[3]}, unpack);
        for (int i = 0; i < 4; ++i) p[i] = model[i];
        writeElement(mesh, mesh.positions, v, p);
    }
    // The matrix is now part of the positions. Resetting it keeps a second call on the same scene
    // from applying it twice.
    mesh.unpackMatrix = matrixIdentity();
}

// Flattening copies a direction stream into floats with its component count unchanged, which
// for a packed type (DEC3N normals) counts words, not values; unpacked first, every value stays.
void unpackDirections(ZumMesh& mesh) {
    for (VertexStream* stream : {&mesh.normals, &mesh.tangents, &mesh.binormals})
        if (stream->present() && isPackedType(stream->type)) convertStream(*stream, mesh.numVertices, VertexFloat);
}

void prepareForPosing(ZumScene& scene) {
    for (ZumMesh& mesh : scene.meshes) {
        // Must come first: convertStream does not accept interleaved streams.
        if (mesh.isInterleaved()) toggleInterleave(mesh, 1);
        unpackPositions(mesh);
        unpackDirections(mesh);
    }
}

// OBJ names end at white space; keep the node's name readable and in one piece.
std::string groupName(const std::string& name, uint32_t node) {
    if (name.empty()) return "node" + std::to_string(node);
    std::string out = name;
    for (char& c : out) {
        // As unsigned, bytes from 0x80 up stay above the space character, so UTF-8 names pass
        // through unchanged.
        const auto u = static_cast<unsigned char>(c);
        if (u <= ' ' || u == 0x7f) c = '_';
    }
    return out;
}

void appendNumber(std::string& out, float value) {
    char buffer[32];
    // Writes the shortest text that reads back as the same float, whatever the locale; 32
    // characters are enough for any float.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendMesh(const ZumMesh& mesh, const std::string& name, uint64_t& verticesBefore, std::string& out) {
    out += "o " + name + "\n";
    // Writes every vertex, used by a face or not, so that face numbers stay in step with vertex
    // numbers.
    for (uint32_t v = 0; v < mesh.numVertices; ++v) {
        const ElementValues p = readElement(mesh, mesh.positions, v);
        out += "v ";
        appendNumber(out, p[0]);
        out += ' ';
        appendNumber(out, p[1]);
        out += ' ';
        appendNumber(out, p[2]);
        out += '\n';
    }
    for (const auto& triangle : meshTriangles(mesh)) {
        out += 'f';
        // OBJ indices start at 1 and run across all meshes: after a mesh of 8 vertices, corner 0
        // of the next one is written as 9.
        for (uint32_t corner : triangle) out += ' ' + std::to_string(verticesBefore + corner + 1);
        out += '\n';
    }
    verticesBefore += mesh.numVertices;
}

}  // namespace

// Triangles with a corner outside the mesh's vertices are dropped, so the result can be shorter
// than the face count.
std::vector<std::array<uint32_t, 3>> meshTriangles(const ZumMesh& mesh) {
    std::vector<std::array<uint32_t, 3>> triangles;
    const uint64_t stored = storedFaceIndices(mesh);
    auto add = [&](uint32_t a, uint32_t b, uint32_t c) {
        if (a < mesh.numVertices && b < mesh.numVertices && c < mesh.numVertices) triangles.push_back({a, b, c});
    };
    if (mesh.stripLengths.empty()) {
        // Only whole triangles count: numFaces 3 with 7 stored indices gives min(9, 7) / 3 = 2.
        const uint64_t count = std::min<uint64_t>(uint64_t{3} * mesh.numFaces, stored) / 3;
        triangles.reserve(count);
        for (uint64_t t = 0; t < count; ++t) add(faceAt(mesh, 3 * t), faceAt(mesh, 3 * t + 1), faceAt(mesh, 3 * t + 2));
        return triangles;
    }
    uint64_t start = 0;
    for (uint32_t length : mesh.stripLengths) {
        // A strip that runs past the stored indices ends the walk; triangles from earlier strips
        // are kept.
        if (start + length + 2 > stored) break;
        for (uint64_t j = 0; j < length; ++j) {
            const uint32_t s0 = faceAt(mesh, start + j), s1 = faceAt(mesh, start + j + 1),
                           s2 = faceAt(mesh, start + j + 2);
            // Repeated indices are the joins between strips, not geometry.
            if (s0 == s1 || s1 == s2 || s0 == s2) continue;
            // Winding alternates along a strip, so odd triangles swap their first two corners:
            // indices 0 1 2 3 give (0, 1, 2) and (2, 1, 3). Skipped joins still advance j, which
            // keeps this parity right.
            if (j % 2 == 0) add(s0, s1, s2);
            else add(s1, s0, s2);
        }
        start += uint64_t{length} + 2;
    }
    return triangles;
}

// The checks run before anything in scene is altered, so a mesh or size they reject leaves it as
// it was. posed is cleared first, even when the call then fails.
ObjResult poseScene(ZumScene& scene, uint32_t frame, ZumScene& posed) {
    destroy(posed);
    // A scene with no frames still accepts frame 0.
    if (frame >= std::max(scene.numFrames, 1u)) return ObjResult::FrameOutOfRange;
    for (const ZumMesh& mesh : scene.meshes)
        if (!meshIsComplete(mesh)) return ObjResult::BadMesh;
    if (!posedSizeIsBounded(scene)) return ObjResult::TooLarge;

    // Positions must be in model space before node and bone transforms are evaluated and applied.
    prepareForPosing(scene);
    if (initRuntime(scene) != 0) return ObjResult::TooLarge;
    setFrame(scene, static_cast<float>(frame));
    if (flattenScene(scene, posed) != 0) return ObjResult::FlattenFailed;
    return ObjResult::Ok;
}

ObjResult appendPosedSceneObj(ZumScene& scene, uint32_t frame, std::string& out) {
    ZumScene posed;
    if (const ObjResult result = poseScene(scene, frame, posed); result != ObjResult::Ok) return result;

    // Text is gathered separately and appended only at the end, so a failed pose leaves out
    // untouched.
    std::string text = "# posed at frame " + std::to_string(frame) + "\n";
    uint64_t verticesBefore = 0;
    for (uint32_t n = 0; n < meshNodeCount(posed); ++n) {
        const ZumMesh* mesh = meshOfNode(posed, n);
        // A skipped node writes no vertices and leaves verticesBefore alone, so later numbering
        // stays correct.
        if (mesh && mesh->positions.present()) appendMesh(*mesh, groupName(posed.nodes[n].name, n), verticesBefore, text);
    }
    out += text;
    return ObjResult::Ok;
}

}  // namespace zum
