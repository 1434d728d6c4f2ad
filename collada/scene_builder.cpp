/*
 * Turns a parsed document into a flat list of node records that name their parents by index.
 * buildDescription runs its stages in a fixed order: materials, shared mesh groups, plain nodes
 * and joints, node libraries, the visual scene, copies of instanced scene nodes, then bones,
 * camera targets and animations. Library nodes are recorded in library_, a list with its own
 * numbering, and enter description_.nodes as copies. records_ maps elements to their indices and
 * is what later stages look up, so a stage moved forward can find -1 where it needs a record.
 */
#include "collada/scene_builder.h"

#include <string>
#include <unordered_map>

#include "collada/animation.h"
#include "collada/geometry.h"
#include "collada/mesh_extraction.h"
#include "collada/scene_graph.h"
#include "collada/controller_extraction.h"

namespace {

// Bounds for copies of instanced library subtrees: instance_node chains may form cycles or fan
// out exponentially in a hostile document.
constexpr int kMaxInstanceHops = 32;
// 262144, compared with the length of the whole scene list, so the document's own nodes count
// towards it as well as the copies.
constexpr size_t kMaxCopiedRecords = size_t(1) << 18;

// Record lookups give -1 for an element without a record, so this one test covers both a missing
// record and an index past the end.
bool ValidIndex(int32_t index, size_t size) { return index >= 0 && static_cast<size_t>(index) < size; }

// The library node an instance_node node points at, or null.
CEl_Node* InstancedNode(const CEl_Node& node) {
    // dynamic_cast turns a null pointer into null, so a node without an instance and a target that
    // is no node both end as null here.
    if (node.kind() != NodeInstanceNode) return nullptr;
    auto* instance = dynamic_cast<CEl_Instance*>(node.instance());
    return instance ? dynamic_cast<CEl_Node*>(instance->target()) : nullptr;
}

// The index is the record's place in its own list: an element at 7 with neither name nor id
// becomes ZUMNode-7. Only null is passed over, so an empty name is kept.
std::string RecordName(const CEl_Base& element, size_t index) {
    if (const char* name = element.getName()) return name;
    if (const char* id = element.getId()) return id;
    return "ZUMNode-" + std::to_string(index);
}

}  // namespace

std::optional<DescribedScene> describeScene(const CEl_Collada& document, const ExportOptionsRecord& options,
                                            Diagnostics& diagnostics) {
    CSceneBuilder builder;
    // The document pointer cannot be null here, so a false result means that there is no visual
    // scene to describe.
    if (!builder.buildDescription(&document, options, diagnostics)) return std::nullopt;
    return DescribedScene{std::move(builder.description()), builder.decisions()};
}

int32_t CSceneBuilder::buildMaterial(CEl_Base& material) {
    if (hooks_.buildMaterial) {
        const int32_t index = hooks_.buildMaterial(material, description_, profileUses_, *options_);
        records_.setMaterialRecord(material, index);
        return index;
    }
    // Without the material reader: a record with the material's name and default values, so
    // that meshes still find their material by index.
    const char* name = material.getName() ? material.getName() : material.getId();
    // With neither name nor id the material gets no record, and records_ is left without an entry
    // for it.
    if (!name) return -1;
    CMaterialDescription record;
    record.name = name;
    description_.materials.push_back(std::move(record));
    const auto index = static_cast<int32_t>(description_.materials.size() - 1);
    records_.setMaterialRecord(material, index);
    return index;
}

