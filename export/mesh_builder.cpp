#include "export/mesh_builder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>


namespace {

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

// One corner before welding, laid out like a vertex of MeshBuilder.
struct Corner {
    float position[3] = {0, 0, 0};
    float normal[3] = {0, 0, 0};
    float* uvw = nullptr;  // 3 x numUvw values in storage the caller owns
    uint32_t colour = 0;
    const std::vector<CBoneInfluence>* skin = nullptr;
};

// Hash on the full vertex key. Floats are hashed by value (-0 and +0 alike) so that the hash
// agrees with the exact float comparison used for equality.
uint64_t mixBits(uint64_t h, uint32_t bits) {
    h ^= bits;
    h *= 0x100000001b3ull;
    h ^= h >> 29;
    return h;
}

uint64_t mixFloat(uint64_t h, float f) { return mixBits(h, f == 0.0f ? 0u : std::bit_cast<uint32_t>(f)); }

uint64_t hashCorner(const Corner& c, size_t uvwWidth, bool coloured) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (float f : c.position) h = mixFloat(h, f);
    for (float f : c.normal) h = mixFloat(h, f);
    for (size_t i = 0; i < uvwWidth; ++i) h = mixFloat(h, c.uvw[i]);
    if (coloured) h = mixBits(h, c.colour);
    // Final avalanche so that the low bits used for the slot depend on every input bit.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

// Welding index: finds a vertex equal to a corner or adds it. Equal vertices are never added
// twice, so any exact look-up finds the same vertex as a scan of the whole list would.
class Welder {
    static constexpr size_t kMaxInitialSlots = size_t(1) << 18;

public:
    // `expectedCorners` sizes the table up front (capped) so big meshes do not rehash on the
    // way; equal vertices still get the index of their first corner whatever the table size.
    Welder(MeshBuilder& mesh, size_t expectedVertices)
        : mesh_(mesh), uvwWidth_(size_t(mesh.numUvw) * 3), scratch_(uvwWidth_) {
        size_t size = 1024;
        while (size < 2 * expectedVertices && size < kMaxInitialSlots) size *= 2;
        slots_.assign(size, 0);
    }

    uint32_t findOrAdd(const Corner& c) {
        const uint64_t h = hashCorner(c, uvwWidth_, mesh_.coloured);
        size_t mask = slots_.size() - 1;
        size_t slot = static_cast<size_t>(h) & mask;
        while (slots_[slot] != 0) {
            const uint32_t index = slots_[slot] - 1;
            if (equals(index, c)) return index;
            slot = (slot + 1) & mask;
        }
        const uint32_t index = append(c);
        slots_[slot] = index + 1;
        if (++used_ * 2 > slots_.size()) grow();
        return index;
    }

private:
    bool equals(uint32_t index, const Corner& c) const {
        const float* p = &mesh_.positions[size_t(index) * 3];
        if (p[0] != c.position[0] || p[1] != c.position[1] || p[2] != c.position[2]) return false;
        const float* n = &mesh_.normals[size_t(index) * 3];
        if (n[0] != c.normal[0] || n[1] != c.normal[1] || n[2] != c.normal[2]) return false;
        if (mesh_.coloured && mesh_.colours[index] != c.colour) return false;
        const float* t = mesh_.uvw.data() + size_t(index) * uvwWidth_;
        for (size_t i = 0; i < uvwWidth_; ++i)
            if (t[i] != c.uvw[i]) return false;
        return true;
    }

    uint32_t append(const Corner& c) {
        const uint32_t index = mesh_.vertexCount();
        mesh_.positions.insert(mesh_.positions.end(), c.position, c.position + 3);
        mesh_.normals.insert(mesh_.normals.end(), c.normal, c.normal + 3);
        mesh_.uvw.insert(mesh_.uvw.end(), c.uvw, c.uvw + uvwWidth_);
        if (mesh_.coloured) mesh_.colours.push_back(c.colour);
        if (mesh_.influences > 0) {
            // The first corner that creates a vertex decides its bone data.
            uint32_t k = 0;
            if (c.skin) {
                for (const CBoneInfluence& influence : *c.skin) {
                    if (k == mesh_.influences) break;
                    mesh_.bones.push_back(influence.bone);
                    mesh_.weights.push_back(influence.weight);
                    ++k;
                }
            }
            for (; k < mesh_.influences; ++k) {
                mesh_.bones.push_back(-1);
                mesh_.weights.push_back(0.0f);
            }
        }
        return index;
    }

