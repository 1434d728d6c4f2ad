// Triangles of a Wavefront OBJ file: enough of the format to compare the geometry two programs
// write (positions and faces; everything else is ignored).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

using Point = std::array<double, 3>;

struct ObjMesh {
    std::vector<Point> vertices;
    std::vector<std::array<uint32_t, 3>> triangles;  // vertex numbers, 0-based
};

// Reads `v x y z [w]` and `f` lines: a corner is `a`, `a/t`, `a//n` or `a/t/n`, a negative
// number counts back from the last vertex read so far, and a polygon of more than three corners
// becomes a fan around its first corner. False with `error` naming the line when a number is
// malformed or not finite, or a face names a vertex that does not exist.
[[nodiscard]] bool parseObj(std::string_view text, ObjMesh& mesh, std::string& error);

// The same for a file; false when it cannot be read too.
[[nodiscard]] bool readObjFile(const char* path, ObjMesh& mesh, std::string& error);

}  // namespace bench
