// World-space flattening: a static copy of a scene posed at its current frame.
#pragma once

#include <cstdint>
#include <span>

#include "scenelib/math.h"
#include "scenelib/vertex_types.h"
#include "scenelib/zum_scene.h"

namespace zum {

// Builds `target` from `source` at the source's current frame (source needs a runtime; set the
// frame with setFrame first): one mesh per mesh node with positions, normals, tangents and
// binormals baked into world space (skinning included) as float streams, every node a root
// without animation (non-mesh nodes keep their posed world matrix as one matrix entry),
// numFrames 0, and a fresh runtime. Returns 0, or 1 when a mesh used by a mesh node is
// interleaved; `target` is then left destroyed. Only the source's runtime cache is written.
int flattenScene(ZumScene& source, ZumScene& target);

// Transforms element `vertex` of stream `source` into element `vertex` of `target`, encoded in
// the target's type (target holds as many components as source): with boneCount > 0 the
// weighted sum over the first boneCount entries of v x matrices[boneIndex] (indices truncated;
// one outside `matrices` adds nothing), otherwise v x matrices[0]; optionally scaled to unit
// length (a zero vector stays zero).
void transformVertexElement(const ZumMesh& sourceMesh, const VertexStream& source, ZumMesh& targetMesh,
                            const VertexStream& target, uint32_t vertex, std::span<const Matrix> matrices,
                            const ElementValues& boneIndices, const ElementValues& boneWeights, uint32_t boneCount,
                            bool normalise);

}  // namespace zum
