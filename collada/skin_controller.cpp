#include "collada/controller.h"
#include "collada/controller_extraction.h"

#include <cmath>

#include "app/diagnostics.h"
#include "collada/text_parse.h"

bool CEl_Controller::addChild(CEl_Base* child) {
    if (!child) return false;
    // A controller is one skin or one morph: the last child decides.
    if (child->typeId() == TypeSkin) {
        skin_ = static_cast<CEl_Skin*>(child);
        morph_ = nullptr;
        return true;
    }
    if (child->typeId() == TypeMorph) {
        morph_ = static_cast<CEl_Morph*>(child);
        skin_ = nullptr;
        return true;
    }
    return false;
}

namespace {

// Resolves an input, its source's accessor, and returns the accessor's array (or null).
// The skin resolves before its inputs do (parents come first), so it resolves them itself.
CEl_Base* resolveInputArray(CEl_Input* input, CElementRegistry* registry) {
    if (!input || !registry) return nullptr;
    input->resolve(registry);
    CEl_Accessor* accessor = input->accessor();
    if (!accessor) return nullptr;
    accessor->resolve(registry);
    return accessor->array();
}

bool isNameArray(const CEl_Base* array) {
    return array && (array->typeId() == TypeNameArray || array->typeId() == TypeIdrefArray);
}

}  // namespace

// --- vertex_weights ---------------------------------------------------------------------------

bool CEl_Vertex_Weights::setAttribute(const char* name, const char* value) {
    if (CEl_Base::setAttribute(name, value)) return true;
    if (name && value && equalsNoCase(name, "count")) {
        count_ = parseLeadingInt(value);
        return true;
    }
    return false;
}

bool CEl_Vertex_Weights::addChild(CEl_Base* child) {
    if (!child) return false;
    switch (child->typeId()) {
        case TypeInput: {
            auto* input = static_cast<CEl_Input*>(child);
            ++inputCount_;
            if (input->semantic() == SemanticJoint) jointInput_ = input;
            if (input->semantic() == SemanticWeight) weightInput_ = input;
            return true;
        }
        case TypeSource: return true;
        case TypeVCount: vcount_ = takeIndexList(*child); return true;
        case TypeV: v_ = takeIndexList(*child); return true;
        default: return false;
    }
}

bool CEl_Vertex_Weights::resolve(CElementRegistry* registry) {
    if (!registry) return false;
    starts_.clear();
    int64_t sum = 0;
    bool fits = true;
    for (int32_t n : vcount_) {
        if (n < 0) fits = false;
        starts_.push_back(sum);
        sum += static_cast<int64_t>(n) * inputCount_;
        if (sum > static_cast<int64_t>(v_.size())) fits = false;
        if (!fits) break;
    }
    if (!fits) starts_.clear();

    CEl_Base* weights = resolveInputArray(weightInput_, registry);
    weights_ = (weights && weights->typeId() == TypeFloatArray) ? static_cast<const CEl_Float_Array*>(weights) : nullptr;
    CEl_Base* joints = resolveInputArray(jointInput_, registry);
    jointNameCount_ = isNameArray(joints) ? static_cast<CEl_Array*>(joints)->presentCount() : 0;
    return weights_ != nullptr && isNameArray(joints);
}

float CEl_Vertex_Weights::weight(int64_t index) const {
    return weights_ ? weights_->value(index) : 0.0f;  // beyond the array reads 0
}

bool CEl_Vertex_Weights::influencesOf(int32_t positionIndex, std::vector<Influence>& kept,
                                      Diagnostics& diagnostics) const {
    kept.clear();
    if (positionIndex < 0 || static_cast<size_t>(positionIndex) >= vcount_.size()) return false;
    if (!weights_ || starts_.size() != vcount_.size() || v_.empty() || !jointInput_) return false;

    const int32_t n = vcount_[static_cast<size_t>(positionIndex)];
    const int64_t start = starts_[static_cast<size_t>(positionIndex)];
    const int32_t jointOffset = jointInput_->offset();
    const int32_t weightOffset = weightInput_ ? weightInput_->offset() : 0;
    auto vAt = [&](int64_t at) -> int64_t {
        return (at >= 0 && at < static_cast<int64_t>(v_.size())) ? v_[static_cast<size_t>(at)] : -1;
    };
    for (int32_t k = 0; k < n; ++k) {
        const int64_t at = start + static_cast<int64_t>(k) * inputCount_;
        const Influence influence{vAt(at + jointOffset), weight(vAt(at + weightOffset))};
        if (kept.size() < 4) {
            kept.push_back(influence);
            continue;
        }
        // Beyond four: the last of slots 1..3 lighter than this one (slot 0 when none) gives
        // way if it is lighter.
        size_t slot = 0;
        for (size_t s = 1; s < 4; ++s) {
            if (kept[s].weight < influence.weight) slot = s;
        }
        if (kept[slot].weight < influence.weight) kept[slot] = influence;
    }
    if (n > 4) diagnostics.warnOnce(kWarnTooManyBoneInfluences);

    float sum = 0;
    for (const Influence& influence : kept) sum += influence.weight;
    if (sum >= 0.00001f) {
        const float scale = 1.0f / sum;
        for (Influence& influence : kept) influence.weight *= scale;
        // Rescaling weights that already sum to one changes nothing worth a warning.
        if (std::fabs(sum - 1.0f) > 0.00001f) diagnostics.warnOnce(kWarnRescaledBoneWeights);
    }
    return true;
}

