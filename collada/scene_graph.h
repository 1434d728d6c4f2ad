// The node hierarchy: asset and up axis, the scene entry, instance elements, material
// bindings and nodes with their transforms.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "collada/element.h"
#include "collada/node_transform.h"
#include "collada/scene_description.h"
#include "collada/scene_records.h"
#include "scenelib/math.h"

// up_axis: "X_UP" 0, "Y_UP" 1, "Z_UP" 2 (case ignored); any other text keeps the value and
// setText returns false.
class CEl_UpAxis : public CEl_Base {
public:
    CEl_UpAxis() : CEl_Base(TypeUpAxis) {}
    bool setText(const char* text) override;
    int32_t upAxis() const { return upAxis_; }

private:
    int32_t upAxis_ = 1;
};

// asset: accepts only up_axis children and keeps the last one's value (Y up without one).
class CEl_Asset : public CEl_Base {
public:
    CEl_Asset() : CEl_Base(TypeAsset) {}
    bool addChild(CEl_Base* child) override;
    int32_t upAxis() const { return upAxis_; }

private:
    int32_t upAxis_ = 1;
};

// instance_camera, instance_controller, instance_geometry, instance_light, instance_node,
// instance_effect, instance_visual_scene: the `url` and, after resolve, its target found by
// id, name or sid in the list for the instance kind.
class CEl_Instance : public CEl_Base {
public:
    explicit CEl_Instance(int32_t typeId) : CEl_Base(typeId) {}
    bool setAttribute(const char* name, const char* value) override;
    // instance_camera refuses children; the others keep them in the generic list.
    bool addChild(CEl_Base* child) override;
    bool resolve(CElementRegistry* registry) override;

    const char* url() const { return url_ ? url_->c_str() : nullptr; }
    CEl_Base* target() const { return target_; }

private:
    std::optional<std::string> url_;
    CEl_Base* target_ = nullptr;
};

class CEl_Instance_Material;

// What a material element offers to the material bindings: the bindings that name it. The
// material class proper derives from this.
class CEl_MaterialBase : public CEl_Base {
public:
    explicit CEl_MaterialBase(int32_t typeId = TypeMaterial) : CEl_Base(typeId) {}
    const std::vector<CEl_Instance_Material*>& bindings() const { return bindings_; }
    // Appends a binding once (resolve may run twice).
    void addBinding(CEl_Instance_Material* binding);

private:
    std::vector<CEl_Instance_Material*> bindings_;
    std::unordered_set<const CEl_Instance_Material*> known_;  // membership only, never iterated
};

// instance_material: `target` and `symbol`; resolve links the target (id, name or sid among
// all elements) when it is a material and registers itself with that material.
class CEl_Instance_Material : public CEl_Base {
public:
    CEl_Instance_Material() : CEl_Base(TypeInstanceMaterial) {}
    bool setAttribute(const char* name, const char* value) override;
    // Accepts bind_vertex_input (kept) and bind (accepted, not kept).
    bool addChild(CEl_Base* child) override;
    bool resolve(CElementRegistry* registry) override;

    const char* target() const { return target_ ? target_->c_str() : nullptr; }
    const char* symbol() const { return symbol_ ? symbol_->c_str() : nullptr; }
    CEl_MaterialBase* material() const { return material_; }

private:
    std::optional<std::string> target_;
    std::optional<std::string> symbol_;
    CEl_MaterialBase* material_ = nullptr;
};

// instance_geometry: its instance_material bindings in document order.
class CEl_Instance_Geometry : public CEl_Instance {
public:
    CEl_Instance_Geometry() : CEl_Instance(TypeInstanceGeometry) {}
    bool addChild(CEl_Base* child) override;
    const std::vector<CEl_Instance_Material*>& bindings() const { return bindings_; }

private:
    std::vector<CEl_Instance_Material*> bindings_;
};

// instance_controller: bindings, skeleton URLs and, after resolve, the nodes they name (null
// entries for URLs that name nothing).
class CEl_Instance_Controller : public CEl_Instance {
public:
    CEl_Instance_Controller() : CEl_Instance(TypeInstanceController) {}
    bool addChild(CEl_Base* child) override;
    bool resolve(CElementRegistry* registry) override;
    const std::vector<CEl_Instance_Material*>& bindings() const { return bindings_; }
    const std::vector<std::string>& skeletonUrls() const { return skeletonUrls_; }
    const std::vector<CEl_Base*>& skeletonNodes() const { return skeletonNodes_; }

private:
    std::vector<CEl_Instance_Material*> bindings_;
    std::vector<std::string> skeletonUrls_;
    std::vector<CEl_Base*> skeletonNodes_;
};

