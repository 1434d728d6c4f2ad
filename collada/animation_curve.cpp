#include "collada/animation_curve.h"

#include <algorithm>
#include <cmath>

#include "collada/text_parse.h"

namespace {

struct Point {
    double time;
    double value;
};

double cubicBezier(double p0, double p1, double p2, double p3, double s) {
    const double r = 1 - s;
    return r * r * r * p0 + 3 * r * r * s * p1 + 3 * r * s * s * p2 + s * s * s * p3;
}

double cubicBezierSlope(double p0, double p1, double p2, double p3, double s) {
    const double r = 1 - s;
    return 3 * r * r * (p1 - p0) + 6 * r * s * (p2 - p1) + 3 * s * s * (p3 - p2);
}

// The parameter s in [0, 1] where the time polynomial reaches t: Newton steps kept inside a
// shrinking bracket, bisection where a step would leave it, so a flat or (in a bad file)
// non-monotonic time curve still ends at a root.
double solveBezierTime(double t0, double t1, double t2, double t3, double t) {
    double low = 0, high = 1;
    double s = std::clamp((t - t0) / (t3 - t0), 0.0, 1.0);
    const double accuracy = 1e-12 * std::max(1.0, std::fabs(t3 - t0));
    for (int iteration = 0; iteration < 100; ++iteration) {
        const double error = cubicBezier(t0, t1, t2, t3, s) - t;
        if (std::fabs(error) <= accuracy) break;
        if (error < 0)
            low = s;
        else
            high = s;
        const double slope = cubicBezierSlope(t0, t1, t2, t3, s);
        double next = slope != 0 ? s - error / slope : -1;
        if (!(next > low && next < high)) next = 0.5 * (low + high);
        if (next == s) break;
        s = next;
    }
    return s;
}

// Keeps the control points' times inside the interval and stops the two handles from
// overlapping in time (shortening both by the same factor), so the time polynomial is
// monotonic and each time has one value.
void limitHandles(const Point& start, Point& outHandle, Point& inHandle, const Point& end) {
    const double length = end.time - start.time;
    const double outLength = std::fabs(outHandle.time - start.time);
    const double inLength = std::fabs(end.time - inHandle.time);
    if (outLength + inLength > length && outLength + inLength > 0) {
        const double factor = length / (outLength + inLength);
        outHandle = {start.time + factor * (outHandle.time - start.time),
                     start.value + factor * (outHandle.value - start.value)};
        inHandle = {end.time + factor * (inHandle.time - end.time), end.value + factor * (inHandle.value - end.value)};
    }
    outHandle.time = std::clamp(outHandle.time, start.time, end.time);
    inHandle.time = std::clamp(inHandle.time, start.time, end.time);
}

// A Bézier control point of component c from one key's tangent; `fallbackTime` for tangents
// that carry only a value, `fallback` when the key has no usable tangent.
Point controlPoint(const CurveTangents& tangents, size_t key, size_t c, size_t width, double fallbackTime,
                   const Point& fallback) {
    const size_t at = key * tangents.width;
    if (tangents.width == 2 * width && at + 2 * c + 1 < tangents.values.size())
        return {tangents.values[at + 2 * c], tangents.values[at + 2 * c + 1]};
    if (tangents.width == width && at + c < tangents.values.size()) return {fallbackTime, tangents.values[at + c]};
    return fallback;
}

// A Hermite slope (value per second) of component c from one key's tangent: the value itself,
// or value over time for a (time, value) pair. 0 without a tangent.
double hermiteSlope(const CurveTangents& tangents, size_t key, size_t c, size_t width) {
    const size_t at = key * tangents.width;
    if (tangents.width == width && at + c < tangents.values.size()) return tangents.values[at + c];
    if (tangents.width == 2 * width && at + 2 * c + 1 < tangents.values.size()) {
        const double time = tangents.values[at + 2 * c];
        return time != 0 ? tangents.values[at + 2 * c + 1] / time : 0.0;
    }
    return 0;
}

double intervalValue(const AnimationCurve& curve, size_t k, size_t c, double t) {
    const size_t width = curve.width;
    const double t0 = curve.times[k], t1 = curve.times[k + 1];
    const double v0 = curve.values[k * width + c], v1 = curve.values[(k + 1) * width + c];
    const double length = t1 - t0;
    const double u = (t - t0) / length;
    switch (curve.interpolations[k]) {
        case Interpolation::Step: return v0;
        case Interpolation::Bezier: {
            const Point start{t0, v0}, end{t1, v1};
            const Point outLine{t0 + length / 3, v0 + (v1 - v0) / 3};
            const Point inLine{t1 - length / 3, v1 - (v1 - v0) / 3};
            Point outHandle = controlPoint(curve.outTangents, k, c, width, outLine.time, outLine);
            Point inHandle = controlPoint(curve.inTangents, k + 1, c, width, inLine.time, inLine);
            limitHandles(start, outHandle, inHandle, end);
            const double s = solveBezierTime(t0, outHandle.time, inHandle.time, t1, t);
            return cubicBezier(v0, outHandle.value, inHandle.value, v1, s);
        }
        case Interpolation::Hermite: {
            const double m0 = hermiteSlope(curve.outTangents, k, c, width) * length;
            const double m1 = hermiteSlope(curve.inTangents, k + 1, c, width) * length;
            const double u2 = u * u, u3 = u2 * u;
            return (2 * u3 - 3 * u2 + 1) * v0 + (u3 - 2 * u2 + u) * m0 + (-2 * u3 + 3 * u2) * v1 + (u3 - u2) * m1;
        }
        case Interpolation::Linear:
        case Interpolation::Unsupported: break;
    }
    return v0 + u * (v1 - v0);
}

}  // namespace

