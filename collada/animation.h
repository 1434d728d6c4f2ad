// Node animation: the animation elements (libraries, nested animations, samplers, channels)
// and the sampling of every channel that drives a node's transform element into one
// transform per frame in the node's record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/diagnostics.h"
#include "app/export_options.h"
#include "collada/animation_curve.h"
#include "collada/data_source.h"
#include "collada/element.h"
#include "collada/scene_description.h"
#include "collada/scene_records.h"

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

class CEl_Channel : public CEl_Base {
public:
    CEl_Channel() : CEl_Base(TypeChannel) {}
    // base attributes, `source` and `target`.
    bool setAttribute(const char* name, const char* value) override;
    // Links the sampler (id, name or sid among all elements) and its inputs by semantic.
    bool resolve(CElementRegistry* registry) override;

    // The sampler's keys as plain data. Keys stop at the first whose time, value or tangents
    // the sources do not hold, and keys with a time that is not a number or runs backwards are
    // dropped. A sampler without INTERPOLATION is linear; a name the array lacks is linear
    // too. Nullopt without INPUT and OUTPUT float sources or without a key.
    std::optional<AnimationCurve> curve() const;

    const char* source() const { return source_ ? source_->c_str() : nullptr; }
    const char* target() const { return target_ ? target_->c_str() : nullptr; }
    CEl_Base* sampler() const { return sampler_; }

private:
    enum Slot { SlotInput, SlotInterpolation, SlotOutput, SlotOutTangent, SlotInTangent, SlotCount };

    std::optional<std::string> source_;
    std::optional<std::string> target_;
    CEl_Base* sampler_ = nullptr;
    CEl_Accessor* accessors_[SlotCount] = {};
};

// Every channel of the document's animation libraries, in document order: each animation's
// nested animations before its own channels.
std::vector<const CEl_Channel*> documentChannels(const CEl_Collada& document);

// Samples every channel that drives a transform element of a node with a record: each such
// record gets one transform per frame, the node's transform elements in document order with
// the animated values put in, as the record's transform is made. Sets the description's frame
// range (both 0 without animated records). `options.frameRate` > 0 fixes the frame period.
void sampleAnimations(const CEl_Collada& document, CSceneDescription& description, const SceneRecords& records,
                      const ExportOptionsRecord& options, int32_t upAxisState, Diagnostics& diagnostics);
