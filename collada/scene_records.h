// Where the scene walk put the document's elements: the record each node became, the extra
// records of its sub-meshes, the scene node that first brings a library node into the scene,
// and the record of each material. The document stays as it was read; whoever needs to know
// where an element went asks this table, which lives as long as one description.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

class CEl_Base;
class CEl_Node;

class SceneRecords {
public:
    // The node's record in its container's list (scene or node library), -1 without one.
    int32_t nodeRecord(const CEl_Node& node) const;
    void setNodeRecord(const CEl_Node& node, int32_t record);

    // Extra records made for the node's sub-meshes, in the same list as its own record.
    const std::vector<int32_t>& subMeshRecords(const CEl_Node& node) const;
    std::vector<int32_t>& subMeshRecords(const CEl_Node& node);

    // For a node of a node library: the scene node whose instance_node first brings it into the
    // scene, null when none does.
    const CEl_Node* placedUnder(const CEl_Node& node) const;
    void setPlacedUnder(const CEl_Node& node, const CEl_Node& instancing);

    // The material's record, -1 without one.
    int32_t materialRecord(const CEl_Base& material) const;
    void setMaterialRecord(const CEl_Base& material, int32_t record);

private:
    struct NodeEntry {
        int32_t record = -1;
        std::vector<int32_t> subMeshes;
        const CEl_Node* placedUnder = nullptr;
    };
    const NodeEntry* find(const CEl_Node& node) const;

    // Lookups only, never iterated, so the output does not depend on their order.
    std::unordered_map<const CEl_Node*, NodeEntry> nodes_;
    std::unordered_map<const CEl_Base*, int32_t> materials_;
};
