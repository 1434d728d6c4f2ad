/*
 * Turns a scene just read from disk into plain text for display: a summary, one text per node and
 * a short label per node. describeNodes does the larger part, joining the label, animation,
 * material and mesh texts of each node, and the mesh text in turn is built stream by stream.
 * Nothing is kept between calls. Material, texture and mesh indices are checked before use, and a
 * bad one shortens the text instead of failing.
 */
#include "viewer/node_info.h"

#include <charconv>

#include "scenelib/vertex_types.h"
#include "viewer/draw_scene.h"

namespace viewer {
namespace {

// Gives the shortest decimal text that reads back as the same float, whatever the locale: 1
// becomes "1" and 0.1f becomes "0.1". to_chars writes no terminating zero, so the string ends at
// result.ptr; 32 characters are enough for any float in this form.
std::string number(float value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string typeName(uint32_t type) {
    if (type == 0) return "none";
    const char* name = zum::vertexTypeName(type);
    return name != nullptr && *name ? name : "unknown";
}

std::string streamText(const zum::VertexStream& stream, bool interleaved) {
    if (!stream.present()) return "absent";
    std::string text = typeName(stream.type) + " (" + std::to_string(stream.type) + ") x" +
                       std::to_string(stream.components) + ", stride " + std::to_string(stream.stride);
    // An interleaved stream lies in the mesh's shared buffer, whose size meshText prints once, so
    // here its offset tells more than a byte count of its own.
    if (interleaved) text += ", offset " + std::to_string(stream.offset);
    else text += ", " + std::to_string(stream.data.size()) + " bytes";
    return text;
}

std::string meshText(const zum::ZumMesh& mesh) {
    std::string out = std::to_string(mesh.numVertices) + " vertices, " + std::to_string(mesh.numFaces) + " faces, " +
                      std::to_string(mesh.numStrips()) + " strips\n" + std::to_string(mesh.numUvw()) +
                      " texture channels, " + std::to_string(mesh.boneBatches.count) + " bone batches (size " +
                      std::to_string(mesh.boneBatches.batchSize) + ")\n";
    out += mesh.isInterleaved() ? "interleaved, " + std::to_string(mesh.interleaved.size()) + " bytes\n"
                                : "not interleaved\n";
    const auto line = [&](const std::string& name, const zum::VertexStream& s, bool interleaved) {
        out += name + ": " + streamText(s, interleaved) + "\n";
    };
    line("faces", mesh.faces, false);
    line("positions", mesh.positions, mesh.isInterleaved());
    line("normals", mesh.normals, mesh.isInterleaved());
    line("tangents", mesh.tangents, mesh.isInterleaved());
    line("binormals", mesh.binormals, mesh.isInterleaved());
    for (size_t i = 0; i < mesh.uvw.size(); ++i) line("uvw[" + std::to_string(i) + "]", mesh.uvw[i], mesh.isInterleaved());
    line("colours", mesh.colours, mesh.isInterleaved());
    line("boneIndices", mesh.boneIndices, mesh.isInterleaved());
    line("boneWeights", mesh.boneWeights, mesh.isInterleaved());
    // Printed only when some element differs from the identity matrix; the comparison is exact, so
    // a tiny deviation shows too.
    if (mesh.unpackMatrix != std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}) {
        out += "unpack matrix:";
        for (float v : mesh.unpackMatrix) out += " " + number(v);
        out += "\n";
    }
    return out;
}

std::string materialText(const zum::ZumScene& scene, int32_t index) {
    if (index < 0 || size_t(index) >= scene.materials.size()) return "material: none\n";
    const zum::ZumMaterial& m = scene.materials[size_t(index)];
    std::string out = "material #" + std::to_string(index) + " \"" + m.name + "\": opacity " + number(m.opacity) +
                      ", diffuse " + number(m.diffuse[0]) + " " + number(m.diffuse[1]) + " " + number(m.diffuse[2]);
    if (m.flags & zum::MaterialBlend)
        out += ", blend " + std::to_string(m.blendSrcRgb) + "/" + std::to_string(m.blendDstRgb);
    const int32_t texture = m.textureIndices[0];
    if (texture >= 0 && size_t(texture) < scene.textures.size())
        out += ", diffuse texture \"" + scene.textures[size_t(texture)] + "\"";
    return out + "\n";
}

std::string animationText(const zum::ZumNode& node) {
    static const char* const names[] = {"position", "rotation", "scale", "matrix"};
    std::string out = "animation:";
    // Bit 0 is position and bit 3 matrix: flags 5 give "animation: position scale". Higher bits
    // are ignored, so flags 16 give "none" by way of the 0xF mask.
    for (uint32_t bit = 0; bit < 4; ++bit)
        if (node.animationFlags & (1u << bit)) out += std::string(" ") + names[bit];
    return out + (node.animationFlags & 0xF ? "\n" : " none\n");
}

}  // namespace

std::string describeScene(const zum::ZumFileContents& contents) {
    const zum::ZumScene& scene = contents.scene;
    std::string out = "frames: " + std::to_string(scene.numFrames) + "\n";
    out += std::string("fixed point: ") + (contents.storedFixedPoint ? "yes" : "no") + "\n";
    out += std::to_string(scene.numNodes()) + " nodes (" + std::to_string(scene.numMeshNodes) + " mesh nodes), " +
           std::to_string(scene.numMeshes()) + " meshes, " + std::to_string(scene.numMaterials()) + " materials, " +
           std::to_string(scene.numTextures()) + " textures, " + std::to_string(scene.numLights()) + " lights, " +
           std::to_string(scene.numCameras()) + " cameras\n";
    if (!contents.history.empty()) out += "history: " + contents.history + "\n";
    return out;
}

// `node` must be below the number of nodes; it is not checked here. The kind starts from the
// position in the list, mesh nodes coming first, and a light or camera marker on the node then
// overrides it. An unnamed node 7 beyond the mesh nodes and without a marker reads "#7 (node)".
std::string nodeLabel(const zum::ZumScene& scene, uint32_t node) {
    const zum::ZumNode& n = scene.nodes[node];
    std::string kind = node < scene.numMeshNodes ? "mesh" : "node";
    for (const auto& [markerKind, markerNode] : markerNodes(scene))
        if (markerNode == node) kind = markerKind == MarkerKind::Light ? "light" : "camera";
    return (n.name.empty() ? "#" + std::to_string(node) : n.name) + " (" + kind + ")";
}

// Adds exactly one text per node in node order, so a node number is also the index of its text;
// the window's tree relies on that.
std::vector<std::string> describeNodes(const zum::ZumFileContents& contents) {
    const zum::ZumScene& scene = contents.scene;
    std::vector<std::string> texts;
    texts.reserve(scene.nodes.size());
    for (uint32_t i = 0; i < scene.numNodes(); ++i) {
        const zum::ZumNode& node = scene.nodes[i];
        std::string out = "node #" + std::to_string(i) + " " + nodeLabel(scene, i) + "\nparent " +
                          std::to_string(node.parentIndex) + ", index " + std::to_string(node.index) + "\n";
        out += animationText(node);
        out += materialText(scene, node.materialIndex);
        // node.index is taken as a mesh number for mesh nodes only; other nodes keep the index
        // line without a mesh text.
        if (i < scene.numMeshNodes && node.index >= 0 && size_t(node.index) < scene.meshes.size())
            out += "mesh #" + std::to_string(node.index) + ": " + meshText(scene.meshes[size_t(node.index)]);
        texts.push_back(std::move(out));
    }
    return texts;
}

}  // namespace viewer
