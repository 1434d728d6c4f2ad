// Block tags of the ZUM file layout, shared by the writer, the reader and the summary.
//
// Every block starts with a marker (tag, payload length) and ends with (tag | kEndFlag, 0).
// Data blocks carry `length` payload bytes; container blocks carry length 0 and their
// children follow between the two markers.
#pragma once

#include <cstdint>

namespace zum {

enum ZumBlockTag : uint32_t {
    // File level.
    TagVersion = 1000,
    TagScene = 1001,
    TagOptions = 1002,
    TagHistory = 1003,

    // Scene container children.
    TagBackgroundColour = 2000,
    TagAmbientColour = 2001,
    TagNumCameras = 2002,
    TagNumLights = 2003,
    TagNumMeshes = 2004,
    TagNumNodes = 2005,
    TagNumMeshNodes = 2006,
    TagNumTextures = 2007,
    TagNumMaterials = 2008,
    TagNumFrames = 2009,
    TagCamera = 2010,
    TagLight = 2011,
    TagMesh = 2012,
    TagNode = 2013,
    TagTexture = 2014,
    TagMaterial = 2015,
    TagSceneFlags = 2016,

    // Material container children.
    TagMaterialName = 3000,
    TagMaterialTexture0 = 3001,
    TagMaterialOpacity = 3002,
    TagMaterialAmbient = 3003,
    TagMaterialDiffuse = 3004,
    TagMaterialSpecular = 3005,
    TagMaterialShininess = 3006,
    TagMaterialEffectFile = 3007,
    TagMaterialEffectName = 3008,
    TagMaterialTexture1 = 3009,  // slots 1..9 are 3009..3017
    TagMaterialTexture9 = 3017,
    TagMaterialBlendSrcRgb = 3018,
    TagMaterialBlendSrcAlpha = 3019,
    TagMaterialBlendDstRgb = 3020,
    TagMaterialBlendDstAlpha = 3021,
    TagMaterialBlendOpRgb = 3022,
    TagMaterialBlendOpAlpha = 3023,
    TagMaterialBlendColour = 3024,
    TagMaterialBlendFactor = 3025,
    TagMaterialFlags = 3026,

    // Texture container child.
    TagTextureName = 4000,

    // Node container children.
    TagNodeIndex = 5000,
    TagNodeName = 5001,
    TagNodeMaterialIndex = 5002,
    TagNodeParentIndex = 5003,
    TagNodeStaticPosition = 5004,  // older layout: read, never written
    TagNodeStaticRotation = 5005,  // older layout
    TagNodeStaticScale = 5006,     // older layout
    TagNodePositionTrack = 5007,
    TagNodeRotationTrack = 5008,
    TagNodeScaleTrack = 5009,
    TagNodeMatrixTrack = 5011,
    TagNodeAnimationFlags = 5012,
    TagNodePositionIndices = 5013,
    TagNodeRotationIndices = 5014,
    TagNodeScaleIndices = 5015,
    TagNodeMatrixIndices = 5016,

    // Mesh container children.
    TagMeshNumVertices = 6000,
    TagMeshNumFaces = 6001,
    TagMeshNumUvw = 6002,
    TagMeshFaces = 6003,
    TagMeshStripLengths = 6004,
    TagMeshNumStrips = 6005,
    TagMeshPositions = 6006,
    TagMeshNormals = 6007,
    TagMeshTangents = 6008,
    TagMeshBinormals = 6009,
    TagMeshUvw = 6010,
    TagMeshColours = 6011,
    TagMeshBoneIndices = 6012,
    TagMeshBoneWeights = 6013,
    TagMeshInterleaved = 6014,
    TagMeshBoneBatches = 6015,
    TagMeshBoneCounts = 6016,
    TagMeshFirstTriangles = 6017,
    TagMeshBatchSize = 6018,
    TagMeshBatchCount = 6019,
    TagMeshUnpackMatrix = 6020,

    // Light container children.
    TagLightTargetIndex = 7000,
    TagLightColour = 7001,
    TagLightType = 7002,
    TagLightConstantAttenuation = 7003,
    TagLightLinearAttenuation = 7004,
    TagLightQuadraticAttenuation = 7005,
    TagLightFalloffAngle = 7006,
    TagLightFalloffExponent = 7007,

    // Camera container children.
    TagCameraTargetIndex = 8000,
    TagCameraFov = 8001,
    TagCameraFar = 8002,
    TagCameraNear = 8003,
    TagCameraFovAnimation = 8004,

    // Stream container children.
    TagStreamType = 9000,
    TagStreamComponents = 9001,
    TagStreamStride = 9002,
    TagStreamData = 9003,
};

constexpr uint32_t kEndFlag = 0x80000000u;
constexpr uint32_t endTag(uint32_t tag) { return tag | kEndFlag; }

// Bytes of one block marker (tag + length).
constexpr uint32_t kMarkerBytes = 8;
// Smallest possible block: a start and an end marker.
constexpr uint32_t kMinBlockBytes = 2 * kMarkerBytes;

// The version block's payload: the text with its NUL, 11 bytes.
constexpr char kZumVersion[] = "AB.ZUM.2.0";
constexpr uint32_t kZumVersionBytes = sizeof(kZumVersion);
static_assert(kZumVersionBytes == 11);

// The version tag as a little-endian file reads on a host of the other byte order.
constexpr uint32_t kSwappedVersionTag = 0xE8030000u;

}  // namespace zum
