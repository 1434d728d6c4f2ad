#include "scenelib/polygon_triangulation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace zum {
namespace {

// A corner that turns right by less than this sine, or lies off the line of its neighbours by
// less than kRoundingShare of their largest coordinate (what printing a value with 6 digits may
// change), counts as straight: straight and convex corners that the file's rounding bent
// slightly inward keep their fan, and cutting a straight corner off loses no area.
constexpr double kStraightSine = 1e-6;
constexpr double kRoundingShare = 1.0 / (1 << 20);
// An outline whose Newell normal is shorter than this share of its squared extent has no plane.
constexpr double kFlatArea = 1e-12;

struct Point2 {
    double x = 0;
    double y = 0;
};

bool operator==(Point2 a, Point2 b) { return a.x == b.x && a.y == b.y; }

// Twice the signed area of the triangle a b c: positive when it turns left (counter-clockwise).
double cross(Point2 a, Point2 b, Point2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

// How far cross(a, b, c) may fall below 0 with b still counted as straight: b within
// `rounding` of the line a c, or a turn whose sine is below kStraightSine.
double straightSlack(Point2 a, Point2 b, Point2 c, double rounding) {
    const double ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
    const double wx = c.x - a.x, wy = c.y - a.y;
    return std::max(kStraightSine * std::sqrt((ux * ux + uy * uy) * (vx * vx + vy * vy)),
                    rounding * std::sqrt(wx * wx + wy * wy));
}

// p inside or on the counter-clockwise triangle a b c.
bool inTriangle(Point2 a, Point2 b, Point2 c, Point2 p) {
    return cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0;
}

// p inside or on the triangle a b c of either winding.
bool inTriangleEitherWay(Point2 a, Point2 b, Point2 c, Point2 p) {
    const double ab = cross(a, b, p), bc = cross(b, c, p), ca = cross(c, a, p);
    return (ab >= 0 && bc >= 0 && ca >= 0) || (ab <= 0 && bc <= 0 && ca <= 0);
}

// Two axes of the outline's plane, turned so that the outline runs counter-clockwise in them.
struct PlaneAxes {
    std::array<double, 3> u{};
    std::array<double, 3> v{};
};

// The plane of Newell's normal, which fits non-planar outlines best; none for an outline
// without area (or with values that are not finite).
std::optional<PlaneAxes> outlinePlane(std::span<const std::array<float, 3>> outline) {
    std::array<double, 3> n{0, 0, 0};
    std::array<double, 3> lo{outline[0][0], outline[0][1], outline[0][2]};
    std::array<double, 3> hi = lo;
    for (size_t i = 0; i < outline.size(); ++i) {
        const std::array<float, 3>& p = outline[i];
        const std::array<float, 3>& q = outline[(i + 1) % outline.size()];
        n[0] += (double(p[1]) - q[1]) * (double(p[2]) + q[2]);
        n[1] += (double(p[2]) - q[2]) * (double(p[0]) + q[0]);
        n[2] += (double(p[0]) - q[0]) * (double(p[1]) + q[1]);
        for (size_t k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], double(p[k]));
            hi[k] = std::max(hi[k], double(p[k]));
        }
    }
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const double extent = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    if (!std::isfinite(length) || !std::isfinite(extent) || !(length > kFlatArea * extent * extent))
        return std::nullopt;
    for (double& c : n) c /= length;
    // u across the axis the normal leans on least, v = n x u: (u, v, n) is right-handed.
    size_t least = 0;
    for (size_t k = 1; k < 3; ++k)
        if (std::fabs(n[k]) < std::fabs(n[least])) least = k;
    std::array<double, 3> axis{0, 0, 0};
    axis[least] = 1;
    PlaneAxes plane;
    plane.u = {axis[1] * n[2] - axis[2] * n[1], axis[2] * n[0] - axis[0] * n[2], axis[0] * n[1] - axis[1] * n[0]};
    const double ul = std::sqrt(plane.u[0] * plane.u[0] + plane.u[1] * plane.u[1] + plane.u[2] * plane.u[2]);
    for (double& c : plane.u) c /= ul;
    plane.v = {n[1] * plane.u[2] - n[2] * plane.u[1], n[2] * plane.u[0] - n[0] * plane.u[2],
               n[0] * plane.u[1] - n[1] * plane.u[0]};
    return plane;
}

