// Stage "GenB": description indices become node positions.
#include <optional>

#include "export/export_stages.h"

namespace {

// Node position of the first node made from each description record.
class NodeLookup {
public:
    explicit NodeLookup(const std::vector<NodeWork>& nodes) {
        for (size_t i = 0; i < nodes.size(); ++i) {
            const int32_t d = nodes[i].descriptionIndex;
            if (d < 0) continue;
            if (static_cast<size_t>(d) >= positions_.size()) positions_.resize(size_t(d) + 1, -1);
            if (positions_[d] < 0) positions_[d] = static_cast<int32_t>(i);
        }
    }
    std::optional<int32_t> find(int32_t descriptionIndex) const {
        if (descriptionIndex < 0 || static_cast<size_t>(descriptionIndex) >= positions_.size()) return std::nullopt;
        const int32_t position = positions_[descriptionIndex];
        if (position < 0) return std::nullopt;
        return position;
    }

private:
    std::vector<int32_t> positions_;
};

// A reference to a record that produced no node would otherwise keep a number that is not a
// node position; it becomes "none" instead.
int32_t ResolveOrNone(const NodeLookup& lookup, int32_t descriptionIndex) {
    return lookup.find(descriptionIndex).value_or(-1);
}

}  // namespace

void FinishScene(ExportWork& work, const ExportOptionsRecord& options) {
    const NodeLookup lookup(work.nodes);
    for (zum::ZumCamera& camera : work.cameras) camera.targetIndex = ResolveOrNone(lookup, camera.targetIndex);
    for (zum::ZumLight& light : work.lights) light.targetIndex = ResolveOrNone(lookup, light.targetIndex);
    for (NodeWork& node : work.nodes) {
        node.node.parentIndex = ResolveOrNone(lookup, node.node.parentIndex);
        if (!options.exportMaterials) node.node.materialIndex = -1;
    }
    // Bone references that match no node keep their number; the batching and evaluation steps
    // check bone numbers against the node array themselves.
    for (MeshBuilder& mesh : work.meshes)
        for (int32_t& bone : mesh.bones)
            if (auto position = lookup.find(bone)) bone = *position;
}
