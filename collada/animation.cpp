/*
 * Turns the animation elements of a COLLADA document into keyframe curves. The addChild and
 * setAttribute methods build the element tree, and documentChannels() gathers its channels. A
 * channel's resolve() follows its source to a sampler and files the accessors of the sampler's
 * inputs in accessors_ by role; curve() then reads keys, values, interpolations and tangents
 * through those slots. So resolve() has to run before curve(), which returns nothing when the time
 * or output slot is unusable.
 */
#include "collada/animation.h"

#include <cmath>
#include <string_view>

#include "collada/text_parse.h"

bool CEl_Library_Animations::addChild(CEl_Base* child) {
    // The type id check is what makes the static_cast below valid. False tells the caller that the
    // child was not taken.
    if (!child || child->typeId() != TypeAnimation) return false;
    animations_.push_back(static_cast<CEl_Animation*>(child));
    return true;
}

bool CEl_Animation::addChild(CEl_Base* child) {
    if (!child) return false;
    switch (child->typeId()) {
        case TypeAnimation: animations_.push_back(static_cast<CEl_Animation*>(child)); return true;
        case TypeChannel: channels_.push_back(static_cast<CEl_Channel*>(child)); return true;
        case TypeSource:
        case TypeInput:
        // Accepted but not recorded in this class: a channel reaches its sampler through the
        // registry, and the inputs through the sampler.
        case TypeSampler: return true;
        default: return false;
    }
}

bool CEl_Sampler::addChild(CEl_Base* child) {
    if (!child || child->typeId() != TypeInput) return false;
    // Kept in the general child list, where CEl_Channel::resolve() looks for the inputs.
    appendChild(child);
    return true;
}

bool CEl_Channel::setAttribute(const char* name, const char* value) {
    if (CEl_Base::setAttribute(name, value)) return true;
    if (!name || !value) return false;
    if (equalsNoCase(name, "source")) {
        source_ = value;
    } else if (equalsNoCase(name, "target")) {
        target_ = value;
    } else {
        return false;
    }
    return true;
}

bool CEl_Channel::resolve(CElementRegistry* registry) {
    // Cleared before anything can fail, so a repeated or failed resolve leaves no pointers from an
    // earlier one.
    for (CEl_Accessor*& accessor : accessors_) accessor = nullptr;
    sampler_ = nullptr;
    if (!registry) return false;
    CEl_Base* found = registry->find(source(), MatchAny, ListAllElements);
    // From here on the result is true even if inputs are missing or have no accessor; curve()
    // decides whether what was found is enough.
    if (!found || found->typeId() != TypeSampler) return false;
    sampler_ = found;
    for (CEl_Base* child : sampler_->children()) {
        if (child->typeId() != TypeInput) continue;
        auto* input = static_cast<CEl_Input*>(child);
        Slot slot;
        switch (input->semantic()) {
            case SemanticInput: slot = SlotInput; break;
            case SemanticInTangent: slot = SlotInTangent; break;
            case SemanticInterpolation: slot = SlotInterpolation; break;
            case SemanticOutput: slot = SlotOutput; break;
            case SemanticOutTangent: slot = SlotOutTangent; break;
            // Continues the loop over the children, so slot is always set when the code after the
            // switch runs.
            default: continue;
        }
        // The sampler's inputs may come later in the document than this channel.
        input->resolve(registry);
        CEl_Accessor* accessor = input->accessor();
        if (accessor) accessor->resolve(registry);
        // If two inputs share a semantic, the later one wins, even when its accessor is null.
        accessors_[slot] = accessor;
    }
    return true;
}

namespace {

// The most values one key carries: a matrix, and (time, value) tangent pairs for each of its
// values.
constexpr int64_t kMaxOutputWidth = 16;
// Two numbers for each of up to 16 values, so at most 32 per key.
constexpr int64_t kMaxTangentWidth = 2 * kMaxOutputWidth;

// Records of an accessor over a float array, `stride` values each: every column counts, named
// or not, since a matrix output names one float4x4 parameter over its sixteen columns.
struct FloatRecords {
    const CEl_Float_Array* array = nullptr;
    int64_t offset = 0;
    int64_t stride = 0;
    int64_t count = 0;

