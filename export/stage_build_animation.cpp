// Stage "GenC": animation tracks, then the lists become the scene's arrays.
#include <cstring>

#include "export/export_stages.h"
#include "platform/parallel_for.h"

namespace {

bool SameEntry(const zum::Scalar* a, const zum::Scalar* b, uint32_t n, bool bitwise) {
    if (bitwise) return std::memcmp(a, b, n * sizeof(zum::Scalar)) == 0;
    for (uint32_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// A full track whose every entry equals the static value is dropped; otherwise it is flagged
// and, when asked, indexed. Afterwards an empty track holds the static value as its one entry.
void FinishTrack(std::vector<zum::Scalar>& track, std::vector<uint32_t>& indices, const float* staticValue,
                 uint32_t n, bool bitwise, uint32_t flag, uint32_t frames, bool indexAnimation,
                 bool keepStatic, zum::ZumNode& node) {
    if (!track.empty()) {
        bool constant = true;
        for (uint32_t f = 0; f < frames && constant; ++f)
            constant = SameEntry(&track[size_t(f) * n], staticValue, n, bitwise);
        if (constant) {
            track.clear();
        } else {
            node.animationFlags |= flag;
            if (indexAnimation) IndexTrack(track, indices, frames, n);
        }
    }
    if (track.empty() && keepStatic) track.assign(staticValue, staticValue + n);
}

}  // namespace

bool IndexTrack(std::vector<zum::Scalar>& track, std::vector<uint32_t>& indices, uint32_t frames, uint32_t n) {
    if (track.size() < size_t(frames) * n) return false;
    std::vector<zum::Scalar> compact;
    std::vector<uint32_t> index(frames);
    const uint64_t full = uint64_t(frames) * n;
    for (uint32_t f = 0; f < frames; ++f) {
        const zum::Scalar* entry = &track[size_t(f) * n];
        bool found = false;
        for (size_t at = 0; at < compact.size() && !found; at += n) {
            if (SameEntry(&compact[at], entry, n, false)) {
                index[f] = static_cast<uint32_t>(at);
                found = true;
            }
        }
        if (found) continue;
        // Worth it only while the index array plus the distinct entries stay below the track.
        if (uint64_t(frames) + compact.size() + n >= full) return false;
        index[f] = static_cast<uint32_t>(compact.size());
        compact.insert(compact.end(), entry, entry + n);
    }
    track = std::move(compact);
    indices = std::move(index);
    return true;
}

void BuildAnimation(ExportWork& work, const ExportOptionsRecord& options, zum::ZumScene& scene) {
    const uint32_t frames = work.numFrames;
    const bool indexing = options.indexAnimation;
    const bool matrices = options.exportMatrices;
    for (NodeWork& w : work.nodes) {
        zum::ZumNode& n = w.node;
        FinishTrack(n.positionTrack, n.positionIndices, w.staticPosition.data(), zum::kPositionScalars, false,
                    zum::AnimPosition, frames, indexing, !matrices, n);
        FinishTrack(n.rotationTrack, n.rotationIndices, w.staticRotation.data(), zum::kRotationScalars, false,
                    zum::AnimRotation, frames, indexing, !matrices, n);
        FinishTrack(n.scaleTrack, n.scaleIndices, w.staticScale.data(), zum::kScaleScalars, true, zum::AnimScale,
                    frames, indexing, !matrices, n);
        FinishTrack(n.matrixTrack, n.matrixIndices, w.staticMatrix.data(), zum::kMatrixScalars, true,
                    zum::AnimMatrix, frames, indexing, matrices, n);
    }

    scene.numFrames = frames;
    scene.ambientColour = work.ambientColour;
    scene.numMeshNodes = work.numMeshNodes;
    scene.cameras = std::move(work.cameras);
    scene.lights = std::move(work.lights);
    // Each mesh becomes its streams and its builder is freed at once, so the two forms of the
    // meshes are not all held together.
    uint64_t faces = 0;
    for (const MeshBuilder& mesh : work.meshes) faces += mesh.triangleCount();
    scene.meshes.resize(work.meshes.size());
    parallelFor(work.meshes.size(), faces, [&](size_t i) {
        scene.meshes[i] = MakeZumMesh(work.meshes[i], options);
        work.meshes[i] = MeshBuilder{};
    });
    scene.nodes.reserve(work.nodes.size());
    for (NodeWork& w : work.nodes) scene.nodes.push_back(std::move(w.node));
    scene.materials = std::move(work.materials);
    scene.textures = std::move(work.textures);
    work = ExportWork{};
}
