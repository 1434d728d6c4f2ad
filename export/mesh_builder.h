// Mesh building: welds the corner lists of a node record's mesh into shared vertices, drops
// degenerate triangles and lays the result out as float streams of a ZumMesh.
#pragma once

#include <cstdint>
#include <vector>

#include "app/export_options.h"
#include "collada/scene_description.h"
#include "scenelib/zum_scene.h"

// A welded mesh before it becomes a ZumMesh. Per-vertex data is stored flat, `n` values per
// vertex, so a million vertices cost a handful of allocations.
struct MeshBuilder {
    uint32_t numUvw = 0;      // texture-coordinate sets carried per vertex
    uint32_t influences = 0;  // bone slots per vertex (h), 0 without skin
    bool hasNormals = false;
    bool coloured = false;         // one packed colour word per vertex
    bool emptied = false;          // dropped for too many vertices: no streams at all
    std::vector<float> positions;  // 3 per vertex
    std::vector<float> normals;    // 3 per vertex (zeros when normals are not exported)
    std::vector<float> uvw;        // 3 x numUvw per vertex
    std::vector<uint32_t> colours;  // 1 per vertex when coloured
    std::vector<int32_t> bones;     // `influences` per vertex, -1 in unused slots
    std::vector<float> weights;     // `influences` per vertex, 0 in unused slots
    std::vector<uint32_t> triangles;  // 3 vertex indices per triangle

    uint32_t vertexCount() const { return static_cast<uint32_t>(positions.size() / 3); }
    uint32_t triangleCount() const { return static_cast<uint32_t>(triangles.size() / 3); }
    // Removes every vertex and triangle and marks the mesh as having no streams.
    void empty();
};

// Packs an RGBA colour into the ARGB word: each component becomes trunc(c x 255) clamped to
// 0..255; the word is a << 24 | b << 16 | g << 8 | r.
uint32_t PackColour(const std::array<float, 4>& rgba);

// Welds `mesh` under the options (exportNormals, exportVertexColor, exportMappingChannels).
// `skin`, when given, holds one influence list per position of the mesh. Indices in the record
// that point outside its lists are treated as missing values; a triangle whose position
// indices are out of range is dropped. Corners without a colour in a coloured mesh get opaque
// white.
MeshBuilder BuildMesh(const CMeshDescription& mesh, const CSkinSetDescription* skin,
                      const ExportOptionsRecord& options);

// True when the two meshes can share one ZumMesh: same counts and triangles, positions and
// normals within 0.0001, identical colours, bone data and texture coordinates.
bool MeshesEqual(const MeshBuilder& a, const MeshBuilder& b);

// Lays the welded mesh out as a ZumMesh: unsigned-short faces, float positions, normals,
// texture coordinates (v flipped with flipTextureV), ARGB colours, int bone indices and float
// weights. An emptied mesh has no vertices, faces or streams.
zum::ZumMesh MakeZumMesh(const MeshBuilder& mesh, const ExportOptionsRecord& options);
