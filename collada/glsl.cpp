/*
 * Collects the parts of a GLSL effect profile as its elements are loaded, and re-indents shader
 * text in the resolve step. Attributes are offered to the base class first, and what it declines
 * is matched here without regard to case. Children are checked by type id before they are cast,
 * and a refused one gives false. A shader needs its stage before it is added to a pass, because
 * the pass files it by stage at that moment. Sources and parameters are then found by exact sid.
 */
#include "collada/glsl.h"

#include "collada/data_source.h"
#include "collada/text_parse.h"

std::string reindentCode(const std::string& text) {
    // Drops line feeds alone, because the first line's tabs are still needed to measure the base
    // indentation.
    size_t begin = text.find_first_not_of('\n');
    if (begin == std::string::npos) return {};
    // Text made of tabs, spaces and line feeds can pass the first test and ends here as empty.
    size_t end = text.find_last_not_of("\t\n ");
    if (end == std::string::npos || end < begin) return {};
    const std::string body = text.substr(begin, end + 1 - begin);
    // With three tabs on the first line and four on the second, the base is three: the first line
    // comes out with two tabs and the second with three, so relative depth is kept.
    const size_t baseLength = body.find_first_not_of('\t') == std::string::npos ? body.size() : body.find_first_not_of('\t');
    const std::string base(baseLength, '\t');

    std::string out;
    out.reserve(body.size() + 64);
    size_t pos = 0;
    // Each line: its base indentation (when it has it) becomes two tabs.
    for (;;) {
        // An empty base matches at every line start, which adds two tabs there. A line with fewer
        // tabs than the base is copied unchanged.
        if (body.compare(pos, base.size(), base) == 0) {
            out += "\t\t";
            pos += base.size();
        }
        // The trimmed body has no final line feed, so its last line is the one that ends the loop.
        const size_t lineFeed = body.find('\n', pos);
        if (lineFeed == std::string::npos) {
            out.append(body, pos, std::string::npos);
            break;
        }
        out.append(body, pos, lineFeed + 1 - pos);
        pos = lineFeed + 1;
    }
    return out;
}

bool CEl_Code::resolve(CElementRegistry* registry) {
    // Derived from the stored text each time, so a second resolve pass gives the same result.
    reindented_ = getText() ? reindentCode(getText()) : std::string();
    return registry != nullptr;
}

bool CEl_Include::setAttribute(const char* name, const char* value) {
    if (CEl_Base::setAttribute(name, value)) return true;
    if (name && value && equalsNoCase(name, "url")) {
        url_ = value;
        return true;
    }
    return false;
}

bool CEl_ShaderName::setAttribute(const char* name, const char* value) {
    if (CEl_Base::setAttribute(name, value)) return true;
    if (name && value && equalsNoCase(name, "source")) {
        source_ = value;
        return true;
    }
    return false;
}

bool CEl_Bind::setAttribute(const char* name, const char* value) {
    if (CEl_Base::setAttribute(name, value)) return true;
    if (!name || !value) return false;
    if (equalsNoCase(name, "symbol")) {
        symbol_ = value;
    } else if (equalsNoCase(name, "semantic")) {
        semantic_ = value;
    } else if (equalsNoCase(name, "target")) {
        target_ = value;
    } else {
        return false;
    }
    return true;
}

bool CEl_Bind::addChild(CEl_Base* child) {
    if (!child || child->typeId() != TypeParam) return false;
    param_ = static_cast<CEl_Param*>(child);
    return true;
}

const char* CEl_Bind::paramRef() const { return param_ ? param_->ref() : nullptr; }

bool CEl_Shader::setAttribute(const char* name, const char* value) {
    if (CEl_Base::setAttribute(name, value)) return true;
    if (!name || !value || !equalsNoCase(name, "stage")) return false;
    // An unknown stage is refused and leaves the stage as it was; a shader still at StageNone is
    // later refused by CEl_Pass::addChild.
    if (equalsNoCase(value, "vertexprogram")) {
        stage_ = StageVertex;
    } else if (equalsNoCase(value, "fragmentprogram")) {
        stage_ = StageFragment;
    } else {
        return false;
    }
    return true;
}

bool CEl_Shader::addChild(CEl_Base* child) {
    if (!child) return false;
    if (child->typeId() == TypeName) {
        name_ = static_cast<CEl_ShaderName*>(child);
        return true;
    }
    if (child->typeId() == TypeBind) {
        binds_.push_back(static_cast<CEl_Bind*>(child));
        return true;
    }
    return false;
}

bool CEl_Pass::addChild(CEl_Base* child) {
    if (!child || child->typeId() != TypeShader) return false;
    auto* shader = static_cast<CEl_Shader*>(child);
    if (shader->stage() == StageVertex) {
        vertex_ = shader;
    } else if (shader->stage() == StageFragment) {
        fragment_ = shader;
    } else {
        return false;
    }
    return true;
}

CEl_Shader* CEl_Pass::shader(int32_t stage) const {
    if (stage == StageVertex) return vertex_;
    if (stage == StageFragment) return fragment_;
    return nullptr;
}

bool CEl_Bind_Vertex_Input::setAttribute(const char* name, const char* value) {
    if (CEl_Base::setAttribute(name, value)) return true;
    if (!name || !value) return false;
    if (equalsNoCase(name, "semantic")) {
        semantic_ = value;
    } else if (equalsNoCase(name, "input_semantic")) {
        inputSemantic_ = value;
    } else if (equalsNoCase(name, "input_set")) {
        inputSet_ = parseLeadingInt(value);
    } else {
        return false;
    }
    return true;
}

// The downcast needs the complete class, and a null glsl_ stays null.
CEl_Profile_GLSL* CEl_Effect::profileGlsl() const { return static_cast<CEl_Profile_GLSL*>(glsl_); }

bool CEl_Profile_GLSL::addChild(CEl_Base* child) {
    if (!child) return false;
    switch (child->typeId()) {
        case TypeNewParam: parameters_.push_back(static_cast<CEl_NewParam*>(child)); return true;
        case TypeCode:
        // Parameters and passes stay out of the generic child list, so findSource, which walks
        // that list, does not return one that shares a sid with a code or include.
        case TypeInclude: appendChild(child); return true;
        case TypePass: passes_.push_back(static_cast<CEl_Pass*>(child)); return true;
        default: return false;
    }
}

CEl_Base* CEl_Profile_GLSL::findSource(const char* sid) const {
    if (!sid) return nullptr;
    // With repeated sids the first child in list order wins.
    for (CEl_Base* child : children())
        if (equalsExact(child->getSid(), sid)) return child;
    return nullptr;
}

CEl_NewParam* CEl_Profile_GLSL::findParameter(const char* sid) const {
    if (!sid) return nullptr;
    for (CEl_NewParam* parameter : parameters_)
        if (equalsExact(parameter->getSid(), sid)) return parameter;
    return nullptr;
}
