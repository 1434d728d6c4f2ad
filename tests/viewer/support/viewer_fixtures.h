// Small scenes for the viewer tests, built with the scene library and written with its writer,
// so each one shows one thing a ZUM reader must decode.
#pragma once

#include <cstdint>
#include <string>

#include "scenelib/zum_scene.h"

namespace viewertest {

// How the cube's vertex data is stored.
struct CubeLayout {
    uint32_t positionType = 1;  // a VertexDataType; other than float and DEC3N, positions are
                                // normalised into the type's range with an unpack matrix
    uint32_t normalType = 1;
    bool interleaved = false;   // one block, records padded to 4 bytes
    bool fixedPoint = false;    // the whole scene in 16.16
};

// A unit cube (24 vertices, per-face normals, one texture channel) under a node that is turned
// and moved, with a blue material; `texture` names its diffuse texture when not empty.
zum::ZumScene cubeScene(const CubeLayout& layout, const std::string& texture = {});
// A wavy 6 x 6 quad grid, as a triangle list or as the stripper's strips.
zum::ZumScene gridScene(bool strips);
// A two-segment tube skinned to two bones in two bone batches (each with its own slot order);
// the second bone bends the tube about Z by 20 degrees a frame over 5 frames.
zum::ZumScene skinnedScene();
// Two cubes, the first with diffuse texture `present`, the second with `missing`; a point light
// and a camera node for the markers.
zum::ZumScene texturedScene(const std::string& present, const std::string& missing);

// Writes the scene to `path`; false when it cannot.
bool writeFixture(const zum::ZumScene& scene, const std::string& path);

// A fresh temporary folder for one test program.
std::string temporaryFolder();
// This test program's scratch folder, made on first use and removed with everything in it when
// the program ends.
const std::string& scratchFolder();

}  // namespace viewertest
