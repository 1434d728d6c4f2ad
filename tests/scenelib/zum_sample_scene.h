// Small hand-built scenes for the ZUM file tests: one that uses every block kind the writer
// produces, and helpers to build streams and read little-endian bytes.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "scenelib/vertex_types.h"
#include "scenelib/zum_format.h"
#include "scenelib/zum_scene.h"

namespace zum::testing {

template <typename T>
std::vector<uint8_t> bytesOf(const std::vector<T>& values) {
    std::vector<uint8_t> bytes(values.size() * sizeof(T));
    if (!bytes.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

template <typename T>
VertexStream makeStream(uint32_t type, uint32_t components, const std::vector<T>& values) {
    VertexStream stream;
    stream.type = type;
    stream.components = components;
    stream.stride = vertexTypeSize(type) * components;
    stream.data = bytesOf(values);
    return stream;
}

inline uint32_t le32(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
           uint32_t{bytes[at + 3]} << 24;
}

// One block as found in a byte image: its tag, where its start marker sits and its length.
struct BlockView {
    uint32_t tag = 0;
    size_t at = 0;
    uint32_t length = 0;
};

// Offset just past the block starting at `at` (a data block's end marker, or a container's).
inline size_t blockEnd(const std::vector<uint8_t>& bytes, size_t at) {
    const uint32_t tag = le32(bytes, at);
    const uint32_t length = le32(bytes, at + 4);
    size_t p = at + 8 + length;
    if (length != 0 || le32(bytes, p) == (tag | kEndFlag)) return p + 8;
    while (le32(bytes, p) != (tag | kEndFlag)) p = blockEnd(bytes, p);  // a container
    return p + 8;
}

// The direct children of the container whose start marker is at `at`; with `at` = npos the
// top-level blocks of a whole file.
inline std::vector<BlockView> children(const std::vector<uint8_t>& bytes, size_t at = std::string::npos) {
    std::vector<BlockView> found;
    size_t p = at == std::string::npos ? 0 : at + 8;
    const uint32_t stop = at == std::string::npos ? 0 : (le32(bytes, at) | kEndFlag);
    while (p + 8 <= bytes.size() && (stop == 0 || le32(bytes, p) != stop)) {
        found.push_back({le32(bytes, p), p, le32(bytes, p + 4)});
        p = blockEnd(bytes, p);
    }
    return found;
}

inline std::vector<uint32_t> tagsOf(const std::vector<BlockView>& blocks) {
    std::vector<uint32_t> tags;
    for (const BlockView& b : blocks) tags.push_back(b.tag);
    return tags;
}

// The first direct child of `blocks` with `tag`.
inline BlockView find(const std::vector<BlockView>& blocks, uint32_t tag) {
    for (const BlockView& b : blocks) {
        if (b.tag == tag) return b;
    }
    return {};
}

// Plain little-endian block builder for hand-made files the writer would never produce.
struct BlockBuilder {
    std::vector<uint8_t> bytes;

    BlockBuilder& u32(uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(v >> shift));
        return *this;
    }
    BlockBuilder& start(uint32_t tag, uint32_t length = 0) { return u32(tag).u32(length); }
    BlockBuilder& end(uint32_t tag) { return u32(tag | kEndFlag).u32(0); }
    BlockBuilder& raw(const void* data, size_t n) {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + n);
        return *this;
    }
    BlockBuilder& words(uint32_t tag, std::initializer_list<uint32_t> values) {
        start(tag, static_cast<uint32_t>(values.size() * 4));
        for (uint32_t v : values) u32(v);
        return end(tag);
    }
    BlockBuilder& floats(uint32_t tag, std::initializer_list<float> values) {
        start(tag, static_cast<uint32_t>(values.size() * 4));
        for (float v : values) u32(std::bit_cast<uint32_t>(v));
        return end(tag);
    }
    BlockBuilder& text(uint32_t tag, const std::string& s, bool terminate = true) {
        start(tag, static_cast<uint32_t>(s.size() + (terminate ? 1 : 0)));
        raw(s.data(), s.size());
        if (terminate) bytes.push_back(0);
        return end(tag);
    }
    BlockBuilder& version() { return text(TagVersion, kZumVersion); }
};

// A non-interleaved, stripped, skinned mesh with two texture channels and no normals.
inline ZumMesh skinnedStripMesh() {
    ZumMesh mesh;
    mesh.numVertices = 4;
    mesh.numFaces = 2;
    mesh.stripLengths = {2};
    mesh.faces = makeStream<uint16_t>(VertexUShort, 1, {0, 1, 2, 3});
    mesh.positions = makeStream<float>(VertexFloat, 3, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0});
    mesh.tangents = makeStream<int16_t>(VertexShortN, 3, {32767, 0, 0, 0, 32767, 0, 0, 0, -32767, 1, 2, 3});
    mesh.uvw.push_back(makeStream<float>(VertexFloat, 2, {0, 0, 1, 0, 0, 1, 1, 1}));
    mesh.uvw.push_back(makeStream<uint8_t>(VertexUByte, 2, {0, 0, 255, 0, 0, 255, 255, 255}));
    mesh.colours = makeStream<uint32_t>(VertexRGBA, 1, {0xff0000ff, 0x00ff00ff, 0x0000ffff, 0xffffffff});
    mesh.boneIndices = makeStream<uint32_t>(VertexUByte4, 1, {0x0100, 0x0100, 0x0001, 0x0001});
    mesh.boneWeights = makeStream<float>(VertexFloat, 2, {1, 0, 0.5f, 0.5f, 0.25f, 0.75f, 1, 0});
    mesh.boneBatches.batchSize = 3;
    mesh.boneBatches.count = 1;
    mesh.boneBatches.batches = {5, 6, 0};
    mesh.boneBatches.boneCounts = {2};
    mesh.boneBatches.firstTriangles = {0};
    mesh.unpackMatrix = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 1, 1, 1};
    return mesh;
}