// --- skin -------------------------------------------------------------------------------------

bool CEl_Skin::setAttribute(const char* name, const char* value) {
    if (CEl_Base::setAttribute(name, value)) return true;
    if (name && value && equalsNoCase(name, "source")) {
        source_ = value;
        return true;
    }
    return false;
}

bool CEl_Skin::addChild(CEl_Base* child) {
    if (!child) return false;
    switch (child->typeId()) {
        case TypeInput: {
            auto* input = static_cast<CEl_Input*>(child);
            if (input->semantic() == SemanticInvBindMatrix) inverseBindInput_ = input;
            if (input->semantic() == SemanticJoint) jointInput_ = input;
            return true;
        }
        case TypeSource: return true;
        case TypeBindShapeMatrix: {
            const std::vector<float> values = parseFloatList(child->getText());
            if (values.size() != 16) return false;
            bindShapeMatrix_ = matrixFromColladaValues(values.data());
            return true;
        }
        case TypeVertexWeights: vertexWeights_ = static_cast<CEl_Vertex_Weights*>(child); return true;
        default: return false;
    }
}

bool CEl_Skin::resolve(CElementRegistry* registry) {
    if (!registry) return false;
    const MeshSource base = resolveMeshSource(source(), *registry);
    geometry_ = base.element && base.element->typeId() == TypeGeometry ? base.element : nullptr;
    sourceIsMorph_ = geometry_ && base.throughMorph;

    inverseBindMatrices_.clear();
    const CEl_Base* matrices = resolveInputArray(inverseBindInput_, registry);
    if (matrices && matrices->typeId() == TypeFloatArray) {
        // Sized by the values present, so a count attribute cannot make us allocate for
        // matrices the file does not hold.
        const int32_t values = static_cast<const CEl_Float_Array*>(matrices)->presentCount();
        if (values % 16 == 0) {
            for (int32_t start = 0; start < values; start += 16) {
                inverseBindMatrices_.push_back(readMatrix(matrices, start).value_or(zum::matrixIdentity()));
            }
        }
    }

    jointNodes_.clear();
    jointNames_.clear();
    jointCount_ = 0;
    const CEl_Base* joints = resolveInputArray(jointInput_, registry);
    if (!isNameArray(joints)) return false;
    const auto* names = static_cast<const CEl_Name_Array*>(joints);
    const int32_t count = names->presentCount();
    if (count != static_cast<int32_t>(inverseBindMatrices_.size())) return false;
    jointCount_ = count;
    jointsBySid_ = joints->typeId() == TypeNameArray;
    for (int32_t i = 0; i < count; ++i) {
        const char* name = names->item(i);
        jointNames_.emplace_back(name ? name : "");
        CEl_Base* found = nullptr;
        if (joints->typeId() == TypeNameArray) {
            found = registry->find(name, MatchSid, TypeNode);
            if (!found) found = registry->find(name, MatchId, TypeNode);
        } else {
            found = registry->find(name, MatchId, TypeNode);
        }
        jointNodes_.push_back(static_cast<CEl_Node*>(found));
    }
    return true;
}

namespace {

// The first node under `root` (itself included, depth first in document order) whose sid is
// `sid`, or null.
CEl_Node* findBySidUnder(CEl_Node* root, const std::string& sid) {
    std::vector<CEl_Node*> pending{root};
    while (!pending.empty()) {
        CEl_Node* node = pending.back();
        pending.pop_back();
        if (!node) continue;
        if (node->getSid() && sid == node->getSid()) return node;
        const auto& children = node->childNodes();
        for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
    }
    return nullptr;
}

// The joints of one instance: sids are looked for under the instance's skeleton roots first,
// as the document means them; the skin's own lookup across the document stands in otherwise.
std::vector<CEl_Node*> instanceJoints(const CEl_Skin& skin, const CEl_Instance_Controller& instance) {
    std::vector<CEl_Node*> joints = skin.jointNodes();
    if (!skin.jointsBySid()) return joints;
    for (size_t i = 0; i < joints.size() && i < skin.jointNames().size(); ++i) {
        for (CEl_Base* root : instance.skeletonNodes()) {
            if (!root || root->typeId() != TypeNode) continue;
            if (CEl_Node* found = findBySidUnder(static_cast<CEl_Node*>(root), skin.jointNames()[i])) {
                joints[i] = found;
                break;
            }
        }
    }
    return joints;
}

// The skin data of one skinned extraction: each corner's position and normal moved to the bind
// pose by its influences' skinning matrices, and the influences turned into bones (the joints'
// records).
class JointSkin : public SkinVertexSource {
public:
    struct Joint {
        bool present = false;  // a node answers to the joint's name
        int32_t bone = -1;     // its record, or its library bone code
        zum::Matrix skinning = zum::matrixIdentity();
    };
    JointSkin(const CEl_Vertex_Weights& weights, std::vector<Joint> joints)
        : weights_(weights), joints_(std::move(joints)) {}

