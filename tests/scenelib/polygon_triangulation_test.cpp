// Polygon triangulation: convex outlines keep their fan; concave ones, outlines with holes and
// tilted or clockwise ones are covered exactly; degenerate and self-crossing polygons keep the
// fan too, and huge ones end quickly.
#include "scenelib/polygon_triangulation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>

#include "support/triangle_checks.h"

namespace {

using zum::Triangulation;
using Point = std::array<double, 2>;
using Ring2 = std::vector<Point>;

// A polygon drawn in 2D, placed into 3D by a rotation and shift (or as drawn, at z = 0).
struct Placement {
    bool tilted = false;
    std::array<float, 3> apply(Point p) const {
        if (!tilted) return {float(p[0]), float(p[1]), 0};
        // Rotated 30 degrees about x, then 50 about y, and moved away from the origin.
        const double c1 = std::cos(0.5236), s1 = std::sin(0.5236), c2 = std::cos(0.8727), s2 = std::sin(0.8727);
        const double x = p[0], y = p[1] * c1, z = p[1] * s1;
        return {float(x * c2 + z * s2 + 100), float(y - 7), float(-x * s2 + z * c2 + 3)};
    }
};

double signedArea(const Ring2& ring) {
    double area = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const Point p = ring[i], q = ring[(i + 1) % ring.size()];
        area += p[0] * q[1] - q[0] * p[1];
    }
    return area / 2;
}

// Even-odd rule over the outline and holes.
bool insidePolygon(const std::vector<Ring2>& rings, Point p) {
    bool inside = false;
    for (const Ring2& ring : rings) {
        for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
            const Point a = ring[i], b = ring[j];
            if ((a[1] > p[1]) != (b[1] > p[1]) && p[0] < (b[0] - a[0]) * (p[1] - a[1]) / (b[1] - a[1]) + a[0])
                inside = !inside;
        }
    }
    return inside;
}

struct Result {
    Triangulation how;
    std::vector<uint32_t> triangles;
};

Result triangulate(const std::vector<Ring2>& rings, Placement placement = {}) {
    std::vector<std::array<float, 3>> points;
    std::vector<uint32_t> holeStarts;
    for (size_t r = 0; r < rings.size(); ++r) {
        if (r > 0) holeStarts.push_back(uint32_t(points.size()));
        for (Point p : rings[r]) points.push_back(placement.apply(p));
    }
    Result result;
    result.how = zum::triangulatePolygon(points, holeStarts, result.triangles);
    return result;
}

// The triangles cover exactly the polygon drawn in 2D: as many as a triangulation has, each
// wound like the outline and inside the polygon, their areas adding up to its area.
void expectExactCover(const std::vector<Ring2>& rings, const std::vector<uint32_t>& triangles,
                      const std::string& what) {
    std::vector<Point> all;
    for (const Ring2& ring : rings) all.insert(all.end(), ring.begin(), ring.end());
    ASSERT_EQ(triangles.size(), 3 * (all.size() + 2 * (rings.size() - 1) - 2)) << what;
    const double orientation = signedArea(rings[0]) > 0 ? 1 : -1;
    double polygonArea = std::fabs(signedArea(rings[0]));
    for (size_t r = 1; r < rings.size(); ++r) polygonArea -= std::fabs(signedArea(rings[r]));
    double covered = 0;
    for (size_t t = 0; t < triangles.size(); t += 3) {
        ASSERT_LT(triangles[t + 2], all.size()) << what;
        const Point a = all[triangles[t]], b = all[triangles[t + 1]], c = all[triangles[t + 2]];
        const double area = orientation * signedArea({a, b, c});
        EXPECT_GE(area, -1e-9 * polygonArea) << what << ": triangle " << t / 3 << " is wound against the outline";
        covered += area;
        if (area <= 1e-9 * polygonArea) continue;
        // Points just inside the triangle near its corners and its centre lie in the polygon.
        const Point centre{(a[0] + b[0] + c[0]) / 3, (a[1] + b[1] + c[1]) / 3};
        for (Point corner : {a, b, c, centre}) {
            const Point probe{corner[0] + (centre[0] - corner[0]) * 0.01, corner[1] + (centre[1] - corner[1]) * 0.01};
            EXPECT_TRUE(insidePolygon(rings, probe)) << what << ": triangle " << t / 3 << " leaves the polygon";
        }
    }
    EXPECT_NEAR(covered, polygonArea, 1e-9 * polygonArea) << what;
}

