// Triangle orders on large meshes: time of each order, post-transform cache misses (ACMR for
// FIFO caches of 16 and 32 entries) after it, and the strips a list-to-strip pass finds, with
// meshoptimizer's stripifier as the reference. Usage: geometry_bench [quads per side], or
// geometry_bench file.dae ... for the meshes the exporter builds from COLLADA files (welded, in
// build order, before any triangle order).
#include <meshoptimizer.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/export_options.h"
#include "collada/collada_loader.h"
#include "collada/scene_builder.h"
#include "export/export_driver.h"
#include "export/triangle_order.h"

namespace {

struct Mesh {
    std::string name;
    uint32_t vertexCount = 0;
    std::vector<uint16_t> indices;
};

Mesh grid(uint32_t side) {
    Mesh mesh{"grid " + std::to_string(side) + "x" + std::to_string(side), (side + 1) * (side + 1), {}};
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            const uint16_t a = uint16_t(y * (side + 1) + x), b = uint16_t(a + 1);
            const uint16_t c = uint16_t(a + side + 1), d = uint16_t(c + 1);
            mesh.indices.insert(mesh.indices.end(), {a, b, c, c, b, d});
        }
    }
    return mesh;
}

// A grid whose quads take a pseudo-random diagonal: no long regular rows to follow.
Mesh irregularGrid(uint32_t side) {
    Mesh mesh{"irregular grid " + std::to_string(side) + "x" + std::to_string(side), (side + 1) * (side + 1), {}};
    uint64_t state = 98765;
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            const uint16_t a = uint16_t(y * (side + 1) + x), b = uint16_t(a + 1);
            const uint16_t c = uint16_t(a + side + 1), d = uint16_t(c + 1);
            if ((state >> 40) & 1)
                mesh.indices.insert(mesh.indices.end(), {a, b, c, c, b, d});
            else
                mesh.indices.insert(mesh.indices.end(), {a, b, d, a, d, c});
        }
    }
    return mesh;
}

// The same triangles in a fixed pseudo-random order, each rotated (winding kept).
Mesh shuffled(const Mesh& source) {
    Mesh mesh = source;
    mesh.name = "shuffled " + source.name;
    uint64_t state = 12345;
    auto next = [&](uint32_t bound) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t((state >> 33) % bound);
    };
    const size_t count = mesh.indices.size() / 3;
    for (size_t i = count; i > 1; --i) {
        const size_t j = next(uint32_t(i));
        for (size_t c = 0; c < 3; ++c) std::swap(mesh.indices[(i - 1) * 3 + c], mesh.indices[j * 3 + c]);
    }
    for (size_t t = 0; t < count; ++t) {
        const uint32_t r = next(3);
        const uint16_t k[3] = {mesh.indices[t * 3], mesh.indices[t * 3 + 1], mesh.indices[t * 3 + 2]};
        for (uint32_t c = 0; c < 3; ++c) mesh.indices[t * 3 + c] = k[(c + r) % 3];
    }
    return mesh;
}

// Strips as the list-to-strip conversion finds them in a triangle list.
uint32_t listStrips(const std::vector<uint16_t>& indices) {
    uint32_t strips = 0, length = 0;
    const uint16_t* p = nullptr;
    for (size_t t = 0; t < indices.size() / 3; ++t) {
        const uint16_t* q = &indices[t * 3];
        const bool continues = length > 0 && (length % 2 == 1 ? (q[0] == p[2] && q[1] == p[1])
                                                              : (q[0] == p[0] && q[1] == p[2]));
        if (!continues) {
            ++strips;
            length = 0;
        }
        ++length;
        p = q;
    }
    return strips;
}

float acmr(const std::vector<uint16_t>& indices, uint32_t vertexCount, unsigned cacheSize) {
    const std::vector<unsigned int> wide(indices.begin(), indices.end());
    return meshopt_analyzeVertexCache(wide.data(), wide.size(), vertexCount, cacheSize, 0, 0).acmr;
}

uint32_t meshoptStrips(const std::vector<uint16_t>& indices, uint32_t vertexCount) {
    const std::vector<unsigned int> wide(indices.begin(), indices.end());
    std::vector<unsigned int> strip(meshopt_stripifyBound(wide.size()));
    const size_t size = meshopt_stripify(strip.data(), wide.data(), wide.size(), vertexCount, ~0u);
    uint32_t strips = size > 0 ? 1 : 0;
    for (size_t i = 0; i < size; ++i) strips += strip[i] == ~0u ? 1 : 0;
    return strips;
}

