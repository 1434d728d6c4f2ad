// Controllers: a skin binds a geometry to joint nodes with a bind-shape matrix, one inverse
// bind matrix per joint and per-vertex (joint, weight) lists; extraction poses every vertex in
// its skinned bind pose and records up to four influences per position. A morph blends a base
// mesh with target meshes by weights; the export keeps the base mesh only. A morph's base may
// itself be a controller (a morph of a morph, a morph of a skin), and a skin's source may be a
// morph, so the mesh under a controller is found by following sources through morphs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/export_options.h"
#include "collada/data_source.h"
#include "collada/element.h"
#include "collada/mesh_extraction.h"
#include "collada/scene_description.h"
#include "collada/scene_graph.h"

class CEl_Instance_Controller;
class CEl_Node;

// Type id of the morph element, next to the ids of element.h.
inline constexpr int32_t TypeMorph = 136;

// At most this many morphs are followed from one source; a longer chain, or one that loops,
// comes to nothing.
inline constexpr int kMaxMorphChain = 16;

// What a controller source comes down to once morphs are followed.
struct MeshSource {
    CEl_Base* element = nullptr;  // a geometry, or a controller holding a skin; null: nothing
    bool throughMorph = false;    // at least one morph was passed on the way
};

// Follows `url` through the registry's geometries and controllers: a geometry ends the walk, a
// controller holding a morph goes on with the morph's source, a controller holding a skin ends
// it. Reads the elements' URL texts, not their links, so it does not depend on which element
// resolved first.
MeshSource resolveMeshSource(const char* url, const CElementRegistry& registry);

// morph: keeps the URL of its base mesh and, after resolve, what that comes down to. Its
// sources and the targets' inputs are accepted and not kept.
class CEl_Morph : public CEl_Base {
public:
    CEl_Morph() : CEl_Base(TypeMorph) {}
    bool setAttribute(const char* name, const char* value) override;
    bool addChild(CEl_Base* child) override;
    bool resolve(CElementRegistry* registry) override;

    const char* source() const { return source_ ? source_->c_str() : nullptr; }
    // The geometry or skin controller under the morph; null when unresolved.
    CEl_Base* base() const { return base_; }

private:
    std::optional<std::string> source_;
    CEl_Base* base_ = nullptr;
};

class CEl_Skin;
class CEl_Morph;

// controller: keeps its (last) skin or morph, whichever came last; other children are refused.
class CEl_Controller : public CEl_Base {
public:
    CEl_Controller() : CEl_Base(TypeController) {}
    bool addChild(CEl_Base* child) override;
    CEl_Skin* skin() const { return skin_; }
    CEl_Morph* morph() const { return morph_; }

private:
    CEl_Skin* skin_ = nullptr;
    CEl_Morph* morph_ = nullptr;
};

// vertex_weights: vcount and v lists with the JOINT and WEIGHT inputs. Reads every index
// from the file against the list it indexes.
class CEl_Vertex_Weights : public CEl_Base {
public:
    CEl_Vertex_Weights() : CEl_Base(TypeVertexWeights) {}
    bool setAttribute(const char* name, const char* value) override;
    bool addChild(CEl_Base* child) override;
    // Start offsets into v (dropped when vcount runs past v), the weight array and the number
    // of joint names.
    bool resolve(CElementRegistry* registry) override;

    struct Influence {
        int64_t joint;  // index into the joint names, as the file has it (may be out of range)
        float weight;
    };
    // The influences of position `positionIndex`: at most four (beyond four, heavier ones push
    // lighter ones out), their weights rescaled to sum to one. Warns once when it drops or
    // rescales. False, warning nothing, when the position has no entry or the weights are not
    // linked.
    bool influencesOf(int32_t positionIndex, std::vector<Influence>& kept, Diagnostics& diagnostics) const;

    int32_t count() const { return count_; }
    int32_t jointNameCount() const { return jointNameCount_; }
    int32_t inputCount() const { return inputCount_; }

private:
    float weight(int64_t index) const;

    int32_t count_ = 0;
    CEl_Input* jointInput_ = nullptr;
    CEl_Input* weightInput_ = nullptr;
    const class CEl_Float_Array* weights_ = nullptr;
    std::vector<int32_t> vcount_;
    std::vector<int64_t> starts_;
    std::vector<int32_t> v_;
    int32_t inputCount_ = 0;
    int32_t jointNameCount_ = 0;
};

class CEl_Skin : public CEl_Base {
public:
    CEl_Skin() : CEl_Base(TypeSkin) {}
    bool setAttribute(const char* name, const char* value) override;
    bool addChild(CEl_Base* child) override;
    // Links the geometry (through morphs when the source names one), reads the inverse bind
    // matrices and links the joints to nodes (sids and ids across the document; each instance
    // looks under its own skeleton roots first when it is extracted).
    bool resolve(CElementRegistry* registry) override;

    const char* source() const { return source_ ? source_->c_str() : nullptr; }
    const zum::Matrix& bindShapeMatrix() const { return bindShapeMatrix_; }
    CEl_Base* geometry() const { return geometry_; }
    // The source is a morph: the geometry is its base mesh, without the morph targets.
    bool sourceIsMorph() const { return sourceIsMorph_; }
    CEl_Vertex_Weights* vertexWeights() const { return vertexWeights_; }
    const std::vector<CEl_Node*>& jointNodes() const { return jointNodes_; }
    const std::vector<zum::Matrix>& inverseBindMatrices() const { return inverseBindMatrices_; }
    int32_t jointCount() const { return jointCount_; }
    // The joint names as written, and whether they are sids (a Name_array) or ids.
    const std::vector<std::string>& jointNames() const { return jointNames_; }
    bool jointsBySid() const { return jointsBySid_; }

private:
    std::optional<std::string> source_;
    zum::Matrix bindShapeMatrix_ = zum::matrixIdentity();
    CEl_Input* jointInput_ = nullptr;
    std::vector<CEl_Node*> jointNodes_;
    std::vector<std::string> jointNames_;
    bool jointsBySid_ = false;
    int32_t jointCount_ = 0;
    CEl_Input* inverseBindInput_ = nullptr;
    std::vector<zum::Matrix> inverseBindMatrices_;
    CEl_Vertex_Weights* vertexWeights_ = nullptr;
    CEl_Base* geometry_ = nullptr;
    bool sourceIsMorph_ = false;
};
