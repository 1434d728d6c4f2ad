#include "collada/animation.h"

#include <cmath>
#include <limits>
#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "app/log.h"
#include "collada/text_parse.h"

bool CEl_Library_Animations::addChild(CEl_Base* child) {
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
        case TypeSampler: return true;
        default: return false;
    }
}

bool CEl_Sampler::addChild(CEl_Base* child) {
    if (!child || child->typeId() != TypeInput) return false;
    appendChild(child);
    return true;
}

// --- Channels ---------------------------------------------------------------------------------

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// 0, 1, 2 for a last character x, y, z (any case), else -1.
int axisOf(char c) {
    c = lower(c);
    return (c >= 'x' && c <= 'z') ? c - 'x' : -1;
}

}  // namespace

int32_t componentKindOf(const char* target) {
    if (!target) return ComponentNone;
    std::string_view text(target);
    const size_t slash = text.rfind('/');
    if (slash != std::string_view::npos) text = text.substr(slash + 1);
    if (text.empty()) return ComponentNone;
    const int last = axisOf(text.back());
    if (startsWithNoCase(text, "transform")) return ComponentMatrix;
    if (startsWithNoCase(text, "trans")) return last >= 0 ? ComponentTranslateX + last : ComponentTranslate;
    if (startsWithNoCase(text, "rot")) {
        if (last >= 0) return ComponentRotateX + last;
        const size_t dot = text.rfind('.');
        if (dot != std::string_view::npos && dot > 0) {
            const int before = axisOf(text[dot - 1]);
            if (before >= 0) return ComponentRotateX + before;
        }
        return ComponentNone;
    }
    if (startsWithNoCase(text, "scale")) return last >= 0 ? ComponentScaleX + last : ComponentScale;
    return ComponentNone;
}

bool CEl_Channel::setAttribute(const char* name, const char* value) {
    if (CEl_Base::setAttribute(name, value)) return true;
    if (!name || !value) return false;
    if (equalsNoCase(name, "source")) {
        source_ = value;
    } else if (equalsNoCase(name, "target")) {
        target_ = value;
        const std::string_view text(value);
        targetId_ = std::string(text.substr(0, text.find('/')));
        componentKind_ = componentKindOf(value);
    } else {
        return false;
    }
    return true;
}

bool CEl_Channel::resolve(CElementRegistry* registry) {
    for (int i = 0; i < SlotCount; ++i) {
        inputs_[i] = nullptr;
        accessors_[i] = nullptr;
    }
    sampler_ = nullptr;
    if (!registry) return false;
    CEl_Base* found = registry->find(source(), MatchAny, ListAllElements);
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
            default: continue;
        }
        // The sampler's inputs may come later in the document than this channel.
        input->resolve(registry);
        CEl_Accessor* accessor = input->accessor();
        if (accessor) accessor->resolve(registry);
        inputs_[slot] = input;
        accessors_[slot] = accessor;
    }
    return true;
}

const CEl_Float_Array* CEl_Channel::floatArray(Slot slot) const {
    const CEl_Accessor* accessor = accessors_[slot];
    if (!accessor || !accessor->array() || accessor->array()->typeId() != TypeFloatArray) return nullptr;
    return static_cast<const CEl_Float_Array*>(accessor->array());
}

const CEl_Name_Array* CEl_Channel::interpolations() const {
    const CEl_Accessor* accessor = accessors_[SlotInterpolation];
    const CEl_Base* array = accessor ? accessor->array() : nullptr;
    if (!array || (array->typeId() != TypeNameArray && array->typeId() != TypeIdrefArray)) return nullptr;
    return static_cast<const CEl_Name_Array*>(array);
}

int32_t CEl_Channel::componentCount() const {
    return accessors_[SlotOutput] ? accessors_[SlotOutput]->parameterCount() : 0;
}

std::optional<CEl_Channel::TimeRange> CEl_Channel::timeRange() const {
    const CEl_Float_Array* keys = floatArray(SlotInput);
    if (!accessors_[SlotInterpolation] || !keys || keys->presentCount() < 2) return std::nullopt;
    TimeRange range{keys->value(0), keys->value(keys->presentCount() - 1), keys->value(1) - keys->value(0)};
    const CEl_Name_Array* names = interpolations();
    const char* first = names ? names->item(0) : nullptr;
    if (!equalsNoCase(first, "linear") && !equalsNoCase(first, "step")) range.spacing = 0;
    // Times that are not numbers cannot place frames.
    if (!std::isfinite(range.start) || !std::isfinite(range.end) || !std::isfinite(range.spacing)) return std::nullopt;
    return range;
}

