/*
 * Turns the GLSL effect of a material into one tagged text and notes its file and effect names in
 * the material's record. composeEffectFile first makes sure there is something to write, then has
 * a ZefComposer build the text from the profile's first pass. The composer goes through the
 * classified binds of that pass anew for each section that lists them, looks up each parameter
 * together with the material's override, and appends lines to one string, so the order of its
 * calls is the order of the file. Texture numbers are counted in two separate sections and have to
 * come out the same in both.
 */
#include "collada/zef_writer.h"

#include <map>
#include <string_view>

#include "collada/effect.h"
#include "collada/glsl.h"
#include "collada/image.h"
#include "collada/material.h"

std::string safeEffectFileStem(const std::string& materialName) {
    std::string out = materialName;
    const size_t n = materialName.size();
    for (size_t i = 0; i < n; ++i) {
        // Unsigned, so that bytes from 0x80 up, as in UTF-8 names, do not compare below 0x20 where
        // char is signed and turn into '_'.
        const auto c = static_cast<unsigned char>(materialName[i]);
        // Neighbours are read from the original name, not from `out`, so a dot already replaced
        // still counts: "a..b" becomes "a__b", where reading `out` would give "a_.b". The single
        // dot in "v1.2" stays.
        const bool dotRun = c == '.' && ((i > 0 && materialName[i - 1] == '.') || (i + 1 < n && materialName[i + 1] == '.'));
        const bool unsafe = c == '/' || c == '\\' || c < 0x20 || c == 0x7f || dotRun || (i == 0 && c == '.');
        if (unsafe) out[i] = '_';
    }
    if (out.empty()) out = "_";
    return out;
}

namespace {

// A parameter with the material's override: the setparam naming it, when there is one.
struct ParamView {
    const CEl_NewParam* own = nullptr;
    const CEl_SetParam* over = nullptr;

    // Sampler, surface and semantic fall back one by one: an override that carries only a value
    // leaves the parameter's own sampler and semantic in force.
    const CEl_Sampler2D* sampler() const {
        if (over && over->sampler()) return over->sampler();
        return own ? own->sampler() : nullptr;
    }
    const CEl_Surface* surface() const {
        if (over && over->surface()) return over->surface();
        return own ? own->surface() : nullptr;
    }
    const char* semantic() const {
        if (over && over->semantic()) return over->semantic();
        return own ? own->semantic() : nullptr;
    }
    // Values, constructor and type all come through here, from one source, so an overriding value
    // is never paired with the parameter's declared type. An override without a value type leaves
    // the parameter's own value in use.
    const CEl_NewParam* valued() const { return (over && over->valueType()) ? over : own; }
    const char* values() const { return valued() ? valued()->valuesText() : nullptr; }
    const char* constructor() const { return valued() ? valued()->constructorText() : nullptr; }
    const char* type() const { return valued() ? valued()->zefType() : nullptr; }
};

class ZefComposer {
public:
    ZefComposer(const CEl_Profile_GLSL& profile, const ProfileUses& uses, const CEl_Instance* instanceEffect)
        : profile_(profile), uses_(uses), instance_(instanceEffect) {
        // The first override of each parameter, so lookups stay cheap with many binds.
        if (!instance_) return;
        for (CEl_Base* child : instance_->children()) {
            if (child->typeId() != TypeSetParam) continue;
            auto* setParam = static_cast<const CEl_SetParam*>(child);
            // emplace leaves an existing key alone, which is what makes the first setparam win;
            // assigning through operator[] would let the last one win.
            if (setParam->ref()) overrides_.emplace(setParam->ref(), setParam);
        }
    }

    // Good for one call, since the text is moved out at the end. Without a pass the result still
    // has its header and empty texture and shader blocks.
    std::string compose() {
        const CEl_Pass* pass = profile_.passes().empty() ? nullptr : profile_.passes().front();
        // The uses hold one entry per pass of the profile; without one no bind is listed.
        static const PassUses kNoUses;
        const PassUses& passUses = uses_.passes.empty() ? kNoUses : uses_.passes.front();
        header();
        textures(pass, passUses);
        shaderBlock(pass, StageVertex);
        shaderBlock(pass, StageFragment);
        // effect() appends the sid to a string without testing it, so the test has to stay here. A
        // pass without a sid gets no effect block.
        if (pass && pass->getSid()) effect(*pass, passUses);
        return std::move(out_);
    }

private:
    // A null parameter gives a view that answers null to everything, so callers may hand over a
    // bind's parameter unchecked. A parameter without a sid cannot be matched to a setparam and
    // keeps its own data.
    ParamView view(const CEl_NewParam* parameter) const {
        ParamView v{parameter, nullptr};
        if (!parameter || !parameter->getSid()) return v;
        auto found = overrides_.find(parameter->getSid());
        if (found != overrides_.end()) v.over = found->second;
        return v;
    }

    void line(const std::string& text) {
        out_ += text;
        out_ += '\n';
    }

