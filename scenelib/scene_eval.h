// Evaluation of a ZumScene at a frame: node tracks, local and world matrices with a per-node
// cache, and skinning (bone) matrices against the frame-0 bind pose.
//
// Every call tolerates malformed scenes (as read from files): out-of-range node or parent
// indices, parent cycles and tracks shorter than the frame needs give identity parts instead of
// reading past an array.
#pragma once

#include <cstdint>

#include "scenelib/math.h"
#include "scenelib/zum_scene.h"

namespace zum {

// (Re)creates the runtime, sets frame 0 and computes the frame-0 world matrices.
// Returns 0, or 1 when memory runs out.
int initRuntime(ZumScene& scene);

// Sets the current frame: wholeFrame = frame truncated toward zero, fraction = the rest (both
// 0 for a static scene). Callers keep 0 <= frame <= numFrames - 1. Creates the runtime if absent.
void setFrame(ZumScene& scene, float frame);

// One track of node `node` at the current frame, as a matrix (identity when the track is absent).
Matrix getScaling(const ZumScene& scene, uint32_t node);
Matrix getRotation(const ZumScene& scene, uint32_t node);
Matrix getTranslation(const ZumScene& scene, uint32_t node);
Matrix getTransformation(const ZumScene& scene, uint32_t node);

// Local matrix: the matrix track when present, else scaling x rotation x translation.
Matrix getLocalMatrix(const ZumScene& scene, uint32_t node);
// Local x parent's world, recursively, at the current frame.
Matrix getWorldMatrixUncached(const ZumScene& scene, uint32_t node);
// Every node's world matrix at the current frame, in one pass over the nodes.
void computeWorldMatrices(const ZumScene& scene, std::vector<Matrix>& world);
// The same through the runtime's cache (frame 0 always gives the stored frame-0 matrix).
Matrix getWorldMatrix(ZumScene& scene, uint32_t node);
// Skinning matrix of bone node `boneNode` for mesh node `meshNode`:
// world(mesh, 0) x inverse(world(bone, 0)) x world(bone, current frame).
Matrix getBoneMatrix(ZumScene& scene, uint32_t meshNode, uint32_t boneNode);

}  // namespace zum
