/*
 * Builds small scenes in memory for the tests and writes them out through the scene library. Each
 * scene function starts from float streams, fills in a mesh, then adds nodes and materials that
 * refer to meshes, textures and each other by position in the scene's lists, so reordering a list
 * means renumbering its users. Changes of storage form come after the float data they work on. The
 * files go wherever the caller says, usually the scratch folder, which is shared by the whole
 * program and removed when it exits.
 */
#include "support/viewer_fixtures.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "scenelib/fixed_point.h"
#include "scenelib/mesh_layout.h"
#include "scenelib/tri_strip.h"
#include "scenelib/vertex_types.h"
#include "scenelib/zum_writer.h"

namespace viewertest {
namespace {

using zum::VertexStream;

// Packs the floats tightly as raw bytes, so three components give a stride of 12. The number of
// values must be a multiple of `components`, since nothing here checks it.
VertexStream floatStream(const std::vector<float>& values, uint32_t components) {
    VertexStream s;
    s.type = zum::VertexFloat;
    s.components = components;
    s.stride = 4 * components;
    s.data.resize(values.size() * 4);
    std::memcpy(s.data.data(), values.data(), s.data.size());
    return s;
}

// Position and rotation tracks get a single key each, so a node is still unless its tracks are
// replaced. `index` picks the entry in the list for the node's kind, and is -1 for a bone;
// `parent` is a position in the scene's node list, -1 for a root.
zum::ZumNode node(const std::string& name, int32_t index, int32_t parent, std::array<float, 3> position = {},
                  std::array<float, 4> rotation = {0, 0, 0, 1}) {
    zum::ZumNode n;
    n.name = name;
    n.index = index;
    n.parentIndex = parent;
    n.positionTrack.assign(position.begin(), position.end());
    n.rotationTrack.assign(rotation.begin(), rotation.end());
    n.scaleTrack = {1, 1, 1, 0, 0, 0, 0};
    return n;
}

// Gives a quaternion in x, y, z, w order. The axis must have length 1 or the result is not a pure
// rotation. Half a radian about Y gives about {0, 0.247, 0, 0.969}.
std::array<float, 4> aboutAxis(std::array<float, 3> axis, float radians) {
    const float s = std::sin(radians / 2);
    return {axis[0] * s, axis[1] * s, axis[2] * s, std::cos(radians / 2)};
}

zum::ZumMaterial material(const std::string& name, std::array<float, 3> diffuse, int32_t texture) {
    zum::ZumMaterial m;
    m.name = name;
    m.diffuse = diffuse;
    m.ambient = diffuse;
    m.textureIndices[0] = texture;
    return m;
}

// Each side gets four vertices of its own, because the corners of a cube need a different normal
// and texture coordinate on every side they touch. Coordinates run from -1 to 1, so an edge is 2
// long.
zum::ZumMesh cubeMesh() {
    std::vector<float> positions, normals, uvs;
    std::vector<uint16_t> faces;
    for (int axis = 0; axis < 3; ++axis) {
        for (float side : {-1.0f, 1.0f}) {
            const uint16_t first = static_cast<uint16_t>(positions.size() / 3);
            // The other two axes, taken in cyclic order: for axis 1, u is 2 and v is 0. The
            // corners then go round the square as (-1,-1), (1,-1), (1,1), (-1,1).
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            for (int corner = 0; corner < 4; ++corner) {
                std::array<float, 3> p{}, n{};
                p[axis] = side;
                p[u] = (corner == 1 || corner == 2) ? 1.0f : -1.0f;
                p[v] = corner >= 2 ? 1.0f : -1.0f;
                n[axis] = side;
                positions.insert(positions.end(), p.begin(), p.end());
                normals.insert(normals.end(), n.begin(), n.end());
                // Maps -1..1 to 0..1, so every side shows the whole texture once.
                uvs.push_back((p[u] + 1) / 2);
                uvs.push_back((p[v] + 1) / 2);
            }
            // Splits the square along the diagonal from corner 0 to corner 2; with `first` at 4
            // the triangles are 4, 5, 6 and 4, 6, 7.
            faces.insert(faces.end(), {first, uint16_t(first + 1), uint16_t(first + 2), first, uint16_t(first + 2),
                                       uint16_t(first + 3)});
        }
    }
    zum::ZumMesh mesh;
    mesh.numVertices = 24;
    mesh.numFaces = 12;
    zum::setFaces(mesh, faces);
    mesh.positions = floatStream(positions, 3);
    mesh.normals = floatStream(normals, 3);
    mesh.uvw.push_back(floatStream(uvs, 2));
    return mesh;
}

}  // namespace

zum::ZumScene cubeScene(const CubeLayout& layout, const std::string& texture) {
    zum::ZumScene scene;
    zum::ZumMesh mesh = cubeMesh();
    // DEC3N already scales by its range when encoding, so it is stored as the values are.
    if (layout.positionType == zum::VertexDec3N) {
        zum::convertStream(mesh.positions, mesh.numVertices, layout.positionType);
    } else if (layout.positionType != zum::VertexFloat) {
        // A non-zero result means the positions were not normalised; they are then converted
        // directly, so the requested type is used either way.
        const int declined = zum::normalisePositions(mesh, layout.positionType);
        if (declined) zum::convertStream(mesh.positions, mesh.numVertices, layout.positionType);
    }
    if (layout.normalType != zum::VertexFloat) zum::convertStream(mesh.normals, mesh.numVertices, layout.normalType);
    // Interleaving follows the conversions, which work on positions and normals as separate
    // streams.
    if (layout.interleaved) zum::toggleInterleave(mesh, 4);
    // The scene takes a copy, so later changes to `mesh` would not reach it.
    scene.meshes = {mesh};
    scene.numMeshNodes = 1;
    scene.nodes = {node("cube", 0, -1, {0.5f, 0, 0}, aboutAxis({0, 1, 0}, 0.5f))};
    scene.nodes[0].materialIndex = 0;
    scene.materials = {material("blue", {0.2f, 0.5f, 0.9f}, texture.empty() ? -1 : 0)};
    if (!texture.empty()) scene.textures = {texture};
    // Has to come last: it works on the whole scene, and a node or material added afterwards would
    // still hold floats.
    if (layout.fixedPoint) zum::toggleFixedPoint(scene);
    return scene;
}

zum::ZumScene gridScene(bool strips) {
    constexpr int kCells = 6;
    std::vector<float> positions, normals;
    for (int y = 0; y <= kCells; ++y) {
        for (int x = 0; x <= kCells; ++x) {
            const float height = 0.3f * std::sin(float(x)) * std::cos(float(y) * 0.7f);
            // Shifts the grid to be centred on the origin: x and y of 0..6 become -3..3.
            positions.insert(positions.end(), {float(x) - kCells / 2.0f, height, float(y) - kCells / 2.0f});
            normals.insert(normals.end(), {0, 1, 0});
        }
    }
    std::vector<uint16_t> faces;
    for (int y = 0; y < kCells; ++y) {
        for (int x = 0; x < kCells; ++x) {
            // Vertices lie row by row, seven to a row, so at(2, 1) is 1 * 7 + 2 = 9.
            const auto at = [](int i, int j) { return static_cast<uint16_t>(j * (kCells + 1) + i); };
            faces.insert(faces.end(), {at(x, y), at(x, y + 1), at(x + 1, y), at(x + 1, y), at(x, y + 1), at(x + 1, y + 1)});
        }
    }
    zum::ZumMesh mesh;
    mesh.numVertices = static_cast<uint32_t>(positions.size() / 3);
    // 36 cells of two triangles make 72. The count is taken from the plain list and must be set
    // before the stripper is called with it.
    mesh.numFaces = static_cast<uint32_t>(faces.size() / 3);
    if (strips) zum::stripTriangles(faces, mesh.numFaces);
    zum::setFaces(mesh, faces);
    if (strips) zum::listToStrips(mesh);
    mesh.positions = floatStream(positions, 3);
    mesh.normals = floatStream(normals, 3);

    zum::ZumScene scene;
    scene.meshes = {mesh};
    scene.numMeshNodes = 1;
    scene.nodes = {node("grid", 0, -1, {}, aboutAxis({1, 0, 0}, -0.3f))};
    scene.nodes[0].materialIndex = 0;
    scene.materials = {material("green", {0.3f, 0.8f, 0.3f}, -1)};
    return scene;
}

// The tube runs along X from 0 to 2 and bends at x = 1, where both bones have equal weight.
zum::ZumScene skinnedScene() {
    constexpr uint32_t kFrames = 5;
    // Each batch has its own copy of the middle ring, as the exporter splits vertices by batch.
    std::vector<float> positions, normals, slots, weights;
    // Adds four vertices around the X axis that share one pair of slots and weights. A slot is a
    // place in the batch's bone list, not a node number.
    const auto ring = [&](float x, std::array<float, 2> slot, std::array<float, 2> weight) {
        for (int corner = 0; corner < 4; ++corner) {
            const float y = (corner == 1 || corner == 2) ? 0.25f : -0.25f, z = corner >= 2 ? 0.25f : -0.25f;
            positions.insert(positions.end(), {x, y, z});
            normals.insert(normals.end(), {0, y * 4, z * 4});
            slots.insert(slots.end(), slot.begin(), slot.end());
            weights.insert(weights.end(), weight.begin(), weight.end());
        }
    };
    // Batch 0 holds bones (upper, lower), batch 1 (lower, upper).
    ring(0, {0, 1}, {1, 0});
    ring(1, {0, 1}, {0.5f, 0.5f});
    // The same place and the same blend as the ring before. Slot 1 of batch 1 is the upper bone,
    // so the slots are swapped to keep the bones in the same order; a reader that ignores the
    // batch would mix them up.
    ring(1, {1, 0}, {0.5f, 0.5f});
    ring(2, {0, 1}, {1, 0});
    std::vector<uint16_t> faces;
    for (uint16_t segment = 0; segment < 2; ++segment) {
        // Segment 0 joins vertices 0..3 to 4..7 and segment 1 joins 8..11 to 12..15, so no
        // triangle mixes vertices of two batches.
        const uint16_t a = static_cast<uint16_t>(segment * 8), b = static_cast<uint16_t>(a + 4);
        for (uint16_t side = 0; side < 4; ++side) {
            const uint16_t next = static_cast<uint16_t>((side + 1) % 4);
            faces.insert(faces.end(), {uint16_t(a + side), uint16_t(b + side), uint16_t(b + next), uint16_t(a + side),
                                       uint16_t(b + next), uint16_t(a + next)});
        }
    }
    zum::ZumMesh mesh;
    mesh.numVertices = 16;
    mesh.numFaces = 16;
    zum::setFaces(mesh, faces);
    mesh.positions = floatStream(positions, 3);
    mesh.normals = floatStream(normals, 3);
    mesh.boneIndices = floatStream(slots, 2);
    mesh.boneWeights = floatStream(weights, 2);
    mesh.boneBatches.batchSize = 2;
    mesh.boneBatches.count = 2;
    // Node numbers, two per batch: 1 is "upper" and 2 is "lower" in the node list below. Batch 1
    // starts at triangle 8, after the four sides of two triangles in segment 0.
    mesh.boneBatches.batches = {1, 2, 2, 1};
    mesh.boneBatches.boneCounts = {2, 2};
    mesh.boneBatches.firstTriangles = {0, 8};

    zum::ZumScene scene;
    scene.numFrames = kFrames;
    scene.meshes = {mesh};
    scene.numMeshNodes = 1;
    // The parent is node 1, "upper", and the offset of 1 along X puts the joint at the middle
    // rings.
    zum::ZumNode lower = node("lower", -1, 1, {1, 0, 0});
    lower.animationFlags = zum::AnimRotation;
    // The key that node() put there must go, or the track would hold six keys for five frames,
    // each one frame late.
    lower.rotationTrack.clear();
    for (uint32_t f = 0; f < kFrames; ++f) {
        // 0.349066 radians is 20 degrees, so the frames stand at 0, 20, 40, 60 and 80 degrees.
        const auto q = aboutAxis({0, 0, 1}, 0.349066f * float(f));
        lower.rotationTrack.insert(lower.rotationTrack.end(), q.begin(), q.end());
    }
    scene.nodes = {node("tube", 0, -1), node("upper", -1, -1), lower};
    scene.nodes[0].materialIndex = 0;
    scene.materials = {material("skin", {0.9f, 0.6f, 0.4f}, -1)};
    return scene;
}

zum::ZumScene texturedScene(const std::string& present, const std::string& missing) {
    zum::ZumScene scene;
    scene.meshes = {cubeMesh()};
    scene.numMeshNodes = 2;
    // Both cubes use mesh 0 and differ only in material. With centres at -1.3 and 1.3 and a half
    // width of 1, a gap of 0.6 stays between them.
    scene.nodes = {node("textured", 0, -1, {-1.3f, 0, 0}), node("untextured", 0, -1, {1.3f, 0, 0}),
                   node("lamp", 0, -1, {0, 2.5f, 0}), node("eye", 0, -1, {0, 0, 5})};
    scene.nodes[0].materialIndex = 0;
    scene.nodes[1].materialIndex = 1;
    scene.materials = {material("checker", {1, 1, 1}, 0), material("lost", {0.9f, 0.3f, 0.2f}, 1)};
    // In the order of the texture indices given to the materials: 0 for "checker", 1 for "lost".
    scene.textures = {present, missing};
    zum::ZumLight light;
    light.colour = {1, 1, 1};
    scene.lights = {light};
    zum::ZumCamera camera;
    camera.fov = 0.8f, camera.near = 0.1f, camera.far = 100;
    scene.cameras = {camera};
    return scene;
}

bool writeFixture(const zum::ZumScene& scene, const std::string& path) {
    return zum::saveScene(path.c_str(), "viewer fixture", "viewer test", scene) == 0;
}

std::string temporaryFolder() {
    std::string folder = (std::filesystem::temp_directory_path() / "zumview_test_XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the string's own writable buffer. Failure
    // gives an empty string; on success the caller has to remove the folder.
    if (mkdtemp(folder.data()) == nullptr) return {};
    return folder;
}

const std::string& scratchFolder() {
    struct Scratch {
        std::string path = temporaryFolder();
        ~Scratch() {
            // The error_code form keeps a failed removal from throwing out of a destructor while
            // the program exits.
            std::error_code ignored;
            if (!path.empty()) std::filesystem::remove_all(path, ignored);
        }
    };
    // Built on the first call, and the same folder for every later one; the returned reference
    // lasts until exit.
    static const Scratch scratch;
    return scratch.path;
}

}  // namespace viewertest
