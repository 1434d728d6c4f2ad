/*
 * Checks how BuildMesh welds triangle corners into indexed vertices and how MakeZumMesh packs the
 * result into byte streams. CornerMesh gives each corner its own entries, so sharing seen in those
 * results comes from the welding and not from the input. FloatAt and WordAt read the packed
 * streams back. The weld is also held against two slower ways to the same answer: ReferenceWeld on
 * random data, and BuildMesh itself with its entry shortcut turned off on meshes extracted from
 * the corpus. The same options go to both stages, except where a test changes them on purpose.
 */
#include "export/mesh_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "collada/collada_loader.h"
#include "collada/scene_builder.h"
#include "support/export_test_support.h"

namespace {

using Vec3 = std::array<float, 3>;

// A mesh record where every corner has its own position, normal and one UV set, as the COLLADA
// extraction produces them.
CMeshDescription CornerMesh(const std::vector<Vec3>& positions, const std::vector<Vec3>& normals,
                            const std::vector<Vec3>& uvs) {
    // The number of positions must be a multiple of three. Normals and texture coordinates may be
    // shorter or empty, but the indices are still written as if they were full, which
    // HostileIndicesAreIgnoredNotRead relies on.
    CMeshDescription mesh;
    mesh.positions = positions;
    mesh.normals = normals;
    mesh.texCoordSets.resize(1);
    mesh.texCoordSets[0].values = uvs;
    // Six positions give the triangles {0, 1, 2} and {3, 4, 5}, so no index is used twice.
    for (int32_t t = 0; t * 3 < static_cast<int32_t>(positions.size()); ++t) {
        CTriangleDescription tri;
        for (int k = 0; k < 3; ++k) {
            tri.positions[k] = 3 * t + k;
            tri.normals[k] = 3 * t + k;
        }
        mesh.triangles.push_back(tri);
        // A texture set has a triangle list of its own, running parallel to mesh.triangles.
        mesh.texCoordSets[0].triangles.push_back({3 * t, 3 * t + 1, 3 * t + 2});
    }
    return mesh;
}

// `i` counts four-byte elements, not vertices: with three components, vertex 1 starts at 3. The
// stream is raw bytes, so memcpy is used to avoid reading a float through a pointer of the wrong
// type or alignment. The range is not checked here.
float FloatAt(const zum::VertexStream& s, size_t i) {
    float f;
    std::memcpy(&f, s.data.data() + i * 4, 4);
    return f;
}

// Reads like FloatAt, for packed colours and bone indices. A bone index has to be cast to int32_t
// by the caller, since -1 arrives as 0xFFFFFFFF.
uint32_t WordAt(const zum::VertexStream& s, size_t i) {
    uint32_t w;
    std::memcpy(&w, s.data.data() + i * 4, 4);
    return w;
}

TEST(MeshBuilder, QuadWeldsToFourVerticesAndTwoFaces) {
    const Vec3 a{0, 0, 0}, b{1, 0, 0}, c{1, 1, 0}, d{0, 1, 0}, n{0, 0, 1};
    // Corners a, b, c become vertices 0, 1, 2. In the second triangle a and c are found again and
    // only d is new, giving 0, 2, 3.
    CMeshDescription mesh = CornerMesh({a, b, c, a, c, d}, {n, n, n, n, n, n},
                                       {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    ExportOptionsRecord options;
    MeshBuilder built = BuildMesh(mesh, nullptr, options);
    EXPECT_EQ(built.vertexCount(), 4u);
    EXPECT_EQ(built.triangles, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));

    zum::ZumMesh zm = MakeZumMesh(built, options);
    EXPECT_EQ(zm.numVertices, 4u);
    EXPECT_EQ(zm.numFaces, 2u);
    EXPECT_EQ(zm.faces.type, 3u);
    // Six indices of two bytes each, low byte first, so the 16-bit limit on vertex numbers comes
    // from this layout.
    EXPECT_EQ(zm.faces.data, (std::vector<uint8_t>{0, 0, 1, 0, 2, 0, 0, 0, 2, 0, 3, 0}));
    EXPECT_EQ(zm.positions.components, 3u);
    EXPECT_EQ(zm.normals.components, 3u);
    ASSERT_EQ(zm.numUvw(), 1u);
    EXPECT_EQ(zm.uvw[0].components, 3u);
    // Zero components mark a stream as absent: the record has no colours and no skin was passed.
    EXPECT_EQ(zm.colours.components, 0u);
    EXPECT_EQ(zm.boneIndices.components, 0u);
}

TEST(MeshBuilder, SplitsOnNormalAndDropsDegenerateTriangles) {
    ExportOptionsRecord options;
    // Same position with two different normals: two vertices.
    {
        // Corners 0 and 3 share the origin but not the normal and stay apart. Corners 2 and 4
        // agree in position, normal and texture coordinate and weld, so six corners give five
        // vertices.
        CMeshDescription mesh = CornerMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 1, 0}, {-1, 0, 0}},
                                           {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0, 0, 1}},
                                           std::vector<Vec3>(6));
        EXPECT_EQ(BuildMesh(mesh, nullptr, options).vertexCount(), 5u);
    }
    // Corners 0 and 2 coincide although their position indices differ; the second triangle
    // repeats a position index. Both are dropped.
    {
        CMeshDescription mesh = CornerMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                                           std::vector<Vec3>(6), std::vector<Vec3>(6));
        // By value these three corners would form a proper triangle; only the repeated index 3
        // makes it degenerate.
        mesh.triangles[1].positions = {3, 4, 3};
        MeshBuilder built = BuildMesh(mesh, nullptr, options);
        EXPECT_EQ(built.triangleCount(), 0u);
        // A dropped triangle must leave no vertices behind, so it has to be rejected before its
        // corners are added.
        EXPECT_EQ(built.vertexCount(), 0u);
    }
}