std::optional<int64_t> CEl_Channel::findInterval(float t) const {
    const CEl_Float_Array* keys = floatArray(SlotInput);
    if (!keys) return std::nullopt;
    const int64_t count = keys->presentCount();
    int64_t k = 0;
    while (k < count && keys->value(k) < t) ++k;
    if (k == count) return std::nullopt;
    if (keys->value(k) == t && k + 1 < count) ++k;
    if (k - 1 < 0) return std::nullopt;
    return k - 1;
}

bool CEl_Channel::intervalKeys(int64_t b, const char*& first, const char*& second) const {
    if (!inputs_[SlotInput] || !inputs_[SlotInterpolation] || !inputs_[SlotOutput]) return false;
    if (!accessors_[SlotInput] || !accessors_[SlotInterpolation] || !accessors_[SlotOutput]) return false;
    const CEl_Name_Array* names = interpolations();
    if (!names || !floatArray(SlotInput) || !floatArray(SlotOutput)) return false;
    if (b < 0 || b + 1 >= names->presentCount()) return false;
    first = names->item(b);
    second = names->item(b + 1);
    return true;
}

float CEl_Channel::evaluate(float t, int64_t b, int32_t component) const {
    const char* interpolationB = nullptr;
    const char* interpolationE = nullptr;
    if (!intervalKeys(b, interpolationB, interpolationE)) return 0;
    const CEl_Float_Array* keys = floatArray(SlotInput);
    const CEl_Float_Array* output = floatArray(SlotOutput);
    const int64_t stride = accessors_[SlotOutput]->stride();
    const int64_t e = b + 1;
    const float vb = output->value(component + b * stride);
    if (equalsNoCase(interpolationB, "step")) return vb;
    if (!equalsNoCase(interpolationB, interpolationE)) WarnOnce(4);
    if (equalsNoCase(interpolationB, "linear")) {
        const float ve = output->value(component + e * stride);
        const float tb = keys->value(b);
        const float te = keys->value(e);
        const float f = (te == tb) ? 0.0f : (t - tb) / (te - tb);
        return vb + f * (ve - vb);
    }
    WarnOnce(3);
    return 0;
}

zum::Matrix CEl_Channel::evaluateMatrix(float t, int64_t b) const {
    const char* interpolationB = nullptr;
    const char* interpolationE = nullptr;
    if (!intervalKeys(b, interpolationB, interpolationE)) return zum::matrixIdentity();
    const CEl_Base* output = floatArray(SlotOutput);
    const int64_t stride = accessors_[SlotOutput]->stride();
    const std::optional<zum::Matrix> first = readMatrix(output, b * stride);
    if (!first) return zum::matrixIdentity();
    if (equalsNoCase(interpolationB, "step")) return *first;
    if (!equalsNoCase(interpolationB, interpolationE)) {
        LogMessage(50, "Warning: Meshwright does not support mixed interpolation types for animations.");
    }
    const std::optional<zum::Matrix> second = readMatrix(output, (b + 1) * stride);
    if (!second) return zum::matrixIdentity();
    if (equalsNoCase(interpolationB, "linear")) {
        const CEl_Float_Array* keys = floatArray(SlotInput);
        const float tb = keys->value(b);
        const float te = keys->value(b + 1);
        const float f = (te == tb) ? 0.0f : (t - tb) / (te - tb);
        return f >= 0.5f ? *second : *first;
    }
    return zum::matrixIdentity();
}

zum::Quaternion quaternionFromEulerDegrees(float ax, float ay, float az) {
    constexpr float kHalfRadians = 0.017453292f * 0.5f;
    const float hx = ax * kHalfRadians, hy = ay * kHalfRadians, hz = az * kHalfRadians;
    const float cx = std::cos(hx), sx = std::sin(hx);
    const float cy = std::cos(hy), sy = std::sin(hy);
    const float cz = std::cos(hz), sz = std::sin(hz);
    zum::Quaternion q;
    q.w = cx * cy * cz + sx * sy * sz;
    q.x = cx * sy * sz - sx * cy * cz;
    q.y = -cx * sy * cz - sx * cy * sz;
    q.z = sx * sy * cz - cx * cy * sz;
    return zum::quaternionNormalise(q);
}

