// Perspective cameras of library_cameras with an optional look-at target node, and how a
// node that instances one fills the camera block of its record.
#pragma once

#include <optional>
#include <string>

#include "collada/element.h"
#include "collada/scene_description.h"
#include "collada/scene_records.h"

class CEl_Node;

// perspective: field of view (radians; from xfov or yfov), aspect ratio and clip planes.
class CEl_Perspective : public CEl_Base {
public:
    CEl_Perspective() : CEl_Base(TypePerspective) {}
    // yfov, xfov (sets fromXFov), aspect_ratio, znear, zfar: the first value of the text; a
    // child without a value, or any other child, is refused.
    bool addChild(CEl_Base* child) override;

    bool fromXFov = false;
    float fov = 0.78539997f;
    float aspectRatio = 1.33333f;
    float znear = 1.0f;
    float zfar = 1000.0f;
};

// camera: its perspective and the id of a target node, linked by resolve().
class CEl_Camera : public CEl_Base {
public:
    CEl_Camera() : CEl_Base(TypeCamera) {}
    bool addChild(CEl_Base* child) override;
    // Looks the target text up by id among the nodes.
    bool resolve(CElementRegistry* registry) override;

    CEl_Perspective* perspective() const { return perspective_; }
    const char* targetText() const { return target_ ? target_->c_str() : nullptr; }
    CEl_Node* targetNode() const { return targetNode_; }

private:
    CEl_Perspective* perspective_ = nullptr;
    std::optional<std::string> target_;
    CEl_Node* targetNode_ = nullptr;
};

// Fills `block` from a perspective camera; false for anything else. An xfov is turned into
// the field of view (times the aspect ratio). The target is linked when its node already has a
// record (in `records`) in a visual scene.
bool fillCamera(const CEl_Base& camera, CCameraDescription& block, const SceneRecords& records);
// For a camera node's record whose target is still unlinked, the target node's record index
// (possibly still -1). Leaves hasTarget alone.
void linkCameraTarget(const CEl_Node& cameraNode, CSceneDescription& description, const SceneRecords& records);
