// How a GLSL profile's parameters are used by its shaders: uniform or vertex attribute, and
// each pass's shader binds sorted into texture, uniform and attribute lists. Computed from the
// elements, which it leaves as they are.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

class CEl_Bind;
class CEl_MaterialBase;
class CEl_NewParam;
class CEl_Profile_GLSL;

enum class ParameterUse : int32_t { Uniform = 1, Attribute = 2 };

// A shader bind with the parameter its param child names (never null in the lists below).
struct BoundParameter {
    const CEl_Bind* bind = nullptr;
    const CEl_NewParam* parameter = nullptr;
};

// One shader's binds by use, in document order; a bind naming no declared parameter is in none.
struct ShaderUses {
    std::vector<BoundParameter> textures;
    std::vector<BoundParameter> uniforms;
    std::vector<BoundParameter> attributes;
};

struct PassUses {
    ShaderUses vertex;
    ShaderUses fragment;
};

struct ProfileUses {
    std::vector<ParameterUse> parameters;  // one per profile.parameters(), same order
    std::vector<PassUses> passes;          // one per profile.passes(), same order
};

// Parameters whose semantic a bind_vertex_input of the first binding of `material` feeds are
// attributes, the rest uniforms. A bind links to the first parameter declaring its param's
// ref as sid; a sampler parameter makes it a texture bind.
ProfileUses classifyUses(const CEl_Profile_GLSL& profile, const CEl_MaterialBase& material);

// The uses of every profile met during one description. The first material composed with a
// profile decides its uses; later materials sharing the profile get the same ones, so the
// effect files of one effect agree on what is an attribute.
class ProfileUseTable {
public:
    // The profile's uses, classified with `material` the first time the profile is asked for.
    // The reference stays valid while the table lives.
    const ProfileUses& usesFor(const CEl_Profile_GLSL& profile, const CEl_MaterialBase& material);

private:
    std::unordered_map<const CEl_Profile_GLSL*, ProfileUses> byProfile_;
};