// --- Sampling ---------------------------------------------------------------------------------

namespace {

// Frames times records that sampling may produce; beyond it the frame range is cut, so a
// hostile time range cannot exhaust memory.
constexpr int64_t kFrameBudget = 1'000'000;
constexpr float kDefaultPeriod = 0.033333f;
constexpr int32_t kMaxChannelComponents = 16;

struct TargetEntry {
    std::string targetId;
    std::vector<const CEl_Channel*> channels;
};

std::string lowerText(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lower(c);
    return out;
}

// The per-target index: entries in first-seen order, found by target id without letter case.
struct TargetIndex {
    std::vector<TargetEntry> entries;
    std::unordered_map<std::string, size_t> byLowerId;  // lookups only; never iterated

    const TargetEntry* find(const char* text) const {
        if (!text) return nullptr;
        auto at = byLowerId.find(lowerText(text));
        return at == byLowerId.end() ? nullptr : &entries[at->second];
    }
};

// Channels in the depth-first order of the library: nested animations before the
// animation's own channels.
void collectChannels(const CEl_Animation& animation, std::vector<const CEl_Channel*>& out) {
    std::vector<std::pair<const CEl_Animation*, size_t>> stack{{&animation, 0}};
    while (!stack.empty()) {
        auto& [current, next] = stack.back();
        if (next < current->animations().size()) {
            const CEl_Animation* child = current->animations()[next++];
            stack.push_back({child, 0});
            continue;
        }
        for (const CEl_Channel* channel : current->channels()) out.push_back(channel);
        stack.pop_back();
    }
}

TargetIndex buildTargetIndex(const std::vector<const CEl_Channel*>& channels) {
    TargetIndex index;
    for (const CEl_Channel* channel : channels) {
        auto [at, added] = index.byLowerId.emplace(lowerText(channel->targetId()), index.entries.size());
        if (added) index.entries.push_back({channel->targetId(), {}});
        index.entries[at->second].channels.push_back(channel);
    }
    return index;
}

std::array<float, 3> convertAxes(const std::array<float, 3>& v, int32_t upAxisState, bool isScale) {
    if (upAxisState != 2) return v;
    return isScale ? std::array<float, 3>{v[0], v[2], v[1]} : std::array<float, 3>{v[0], v[2], -v[1]};
}

zum::Quaternion convertQuaternion(const zum::Quaternion& q, int32_t upAxisState) {
    if (upAxisState != 2) return q;
    return {q.x, q.z, -q.y, q.w};
}

void rebuildTransformMatrix(CTransformDescription& r, int32_t upAxisState) {
    zum::Quaternion q{r.rotation[0], r.rotation[1], r.rotation[2], r.rotation[3]};
    if (upAxisState == 2) q = {-q.x, -q.y, -q.z, q.w};
    zum::Matrix m = zum::matrixScaling(r.scale[0], r.scale[1], r.scale[2]);
    m = zum::matrixMultiply(m, zum::quaternionToMatrix(q));
    r.matrix = zum::matrixMultiply(m, zum::matrixTranslation(r.translation[0], r.translation[1], r.translation[2]));
}

CTransformDescription evaluateNode(const TargetEntry& entry, float t, const CTransformDescription& base,
                                   bool cameraOrLight, int32_t upAxisState) {
    CTransformDescription r = base;
    float angles[3] = {0, 0, 0};
    bool matrixSet = false, translationSet = false, scaleSet = false, angleSet = false;
    zum::Matrix matrix = zum::matrixIdentity();
    for (const CEl_Channel* channel : entry.channels) {
        const std::optional<int64_t> interval = channel->findInterval(t);
        if (!interval) continue;
        const int32_t kind = channel->componentKind();
        // Real channels have one to sixteen components; more would only repeat work per frame.
        const int32_t components = std::min(channel->componentCount(), kMaxChannelComponents);
        if (kind == ComponentMatrix && components > 0) {
            // Every component yields the same matrix; the last one wins.
            matrix = channel->evaluateMatrix(t, *interval);
            matrixSet = true;
            continue;
        }
        for (int32_t i = 0; i < components; ++i) {
            if (kind >= ComponentTranslateX && kind <= ComponentTranslateZ) {
                r.translation[static_cast<size_t>(kind - ComponentTranslateX)] = channel->evaluate(t, *interval, i);
                translationSet = true;
            } else if (kind == ComponentTranslate && i < 3) {
                r.translation[static_cast<size_t>(i)] = channel->evaluate(t, *interval, i);
                translationSet = true;
            } else if (kind >= ComponentRotateX && kind <= ComponentRotateZ) {
                angles[kind - ComponentRotateX] += channel->evaluate(t, *interval, i);
                angleSet = true;
            } else if (kind >= ComponentScaleX && kind <= ComponentScaleZ) {
                r.scale[static_cast<size_t>(kind - ComponentScaleX)] = channel->evaluate(t, *interval, i);
                scaleSet = true;
            } else if (kind == ComponentScale && i < 3) {
                r.scale[static_cast<size_t>(i)] = channel->evaluate(t, *interval, i);
                scaleSet = true;
            }
        }
    }
    if (matrixSet) {
        const CTransformDescription parts = nodeRecordTransform(matrix, upAxisState);
        r.translation = parts.translation;
        r.rotation = parts.rotation;
        r.scale = parts.scale;
    } else {
        if (scaleSet) r.scale = convertAxes(r.scale, upAxisState, true);
        if (translationSet) r.translation = convertAxes(r.translation, upAxisState, false);
        if (angleSet) {
            zum::Quaternion q = convertQuaternion(quaternionFromEulerDegrees(angles[0], angles[1], angles[2]), upAxisState);
            if (cameraOrLight && upAxisState == 1) q = zum::quaternionMultiply({-1, 0, 0, 1}, q);
            r.rotation = {q.x, q.y, q.z, q.w};
        }
        if (!scaleSet && !translationSet && !angleSet) return r;
    }
    rebuildTransformMatrix(r, upAxisState);
    return r;
}

// Node elements of the description's records, by record index (the first node holding it).
std::vector<const CEl_Node*> nodesByRecord(CEl_Collada& document, size_t recordCount) {
    std::vector<const CEl_Node*> nodes(recordCount, nullptr);
    for (CEl_Base* element : document.registry().list(TypeNode)) {
        const auto* node = static_cast<const CEl_Node*>(element);
        if (node->containerKind() != TypeVisualScene) continue;
        const int32_t index = node->recordIndex();
        if (index >= 0 && static_cast<size_t>(index) < recordCount && !nodes[static_cast<size_t>(index)]) {
            nodes[static_cast<size_t>(index)] = node;
        }
    }
    return nodes;
}

}  // namespace

