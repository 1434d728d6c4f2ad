// The GLSL profile of an effect: shader code and includes, passes naming a vertex and a
// fragment shader, shader parameter bindings, and the vertex-input bindings of material
// instances that decide whether a parameter is a uniform or a vertex attribute.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "collada/effect.h"
#include "collada/element.h"

class CEl_Param;

// The code text re-indented for the effect file: leading line feeds dropped, trailing tabs,
// line feeds and spaces dropped, and the first line's leading tabs (the base indentation)
// replaced by two tabs at the start and after every line feed where they occur. Without base
// indentation every line gains two tabs. Empty text stays empty.
std::string reindentCode(const std::string& text);

// code: shader source text; resolve() prepares the re-indented form.
class CEl_Code : public CEl_Base {
public:
    CEl_Code() : CEl_Base(TypeCode) {}
    bool resolve(CElementRegistry* registry) override;
    const std::string& reindented() const { return reindented_; }

private:
    std::string reindented_;
};

// include: shader source kept in a file named by `url`.
class CEl_Include : public CEl_Base {
public:
    CEl_Include() : CEl_Base(TypeInclude) {}
    bool setAttribute(const char* name, const char* value) override;
    const char* url() const { return url_ ? url_->c_str() : nullptr; }

private:
    std::optional<std::string> url_;
};

// name (of a shader): `source` is the sid of the code or include holding the source.
class CEl_ShaderName : public CEl_Base {
public:
    CEl_ShaderName() : CEl_Base(TypeName) {}
    bool setAttribute(const char* name, const char* value) override;
    const char* source() const { return source_ ? source_->c_str() : nullptr; }

private:
    std::optional<std::string> source_;
};

// bind: a shader symbol bound to a parameter (its param child's `ref` names a newparam sid).
class CEl_Bind : public CEl_Base {
public:
    CEl_Bind() : CEl_Base(TypeBind) {}
    bool setAttribute(const char* name, const char* value) override;
    // Keeps its param child; refuses everything else.
    bool addChild(CEl_Base* child) override;

    const char* symbol() const { return symbol_ ? symbol_->c_str() : nullptr; }
    const char* semantic() const { return semantic_ ? semantic_->c_str() : nullptr; }
    const char* target() const { return target_ ? target_->c_str() : nullptr; }
    // The param child's `ref`, or null.
    const char* paramRef() const;

private:
    std::optional<std::string> symbol_;
    std::optional<std::string> semantic_;
    std::optional<std::string> target_;
    CEl_Param* param_ = nullptr;
};

enum ShaderStage : int32_t { StageNone = 0, StageVertex = 1, StageFragment = 2 };

// shader: stage ("VERTEXPROGRAM" 1, "FRAGMENTPROGRAM" 2, case ignored), its name and binds.
class CEl_Shader : public CEl_Base {
public:
    CEl_Shader() : CEl_Base(TypeShader) {}
    bool setAttribute(const char* name, const char* value) override;
    bool addChild(CEl_Base* child) override;

    int32_t stage() const { return stage_; }
    CEl_ShaderName* name() const { return name_; }
    const std::vector<CEl_Bind*>& binds() const { return binds_; }

private:
    int32_t stage_ = StageNone;
    CEl_ShaderName* name_ = nullptr;
    std::vector<CEl_Bind*> binds_;
};

// pass: its vertex and fragment shader (the last of each stage); `sid` names the effect.
class CEl_Pass : public CEl_Base {
public:
    CEl_Pass() : CEl_Base(TypePass) {}
    bool addChild(CEl_Base* child) override;
    CEl_Shader* vertexShader() const { return vertex_; }
    CEl_Shader* fragmentShader() const { return fragment_; }
    CEl_Shader* shader(int32_t stage) const;

private:
    CEl_Shader* vertex_ = nullptr;
    CEl_Shader* fragment_ = nullptr;
};

// bind_vertex_input of an instance_material: which mesh input feeds a semantic.
class CEl_Bind_Vertex_Input : public CEl_Base {
public:
    CEl_Bind_Vertex_Input() : CEl_Base(TypeBindVertexInput) {}
    bool setAttribute(const char* name, const char* value) override;
    const char* semantic() const { return semantic_ ? semantic_->c_str() : nullptr; }
    const char* inputSemantic() const { return inputSemantic_ ? inputSemantic_->c_str() : nullptr; }
    int32_t inputSet() const { return inputSet_; }

private:
    std::optional<std::string> semantic_;
    std::optional<std::string> inputSemantic_;
    int32_t inputSet_ = 0;
};

// profile_GLSL: parameters, code and include children (in order), passes.
class CEl_Profile_GLSL : public CEl_Base {
public:
    CEl_Profile_GLSL() : CEl_Base(TypeProfileGlsl) {}
    bool addChild(CEl_Base* child) override;

    const std::vector<CEl_NewParam*>& parameters() const { return parameters_; }
    const std::vector<CEl_Pass*>& passes() const { return passes_; }
    // The code or include child whose sid is `sid`, or null.
    CEl_Base* findSource(const char* sid) const;
    // The declared parameter whose sid is `sid`, or null.
    CEl_NewParam* findParameter(const char* sid) const;

private:
    std::vector<CEl_NewParam*> parameters_;
    std::vector<CEl_Pass*> passes_;
};
