/*
 * Turns a material element into a scene record. The effect's common technique supplies colours,
 * textures, opacity and shininess, and a GLSL profile then has its effect file composed from the
 * filled record. The record is appended last, so an early return leaves the material list
 * untouched.
 */
#include "collada/material_description.h"

#include "collada/effect.h"
#include "collada/material.h"
#include "collada/zef_writer.h"

namespace {

void FillFromTechnique(const CEl_Lambert& technique, CMaterialDescription& record, bool invertTransparency) {
    // Takes the emission and reflective colours, which are discarded; only their textures reach
    // the record.
    std::array<float, 3> unusedColour{};
    if (technique.diffuse) technique.diffuse->colourAndTexture(record.diffuse, record.textures[TextureDiffuse]);
    if (technique.ambient) technique.ambient->colourAndTexture(record.ambient, record.textures[TextureAmbient]);
    if (technique.emission) technique.emission->colourAndTexture(unusedColour, record.textures[TextureEmissive]);
    if (technique.reflective)
        technique.reflective->colourAndTexture(unusedColour, record.textures[TextureReflection]);
    record.opacity = materialOpacity(technique.transparent, technique.transparency, invertTransparency);
    if (technique.specular) technique.specular->colourAndTexture(record.specular, record.textures[TextureSpecular]);
    // Scaled by a hundredth, so 20 is stored as 0.2; without the element the record keeps its
    // default.
    if (technique.shininess) record.shininess = technique.shininess->value() * 0.01f;
}

}  // namespace

int32_t buildMaterial(CEl_Base& element, CSceneDescription& description, ProfileUseTable& profileUses,
                      const ExportOptionsRecord& options) {
    auto* material = dynamic_cast<CEl_Material*>(&element);
    if (!material) return -1;
    // The id stands in only when the name is null.
    const char* name = material->getName() ? material->getName() : material->getId();
    if (!name) return -1;

    CMaterialDescription record;
    record.name = name;
    if (CEl_Effect* effect = material->effect()) {
        if (effect->profileCommon() && effect->profileCommon()->technique())
            FillFromTechnique(*effect->profileCommon()->technique(), record, options.invertTransparency);
        if (effect->profileGlsl()) composeEffectFile(record, *material, description.effectFiles, profileUses);
    }
    description.materials.push_back(std::move(record));
    // Taken after the append, so the first material gets index 0.
    return static_cast<int32_t>(description.materials.size() - 1);
}