    void grow() {
        std::vector<uint32_t> old = std::move(slots_);
        slots_.assign(old.size() * 2, 0);
        const size_t mask = slots_.size() - 1;
        Corner c;
        c.uvw = scratch_.data();
        for (uint32_t entry : old) {
            if (entry == 0) continue;
            const uint32_t index = entry - 1;
            load(index, c);
            size_t slot = static_cast<size_t>(hashCorner(c, uvwWidth_, mesh_.coloured)) & mask;
            while (slots_[slot] != 0) slot = (slot + 1) & mask;
            slots_[slot] = entry;
        }
    }

    void load(uint32_t index, Corner& c) const {
        std::copy_n(&mesh_.positions[size_t(index) * 3], 3, c.position);
        std::copy_n(&mesh_.normals[size_t(index) * 3], 3, c.normal);
        std::copy_n(mesh_.uvw.data() + size_t(index) * uvwWidth_, uvwWidth_, c.uvw);
        c.colour = mesh_.coloured ? mesh_.colours[index] : 0;
    }

    MeshBuilder& mesh_;
    size_t uvwWidth_;
    std::vector<float> scratch_;  // texture coordinates of the corner `grow` rehashes
    std::vector<uint32_t> slots_;  // vertex index + 1, 0 = free
    size_t used_ = 0;
};

bool inRange(int32_t index, size_t size) { return index >= 0 && static_cast<size_t>(index) < size; }

uint32_t packComponent(float c) {
    const float scaled = c * 255.0f;
    if (!(scaled > 0.0f)) return 0;  // negative or NaN
    if (scaled >= 255.0f) return 255;
    return static_cast<uint32_t>(scaled);
}

// Stream bytes are little-endian. On a little-endian host they are the values' own bytes.
template <typename T>
void appendLittleEndian(std::vector<uint8_t>& out, const T* values, size_t count) {
    static_assert(sizeof(T) == 2 || sizeof(T) == 4);
    const size_t at = out.size();
    out.resize(at + count * sizeof(T));
    if constexpr (std::endian::native == std::endian::little) {
        if (count > 0) std::memcpy(out.data() + at, values, count * sizeof(T));
    } else {
        for (size_t i = 0; i < count; ++i) {
            uint32_t bits;
            if constexpr (sizeof(T) == 4)
                bits = std::bit_cast<uint32_t>(values[i]);
            else
                bits = static_cast<uint16_t>(values[i]);
            for (size_t b = 0; b < sizeof(T); ++b) out[at + i * sizeof(T) + b] = static_cast<uint8_t>(bits >> (8 * b));
        }
    }
}

void appendFloats(std::vector<uint8_t>& out, const float* values, size_t count) {
    appendLittleEndian(out, values, count);
}

zum::VertexStream floatStream(uint32_t components) {
    zum::VertexStream s;
    s.type = 1;  // float
    s.components = components;
    s.stride = components * 4;
    return s;
}

// Reads a corner of the record; every index is checked against the list it points into, and
// a missing value reads as its default (normal and texture coordinate zero, colour white).
class CornerReader {
public:
    CornerReader(const CMeshDescription& mesh, const CSkinSetDescription* skin, const MeshBuilder& out)
        : mesh_(mesh), skin_(skin), out_(out) {}

