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
    std::vector<float> uvw;  // 3 x numUvw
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

uint64_t hashCorner(const Corner& c, bool coloured) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (float f : c.position) h = mixFloat(h, f);
    for (float f : c.normal) h = mixFloat(h, f);
    for (float f : c.uvw) h = mixFloat(h, f);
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
    Welder(MeshBuilder& mesh, size_t expectedCorners) : mesh_(mesh) {
        size_t size = 1024;
        while (size < 2 * expectedCorners && size < kMaxInitialSlots) size *= 2;
        slots_.assign(size, 0);
    }

    uint32_t findOrAdd(const Corner& c) {
        const uint64_t h = hashCorner(c, mesh_.coloured);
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
        const size_t width = c.uvw.size();
        const float* t = mesh_.uvw.data() + size_t(index) * width;
        for (size_t i = 0; i < width; ++i)
            if (t[i] != c.uvw[i]) return false;
        return true;
    }

    uint32_t append(const Corner& c) {
        const uint32_t index = mesh_.vertexCount();
        mesh_.positions.insert(mesh_.positions.end(), c.position, c.position + 3);
        mesh_.normals.insert(mesh_.normals.end(), c.normal, c.normal + 3);
        mesh_.uvw.insert(mesh_.uvw.end(), c.uvw.begin(), c.uvw.end());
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
        c.uvw.resize(size_t(mesh_.numUvw) * 3);
        for (uint32_t entry : old) {
            if (entry == 0) continue;
            const uint32_t index = entry - 1;
            load(index, c);
            size_t slot = static_cast<size_t>(hashCorner(c, mesh_.coloured)) & mask;
            while (slots_[slot] != 0) slot = (slot + 1) & mask;
            slots_[slot] = entry;
        }
    }

    void load(uint32_t index, Corner& c) const {
        std::copy_n(&mesh_.positions[size_t(index) * 3], 3, c.position);
        std::copy_n(&mesh_.normals[size_t(index) * 3], 3, c.normal);
        std::copy_n(mesh_.uvw.data() + size_t(index) * c.uvw.size(), c.uvw.size(), c.uvw.data());
        c.colour = mesh_.coloured ? mesh_.colours[index] : 0;
    }

    MeshBuilder& mesh_;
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

void appendFloats(std::vector<uint8_t>& out, const float* values, size_t count) {
    const size_t at = out.size();
    out.resize(at + count * 4);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t bits = std::bit_cast<uint32_t>(values[i]);
        for (int b = 0; b < 4; ++b) out[at + i * 4 + b] = static_cast<uint8_t>(bits >> (8 * b));
    }
}

void appendWord(std::vector<uint8_t>& out, uint32_t word) {
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>(word >> (8 * b)));
}

