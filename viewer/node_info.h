// What the side panel says about the scene and its nodes, in zumdump's words: counts, stream
// types and bytes as stored in the file (so described before posing changes any layout).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scenelib/zum_summary.h"

namespace viewer {

// Frames, fixed point, counts and the history text.
std::string describeScene(const zum::ZumFileContents& contents);
// One text per node: its kind, parent, material and animation, and for a mesh node the mesh's
// counts and every stream's type, components, stride and bytes.
std::vector<std::string> describeNodes(const zum::ZumFileContents& contents);
// The label of node `node` in the scene tree: its name and kind.
std::string nodeLabel(const zum::ZumScene& scene, uint32_t node);

}  // namespace viewer
