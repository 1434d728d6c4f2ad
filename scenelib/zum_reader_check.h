// Consistency of a scene read from a file: the counts and indices that evaluation and the
// fixed-point conversion index by must match the arrays that were actually read.
#pragma once

#include "scenelib/zum_scene.h"

namespace zum {

// True when every present track holds at least one entry and as many scalars as the track
// size rule asks for, every index array covers numFrames and points inside its track, each
// camera animation covers numFrames, numMeshNodes fits the node count, and parent indices
// are -1 or name another node without forming a cycle.
[[nodiscard]] bool sceneIsConsistent(const ZumScene& scene);

}  // namespace zum
