// The final vertex formats of a mesh: every stream converted to the data type and reduced to
// the components chosen in the export options, z negated for DirectX.
#pragma once

#include <cstdint>
#include <vector>

#include "app/export_options.h"
#include "scenelib/zum_scene.h"

// Component selectors of a mask (bit 0 x, bit 1 y, bit 2 z, bit 3 w unless bit 7), ended by 0;
// the z selector negated when `negateZ`.
std::vector<int32_t> ComponentSelectors(int32_t enableMask, bool negateZ);

// Converts and selects every stream of a de-interleaved mesh: positions (normalised into the
// type's range with an unpack matrix when unpackMatrix asks and the type allows), normals,
// tangents, binormals, colours, bone indices and weights, then at most eight texture channels;
// a channel left without components is removed and the later ones move down. A type code that
// is not a vertex type leaves its stream in its current type. Always true.
bool ApplyVertexFormats(const ExportOptionsRecord& options, zum::ZumMesh& mesh);
