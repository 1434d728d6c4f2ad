/*
 * Turns parsed COLLADA elements into a linked node hierarchy and supplies the matrix math that
 * places its nodes in the output. While the document is read, setAttribute, setText and addChild
 * store values and return false for what an element does not take. A later resolve pass looks up
 * urls in the element registry, so targets, materials and skeleton nodes are null before it. Each
 * node folds its transform elements into one local matrix, from which the functions at the end
 * derive record transforms, left-over shear and world matrices. Matrices act on row vectors
 * throughout: in a product, the left factor is applied first.
 */
#include "collada/scene_graph.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "collada/data_source.h"
#include "collada/text_parse.h"

bool CEl_UpAxis::setText(const char* text) {
    CEl_Base::setText(text);
    // Exporters sometimes pad the keyword with blanks; compare the first token.
    std::string keyword;
    // The callback runs for every token, so the empty test is what keeps the first one: " Z_UP x"
    // gives "Z_UP". Blank text leaves the keyword empty, matches nothing and returns false.
    forEachToken(text, [&](std::string_view token) {
        if (keyword.empty()) keyword = std::string(token);
    });
    if (equalsNoCase(keyword.c_str(), "X_UP")) {
        upAxis_ = 0;
    } else if (equalsNoCase(keyword.c_str(), "Y_UP")) {
        upAxis_ = 1;
    } else if (equalsNoCase(keyword.c_str(), "Z_UP")) {
        upAxis_ = 2;
    } else {
        return false;
    }
    return true;
}

// The value is copied here, not read later, so the up_axis child must have its text before it is
// added.
bool CEl_Asset::addChild(CEl_Base* child) {
    if (!child || child->typeId() != TypeUpAxis) return false;
    upAxis_ = static_cast<CEl_UpAxis*>(child)->upAxis();
    appendChild(child);
    return true;
}

// --- Instances --------------------------------------------------------------------------------

namespace {

// The registry list an instance's url is looked up in.
int32_t instanceTargetList(int32_t instanceType) {
    // The result doubles as the type the target is expected to have. -1 stands for an instance
    // kind without a list, and resolve then does no lookup.
    switch (instanceType) {
        case TypeInstanceCamera: return TypeCamera;
        case TypeInstanceController: return TypeController;
        case TypeInstanceGeometry: return TypeGeometry;
        case TypeInstanceLight: return TypeLight;
        case TypeInstanceNode: return TypeNode;
        case TypeInstanceEffect: return TypeEffect;
        case TypeInstanceVisualScene: return TypeVisualScene;
        default: return -1;
    }
}

}  // namespace

bool CEl_Instance::setAttribute(const char* name, const char* value) {
    if (CEl_Base::setAttribute(name, value)) return true;
    if (name && value && equalsNoCase(name, "url")) {
        url_ = value;
        return true;
    }
    return false;
}

bool CEl_Instance::addChild(CEl_Base* child) {
    if (!child) return false;
    if (typeId() == TypeInstanceCamera) return false;
    // An effect instance keeps only its per-material parameter overrides.
    if (typeId() == TypeInstanceEffect && child->typeId() != TypeSetParam) return false;
    appendChild(child);
    return true;
}

// A failed lookup clears the target of an earlier run, so target() does not keep a stale element.
// A null registry returns before that and leaves the target as it was.
bool CEl_Instance::resolve(CElementRegistry* registry) {
    if (!registry) return false;
    const int32_t list = instanceTargetList(typeId());
    target_ = list < 0 ? nullptr : registry->find(url(), MatchAny, list);
    return target_ != nullptr;
}

void CEl_MaterialBase::addBinding(CEl_Instance_Material* binding) {
    if (!binding) return;
    // The set only answers whether the binding is new; the vector keeps the order of registration,
    // which a walk over the unordered set would not give.
    if (known_.insert(binding).second) bindings_.push_back(binding);
}

bool CEl_Instance_Material::setAttribute(const char* name, const char* value) {
    if (CEl_Base::setAttribute(name, value)) return true;
    if (!name || !value) return false;
    if (equalsNoCase(name, "target")) {
        target_ = value;
    } else if (equalsNoCase(name, "symbol")) {
        symbol_ = value;
    } else {
        return false;
    }
    return true;
}

bool CEl_Instance_Material::addChild(CEl_Base* child) {
    if (!child) return false;
    if (child->typeId() == TypeBindVertexInput) {
        appendChild(child);
        return true;
    }
    return child->typeId() == TypeBind;
}

