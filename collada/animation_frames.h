// The frames animation is sampled at: their period and the range of frame numbers that covers
// every key.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

struct AnimationCurve;

// Frame f lies at f x period seconds.
struct FrameTiming {
    int64_t first = 0;
    int64_t last = 0;
    double period = 0;       // seconds
    bool coarsened = false;  // the period was enlarged to keep the frame count within the limit
};

// Fraction of a period within which a key time counts as lying on a frame: key times are
// floats, and 2 s at 1/24 s per frame is 47.99999 frames in float arithmetic.
inline constexpr double kFrameTolerance = 1e-3;

// The period is 1 / frameRate when frameRate > 0. Otherwise it is the smallest positive key
// spacing over the curves, where a curve with BEZIER or HERMITE intervals offers at most 1/30 s
// (sampling a curve only at its keys would straighten it), and 1/30 s when no curve has two
// distinct keys; a spacing that float rounding moved off a whole frame rate (1/24 read as
// 0.0416666642) is taken as that rate. The first frame is the one at or before the earliest
// key, the last the one at or after the latest key. When that would make more than
// `maxFrames` frames (at least 4), or frame numbers beyond a billion, the period grows until
// they fit and `coarsened` is set. Nullopt when no curve has a key.
std::optional<FrameTiming> chooseFrameTiming(std::span<const AnimationCurve* const> curves, int32_t frameRate,
                                             int64_t maxFrames);
