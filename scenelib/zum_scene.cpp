/*
 * Holds the scene's special members and the small helpers that size index and track arrays or copy
 * records by value.
 */
#include "scenelib/zum_scene.h"

#include <algorithm>

#include "scenelib/scene_runtime.h"

namespace zum {

// Defined here because destroying the unique_ptr needs SceneRuntime as a complete type, and
// zum_scene.h only declares it.
ZumScene::ZumScene() = default;
ZumScene::~ZumScene() = default;
ZumScene::ZumScene(ZumScene&&) noexcept = default;
ZumScene& ZumScene::operator=(ZumScene&&) noexcept = default;

void destroy(ZumScene& scene) { scene = ZumScene(); }

uint32_t faceIndexCount(const ZumMesh& mesh) {
    if (mesh.stripLengths.empty()) return 3 * mesh.numFaces;
    uint32_t count = 0;
    for (uint32_t length : mesh.stripLengths) count += length + 2;
    return count;
}

// Indices {0, 6, 3} with numFrames 2 and N 3 give 6 + 3 = 9, as the third index is outside the
// frames.
uint32_t trackScalarCount(const std::vector<uint32_t>& indices, uint32_t numFrames, uint32_t N) {
    if (indices.empty()) return numFrames * N;
    const size_t frames = std::min<size_t>(numFrames, indices.size());
    uint32_t largest = 0;
    for (size_t f = 0; f < frames; ++f) largest = std::max(largest, indices[f]);
    return largest + N;
}

void copyNode(const ZumNode& source, ZumNode& destination, uint32_t /*numFrames*/) { destination = source; }
void copyMesh(const ZumMesh& source, ZumMesh& destination) { destination = source; }
void copyMaterial(const ZumMaterial& source, ZumMaterial& destination) { destination = source; }

}  // namespace zum