// scene: keeps its (last) instance_visual_scene and refuses other children.
class CEl_Scene : public CEl_Base {
public:
    CEl_Scene() : CEl_Base(TypeScene) {}
    bool addChild(CEl_Base* child) override;
    CEl_Instance* instanceVisualScene() const { return instance_; }
    // The visual scene to convert: the instance's resolved target, or null.
    CEl_Base* visualScene() const;

private:
    CEl_Instance* instance_ = nullptr;
};

enum NodeKind : int32_t {
    NodePlain = 1,
    NodeGeometry = 2,
    NodeController = 3,
    NodeJoint = 4,
    NodeLight = 5,
    NodeCamera = 6,
    NodeInstanceNode = 7,
};

class CEl_Node : public CEl_Base {
public:
    // `parentNode` is the enclosing node (null at the top of a scene or library);
    // `containerKind` 2 inside a visual scene, 29 inside library_nodes.
    CEl_Node(CEl_Node* parentNode, int32_t containerKind);

    // base attributes and `type` ("NODE" / "JOINT", case ignored).
    bool setAttribute(const char* name, const char* value) override;
    // node children, transforms (validated by value count) and instances; refuses the rest.
    bool addChild(CEl_Base* child) override;

    // The product of the transform elements in document order.
    const zum::Matrix& localMatrix() const { return local_; }
    // local x parent's world, up to the outermost node.
    zum::Matrix worldMatrix() const;
    // Camera and light nodes look down their own -Z.
    bool viewsAlongZ() const { return kind_ == NodeCamera || kind_ == NodeLight; }

    int32_t isJoint() const { return isJoint_; }
    int32_t kind() const { return kind_; }
    int32_t containerKind() const { return containerKind_; }
    CEl_Base* instance() const { return instance_; }
    CEl_Node* parentNode() const { return parentNode_; }
    const std::vector<CEl_Node*>& childNodes() const { return childNodes_; }
    // The transform elements as written, with their sids.
    const std::vector<TransformElement>& transformElements() const { return elements_; }

private:
    bool addTransform(TransformElementKind kind, const CEl_Base& child);

    int32_t isJoint_ = 0;
    int32_t kind_ = NodePlain;
    int32_t containerKind_;
    zum::Matrix local_;
    CEl_Base* instance_ = nullptr;
    CEl_Node* parentNode_;
    std::vector<TransformElement> elements_;
    std::vector<CEl_Node*> childNodes_;
};

// A node record's transform from a node's local matrix: decomposed (affine polar
// decomposition) into translation, rotation and scale, converted to the output's Y-up axes
// (Z up: (x, y, z) -> (x, z, -y); X up: (x, y, z) -> (-y, x, z)), and the matrix rebuilt as
// scale, then rotation, then translation. `viewsAlongZ` (cameras and lights) turns the node's
// own axes with the document's, so that it still looks down its -Z afterwards.
CTransformDescription nodeRecordTransform(const zum::Matrix& local, int32_t upAxisState, bool viewsAlongZ = false);
// A node's world matrix in the scene: for a node inside a node library, its chain up to the
// library node an instance_node brings into the scene (as `records` knows it), then that
// instancing node's world (the library chain alone when no instance does).
zum::Matrix sceneWorldMatrix(const CEl_Node& node, const SceneRecords& records);

// The local matrix a node's record stands for, given the node's own local matrix: a node
// that instances a library node also carries that node's own transform, applied first.
zum::Matrix recordLocalMatrix(const CEl_Node& node, const zum::Matrix& ownLocal);

// What a record's translation, rotation and scale leave out of the node's local matrix (a
// shear, from a skew or a general matrix), in the output's axes, to apply to the node's own
// vertices first; nullopt when the record holds the whole matrix.
std::optional<zum::Matrix> recordLeftOver(const zum::Matrix& local, const CTransformDescription& record,
                                          int32_t upAxisState);
// Applies a left-over matrix to a mesh: positions as points, normals by its inverse transpose.
void applyLeftOver(CMeshDescription& mesh, const zum::Matrix& leftOver);
