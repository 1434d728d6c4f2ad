#include "scenelib/scene_eval.h"

#include <new>

#include "scenelib/scene_runtime.h"

namespace zum {

namespace {

struct FramePosition {
    int32_t whole = 0;
    float fraction = 0;
};

FramePosition currentFrame(const ZumScene& scene) {
    if (!scene.runtime) return {};
    return {scene.runtime->wholeFrame, scene.runtime->fraction};
}

// Scalar offset of frame g's entry inside a track; false when the entry lies outside the track
// (a malformed scene), so callers fall back to identity rather than reading past it.
bool entryOffset(const std::vector<Scalar>& track, const std::vector<uint32_t>& indices, int64_t g, uint32_t n,
                 size_t& offset) {
    if (g < 0) return false;
    if (!indices.empty()) {
        if (static_cast<size_t>(g) >= indices.size()) return false;
        offset = indices[static_cast<size_t>(g)];
    } else {
        offset = static_cast<size_t>(g) * n;
    }
    return offset + n <= track.size();
}

// The two entries to interpolate between at the current frame, or one static entry.
struct TrackSample {
    const Scalar* from = nullptr;
    const Scalar* to = nullptr;
    float fraction = 0;
};

TrackSample sampleTrack(const ZumScene& scene, const std::vector<Scalar>& track, const std::vector<uint32_t>& indices,
                        bool animated, uint32_t n) {
    TrackSample sample;
    if (track.size() < n) return sample;
    if (!animated) {
        sample.from = sample.to = track.data();
        return sample;
    }
    const FramePosition frame = currentFrame(scene);
    const int64_t f = frame.whole;
    const int64_t next = f + 1 < static_cast<int64_t>(scene.numFrames) ? f + 1 : f;
    size_t fromOffset = 0, toOffset = 0;
    if (!entryOffset(track, indices, f, n, fromOffset) || !entryOffset(track, indices, next, n, toOffset))
        return sample;
    sample.from = track.data() + fromOffset;
    sample.to = track.data() + toOffset;
    sample.fraction = frame.fraction;
    return sample;
}

const ZumNode* nodeAt(const ZumScene& scene, uint32_t node) {
    return node < scene.nodes.size() ? &scene.nodes[node] : nullptr;
}

}  // namespace

int initRuntime(ZumScene& scene) {
    scene.runtime.reset();
    const size_t count = scene.nodes.size();
    try {
        scene.runtime = std::make_unique<SceneRuntime>();
        scene.runtime->cachedWorld.resize(count);
        scene.runtime->frameZeroWorld.resize(count);
    } catch (const std::bad_alloc&) {
        scene.runtime.reset();
        return 1;
    }
    setFrame(scene, 0);
    computeWorldMatrices(scene, scene.runtime->frameZeroWorld);
    scene.runtime->cachedWorld = scene.runtime->frameZeroWorld;
    scene.runtime->cachedFrame = 0;
    return 0;
}

void setFrame(ZumScene& scene, float frame) {
    if (!scene.runtime) scene.runtime = std::make_unique<SceneRuntime>();
    SceneRuntime& runtime = *scene.runtime;
    runtime.frame = frame;
    if (scene.numFrames != 0) {
        runtime.wholeFrame = static_cast<int32_t>(frame);
        runtime.fraction = frame - static_cast<float>(runtime.wholeFrame);
    } else {
        runtime.wholeFrame = 0;
        runtime.fraction = 0;
    }
}

Matrix getScaling(const ZumScene& scene, uint32_t node) {
    const ZumNode* n = nodeAt(scene, node);
    if (!n) return matrixIdentity();
    const TrackSample s = sampleTrack(scene, n->scaleTrack, n->scaleIndices, (n->animationFlags & AnimScale) != 0,
                                      kScaleScalars);
    if (!s.from) return matrixIdentity();
    const Vector3 v = vectorLerp({s.from[0], s.from[1], s.from[2]}, {s.to[0], s.to[1], s.to[2]}, s.fraction);
    return matrixScaling(v.x, v.y, v.z);
}

Matrix getRotation(const ZumScene& scene, uint32_t node) {
    const ZumNode* n = nodeAt(scene, node);
    if (!n) return matrixIdentity();
    const bool animated = (n->animationFlags & AnimRotation) != 0;
    const TrackSample s = sampleTrack(scene, n->rotationTrack, n->rotationIndices, animated, kRotationScalars);
    if (!s.from) return matrixIdentity();
    const Quaternion q0{s.from[0], s.from[1], s.from[2], s.from[3]};
    if (!animated) return quaternionToMatrix(q0);
    return quaternionToMatrix(quaternionSlerp(q0, {s.to[0], s.to[1], s.to[2], s.to[3]}, s.fraction));
}

Matrix getTranslation(const ZumScene& scene, uint32_t node) {
    const ZumNode* n = nodeAt(scene, node);
    if (!n) return matrixIdentity();
    const TrackSample s = sampleTrack(scene, n->positionTrack, n->positionIndices,
                                      (n->animationFlags & AnimPosition) != 0, kPositionScalars);
    if (!s.from) return matrixIdentity();
    const Vector3 v = vectorLerp({s.from[0], s.from[1], s.from[2]}, {s.to[0], s.to[1], s.to[2]}, s.fraction);
    return matrixTranslation(v.x, v.y, v.z);
}

Matrix getTransformation(const ZumScene& scene, uint32_t node) {
    const ZumNode* n = nodeAt(scene, node);
    if (!n) return matrixIdentity();
    // Matrices are not interpolated: the entry of the whole frame is used as it stands.
    const TrackSample s = sampleTrack(scene, n->matrixTrack, n->matrixIndices, (n->animationFlags & AnimMatrix) != 0,
                                      kMatrixScalars);
    if (!s.from) return matrixIdentity();
    Matrix m;
    for (uint32_t i = 0; i < kMatrixScalars; ++i) m[i] = s.from[i];
    return m;
}

Matrix getLocalMatrix(const ZumScene& scene, uint32_t node) {
    const ZumNode* n = nodeAt(scene, node);
    if (!n) return matrixIdentity();
    if (!n->matrixTrack.empty()) return getTransformation(scene, node);
    return matrixMultiply(matrixMultiply(getScaling(scene, node), getRotation(scene, node)),
                          getTranslation(scene, node));
}

Matrix getWorldMatrixUncached(const ZumScene& scene, uint32_t node) {
    // Collect the chain up to the root; a chain longer than the node count can only be a cycle
    // in a malformed scene, and stops there.
    std::vector<uint32_t> chain{node};
    const ZumNode* current = nodeAt(scene, node);
    while (current && chain.size() <= scene.nodes.size()) {
        const int32_t parent = current->parentIndex;
        if (parent < 0 || static_cast<size_t>(parent) >= scene.nodes.size()) break;
        chain.push_back(static_cast<uint32_t>(parent));
        current = &scene.nodes[static_cast<size_t>(parent)];
    }
    // W = L x W(parent), evaluated from the root down.
    Matrix world = getLocalMatrix(scene, chain.back());
    for (size_t i = chain.size() - 1; i-- > 0;) world = matrixMultiply(getLocalMatrix(scene, chain[i]), world);
    return world;
}

void computeWorldMatrices(const ZumScene& scene, std::vector<Matrix>& world) {
    // Each node's world is its local matrix times its parent's, computed once, so a chain of
    // any depth costs what the same number of siblings does. The products are the ones
    // getWorldMatrixUncached forms from the root down, so both give the same values.
    const size_t count = scene.nodes.size();
    world.resize(count);
    enum : uint8_t { Pending, OnPath, Done };
    std::vector<uint8_t> state(count, Pending);
    std::vector<uint32_t> path;
    for (uint32_t start = 0; start < count; ++start) {
        // Up the parents to a finished node or a root, then back down.
        for (uint32_t at = start; state[at] == Pending;) {
            state[at] = OnPath;
            path.push_back(at);
            const int32_t parent = scene.nodes[at].parentIndex;
            if (parent < 0 || static_cast<size_t>(parent) >= count) break;
            at = static_cast<uint32_t>(parent);
        }
        while (!path.empty()) {
            const uint32_t node = path.back();
            path.pop_back();
            const int32_t parent = scene.nodes[node].parentIndex;
            // A parent still on the path closes a cycle (a malformed file): the node is taken
            // as a root there.
            const bool hasParent = parent >= 0 && static_cast<size_t>(parent) < count &&
                                   state[static_cast<size_t>(parent)] == Done;
            world[node] = hasParent ? matrixMultiply(getLocalMatrix(scene, node), world[static_cast<size_t>(parent)])
                                    : getLocalMatrix(scene, node);
            state[node] = Done;
        }
    }
}

Matrix getWorldMatrix(ZumScene& scene, uint32_t node) {
    SceneRuntime* runtime = scene.runtime.get();
    if (!runtime || node >= runtime->cachedWorld.size() || node >= runtime->frameZeroWorld.size())
        return getWorldMatrixUncached(scene, node);
    if (runtime->frame == 0) return runtime->frameZeroWorld[node];
    if (runtime->frame != runtime->cachedFrame) {
        computeWorldMatrices(scene, runtime->cachedWorld);
        runtime->cachedFrame = runtime->frame;
    }
    return runtime->cachedWorld[node];
}

Matrix getBoneMatrix(ZumScene& scene, uint32_t meshNode, uint32_t boneNode) {
    const float saved = scene.runtime ? scene.runtime->frame : 0.0f;
    setFrame(scene, 0);
    // Bind pose: the mesh relative to the bone at frame 0. A singular bone matrix leaves the
    // identity in place.
    Matrix boneInverse = matrixIdentity();
    matrixInverse(boneInverse, getWorldMatrix(scene, boneNode));
    const Matrix bind = matrixMultiply(getWorldMatrix(scene, meshNode), boneInverse);
    setFrame(scene, saved);
    return matrixMultiply(bind, getWorldMatrix(scene, boneNode));
}

}  // namespace zum
