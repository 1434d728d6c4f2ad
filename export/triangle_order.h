// Per-mesh geometry steps of stage GenD on an interleaved mesh: bone batching, tangent space,
// triangle ordering per bone batch, vertex sort, strips and de-indexing. Each step is a function
// of its own; processMeshGenD runs them in order for one mesh so the export driver just calls it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "app/diagnostics.h"
#include "app/export_options.h"
#include "scenelib/zum_scene.h"

// Triangle orders (triangleSort).
enum TriangleSort : int32_t { TriSortNone = 0, TriSortGeometry = 1, TriSortCache = 2, TriSortStrip = 3 };

// Orders one run of triangles (a whole mesh or one bone batch) by `triangleSort`: 1 geometry sort
// (32 vertices, 64 triangles, vertex order kept), 2 post-transform cache order, 3 strip order,
// anything else leaves the run alone. `runIndices` holds 3 x triangleCount indices below
// vertexCount; `vertices` holds vertexCount records of `stride` bytes. Always true.
bool OrderTriangles(int32_t triangleSort, uint32_t triangleCount, std::span<uint8_t> vertices,
                    std::span<uint16_t> runIndices, uint32_t stride, uint32_t vertexCount);

// Orders an interleaved mesh's triangle list run by run: once over all faces without bone
// batches, otherwise once per batch, so triangles never move between batches.
void OrderMeshTriangles(zum::ZumMesh& mesh, int32_t triangleSort);

// Renumbers an interleaved mesh's vertices in order of first use along its face list (vertices
// no face uses keep their relative order at the end) and rewrites the face indices.
void SortMeshVertices(zum::ZumMesh& mesh);

// Steps 4 to 10 of stage GenD for one mesh that has just been interleaved with alignment 1:
// the four-influence check, bone batching (boneLimit; with trimInfluences the lightest bones of
// triangles over the limit are dropped first), tangent space when `tangentStreamsAdded`
// (the driver gave the mesh tangent and binormal streams; tangentSpaceVertexSplit), triangle
// order per batch (triangleSort), vertex sort (sortVertices), strips (primitiveType 1) and de-indexing
// (indexed off). Logs the messages of each step into `diagnostics`. Returns false when the mesh must fail the
// stage (too many influences, bone batching failed); a failed tangent-space step is logged and
// the mesh goes on without it. The mesh stays interleaved; de-interleaving is the caller's.
// `meshName` names the mesh in the log.
bool processMeshGenD(zum::ZumMesh& mesh, const ExportOptionsRecord& options, bool tangentStreamsAdded,
                     std::string_view meshName, Diagnostics& diagnostics);

// False when processMeshGenD, under these options, would only check and clear the mesh's bone
// batches and strips and leave its vertices and faces as they are: the mesh then need not be
// interleaved for it.
bool genDNeedsInterleaving(const zum::ZumMesh& mesh, const ExportOptionsRecord& options, bool tangentStreamsAdded);
