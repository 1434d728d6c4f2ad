// ZUM reader: whole scenes, or only the export-options and history texts a file carries.
//
// Files are untrusted: every length and count is checked against the bytes that remain before
// anything is allocated or copied, and a malformed file gives a failed result, never a crash.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "scenelib/zum_scene.h"

namespace zum {

// Reads `fileName` (from disk, else from the in-memory file registry). When neither text
// buffer is given the scene is read; otherwise only the wanted texts are copied (at most
// `optionsSize` / `historySize` bytes, not terminated beyond what the file holds).
// Returns 0 on success, 1 on failure.
int loadFromFile(ZumScene* scene, const char* fileName, char* options, uint32_t optionsSize, char* history,
                 uint32_t historySize);

// Parses ZUM bytes already in memory. Wanted texts are those whose buffer is non-null; with
// none wanted the scene is read into `scene` (which must then be non-null; it is zeroed first).
// A text read returns as soon as every wanted text has been copied. A scene stored in fixed
// point is converted back to floats. No runtime is created here.
[[nodiscard]] bool readFile(std::span<const uint8_t> bytes, ZumScene* scene, char* options, uint32_t optionsSize,
                            char* history, uint32_t historySize);

// Reads a whole file into memory; false when it cannot be opened or read.
[[nodiscard]] bool readWholeFile(const char* fileName, std::vector<uint8_t>& bytes);

// The in-memory file registry that loadFromFile consults when a name cannot be read from
// disk (programs that compile scenes in register them at start-up). The data is not copied:
// it must outlive its registration. A later registration of the same name wins.
void registerMemoryFile(const char* name, const void* data, uint32_t size);
void clearMemoryFiles();

}  // namespace zum
