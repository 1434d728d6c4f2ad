// obj_compare: do two Wavefront OBJ files hold the same surface?
//
//   obj_compare A.obj B.obj [--scale=S] [--tolerance=T]
//
// A's coordinates are multiplied by S first (1 by default). Triangles of zero area are dropped
// on both sides, then the files are compared by triangle count, total area (relative difference
// up to 2T, as area goes with the square of length, or as much as single-precision rounding of
// the coordinates can explain), bounding box and the symmetric
// nearest-point distance (every vertex of one file to the nearest point on the other's
// triangles), the last two against T times the larger bounding-box diagonal (T = 1e-4 by
// default). Prints one line, "match: <figures>" or "differ: <reasons>"; exit 0 on a match,
// 1 on a difference, 2 when a file cannot be read or the arguments are wrong.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "obj_mesh.h"
#include "triangle_tree.h"

namespace {

using bench::ObjMesh;
using bench::Point;

constexpr const char* kUsage = "usage: obj_compare A.obj B.obj [--scale=S] [--tolerance=T]\n";

struct Box {
    Point lo{}, hi{};
    bool empty = true;

    void add(const Point& p) {
        for (int a = 0; a < 3; ++a) {
            lo[a] = empty ? p[a] : std::min(lo[a], p[a]);
            hi[a] = empty ? p[a] : std::max(hi[a], p[a]);
        }
        empty = false;
    }
    double diagonal() const {
        return empty ? 0 : std::hypot(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]);
    }
};

double triangleArea(const ObjMesh& mesh, const std::array<uint32_t, 3>& t) {
    const Point &a = mesh.vertices[t[0]], &b = mesh.vertices[t[1]], &c = mesh.vertices[t[2]];
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    return 0.5 * std::hypot(u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]);
}

// One side after dropping zero-area triangles: what is compared.
struct Surface {
    const ObjMesh* mesh = nullptr;
    size_t trianglesRead = 0;
    std::vector<std::array<uint32_t, 3>> triangles;
    std::vector<Point> corners;  // each vertex of the kept triangles once
    double area = 0;
    double perimeters = 0;  // summed over the kept triangles
    double largestCoordinate = 0;
    Box box;
};

Surface surfaceOf(const ObjMesh& mesh) {
    Surface s;
    s.mesh = &mesh;
    s.trianglesRead = mesh.triangles.size();
    Box all;
    for (const auto& t : mesh.triangles)
        for (uint32_t v : t) all.add(mesh.vertices[v]);
    // "Zero" relative to the file's own size, so that rounding in either writer does not count.
    const double diagonal = all.diagonal();
    const double negligible = 1e-14 * diagonal * diagonal;
    std::vector<bool> used(mesh.vertices.size(), false);
    for (const auto& t : mesh.triangles) {
        const double area = triangleArea(mesh, t);
        if (!(area > negligible)) continue;
        s.triangles.push_back(t);
        s.area += area;
        for (int i = 0; i < 3; ++i) {
            const Point &a = mesh.vertices[t[i]], &b = mesh.vertices[t[(i + 1) % 3]];
            s.perimeters += std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
        }
        for (uint32_t v : t) {
            for (double c : mesh.vertices[v]) s.largestCoordinate = std::max(s.largestCoordinate, std::fabs(c));
            if (used[v]) continue;
            used[v] = true;
            s.corners.push_back(mesh.vertices[v]);
            s.box.add(mesh.vertices[v]);
        }
    }
    return s;
}

double farthestNearest(const Surface& from, const Surface& to) {
    const bench::TriangleTree tree(to.mesh->vertices, to.triangles);
    double farthest = 0;
    for (const Point& p : from.corners) farthest = std::max(farthest, tree.nearestDistance(p));
    return farthest;
}

std::string figure(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", value);
    return buffer;
}

bool parseNumber(std::string_view text, double& value) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size() && std::isfinite(value);
}

