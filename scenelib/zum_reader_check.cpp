/*
 * Checks a scene's counts and indices before other code indexes by them, and answers only yes or
 * no. sceneIsConsistent compares the counts first, then passes every node's four tracks through
 * one shared rule, and last walks the parent links. Nothing in the scene is changed, and the first
 * failed check ends the work.
 */
#include "scenelib/zum_reader_check.h"

#include <algorithm>
#include <vector>

namespace zum {
namespace {

bool trackIsConsistent(const ZumNode& node, uint32_t flag, const std::vector<uint32_t>& indices,
                       const std::vector<Scalar>& track, uint32_t numFrames, uint32_t N) {
    // The flag is not consulted here: a missing track fails only when an index array still refers
    // to it.
    if (track.empty()) return indices.empty();  // a null track means identity
    if (track.size() < N) return false;
    if (!indices.empty()) {
        if (indices.size() < numFrames) return false;
        // Every entry, not only the first numFrames, so no frame can reach past the track.
        const uint64_t largest = *std::max_element(indices.begin(), indices.end());
        // Indices are scalar offsets, not entry numbers: with N = 3 and 6 scalars, 3 passes and 4
        // fails. The 64-bit sum keeps an index near UINT32_MAX from wrapping to a small value.
        if (largest + N > track.size()) return false;
    }
    if ((node.animationFlags & flag) != 0 && indices.empty()) {
        // Without indices, an animated track stores its frames back to back: 10 frames of 4
        // scalars need 40.
        if (uint64_t{numFrames} * N > track.size()) return false;
    }
    return true;
}

bool nodeTracksAreConsistent(const ZumNode& node, uint32_t numFrames) {
    return trackIsConsistent(node, AnimPosition, node.positionIndices, node.positionTrack, numFrames,
                             kPositionScalars) &&
           trackIsConsistent(node, AnimRotation, node.rotationIndices, node.rotationTrack, numFrames,
                             kRotationScalars) &&
           trackIsConsistent(node, AnimScale, node.scaleIndices, node.scaleTrack, numFrames, kScaleScalars) &&
           trackIsConsistent(node, AnimMatrix, node.matrixIndices, node.matrixTrack, numFrames, kMatrixScalars);
}

// Parents in range and acyclic, in linear time: each chain is walked once.
bool parentsFormForest(const std::vector<ZumNode>& nodes) {
    enum class Mark : uint8_t { Unvisited, OnPath, Done };
    std::vector<Mark> marks(nodes.size(), Mark::Unvisited);
    std::vector<size_t> path;
    for (size_t start = 0; start < nodes.size(); ++start) {
        path.clear();
        size_t n = start;
        while (true) {
            if (marks[n] == Mark::Done) break;
            // Earlier walks left only Done marks, so OnPath means this walk met itself: parents
            // {1, 0} go 0, 1, 0.
            if (marks[n] == Mark::OnPath) return false;  // a cycle
            marks[n] = Mark::OnPath;
            path.push_back(n);
            const int32_t parent = nodes[n].parentIndex;
            if (parent == -1) break;
            // Rejects -2 and below before the cast to size_t.
            if (parent < 0 || static_cast<size_t>(parent) >= nodes.size()) return false;
            n = static_cast<size_t>(parent);
        }
        for (size_t visited : path) marks[visited] = Mark::Done;
    }
    return true;
}

}  // namespace

bool sceneIsConsistent(const ZumScene& scene) {
    if (scene.numMeshNodes > scene.nodes.size()) return false;
    for (const ZumCamera& camera : scene.cameras) {
        if (!camera.fovAnimation.empty() && camera.fovAnimation.size() < scene.numFrames) return false;
    }
    for (const ZumNode& node : scene.nodes) {
        if (!nodeTracksAreConsistent(node, scene.numFrames)) return false;
    }
    return parentsFormForest(scene.nodes);
}

}  // namespace zum
