// ZUM reader: whole scenes, or only the export-options and history texts a file carries.
#pragma once

#include <cstdint>

#include "scenelib/zum_scene.h"

namespace zum {

// Reads `fileName` (from disk, else from the in-memory file registry). When neither text
// buffer is given the scene is read; otherwise only the wanted texts are copied (at most
// `optionsSize` / `historySize` bytes, not terminated beyond what the file holds).
// Returns 0 on success, 1 on failure.
int loadFromFile(ZumScene* scene, const char* fileName, char* options, uint32_t optionsSize, char* history,
                 uint32_t historySize);

}  // namespace zum
