// ZUM writer: serialises a ZumScene, the export-options text and the history text into the
// tagged little-endian block layout, byte by byte whatever the host's byte order.
//
// Texts: an empty options or history text writes no block. Scalars are written as their
// 32-bit patterns, so a scene in fixed-point mode (SceneFixedPoint) is written as it stands.
// Contract: every vertex stream's stride covers its elements, interleaved streams sit back to
// back in offset order; a stream or track shorter than its counts say is padded with zero
// bytes rather than read past its end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "scenelib/zum_scene.h"

namespace zum {

// The whole file as bytes: version block, options (1002) and history (1003) when non-empty,
// then the scene container.
std::vector<uint8_t> serialiseScene(const ZumScene& scene, std::string_view optionsText = {},
                                    std::string_view historyText = {});

// Writes the whole file to an open binary stream. False when a write fails (the partial
// output stays).
[[nodiscard]] bool writeScene(std::FILE* file, std::string_view optionsText, std::string_view historyText,
                              const ZumScene& scene);

// Creates or truncates `fileName` and writes the scene. 0 on success, 1 when the file cannot
// be created or a write fails.
[[nodiscard]] int saveScene(const char* fileName, std::string_view optionsText, std::string_view historyText,
                            const ZumScene& scene);

}  // namespace zum