// An interleaved mesh of 3 vertices: float positions (offset 0) and UBYTE4 colours
// (offset 12), `stride` bytes per record.
inline ZumMesh interleavedMesh(uint32_t stride) {
    ZumMesh mesh;
    mesh.numVertices = 3;
    mesh.numFaces = 1;
    mesh.faces = makeStream<uint16_t>(VertexUShort, 1, {0, 1, 2});
    mesh.positions = {VertexFloat, 3, stride, {}, 0};
    mesh.colours = {VertexUByte4, 1, stride, {}, 12};
    mesh.normals = {VertexFloat, 0, 0, {}, 0};
    mesh.interleaved.assign(size_t{3} * stride, 0);
    for (uint32_t v = 0; v < 3; ++v) {
        const float position[3] = {float(v), float(v) + 0.5f, -1.0f};
        const uint32_t colour = 0x11223344u + v;
        std::memcpy(mesh.interleaved.data() + v * stride, position, 12);
        std::memcpy(mesh.interleaved.data() + v * stride + 12, &colour, 4);
    }
    return mesh;
}

// Uses every block kind: cameras with and without animation, the three light types, a
// material with effect strings and blending, a stripped skinned mesh, an interleaved mesh,
// animated, indexed, static and matrix tracks, and textures.
inline ZumScene fullScene() {
    ZumScene scene;
    scene.backgroundColour = {0.1f, 0.2f, 0.3f};
    scene.ambientColour = {0.25f, 0.5f, 0.75f};
    scene.numFrames = 4;

    ZumCamera still;
    still.targetIndex = 6;
    still.fov = 0.75f;
    still.far = 1000;
    still.near = 0.5f;
    ZumCamera zooming = still;
    zooming.targetIndex = -1;
    zooming.fovAnimation = {0.5f, 0.6f, 0.7f, 0.8f};
    scene.cameras = {still, zooming};

    ZumLight point;
    point.colour = {1, 0.5f, 0.25f};
    point.type = LightPoint;
    point.constantAttenuation = 1;
    point.linearAttenuation = 0.125f;
    point.quadraticAttenuation = 0.0625f;
    ZumLight directional = point;
    directional.type = LightDirectional;
    ZumLight spot = point;
    spot.type = LightSpot;
    spot.targetIndex = 0;
    spot.falloffAngle = 0.5f;
    spot.falloffExponent = 2;
    scene.lights = {point, directional, spot};

    ZumMaterial glass;
    glass.name = "Glass";
    glass.textureIndices[0] = 0;
    glass.textureIndices[8] = 1;
    glass.opacity = 0.5f;
    glass.ambient = {0.1f, 0.1f, 0.1f};
    glass.diffuse = {0.5f, 0.6f, 0.7f};
    glass.specular = {1, 1, 1};
    glass.shininess = 32;
    glass.effectFile = "";
    glass.effectName = "Refract";
    glass.blendSrcRgb = glass.blendSrcAlpha = 770;
    glass.blendDstRgb = glass.blendDstAlpha = 771;
    glass.blendColour = {0.5f, 0.25f, 0.125f, 1};
    glass.blendFactor = {1, 2, 3, 4};
    glass.flags = MaterialBlend;
    ZumMaterial plain;
    plain.name = "Plain";
    scene.materials = {glass, plain};

    scene.meshes = {skinnedStripMesh(), interleavedMesh(20)};

    auto node = [](int32_t index, const char* name, int32_t parent) {
        ZumNode n;
        n.index = index;
        n.name = name;
        n.parentIndex = parent;
        n.positionTrack = {0, 0, 0};
        n.rotationTrack = {0, 0, 0, 1};
        n.scaleTrack = {1, 1, 1, 0, 0, 0, 0};
        return n;
    };
    ZumNode skinned = node(0, "Skinned", -1);
    skinned.materialIndex = 1;
    ZumNode strip = node(1, "Interleaved", 5);
    strip.materialIndex = 0;
    ZumNode lamp0 = node(0, "Lamp", -1), lamp1 = node(1, "Sun", -1), lamp2 = node(2, "Spot", 5);
    ZumNode camera0 = node(0, "Camera", -1), camera1 = node(1, "Zoom", -1);
    // Bones: animated position, indexed rotation; then a matrix-driven node.
    ZumNode root = node(-1, "Root", -1);
    root.animationFlags = AnimPosition | AnimRotation;
    root.positionTrack = {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0};
    root.rotationIndices = {0, 0, 4, 4};
    root.rotationTrack = {0, 0, 0, 1, 0, 0.5f, 0, 0.75f};
    ZumNode tip = node(-1, "Tip", 7);
    tip.animationFlags = AnimMatrix | AnimScale;
    tip.scaleTrack.clear();
    for (int f = 0; f < 4; ++f) tip.scaleTrack.insert(tip.scaleTrack.end(), {1.0f + f, 1, 1, 0, 0, 0, 0});
    tip.matrixIndices = {0, 16, 16, 0};
    tip.matrixTrack = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1,
                       1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1};
    scene.nodes = {skinned, strip, lamp0, lamp1, lamp2, camera0, camera1, root, tip};
    scene.nodes[5].parentIndex = 7;
    scene.nodes[1].parentIndex = 8;
    scene.nodes[4].parentIndex = 8;
    scene.numMeshNodes = 2;

    scene.textures = {"diffuse.png", "env.png"};
    return scene;
}

}  // namespace zum::testing