zum::VertexStream floatStream(uint32_t components) {
    zum::VertexStream s;
    s.type = 1;  // float
    s.components = components;
    s.stride = components * 4;
    return s;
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

MeshBuilder BuildMesh(const CMeshDescription& mesh, const CSkinSetDescription* skin,
                      const ExportOptionsRecord& options) {
    MeshBuilder out;
    out.hasNormals = options.exportNormals;
    out.numUvw = options.exportMappingChannel ? static_cast<uint32_t>(mesh.texCoordSets.size()) : 0;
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

    Welder welder(out, 3 * mesh.triangles.size());
    out.triangles.reserve(3 * mesh.triangles.size());
    Corner corners[3];
    for (Corner& c : corners) c.uvw.resize(size_t(out.numUvw) * 3);
    const size_t positionCount = mesh.positions.size();

    for (size_t t = 0; t < mesh.triangles.size(); ++t) {
        const CTriangleDescription& tri = mesh.triangles[t];
        const auto& p = tri.positions;
        if (p[0] == p[1] || p[1] == p[2] || p[0] == p[2]) continue;
        if (!inRange(p[0], positionCount) || !inRange(p[1], positionCount) || !inRange(p[2], positionCount)) continue;

        for (int k = 0; k < 3; ++k) {
            Corner& c = corners[k];
            std::copy_n(mesh.positions[p[k]].data(), 3, c.position);
            if (out.hasNormals && inRange(tri.normals[k], mesh.normals.size()))
                std::copy_n(mesh.normals[tri.normals[k]].data(), 3, c.normal);
            else
                std::fill_n(c.normal, 3, 0.0f);
            for (uint32_t set = 0; set < out.numUvw; ++set) {
                const CTexCoordSetDescription& s = mesh.texCoordSets[set];
                float* dst = &c.uvw[size_t(set) * 3];
                std::fill_n(dst, 3, 0.0f);
                if (t < s.triangles.size() && inRange(s.triangles[t][k], s.values.size()))
                    std::copy_n(s.values[s.triangles[t][k]].data(), 3, dst);
            }
            if (out.coloured)
                c.colour = inRange(tri.colours[k], mesh.colours.size()) ? PackColour(mesh.colours[tri.colours[k]])
                                                                        : kOpaqueWhite;
            c.skin = (skin && static_cast<size_t>(p[k]) < skin->vertices.size()) ? &skin->vertices[p[k]] : nullptr;
        }
        auto samePosition = [&](int a, int b) {
            return corners[a].position[0] == corners[b].position[0] && corners[a].position[1] == corners[b].position[1] &&
                   corners[a].position[2] == corners[b].position[2];
        };
        if (samePosition(0, 1) || samePosition(1, 2) || samePosition(0, 2)) continue;
        for (const Corner& c : corners) out.triangles.push_back(welder.findOrAdd(c));
    }
    return out;
}

bool MeshesEqual(const MeshBuilder& a, const MeshBuilder& b) {
    if (a.vertexCount() != b.vertexCount() || a.triangleCount() != b.triangleCount()) return false;
    if (a.emptied != b.emptied || a.coloured != b.coloured || a.numUvw != b.numUvw || a.influences != b.influences)
        return false;
    if (a.triangles != b.triangles) return false;
    auto near = [](const float* x, const float* y) {
        const float dx = x[0] - y[0], dy = x[1] - y[1], dz = x[2] - y[2];
        return std::sqrt(dx * dx + dy * dy + dz * dz) < 0.0001f;
    };
    for (size_t i = 0; i < a.vertexCount(); ++i) {
        if (!near(&a.positions[i * 3], &b.positions[i * 3])) return false;
        if (!near(&a.normals[i * 3], &b.normals[i * 3])) return false;
    }
    return a.colours == b.colours && a.bones == b.bones && a.weights == b.weights && a.uvw == b.uvw;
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
    out.faces.data.reserve(mesh.triangles.size() * 2);
    for (uint32_t index : mesh.triangles) {
        out.faces.data.push_back(static_cast<uint8_t>(index));
        out.faces.data.push_back(static_cast<uint8_t>(index >> 8));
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
        s.data.reserve(size_t(vertices) * 12);
        for (uint32_t v = 0; v < vertices; ++v) {
            float value[3];
            std::copy_n(&mesh.uvw[(size_t(v) * mesh.numUvw + c) * 3], 3, value);
            if (options.bFlipTextureV) value[1] = 1.0f - value[1];
            appendFloats(s.data, value, 3);
        }
    }

    out.colours.type = 5;  // ARGB
    out.colours.components = mesh.coloured ? 1 : 0;
    out.colours.stride = out.colours.components * 4;
    for (uint32_t word : mesh.colours) appendWord(out.colours.data, word);

    out.boneIndices.type = 2;  // int
    out.boneIndices.components = mesh.influences;
    out.boneIndices.stride = mesh.influences * 4;
    for (int32_t bone : mesh.bones) appendWord(out.boneIndices.data, static_cast<uint32_t>(bone));
    out.boneWeights = floatStream(mesh.influences);
    appendFloats(out.boneWeights.data, mesh.weights.data(), mesh.weights.size());
    return out;
}
