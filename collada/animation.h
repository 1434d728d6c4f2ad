// Node animation: samplers bound by channels to node transform components, sampled at a
// fixed frame period into per-frame transforms of the node records, and the joint frame
// baking that turns a skeleton's frames into skinning transforms.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/export_options.h"
#include "collada/data_source.h"
#include "collada/element.h"
#include "collada/scene_description.h"
#include "collada/scene_graph.h"

class CEl_Animation;
class CEl_Channel;

// library_animations: keeps its animation children; refuses others.
class CEl_Library_Animations : public CEl_Base {
public:
    CEl_Library_Animations() : CEl_Base(TypeLibraryAnimations) {}
    bool addChild(CEl_Base* child) override;
    const std::vector<CEl_Animation*>& animations() const { return animations_; }

private:
    std::vector<CEl_Animation*> animations_;
};

// animation: nested animations and channels; sources, inputs and samplers are accepted but
// found through the registry.
class CEl_Animation : public CEl_Base {
public:
    CEl_Animation() : CEl_Base(TypeAnimation) {}
    bool addChild(CEl_Base* child) override;
    const std::vector<CEl_Animation*>& animations() const { return animations_; }
    const std::vector<CEl_Channel*>& channels() const { return channels_; }

private:
    std::vector<CEl_Animation*> animations_;
    std::vector<CEl_Channel*> channels_;
};

// sampler: only input children.
class CEl_Sampler : public CEl_Base {
public:
    CEl_Sampler() : CEl_Base(TypeSampler) {}
    bool addChild(CEl_Base* child) override;
};

// What a channel drives, decided from the text after the target's last '/'.
enum ComponentKind : int32_t {
    ComponentNone = 0,
    ComponentTranslateX = 1,
    ComponentTranslateY = 2,
    ComponentTranslateZ = 3,
    ComponentTranslate = 4,
    ComponentRotateX = 5,
    ComponentRotateY = 6,
    ComponentRotateZ = 7,
    ComponentScaleX = 8,
    ComponentScaleY = 9,
    ComponentScaleZ = 10,
    ComponentScale = 11,
    ComponentMatrix = 12,
};

int32_t componentKindOf(const char* target);

class CEl_Channel : public CEl_Base {
public:
    CEl_Channel() : CEl_Base(TypeChannel) {}
    bool setAttribute(const char* name, const char* value) override;
    // Links the sampler (id, name or sid among all elements) and its inputs by semantic.
    bool resolve(CElementRegistry* registry) override;

    // Key interval at time t: its first key index, or nullopt outside the keys.
    std::optional<int64_t> findInterval(float t) const;
    // Output component `component` at time t inside the interval starting at key b.
    float evaluate(float t, int64_t b, int32_t component) const;
    // The output matrix at time t inside the interval starting at key b (identity on failure).
    zum::Matrix evaluateMatrix(float t, int64_t b) const;
    // Parameter count of the OUTPUT accessor.
    int32_t componentCount() const;

    struct TimeRange {
        float start;
        float end;
        float spacing;
    };
    // Needs INTERPOLATION and INPUT with at least two key times.
    std::optional<TimeRange> timeRange() const;

    const char* source() const { return source_ ? source_->c_str() : nullptr; }
    const char* target() const { return target_ ? target_->c_str() : nullptr; }
    const std::string& targetId() const { return targetId_; }
    int32_t componentKind() const { return componentKind_; }
    CEl_Base* sampler() const { return sampler_; }

private:
    enum Slot { SlotInput, SlotInterpolation, SlotOutput, SlotOutTangent, SlotInTangent, SlotCount };
    const CEl_Float_Array* floatArray(Slot slot) const;
    const CEl_Name_Array* interpolations() const;
    // The keys of an interval and their interpolation names; false when a precondition fails.
    bool intervalKeys(int64_t b, const char*& first, const char*& second) const;

    std::optional<std::string> source_;
    std::optional<std::string> target_;
    std::string targetId_;
    CEl_Base* sampler_ = nullptr;
    CEl_Input* inputs_[SlotCount] = {};
    CEl_Accessor* accessors_[SlotCount] = {};
    int32_t componentKind_ = ComponentNone;
};

// Quaternion of Euler angles in degrees (the animation's rotation channels), normalised.
zum::Quaternion quaternionFromEulerDegrees(float ax, float ay, float az);

// Samples the first library_animations into the description's node records (one transform
// per frame for every record whose node is the target of channels) and sets the frame range;
// then bakes the joints' frames into skinning transforms.
void sampleAnimations(CEl_Collada& document, CSceneDescription& description, ExportOptionsRecord& options,
                      int32_t upAxisState);
void bakeJointFrames(CEl_Collada& document, CSceneDescription& description, int32_t upAxisState);
// Both, in that order: the scene builder's animation step.
void sampleAnimationsAndBakeJoints(CEl_Collada& document, CSceneDescription& description, ExportOptionsRecord& options,
                                   int32_t upAxisState);
