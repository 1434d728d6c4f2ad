/*
 * Turns OBJ text into vertices and triangles in a single forward pass. readObjFile loads the whole
 * file into memory and hands it to parseObj, which cuts it into lines and words, and turns "v" and
 * "f" lines into mesh entries through parseCoordinate and parseCorner. Face corners are resolved
 * against the vertices read so far, so the order of lines matters. The first bad line ends the
 * parse with an error.
 */
#include "obj_mesh.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace bench {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Splits a line into its white-space separated words.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isSpace(line[i])) ++i;
        const size_t start = i;
        while (i < line.size() && !isSpace(line[i])) ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// The end-pointer test refuses trailing characters, so "1.5x" fails, and isfinite refuses the
// "inf" and "nan" that from_chars accepts. An empty word fails inside from_chars.
bool parseCoordinate(std::string_view word, double& value) {
    // from_chars does not take a leading '+', which some writers emit.
    if (!word.empty() && word[0] == '+') word.remove_prefix(1);
    const auto result = std::from_chars(word.data(), word.data() + word.size(), value);
    return result.ec == std::errc() && result.ptr == word.data() + word.size() && std::isfinite(value);
}

// The vertex a face corner names, 0-based; false when it names none of those read so far.
bool parseCorner(std::string_view word, size_t vertexCount, uint32_t& vertex) {
    const std::string_view number = word.substr(0, word.find('/'));
    long long index = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), index);
    if (result.ec != std::errc() || result.ptr != number.data() + number.size() || index == 0) return false;
    // With 5 vertices read, 5 and -1 both resolve to 4, while 6 gives 5 and -6 gives -1, which the
    // range check below refuses. Zero was refused above, as OBJ numbers start at 1.
    const long long resolved = index > 0 ? index - 1 : static_cast<long long>(vertexCount) + index;
    if (resolved < 0 || resolved >= static_cast<long long>(vertexCount)) return false;
    vertex = static_cast<uint32_t>(resolved);
    return true;
}

}  // namespace

bool parseObj(std::string_view text, ObjMesh& mesh, std::string& error) {
    // Clears what an earlier call left. After a failure the mesh still holds what was read before
    // the bad line.
    mesh = ObjMesh{};
    size_t lineNumber = 0;
    std::vector<uint32_t> corners;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A last line without a newline has end == npos, where end + 1 would wrap to 0 and the
        // loop would never finish.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        const std::vector<std::string_view> w = words(line);
        if (w.empty()) continue;
        if (w[0] == "v") {
            Point p{};
            if (w.size() < 4 || !parseCoordinate(w[1], p[0]) || !parseCoordinate(w[2], p[1]) ||
                !parseCoordinate(w[3], p[2])) {
                error = "line " + std::to_string(lineNumber) + ": malformed vertex";
                return false;
            }
            mesh.vertices.push_back(p);
        } else if (w[0] == "f") {
            corners.clear();
            for (size_t i = 1; i < w.size(); ++i) {
                uint32_t vertex = 0;
                if (!parseCorner(w[i], mesh.vertices.size(), vertex)) {
                    error = "line " + std::to_string(lineNumber) + ": face corner " + std::string(w[i]) +
                            " names no vertex";
                    return false;
                }
                corners.push_back(vertex);
            }
            if (corners.size() < 3) {
                error = "line " + std::to_string(lineNumber) + ": face with fewer than three corners";
                return false;
            }
            // Corners 7 8 9 10 give (7, 8, 9) and (7, 9, 10): n corners make n - 2 triangles.
            for (size_t i = 1; i + 1 < corners.size(); ++i) mesh.triangles.push_back({corners[0], corners[i], corners[i + 1]});
        }
    }
    return true;
}

bool readObjFile(const char* path, ObjMesh& mesh, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open the file";
        return false;
    }
    std::ostringstream buffer;
    buffer << file.rdbuf();
    // An empty file sets the fail bit on buffer and not on file, so it passes here and parses to
    // an empty mesh.
    if (file.bad()) {
        error = "cannot read the file";
        return false;
    }
    return parseObj(buffer.str(), mesh, error);
}

}  // namespace bench