// Makes at most one record for the node itself, in the list its container selects, and reports
// whether it did. Sub-mesh records and copies of instanced nodes may be appended behind it. A node
// that ends without a record still lets its children be visited.
CSceneBuilder::NodeResult CSceneBuilder::buildOneNode(CEl_Node* node, CEl_Node* parentNode) {
    std::vector<CNodeDescription>* list = nullptr;
    if (node->containerKind() == TypeVisualScene) list = &description_.nodes;
    if (node->containerKind() == TypeLibraryNodes) list = &library_;
    if (!list) return {};
    const int32_t parentIndex = parentNode ? records_.nodeRecord(*parentNode) : -1;

    // Plain nodes and joints were recorded as roots by the first pass and come by again when their
    // tree is walked. Only the parent is set then: a joint recorded at 4 with parent -1 and met
    // under record 9 gets parent 9. A parent can therefore have a higher index than its child.
    if (const int32_t index = records_.nodeRecord(*node); index >= 0) {
        if (parentNode && ValidIndex(index, list->size()) && (*list)[index].parentIndex != parentIndex)
            (*list)[index].parentIndex = parentIndex;
        return {index, true, true};
    }

    // The index the record will have once pushed. Nothing may be appended to the list before that,
    // or the index and the place would part.
    const auto e = static_cast<int32_t>(list->size());
    CNodeDescription record;
    CEl_Node* instanced = InstancedNode(*node);
    // A node of a visual scene may be instanced too; its copy is made once every node has its
    // record, so here the instancing node is a plain transform.
    const CEl_Node* sceneTarget =
        instanced && instanced->containerKind() == TypeVisualScene && node->containerKind() == TypeVisualScene
            ? instanced
            : nullptr;
    const int32_t instancedRecord = instanced ? records_.nodeRecord(*instanced) : -1;
    // Only a library node that already has its record can be copied. Any other target is dropped
    // here; one in the visual scene lives on in sceneTarget.
    if (instanced && !(instanced->containerKind() == TypeLibraryNodes && ValidIndex(instancedRecord, library_.size())))
        instanced = nullptr;
    if (instanced) {
        // The copy brings the library record's content along; name, index, parent and transform
        // are replaced below.
        record = library_[static_cast<size_t>(instancedRecord)];
        if (list == &description_.nodes) noteLibraryCopy(instancedRecord, e);
    }
    record.name = RecordName(*node, static_cast<size_t>(e));
    record.index = e;
    record.parentIndex = parentIndex;
    records_.setNodeRecord(*node, e);
    // An instanced library node keeps its own transform under the instancing node's: the record
    // stands for both, and the copied children hang under it as under the library node.
    const zum::Matrix local = instanced ? recordLocalMatrix(*node, node->localMatrix()) : node->localMatrix();
    // placeLibrarySkin reads this transform from the record, so it has to be set before the skin
    // is placed.
    record.transform = nodeRecordTransform(local, upAxis_, node->viewsAlongZ());
    // A skin in a node library is stored in the world; this copy of it is moved back from its place.
    if (instanced && instanced->kind() == NodeController && list == &description_.nodes)
        placeLibrarySkin(record, worldOfRecord(parentIndex) );

    const SceneBuilderHooks& hooks = hooks_;
    bool made = false;
    switch (node->kind()) {
        case NodePlain:
            record.kind = NodeRecordTransform;
            list->push_back(std::move(record));
            made = true;
            break;
        case NodeJoint:
            record.kind = NodeRecordJoint;
            list->push_back(std::move(record));
            made = true;
            break;
        case NodeGeometry: {
            // The record is pushed before the mesh is extracted, because extraction works on the
            // list through index e. From here on the local record is moved from and must not be
            // read.
            list->push_back(std::move(record));
            made = true;
            auto* instance = dynamic_cast<CEl_Instance_Geometry*>(node->instance());
            auto* geometry = instance ? dynamic_cast<CEl_Geometry*>(instance->target()) : nullptr;
            if (geometry) {
                // Makes room up front so that appended sub-mesh records need not move the list:
                // with 10 records and 3 primitives it reserves 13.
                if (geometry->primitiveCount() > 1) list->reserve(list->size() + size_t(geometry->primitiveCount()));
                MeshExtractionContext context = extractionContext();
                context.extracted = &extracted_;  // made for the nodes that instance a geometry
                extractMesh(*geometry, e, *list, records_.subMeshRecords(*node), instance->bindings(), nullptr, context);
            }
            break;
        }
        case NodeController:
            list->push_back(std::move(record));
            made = true;
            if (node->instance()) {
                MeshExtractionContext context = extractionContext();
                if (hooks.extractControllerMesh)
                    hooks.extractControllerMesh(*node->instance(), *node, e, *list, context);
                else
                    extractControllerMesh(*node->instance(), *node, e, *list, context);
            }
            break;
        case NodeLight: {
            record.kind = NodeRecordLight;
            auto* instance = dynamic_cast<CEl_Instance*>(node->instance());
            CEl_Base* light = instance ? instance->target() : nullptr;
            // The hook runs before the push. With no target, no hook or a false result the node
            // stays without a record and its children hang under its parent.
            if (light && hooks.fillLight && hooks.fillLight(*light, record.light, description_.ambientColour)) {
                list->push_back(std::move(record));
                made = true;
            }
            break;
        }
        case NodeCamera: {
            auto* instance = dynamic_cast<CEl_Instance*>(node->instance());
            CEl_Base* camera = instance ? instance->target() : nullptr;
            if (camera && hooks.fillCamera && hooks.fillCamera(*camera, record.camera, records_)) {
                record.kind = NodeRecordCamera;
                list->push_back(std::move(record));
                made = true;
            }
            break;
        }
        case NodeInstanceNode:
            if (sceneTarget) {
                record.kind = NodeRecordTransform;
                list->push_back(std::move(record));
                made = true;
                sceneInstances_.push_back({e, sceneTarget});
            } else if (instanced) {
                list->push_back(std::move(record));
                made = true;
                // Within a library only the record is copied. The subtree is left to
                // copyLibrarySubtree, which follows the chain once the scene instances this node;
                // both copy functions append to the scene's list, which would be the wrong one
                // here.
                if (node->containerKind() != TypeLibraryNodes) {
                    copyExtraRecords(library_, *instanced, e);
                    copyLibrarySubtree(instanced, e);
                }
            }
            break;
        default:
            break;
    }
    // Has to follow extraction, since it changes the vertices of the node's mesh and of its
    // sub-meshes.
    if (made && (node->kind() == NodeGeometry || node->kind() == NodeController)) keepShearOfLeaf(*node, *list, e);
    // Takes back the number given before the switch; otherwise the node would answer with the
    // index of whichever record is pushed next.
    if (!made) records_.setNodeRecord(*node, -1);
    return {made ? e : -1, made, true};
}