    int32_t normalIndex(size_t t, int k) const {
        const int32_t i = mesh_.triangles[t].normals[static_cast<size_t>(k)];
        return out_.hasNormals && inRange(i, mesh_.normals.size()) ? i : -1;
    }
    int32_t colourIndex(size_t t, int k) const {
        const int32_t i = mesh_.triangles[t].colours[static_cast<size_t>(k)];
        return out_.coloured && inRange(i, mesh_.colours.size()) ? i : -1;
    }
    int32_t texIndex(uint32_t set, size_t t, int k) const {
        const CTexCoordSetDescription& s = mesh_.texCoordSets[set];
        if (t >= s.triangles.size()) return -1;
        const int32_t i = s.triangles[t][static_cast<size_t>(k)];
        return inRange(i, s.values.size()) ? i : -1;
    }

    // The entries a corner reads besides its position: normal, colour, texture sets; -1 for
    // a missing one. Two corners with the same position and entries have equal values.
    size_t entryCount() const { return 2 + out_.numUvw; }
    void entries(size_t t, int k, int32_t* out) const {
        out[0] = normalIndex(t, k);
        out[1] = colourIndex(t, k);
        for (uint32_t set = 0; set < out_.numUvw; ++set) out[2 + set] = texIndex(set, t, k);
    }

