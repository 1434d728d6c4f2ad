// The export driver's stages, in the order it runs them. This header is the table of contents
// of a conversion from scene description to finished ZUM scene; each stage takes only what it
// needs so it can be run and tested on its own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/diagnostics.h"
#include "app/export_options.h"
#include "collada/scene_description.h"
#include "export/mesh_builder.h"
#include "scenelib/zum_scene.h"

// A node while the scene is assembled: the ZUM node plus what stages GenB and GenC need.
struct NodeWork {
    zum::ZumNode node;
    int32_t descriptionIndex = -1;  // record it was made from; parentIndex is still one of these
    std::array<float, 3> staticPosition{0, 0, 0};
    std::array<float, 4> staticRotation{0, 0, 0, 1};
    std::array<float, 7> staticScale{1, 1, 1, 0, 0, 0, 0};
    std::array<float, 16> staticMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// The growable lists the stages fill before they become the scene's arrays.
struct ExportWork {
    uint32_t numFrames = 0;
    uint32_t numMeshNodes = 0;
    std::array<float, 3> ambientColour{0, 0, 0};
    std::vector<zum::ZumCamera> cameras;
    std::vector<zum::ZumLight> lights;
    std::vector<MeshBuilder> meshes;
    std::vector<NodeWork> nodes;  // mesh nodes, light nodes, camera nodes, other nodes
    std::vector<zum::ZumMaterial> materials;
    std::vector<std::string> textures;
};

// "GenA": meshes (welded and shared), mesh, light, camera and other nodes, materials and
// texture names, in the fixed node order. Each record's corner lists and skin sets are
// released once its mesh is built, so the description and the welded meshes are not held in
// memory side by side.
void BuildMeshes(CSceneDescription& description, const ExportOptionsRecord& options, ExportWork& work,
                 Diagnostics& diagnostics);

// "GenB": description indices become node positions (parents, light and camera targets, bone
// references). A parent or target that matches no node becomes -1 (a root, no target), so no
// later step indexes outside the node array. Material indices become -1 without materials.
void FinishScene(ExportWork& work, const ExportOptionsRecord& options);

// "GenC": constant tracks collapse to their static entry, animated ones get their flag and,
// with indexAnimation, an index array; then the lists move into `scene`.
void BuildAnimation(ExportWork& work, const ExportOptionsRecord& options, zum::ZumScene& scene);

// "GenD": per mesh, tangent streams, winding for DirectX, interleave, then the geometry steps
// (bone batches, tangent space, triangle order, vertex sort, strips, de-indexing), then
// de-interleave. False when a mesh fails the stage (its message is logged).
bool ProcessMeshes(zum::ZumScene& scene, const ExportOptionsRecord& options, Diagnostics& diagnostics);

// World space (exportObjectSpace off): the scene posed at staticFrame (frame 0 when out of
// range), flattened. False when flattening fails.
bool FlattenToWorldSpace(zum::ZumScene& scene, const ExportOptionsRecord& options, Diagnostics& diagnostics);

// DirectX (coordinateSystem 1): node tracks mirrored in z (positions, quaternion z, matrix elements 2, 6, 8,
// 9, 11, 14). Vertex data is mirrored by the vertex formats and the GenD winding flip.
void ConvertTracksToDirectX(zum::ZumScene& scene);

// Per mesh: the vertex formats, then interleaving when interleaved is set.
void FormatMeshes(zum::ZumScene& scene, const ExportOptionsRecord& options);

// Track indexing: replaces a track of `frames` entries of `n` scalars by its distinct entries
// and fills `indices` with each frame's offset in scalars, when that takes fewer scalars than
// the full track; otherwise leaves both alone and returns false.
bool IndexTrack(std::vector<zum::Scalar>& track, std::vector<uint32_t>& indices, uint32_t frames, uint32_t n);
