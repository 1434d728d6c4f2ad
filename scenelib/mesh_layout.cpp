/*
 * Rearranges the vertex and index storage of a mesh in place. Vertex data lives either in separate
 * streams or in one interleaved block whose records the streams address by stride and offset;
 * toggleInterleave moves between the two forms. Remapping, gathering and deindexing express their
 * change as a list of source vertices for rebuildVertices, which handles both forms and updates
 * numVertices. Face indices are read and written through faceIndex and setFaceIndex, which check
 * bounds, so code that replaces the faces must read them beforehand.
 */
#include "scenelib/mesh_layout.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <vector>

#include "scenelib/vertex_types.h"

namespace zum {

namespace {

// Any type other than VertexUShort is treated as 4 bytes wide.
uint32_t faceIndexBytes(const ZumMesh& mesh) { return mesh.faces.type == VertexUShort ? 2 : 4; }

uint32_t storedFaceIndices(const ZumMesh& mesh) {
    // Takes the smaller of the declared count and what the bytes can hold; a partial index at the
    // end is dropped, so 7 bytes of 2-byte indices count as 3.
    return static_cast<uint32_t>(std::min<size_t>(faceIndexCount(mesh), mesh.faces.data.size() / faceIndexBytes(mesh)));
}

// Bytes of one vertex record of an interleaved mesh.
uint32_t recordSize(const ZumMesh& mesh) {
    uint32_t size = 0;
    forEachVertexStream(mesh, [&](const VertexStream& s) {
        // interleave gives each stream it places the full record size as stride, so the largest
        // stride is the record size. Streams with no element bytes may hold a stale stride and are
        // passed over.
        if (elementBytes(s) != 0) size = std::max(size, s.stride);
    });
    return size;
}

// Rebuilds every vertex stream so that new vertex i holds old vertex sources[i]; a source
// outside the old vertices gives a zeroed vertex. The one copy loop that moves vertex data.
void rebuildVertices(ZumMesh& mesh, std::span<const uint32_t> sources) {
    const uint32_t oldCount = mesh.numVertices;
    const size_t newCount = sources.size();
    if (mesh.isInterleaved()) {
        const uint32_t size = recordSize(mesh);
        // The result goes to a fresh block because sources may repeat or run in any order; copying
        // in place could overwrite a vertex still to be read. The zero fill supplies the vertices
        // that get no copy.
        std::vector<uint8_t> block(newCount * size, 0);
        for (size_t i = 0; i < newCount; ++i) {
            const size_t from = size_t(sources[i]) * size;
            if (sources[i] < oldCount && from + size <= mesh.interleaved.size())
                std::memcpy(block.data() + i * size, mesh.interleaved.data() + from, size);
        }
        mesh.interleaved = std::move(block);
    } else {
        forEachVertexStream(mesh, [&](VertexStream& s) {
            const uint32_t bytes = elementBytes(s);
            if (bytes == 0 || s.data.empty()) return;
            // Stride 0 means tightly packed. The rebuilt stream is packed whatever its old stride
            // was.
            const uint32_t step = s.stride != 0 ? s.stride : bytes;
            std::vector<uint8_t> data(newCount * bytes, 0);
            for (size_t i = 0; i < newCount; ++i) {
                const size_t from = size_t(sources[i]) * step;
                if (sources[i] < oldCount && from + bytes <= s.data.size())
                    std::memcpy(data.data() + i * bytes, s.data.data() + from, bytes);
            }
            s.data = std::move(data);
            s.stride = bytes;
        });
    }
    // Changed last, since the copies above are bounded by the old count.
    mesh.numVertices = static_cast<uint32_t>(newCount);
}

void interleave(ZumMesh& mesh, uint32_t alignment) {
    uint32_t size = 0;
    forEachVertexStream(mesh, [&](const VertexStream& s) { size += elementBytes(s); });
    // Rounds up to a multiple of the alignment: 30 bytes at alignment 4 give 33 / 4 * 4 = 32.
    // Alignment 0 or 1 adds no padding.
    if (alignment > 1) size = (size + alignment - 1) / alignment * alignment;
    if (size == 0) return;
    std::vector<uint8_t> block(size_t(mesh.numVertices) * size, 0);

    // Widest elements first so that every element stays aligned to its own size.
    uint32_t offset = 0;
    // Streams of 12 bytes in 4-byte elements, 4 bytes in 2-byte elements and 3 bytes in 1-byte
    // elements land at offsets 0, 12 and 16, whatever order they are visited in.
    for (uint32_t elementSize : {4u, 2u, 1u}) {
        forEachVertexStream(mesh, [&](VertexStream& s) {
            const uint32_t bytes = elementBytes(s);
            if (bytes == 0 || vertexTypeSize(s.type) != elementSize) return;
            const uint32_t step = s.stride != 0 ? s.stride : bytes;
            for (uint32_t v = 0; v < mesh.numVertices; ++v) {
                const size_t from = size_t(v) * step;
                // A stream shorter than the vertex count leaves the remaining vertices zero in the
                // block.
                if (from + bytes > s.data.size()) break;
                std::memcpy(block.data() + size_t(v) * size + offset, s.data.data() + from, bytes);
            }
            s.data.clear();
            s.data.shrink_to_fit();
            // From here stride and offset describe the shared record; step above had to take the
            // old stride first.
            s.stride = size;
            s.offset = offset;
            offset += bytes;
        });
    }
    mesh.interleaved = std::move(block);
}

void deinterleave(ZumMesh& mesh) {
    forEachVertexStream(mesh, [&](VertexStream& s) {
        const uint32_t bytes = elementBytes(s);
        if (bytes == 0) return;
        // Sized for the full vertex count, so vertices missing from a short block come out as
        // zeros.
        std::vector<uint8_t> data(size_t(mesh.numVertices) * bytes, 0);
        for (uint32_t v = 0; v < mesh.numVertices; ++v) {
            const size_t from = size_t(s.offset) + size_t(v) * s.stride;
            if (from + bytes > mesh.interleaved.size()) break;
            std::memcpy(data.data() + size_t(v) * bytes, mesh.interleaved.data() + from, bytes);
        }
        s.data = std::move(data);
        s.stride = bytes;
        s.offset = 0;
    });
    // Released only after the last stream has taken its copy, as they all read from this block.
    mesh.interleaved.clear();
    mesh.interleaved.shrink_to_fit();
}

}  // namespace

uint32_t faceIndex(const ZumMesh& mesh, uint32_t i) {
    const uint32_t bytes = faceIndexBytes(mesh);
    const size_t at = size_t(i) * bytes;
    // An index past the stored data reads as 0, so callers need no check of their own.
    if (at + bytes > mesh.faces.data.size()) return 0;
    const uint8_t* p = mesh.faces.data.data() + at;
    // Assembled low byte first, independent of the host's byte order and of alignment: bytes 34 12
    // (hex) read as 0x1234.
    if (bytes == 2) return uint32_t(p[0]) | uint32_t(p[1]) << 8;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void setFaceIndex(ZumMesh& mesh, uint32_t i, uint32_t value) {
    const uint32_t bytes = faceIndexBytes(mesh);
    const size_t at = size_t(i) * bytes;
    if (at + bytes > mesh.faces.data.size()) return;
    uint8_t* p = mesh.faces.data.data() + at;
    // With 2-byte indices only the low 16 bits of value are stored, so the caller keeps it below
    // 65536.
    for (uint32_t b = 0; b < bytes; ++b) p[b] = static_cast<uint8_t>(value >> (8 * b));
}

// Replaces the faces with a packed 16-bit index array. numFaces and stripLengths are left to the
// caller.
void setFaces(ZumMesh& mesh, std::span<const uint16_t> indices) {
    mesh.faces.type = VertexUShort;
    mesh.faces.components = 1;
    mesh.faces.stride = 2;
    mesh.faces.offset = 0;
    mesh.faces.data.resize(indices.size() * 2);
    for (size_t i = 0; i < indices.size(); ++i) {
        mesh.faces.data[2 * i] = static_cast<uint8_t>(indices[i]);
        mesh.faces.data[2 * i + 1] = static_cast<uint8_t>(indices[i] >> 8);
    }
}

void toggleInterleave(ZumMesh& mesh, uint32_t alignment) {
    if (mesh.isInterleaved()) {
        deinterleave(mesh);
    } else if (mesh.numVertices != 0) {
        interleave(mesh, alignment);
    }
}

// Gives each face corner its own vertex record, in index order: 4 vertices used by 6 indices
// become 6 records. The indices are collected before the face data is cleared.
void deindex(ZumMesh& mesh) {
    if (!mesh.isInterleaved() || mesh.numVertices == 0) return;
    const uint32_t count = faceIndexCount(mesh);
    std::vector<uint32_t> sources(count);
    // An index beyond the stored faces reads as vertex 0; one beyond the vertices gives a
    // zeroed record.
    for (uint32_t i = 0; i < count; ++i) sources[i] = faceIndex(mesh, i);
    rebuildVertices(mesh, sources);
    mesh.faces.data.clear();
    mesh.faces.components = 0;
    mesh.faces.stride = 0;
}

void listToStrips(ZumMesh& mesh) {
    if (!mesh.stripLengths.empty()) return;
    // Limited to the triangles really stored, so a short index array does not yield triangles made
    // of zeros.
    const uint32_t triangles = std::min(mesh.numFaces, storedFaceIndices(mesh) / 3);

    // Triangle ranges: one per bone batch, or the whole list.
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    const BoneBatches& batches = mesh.boneBatches;
    // The batch count is signed and may disagree with the array; a negative one counts as none and
    // a large one is cut to the entries present.
    const size_t batchCount = std::min<size_t>(std::max(batches.count, 0), batches.firstTriangles.size());
    if (batchCount == 0) {
        ranges.emplace_back(0, triangles);
    } else {
        for (size_t b = 0; b < batchCount; ++b) {
            // A batch ends where the next one starts. Clamping keeps both ends inside the list,
            // and empty or backward ranges are dropped below.
            const uint32_t first = static_cast<uint32_t>(std::clamp<int64_t>(batches.firstTriangles[b], 0, triangles));
            const uint32_t end = b + 1 < batchCount
                                     ? static_cast<uint32_t>(std::clamp<int64_t>(batches.firstTriangles[b + 1], 0, triangles))
                                     : triangles;
            if (first < end) ranges.emplace_back(first, end);
        }
    }

    std::vector<uint16_t> indices;
    std::vector<uint32_t> lengths;
    uint32_t length = 0;  // triangles in the current strip
    for (const auto& [first, end] : ranges) {
        uint32_t p[3] = {0, 0, 0};  // each batch starts against a remembered (0, 0, 0)
        for (uint32_t t = first; t < end; ++t) {
            const uint32_t c[3] = {faceIndex(mesh, 3 * t), faceIndex(mesh, 3 * t + 1), faceIndex(mesh, 3 * t + 2)};
            // Winding alternates along a strip, so the shared edge sits at different corners for
            // odd and even lengths. The list (0,1,2), (2,1,3), (2,3,4) passes both times and
            // becomes 0 1 2 3 4 with length 3. Corners are compared by position: (1,3,2) in second
            // place would start a new strip.
            const bool continues =
                length != 0 && ((length % 2 == 1) ? (c[0] == p[2] && c[1] == p[1]) : (c[0] == p[0] && c[1] == p[2]));
            if (continues) {
                indices.push_back(static_cast<uint16_t>(c[2]));
            } else {
                // length also carries over from the previous batch, so this closes that batch's
                // last strip too.
                if (length != 0) lengths.push_back(length);
                length = 0;
                for (uint32_t k : c) indices.push_back(static_cast<uint16_t>(k));
            }
            ++length;
            std::copy(c, c + 3, p);
        }
    }
    if (length != 0) lengths.push_back(length);
    // Replaces the list only now, because the loop above reads its triangles from it. A strip of n
    // triangles takes n + 2 indices.
    setFaces(mesh, indices);
    mesh.stripLengths = std::move(lengths);
}

void permuteCorners(ZumMesh& mesh, uint32_t i0, uint32_t i1, uint32_t i2) {
    assert(i0 < 3 && i1 < 3 && i2 < 3);
    // Repeats the assert's condition for builds where assert is compiled out, since the values
    // index k below.
    if (i0 > 2 || i1 > 2 || i2 > 2) return;
    const uint32_t triangles = std::min(mesh.numFaces, storedFaceIndices(mesh) / 3);
    for (uint32_t t = 0; t < triangles; ++t) {
        // All three corners are read before the first is written. The order 0, 2, 1 turns (5,6,7)
        // into (5,7,6), which reverses the winding.
        const uint32_t k[3] = {faceIndex(mesh, 3 * t), faceIndex(mesh, 3 * t + 1), faceIndex(mesh, 3 * t + 2)};
        setFaceIndex(mesh, 3 * t, k[i0]);
        setFaceIndex(mesh, 3 * t + 1, k[i1]);
        setFaceIndex(mesh, 3 * t + 2, k[i2]);
    }
}

void applyVertexRemap(ZumMesh& mesh, std::span<const uint32_t> remap, uint32_t newVertexCount) {
    // Turns the old-to-new map into the new-to-old list rebuildVertices wants. With remap {0, 1,
    // 0, 2} and 3 new vertices, sources becomes {0, 1, 3}, and face indices 2 and 3 become 0 and
    // 2.
    std::vector<uint32_t> sources(newVertexCount, kDropVertex);
    // Taken before rebuildVertices changes numVertices, because the index loop below still tests
    // old vertex numbers.
    const size_t oldCount = std::min<size_t>(mesh.numVertices, remap.size());
    for (size_t v = oldCount; v-- > 0;)  // backwards, so the first old vertex of a slot wins
        if (remap[v] < newVertexCount) sources[remap[v]] = static_cast<uint32_t>(v);
    rebuildVertices(mesh, sources);
    const uint32_t indexCount = storedFaceIndices(mesh);
    for (uint32_t i = 0; i < indexCount; ++i) {
        const uint32_t old = faceIndex(mesh, i);
        // Indices of dropped vertices, or beyond the remap, keep their old number, so the caller
        // must make sure no remaining face relies on them.
        if (old < oldCount && remap[old] != kDropVertex) setFaceIndex(mesh, i, remap[old]);
    }
}

// Moves vertex data only; face indices keep their numbers and the caller has to match them to the
// new order.
void gatherVertices(ZumMesh& mesh, std::span<const uint32_t> sources) { rebuildVertices(mesh, sources); }

}  // namespace zum