// Builds a node and, with recurse, everything below it; the result is the index of the top node
// alone. The first pass over plain nodes and joints calls it without recurse, as it visits each
// node by itself.
int32_t CSceneBuilder::buildNode(CEl_Node* node, CEl_Node* parentNode, bool recurse) {
    if (!node) return -1;
    const NodeResult result = buildOneNode(node, parentNode);
    if (!recurse || !result.visitChildren) return result.index;

    // Depth-first in document order without recursion, so deep hierarchies cannot exhaust
    // the stack. Children of a node without a record hang under that node's parent.
    struct Pending {
        CEl_Node* node;
        CEl_Node* parent;
    };
    std::vector<Pending> stack;
    auto pushChildren = [&stack](const CEl_Node* of, CEl_Node* parentForChildren) {
        const auto& children = of->childNodes();
        // Pushed in reverse because the stack hands out the last entry first: for children A and
        // B, A and all below it are built before B.
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({*it, parentForChildren});
    };
    pushChildren(node, result.made ? node : parentNode);
    while (!stack.empty()) {
        const Pending pending = stack.back();
        stack.pop_back();
        if (!pending.node) continue;
        const NodeResult child = buildOneNode(pending.node, pending.parent);
        // If X under P gets no record, X's children are pushed with P as their parent, so the
        // parent passed on is always a node with a record, or null.
        if (child.visitChildren) pushChildren(pending.node, child.made ? pending.node : pending.parent);
    }
    return result.index;
}

