// The flat scene description that the scene builder makes from a COLLADA document and the
// export driver turns into a ZUM scene: node records with parent indices (transforms, mesh
// data, skin data, light and camera blocks, sampled animation) and material records.
//
// Plain data only. Indices are positions in the owning list; -1 means "none". Nothing here
// points into the element tree, so a description outlives the document it came from.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// What a node record carries.
enum NodeRecordKind : int32_t {
    NodeRecordTransform = 0,
    NodeRecordMesh = 1,
    NodeRecordCamera = 2,
    NodeRecordLight = 3,
    NodeRecordJoint = 4,
};

// A node's local transform after axis conversion: the parts and the matrix rebuilt from them
// (scale, then rotation, then translation; row vectors, translation in elements 12..14).
struct CTransformDescription {
    std::array<float, 3> translation{0, 0, 0};
    std::array<float, 4> rotation{0, 0, 0, 1};  // quaternion x, y, z, w
    std::array<float, 3> scale{1, 1, 1};
    std::array<float, 16> matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// One triangle of a mesh record: each corner indexes the position, normal and colour lists
// separately; -1 where the corner has no such value.
struct CTriangleDescription {
    std::array<int32_t, 3> positions{-1, -1, -1};
    std::array<int32_t, 3> normals{-1, -1, -1};
    std::array<int32_t, 3> colours{-1, -1, -1};
};

// One texture-coordinate set: its values (u, v, w; missing components 0) and, per triangle of
// the mesh, the three corner indices into `values`.
struct CTexCoordSetDescription {
    std::vector<std::array<float, 3>> values;
    std::vector<std::array<int32_t, 3>> triangles;
};

// Mesh data of a node record as the document gave it, not welded: corners that read the same
// source indices share their entries, every other corner has its own.
struct CMeshDescription {
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<float, 3>> normals;
    std::vector<std::array<float, 4>> colours;  // RGBA
    std::vector<CTriangleDescription> triangles;
    std::vector<CTexCoordSetDescription> texCoordSets;
    // True when every corner that uses a position entry also uses the same normal, colour and
    // texture entries: a position entry then stands for a whole vertex. The extraction makes
    // its meshes so; welding relies on it only to skip comparing the other entries.
    bool entriesFollowPositions = false;

    bool empty() const { return triangles.empty(); }
};

// One bone influence on a position: the joint's node record index and its weight.
struct CBoneInfluence {
    int32_t bone = -1;
    float weight = 0;
};

// While the scene is built, a joint inside library_nodes is named by this code for its library
// record; the builder turns it into the record of the joint's copy in the scene.
constexpr int32_t libraryBoneCode(int32_t libraryRecord) { return -2 - libraryRecord; }
constexpr bool isLibraryBoneCode(int32_t bone) { return bone <= -2; }
constexpr int32_t libraryRecordOfBoneCode(int32_t bone) { return -2 - bone; }

// A named skin set: one list of at most four influences per position of the mesh record.
struct CSkinSetDescription {
    std::string name;  // "Skin" for the set the exporter uses
    std::vector<std::vector<CBoneInfluence>> vertices;
};

// Light parameters of a light node record.
struct CLightDescription {
    int32_t type = -1;  // 0 point, 1 directional, 2 spot; -1 unset
    std::array<float, 3> colour{0, 0, 0};
    int32_t targetIndex = -1;  // never set by the reader; carried to the light record
    float constantAttenuation = 1;
    float linearAttenuation = 0;
    float quadraticAttenuation = 0;
    float falloffAngle = 3.1415927f;  // radians
    float falloffExponent = 0;
};

// Camera parameters of a camera node record.
struct CCameraDescription {
    int32_t hasTarget = 0;
    float fov = 0;  // radians
    float far = 0;
    float near = 0;
    int32_t targetIndex = -1;  // node record index of the look-at target
    std::vector<float> fovFrames;  // sampled field of view, one per frame; empty when not animated
};

struct CNodeDescription {
    int32_t index = -1;
    int32_t parentIndex = -1;
    int32_t materialIndex = -1;
    std::string name;
    int32_t kind = NodeRecordTransform;
    CTransformDescription transform;
    CMeshDescription mesh;
    std::vector<CTransformDescription> frames;  // sampled animation, one per scene frame
    CLightDescription light;
    CCameraDescription camera;
    std::vector<CSkinSetDescription> skinSets;
};

// Texture slots of a material record, in the order the ZUM material stores them.
enum MaterialTextureSlot : int32_t {
    TextureDiffuse = 0,
    TextureAmbient = 1,
    TextureSpecular = 2,
    TextureEmissive = 5,
    TextureReflection = 8,
    TextureSlotCount = 10,
};

struct CMaterialDescription {
    std::string name;
    std::array<std::string, TextureSlotCount> textures;  // image file names; empty = none
    std::array<float, 3> diffuse{0, 0, 0};
    std::array<float, 3> ambient{0, 0, 0};
    std::array<float, 3> specular{0, 0, 0};
    float opacity = 1;
    float shininess = 0;  // the document's shininess x 0.01
    float reserved = 0;
    std::string effectFile;  // effect file written beside the output; empty = none
    std::string effectName;  // effect inside that file; empty = none
    int32_t blendSrcRgb = 1;
    int32_t blendSrcAlpha = 1;
    int32_t blendDstRgb = 0;
    int32_t blendDstAlpha = 0;
    int32_t blendOpRgb = 32774;
    int32_t blendOpAlpha = 32774;
    std::array<float, 4> blendColour{0, 0, 0, 0};
    std::array<float, 4> blendFactor{0, 0, 0, 0};
    int32_t flags = 0;
};

// An effect file the conversion writes beside its output: a bare file name and its text.
struct CEffectFileDescription {
    std::string fileName;
    std::string text;
};

struct CSceneDescription {
    int32_t firstFrame = 0;
    int32_t lastFrame = 0;
    std::array<float, 3> ambientColour{0, 0, 0};  // colour of the last ambient light met
    std::vector<CNodeDescription> nodes;          // a record's index is its position
    std::vector<CMaterialDescription> materials;  // a material's index is its position
    std::vector<CEffectFileDescription> effectFiles;  // in the order they are written
};