TEST(MeshBuilder, HostileIndicesAreIgnoredNotRead) {
    // With empty normal and texture lists, every index into them is out of range, even 0.
    CMeshDescription mesh = CornerMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}, {});
    mesh.texCoordSets[0].triangles.clear();  // fewer UV triangles than triangles
    CTriangleDescription bad;
    bad.positions = {0, 1, 99};  // position beyond the list: dropped
    mesh.triangles.push_back(bad);
    // One index below zero, one slightly past the end and one far past it.
    mesh.triangles[0].normals = {-5, 7, 1000};
    mesh.triangles[0].colours = {0, 3, -1};
    ExportOptionsRecord options;
    options.exportVertexColor = true;
    MeshBuilder built = BuildMesh(mesh, nullptr, options);
    // Only a bad position costs the triangle. Bad normal, texture and colour indices leave it in
    // place, and its three distinct positions still give three vertices.
    EXPECT_EQ(built.triangleCount(), 1u);
    EXPECT_EQ(built.vertexCount(), 3u);
    EXPECT_FALSE(built.coloured);  // no colour index was in range
}

TEST(MeshBuilder, PacksColoursAndGivesColourlessCornersOpaqueWhite) {
    struct Case {
        std::array<float, 4> rgba;
        // Red sits in the lowest byte, then green, blue and alpha in the highest.
        uint32_t word;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each channel is clamped to 0..1, scaled by 255 and cut off, not rounded: 0.5 gives 127 (7F)
    // and 0.999 gives 254 (FE). NaN packs as 0, 1e30 as FF and -1e30 as 00.
    for (const Case& c : {Case{{1, 0.5f, 0, 1}, 0xFF007FFFu}, Case{{-1, 2, 0.999f, 0}, 0x00FEFF00u},
                          Case{{nan, 1e30f, -1e30f, 0.5f}, 0x7F00FF00u}})
        EXPECT_EQ(PackColour(c.rgba), c.word) << c.rgba[0] << " " << c.rgba[1];

    // Two triangles: the first without colours, the second with a colour on one corner only.
    CMeshDescription mesh = CornerMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {3, 0, 0}, {2, 1, 0}},
                                       std::vector<Vec3>(6), std::vector<Vec3>(6));
    mesh.colours = {{1, 0, 0, 1}};
    // Only corner 4 has a colour, index 0, and -1 stands for none. Opaque red packs as 0xFF0000FF,
    // which is the fifth word expected below.
    mesh.triangles[1].colours = {-1, 0, -1};
    ExportOptionsRecord options;
    options.exportVertexColor = true;
    zum::ZumMesh zm = MakeZumMesh(BuildMesh(mesh, nullptr, options), options);
    ASSERT_EQ(zm.colours.components, 1u);
    EXPECT_EQ(zm.colours.type, 5u);
    // One four-byte word per vertex. All six positions differ, so nothing welds and the vertex
    // order is the corner order.
    ASSERT_EQ(zm.colours.data.size(), 6u * 4);
    const uint32_t expected[] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF0000FF, 0xFFFFFFFF};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(WordAt(zm.colours, i), expected[i]) << i;

    // The record still holds its colour, so the option alone must keep the stream out.
    options.exportVertexColor = false;
    EXPECT_EQ(MakeZumMesh(BuildMesh(mesh, nullptr, options), options).colours.components, 0u);
}

