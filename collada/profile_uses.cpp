/*
 * Marks each parameter of a profile by whether a mesh input feeds it, then files the binds of each
 * pass's vertex and fragment shader accordingly. classifyUses fills the list of uses and the sid
 * index side by side, and sortBinds reads both, so the parameter loop has to finish before the
 * pass loop starts. ProfileUseTable stores the outcome under the profile's address and returns it
 * from then on, whatever material is passed.
 */
#include "collada/profile_uses.h"

#include <map>
#include <string_view>

#include "collada/glsl.h"
#include "collada/scene_graph.h"
#include "collada/text_parse.h"

namespace {

// True when the binding feeds `semantic` from a mesh input.
bool feedsSemantic(const CEl_Instance_Material& binding, const char* semantic) {
    if (!semantic) return false;
    for (const CEl_Base* child : binding.children()) {
        if (child->typeId() != TypeBindVertexInput) continue;
        if (equalsExact(static_cast<const CEl_Bind_Vertex_Input*>(child)->semantic(), semantic)) return true;
    }
    return false;
}

// Place of the first parameter of each sid, so that linking stays linear in a profile with
// many binds.
using ParameterIndex = std::map<std::string_view, size_t>;

ShaderUses sortBinds(const CEl_Shader* shader, const CEl_Profile_GLSL& profile, const ParameterIndex& index,
                     const std::vector<ParameterUse>& uses) {
    ShaderUses sorted;
    if (!shader) return sorted;
    for (const CEl_Bind* bind : shader->binds()) {
        const char* ref = bind->paramRef();
        const auto found = ref ? index.find(ref) : index.end();
        if (found == index.end()) continue;
        const CEl_NewParam* parameter = profile.parameters()[found->second];
        const BoundParameter bound{bind, parameter};
        // The sampler test comes first, so a sampler with a fed semantic is still a texture bind
        // although its use says Attribute.
        if (parameter->sampler()) {
            sorted.textures.push_back(bound);
        } else if (uses[found->second] == ParameterUse::Attribute) {
            sorted.attributes.push_back(bound);
        } else {
            sorted.uniforms.push_back(bound);
        }
    }
    return sorted;
}

}  // namespace

ProfileUses classifyUses(const CEl_Profile_GLSL& profile, const CEl_MaterialBase& material) {
    ProfileUses uses;
    // A material without bindings makes every parameter a uniform.
    const CEl_Instance_Material* first = material.bindings().empty() ? nullptr : material.bindings().front();
    ParameterIndex index;
    for (size_t i = 0; i < profile.parameters().size(); ++i) {
        const CEl_NewParam* parameter = profile.parameters()[i];
        const bool fed = first && feedsSemantic(*first, parameter->semantic());
        uses.parameters.push_back(fed ? ParameterUse::Attribute : ParameterUse::Uniform);
        // emplace keeps an existing entry: for the sids a, b, a the index holds a at 0 and b at 1.
        if (parameter->getSid()) index.emplace(parameter->getSid(), i);
    }
    for (const CEl_Pass* pass : profile.passes()) {
        uses.passes.push_back({sortBinds(pass->vertexShader(), profile, index, uses.parameters),
                               sortBinds(pass->fragmentShader(), profile, index, uses.parameters)});
    }
    return uses;
}

const ProfileUses& ProfileUseTable::usesFor(const CEl_Profile_GLSL& profile, const CEl_MaterialBase& material) {
    const auto found = byProfile_.find(&profile);
    if (found != byProfile_.end()) return found->second;
    return byProfile_.emplace(&profile, classifyUses(profile, material)).first->second;
}
