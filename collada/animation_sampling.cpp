// sampleAnimations: binds channels to node transform elements and poses the nodes frame by
// frame.
#include <algorithm>
#include <span>
#include <unordered_map>

#include "collada/animation.h"
#include "collada/animation_frames.h"
#include "collada/animation_target.h"
#include "collada/scene_graph.h"

namespace {

// The smallest of the three limits applies: 50 animated nodes with 1,000 channels allow
// min(100,000, 40,000, 50,000) = 40,000 frames.
constexpr int64_t kMaxFrames = 100'000;
// Frames times animated records: bounds the memory a long animation on many nodes takes.
constexpr int64_t kMaxSamples = 2'000'000;
// Frames times channels: bounds the time a file with a great many channels takes.
constexpr int64_t kMaxChannelEvaluations = 50'000'000;


// `element` indexes the node's transform elements, and `slots` is the range inside that element's
// values which the curve overwrites.
struct BoundChannel {
    AnimationCurve curve;
    size_t element = 0;
    ValueSlots slots;
};

// `record` is an index into the description's nodes, checked against their count before the entry
// is made.
struct AnimatedNode {
    const CEl_Node* node = nullptr;
    size_t record = 0;
    std::vector<BoundChannel> channels;  // in document order: a later channel on the same value wins
};

// The channels that drive a transform element of a node with a record, grouped by node in
// first-seen order. Channels whose target resolves to nothing are left out silently.
std::vector<AnimatedNode> bindChannels(const CElementRegistry& registry, std::span<const CEl_Channel* const> channels,
                                       const SceneRecords& records, size_t recordCount, Diagnostics& diagnostics) {
    std::vector<AnimatedNode> animated;
    // Maps a node to its index in `animated`, not to an address, because push_back may move the
    // entries.
    std::unordered_map<const CEl_Node*, size_t> byNode;  // lookups only, never iterated
    for (const CEl_Channel* channel : channels) {
        if (!channel->target()) continue;
        const std::optional<ChannelAddress> address = parseChannelTarget(channel->target());
        if (!address) continue;
        const std::optional<ChannelBinding> binding = resolveChannelTarget(registry, *address);
        if (!binding || binding->node->containerKind() != TypeVisualScene) continue;
        const TransformElement& element = binding->node->transformElements()[binding->element];
        // The slots follow from the element's kind, so they are checked against the values it
        // really holds; sampleNode takes a subspan there without another check.
        if (binding->slots.first + binding->slots.count > element.values.size()) continue;
        const int32_t record = records.nodeRecord(*binding->node);
        if (record < 0 || static_cast<size_t>(record) >= recordCount) continue;
        // Keys are read only after the target has proved usable, so the interpolation warnings
        // concern only channels that drive something.
        std::optional<AnimationCurve> curve = channel->curve();
        if (!curve) continue;
        if (hasUnsupportedInterpolation(*curve)) diagnostics.warnOnce(kWarnUnsupportedInterpolation);
        if (hasMixedInterpolation(*curve)) diagnostics.warnOnce(kWarnMixedInterpolation);
        // For a new node the stored index is the one the following push_back fills; for a known
        // node emplace changes nothing and `at` leads to its existing entry.
        const auto [at, added] = byNode.emplace(binding->node, animated.size());
        if (added) animated.push_back({binding->node, static_cast<size_t>(record), {}});
        animated[at->second].channels.push_back({std::move(*curve), binding->element, binding->slots});
    }
    return animated;
}

// The pose is one working copy kept through all frames. Values no channel drives keep what the
// document gave them, and so do slots beyond the width of a narrower curve.
void sampleNode(const AnimatedNode& animated, const FrameTiming& timing, int32_t upAxisState,
                CNodeDescription& record) {
    std::vector<TransformElement> pose = animated.node->transformElements();
    // In seconds: at 24 frames per second this is about 0.00004 s.
    const double tolerance = timing.period * kFrameTolerance;
    record.frames.clear();
    // Both ends are included, and entry 0 belongs to frame `first`, which need not be frame 0.
    record.frames.reserve(static_cast<size_t>(timing.last - timing.first + 1));
    for (int64_t f = timing.first; f <= timing.last; ++f) {
        // Multiplying, not adding up periods, keeps rounding errors from growing over a long
        // range.
        const double t = static_cast<double>(f) * timing.period;
        for (const BoundChannel& channel : animated.channels) {
            std::vector<float>& values = pose[channel.element].values;
            evaluateCurve(channel.curve, t, tolerance, std::span(values).subspan(channel.slots.first, channel.slots.count));
        }
        // All elements are composed again each frame, since an animated one may stand between
        // others that are fixed.
        const zum::Matrix local = recordLocalMatrix(*animated.node, composeTransformElements(pose));
        record.frames.push_back(nodeRecordTransform(local, upAxisState, animated.node->viewsAlongZ()));
    }
}

}  // namespace

void sampleAnimations(const CEl_Collada& document, CSceneDescription& description, const SceneRecords& records,
                      const ExportOptionsRecord& options, int32_t upAxisState, Diagnostics& diagnostics) {
    // Set before the early returns, so a document without usable animation ends with the range 0
    // to 0.
    description.firstFrame = 0;
    description.lastFrame = 0;
    const std::vector<const CEl_Channel*> channels = documentChannels(document);
    const std::vector<AnimatedNode> animated = bindChannels(document.registry(), channels, records, description.nodes.size(), diagnostics);
    // This return also keeps the divisions below from dividing by zero: each animated node was
    // created with at least one channel.
    if (animated.empty()) return;

    std::vector<const AnimationCurve*> curves;
    // The pointers lead into `animated`, which is const and outlives them.
    for (const AnimatedNode& node : animated)
        for (const BoundChannel& channel : node.channels) curves.push_back(&channel.curve);
    // Integer division may give fewer than 4 frames, even 0, for very many nodes or channels;
    // chooseFrameTiming then uses 4.
    const int64_t maxFrames = std::min({kMaxFrames, kMaxSamples / static_cast<int64_t>(animated.size()),
                                        kMaxChannelEvaluations / static_cast<int64_t>(curves.size())});
    const std::optional<FrameTiming> timing = chooseFrameTiming(curves, options.frameRate, maxFrames);
    if (!timing) return;
    if (timing->coarsened)
        diagnostics.message("Warning: Sampling the animation every %g seconds to keep it within %lld frames.",
                            timing->period, static_cast<long long>(timing->last - timing->first + 1));

    // One timing serves all nodes, so entry i means the same moment in each sampled record.
    for (const AnimatedNode& node : animated) sampleNode(node, *timing, upAxisState, description.nodes[node.record]);
    // The casts fit because chooseFrameTiming keeps frame numbers to about a billion, below the
    // 32-bit limit of 2,147,483,647.
    description.firstFrame = static_cast<int32_t>(timing->first);
    description.lastFrame = static_cast<int32_t>(timing->last);
}
