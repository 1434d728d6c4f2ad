// A material element as a record of the scene description.
#pragma once

#include <cstdint>

#include "app/export_options.h"
#include "collada/element.h"
#include "collada/profile_uses.h"
#include "collada/scene_description.h"

// Appends the record of `element` (a library_materials child) to description.materials and
// gives the material that index. -1, and no record, for anything but a material with a name
// or id. Composes the effect file when the effect has a GLSL profile, with the profile's uses
// from `profileUses` (one table per description).
int32_t buildMaterial(CEl_Base& element, CSceneDescription& description, ProfileUseTable& profileUses,
                      const ExportOptionsRecord& options);
