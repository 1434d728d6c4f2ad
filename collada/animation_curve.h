// One animation sampler as plain data (key times, values, per-key interpolation, tangents)
// and its value at any time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

enum class Interpolation : uint8_t { Step, Linear, Bezier, Hermite, Unsupported };

// STEP, LINEAR, BEZIER, HERMITE (letter case ignored); anything else is Unsupported.
Interpolation interpolationFromName(std::string_view name);

// Tangents of one side (IN_TANGENT or OUT_TANGENT), `width` values per key: one value per
// curve component, or a (time, value) pair per component (2 x the curve's width).
struct CurveTangents {
    size_t width = 0;
    std::vector<float> values;  // keys x width; empty when the sampler has none
};

struct AnimationCurve {
    std::vector<double> times;  // finite, non-decreasing
    size_t width = 0;           // components per key (1 for a single value, 16 for a matrix)
    std::vector<float> values;  // times.size() x width
    std::vector<Interpolation> interpolations;  // one per key
    CurveTangents inTangents;
    CurveTangents outTangents;
};

// The curve's components at time t into out[0 .. min(width, out.size())). Before the first key
// it holds the first value, after the last key the last. Between keys k and k + 1 the
// interpolation of key k decides: STEP holds key k; LINEAR (and Unsupported) draws a straight
// line; BEZIER a cubic through key k, OUT_TANGENT of key k, IN_TANGENT of key k + 1 and key
// k + 1, its time polynomial solved for t (one-value tangents sit at a third and two thirds
// of the interval; missing tangents make it a straight line); HERMITE a cubic with the tangents
// as slopes (value per second). A time within `tolerance` of a key takes that key's value,
// so a frame time that misses a key by a rounding error still lands on it.
// An empty curve leaves `out` as it is.
void evaluateCurve(const AnimationCurve& curve, double t, double tolerance, std::span<float> out);

// Whether an interval of the curve is decided by an interpolation this reader does not know.
bool hasUnsupportedInterpolation(const AnimationCurve& curve);
// Whether an interval's two keys carry different interpolations (STEP intervals aside).
bool hasMixedInterpolation(const AnimationCurve& curve);
// Whether an interval is a curve (BEZIER or HERMITE) rather than a line or a step.
bool hasCurvedInterval(const AnimationCurve& curve);
