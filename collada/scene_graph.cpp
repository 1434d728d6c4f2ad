#include "collada/scene_graph.h"

#include <algorithm>
#include <string_view>

#include "collada/data_source.h"
#include "collada/text_parse.h"

bool CEl_UpAxis::setText(const char* text) {
    CEl_Base::setText(text);
    // Exporters sometimes pad the keyword with blanks; compare the first token.
    std::string keyword;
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

bool CEl_Instance::resolve(CElementRegistry* registry) {
    if (!registry) return false;
    const int32_t list = instanceTargetList(typeId());
    target_ = list < 0 ? nullptr : registry->find(url(), MatchAny, list);
    return target_ != nullptr;
}

void CEl_MaterialBase::addBinding(CEl_Instance_Material* binding) {
    if (!binding) return;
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
    material_ = nullptr;
    if (!registry) return false;
    CEl_Base* found = registry->find(target(), MatchAny, ListAllElements);
    if (!found || found->typeId() != TypeMaterial) return false;
    material_ = static_cast<CEl_MaterialBase*>(found);
    material_->addBinding(this);
    return true;
}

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
        skeletonUrls_.emplace_back(child->getText() ? child->getText() : "");
        return true;
    }
    return false;
}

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

CEl_Base* CEl_Scene::visualScene() const {
    if (!instance_) return nullptr;
    CEl_Base* target = instance_->target();
    return (target && target->typeId() == TypeVisualScene) ? target : nullptr;
}

// --- Nodes ------------------------------------------------------------------------------------

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

// The extra quarter turn that cameras and lights get in Y-up documents.
zum::Matrix cameraLightCorrection() { return zum::matrixRotationAxis({1, 0, 0}, 90.0f * kDegreesToRadians); }

}  // namespace

CEl_Node::CEl_Node(CEl_Node* parentNode, int32_t containerKind, const CEl_Collada* document)
    : CEl_Base(TypeNode),
      containerKind_(containerKind),
      local_(zum::matrixIdentity()),
      parentNode_(parentNode),
      inverseBindMatrix_(zum::matrixIdentity()),
      bindShapeMatrix_(zum::matrixIdentity()),
      document_(document) {}

bool CEl_Node::setAttribute(const char* name, const char* value) {
    if (CEl_Base::setAttribute(name, value)) return true;
    if (!name || !value || !equalsNoCase(name, "type")) return false;
    if (equalsNoCase(value, "NODE")) {
        isJoint_ = 0;
    } else if (equalsNoCase(value, "JOINT")) {
        isJoint_ = 1;
        kind_ = NodeJoint;
    } else {
        return false;
    }
    return true;
}

void CEl_Node::addTransform(const zum::Matrix& m, int32_t kind) {
    local_ = zum::matrixMultiply(m, local_);
    transforms_.push_back({m, kind});
}

std::vector<NodeTransform> CEl_Node::transforms() const {
    // A rotation joining a run goes before the first entry of a greater kind, which is what a
    // stable sort of each run by kind gives (without quadratic insertion on long runs).
    std::vector<NodeTransform> list = transforms_;
    auto isRotation = [](const NodeTransform& t) { return t.kind >= TransformRotateX; };
    for (auto run = list.begin(); run != list.end();) {
        if (!isRotation(*run)) {
            ++run;
            continue;
        }
        auto end = std::find_if_not(run, list.end(), isRotation);
        std::stable_sort(run, end, [](const NodeTransform& a, const NodeTransform& b) { return a.kind < b.kind; });
        run = end;
    }
    return list;
}