bool CEl_Instance_Material::resolve(CElementRegistry* registry) {
    // Cleared first, so that every failing return below leaves the binding without a material.
    material_ = nullptr;
    if (!registry) return false;
    CEl_Base* found = registry->find(target(), MatchAny, ListAllElements);
    // The search covers all elements, so the name may belong to something else; the type must be
    // checked before the cast.
    if (!found || found->typeId() != TypeMaterial) return false;
    material_ = static_cast<CEl_MaterialBase*>(found);
    material_->addBinding(this);
    return true;
}

// Bindings go only into the typed list, not into the generic child list that
// CEl_Instance::addChild fills.
bool CEl_Instance_Geometry::addChild(CEl_Base* child) {
    if (!child || child->typeId() != TypeInstanceMaterial) return false;
    bindings_.push_back(static_cast<CEl_Instance_Material*>(child));
    return true;
}

bool CEl_Instance_Controller::addChild(CEl_Base* child) {
    if (!child) return false;
    if (child->typeId() == TypeInstanceMaterial) {
        bindings_.push_back(static_cast<CEl_Instance_Material*>(child));
        return true;
    }
    if (child->typeId() == TypeSkeleton) {
        // A skeleton without text still adds an empty entry, so each skeleton child keeps its
        // position in the list.
        skeletonUrls_.emplace_back(child->getText() ? child->getText() : "");
        return true;
    }
    return false;
}

// Rebuilds the node list from scratch, so a second run does not double it. Entry i belongs to
// skeletonUrls_[i], null included. The return value speaks for the controller url alone: skeletons
// that were not found do not turn it false.
bool CEl_Instance_Controller::resolve(CElementRegistry* registry) {
    bool resolved = CEl_Instance::resolve(registry);
    skeletonNodes_.clear();
    if (!registry) return false;
    for (const std::string& url : skeletonUrls_) {
        skeletonNodes_.push_back(registry->find(url.c_str(), MatchAny, TypeNode));
    }
    return resolved;
}

bool CEl_Scene::addChild(CEl_Base* child) {
    if (!child || child->typeId() != TypeInstanceVisualScene) return false;
    instance_ = static_cast<CEl_Instance*>(child);
    return true;
}

CEl_Scene* CEl_Collada::scene() const { return static_cast<CEl_Scene*>(scene_); }

CEl_Asset* CEl_Collada::asset() const { return static_cast<CEl_Asset*>(asset_); }

// Translates the element's 0, 1, 2 numbering into the kUpAxis constants that the axis conversion
// compares against. Without a document or an asset the state is 0.
int32_t documentUpAxisState(const CEl_Collada* document) {
    if (!document || !document->asset()) return 0;
    switch (document->asset()->upAxis()) {
        case 0: return kUpAxisX;
        case 1: return kUpAxisY;
        case 2: return kUpAxisZ;
        default: return kUpAxisNone;
    }
}

CEl_Base* CEl_Scene::visualScene() const {
    if (!instance_) return nullptr;
    CEl_Base* target = instance_->target();
    return (target && target->typeId() == TypeVisualScene) ? target : nullptr;
}

// --- Nodes ------------------------------------------------------------------------------------

CEl_Node::CEl_Node(CEl_Node* parentNode, int32_t containerKind)
    : CEl_Base(TypeNode),
      containerKind_(containerKind),
      local_(zum::matrixIdentity()),
      parentNode_(parentNode) {}

bool CEl_Node::setAttribute(const char* name, const char* value) {
    if (CEl_Base::setAttribute(name, value)) return true;
    if (!name || !value || !equalsNoCase(name, "type")) return false;
    if (equalsNoCase(value, "NODE")) {
        isJoint_ = 0;
    } else if (equalsNoCase(value, "JOINT")) {
        // Both fields are set because an instance child added later overwrites kind_; isJoint_
        // still tells that the node is a joint.
        isJoint_ = 1;
        kind_ = NodeJoint;
    } else {
        return false;
    }
    return true;
}

// Validates before it changes anything: an element with the wrong number of values leaves both the
// matrix and the element list untouched.
bool CEl_Node::addTransform(TransformElementKind kind, const CEl_Base& child) {
    TransformElement element{kind, child.getSid() ? child.getSid() : "", parseFloatList(child.getText())};
    const size_t count = transformValueCount(kind);
    // A rotate may carry trailing values; every other element exactly its count.
    if (kind == TransformElementKind::Rotate ? element.values.size() < count : element.values.size() != count)
        return false;
    element.values.resize(count);
    // The new element goes on the left, so the last one written acts on a point first. With
    // translate 5 0 0 followed by scale 2 2 2, the point (1, 0, 0) becomes (2, 0, 0) and then (7,
    // 0, 0).
    local_ = zum::matrixMultiply(transformElementMatrix(element), local_);
    elements_.push_back(std::move(element));
    return true;
}

