// Whole-scene steps after stage GenD: world-space flattening and the DirectX mirror of the
// node tracks.
#include "export/export_stages.h"
#include "scenelib/flatten.h"
#include "scenelib/scene_eval.h"

namespace {

// Entries in a track: every frame's when its flag is set (by the track rule), else one.
uint32_t TrackEntries(const zum::ZumNode& node, const std::vector<zum::Scalar>& track,
                      const std::vector<uint32_t>& indices, uint32_t flag, uint32_t numFrames, uint32_t n) {
    const uint32_t scalars =
        (node.animationFlags & flag) ? zum::trackScalarCount(indices, numFrames, n) : n;
    // Never beyond what the track holds.
    const uint32_t held = static_cast<uint32_t>(track.size());
    return (scalars < held ? scalars : held) / n;
}

}  // namespace

bool FlattenToWorldSpace(zum::ZumScene& scene, const ExportOptionsRecord& options, Diagnostics& diagnostics) {
    if (zum::initRuntime(scene) != 0) return false;
    const int32_t frame =
        (options.staticFrame >= 0 && static_cast<uint32_t>(options.staticFrame) < scene.numFrames) ? options.staticFrame : 0;
    zum::setFrame(scene, static_cast<float>(frame));
    zum::ZumScene flat;
    if (zum::flattenScene(scene, flat) != 0) {
        diagnostics.message("Error: World-space flattening failed.");
        return false;
    }
    scene = std::move(flat);
    return true;
}

void ConvertTracksToDirectX(zum::ZumScene& scene) {
    const uint32_t frames = scene.numFrames;
    for (zum::ZumNode& node : scene.nodes) {
        uint32_t entries = TrackEntries(node, node.positionTrack, node.positionIndices, zum::AnimPosition, frames, 3);
        for (uint32_t e = 0; e < entries; ++e) node.positionTrack[size_t(e) * 3 + 2] *= -1.0f;
        entries = TrackEntries(node, node.rotationTrack, node.rotationIndices, zum::AnimRotation, frames, 4);
        for (uint32_t e = 0; e < entries; ++e) node.rotationTrack[size_t(e) * 4 + 2] *= -1.0f;
        entries = TrackEntries(node, node.matrixTrack, node.matrixIndices, zum::AnimMatrix, frames, 16);
        for (uint32_t e = 0; e < entries; ++e)
            for (int element : {2, 6, 8, 9, 11, 14}) node.matrixTrack[size_t(e) * 16 + element] *= -1.0f;
    }
}