// Appends copies of everything below the target, but not of the target itself, whose copy the
// caller has already made as parentRecord.
void CSceneBuilder::copyLibrarySubtree(CEl_Node* target, int32_t parentRecord) {
    struct Pending {
        CEl_Node* node;
        int32_t parentRecord;
        // Counts the instance_node steps on the way here, not the depth: plain nesting leaves it
        // unchanged.
        int hops;
    };
    std::vector<Pending> stack;
    // The children of a library node and, when it instances another library node, that node's
    // children too; pushed in reverse so they are copied in order.
    auto pushChildren = [&stack](const CEl_Node* of, int32_t parent, int hops) {
        std::vector<CEl_Node*> children(of->childNodes().begin(), of->childNodes().end());
        if (const CEl_Node* further = InstancedNode(*of); further && hops < kMaxInstanceHops)
            children.insert(children.end(), further->childNodes().begin(), further->childNodes().end());
        const size_t own = of->childNodes().size();
        for (size_t i = children.size(); i-- > 0;) {
            // The node's own children come first in the joined list and keep its hop count. With 2
            // own children, 3 from the instanced node and hops 0, places 0 and 1 stay at 0 and
            // places 2 to 4 get 1. At 32 hops the instanced node's children are no longer added.
            const int childHops = i < own ? hops : hops + 1;
            stack.push_back({children[i], parent, childHops});
        }
    };
    pushChildren(target, parentRecord, 0);
    // A reference to the list, not to a record in it, so it holds when the appends below move the
    // records.
    std::vector<CNodeDescription>& records = description_.nodes;
    while (!stack.empty()) {
        const Pending pending = stack.back();
        stack.pop_back();
        CEl_Node* node = pending.node;
        const int32_t libraryRecord = node ? records_.nodeRecord(*node) : -1;
        if (!node || node->containerKind() != TypeLibraryNodes || !ValidIndex(libraryRecord, library_.size()))
            continue;
        // Ends the whole copy, not just this branch; what has been copied so far stays in the
        // scene.
        if (!roomForCopies()) return;
        const auto copyIndex = static_cast<int32_t>(records.size());
        CNodeDescription copy = library_[static_cast<size_t>(libraryRecord)];
        copy.index = copyIndex;
        copy.parentIndex = pending.parentRecord;
        noteLibraryCopy(libraryRecord, copyIndex);
        // The parent's copy is already in the list, as children are pushed after it, so its world
        // matrix can be worked out here.
        if (node->kind() == NodeController) placeLibrarySkin(copy, worldOfRecord(pending.parentRecord));
        records.push_back(std::move(copy));
        // The sub-mesh records go in directly behind their node's copy and before its children.
        copyExtraRecords(library_, *node, copyIndex);
        pushChildren(node, copyIndex, pending.hops);
    }
}

// Copies the target itself as well as what is below it, under the instancing node's record. It
// runs after the scene walk, when the originals have their final content.
void CSceneBuilder::copySceneSubtree(const CEl_Node& target, int32_t parentRecord) {
    std::vector<CNodeDescription>& records = description_.nodes;
    struct Pending {
        const CEl_Node* node;
        int32_t parentRecord;
    };
    // The walk follows the elements and not the records, so fresh copies are not walked again. It
    // ends even when the target contains the node that instances it.
    std::vector<Pending> stack{{&target, parentRecord}};
    while (!stack.empty()) {
        const Pending pending = stack.back();
        stack.pop_back();
        const CEl_Node* node = pending.node;
        int32_t parentForChildren = pending.parentRecord;
        const int32_t original = node ? records_.nodeRecord(*node) : -1;
        if (ValidIndex(original, records.size())) {
            if (!roomForCopies()) return;
            const auto copyIndex = static_cast<int32_t>(records.size());
            // Copied by value because source and destination are the same list: a reference to the
            // original could dangle once push_back grows it.
            CNodeDescription copy = records[static_cast<size_t>(original)];
            copy.index = copyIndex;
            copy.parentIndex = pending.parentRecord;
            records.push_back(std::move(copy));
            copyExtraRecords(records, *node, copyIndex);
            // Without a record of its own a node passes its parent's copy on, so its children
            // attach to the nearest copied ancestor.
            parentForChildren = copyIndex;
        }
        if (!node) continue;
        const auto& children = node->childNodes();
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({*it, parentForChildren});
    }
}