void sampleAnimations(CEl_Collada& document, CSceneDescription& description, ExportOptionsRecord& /*options*/,
                      int32_t upAxisState) {
    description.firstFrame = 0;
    description.lastFrame = 0;
    const auto* library = static_cast<const CEl_Library_Animations*>(document.library(TypeLibraryAnimations));
    if (!library) return;

    std::vector<const CEl_Channel*> channels;
    for (const CEl_Animation* animation : library->animations()) collectChannels(*animation, channels);
    const TargetIndex targets = buildTargetIndex(channels);

    bool anyRange = false;
    float start = 0, end = 0, period = 0;
    for (const CEl_Channel* channel : channels) {
        const std::optional<CEl_Channel::TimeRange> range = channel->timeRange();
        if (!range) continue;
        start = anyRange ? std::min(start, range->start) : range->start;
        end = anyRange ? std::max(end, range->end) : range->end;
        period = range->spacing;
        anyRange = true;
    }
    // A zero, negative or non-finite spacing cannot step through time.
    if (!(period > 0) || !std::isfinite(period)) period = kDefaultPeriod;
    int64_t first = 0, last = 0;
    if (anyRange) {
        // A key that lies on a frame time up to float rounding counts as that frame: keys at
        // 0, 1/30 ... 1 s give frames 0 to 30 although 1.0f / (1.0f / 30) is 29.999998.
        auto frameOf = [&](float time) {
            const float f = std::floor(time / period + 1e-4f);
            return static_cast<int64_t>(std::clamp(f, -1e9f, 1e9f));
        };
        first = frameOf(start);
        last = frameOf(end);
    } else {
        period = 0;
    }
    const int64_t budget = kFrameBudget / std::max<int64_t>(1, static_cast<int64_t>(description.nodes.size()));
    if (last - first + 1 > budget) {
        last = first + budget - 1;
        LogMessage(50, "Warning: Limiting the animation to %lld frames.\n", static_cast<long long>(budget));
    }

    const std::vector<const CEl_Node*> nodes = nodesByRecord(document, description.nodes.size());
    for (size_t index = 0; index < description.nodes.size() && period > 0; ++index) {
        const CEl_Node* node = nodes[index];
        if (!node) continue;
        const TargetEntry* entry = targets.find(node->getName());
        if (!entry) entry = targets.find(node->getId());
        if (!entry) continue;
        CNodeDescription& record = description.nodes[index];
        const bool cameraOrLight = node->kind() == NodeCamera || node->kind() == NodeLight;
        for (int64_t f = first; f <= last; ++f) {
            record.frames.push_back(
                evaluateNode(*entry, static_cast<float>(f) * period, record.transform, cameraOrLight, upAxisState));
        }
    }
    description.firstFrame = static_cast<int32_t>(first);
    description.lastFrame = static_cast<int32_t>(last);
}