    // Whether record r lies within the accessor's count and the values the array holds.
    bool has(int64_t r) const { return r < count && offset + (r + 1) * stride <= array->presentCount(); }
    // Requires has(r) and a column below stride. With offset 2 and stride 3, record 1 column 2 is
    // value 2 + 3 + 2 = 7, and has(1) asks for the 8 values up to it.
    float at(int64_t r, int64_t column) const { return array->value(offset + r * stride + column); }
};

std::optional<FloatRecords> floatRecords(const CEl_Accessor* accessor, int64_t maxStride) {
    if (!accessor || !accessor->array() || accessor->array()->typeId() != TypeFloatArray) return std::nullopt;
    // A stride below 1 would keep has() from ever running past the array's end, and the upper
    // bound limits how much is copied for each key.
    if (accessor->stride() < 1 || accessor->stride() > maxStride || accessor->offset() < 0) return std::nullopt;
    return FloatRecords{static_cast<const CEl_Float_Array*>(accessor->array()), accessor->offset(), accessor->stride(),
                        accessor->count()};
}

// The interpolation of key r; linear where the document names none.
Interpolation keyInterpolation(const CEl_Accessor* accessor, int64_t r) {
    const CEl_Base* array = accessor ? accessor->array() : nullptr;
    if (!array || (array->typeId() != TypeNameArray && array->typeId() != TypeIdrefArray)) return Interpolation::Linear;
    // A stride below 1 counts as 1 here, whereas floatRecords() refuses it: a key without a usable
    // name can still fall back to linear.
    const int64_t stride = accessor->stride() < 1 ? 1 : accessor->stride();
    const char* name = static_cast<const CEl_Name_Array*>(array)->item(accessor->offset() + r * stride);
    return name ? interpolationFromName(name) : Interpolation::Linear;
}

// One side's tangents for the kept keys; none unless the source holds every key's record.
CurveTangents readTangents(const CEl_Accessor* accessor, const std::vector<int64_t>& keptRecords) {
    const std::optional<FloatRecords> records = floatRecords(accessor, kMaxTangentWidth);
    // keptRecords is ascending, so if the last record fits, the earlier ones do too. A source that
    // is too short gives no tangents at all and not a partly filled set.
    if (!records || keptRecords.empty() || !records->has(keptRecords.back())) return {};
    CurveTangents tangents;
    tangents.width = static_cast<size_t>(records->stride);
    tangents.values.reserve(keptRecords.size() * tangents.width);
    for (int64_t r : keptRecords)
        for (int64_t c = 0; c < records->stride; ++c) tangents.values.push_back(records->at(r, c));
    return tangents;
}

void collectChannels(const CEl_Animation& animation, std::vector<const CEl_Channel*>& out) {
    // Depth first without recursion: nested animations may be deep in a hostile file.
    std::vector<std::pair<const CEl_Animation*, size_t>> stack{{&animation, 0}};
    while (!stack.empty()) {
        auto& [current, next] = stack.back();
        if (next < current->animations().size()) {
            // `next` refers into the stack, so it is advanced before push_back, which may move the
            // elements and leave both references dangling. The loop then binds them afresh.
            const CEl_Animation* child = current->animations()[next++];
            if (child) stack.push_back({child, 0});
            continue;
        }
        // Reached once the nested animations are done, so their channels come first: A holding B
        // and C yields those of B, C, then A.
        for (const CEl_Channel* channel : current->channels())
            if (channel) out.push_back(channel);
        stack.pop_back();
    }
}

}  // namespace

std::optional<AnimationCurve> CEl_Channel::curve() const {
    // The maximum stride of 1 admits a single time per key.
    const std::optional<FloatRecords> input = floatRecords(accessors_[SlotInput], 1);
    const std::optional<FloatRecords> output = floatRecords(accessors_[SlotOutput], kMaxOutputWidth);
    if (!input || !output) return std::nullopt;
    AnimationCurve curve;
    curve.width = static_cast<size_t>(output->stride);
    std::vector<int64_t> keptRecords;
    // Each record needs values the array holds, so the walk ends with the parsed text.
    for (int64_t r = 0; input->has(r) && output->has(r); ++r) {
        const double time = input->at(r, 0);
        // Keeps times finite and never decreasing: 0, 1, 0.5, 2 keeps records 0, 1 and 3, and
        // equal times both stay. NaN needs its own test because it compares false with everything.
        // Dropped records are why the tangents are read through keptRecords and not by key
        // position.
        if (!std::isfinite(time) || (!curve.times.empty() && time < curve.times.back())) continue;
        keptRecords.push_back(r);
        curve.times.push_back(time);
        for (int64_t c = 0; c < output->stride; ++c) curve.values.push_back(output->at(r, c));
        // One entry per kept key even without an interpolation input, so this list stays as long
        // as times.
        curve.interpolations.push_back(keyInterpolation(accessors_[SlotInterpolation], r));
    }
    // A returned curve therefore has at least one key.
    if (curve.times.empty()) return std::nullopt;
    curve.inTangents = readTangents(accessors_[SlotInTangent], keptRecords);
    // Each side stands alone: either may be empty, and their widths may differ.
    curve.outTangents = readTangents(accessors_[SlotOutTangent], keptRecords);
    return curve;
}

// Channels come in document order of libraries and their top-level animations, as far as
// libraries() lists them so, and have not been resolved here.
std::vector<const CEl_Channel*> documentChannels(const CEl_Collada& document) {
    std::vector<const CEl_Channel*> channels;
    for (const CEl_Base* library : document.libraries(TypeLibraryAnimations)) {
        const auto* animations = dynamic_cast<const CEl_Library_Animations*>(library);
        if (!animations) continue;
        for (const CEl_Animation* animation : animations->animations())
            if (animation) collectChannels(*animation, channels);
    }
    return channels;
}