void CSceneBuilder::keepShearOfLeaf(const CEl_Node& node, std::vector<CNodeDescription>& list, int32_t record) {
    // A node's children would see only the record's translation, rotation and scale, so only a
    // leaf's shear can move into its vertices.
    if (!node.childNodes().empty() || !ValidIndex(record, list.size())) return;
    // Composed anew from the transform elements, so that it can be compared with what the record's
    // transform was able to keep.
    const zum::Matrix exact = composeTransformElements(node.transformElements(), true);
    const std::optional<zum::Matrix> leftOver = recordLeftOver(exact, list[static_cast<size_t>(record)].transform, upAxis_);
    if (!leftOver) return;
    applyLeftOver(list[static_cast<size_t>(record)].mesh, *leftOver);
    // The sub-meshes hang under the same node and lack the same part of its transform, so they
    // need the same correction.
    for (int32_t extra : records_.subMeshRecords(node))
        if (ValidIndex(extra, list.size())) applyLeftOver(list[static_cast<size_t>(extra)].mesh, *leftOver);
}

// Multiplies from the record outwards, local matrix on the left: record C under P under R gives C
// x P x R. The index counts in the scene's list, not in library_, and -1 gives the identity.
zum::Matrix CSceneBuilder::worldOfRecord(int32_t index) const {
    const std::vector<CNodeDescription>& records = description_.nodes;
    zum::Matrix world = zum::matrixIdentity();
    // Parents come before their children, so the walk ends; the bound guards a broken chain.
    for (size_t steps = 0; ValidIndex(index, records.size()) && steps <= records.size(); ++steps) {
        world = zum::matrixMultiply(world, records[static_cast<size_t>(index)].transform.matrix);
        index = records[static_cast<size_t>(index)].parentIndex;
    }
    return world;
}

// Multiplies the vertices by the inverse of the copy's world matrix, so that the node's placement
// cancels out. For a copy moved by 5 along x under an unmoved parent, a vertex stored at x = 7
// becomes 2, and the node brings it back to 7. copy.transform must be set first.
void CSceneBuilder::placeLibrarySkin(CNodeDescription& copy, const zum::Matrix& parentWorld) const {
    zum::Matrix toCopy = zum::matrixIdentity();
    // A matrix without an inverse, such as one with zero scale, leaves the mesh as it was stored.
    if (!zum::matrixInverse(toCopy, zum::matrixMultiply(copy.transform.matrix, parentWorld))) return;
    applyLeftOver(copy.mesh, toCopy);
}

// Remembers the first scene copy of each library record, with -1 for those without one. Noting
// record 5 at scene index 12 grows an empty table to 6 entries, five of them -1; a second copy at
// 30 leaves the 12 in place.
void CSceneBuilder::noteLibraryCopy(int32_t libraryRecord, int32_t sceneRecord) {
    if (libraryRecord < 0) return;
    if (libraryCopies_.size() <= static_cast<size_t>(libraryRecord))
        libraryCopies_.resize(static_cast<size_t>(libraryRecord) + 1, -1);
    if (libraryCopies_[static_cast<size_t>(libraryRecord)] < 0) libraryCopies_[static_cast<size_t>(libraryRecord)] = sceneRecord;
}