TEST(MeshBuilder, OptionsShapeTheStreams) {
    CMeshDescription mesh =
        CornerMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}},
                   {{0.25f, 0.1f, 0}, {0, 0, 0}, {0, 0, 0}});
    ExportOptionsRecord options;
    // The flip replaces v by 1 - v and leaves u alone: the first corner's 0.1 becomes 0.9 while
    // 0.25 stays.
    options.flipTextureV = true;
    zum::ZumMesh zm = MakeZumMesh(BuildMesh(mesh, nullptr, options), options);
    ASSERT_EQ(zm.numUvw(), 1u);
    EXPECT_FLOAT_EQ(FloatAt(zm.uvw[0], 0), 0.25f);
    EXPECT_FLOAT_EQ(FloatAt(zm.uvw[0], 1), 0.9f);

    // The record keeps its normals and texture coordinates; a stream that is switched off must end
    // up with neither components nor bytes.
    options.exportNormals = false;
    options.exportMappingChannels = false;
    zm = MakeZumMesh(BuildMesh(mesh, nullptr, options), options);
    EXPECT_EQ(zm.normals.components, 0u);
    EXPECT_TRUE(zm.normals.data.empty());
    EXPECT_EQ(zm.numUvw(), 0u);

    MeshBuilder emptied = BuildMesh(mesh, nullptr, options);
    // empty() acts on the mesh here and does not ask a question: afterwards there are no vertices,
    // and the packed mesh has neither positions nor faces.
    emptied.empty();
    zm = MakeZumMesh(emptied, options);
    EXPECT_EQ(zm.numVertices, 0u);
    EXPECT_FALSE(zm.positions.present());
    EXPECT_FALSE(zm.faces.present());
}

TEST(MeshBuilder, SkinFillsSlotsUpToTheLargestInfluenceCount) {
    CMeshDescription mesh = CornerMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, std::vector<Vec3>(3), std::vector<Vec3>(3));
    CSkinSetDescription skin;
    skin.name = "Skin";
    // One influence list per position, with one, three and two entries. The longest sets the slot
    // count to three for every vertex, and shorter lists are filled up with bone -1 and weight 0.
    skin.vertices = {{{7, 1.0f}}, {{1, 0.5f}, {2, 0.25f}, {3, 0.25f}}, {{4, 0.5f}, {5, 0.5f}}};
    ExportOptionsRecord options;
    zum::ZumMesh zm = MakeZumMesh(BuildMesh(mesh, &skin, options), options);
    ASSERT_EQ(zm.boneIndices.components, 3u);
    EXPECT_EQ(zm.boneIndices.type, 2u);
    EXPECT_EQ(zm.boneWeights.components, 3u);
    EXPECT_EQ(static_cast<int32_t>(WordAt(zm.boneIndices, 0)), 7);
    EXPECT_EQ(static_cast<int32_t>(WordAt(zm.boneIndices, 1)), -1);
    EXPECT_EQ(static_cast<int32_t>(WordAt(zm.boneIndices, 2)), -1);
    EXPECT_EQ(FloatAt(zm.boneWeights, 0), 1.0f);
    EXPECT_EQ(FloatAt(zm.boneWeights, 1), 0.0f);
    // Element 5 is vertex 1, slot 2 (1 * 3 + 2), the last of that vertex's three influences.
    EXPECT_EQ(static_cast<int32_t>(WordAt(zm.boneIndices, 5)), 3);
}

