// The scene builder: turns a loaded COLLADA document into the flat scene description that the
// export driver consumes (node records with parent indices, transforms, mesh data, lights,
// cameras, material records).
//
// Materials, lights, cameras and animation sampling are filled through hooks
// (scene_builder_hooks.h), by default the material, light, camera and animation readers of this
// folder (documentReaders); a test or another front end may hand the builder others. A hook that is empty leaves its part out: no light or
// camera records, materials with their name and default values, no frames. Skinned meshes use
// the skin controller reader unless the skin hook is set.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "app/diagnostics.h"
#include "app/export_options.h"
#include "collada/element.h"
#include "collada/mesh_extraction.h"
#include "collada/scene_decisions.h"
#include "collada/scene_builder_hooks.h"
#include "collada/scene_description.h"
#include "collada/material_hooks.h"

class CEl_Node;


// A document described: the scene description and the settings the document switched off.
struct DescribedScene {
    CSceneDescription description;
    SceneDecisions decisions;
};

// The describe stage of a conversion: the description of `document` under `options`; nothing
// when the document has no scene or no resolved visual scene.
std::optional<DescribedScene> describeScene(const CEl_Collada& document, const ExportOptionsRecord& options,
                                            Diagnostics& diagnostics);

class CSceneBuilder {
public:
    explicit CSceneBuilder(SceneBuilderHooks hooks = documentReaders()) : hooks_(std::move(hooks)) {}
    CSceneBuilder(const CSceneBuilder&) = delete;
    CSceneBuilder& operator=(const CSceneBuilder&) = delete;

    // Builds the description of `document` under `options`; what the document switches off
    // (normals for a mesh without them, animation without animations) is kept in decisions().
    // False without a document, scene or resolved visual scene.
    bool buildDescription(const CEl_Collada* document, const ExportOptionsRecord& options, Diagnostics& diagnostics);

    // Record index of `node` (in its container's list) or -1; with `recurse` the node's
    // children follow, hung under this node's record or, without one, under `parentNode`'s.
    int32_t buildNode(CEl_Node* node, CEl_Node* parentNode, bool recurse);

    const CSceneDescription& description() const { return description_; }
    CSceneDescription& description() { return description_; }
    const SceneDecisions& decisions() const { return decisions_; }
    // Where the last build put the document's nodes and materials.
    const SceneRecords& records() const { return records_; }
    // Records of the nodes inside library_nodes.
    const std::vector<CNodeDescription>& libraryRecords() const { return library_; }

private:
    struct NodeResult {
        int32_t index = -1;
        bool made = false;
        bool visitChildren = false;
    };
    NodeResult buildOneNode(CEl_Node* node, CEl_Node* parentNode);
    int32_t buildMaterial(CEl_Base& material);
    // Appends copies of a node's extra records (sub-meshes), taken from `from` (the library list
    // or the scene's own), under `parentRecord`.
    void copyExtraRecords(const std::vector<CNodeDescription>& from, const CEl_Node& node, int32_t parentRecord);
    // Whether another copied record fits the scene; logs the limit once when it does not.
    bool roomForCopies();
    void copyLibrarySubtree(CEl_Node* target, int32_t parentRecord);
    // Appends copies of a scene node's record, its sub-meshes and its subtree's records under
    // `parentRecord`: instances of nodes of the visual scene, made once every node has its record.
    void copySceneSubtree(const CEl_Node& target, int32_t parentRecord);

    // What one extraction needs, pointing into this build.
    MeshExtractionContext extractionContext() { return {*options_, decisions_, *diagnostics_, records_, upAxis_}; }
    // Extracts every group of a geometry that a node instances, side by side, for the walk to take.
    void extractInstancedGroups();

    SceneBuilderHooks hooks_;
    CSceneDescription description_;
    SceneDecisions decisions_;
    SceneRecords records_;
    ExtractedGroups extracted_;  // during buildDescription only
    ProfileUseTable profileUses_;  // of the description being built
    std::vector<CNodeDescription> library_;
    const CEl_Collada* document_ = nullptr;
    const ExportOptionsRecord* options_ = nullptr;
    Diagnostics* diagnostics_ = nullptr;
    int32_t upAxis_ = 0;
    bool copyLimitLogged_ = false;
    struct SceneInstance {
        int32_t record;
        const CEl_Node* target;
    };
    std::vector<SceneInstance> sceneInstances_;
    // For each library record, the scene record of its first copy (-1 while there is none).
    std::vector<int32_t> libraryCopies_;
    void noteLibraryCopy(int32_t libraryRecord, int32_t sceneRecord);
    // The world matrix of a scene record, through its parents' records (identity for -1).
    zum::Matrix worldOfRecord(int32_t index) const;
    // A copy of a library node's skinned mesh, which is stored in the world, moved back from the
    // copy's place under `parentWorld`.
    void placeLibrarySkin(CNodeDescription& copy, const zum::Matrix& parentWorld) const;
    // Moves the shear of a leaf mesh node's transform, which its record cannot hold, into its
    // vertices.
    void keepShearOfLeaf(const CEl_Node& node, std::vector<CNodeDescription>& list, int32_t record);
    // Skin influences on library joints are turned into their copies in the scene.
    void resolveLibraryBones();  // instance_node records waiting for their copy
};