// Skins name library joints by a code, because the joint's scene copy may not exist yet when the
// skin is extracted. This swaps the codes for scene indices and so has to wait until the copies
// are made.
void CSceneBuilder::resolveLibraryBones() {
    for (CNodeDescription& record : description_.nodes) {
        for (CSkinSetDescription& set : record.skinSets) {
            for (std::vector<CBoneInfluence>& vertex : set.vertices) {
                for (CBoneInfluence& influence : vertex) {
                    if (!isLibraryBoneCode(influence.bone)) continue;
                    const auto library = static_cast<size_t>(libraryRecordOfBoneCode(influence.bone));
                    // A joint that no instance brought into the scene ends as -1.
                    influence.bone = library < libraryCopies_.size() ? libraryCopies_[library] : -1;
                }
            }
        }
    }
}

// Extracts each primitive group once, however many geometry nodes instance it. Two nodes sharing a
// geometry with groups g1 and g2 give the list g1, g2 and a count of 2 for both.
void CSceneBuilder::extractInstancedGroups() {
    std::vector<CEl_Primitive*> groups;
    std::unordered_map<const CEl_Primitive*, int32_t> uses;
    // The registry is not split by container, so geometry nodes in libraries count as well as
    // those in the scene.
    for (CEl_Base* element : document_->registry().list(TypeNode)) {
        auto* node = dynamic_cast<CEl_Node*>(element);
        if (!node || node->kind() != NodeGeometry) continue;
        auto* instance = dynamic_cast<CEl_Instance_Geometry*>(node->instance());
        auto* geometry = instance ? dynamic_cast<CEl_Geometry*>(instance->target()) : nullptr;
        if (!geometry) continue;
        for (CEl_Primitive* group : geometry->primitives())
            if (uses[group]++ == 0) groups.push_back(group);
    }
    extracted_ = extractGroups(groups, *options_, upAxis_);
    // Starts at the number of geometry nodes that instance the group, which is known only after
    // the loop above.
    for (auto& [group, extracted] : extracted_) extracted.usesLeft = uses[group];
}

// Asked once per copied node and not for its sub-mesh records, so the list may pass the bound by
// those of the last node. The warning is given once per buildDescription call.
bool CSceneBuilder::roomForCopies() {
    if (description_.nodes.size() < kMaxCopiedRecords) return true;
    if (!copyLimitLogged_) diagnostics_->text("Warning: Not copying further instanced nodes as the scene holds too many nodes.");
    copyLimitLogged_ = true;
    return false;
}

// The node's sub-mesh indices count in the list the node was recorded in, so `from` must be that
// list. The copies are appended to the scene's list in either case.
void CSceneBuilder::copyExtraRecords(const std::vector<CNodeDescription>& from, const CEl_Node& node,
                                     int32_t parentRecord) {
    std::vector<CNodeDescription>& records = description_.nodes;
    for (int32_t extra : records_.subMeshRecords(node)) {
        if (!ValidIndex(extra, from.size())) continue;
        // Copied before the append, which may move `from` when it is the scene's own list.
        CNodeDescription sub = from[static_cast<size_t>(extra)];
        sub.index = static_cast<int32_t>(records.size());
        sub.parentIndex = parentRecord;
        // A library skin is stored in the world (placeLibrarySkin); scene records already sit in place.
        if (&from == &library_ && node.kind() == NodeController) placeLibrarySkin(sub, worldOfRecord(parentRecord));
        records.push_back(std::move(sub));
    }
}