// The welding rule as written: search every earlier vertex from the newest backwards.
MeshBuilder ReferenceWeld(const CMeshDescription& mesh) {
    MeshBuilder out;
    out.hasNormals = true;
    out.numUvw = 1;
    for (const CTriangleDescription& tri : mesh.triangles) {
        const auto& p = tri.positions;
        if (p[0] == p[1] || p[1] == p[2] || p[0] == p[2]) continue;
        // Nine floats per corner: position in 0 to 2, normal in 3 to 5, texture coordinate in 6 to
        // 8.
        std::array<std::array<float, 9>, 3> key{};
        for (int k = 0; k < 3; ++k) {
            for (int i = 0; i < 3; ++i) {
                key[k][i] = mesh.positions[p[k]][i];
                key[k][3 + i] = mesh.normals[tri.normals[k]][i];
                key[k][6 + i] = 0;
            }
        }
        // Float comparison takes -0 and 0 as equal and NaN as unequal to itself, so a triangle
        // with a NaN corner is not dropped as degenerate by value.
        auto same = [&](int a, int b) { return key[a][0] == key[b][0] && key[a][1] == key[b][1] && key[a][2] == key[b][2]; };
        if (same(0, 1) || same(1, 2) || same(0, 2)) continue;
        for (int k = 0; k < 3; ++k) {
            int64_t found = -1;
            // `v` is signed so that the loop can end below zero, also when there are no vertices
            // yet. A vertex is added only when no earlier one equals it, so at most one can match.
            for (int64_t v = int64_t(out.vertexCount()) - 1; v >= 0 && found < 0; --v) {
                bool equal = true;
                for (int i = 0; i < 3; ++i) {
                    equal = equal && out.positions[v * 3 + i] == key[k][i] && out.normals[v * 3 + i] == key[k][3 + i];
                    equal = equal && out.uvw[v * 3 + i] == key[k][6 + i];
                }
                if (equal) found = v;
            }
            if (found < 0) {
                // The count before the insertion is the index of the new vertex. Later equal
                // corners reuse it, so the bits of the first one seen are kept, including the sign
                // of a zero.
                found = out.vertexCount();
                out.positions.insert(out.positions.end(), key[k].begin(), key[k].begin() + 3);
                out.normals.insert(out.normals.end(), key[k].begin() + 3, key[k].begin() + 6);
                out.uvw.insert(out.uvw.end(), key[k].begin() + 6, key[k].end());
            }
            out.triangles.push_back(static_cast<uint32_t>(found));
        }
    }
    return out;
}

TEST(MeshBuilder, HashedWeldingMatchesTheBackwardScan) {
    // Coordinates on a coarse grid so that many corners coincide; signed zeros and a NaN test
    // that hashing agrees with exact float comparison.
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> grid(-3, 3);
    auto coordinate = [&] {
        const int g = grid(rng);
        // Seven values per axis from -1.5 to 1.5 allow only 343 distinct points for 3000
        // positions. Zeros take a random sign, so equal values often differ in their bits and a
        // hash over raw bits would miss them.
        return g == 0 ? ((rng() & 1) ? -0.0f : 0.0f) : g * 0.5f;
    };
    CMeshDescription mesh;
    for (int i = 0; i < 3000; ++i) mesh.positions.push_back({coordinate(), coordinate(), coordinate()});
    mesh.positions[17] = {std::numeric_limits<float>::quiet_NaN(), 1, 2};
    // Normals 0 and 2 are equal as floats although their bits differ.
    mesh.normals = {{0, 0, 1}, {0, 1, 0}, {-0.0f, 0, 1}};
    mesh.texCoordSets.resize(1);
    mesh.texCoordSets[0].values = {{0, 0, 0}};
    std::uniform_int_distribution<int> pick(0, 2999), normal(0, 2);
    for (int t = 0; t < 4000; ++t) {
        CTriangleDescription tri;
        for (int k = 0; k < 3; ++k) {
            tri.positions[k] = pick(rng);
            tri.normals[k] = normal(rng);
        }
        mesh.triangles.push_back(tri);
        mesh.texCoordSets[0].triangles.push_back({0, 0, 0});
    }
    ExportOptionsRecord options;
    const MeshBuilder reference = ReferenceWeld(mesh);
    MeshBuilder hashed = BuildMesh(mesh, nullptr, options);
    // Guards against a comparison of nearly empty results, as many random triangles are dropped as
    // degenerate.
    ASSERT_GT(hashed.triangleCount(), 1000u);
    EXPECT_EQ(hashed.triangles, reference.triangles);
    ASSERT_EQ(hashed.vertexCount(), reference.vertexCount());
    // Bytes are compared because a NaN would fail an ordinary comparison, and because this also
    // shows that both ways keep the same sign of zero. The vertex counts asserted above make the
    // lengths match.
    EXPECT_EQ(0, std::memcmp(hashed.positions.data(), reference.positions.data(), hashed.positions.size() * 4));
    EXPECT_EQ(0, std::memcmp(hashed.normals.data(), reference.normals.data(), hashed.normals.size() * 4));
}