    void header() {
        line("[HEADER]");
        line("\tVERSION\t\t01.00.00.00");
        line("\tDESCRIPTION\tExported by Meshwright v2.05 - SDK 2.06.26.0680");
        line("");
        line("[/HEADER]");
    }

    // The image file name reached from a texture bind, or null when a link is missing.
    const char* textureFile(const BoundParameter& bound, const CEl_Sampler2D** samplerOut) const {
        // The chain runs from sampler to surface to image, and the override is looked up at both
        // parameters on the way, since a setparam may replace the sampler, the surface it draws
        // from, or both.
        const CEl_Sampler2D* sampler = view(bound.parameter).sampler();
        if (!sampler || !sampler->source()) return nullptr;
        const CEl_Surface* surface = view(sampler->source()).surface();
        if (!surface || !surface->image()) return nullptr;
        *samplerOut = sampler;
        return surface->image()->fileName().c_str();
    }

    void textureLines(const CEl_Shader* shader, const ShaderUses& uses) {
        if (!shader) return;
        for (const BoundParameter& bound : uses.textures) {
            const CEl_Bind* bind = bound.bind;
            // Set only when the whole chain leads to a file, so past the `continue` below it is
            // not null.
            const CEl_Sampler2D* sampler = nullptr;
            const char* file = bind->symbol() ? textureFile(bound, &sampler) : nullptr;
            if (!file) continue;
            std::string text = std::string("\tFILE\t") + bind->symbol() + "\t" + file;
            // The columns carry no labels and are told apart by position. A wrap mode therefore
            // brings the filter column with it even when no filter is set, or the wrap text would
            // stand in the filter's place.
            const bool wraps = sampler->wrapS || sampler->wrapT;
            if (wraps || sampler->minFilter || sampler->magFilter || sampler->mipFilter)
                text += std::string("\t") + samplerFilterKeyword(sampler->minFilter) + "-" +
                        samplerFilterKeyword(sampler->magFilter) + "-" + samplerFilterKeyword(sampler->mipFilter);
            if (wraps)
                text += std::string("\t") + samplerWrapKeyword(sampler->wrapS) + "-" +
                        samplerWrapKeyword(sampler->wrapT) + "-NONE";
            line(text);
        }
    }

    void textures(const CEl_Pass* pass, const PassUses& uses) {
        line("[TEXTURES]");
        if (pass) {
            textureLines(pass->vertexShader(), uses.vertex);
            textureLines(pass->fragmentShader(), uses.fragment);
        }
        line("[/TEXTURES]");
    }

    // The opening and closing tags are written even when the pass has no such shader. A stage
    // other than vertex or fragment writes nothing at all.
    void shaderBlock(const CEl_Pass* pass, int32_t stage) {
        const char* tag = stage == StageVertex ? "VERTEXSHADER" : stage == StageFragment ? "FRAGMENTSHADER" : nullptr;
        if (!tag) return;
        const CEl_Shader* shader = pass ? pass->shader(stage) : nullptr;
        line(std::string("[") + tag + "]");
        if (shader) {
            const char* source = shader->name() ? shader->name()->source() : nullptr;
            line(std::string("\tNAME\t") + (source ? source : ""));
            if (const CEl_Base* found = profile_.findSource(source)) {
                line("");
                // Whatever is not TypeCode is cast to CEl_Include unchecked, so findSource must
                // return one of these two types or null. Code is copied into the text, while an
                // include contributes only its url.
                if (found->typeId() == TypeCode) {
                    line("\t[GLSL_CODE]");
                    line(static_cast<const CEl_Code*>(found)->reindented());
                    line("\t[/GLSL_CODE]");
                } else if (const char* url = static_cast<const CEl_Include*>(found)->url()) {
                    line(std::string("\tFILE\t") + url);
                }
            }
        }
        line(std::string("[/") + tag + "]");
    }

    // A uniform with a parameter is listed with whatever is known, down to the bare symbol, but
    // type and value appear only together. An attribute has just its semantic to show and is left
    // out without one.
    void annotations(const CEl_Shader* shader, const ShaderUses& uses) {
        if (!shader) return;
        for (const auto& [bind, parameter] : uses.uniforms) {
            if (!parameter || !bind->symbol()) continue;
            const ParamView v = view(parameter);
            std::string text = std::string("\t\t") + bind->symbol();
            if (v.semantic()) text += std::string("\tsemantic=") + v.semantic();
            if (v.type() && v.values()) text += std::string("\ttype=") + v.type() + "\tvalue=" + v.values();
            line(text);
        }
        for (const auto& [bind, parameter] : uses.attributes) {
            const char* semantic = view(parameter).semantic();
            if (bind->symbol() && semantic) line(std::string("\t\t") + bind->symbol() + "\tsemantic=" + semantic);
        }
    }