Ring2 regular(int corners, double radius, double phase = 0) {
    Ring2 ring;
    for (int i = 0; i < corners; ++i) {
        const double angle = phase + 2 * std::numbers::pi * i / corners;
        ring.push_back({radius * std::cos(angle), radius * std::sin(angle)});
    }
    return ring;
}

Ring2 star(int points, double outer, double inner) {
    Ring2 ring;
    for (int i = 0; i < 2 * points; ++i) {
        const double angle = std::numbers::pi * i / points, r = i % 2 ? inner : outer;
        ring.push_back({r * std::cos(angle), r * std::sin(angle)});
    }
    return ring;
}

// A comb: a bar along the bottom with `teeth` teeth standing up, counter-clockwise.
Ring2 comb(int teeth) {
    Ring2 ring{{0, 0}, {2.0 * teeth, 0}, {2.0 * teeth, 1}};
    for (int t = teeth - 1; t >= 0; --t) {
        ring.push_back({2.0 * t + 1, 1});
        ring.push_back({2.0 * t + 1, 10});
        ring.push_back({2.0 * t, 10});
        ring.push_back({2.0 * t, 1});
    }
    return ring;
}

// A strip 1.5 wide wound 80 times around the centre: one arm out, the other back.
Ring2 spiral(int corners) {
    Ring2 out, back;
    for (int i = 0; i < corners / 2; ++i) {
        const double angle = i * 0.01, r = 10 + angle * 3;
        out.push_back({r * std::cos(angle), r * std::sin(angle)});
        back.push_back({(r + 1.5) * std::cos(angle), (r + 1.5) * std::sin(angle)});
    }
    out.insert(out.end(), back.rbegin(), back.rend());
    return out;
}

Ring2 reversed(Ring2 ring) {
    std::reverse(ring.begin(), ring.end());
    return ring;
}

TEST(PolygonTriangulation, OutlinesTheFanCoversKeepIt) {
    struct Case {
        const char* name;
        Ring2 outline;
    };
    const Case cases[] = {
        {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
        {"clockwise square", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}},
        {"hexagon", regular(6, 2)},
        {"96-gon", regular(96, 5, 0.1)},
        // Straight corners along the edges, and a corner that rounding bent inward by 1e-8.
        {"subdivided square", {{0, 0}, {0.5, 0}, {1, 0}, {1, 0.5}, {1, 1}, {0, 1}}},
        {"rounded corner", {{0, 0}, {1, 0}, {2, 1e-8}, {3, 0}, {3, 1}, {0, 1}}},
        // Concave, but every fan triangle lies inside: the reflex corner comes first, or the
        // outline is star-shaped around the first corner.
        {"chevron from its reflex corner", {{0, 0.5}, {-1, -1}, {2, 0}, {-1, 1}}},
        {"L from its outer corner", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}},
        {"reflex corner on the diagonal", {{0, 0}, {2, 0}, {2, 2}, {1, 1}, {0, 2}}},
    };
    for (const Case& c : cases) {
        for (bool tilted : {false, true}) {
            const Result result = triangulate({c.outline}, {tilted});
            EXPECT_EQ(result.how, Triangulation::Fan) << c.name;
            std::vector<uint32_t> fan;
            for (uint32_t i = 1; i + 1 < c.outline.size(); ++i) fan.insert(fan.end(), {0, i, i + 1});
            EXPECT_EQ(result.triangles, fan) << c.name;
        }
    }
}