TEST(MeshBuilder, EqualityToleratesTinyPositionDifferencesOnly) {
    CMeshDescription mesh = CornerMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}},
                                       std::vector<Vec3>(3));
    ExportOptionsRecord options;
    MeshBuilder a = BuildMesh(mesh, nullptr, options);
    // The first shift of 0.00005 is tolerated. The next one brings the total to about 0.00105,
    // which is not, so the limit lies between the two.
    mesh.positions[1][0] += 0.00005f;
    EXPECT_TRUE(MeshesEqual(a, BuildMesh(mesh, nullptr, options)));
    mesh.positions[1][0] += 0.001f;
    EXPECT_FALSE(MeshesEqual(a, BuildMesh(mesh, nullptr, options)));
    // Built anew to undo both shifts, so that the texture coordinate is the only difference left.
    mesh = CornerMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}, std::vector<Vec3>(3));
    mesh.texCoordSets[0].values[0][0] = 0.00001f;  // texture coordinates must match exactly
    EXPECT_FALSE(MeshesEqual(a, BuildMesh(mesh, nullptr, options)));
}

// Meshes as the extraction makes them say that a position entry stands for a whole vertex;
// welding them with that knowledge gives what comparing every entry gives, on every corpus file.
TEST(MeshBuilder, ExtractedMeshesWeldAlikeWithAndWithoutComparingEntries) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
#ifdef MW_CORPUS
    std::error_code error;
    for (const char* part : {"cts", "assorted"}) {
        const fs::path root = fs::path(MW_CORPUS) / part;
        // The error_code form returns false for a missing directory instead of throwing, so a
        // corpus with only one of the two parts still works.
        if (!fs::is_directory(root, error)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root, error)) {
            std::string extension = entry.path().extension().string();
            // Lower-cased so that files ending in .DAE are found too.
            std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
            if (entry.is_regular_file() && extension == ".dae") files.push_back(entry.path());
        }
    }
#endif
    if (files.empty()) GTEST_SKIP() << "no COLLADA corpus";
    // Directory order is unspecified; sorting makes every run stop at the same first failing file.
    std::sort(files.begin(), files.end());
    auto sameBytes = [](const auto& a, const auto& b) {
        // Sizes are compared first, and empty lists never reach memcmp, where data() may be null.
        // Comparing bytes lets a NaN match itself.
        return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0);
    };
    int meshes = 0;
    for (const fs::path& file : files) {
        std::unique_ptr<CEl_Collada> document = parseColladaFile(file.string().c_str());
        // Files that do not parse, or that build no scene, are passed over here. The minimum count
        // at the end keeps the test from succeeding on skipped files alone.
        if (!document) continue;
        ExportOptionsRecord chosen;
        chosen.exportVertexColor = true;
        CSceneBuilder builder;
        if (!builder.buildDescription(document.get(), chosen, UnreadLog())) continue;
        // Building the description can change what is exported, such as dropping normals, so its
        // decisions are applied before either weld.
        const ExportOptionsRecord options = applyDecisions(chosen, builder.decisions());
        for (const CNodeDescription& record : builder.description().nodes) {
            // A mesh whose normals were switched off half-way is made without the promise.
            if (record.mesh.triangles.empty() || !record.mesh.entriesFollowPositions) continue;
            CMeshDescription compared = record.mesh;
            // The flag is the only difference between the two inputs, so a mismatch can only come
            // from the shortcut it allows.
            compared.entriesFollowPositions = false;
            const MeshBuilder fast = BuildMesh(record.mesh, nullptr, options);
            const MeshBuilder full = BuildMesh(compared, nullptr, options);
            ASSERT_EQ(fast.triangles, full.triangles) << file << " " << record.name;
            ASSERT_TRUE(sameBytes(fast.positions, full.positions) && sameBytes(fast.normals, full.normals) &&
                        sameBytes(fast.uvw, full.uvw) && fast.colours == full.colours)
                << file << " " << record.name;
            ++meshes;
        }
    }
    std::printf("%d extracted meshes welded alike\n", meshes);
    EXPECT_GT(meshes, 100);
}

}  // namespace
