/*
 * Gathers a camera's values from its child elements, links its target node and copies the result
 * into the camera block of a scene record. The target is found in two stages: resolve() turns the
 * id into a node, and fillCamera turns that node into a record index. A target whose record does
 * not exist yet gets -1, which linkCameraTarget looks up again once more records are there.
 */
#include "collada/camera.h"

#include "collada/scene_graph.h"
#include "collada/text_parse.h"

namespace {

// Degrees become radians in two steps: 45 * 0.0055555557 is 0.25 half turns, times pi is about
// 0.7854.
constexpr float kDegreesToHalfTurns = 0.0055555557f;
constexpr float kPi = 3.1415927f;

}  // namespace

bool CEl_Perspective::addChild(CEl_Base* child) {
    if (!child) return false;
    bool found = false;
    float value = 0;
    forEachToken(child->getText(), [&](std::string_view token) {
        // Only the first token counts, so "45 60" reads as 45.
        if (!found) value = leadingFloat(token);
        found = true;
    });
    if (!found) return false;
    switch (child->typeId()) {
        case TypeYFov: fov = value * kDegreesToHalfTurns * kPi; return true;
        case TypeXFov:
            fov = value * kDegreesToHalfTurns * kPi;
            // The aspect ratio may be read after this child, so the flag leaves applying it to
            // fillCamera.
            fromXFov = true;
            return true;
        case TypeAspectRatio: aspectRatio = value; return true;
        case TypeZNear: znear = value; return true;
        case TypeZFar: zfar = value; return true;
        default: return false;
    }
}

bool CEl_Camera::addChild(CEl_Base* child) {
    if (!child) return false;
    if (child->typeId() == TypePerspective) {
        perspective_ = static_cast<CEl_Perspective*>(child);
        return true;
    }
    if (child->typeId() == TypeTarget) {
        // A target element without text is accepted but leaves an earlier target text in place.
        if (child->getText()) target_ = child->getText();
        return true;
    }
    return false;
}

bool CEl_Camera::resolve(CElementRegistry* registry) {
    // Cleared first, so a failed look-up leaves no node from an earlier call.
    targetNode_ = nullptr;
    if (!registry) return false;
    targetNode_ = dynamic_cast<CEl_Node*>(registry->find(targetText(), MatchId, TypeNode));
    return targetNode_ != nullptr;
}

namespace {

// Record index of a camera's target node among the scene's records, or -1. Nodes inside
// library_nodes index the builder's library list, which a camera block must not point into.
int32_t TargetRecordIndex(const CEl_Camera& camera, const SceneRecords& records) {
    const CEl_Node* target = camera.targetNode();
    if (!target || target->containerKind() != TypeVisualScene) return -1;
    return records.nodeRecord(*target);
}

}  // namespace

bool fillCamera(const CEl_Base& element, CCameraDescription& block, const SceneRecords& records) {
    const auto* camera = dynamic_cast<const CEl_Camera*>(&element);
    const CEl_Perspective* perspective = camera ? camera->perspective() : nullptr;
    // Returns before anything is written, so a refused element leaves the block as it was.
    if (!perspective) return false;
    block.far = perspective->zfar;
    block.near = perspective->znear;
    block.fov = perspective->fromXFov ? perspective->fov * perspective->aspectRatio : perspective->fov;
    const int32_t target = TargetRecordIndex(*camera, records);
    // Record 0 is a valid target; only a negative index means none.
    if (target >= 0) {
        block.targetIndex = target;
        block.hasTarget = 1;
    } else {
        block.targetIndex = -1;
        block.hasTarget = 0;
    }
    return true;
}

void linkCameraTarget(const CEl_Node& cameraNode, CSceneDescription& description, const SceneRecords& records) {
    const int32_t index = records.nodeRecord(cameraNode);
    if (index < 0 || static_cast<size_t>(index) >= description.nodes.size()) return;
    CCameraDescription& block = description.nodes[static_cast<size_t>(index)].camera;
    // -1 marks an unlinked target; an index that fillCamera already found is kept.
    if (block.targetIndex != -1) return;
    auto* instance = dynamic_cast<CEl_Instance*>(cameraNode.instance());
    auto* camera = instance ? dynamic_cast<CEl_Camera*>(instance->target()) : nullptr;
    if (camera) block.targetIndex = TargetRecordIndex(*camera, records);
}