    // `textureNumber` runs on from the vertex to the fragment shader: with two textures in the
    // first and one in the second, the calls write TEXTURE0 and TEXTURE1, then TEXTURE2. A uniform
    // without a semantic gets no line here, although annotations() may list it.
    void uniforms(const CEl_Shader* shader, const ShaderUses& uses, int& textureNumber) {
        if (!shader) return;
        for (const auto& [bind, parameter] : uses.uniforms) {
            const ParamView v = view(parameter);
            if (!bind->symbol() || !v.semantic()) continue;
            std::string text = std::string("\tUNIFORM\t") + bind->symbol() + "\t" + v.semantic();
            if (v.constructor()) text += std::string("\t") + v.constructor();
            line(text);
        }
        if (uses.textures.empty()) return;
        line("");
        for (const BoundParameter& bound : uses.textures) {
            const CEl_Bind* bind = bound.bind;
            // textureTable() has to skip by the same test: a bind passed over in only one of the
            // two would shift the numbers after it.
            if (!bind->symbol()) continue;
            line(std::string("\tUNIFORM\t") + bind->symbol() + "\tTEXTURE" + std::to_string(textureNumber++));
        }
    }

    void attributes(const CEl_Shader* shader, const ShaderUses& uses) {
        if (!shader || uses.attributes.empty()) return;
        line("");
        for (const auto& [bind, parameter] : uses.attributes) {
            const char* semantic = view(parameter).semantic();
            if (bind->symbol() && semantic) line(std::string("\tATTRIBUTE\t") + bind->symbol() + "\t" + semantic);
        }
    }

    void textureTable(const CEl_Shader* shader, const ShaderUses& uses, int& textureNumber) {
        if (!shader) return;
        for (const BoundParameter& bound : uses.textures) {
            const CEl_Bind* bind = bound.bind;
            if (!bind->symbol()) continue;
            line("\tTEXTURE\t" + std::to_string(textureNumber++) + "\t" + bind->symbol());
        }
    }

    // Has to match what shaderBlock() writes after NAME, because the effect block refers to the
    // shader by that name. Empty when there is none.
    static std::string shaderName(const CEl_Shader& shader) {
        const char* source = shader.name() ? shader.name()->source() : nullptr;
        return source ? source : "";
    }

    void effect(const CEl_Pass& pass, const PassUses& uses) {
        const CEl_Shader* vertex = pass.vertexShader();
        const CEl_Shader* fragment = pass.fragmentShader();
        line("[EFFECT]");
        line(std::string("\tNAME\t") + pass.getSid());
        line("");
        line("\t[ANNOTATION]");
        annotations(vertex, uses.vertex);
        annotations(fragment, uses.fragment);
        line("\t[/ANNOTATION]");
        line("");
        int textureNumber = 0;
        uniforms(vertex, uses.vertex, textureNumber);
        uniforms(fragment, uses.fragment, textureNumber);
        attributes(vertex, uses.vertex);
        attributes(fragment, uses.fragment);
        line("");
        if (vertex) line("\tVERTEXSHADER\t" + shaderName(*vertex));
        if (fragment) line("\tFRAGMENTSHADER\t" + shaderName(*fragment));
        line("");
        // Counting starts over, again vertex before fragment, so the table repeats the numbers the
        // uniforms were given.
        textureNumber = 0;
        textureTable(vertex, uses.vertex, textureNumber);
        textureTable(fragment, uses.fragment, textureNumber);
        line("[/EFFECT]");
    }

    // The two references and the instance pointer are not owned and must outlive the composer.
    const CEl_Profile_GLSL& profile_;
    const ProfileUses& uses_;
    const CEl_Instance* instance_;
    // The keys are views of the setparams' own ref texts, not copies.
    std::map<std::string_view, const CEl_SetParam*> overrides_;
    std::string out_;
};

}  // namespace

std::string zefEffectText(const CEl_Profile_GLSL& profile, const ProfileUses& uses, const CEl_Instance* instanceEffect) {
    return ZefComposer(profile, uses, instanceEffect).compose();
}

bool composeEffectFile(CMaterialDescription& record, const CEl_Material& material,
                       std::vector<CEffectFileDescription>& files, ProfileUseTable& profileUses) {
    const CEl_Instance* instance = material.instanceEffect();
    const CEl_Effect* effect = material.effect();
    const CEl_Profile_GLSL* profile = effect ? effect->profileGlsl() : nullptr;
    // Both failing returns come before the first change, so a false result leaves the record, the
    // file list and the use table as they were.
    if (!instance || !profile) return false;
    const CEl_Pass* pass = profile->passes().empty() ? nullptr : profile->passes().front();
    const char* effectName = (pass && pass->getSid()) ? pass->getSid() : instance->getName();
    if (!effectName) return false;

    const ProfileUses& uses = profileUses.usesFor(*profile, material);
    CEffectFileDescription file;
    file.fileName = safeEffectFileStem(record.name) + ".zef";
    file.text = zefEffectText(*profile, uses, instance);
    // Has to be read before push_back moves `file` away.
    record.effectFile = file.fileName;
    record.effectName = effectName;
    files.push_back(std::move(file));
    return true;
}