// The triangle a b c turns against the outline by more than moving its corners by `rounding`
// could explain.
bool turnsAgainst(Point2 a, Point2 b, Point2 c, double rounding) {
    const double ab = (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
    const double bc = (c.x - b.x) * (c.x - b.x) + (c.y - b.y) * (c.y - b.y);
    const double ca = (a.x - c.x) * (a.x - c.x) + (a.y - c.y) * (a.y - c.y);
    const double longest = std::sqrt(std::max({ab, bc, ca}));
    return cross(a, b, c) < -std::max(kStraightSine * longest * longest, rounding * longest);
}

// The fan around corner 0 covers the outline exactly when none of its triangles turns against
// it: each point inside lies in as many fan triangles, counted with their winding, as the
// outline winds around it, once. So convex outlines keep their fan, and so do concave ones
// that it happens to cover (a quad whose reflex corner is its first).
bool fanCovers(std::span<const Point2> outline, std::span<const double> rounding) {
    for (size_t i = 1; i + 1 < outline.size(); ++i) {
        const double moved = std::max({rounding[0], rounding[i], rounding[i + 1]});
        if (turnsAgainst(outline[0], outline[i], outline[i + 1], moved)) return false;
    }
    return true;
}

// The corners as a doubly linked ring; bridges to holes add copies of corners.
struct Ring {
    std::vector<Point2> at;
    std::vector<uint32_t> source;  // index into the caller's points
    std::vector<double> rounding;  // how far rounding may have moved the corner
    std::vector<uint32_t> prev;
    std::vector<uint32_t> next;
    std::vector<uint8_t> removed;

    uint32_t add(Point2 p, double moved, uint32_t from) {
        at.push_back(p);
        rounding.push_back(moved);
        source.push_back(from);
        prev.push_back(0);
        next.push_back(0);
        removed.push_back(0);
        return static_cast<uint32_t>(at.size() - 1);
    }
    // Links nodes first .. first + count - 1 into a closed ring in that order.
    void close(uint32_t first, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            next[first + i] = first + (i + 1) % count;
            prev[first + i] = first + (i + count - 1) % count;
        }
    }
    void unlink(uint32_t node) {
        next[prev[node]] = next[node];
        prev[next[node]] = prev[node];
        removed[node] = 1;
    }
    double turnAt(uint32_t node) const { return cross(at[prev[node]], at[node], at[next[node]]); }
    // The corner lies on the line of its neighbours, as far as rounding can tell.
    bool straightAt(uint32_t node) const {
        const uint32_t a = prev[node], c = next[node];
        const double moved = std::max({rounding[a], rounding[node], rounding[c]});
        return std::fabs(turnAt(node)) <= straightSlack(at[a], at[node], at[c], moved);
    }
};

// Work done against the allowance for one polygon.
struct Budget {
    uint64_t used = 0;
    uint64_t allowed = 0;
    bool spent() const { return used > allowed; }
};

// The inside of the ring at `node` holds the direction towards b (the ring runs
// counter-clockwise, its inside on the left of every edge).
bool locallyInside(const Ring& ring, uint32_t node, Point2 b) {
    const Point2 a = ring.at[node], before = ring.at[ring.prev[node]], after = ring.at[ring.next[node]];
    if (cross(before, a, after) >= 0) return cross(a, after, b) >= 0 && cross(before, a, b) >= 0;
    return cross(a, after, b) >= 0 || cross(before, a, b) >= 0;
}

