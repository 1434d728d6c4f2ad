// The ZEF effect file written for a material whose effect has a GLSL profile: a tagged text
// file with the shaders' source, their textures, uniforms and attributes.
#pragma once

#include <string>
#include <vector>

#include "collada/profile_uses.h"
#include "collada/scene_description.h"

class CEl_Instance;
class CEl_Material;
class CEl_Profile_GLSL;

// The file-name stem made from a material name. The name comes from the document, so path
// separators, control characters, dots of a ".." run and a leading dot each become '_': the
// file always lands in the output's folder under a plain name. An empty name gives "_".
std::string safeEffectFileStem(const std::string& materialName);

// The whole file text for the profile's first pass, with the parameter overrides of
// `instanceEffect` (may be null). `uses` is the profile's classification (classifyUses).
std::string zefEffectText(const CEl_Profile_GLSL& profile, const ProfileUses& uses, const CEl_Instance* instanceEffect);

// Composes "<safe material name>.zef" for the material, appends it to `files` (the output step
// writes them beside the output) and sets the record's effect file and effect name. The effect
// name is the first pass's sid, else the instance_effect's name; without either (or without an
// instance_effect or a GLSL profile) nothing is composed and false is returned. The profile's
// uses come from `profileUses`, which classifies them with this material if it is the first.
bool composeEffectFile(CMaterialDescription& record, const CEl_Material& material,
                       std::vector<CEffectFileDescription>& files, ProfileUseTable& profileUses);
