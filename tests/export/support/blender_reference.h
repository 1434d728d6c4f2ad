// Blender's posed triangles for a reference scene (tests/data/blender/NAME.json, written by
// make_fixtures.py beside it): the world-space triangles of its mesh objects at a few frames, in
// Blender's Z-up axes.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

using PosedTriangle = std::array<std::array<double, 3>, 3>;

struct BlenderFrame {
    int frame = 0;      // Blender's frame number; the file places it at frame / fps seconds
    double time = 0;    // that time, as the COLLADA file counts it
    std::vector<PosedTriangle> triangles;
    // Only for skins with more than four influences on a vertex: the same pose with each vertex
    // keeping its four largest weights, renormalised (the best a four-influence format can hold).
    std::vector<PosedTriangle> fourLargest;
};

struct BlenderReference {
    std::string scene;
    int fps = 0;
    int frameStart = 0;  // the first key of every animation in the scene
    std::vector<BlenderFrame> frames;
};

// Reads a reference file; nullopt when it cannot be read or is not in the expected form.
std::optional<BlenderReference> readBlenderReference(const std::string& path);

// Blender's Z-up (x, y, z) as the Y-up (x, z, -y) that a converted Z_UP document is given.
PosedTriangle zUpToYUp(const PosedTriangle& triangle);