bool CEl_Node::addChild(CEl_Base* child) {
    if (!child) return false;
    switch (child->typeId()) {
        case TypeNode:
            childNodes_.push_back(static_cast<CEl_Node*>(child));
            return true;
        case TypeRotate: return addTransform(TransformElementKind::Rotate, *child);
        case TypeTranslate: return addTransform(TransformElementKind::Translate, *child);
        case TypeScale: return addTransform(TransformElementKind::Scale, *child);
        case TypeMatrix: return addTransform(TransformElementKind::Matrix, *child);
        case TypeLookAt: return addTransform(TransformElementKind::LookAt, *child);
        case TypeSkew: return addTransform(TransformElementKind::Skew, *child);
        case TypeInstanceCamera: kind_ = NodeCamera; break;
        case TypeInstanceController: kind_ = NodeController; break;
        case TypeInstanceGeometry: kind_ = NodeGeometry; break;
        case TypeInstanceLight: kind_ = NodeLight; break;
        case TypeInstanceNode: kind_ = NodeInstanceNode; break;
        default: return false;
    }
    // A node holds one instance. A further instance child replaces both this pointer and kind_, so
    // the two stay in step.
    instance_ = child;
    return true;
}

// Stops at the outermost node of its own container. For a node in a library this leaves out the
// place of any instance; sceneWorldMatrix adds that.
zum::Matrix CEl_Node::worldMatrix() const {
    zum::Matrix world = local_;
    // Iterative walk up the parents: the chain is as deep as the document's nesting.
    for (const CEl_Node* parent = parentNode_; parent; parent = parent->parentNode_)
        world = zum::matrixMultiply(world, parent->local_);
    return world;
}

// --- Node records -----------------------------------------------------------------------------

namespace {

// Where the document's axes go in the output's Y-up axes, as a row-vector matrix (rows are
// the images of x, y and z).
zum::Matrix outputAxesMatrix(int32_t upAxisState) {
    // Both turns are pure rotations, so the transpose is also the inverse, which recordLeftOver
    // relies on. For Z up, (1, 2, 3) becomes (1, 3, -2); for X up it becomes (-2, 1, 3). Any other
    // state gives the identity.
    zum::Matrix m = zum::matrixIdentity();
    if (upAxisState == kUpAxisZ) {  // (x, y, z) -> (x, z, -y)
        m[5] = 0, m[6] = -1, m[9] = 1, m[10] = 0;
    } else if (upAxisState == kUpAxisX) {  // (x, y, z) -> (-y, x, z)
        m[0] = 0, m[1] = 1, m[4] = -1, m[5] = 0;
    }
    return m;
}

}  // namespace

CTransformDescription nodeRecordTransform(const zum::Matrix& local, int32_t upAxisState, bool viewsAlongZ) {
    // A camera's own axes turn with the document's: its local frame is mapped before the
    // conversion conjugates the whole matrix, so it keeps looking down its -Z.
    const zum::Matrix placed = viewsAlongZ && (upAxisState == kUpAxisZ || upAxisState == kUpAxisX)
                                   ? zum::matrixMultiply(outputAxesMatrix(upAxisState), local)
                                   : local;
    const zum::AffineParts parts = zum::decomposeAffine(placed);
    CTransformDescription t;
    t.translation = toOutputAxes({parts.translation.x, parts.translation.y, parts.translation.z}, upAxisState);
    // The axis change is a rotation without mirroring, so the quaternion's vector part turns like
    // any vector and w stays the same.
    const std::array<float, 3> axis = toOutputAxes({parts.rotation.x, parts.rotation.y, parts.rotation.z}, upAxisState);
    t.rotation = {axis[0], axis[1], axis[2], parts.rotation.w};
    // A scale factor belongs to an axis, not to a direction along it. It moves with its axis but
    // must not take the sign of a turn such as y to -z, hence the separate conversion.
    t.scale = toOutputScale({parts.scale.x, parts.scale.y, parts.scale.z}, upAxisState);
    // Built from the converted parts rather than from the input matrix, so it holds exactly what
    // the parts can express. A shear is missing here, and recordLeftOver finds it by comparison.
    zum::Matrix m = zum::matrixScaling(t.scale[0], t.scale[1], t.scale[2]);
    m = zum::matrixMultiply(m, zum::quaternionToMatrix({t.rotation[0], t.rotation[1], t.rotation[2], t.rotation[3]}));
    t.matrix = zum::matrixMultiply(m, zum::matrixTranslation(t.translation[0], t.translation[1], t.translation[2]));
    return t;
}

