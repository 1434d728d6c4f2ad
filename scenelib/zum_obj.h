// Wavefront OBJ text of the triangles a ZUM scene draws, posed in world space at one frame:
// the scene's own evaluation (node animation, skinning) places every mesh node, so the text
// can be compared with what an independent reader makes of the source document.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "scenelib/zum_scene.h"

namespace zum {

enum class ObjResult : int {
    Ok = 0,
    FrameOutOfRange = 1,  // frame not in 0 .. numFrames - 1 (only 0 for a static scene)
    BadMesh = 2,          // a mesh's counts promise more than its data holds, or its stream types are invalid
    TooLarge = 3,         // posing would make more than kMaxPosedVertices vertices
    FlattenFailed = 4,    // world-space flattening refused the scene
};

// What a result means, for messages.
const char* objResultText(ObjResult result);

// Instanced meshes are copied once per mesh node; this keeps a small file from asking for an
// unbounded amount of posed geometry.
constexpr uint64_t kMaxPosedVertices = uint64_t{1} << 26;

// The triangles a mesh draws, as vertex numbers. A triangle list gives numFaces triangles; a
// stripped mesh gives each strip's triangles with alternating winding (s_j, s_j+1, s_j+2) for
// even j and (s_j+1, s_j, s_j+2) for odd j, leaving out the degenerate triangles that join
// strips. A mesh without face data numbers its vertices in face order. Triangles naming a
// vertex beyond numVertices are left out.
std::vector<std::array<uint32_t, 3>> meshTriangles(const ZumMesh& mesh);

// The scene as a renderer draws it at `frame`: `posed` gets one float mesh per mesh node in world
// space (node animation and skinning by the bone batches applied, as flattenScene does), with
// every other node's world matrix as its one matrix entry. `scene` is prepared in place first
// as described for appendPosedSceneObj below; every count is checked before anything is sized
// by it. On a result other than Ok `posed` is left empty. The OBJ text below and the viewer
// both draw from this, so the two agree by construction.
[[nodiscard]] ObjResult poseScene(ZumScene& scene, uint32_t frame, ZumScene& posed);

// Appends the OBJ text of `scene` posed at `frame` to `out`: one group ("o" and the node name)
// per mesh node with its world-space positions ("v x y z") and triangles ("f a b c", 1-based,
// counted over the whole file). Skinned meshes are posed by their bone batches.
//
// The scene is prepared in place first, without changing what it draws: interleaved meshes
// are split into streams and normalised positions are unpacked to floats (the unpack matrix
// maps stored positions to model space, so it applies before any node or bone transform).
// Every count is checked against the data behind it before anything is sized by it; on a
// result other than Ok nothing is appended.
[[nodiscard]] ObjResult appendPosedSceneObj(ZumScene& scene, uint32_t frame, std::string& out);

}  // namespace zum
