// Evaluation state of a ZumScene: per-node matrices for the current frame.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace zum {

struct SceneRuntime {
    // Filled by the scene evaluation code (initRuntime and friends).
    std::vector<std::array<float, 16>> worldMatrices;
};

}  // namespace zum
