// A readable account of what a ZUM file holds: texts, counts, nodes, meshes with their stream
// formats, materials, textures, lights and cameras; as plain text or as JSON.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "scenelib/zum_scene.h"

namespace zum {

// A ZUM file as an inspector sees it.
struct ZumFileContents {
    ZumScene scene;         // read back as floats
    std::string options;    // the export-options text, empty when the file carries none
    std::string history;    // the history text, likewise
    bool storedFixedPoint = false;  // the scene was stored in 16.16 fixed point
};

// Parses a whole file's bytes. False when they are not a valid ZUM file.
[[nodiscard]] bool readZumContents(std::span<const uint8_t> bytes, ZumFileContents& contents);

// Line-oriented text, ending in a newline.
std::string describeText(const ZumFileContents& contents);
// One JSON object, ending in a newline.
std::string describeJson(const ZumFileContents& contents);

}  // namespace zum