bool CEl_Node::addChild(CEl_Base* child) {
    if (!child) return false;
    const int32_t type = child->typeId();
    switch (type) {
        case TypeNode:
            childNodes_.push_back(static_cast<CEl_Node*>(child));
            return true;
        case TypeRotate: {
            const std::vector<float> v = parseFloatList(child->getText());
            if (v.size() < 4) return false;
            float angle = v[3];
            if (angle == 0.0f) return true;
            // Joints of Y-up documents turn the other way.
            const CEl_Asset* asset = document_ ? document_->asset() : nullptr;
            if (kind_ == NodeJoint && asset && asset->upAxis() == 1) angle = -angle;
            int32_t kind = TransformRotateOther;
            if (v[0] == 1 && v[1] == 0 && v[2] == 0) kind = TransformRotateX;
            if (v[0] == 0 && v[1] == 1 && v[2] == 0) kind = TransformRotateY;
            if (v[0] == 0 && v[1] == 0 && v[2] == 1) kind = TransformRotateZ;
            addTransform(zum::matrixRotationAxis({v[0], v[1], v[2]}, angle * kDegreesToRadians), kind);
            return true;
        }
        case TypeTranslate: {
            const std::vector<float> v = parseFloatList(child->getText());
            if (v.size() != 3) return false;
            addTransform(zum::matrixTranslation(v[0], v[1], v[2]), TransformTranslate);
            return true;
        }
        case TypeScale: {
            const std::vector<float> v = parseFloatList(child->getText());
            if (v.size() != 3) return false;
            addTransform(zum::matrixScaling(v[0], v[1], v[2]), TransformScale);
            return true;
        }
        case TypeMatrix: {
            const std::vector<float> v = parseFloatList(child->getText());
            if (v.size() != 16) return false;
            addTransform(rebuildMatrix(matrixFromColladaValues(v.data())), TransformMatrix);
            return true;
        }
        case TypeLookAt: {
            const std::vector<float> v = parseFloatList(child->getText());
            if (v.size() != 9) return false;
            addTransform(zum::matrixLookAt({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, {v[6], v[7], v[8]}),
                         TransformLookAt);
            return true;
        }
        case TypeInstanceCamera: kind_ = NodeCamera; break;
        case TypeInstanceController: kind_ = NodeController; break;
        case TypeInstanceGeometry: kind_ = NodeGeometry; break;
        case TypeInstanceLight: kind_ = NodeLight; break;
        case TypeInstanceNode: kind_ = NodeInstanceNode; break;
        default: return false;
    }
    instance_ = child;
    return true;
}

zum::Matrix CEl_Node::localMatrix(bool documentOrder, int32_t upAxisState) const {
    if (documentOrder) return local_;
    const bool corrected = (kind_ == NodeCamera || kind_ == NodeLight) && upAxisState == 1;
    bool correctionApplied = !corrected;
    zum::Matrix m = zum::matrixIdentity();
    for (const NodeTransform& t : transforms()) {
        if (!correctionApplied && t.kind >= TransformRotateX) {
            m = zum::matrixMultiply(cameraLightCorrection(), m);
            correctionApplied = true;
        }
        m = zum::matrixMultiply(t.matrix, m);
    }
    if (!correctionApplied) m = zum::matrixMultiply(cameraLightCorrection(), m);
    return m;
}

zum::Matrix CEl_Node::worldMatrix(bool documentOrder, int32_t upAxisState) const {
    zum::Matrix world = localMatrix(documentOrder, upAxisState);
    // Iterative walk up the parents: the chain is as deep as the document's nesting.
    for (const CEl_Node* parent = parentNode_; parent; parent = parent->parentNode_) {
        world = zum::matrixMultiply(world, parent->localMatrix(documentOrder, upAxisState));
    }
    return world;
}

// --- Transform rebuilds -----------------------------------------------------------------------

zum::Matrix rebuildMatrix(const zum::Matrix& m) {
    // Keeping the decomposed quaternion reproduces the rotation exactly, which an Euler-angle
    // round trip would only approximate; shear and stretch rotation are dropped either way.
    const zum::AffineParts parts = zum::decomposeAffine(m);
    zum::Matrix out = zum::matrixScaling(parts.scale.x, parts.scale.y, parts.scale.z);
    out = zum::matrixMultiply(out, zum::quaternionToMatrix(parts.rotation));
    return zum::matrixMultiply(
        out, zum::matrixTranslation(parts.translation.x, parts.translation.y, parts.translation.z));
}

CTransformDescription nodeRecordTransform(const zum::Matrix& local, int32_t upAxisState) {
    const zum::AffineParts parts = zum::decomposeAffine(local);
    CTransformDescription t;
    t.translation = {parts.translation.x, parts.translation.y, parts.translation.z};
    t.rotation = {parts.rotation.x, parts.rotation.y, parts.rotation.z, parts.rotation.w};
    t.scale = {parts.scale.x, parts.scale.y, parts.scale.z};
    if (upAxisState == 2) {
        t.translation = {t.translation[0], t.translation[2], -t.translation[1]};
        t.rotation = {t.rotation[0], t.rotation[2], -t.rotation[1], t.rotation[3]};
        t.scale = {t.scale[0], t.scale[2], t.scale[1]};
    }
    zum::Matrix m = zum::matrixScaling(t.scale[0], t.scale[1], t.scale[2]);
    m = zum::matrixMultiply(m, zum::quaternionToMatrix({t.rotation[0], t.rotation[1], t.rotation[2], t.rotation[3]}));
    t.matrix = zum::matrixMultiply(m, zum::matrixTranslation(t.translation[0], t.translation[1], t.translation[2]));
    return t;
}