// The comparison line and whether it is a match.
std::pair<bool, std::string> compare(const Surface& a, const Surface& b, double tolerance) {
    std::vector<std::string> reasons;
    const std::string counts = std::to_string(a.triangles.size()) + " vs " + std::to_string(b.triangles.size()) +
                               " (read " + std::to_string(a.trianglesRead) + " vs " + std::to_string(b.trianglesRead) + ")";
    if (a.triangles.empty() || b.triangles.empty()) {
        const char* which = a.triangles.empty() && b.triangles.empty() ? "A and B" : a.triangles.empty() ? "A" : "B";
        return {false, std::string("no triangles in ") + which + ": triangles " + counts};
    }
    const double diagonal = std::max(a.box.diagonal(), b.box.diagonal());
    const double limit = tolerance * diagonal;

    if (a.triangles.size() != b.triangles.size()) reasons.push_back("triangles " + counts);

    // Both writers print single-precision coordinates: far from the origin their rounding alone
    // moves each edge by a few units in the last place, which thin triangles feel in their area.
    const double rounding = 4 * std::ldexp(std::max(a.largestCoordinate, b.largestCoordinate), -24);
    const double roundingArea = rounding * std::max(a.perimeters, b.perimeters);
    const double areaDifference = std::fabs(a.area - b.area) / std::max(a.area, b.area);
    if (areaDifference > 2 * tolerance && std::fabs(a.area - b.area) > roundingArea)
        reasons.push_back("area " + figure(a.area) + " vs " + figure(b.area) + " (relative " + figure(areaDifference) + ")");

    double boxDifference = 0;
    for (int i = 0; i < 3; ++i)
        boxDifference = std::max({boxDifference, std::fabs(a.box.lo[i] - b.box.lo[i]), std::fabs(a.box.hi[i] - b.box.hi[i])});
    auto boxText = [](const Box& box) {
        return "(" + figure(box.lo[0]) + " " + figure(box.lo[1]) + " " + figure(box.lo[2]) + ")-(" + figure(box.hi[0]) +
               " " + figure(box.hi[1]) + " " + figure(box.hi[2]) + ")";
    };
    if (boxDifference > limit)
        reasons.push_back("bounding box " + boxText(a.box) + " vs " + boxText(b.box) + " (off by " + figure(boxDifference) + ")");

    const double aToB = farthestNearest(a, b), bToA = farthestNearest(b, a);
    const double distance = std::max(aToB, bToA);
    if (distance > limit)
        reasons.push_back("distance " + figure(distance) + " > " + figure(limit) + " (A to B " + figure(aToB) + ", B to A " +
                          figure(bToA) + ")");

    if (reasons.empty()) {
        return {true, "triangles " + counts + ", area " + figure(a.area) + " vs " + figure(b.area) + ", diagonal " +
                          figure(diagonal) + ", distance " + figure(distance) + " (limit " + figure(limit) + ")"};
    }
    std::string line;
    for (const std::string& r : reasons) line += (line.empty() ? "" : "; ") + r;
    return {false, line};
}

}  // namespace

int main(int argc, char** argv) {
    const char* paths[2] = {nullptr, nullptr};
    int pathCount = 0;
    double scale = 1, tolerance = 1e-4;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--scale=")) {
            if (!parseNumber(arg.substr(8), scale)) return std::fprintf(stderr, "obj_compare: bad %s\n%s", argv[i], kUsage), 2;
        } else if (arg.starts_with("--tolerance=")) {
            if (!parseNumber(arg.substr(12), tolerance) || tolerance < 0)
                return std::fprintf(stderr, "obj_compare: bad %s\n%s", argv[i], kUsage), 2;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return std::fprintf(stderr, "obj_compare: unknown option %s\n%s", argv[i], kUsage), 2;
        } else if (pathCount < 2) {
            paths[pathCount++] = argv[i];
        } else {
            return std::fprintf(stderr, "obj_compare: more than two files\n%s", kUsage), 2;
        }
    }
    if (pathCount != 2) return std::fprintf(stderr, "%s", kUsage), 2;

    ObjMesh meshes[2];
    for (int i = 0; i < 2; ++i) {
        std::string error;
        if (!bench::readObjFile(paths[i], meshes[i], error)) {
            std::printf("unreadable: %s: %s\n", paths[i], error.c_str());
            return 2;
        }
    }
    for (Point& p : meshes[0].vertices)
        for (double& c : p) c *= scale;

    const auto [match, line] = compare(surfaceOf(meshes[0]), surfaceOf(meshes[1]), tolerance);
    std::printf("%s: %s\n", match ? "match" : "differ", line.c_str());
    return match ? 0 : 1;
}
