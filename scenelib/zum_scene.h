// In-memory ZUM scene: flat records with owned arrays that the exporter fills, the mesh
// algorithms rewrite and the ZUM writer serialises field by field.
//
// Ownership is by value: every array is a std::vector and an empty vector means "absent"
// (a present track always holds at least one entry, a present index array numFrames entries).
// Strings that the file format distinguishes as absent use std::optional.
//
// Scalars: a "scalar" field holds a 32-bit IEEE float, or, when the scene carries
// SceneFixedPoint, a signed 16.16 fixed-point integer in the same 32 bits. The storage type
// is float either way; fixed-point values are read and written through std::bit_cast
// (see fixedFromScalarBits / scalarBitsFromFixed below).
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zum {

using Scalar = float;

inline int32_t fixedFromScalarBits(Scalar s) { return std::bit_cast<int32_t>(s); }
inline Scalar scalarBitsFromFixed(int32_t x) { return std::bit_cast<Scalar>(x); }

enum SceneFlags : uint32_t { SceneFixedPoint = 1u << 0 };
enum MaterialFlags : uint32_t { MaterialBlend = 1u << 0 };
enum AnimationFlags : uint32_t {
    AnimPosition = 1u << 0,
    AnimRotation = 1u << 1,
    AnimScale = 1u << 2,
    AnimMatrix = 1u << 3,
};
enum LightType : uint32_t { LightPoint = 0, LightDirectional = 1, LightSpot = 2 };

// Scalars per track entry.
constexpr uint32_t kPositionScalars = 3;
constexpr uint32_t kRotationScalars = 4;
constexpr uint32_t kScaleScalars = 7;
constexpr uint32_t kMatrixScalars = 16;
constexpr int kMaterialTextureSlots = 10;

struct ZumCamera {
    int32_t targetIndex = -1;
    Scalar fov = 0;
    Scalar far = 0;
    Scalar near = 0;
    std::vector<Scalar> fovAnimation;  // numFrames entries, or empty when it never changes
};

struct ZumLight {
    int32_t targetIndex = -1;
    std::array<Scalar, 3> colour{};
    uint32_t type = LightPoint;
    Scalar constantAttenuation = 0;
    Scalar linearAttenuation = 0;
    Scalar quadraticAttenuation = 0;
    Scalar falloffAngle = 0;
    Scalar falloffExponent = 0;
};

struct ZumMaterial {
    std::string name;
    std::array<int32_t, kMaterialTextureSlots> textureIndices{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    Scalar opacity = 1;
    std::array<Scalar, 3> ambient{};
    std::array<Scalar, 3> diffuse{};
    std::array<Scalar, 3> specular{};
    Scalar shininess = 0;
    std::optional<std::string> effectFile;  // absent is not written; empty is
    std::optional<std::string> effectName;
    uint32_t blendSrcRgb = 1;
    uint32_t blendSrcAlpha = 1;
    uint32_t blendDstRgb = 0;
    uint32_t blendDstAlpha = 0;
    uint32_t blendOpRgb = 32774;
    uint32_t blendOpAlpha = 32774;
    std::array<float, 4> blendColour{};  // never fixed point
    std::array<float, 4> blendFactor{};  // never fixed point
    uint32_t flags = 0;
};

// One per-vertex (or per-index) stream. In a non-interleaved mesh `data` holds the bytes;
// in an interleaved mesh `data` is empty and `offset` is the element's byte offset inside one
// vertex record of ZumMesh::interleaved.
struct VertexStream {
    uint32_t type = 0;        // VertexDataType code, 0 = none
    uint32_t components = 0;  // 0 = absent
    uint32_t stride = 0;
    std::vector<uint8_t> data;
    uint32_t offset = 0;

    bool present() const { return components != 0; }
};

struct BoneBatches {
    std::vector<int32_t> batches;         // batchSize x count node indices, unused slots 0
    std::vector<int32_t> boneCounts;      // count entries
    std::vector<int32_t> firstTriangles;  // count entries
    int32_t batchSize = 0;
    int32_t count = 0;  // 0 = not skinned
};

struct ZumMesh {
    uint32_t numVertices = 0;
    uint32_t numFaces = 0;
    VertexStream faces;                  // unsigned short, 1 component, stride 2
    std::vector<uint32_t> stripLengths;  // numStrips entries; empty = plain list
    VertexStream positions;
    VertexStream normals;
    VertexStream tangents;
    VertexStream binormals;
    std::vector<VertexStream> uvw;  // numUvw channels
    VertexStream colours;
    VertexStream boneIndices;
    VertexStream boneWeights;
    std::vector<uint8_t> interleaved;  // empty = streams hold their own data
    BoneBatches boneBatches;
    std::array<Scalar, 16> unpackMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    uint32_t numUvw() const { return static_cast<uint32_t>(uvw.size()); }
    uint32_t numStrips() const { return static_cast<uint32_t>(stripLengths.size()); }
    bool isInterleaved() const { return !interleaved.empty(); }
};

struct ZumNode {
    int32_t index = -1;
    std::string name;
    int32_t materialIndex = -1;
    int32_t parentIndex = -1;
    uint32_t animationFlags = 0;
    std::vector<uint32_t> positionIndices;
    std::vector<Scalar> positionTrack;
    std::vector<uint32_t> rotationIndices;
    std::vector<Scalar> rotationTrack;
    std::vector<uint32_t> scaleIndices;
    std::vector<Scalar> scaleTrack;
    std::vector<uint32_t> matrixIndices;
    std::vector<Scalar> matrixTrack;
};

struct SceneRuntime;  // evaluation state (scene_runtime.h), never stored in files

struct ZumScene {
    std::array<Scalar, 3> backgroundColour{};
    std::array<Scalar, 3> ambientColour{};
    std::vector<ZumCamera> cameras;
    std::vector<ZumLight> lights;
    std::vector<ZumMesh> meshes;
    uint32_t numMeshNodes = 0;
    // Order: mesh nodes, light nodes, camera nodes, then every other node.
    std::vector<ZumNode> nodes;
    std::vector<std::string> textures;
    std::vector<ZumMaterial> materials;
    uint32_t numFrames = 0;  // 0 = static
    uint32_t flags = 0;
    std::unique_ptr<SceneRuntime> runtime;

    ZumScene();
    ~ZumScene();
    ZumScene(ZumScene&&) noexcept;
    ZumScene& operator=(ZumScene&&) noexcept;
    ZumScene(const ZumScene&) = delete;
    ZumScene& operator=(const ZumScene&) = delete;

    uint32_t numCameras() const { return static_cast<uint32_t>(cameras.size()); }
    uint32_t numLights() const { return static_cast<uint32_t>(lights.size()); }
    uint32_t numMeshes() const { return static_cast<uint32_t>(meshes.size()); }
    uint32_t numNodes() const { return static_cast<uint32_t>(nodes.size()); }
    uint32_t numTextures() const { return static_cast<uint32_t>(textures.size()); }
    uint32_t numMaterials() const { return static_cast<uint32_t>(materials.size()); }
    bool isFixedPoint() const { return (flags & SceneFixedPoint) != 0; }
};

// Frees everything the scene owns and leaves it as freshly created. Safe to call twice.
void destroy(ZumScene& scene);

// Face indices held by the mesh: sum of (strip length + 2) over strips, else 3 x numFaces.
uint32_t faceIndexCount(const ZumMesh& mesh);

// Scalars in an animated track: numFrames x N without an index array, otherwise the
// largest of its numFrames entries plus N. (A track whose flag bit is clear holds N.)
uint32_t trackScalarCount(const std::vector<uint32_t>& indices, uint32_t numFrames, uint32_t N);

// Deep copies used when a scene is rebuilt. With value semantics these are plain copies,
// sized by the track rule so a malformed source never makes the copy read past its arrays.
void copyNode(const ZumNode& source, ZumNode& destination, uint32_t numFrames);
void copyMesh(const ZumMesh& source, ZumMesh& destination);
void copyMaterial(const ZumMaterial& source, ZumMaterial& destination);

}  // namespace zum