TEST(PolygonTriangulation, ConcaveOutlinesAreCoveredExactly) {
    // Each starts at a corner whose fan would reach outside the outline.
    struct Case {
        const char* name;
        Ring2 outline;
    };
    const Case cases[] = {
        {"chevron", {{-1, -1}, {2, 0}, {-1, 1}, {0, 0.5}}},
        {"L", {{2, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 0}, {2, 0}}},
        {"U with straight corners", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}, {0, 2}}},
        {"star", star(7, 3, 1)},
        {"comb", comb(12)},
        {"thin spike", {{0, 0}, {10, 0}, {10, 1}, {5, 1}, {5, 100}, {4.999, 1}, {0, 1}}},
        // A repeated reflex corner turns nowhere in place; the turn is still there.
        {"repeated corners", {{2, 1}, {1, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 0}, {2, 0}, {2, 0}}},
    };
    for (const Case& c : cases) {
        for (bool clockwise : {false, true}) {
            // Reversed, the outline starts at its last corner, so its fan differs too.
            const Ring2 outline = clockwise ? reversed(c.outline) : c.outline;
            for (bool tilted : {false, true}) {
                const std::string what = std::string(c.name) + (clockwise ? " clockwise" : "") + (tilted ? " tilted" : "");
                const Result result = triangulate({outline}, {tilted});
                EXPECT_NE(result.how, Triangulation::NotSimple) << what;
                if (!clockwise) {
                    EXPECT_EQ(result.how, Triangulation::EarClipping) << what;
                }
                expectExactCover({outline}, result.triangles, what);
            }
        }
    }
}

TEST(PolygonTriangulation, HolesAreLeftOpen) {
    const Ring2 square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const Ring2 hole{{2, 2}, {4, 2}, {4, 4}, {2, 4}};
    const Ring2 secondHole{{6, 6}, {8, 6}, {8.5, 8}, {7, 9}, {6, 8}};
    // Touching the outline's right edge from inside, and one straight right of another.
    const Ring2 rightOfHole{{6, 2.5}, {7, 2.5}, {7, 3.5}, {6, 3.5}};
    struct Case {
        const char* name;
        std::vector<Ring2> rings;
    };
    const Case cases[] = {
        {"one hole", {square, hole}},
        {"one hole drawn the other way", {square, reversed(hole)}},
        {"two holes", {square, hole, secondHole}},
        {"hole behind a hole", {square, hole, rightOfHole}},
        {"hole in a concave outline", {comb(4), {{0.2, 0.2}, {6, 0.2}, {6, 0.6}, {0.2, 0.6}}}},
    };
    for (const Case& c : cases) {
        for (bool tilted : {false, true}) {
            const std::string what = std::string(c.name) + (tilted ? " tilted" : "");
            const Result result = triangulate(c.rings, {tilted});
            EXPECT_EQ(result.how, Triangulation::EarClipping) << what;
            expectExactCover(c.rings, result.triangles, what);
        }
    }
}

