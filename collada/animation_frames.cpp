#include "collada/animation_frames.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "collada/animation_curve.h"

namespace {

constexpr double kDefaultPeriod = 1.0 / 30;
// Frame numbers stay far inside the 32-bit range the scene description keeps them in.
constexpr double kMaxFrameNumber = 1e9;
constexpr int64_t kMinFrameLimit = 4;

struct Spacing {
    double seconds = 0;
    double noise = 0;  // how far float key times may have moved it
};

std::optional<Spacing> smallestSpacing(std::span<const AnimationCurve* const> curves) {
    std::optional<Spacing> smallest;
    for (const AnimationCurve* curve : curves) {
        const bool curved = hasCurvedInterval(*curve);
        for (size_t k = 0; k + 1 < curve->times.size(); ++k) {
            const double a = curve->times[k], b = curve->times[k + 1];
            Spacing spacing{b - a, 4 * FLT_EPSILON * std::max(std::fabs(a), std::fabs(b))};
            if (!(spacing.seconds > 0)) continue;
            if (curved && spacing.seconds > kDefaultPeriod) spacing = {kDefaultPeriod, 0};
            if (!smallest || spacing.seconds < smallest->seconds) smallest = spacing;
        }
    }
    return smallest;
}

// 1/n for the whole frame rate n that the spacing stands for up to its noise, else the spacing.
double snapToFrameRate(const Spacing& spacing) {
    const double rate = std::round(1 / spacing.seconds);
    if (rate >= 1 && std::fabs(1 / rate - spacing.seconds) <= spacing.noise) return 1 / rate;
    return spacing.seconds;
}

double frameAtOrBefore(double time, double period) { return std::floor(time / period + kFrameTolerance); }
double frameAtOrAfter(double time, double period) { return std::ceil(time / period - kFrameTolerance); }

}  // namespace

std::optional<FrameTiming> chooseFrameTiming(std::span<const AnimationCurve* const> curves, int32_t frameRate,
                                             int64_t maxFrames) {
    bool anyKey = false;
    double start = 0, end = 0;
    for (const AnimationCurve* curve : curves) {
        if (curve->times.empty()) continue;
        start = anyKey ? std::min(start, curve->times.front()) : curve->times.front();
        end = anyKey ? std::max(end, curve->times.back()) : curve->times.back();
        anyKey = true;
    }
    if (!anyKey) return std::nullopt;

    double period = kDefaultPeriod;
    if (frameRate > 0) {
        period = 1.0 / frameRate;
    } else if (const std::optional<Spacing> spacing = smallestSpacing(curves)) {
        period = snapToFrameRate(*spacing);
    }

    const int64_t limit = std::max(maxFrames, kMinFrameLimit);
    double wanted = period;
    wanted = std::max(wanted, std::max(std::fabs(start), std::fabs(end)) / kMaxFrameNumber);
    const double count = frameAtOrAfter(end, wanted) - frameAtOrBefore(start, wanted) + 1;
    // The range may gain a frame at each end, so `limit - 3` periods leave room for both.
    if (count > static_cast<double>(limit)) wanted = std::max(wanted, (end - start) / static_cast<double>(limit - 3));

    FrameTiming timing;
    timing.period = wanted;
    timing.coarsened = wanted > period;
    timing.first = static_cast<int64_t>(frameAtOrBefore(start, wanted));
    timing.last = std::max(timing.first, static_cast<int64_t>(frameAtOrAfter(end, wanted)));
    return timing;
}
