// The scene builder: turns a loaded COLLADA document into the flat scene description that the
// export driver consumes (node records with parent indices, transforms, mesh data, lights,
// cameras, material records).
//
// Materials, lights, cameras and animation sampling are filled through hooks (below), set by
// default to the material, light, camera and animation readers of this folder; a test or
// another front end may replace them. A hook that is empty leaves its part out: no light or
// camera records, materials with their name and default values, no frames. Skinned meshes use
// the skin controller reader unless the skin hook is set.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "app/export_options.h"
#include "collada/element.h"
#include "collada/scene_description.h"
#include "collada/split_extraction.h"

class CEl_Node;
class ExtractionPrefetch;

struct SceneBuilderHooks {
    // Appends the material record for `material` (a library_materials child) to
    // description.materials, sets the element's index to it and returns it; -1 for no record.
    std::function<int32_t(CEl_Base& material, CSceneDescription& description, const ExportOptionsRecord& options)>
        buildMaterial;
    // Light instanced by a node: true with the block filled for a directional, point or spot
    // light; for an ambient light sets `ambientColour` and returns false; false when unresolved.
    std::function<bool(CEl_Base& light, CLightDescription& block, std::array<float, 3>& ambientColour)> fillLight;
    // Camera instanced by a node: true with the block filled (perspective cameras).
    std::function<bool(CEl_Base& camera, CCameraDescription& block)> fillCamera;
    // Late link of a camera node's look-at target once every node has its record.
    std::function<void(CEl_Node& cameraNode, CSceneDescription& description)> linkCameraTarget;
    // Replaces the skin controller reader's extraction for an instance_controller node into
    // record `recordIndex` of `records` (the node's container list); false when nothing was
    // extracted.
    std::function<bool(CEl_Base& instanceController, CEl_Node& node, int32_t recordIndex,
                       std::vector<CNodeDescription>& records, ExportOptionsRecord& options, int32_t upAxisState)>
        extractSkinnedMesh;
    // Samples the document's animations into the records.
    std::function<void(CEl_Collada& document, CSceneDescription& description, ExportOptionsRecord& options,
                       int32_t upAxisState)>
        sampleAnimations;
};

// The process-wide hooks, created with the readers installed; change them only while no
// conversion runs.
SceneBuilderHooks& GetSceneBuilderHooks();

class CSceneBuilder {
public:
    CSceneBuilder() = default;
    CSceneBuilder(const CSceneBuilder&) = delete;
    CSceneBuilder& operator=(const CSceneBuilder&) = delete;

    // Builds the description of `document` under `options` (which the build may change, e.g.
    // exportNormals switched off for a mesh without normals, exportControllers off without
    // animations). False without a document, scene or resolved visual scene.
    bool buildDescription(CEl_Collada* document, ExportOptionsRecord& options);

    // The conversion's build step, first half: copies `jobOptions` into the converter
    // context's working options, clears the one-time warnings and builds the description of
    // the context's document with those working options.
    bool buildFromContext(const ExportOptionsRecord& jobOptions);

    // Record index of `node` (in its container's list) or -1; with `recurse` the node's
    // children follow, hung under this node's record or, without one, under `parentNode`'s.
    int32_t buildNode(CEl_Node* node, CEl_Node* parentNode, bool recurse);

    // Whether meshes are extracted ahead on a second thread during the build; on by default
    // when the machine has more than one core. The result is the same either way.
    void setExtractAhead(bool on) { extractAhead_ = on; }
    // When no group is extracted ahead (one group only, or extraction ahead off), groups of at
    // least `triangles` triangles are extracted on two threads instead; 0 never. On by default
    // when the machine has more than one core. The result is the same either way.
    void setSplitExtractionFrom(int64_t triangles) { splitFrom_ = triangles; }

    const CSceneDescription& description() const { return description_; }
    CSceneDescription& description() { return description_; }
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

    CSceneDescription description_;
    std::vector<CNodeDescription> library_;
    CEl_Collada* document_ = nullptr;
    ExportOptionsRecord* options_ = nullptr;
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
    bool extractAhead_ = std::thread::hardware_concurrency() > 1;
    int64_t splitFrom_ = std::thread::hardware_concurrency() > 1 ? kSplitExtractionFromTriangles : 0;
    ExtractionPrefetch* prefetch_ = nullptr;  // during buildDescription only
};