void bakeJointFrames(CEl_Collada& document, CSceneDescription& description, int32_t upAxisState) {
    const int64_t n = description.firstFrame == description.lastFrame
                          ? 0
                          : static_cast<int64_t>(description.lastFrame) - description.firstFrame + 1;
    if (n <= 0) return;
    struct Work {
        const CEl_Node* node;
        zum::Matrix parentWorld;
        zum::Matrix parentSkinning;
    };
    for (CEl_Base* element : document.registry().list(TypeNode)) {
        const auto* root = static_cast<const CEl_Node*>(element);
        if (root->kind() != NodeJoint || root->parentNode() || root->containerKind() != TypeVisualScene) continue;
        const int32_t rootIndex = root->recordIndex();
        if (rootIndex < 0 || static_cast<size_t>(rootIndex) >= description.nodes.size()) continue;
        for (int64_t k = 0; k < n; ++k) {
            std::vector<Work> stack{{root, zum::matrixIdentity(), zum::matrixIdentity()}};
            while (!stack.empty()) {
                const Work work = stack.back();
                stack.pop_back();
                const int32_t index = work.node->recordIndex();
                if (index < 0 || static_cast<size_t>(index) >= description.nodes.size()) continue;
                CNodeDescription& record = description.nodes[static_cast<size_t>(index)];
                while (static_cast<int64_t>(record.frames.size()) <= k) record.frames.push_back(record.transform);
                CTransformDescription& frame = record.frames[static_cast<size_t>(k)];
                const zum::Matrix world = zum::matrixMultiply(frame.matrix, work.parentWorld);
                const zum::Matrix skinning = zum::matrixMultiply(
                    zum::matrixMultiply(work.node->bindShapeMatrix(), work.node->inverseBindMatrix()), world);
                zum::Matrix inverseParent = zum::matrixIdentity();
                zum::matrixInverse(inverseParent, work.parentSkinning);
                const zum::Matrix relative = zum::matrixMultiply(skinning, inverseParent);
                const zum::AffineParts parts = zum::decomposeAffine(relative);
                frame.translation = {parts.translation.x, parts.translation.y, parts.translation.z};
                frame.rotation = {parts.rotation.x, parts.rotation.y, parts.rotation.z,
                                  upAxisState == 2 ? -parts.rotation.w : parts.rotation.w};
                frame.scale = {parts.scale.x, parts.scale.y, parts.scale.z};
                frame.matrix = relative;
                // Children in reverse so they are taken from the stack in document order.
                const auto& children = work.node->childNodes();
                for (auto child = children.rbegin(); child != children.rend(); ++child) {
                    stack.push_back({*child, world, skinning});
                }
            }
        }
    }
}

void sampleAnimationsAndBakeJoints(CEl_Collada& document, CSceneDescription& description, ExportOptionsRecord& options,
                                   int32_t upAxisState) {
    sampleAnimations(document, description, options, upAxisState);
    bakeJointFrames(document, description, upAxisState);
}