    bool skinVertex(int32_t positionIndex, PrimitiveVertex& corner, std::vector<std::vector<CBoneInfluence>>& vertices,
                    Diagnostics& diagnostics) override {
        if (!corner.hasPosition && !corner.hasNormal) return false;
        if (!weights_.influencesOf(positionIndex, kept_, diagnostics)) return false;
        std::vector<CBoneInfluence> list;
        std::array<float, 3> position{0, 0, 0};
        std::array<float, 3> normal{0, 0, 0};
        for (const CEl_Vertex_Weights::Influence& influence : kept_) {
            if (influence.joint < 0 || influence.joint >= weights_.jointNameCount() ||
                influence.joint >= static_cast<int64_t>(joints_.size()))
                continue;
            const Joint& joint = joints_[static_cast<size_t>(influence.joint)];
            if (!joint.present) continue;
            const zum::Matrix& s = joint.skinning;
            const float w = influence.weight;
            list.push_back({joint.bone, w});
            const std::array<float, 3>& p = corner.position;
            const std::array<float, 3>& q = corner.normal;
            for (size_t j = 0; j < 3; ++j) {
                position[j] += w * (p[0] * s[j] + p[1] * s[4 + j] + p[2] * s[8 + j] + s[12 + j]);
                normal[j] += w * (q[0] * s[j] + q[1] * s[4 + j] + q[2] * s[8 + j]);
            }
        }
        // Influences of joints that name no node are skipped; the others share the whole weight,
        // so the vertex does not shrink towards the origin. Without any, the vertex has no skin.
        float applied = 0;
        for (const CBoneInfluence& influence : list) applied += influence.weight;
        if (list.empty() || !(applied > 0)) return false;
        for (size_t j = 0; j < 3; ++j) position[j] /= applied;
        if (corner.hasPosition) corner.position = position;
        if (corner.hasNormal) corner.normal = normal;  // normalised later by the extraction
        vertices.push_back(std::move(list));
        return true;
    }

private:
    const CEl_Vertex_Weights& weights_;
    std::vector<Joint> joints_;
    std::vector<CEl_Vertex_Weights::Influence> kept_;  // scratch, reused for every corner
};

}  // namespace

bool extractSkinnedMesh(CEl_Skin& skin, const CEl_Instance_Controller& instance, CEl_Node& node,
                        int32_t recordIndex, std::vector<CNodeDescription>& records, MeshExtractionContext& context) {
    if (!skin.geometry() || skin.geometry()->typeId() != TypeGeometry) return false;
    if (skin.jointCount() == 0 || skin.jointNodes().empty()) return false;
    CEl_Vertex_Weights* weights = skin.vertexWeights();
    if (!weights || weights->jointNameCount() != skin.jointCount()) return false;

    // The skin places vertices in the world (v' = sum of w . BSM . IBM . joint world); the mesh
    // record hangs under the instancing node, so the vertices are stored relative to it. A node
    // of a node library has a world only through each copy: its vertices stay in the world and
    // every copy is moved back from its own place when it is made.
    zum::Matrix toNode = zum::matrixIdentity();
    if (node.containerKind() != TypeLibraryNodes) zum::matrixInverse(toNode, node.worldMatrix());
    const std::vector<CEl_Node*> nodes = instanceJoints(skin, instance);
    const SceneRecords& placed = context.records;
    std::vector<JointSkin::Joint> joints(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (!nodes[i]) continue;
        joints[i].present = true;
        // A joint of a node library reaches the scene through the instances of its library node.
        const int32_t record = placed.nodeRecord(*nodes[i]);
        const bool inLibrary = nodes[i]->containerKind() == TypeLibraryNodes && record >= 0;
        joints[i].bone = inLibrary ? libraryBoneCode(record) : record;
        if (i >= skin.inverseBindMatrices().size()) continue;
        zum::Matrix m = zum::matrixMultiply(skin.bindShapeMatrix(), skin.inverseBindMatrices()[i]);
        m = zum::matrixMultiply(m, sceneWorldMatrix(*nodes[i], placed));
        joints[i].skinning = zum::matrixMultiply(m, toNode);
    }
    JointSkin jointSkin(*weights, std::move(joints));
    const bool extracted = extractMesh(*static_cast<CEl_Geometry*>(skin.geometry()), recordIndex, records,
                                       context.records.subMeshRecords(node), instance.bindings(), &jointSkin, context);
    return extracted;
}
