/*
 * Keeps what the scene walk learned in two hash maps keyed by element address, so an entry belongs
 * to that one object and not to its id. Const readers look up without inserting and fall back to
 * -1, null or an empty list. Setters create the entry on first use.
 */
#include "collada/scene_records.h"

const SceneRecords::NodeEntry* SceneRecords::find(const CEl_Node& node) const {
    const auto found = nodes_.find(&node);
    return found == nodes_.end() ? nullptr : &found->second;
}

int32_t SceneRecords::nodeRecord(const CEl_Node& node) const {
    const NodeEntry* entry = find(node);
    return entry ? entry->record : -1;
}

void SceneRecords::setNodeRecord(const CEl_Node& node, int32_t record) { nodes_[&node].record = record; }

const std::vector<int32_t>& SceneRecords::subMeshRecords(const CEl_Node& node) const {
    static const std::vector<int32_t> none;
    const NodeEntry* entry = find(node);
    return entry ? entry->subMeshes : none;
}

// May create an entry whose record is still -1, so an entry alone doesn't prove that the node has
// a record.
std::vector<int32_t>& SceneRecords::subMeshRecords(const CEl_Node& node) { return nodes_[&node].subMeshes; }

const CEl_Node* SceneRecords::placedUnder(const CEl_Node& node) const {
    const NodeEntry* entry = find(node);
    return entry ? entry->placedUnder : nullptr;
}

void SceneRecords::setPlacedUnder(const CEl_Node& node, const CEl_Node& instancing) {
    nodes_[&node].placedUnder = &instancing;
}

int32_t SceneRecords::materialRecord(const CEl_Base& material) const {
    const auto found = materials_.find(&material);
    return found == materials_.end() ? -1 : found->second;
}

void SceneRecords::setMaterialRecord(const CEl_Base& material, int32_t record) { materials_[&material] = record; }
