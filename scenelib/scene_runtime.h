// Evaluation state of a ZumScene (never stored in files): the current frame and the per-node
// world-matrix cache. Created by initRuntime (scene_eval.h).
#pragma once

#include <cstdint>
#include <vector>

#include "scenelib/math.h"

namespace zum {

struct SceneRuntime {
    float frame = 0;         // the current frame, as last set
    float fraction = 0;      // frame - wholeFrame
    int32_t wholeFrame = 0;  // frame truncated toward zero
    float cachedFrame = 0;                // the frame cachedWorld was computed for
    std::vector<Matrix> cachedWorld;      // numNodes world matrices at cachedFrame
    std::vector<Matrix> frameZeroWorld;   // numNodes world matrices at frame 0
};

}  // namespace zum