Interpolation interpolationFromName(std::string_view name) {
    if (equalsNoCase(name, "STEP")) return Interpolation::Step;
    if (equalsNoCase(name, "LINEAR")) return Interpolation::Linear;
    if (equalsNoCase(name, "BEZIER")) return Interpolation::Bezier;
    if (equalsNoCase(name, "HERMITE")) return Interpolation::Hermite;
    return Interpolation::Unsupported;
}

void evaluateCurve(const AnimationCurve& curve, double t, double tolerance, std::span<float> out) {
    const size_t keys = curve.times.size();
    const size_t width = std::min(curve.width, out.size());
    tolerance = std::max(tolerance, 0.0);
    if (keys == 0 || curve.values.size() < keys * curve.width || curve.interpolations.size() < keys) return;
    // The last key at or before t (a key just after t within the tolerance counts as reached).
    const auto after = std::upper_bound(curve.times.begin(), curve.times.end(), t + tolerance);
    const size_t k = after == curve.times.begin() ? 0 : static_cast<size_t>(after - curve.times.begin()) - 1;
    const bool onKey = k + 1 == keys || t - curve.times[k] <= tolerance;
    for (size_t c = 0; c < width; ++c)
        out[c] = onKey ? curve.values[k * curve.width + c] : static_cast<float>(intervalValue(curve, k, c, t));
}

bool hasUnsupportedInterpolation(const AnimationCurve& curve) {
    for (size_t k = 0; k + 1 < curve.interpolations.size(); ++k)
        if (curve.interpolations[k] == Interpolation::Unsupported) return true;
    return false;
}

bool hasMixedInterpolation(const AnimationCurve& curve) {
    for (size_t k = 0; k + 1 < curve.interpolations.size(); ++k) {
        const Interpolation decides = curve.interpolations[k];
        if (decides != Interpolation::Step && decides != curve.interpolations[k + 1]) return true;
    }
    return false;
}

bool hasCurvedInterval(const AnimationCurve& curve) {
    for (size_t k = 0; k + 1 < curve.interpolations.size(); ++k) {
        const Interpolation decides = curve.interpolations[k];
        if (decides == Interpolation::Bezier || decides == Interpolation::Hermite) return true;
    }
    return false;
}