TEST(PolygonTriangulation, DegenerateAndSelfCrossingPolygonsKeepTheFan) {
    const float nan = std::nanf("");
    struct Case {
        const char* name;
        std::vector<std::array<float, 3>> points;
        std::vector<uint32_t> holeStarts;
        uint32_t fanCorners;  // the fan expected; 0: any valid set of triangles
    };
    const Case cases[] = {
        {"all on a line", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {1.5f, 0, 0}}, {}, 5},
        {"all at one point", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, {}, 4},
        {"not a number", {{0, 0, 0}, {1, 0, 0}, {nan, 1, 0}, {0, 1, 0}, {0.5f, 0.5f, 0}}, {}, 5},
        {"bow tie", {{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2.5f, 0}}, {}, 4},
        {"twisted quad", {{0, 0, 0}, {1, 0, 1}, {1, 1, 0}, {0.2f, -0.5f, 1}}, {}, 4},
        {"pentagram", {{0, 3, 0}, {-1.76f, -2.43f, 0}, {2.85f, 0.93f, 0}, {-2.85f, 0.93f, 0}, {1.76f, -2.43f, 0}}, {}, 5},
        {"figure eight", {{0, 0, 0}, {2, 2, 0}, {4, 0, 0}, {4, 2, 0}, {2, 0, 0}, {0, 2, 0}}, {}, 6},
        {"hole outside the outline", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 0}, {6, 5, 0}, {6, 6, 0}}, {4}, 4},
        {"hole too small", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {2, 1, 0}}, {4}, 4},
        {"hole crossing the outline", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {3, 1, 0}, {6, 1, 0}, {6, 2, 0}, {3, 2, 0}}, {4}, 0},
        {"hole starts out of order", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {2, 1, 0}, {2, 2, 0}}, {6, 4, 9}, 0},
        {"no corners", {}, {}, 0},
        {"two corners", {{0, 0, 0}, {1, 0, 0}}, {}, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> triangles;
        zum::triangulatePolygon(c.points, c.holeStarts, triangles);
        if (c.fanCorners > 0) {
            std::vector<uint32_t> fan;
            for (uint32_t i = 1; i + 1 < c.fanCorners; ++i) fan.insert(fan.end(), {0, i, i + 1});
            EXPECT_EQ(triangles, fan) << c.name;
            continue;
        }
        EXPECT_EQ(triangles.size() % 3, 0u) << c.name;
        for (uint32_t index : triangles) EXPECT_LT(index, c.points.size()) << c.name;
    }
}

TEST(PolygonTriangulation, HugePolygonsStayFast) {
    using Clock = std::chrono::steady_clock;
    constexpr int kCorners = 100000;
    // A comb, a spiral strip and stars of 100k corners are clipped in full; a polygon of random
    // corners, whose edges cross everywhere, ends within its work allowance.
    struct Case {
        const char* name;
        Ring2 outline;
        bool simple;
    };
    triangle_checks::TestRandom random{7};
    Ring2 scribble;
    for (int i = 0; i < kCorners; ++i) scribble.push_back({double(random.next(100000)), double(random.next(100000))});
    const Case cases[] = {
        {"comb", comb(kCorners / 4), true},
        {"spiral", spiral(kCorners), true},
        {"star", star(kCorners / 2, 1000, 999), true},
        {"deep star", star(kCorners / 2, 1000, 10), true},
        {"scribble", scribble, false},  // crosses itself: the fan
    };
    for (const Case& c : cases) {
        const auto start = Clock::now();
        const Result result = triangulate({c.outline});
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        EXPECT_LT(seconds, 10.0) << c.name;
        EXPECT_EQ(result.triangles.size(), 3 * (c.outline.size() - 2)) << c.name;
        EXPECT_EQ(result.how, c.simple ? Triangulation::EarClipping : Triangulation::NotSimple) << c.name;
        if (c.simple) {
            // Wound like the outline, adding up to its area. Corners off the line of their
            // neighbours by what rounding could do (a millionth of their coordinates) count as
            // straight, so a triangle may stand against the winding by that much.
            const double outlineArea = signedArea(c.outline), orientation = outlineArea > 0 ? 1 : -1;
            double covered = 0;
            size_t against = 0;
            for (size_t t = 0; t < result.triangles.size(); t += 3) {
                const Ring2 triangle{c.outline[result.triangles[t]], c.outline[result.triangles[t + 1]],
                                     c.outline[result.triangles[t + 2]]};
                const double area = orientation * signedArea(triangle);
                double largest = 0, longest = 0;
                for (size_t k = 0; k < 3; ++k) {
                    const Point p = triangle[k], q = triangle[(k + 1) % 3];
                    largest = std::max({largest, std::fabs(p[0]), std::fabs(p[1])});
                    longest = std::max(longest, std::hypot(q[0] - p[0], q[1] - p[1]));
                }
                if (area < -1e-6 * largest * longest) ++against;
                covered += area;
            }
            EXPECT_EQ(against, 0u) << c.name;
            EXPECT_NEAR(covered, std::fabs(outlineArea), 1e-9 * std::fabs(outlineArea)) << c.name;
        }
    }
}

}  // namespace