// Solves leftOver x record = local in output axes, so vertices moved by the result and then placed
// by the record land where the full matrix puts them. For Z up or X up the record must come from
// nodeRecordTransform without viewsAlongZ, or the extra turn would show up as left over.
std::optional<zum::Matrix> recordLeftOver(const zum::Matrix& local, const CTransformDescription& record,
                                          int32_t upAxisState) {
    const zum::Matrix axes = outputAxesMatrix(upAxisState);
    const zum::Matrix inOutputAxes =
        zum::matrixMultiply(zum::matrixMultiply(zum::matrixTranspose(axes), local), axes);
    zum::Matrix inverse = zum::matrixIdentity();
    // A record with a zero scale has no inverse, so nothing can be split off and the caller gets
    // the same answer as for a complete record.
    if (!zum::matrixInverse(inverse, record.matrix)) return std::nullopt;
    const zum::Matrix leftOver = zum::matrixMultiply(inOutputAxes, inverse);
    // Rounding leaves a few units in the last place; only a real shear is worth moving vertices.
    // A shear lives in the 3x3 part: without one, the translation left over is rounding too.
    const zum::Matrix identity = zum::matrixIdentity();
    // These indices are the 3x3 part, row by row. The translation is not tested, but it is
    // returned with the matrix once one of these entries differs.
    for (size_t i : {0, 1, 2, 4, 5, 6, 8, 9, 10})
        if (std::fabs(leftOver[i] - identity[i]) > 1e-4f) return leftOver;
    return std::nullopt;
}

void applyLeftOver(CMeshDescription& mesh, const zum::Matrix& leftOver) {
    for (std::array<float, 3>& p : mesh.positions) {
        const zum::Vector3 moved = zum::transformPoint({p[0], p[1], p[2]}, leftOver);
        p = {moved.x, moved.y, moved.z};
    }
    zum::Matrix linear = leftOver;
    // Normals are directions, so the translation must not reach them.
    linear[12] = linear[13] = linear[14] = 0;
    zum::Matrix inverse = zum::matrixIdentity();
    // Without an inverse the normals keep their values, although the positions have already moved.
    if (!zum::matrixInverse(inverse, linear)) return;
    // Keeps normals perpendicular under shear. If y also adds 0.5 to x, the edge (0, 1, 0) becomes
    // (0.5, 1, 0) and the normal (1, 0, 0) becomes (1, -0.5, 0) before scaling to unit length;
    // their dot product is still 0.
    const zum::Matrix normalMatrix = zum::matrixTranspose(inverse);
    for (std::array<float, 3>& n : mesh.normals) {
        const zum::Vector3 turned = zum::vectorNormalise(zum::transformPoint({n[0], n[1], n[2]}, normalMatrix));
        n = {turned.x, turned.y, turned.z};
    }
}

zum::Matrix recordLocalMatrix(const CEl_Node& node, const zum::Matrix& ownLocal) {
    if (node.kind() != NodeInstanceNode || !node.instance() || node.instance()->typeId() != TypeInstanceNode)
        return ownLocal;
    const CEl_Base* target = static_cast<const CEl_Instance*>(node.instance())->target();
    if (!target || target->typeId() != TypeNode) return ownLocal;
    const auto* library = static_cast<const CEl_Node*>(target);
    // Only a library target is folded in. A target in the visual scene is copied with its own
    // record under the instance, so its transform would otherwise count twice.
    if (library->containerKind() != TypeLibraryNodes) return ownLocal;
    return zum::matrixMultiply(library->localMatrix(), ownLocal);
}

// Climbs from the node until an ancestor, or the node itself, is known to be placed by an
// instance. For a child C of library node L instanced by N, the result is C's local x L's local x
// N's world.
zum::Matrix sceneWorldMatrix(const CEl_Node& node, const SceneRecords& records) {
    zum::Matrix world = node.localMatrix();
    for (const CEl_Node* at = &node; at; at = at->parentNode()) {
        // The node's own matrix is already the starting value, so the first round only checks for
        // a placement.
        if (at != &node) world = zum::matrixMultiply(world, at->localMatrix());
        if (const CEl_Node* instancing = records.placedUnder(*at))
            return zum::matrixMultiply(world, instancing->worldMatrix());
    }
    return world;
}
