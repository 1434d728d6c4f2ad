// The element layout of one interleaved vertex record, as the ZUM file stores it: the present
// vertex streams in ascending offset order, ties kept in the fixed stream order (positions,
// normals, tangents, binormals, colours, bone indices, bone weights, texture channels).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "scenelib/vertex_types.h"
#include "scenelib/zum_scene.h"

namespace zum {

struct InterleavedElement {
    uint32_t offset = 0;       // byte offset inside one vertex record
    uint32_t elementSize = 0;  // 1, 2 or 4 bytes
    uint32_t components = 0;   // elements of that size
};

inline std::vector<InterleavedElement> interleavedLayout(const ZumMesh& mesh) {
    std::vector<const VertexStream*> streams = {&mesh.positions,   &mesh.normals,     &mesh.tangents,
                                                &mesh.binormals,   &mesh.colours,     &mesh.boneIndices,
                                                &mesh.boneWeights};
    for (const VertexStream& channel : mesh.uvw) streams.push_back(&channel);

    std::vector<InterleavedElement> layout;
    for (const VertexStream* stream : streams) {
        if (!stream->present()) continue;
        layout.push_back({stream->offset, vertexTypeSize(stream->type), stream->components});
    }
    // Stable exchange sort: neighbours swap only when the first offset is strictly greater,
    // so streams sharing an offset keep the fixed order above.
    for (size_t pass = 0; pass < layout.size(); ++pass) {
        for (size_t i = 0; i + 1 < layout.size() - pass; ++i) {
            if (layout[i].offset > layout[i + 1].offset) std::swap(layout[i], layout[i + 1]);
        }
    }
    return layout;
}

}  // namespace zum