    void read(size_t t, int k, Corner& c) const {
        const int32_t p = mesh_.triangles[t].positions[static_cast<size_t>(k)];
        std::copy_n(mesh_.positions[static_cast<size_t>(p)].data(), 3, c.position);
        const int32_t n = normalIndex(t, k);
        if (n >= 0)
            std::copy_n(mesh_.normals[static_cast<size_t>(n)].data(), 3, c.normal);
        else
            std::fill_n(c.normal, 3, 0.0f);
        for (uint32_t set = 0; set < out_.numUvw; ++set) {
            float* dst = c.uvw + size_t(set) * 3;
            const int32_t i = texIndex(set, t, k);
            if (i >= 0)
                std::copy_n(mesh_.texCoordSets[set].values[static_cast<size_t>(i)].data(), 3, dst);
            else
                std::fill_n(dst, 3, 0.0f);
        }
        if (out_.coloured) {
            const int32_t i = colourIndex(t, k);
            c.colour = i >= 0 ? PackColour(mesh_.colours[static_cast<size_t>(i)]) : kOpaqueWhite;
        }
        c.skin = (skin_ && static_cast<size_t>(p) < skin_->vertices.size()) ? &skin_->vertices[static_cast<size_t>(p)]
                                                                           : nullptr;
    }

private:
    const CMeshDescription& mesh_;
    const CSkinSetDescription* skin_;
    const MeshBuilder& out_;
};

// A plain loop: the lists are a few entries long, shorter than a library compare call.
bool sameInts(const int32_t* a, const int32_t* b, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

bool hasNan(const Corner& c, size_t uvwWidth) {
    auto nan = [](float f) { return f != f; };
    for (int i = 0; i < 3; ++i)
        if (nan(c.position[i]) || nan(c.normal[i])) return true;
    for (size_t i = 0; i < uvwWidth; ++i)
        if (nan(c.uvw[i])) return true;
    return false;
}


}  // namespace

void MeshBuilder::empty() {
    positions.clear();
    normals.clear();
    uvw.clear();
    colours.clear();
    bones.clear();
    weights.clear();
    triangles.clear();
    emptied = true;
}

uint32_t PackColour(const std::array<float, 4>& rgba) {
    return packComponent(rgba[3]) << 24 | packComponent(rgba[2]) << 16 | packComponent(rgba[1]) << 8 |
           packComponent(rgba[0]);
}

namespace {

// The flags and sizes of the mesh BuildMesh makes from `mesh`, without vertices.
MeshBuilder EmptyMeshFor(const CMeshDescription& mesh, const CSkinSetDescription* skin,
                         const ExportOptionsRecord& options) {
    MeshBuilder out;
    out.hasNormals = options.exportNormals;
    out.numUvw = options.exportMappingChannels ? static_cast<uint32_t>(mesh.texCoordSets.size()) : 0;
    if (skin) {
        for (const auto& list : skin->vertices)
            out.influences = std::max<uint32_t>(out.influences, static_cast<uint32_t>(list.size()));
        out.influences = std::min<uint32_t>(out.influences, 4);
    }
    // A mesh is coloured when any corner has a colour; the others then get opaque white.
    if (options.exportVertexColor) {
        for (const CTriangleDescription& t : mesh.triangles)
            for (int32_t c : t.colours)
                if (inRange(c, mesh.colours.size())) out.coloured = true;
    }
    return out;
}

// Distinct vertices rarely outnumber the positions; the welder grows when they do.
size_t ExpectedVertices(const CMeshDescription& mesh, size_t triangles) {
    return std::min(3 * triangles, mesh.positions.size());
}

// Welds the corners of triangles [first, end) of `mesh` into `out`, which holds no vertex yet,
// through `welder`, which indexes `out`.
void WeldTriangles(const CMeshDescription& mesh, const CSkinSetDescription* skin, size_t first, size_t end,
                   MeshBuilder& out, Welder& welder) {
    const size_t positionCount = mesh.positions.size();
    const size_t cornerCount = 3 * (end - first);
    const size_t expectedVertices = ExpectedVertices(mesh, end - first);
    out.triangles.reserve(cornerCount);
    out.positions.reserve(3 * expectedVertices);
    out.normals.reserve(3 * expectedVertices);
    out.uvw.reserve(size_t(out.numUvw) * 3 * expectedVertices);
    if (out.coloured) out.colours.reserve(expectedVertices);
    out.bones.reserve(size_t(out.influences) * expectedVertices);
    out.weights.reserve(size_t(out.influences) * expectedVertices);

    const size_t uvwWidth = size_t(out.numUvw) * 3;
    std::vector<float> uvw(uvwWidth);
    Corner corner;
    corner.uvw = uvw.data();
    const CornerReader reader(mesh, skin, out);
    // Per position entry: the vertex its last welded corner got (-1 = none yet) and that
    // corner's other entries. A corner that repeats them has the same values, so it gets the
    // same vertex without hashing, since equal vertices are never added twice. When the other
    // entries follow from the position entry, the vertex alone is kept and nothing compared.
    const bool follow = mesh.entriesFollowPositions;
    const size_t width = follow ? 1 : 1 + reader.entryCount();
    std::vector<int32_t> welded(positionCount * width, -1);
    std::vector<int32_t> entries(reader.entryCount());
    // Vertex numbers are kept as int32; beyond that every corner takes the full path.
    const bool remember = 3 * mesh.triangles.size() <= size_t(INT32_MAX);

    for (size_t t = first; t < end; ++t) {
        const auto& p = mesh.triangles[t].positions;
        if (p[0] == p[1] || p[1] == p[2] || p[0] == p[2]) continue;
        if (!inRange(p[0], positionCount) || !inRange(p[1], positionCount) || !inRange(p[2], positionCount)) continue;
        auto samePosition = [&](int a, int b) { return mesh.positions[p[a]] == mesh.positions[p[b]]; };
        if (samePosition(0, 1) || samePosition(1, 2) || samePosition(0, 2)) continue;

        for (int k = 0; k < 3; ++k) {
            int32_t* known = &welded[static_cast<size_t>(p[k]) * width];
            if (!follow) reader.entries(t, k, entries.data());
            if (known[0] >= 0 && (follow || sameInts(entries.data(), known + 1, entries.size()))) {
                out.triangles.push_back(static_cast<uint32_t>(known[0]));
                continue;
            }
            reader.read(t, k, corner);
            const uint32_t vertex = welder.findOrAdd(corner);
            out.triangles.push_back(vertex);
            // A NaN never equals itself: such a corner always takes the full path.
            if (remember && !hasNan(corner, uvwWidth)) {
                known[0] = static_cast<int32_t>(vertex);
                if (!follow) std::copy(entries.begin(), entries.end(), known + 1);
            }
        }
    }
}

}  // namespace

MeshBuilder BuildMesh(const CMeshDescription& mesh, const CSkinSetDescription* skin,
                      const ExportOptionsRecord& options) {
    MeshBuilder out = EmptyMeshFor(mesh, skin, options);
    const size_t triangles = mesh.triangles.size();
    Welder welder(out, ExpectedVertices(mesh, triangles));
    WeldTriangles(mesh, skin, 0, triangles, out, welder);
    return out;
}

bool MeshesEqual(const MeshBuilder& a, const MeshBuilder& b) {
    if (a.vertexCount() != b.vertexCount() || a.triangleCount() != b.triangleCount()) return false;
    if (a.emptied != b.emptied || a.coloured != b.coloured || a.numUvw != b.numUvw || a.influences != b.influences)
        return false;
    auto near = [](const float* x, const float* y) {
        const float dx = x[0] - y[0], dy = x[1] - y[1], dz = x[2] - y[2];
        return std::sqrt(dx * dx + dy * dy + dz * dz) < 0.0001f;
    };
    // Vertices first: meshes of one topology share their triangle lists, and a different
    // mesh usually shows at its first vertex.
    for (size_t i = 0; i < a.vertexCount(); ++i) {
        if (!near(&a.positions[i * 3], &b.positions[i * 3])) return false;
        if (!near(&a.normals[i * 3], &b.normals[i * 3])) return false;
    }
    return a.triangles == b.triangles && a.colours == b.colours && a.bones == b.bones && a.weights == b.weights &&
           a.uvw == b.uvw;
}

zum::ZumMesh MakeZumMesh(const MeshBuilder& mesh, const ExportOptionsRecord& options) {
    zum::ZumMesh out;
    if (mesh.emptied) return out;
    const uint32_t vertices = mesh.vertexCount();
    out.numVertices = vertices;
    out.numFaces = mesh.triangleCount();

    out.faces.type = 3;  // unsigned short
    out.faces.components = 1;
    out.faces.stride = 2;
    {
        // The low 16 bits of every index; more than 65535 vertices never get here unemptied.
        std::vector<uint16_t> faces(mesh.triangles.begin(), mesh.triangles.end());
        appendLittleEndian(out.faces.data, faces.data(), faces.size());
    }

    out.positions = floatStream(3);
    appendFloats(out.positions.data, mesh.positions.data(), mesh.positions.size());
    out.normals = floatStream(mesh.hasNormals ? 3 : 0);
    if (mesh.hasNormals) appendFloats(out.normals.data, mesh.normals.data(), mesh.normals.size());
    out.tangents = floatStream(0);
    out.binormals = floatStream(0);

    const uint32_t channels = vertices > 0 ? mesh.numUvw : 0;
    out.uvw.resize(channels);
    for (uint32_t c = 0; c < channels; ++c) {
        zum::VertexStream& s = out.uvw[c];
        s = floatStream(3);
        std::vector<float> channel(size_t(vertices) * 3);
        for (uint32_t v = 0; v < vertices; ++v) {
            float* value = &channel[size_t(v) * 3];
            std::copy_n(&mesh.uvw[(size_t(v) * mesh.numUvw + c) * 3], 3, value);
            if (options.flipTextureV) value[1] = 1.0f - value[1];
        }
        appendFloats(s.data, channel.data(), channel.size());
    }

    out.colours.type = 5;  // ARGB
    out.colours.components = mesh.coloured ? 1 : 0;
    out.colours.stride = out.colours.components * 4;
    appendLittleEndian(out.colours.data, mesh.colours.data(), mesh.colours.size());

    out.boneIndices.type = 2;  // int
    out.boneIndices.components = mesh.influences;
    out.boneIndices.stride = mesh.influences * 4;
    appendLittleEndian(out.boneIndices.data, mesh.bones.data(), mesh.bones.size());
    out.boneWeights = floatStream(mesh.influences);
    appendFloats(out.boneWeights.data, mesh.weights.data(), mesh.weights.size());
    return out;
}