// A corner of the ring from `start` that the hole corner m sees: the ray from m to +x meets an
// edge at I; the edge's end further along is the candidate, unless corners inside the triangle
// m I candidate hide it, then the one seen at the smallest angle from the ray. Null when the ray
// meets no edge.
std::optional<uint32_t> findBridge(const Ring& ring, uint32_t start, uint32_t m, Budget& budget) {
    const Point2 from = ring.at[m];
    double nearest = std::numeric_limits<double>::infinity();
    std::optional<uint32_t> candidate;
    uint32_t p = start;
    do {
        ++budget.used;
        const uint32_t q = ring.next[p];
        const Point2 a = ring.at[p], b = ring.at[q];
        // Edges running upwards face the ray from the inside.
        if (a.y <= from.y && from.y <= b.y && a.y != b.y) {
            const double x = a.x + (from.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (x >= from.x && x < nearest) {
                nearest = x;
                candidate = a.x > b.x ? p : q;
                if (x == from.x) return candidate;  // the hole touches the edge
            }
        }
        p = q;
    } while (p != start && !budget.spent());
    if (!candidate || budget.spent()) return std::nullopt;

    const uint32_t stop = *candidate;
    const Point2 hit{nearest, from.y}, end = ring.at[stop];
    uint32_t best = stop;
    double smallest = std::numeric_limits<double>::infinity();
    p = stop;
    do {
        ++budget.used;
        const Point2 r = ring.at[p];
        if (from.x < r.x && r.x <= end.x && inTriangleEitherWay(from, hit, end, r)) {
            const double slope = std::fabs(r.y - from.y) / (r.x - from.x);
            if (locallyInside(ring, p, from) && (slope < smallest || (slope == smallest && r.x < ring.at[best].x))) {
                best = p;
                smallest = slope;
            }
        }
        p = ring.next[p];
    } while (p != stop && !budget.spent());
    return best;
}

// Splits the ring at the bridge outline corner a -> hole corner b: a b ... (around the hole)
// b' a' (copies) and on along the outline.
void joinAt(Ring& ring, uint32_t a, uint32_t b) {
    const uint32_t a2 = ring.add(ring.at[a], ring.rounding[a], ring.source[a]);
    const uint32_t b2 = ring.add(ring.at[b], ring.rounding[b], ring.source[b]);
    const uint32_t an = ring.next[a], bp = ring.prev[b];
    ring.next[a] = b;
    ring.prev[b] = a;
    ring.next[a2] = an;
    ring.prev[an] = a2;
    ring.next[b2] = a2;
    ring.prev[a2] = b2;
    ring.next[bp] = b2;
    ring.prev[b2] = bp;
}

// A uniform grid over the corners that may stop an ear: those not convex when clipping starts.
// Cutting an ear only narrows the angles at its neighbours, so a convex corner never becomes
// one of them. Corners never move, so the grid is built once; corners cut off are skipped when
// met.
class CornerGrid {
public:
    CornerGrid(const std::vector<Point2>& at, const std::vector<uint32_t>& corners) {
        if (corners.empty()) return;
        Point2 lo = at[corners[0]], hi = lo;
        for (uint32_t corner : corners) {
            const Point2 p = at[corner];
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
        // About two corners a cell, the cells as square as the box allows.
        const double cells = std::max<double>(1, double(corners.size()) / 2);
        const double w = hi.x - lo.x, h = hi.y - lo.y;
        const double aspect = (w > 0 && h > 0) ? w / h : 1;
        columns_ = clampCount(w > 0 ? std::sqrt(cells * aspect) : 1, cells);
        rows_ = clampCount(h > 0 ? cells / columns_ : 1, cells);
        origin_ = lo;
        scaleX_ = w > 0 ? columns_ / w : 0;
        scaleY_ = h > 0 ? rows_ / h : 0;
        cellStart_.assign(size_t(columns_) * rows_ + 1, 0);
        for (uint32_t corner : corners) ++cellStart_[cellOf(at[corner]) + 1];
        for (size_t c = 1; c < cellStart_.size(); ++c) cellStart_[c] += cellStart_[c - 1];
        entries_.resize(corners.size());
        std::vector<uint32_t> fill(cellStart_.begin(), cellStart_.end() - 1);
        for (uint32_t corner : corners) entries_[fill[cellOf(at[corner])]++] = {at[corner], corner};
    }

    // True when `hit(corner, place)` is true for some corner in the cells the triangle a b c touches (or the
    // budget ran out). Row by row only the cells under the triangle's span in that row are
    // looked at, so long thin triangles cost what they cover, not what their box covers. Rows
    // are taken from the middle corner's outwards, where the triangle is widest, so a blocked
    // ear is found out early.
    template <typename Hit>
    bool anyUnder(Point2 a, Point2 b, Point2 c, Budget& budget, Hit&& hit) const {
        if (entries_.empty()) return false;
        const Triangle t{a, b, c, std::min({a.y, b.y, c.y}), std::max({a.y, b.y, c.y})};
        const uint32_t first = row(t.low), last = row(t.high);
        const uint32_t centre = row(a.y + b.y + c.y - t.low - t.high);
        if (scanRow(centre, t, budget, hit)) return true;
        for (uint32_t d = 1; centre + d <= last || centre >= first + d; ++d) {
            if (centre + d <= last && scanRow(centre + d, t, budget, hit)) return true;
            if (centre >= first + d && scanRow(centre - d, t, budget, hit)) return true;
        }
        return false;
    }

private:
    struct Triangle {
        Point2 a, b, c;
        double low, high;
    };

    // The cells of row r under the triangle's span within the row's band.
    template <typename Hit>
    bool scanRow(uint32_t r, const Triangle& t, Budget& budget, Hit& hit) const {
        ++budget.used;
        if (budget.spent()) return true;
        // The row's band, widened to the triangle at the grid's first and last rows.
        const double bandLow = std::max(t.low, r == 0 ? t.low : origin_.y + r / scaleY_);
        const double bandHigh = std::min(t.high, r + 1 == rows_ ? t.high : origin_.y + (r + 1) / scaleY_);
        double left = std::numeric_limits<double>::infinity(), right = -left;
        for (const auto& [p, q] : {std::pair{t.a, t.b}, std::pair{t.b, t.c}, std::pair{t.c, t.a}}) {
            const double y0 = std::max(bandLow, std::min(p.y, q.y)), y1 = std::min(bandHigh, std::max(p.y, q.y));
            if (y0 > y1) continue;
            if (p.y == q.y) {
                left = std::min({left, p.x, q.x});
                right = std::max({right, p.x, q.x});
                continue;
            }
            for (double y : {y0, y1}) {
                const double x = p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        if (!(left <= right)) return false;
        for (uint32_t col = column(left), end = column(right); col <= end; ++col) {
            const size_t cell = size_t(r) * columns_ + col;
            ++budget.used;
            for (uint32_t k = cellStart_[cell]; k < cellStart_[cell + 1]; ++k) {
                ++budget.used;
                if (hit(entries_[k].node, entries_[k].at)) return true;
            }
        }
        return budget.spent();
    }

    // At most `cells` along one side, so a long thin box does not get more cells than corners.
    static uint32_t clampCount(double n, double cells) {
        return static_cast<uint32_t>(std::clamp(std::ceil(n), 1.0, std::min(2048.0, std::ceil(cells))));
    }
    static uint32_t slot(double t, uint32_t count) {
        if (!(t > 0)) return 0;
        return t >= count ? count - 1 : static_cast<uint32_t>(t);
    }
    uint32_t column(double x) const { return slot((x - origin_.x) * scaleX_, columns_); }
    uint32_t row(double y) const { return slot((y - origin_.y) * scaleY_, rows_); }
    size_t cellOf(Point2 p) const { return size_t(row(p.y)) * columns_ + column(p.x); }

    Point2 origin_;
    double scaleX_ = 0;
    double scaleY_ = 0;
    uint32_t columns_ = 1;
    uint32_t rows_ = 1;
    // The corners cell by cell, with their places, so a look at a cell stays in one stretch of
    // memory.
    struct Entry {
        Point2 at;
        uint32_t node = 0;
    };
    std::vector<uint32_t> cellStart_;
    std::vector<Entry> entries_;
};

class EarClipper {
public:
    EarClipper(Ring& ring, uint32_t start, Budget& budget, std::vector<uint32_t>& triangles)
        : ring_(ring), budget_(budget), triangles_(triangles),
          notConvex_(ring.at.size(), 0), grid_(ring.at, notConvexCorners(start)) {}

    // Cuts ears off the ring of `count` corners through `start` until one triangle is left.
    // False when a whole round of the ring finds no ear (the polygon crosses itself) or the
    // work allowance runs out; the triangles appended so far are then no cover.
    //
    // Corners wait in a queue, first the whole ring in order; a cut queues its two neighbours
    // again, whose triangles it changed, so that later rounds look only where something
    // changed. A corner queued again is skipped where it stood before: after a cut the next
    // ear tried is not the neighbour, whose triangle would fan out of the same corner and grow
    // with every cut. When the queue runs dry while corners remain (a cut freed a corner it did
    // not touch), the whole ring is queued again.
    bool clip(uint32_t start, uint32_t count) {
        uint32_t anchor = start;  // a corner still in the ring
        bool roundWithoutCut = true;
        queueRing(anchor);
        while (count > 3) {
            ++budget_.used;
            if (budget_.spent()) return false;
            // Nothing left to stop an ear: the rest is convex.
            if (notConvexCount_ == 0) {
                fanFrom(anchor, count);
                return true;
            }
            if (head_ == queue_.size()) {
                if (roundWithoutCut) return false;
                queueRing(anchor);
                roundWithoutCut = true;
                continue;
            }
            const uint32_t ear = queue_[head_++];
            if (--queued_[ear] > 0 || ring_.removed[ear]) continue;
            if (ring_.straightAt(ear) || (ring_.turnAt(ear) > 0 && !blocked(ring_.prev[ear], ear, ring_.next[ear]))) {
                anchor = cut(ear);
                --count;
                roundWithoutCut = false;
            }
        }
        emit(ring_.prev[anchor], anchor, ring_.next[anchor]);
        return true;
    }

private:
    void queue(uint32_t node) {
        // The consumed front goes once it is the larger part, so the queue stays within a few
        // times the ring.
        if (head_ > 4096 && head_ * 2 > queue_.size()) {
            queue_.erase(queue_.begin(), queue_.begin() + std::ptrdiff_t(head_));
            head_ = 0;
        }
        queue_.push_back(node);
        ++queued_[node];
    }

    void queueRing(uint32_t start) {
        uint32_t node = start;
        do {
            ++budget_.used;
            queue(node);
            node = ring_.next[node];
        } while (node != start && !budget_.spent());
    }

    // Cuts `ear` off and returns the corner after it.
    uint32_t cut(uint32_t ear) {
        const uint32_t a = ring_.prev[ear], c = ring_.next[ear];
        emit(a, ear, c);
        ring_.unlink(ear);
        mark(ear, false);
        mark(a, ring_.turnAt(a) <= 0);
        mark(c, ring_.turnAt(c) <= 0);
        queue(a);
        queue(c);
        return c;
    }

    // Marks the corners of the ring through `start` that are not convex, and lists them.
    std::vector<uint32_t> notConvexCorners(uint32_t start) {
        std::vector<uint32_t> corners;
        uint32_t node = start;
        do {
            if (ring_.turnAt(node) <= 0) {
                corners.push_back(node);
                mark(node, true);
            }
            node = ring_.next[node];
        } while (node != start);
        return corners;
    }

    void mark(uint32_t node, bool notConvex) {
        if (notConvex_[node] == notConvex) return;
        notConvex_[node] = notConvex;
        if (notConvex)
            ++notConvexCount_;
        else
            --notConvexCount_;
    }

    // Some corner not convex lies in or on the triangle a b c: cutting it off would cross the
    // outline. Corners at the same place as a, b or c (the two ends of a bridge) do not count.
    bool blocked(uint32_t a, uint32_t b, uint32_t c) {
        const Point2 pa = ring_.at[a], pb = ring_.at[b], pc = ring_.at[c];
        return grid_.anyUnder(pa, pb, pc, budget_, [&](uint32_t p, Point2 pp) {
            return inTriangle(pa, pb, pc, pp) && !(pp == pa || pp == pb || pp == pc) && notConvex_[p] && p != a &&
                   p != b && p != c;
        });
    }

    void fanFrom(uint32_t first, uint32_t count) {
        uint32_t corner = ring_.next[first];
        for (uint32_t i = 0; i + 2 < count; ++i, corner = ring_.next[corner]) emit(first, corner, ring_.next[corner]);
    }

    void emit(uint32_t a, uint32_t b, uint32_t c) {
        triangles_.push_back(ring_.source[a]);
        triangles_.push_back(ring_.source[b]);
        triangles_.push_back(ring_.source[c]);
    }

    Ring& ring_;
    Budget& budget_;
    std::vector<uint32_t>& triangles_;
    std::vector<uint8_t> notConvex_;  // of the corners still in the ring
    uint32_t notConvexCount_ = 0;
    CornerGrid grid_;
    std::vector<uint32_t> queue_;
    size_t head_ = 0;
    std::vector<uint32_t> queued_ = std::vector<uint32_t>(ring_.at.size(), 0);  // entries in the queue
};

// Some triangle turns against the outline: the polygon crosses itself (a bow tie), so the ears
// could not cover it.
bool hasTriangleAgainst(std::span<const uint32_t> triangles, const std::vector<Point2>& at,
                        const std::vector<double>& rounding) {
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const uint32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        if (turnsAgainst(at[a], at[b], at[c], std::max({rounding[a], rounding[b], rounding[c]}))) return true;
    }
    return false;
}

void appendFan(uint32_t corners, std::vector<uint32_t>& triangles) {
    for (uint32_t i = 1; i + 1 < corners; ++i) {
        triangles.push_back(0);
        triangles.push_back(i);
        triangles.push_back(i + 1);
    }
}

}  // namespace

Triangulation triangulatePolygon(std::span<const std::array<float, 3>> points, std::span<const uint32_t> holeStarts,
                                 std::vector<uint32_t>& triangles) {
    if (points.size() > kMaxPolygonCorners) return Triangulation::Fan;
    const auto total = static_cast<uint32_t>(points.size());
    const uint32_t outline = holeStarts.empty() ? total : std::min(holeStarts[0], total);
    // Holes as [begin, end) ranges; ranges out of order or of fewer than 3 corners are left out.
    std::vector<std::pair<uint32_t, uint32_t>> holes;
    for (size_t k = 0; k < holeStarts.size(); ++k) {
        const uint32_t begin = holeStarts[k];
        const uint32_t end = k + 1 < holeStarts.size() ? std::min(holeStarts[k + 1], total) : total;
        if (begin >= outline && (holes.empty() || begin >= holes.back().second) && end >= begin && end - begin >= 3)
            holes.emplace_back(begin, end);
    }
    if (outline < 3) return Triangulation::Fan;
    if (outline == 3 && holes.empty()) {
        appendFan(outline, triangles);
        return Triangulation::Fan;
    }
    const std::optional<PlaneAxes> plane = outlinePlane(points.first(outline));
    if (!plane) {
        appendFan(outline, triangles);
        return Triangulation::Fan;
    }
    // Measured from the first corner, so far-off polygons keep their precision; what rounding
    // did to a corner goes with its largest coordinate.
    const std::array<float, 3>& origin = points[0];
    std::vector<Point2> flat(total);
    std::vector<double> rounding(total);
    for (uint32_t i = 0; i < total; ++i) {
        const double d[3] = {double(points[i][0]) - origin[0], double(points[i][1]) - origin[1],
                             double(points[i][2]) - origin[2]};
        flat[i] = {d[0] * plane->u[0] + d[1] * plane->u[1] + d[2] * plane->u[2],
                   d[0] * plane->v[0] + d[1] * plane->v[1] + d[2] * plane->v[2]};
        const std::array<float, 3>& p = points[i];
        rounding[i] = kRoundingShare * std::max({std::fabs(p[0]), std::fabs(p[1]), std::fabs(p[2])});
        if (!std::isfinite(flat[i].x) || !std::isfinite(flat[i].y)) {
            appendFan(outline, triangles);
            return Triangulation::Fan;
        }
    }
    if (holes.empty() &&
        fanCovers(std::span<const Point2>(flat).first(outline), std::span<const double>(rounding).first(outline))) {
        appendFan(outline, triangles);
        return Triangulation::Fan;
    }

    Ring ring;
    ring.at.reserve(total + 2 * holes.size());
    for (uint32_t i = 0; i < outline; ++i) ring.add(flat[i], rounding[i], i);
    ring.close(0, outline);
    uint32_t count = outline;
    Budget budget{0, kEarClippingWorkPerCorner * (uint64_t(total) + 8)};

    // Holes run clockwise, against the outline; the rightmost hole is joined first.
    struct Hole {
        uint32_t first;
        uint32_t count;
        uint32_t rightmost;
    };
    std::vector<Hole> rings;
    for (const auto& [begin, end] : holes) {
        double area = 0;
        for (uint32_t i = begin; i < end; ++i) {
            const Point2 p = flat[i], q = flat[i + 1 < end ? i + 1 : begin];
            area += p.x * q.y - q.x * p.y;
        }
        const auto first = static_cast<uint32_t>(ring.at.size());
        for (uint32_t k = 0; k < end - begin; ++k) {
            const uint32_t i = area > 0 ? end - 1 - k : begin + k;
            ring.add(flat[i], rounding[i], i);
        }
        ring.close(first, end - begin);
        uint32_t rightmost = first;
        for (uint32_t node = first; node < first + (end - begin); ++node) {
            const Point2 p = ring.at[node], r = ring.at[rightmost];
            if (p.x > r.x || (p.x == r.x && p.y > r.y)) rightmost = node;
        }
        rings.push_back({first, end - begin, rightmost});
    }
    std::stable_sort(rings.begin(), rings.end(),
                     [&](const Hole& a, const Hole& b) { return ring.at[a.rightmost].x > ring.at[b.rightmost].x; });
    for (const Hole& hole : rings) {
        // A hole that no edge faces lies outside the outline and takes no part.
        if (const std::optional<uint32_t> bridge = findBridge(ring, 0, hole.rightmost, budget)) {
            joinAt(ring, *bridge, hole.rightmost);
            count += hole.count + 2;
        }
    }

    const size_t first = triangles.size();
    EarClipper clipper(ring, 0, budget, triangles);
    if (clipper.clip(0, count) && !budget.spent() &&
        !hasTriangleAgainst(std::span<const uint32_t>(triangles).subspan(first), flat, rounding))
        return Triangulation::EarClipping;
    triangles.resize(first);
    appendFan(outline, triangles);
    return Triangulation::NotSimple;
}

}  // namespace zum