bool CSceneBuilder::buildDescription(const CEl_Collada* document, const ExportOptionsRecord& options,
                                     Diagnostics& diagnostics) {
    document_ = document;
    options_ = &options;
    diagnostics_ = &diagnostics;
    // Reset ahead of the early returns, so a failed call does not show the decisions of the one
    // before.
    decisions_ = SceneDecisions{};
    copyLimitLogged_ = false;
    if (!document) return false;
    upAxis_ = documentUpAxisState(document);
    CEl_Scene* scene = document->scene();
    CEl_Base* visualScene = scene ? scene->visualScene() : nullptr;
    if (!visualScene) return false;

    // The builder may be used again: indices from an earlier document would point into the wrong
    // lists.
    description_ = CSceneDescription{};
    profileUses_ = ProfileUseTable{};
    library_.clear();
    libraryCopies_.clear();
    const std::vector<CEl_Base*>& nodes = document->registry().list(TypeNode);
    records_ = SceneRecords{};
    // Library nodes learn where the scene first instances them, for skins whose joints live there.
    for (CEl_Base* element : nodes) {
        auto* node = dynamic_cast<CEl_Node*>(element);
        CEl_Node* target = node && node->containerKind() == TypeVisualScene ? InstancedNode(*node) : nullptr;
        // The first instancing node in registry order wins. This has to follow the reset of
        // records_, which would wipe it.
        if (target && target->containerKind() == TypeLibraryNodes && !records_.placedUnder(*target))
            records_.setPlacedUnder(*target, *node);
    }

    for (CEl_Base* library : document->libraries(TypeLibraryMaterials))
        for (CEl_Base* material : library->children())
            if (material) buildMaterial(*material);
    // Needs upAxis_ and has to come before the first geometry node is built, since buildOneNode
    // hands extracted_ to extractMesh.
    extractInstancedGroups();
    // Empties the shared groups on every way out from here, an exception included.
    struct ForgetExtracted {
        ExtractedGroups& groups;
        ~ForgetExtracted() { groups.clear(); }
    } forget{extracted_};

    // Joints and plain nodes first, in document order, as roots.
    for (CEl_Base* element : nodes) {
        auto* node = dynamic_cast<CEl_Node*>(element);
        // Gives joints their numbers before any controller is extracted, wherever they stand in
        // the document. The tree walks below set the parents.
        if (node && (node->kind() == NodePlain || node->kind() == NodeJoint) && records_.nodeRecord(*node) < 0)
            buildNode(node, nullptr, false);
    }
    // Every node library: a document may hold several.
    for (CEl_Base* libraryNodes : document->libraries(TypeLibraryNodes))
        for (CEl_Base* child : libraryNodes->children())
            if (auto* node = dynamic_cast<CEl_Node*>(child)) buildNode(node, nullptr, true);
    // The libraries are done by now, which the scene walk relies on: buildOneNode copies a library
    // node only if it has a record.
    sceneInstances_.clear();
    for (CEl_Base* child : visualScene->children())
        if (auto* node = dynamic_cast<CEl_Node*>(child)) buildNode(node, nullptr, true);
    // copySceneSubtree adds nothing to sceneInstances_, so looping over it while copying holds.
    for (const SceneInstance& instance : sceneInstances_) copySceneSubtree(*instance.target, instance.record);
    sceneInstances_.clear();
    resolveLibraryBones();

    const SceneBuilderHooks& hooks = hooks_;
    // Linked only now, so that a target standing later in the document has its record too. Cameras
    // recorded in a library are passed over.
    if (hooks.linkCameraTarget) {
        for (CEl_Base* element : nodes) {
            auto* node = dynamic_cast<CEl_Node*>(element);
            if (node && node->kind() == NodeCamera && records_.nodeRecord(*node) >= 0 &&
                node->containerKind() == TypeVisualScene)
                hooks.linkCameraTarget(*node, description_, records_);
        }
    }
    // Comes last because sampling is handed the finished description and records.
    if (document->library(TypeLibraryAnimations)) {
        if (hooks.sampleAnimations) hooks.sampleAnimations(*document, description_, records_, options, upAxis_, diagnostics);
    } else {
        // Marks a document without an animation library; a missing sampling hook does not set it.
        decisions_.animationDropped = true;
    }
    return true;
}