void run(const Mesh& mesh) {
    const uint32_t triangles = uint32_t(mesh.indices.size() / 3);
    // meshoptimizer's stripifier follows the list order, so it is shown on the input and on the
    // cache-ordered list it is meant for.
    std::vector<uint16_t> cacheOrdered = mesh.indices;
    std::vector<uint8_t> none;
    OrderTriangles(TriSortCache, triangles, none, cacheOrdered, 0, mesh.vertexCount);
    std::printf("%s: %u triangles, %u vertices; meshopt_stripify: %u strips (input order), %u (cache order)\n",
                mesh.name.c_str(), triangles, mesh.vertexCount, meshoptStrips(mesh.indices, mesh.vertexCount),
                meshoptStrips(cacheOrdered, mesh.vertexCount));
    std::printf("  %-16s %9s %9s %9s %9s\n", "order", "seconds", "ACMR 16", "ACMR 32", "strips");
    const char* names[] = {"None", "TslGeometrySort", "D3DX", "TslTriStrip"};
    for (int32_t order = TriSortNone; order <= TriSortStrip; ++order) {
        std::vector<uint16_t> indices = mesh.indices;
        std::vector<uint8_t> vertices;
        const auto start = std::chrono::steady_clock::now();
        OrderTriangles(order, triangles, vertices, indices, 0, mesh.vertexCount);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("  %-16s %9.3f %9.3f %9.3f %9u\n", names[order], seconds, acmr(indices, mesh.vertexCount, 16),
                    acmr(indices, mesh.vertexCount, 32), listStrips(indices));
    }
}

// The indexed meshes of one COLLADA file as the export driver builds them, with the triangle
// order left as built and plain triangle lists.
bool runColladaFile(const char* path) {
    std::unique_ptr<CEl_Collada> document = parseColladaFile(path);
    if (!document) {
        std::fprintf(stderr, "%s: does not parse\n", path);
        return false;
    }
    ExportOptionsRecord options;
    options.triangleSort = TriSortNone;
    options.primitiveType = 0;
    options.interleaved = false;
    Diagnostics diagnostics;
    std::optional<DescribedScene> described = describeScene(*document, options, diagnostics);
    if (!described) {
        std::fprintf(stderr, "%s: no scene to convert\n", path);
        return false;
    }
    const std::unique_ptr<zum::ZumScene> scene =
        RunExportDriver(described->description, applyDecisions(options, described->decisions), diagnostics);
    if (!scene) {
        std::fprintf(stderr, "%s: export failed\n", path);
        return false;
    }
    const char* slash = std::strrchr(path, '/');
    const std::string file = slash ? slash + 1 : path;
    for (size_t m = 0; m < scene->meshes.size(); ++m) {
        const zum::ZumMesh& source = scene->meshes[m];
        if (!source.stripLengths.empty() || source.faces.data.size() < 6) continue;
        Mesh mesh{file + " mesh " + std::to_string(m), source.numVertices, {}};
        mesh.indices.resize(source.faces.data.size() / 6 * 3);
        std::memcpy(mesh.indices.data(), source.faces.data.data(), mesh.indices.size() * 2);
        run(mesh);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Anything but a number is a list of COLLADA files.
    if (argc > 1 && std::strspn(argv[1], "0123456789") != std::strlen(argv[1])) {
        InitColladaParser();
        bool ok = true;
        for (int i = 1; i < argc; ++i) ok = runColladaFile(argv[i]) && ok;
        ShutdownColladaParser();
        return ok ? 0 : 1;
    }
    const uint32_t side = argc > 1 ? uint32_t(std::atoi(argv[1])) : 180;
    if (side == 0 || (side + 1) * (side + 1) > 65536) {
        std::fprintf(stderr, "usage: geometry_bench [quads per side, 1..255] | geometry_bench file.dae ...\n");
        return 2;
    }
    const Mesh regular = grid(side);
    run(regular);
    run(shuffled(regular));
    run(irregularGrid(side));
    return 0;
}
