/*
 * Checks tangent-space generation on small hand-built meshes, both for a single corner and for
 * whole indexed meshes. A test fills a Mesh with packed records, and generate runs the generator
 * on a copy of its indices, so the source mesh stays available for comparison. The generated
 * records are then decoded by byte offset and compared with frames worked out by hand. The
 * threshold passed to generate decides whether a vertex shared by differing frames is split, which
 * shows up as a higher vertex count and rewritten indices. Failure cases check the result code and
 * that no vertices were produced.
 */
#include "scenelib/tangent_space.h"

#include <gtest/gtest.h>

#include "scenelib/vertex_types.h"

namespace {

using zum::Vec3;

// Records of position (3 floats), normal (3), texture coordinate (2), tangent (3), binormal (3).
constexpr uint32_t kStride = 56;
// Each entry is byte offset, element type and component count. The offsets must stay in step with
// kStride: the last field starts at 44 and takes 12 bytes, ending at 56.
const zum::TangentLayout kLayout{{0, zum::VertexFloat, 3},
                                 {12, zum::VertexFloat, 3},
                                 {24, zum::VertexFloat, 2},
                                 {32, zum::VertexFloat, 3},
                                 {44, zum::VertexFloat, 3}};

struct Mesh {
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;

    uint32_t count() const { return uint32_t(vertices.size() / kStride); }
    // Only the first 32 bytes are encoded. The tangent and binormal stay at the zeros resize puts
    // there, so a non-zero frame read back later must come from the generator.
    void add(Vec3 position, float u, float v, Vec3 normal = {0, 0, 1}) {
        const size_t at = vertices.size();
        vertices.resize(at + kStride);
        zum::ElementValues values{};
        std::copy(position.begin(), position.end(), values.begin());
        zum::encodeElement(&vertices[at], zum::VertexFloat, 3, values);
        std::copy(normal.begin(), normal.end(), values.begin());
        zum::encodeElement(&vertices[at + 12], zum::VertexFloat, 3, values);
        values[0] = u;
        values[1] = v;
        zum::encodeElement(&vertices[at + 24], zum::VertexFloat, 2, values);
    }
};

// Reads three floats whatever the offset, so it suits positions, normals, tangents and binormals.
// At offset 24 it would run past the two texture coordinates into the tangent.
Vec3 readField(const std::vector<uint8_t>& block, uint32_t vertex, uint32_t offset) {
    zum::ElementValues values;
    zum::decodeElement(values, &block[size_t(vertex) * kStride + offset], zum::VertexFloat, 3);
    return {values[0], values[1], values[2]};
}

// The tolerance is absolute and applies per component. A NaN component fails too, so the
// zero-frame checks also catch a division by zero.
void expectNear(const Vec3& actual, const Vec3& expected) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[size_t(i)], expected[size_t(i)], 1e-6f) << "component " << i;
}

struct Generated {
    zum::TangentResult result;
    uint32_t count = 0;
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
};

Generated generate(const Mesh& mesh, float threshold) {
    Generated out;
    // The generator rewrites the indices in place, so it gets a copy.
    out.indices = mesh.indices;
    out.result = zum::generateTangentSpace(out.count, out.vertices, out.indices, mesh.count(), mesh.vertices, kStride,
                                           kLayout, uint32_t(mesh.indices.size() / 3), threshold);
    return out;
}

TEST(TangentSpace, CornerFrameOfTheFlatQuad) {
    const zum::TangentFrame frame =
        zum::cornerTangentFrame({0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    expectNear(frame.tangent, {1, 0, 0});
    expectNear(frame.binormal, {0, 1, 0});
    // No change of u over the triangle, or no normal: no frame.
    const zum::TangentFrame flat =
        zum::cornerTangentFrame({0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.5f, 0, 0}, {0.5f, 1, 0}, {0.5f, 2, 0});
    expectNear(flat.tangent, {0, 0, 0});
    const zum::TangentFrame noNormal =
        zum::cornerTangentFrame({0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    expectNear(noNormal.binormal, {0, 0, 0});
}

TEST(TangentSpace, FlatQuadKeepsItsFourVertices) {
    Mesh quad;
    quad.add({0, 0, 0}, 0, 0);
    quad.add({1, 0, 0}, 1, 0);
    quad.add({0, 1, 0}, 0, 1);
    quad.add({1, 1, 0}, 1, 1);
    // Both triangles share edge 1-2, walked in opposite directions, so their windings agree. With
    // u = x and v = y, both give tangent +x and binormal +y, leaving nothing to split at 0.5.
    quad.indices = {0, 1, 2, 1, 3, 2};
    const Generated out = generate(quad, 0.5f);
    ASSERT_EQ(out.result, zum::TangentResult::Ok);
    EXPECT_EQ(out.count, 4u);
    EXPECT_EQ(out.indices, quad.indices);
    for (uint32_t v = 0; v < 4; ++v) {
        SCOPED_TRACE(v);
        expectNear(readField(out.vertices, v, 32), {1, 0, 0});
        expectNear(readField(out.vertices, v, 44), {0, 1, 0});
        expectNear(readField(out.vertices, v, 0), readField(quad.vertices, v, 0));
    }
}

// u mirrored across the shared edge 0-2: both shared vertices split with s = 0, and stay
// whole with s = -1.
TEST(TangentSpace, MirroredMappingSplitsSharedVertices) {
    Mesh mesh;
    mesh.add({0, 0, 0}, 0, 0);
    mesh.add({1, 0, 0}, 1, 0);
    mesh.add({0, 1, 0}, 0, 1);
    // At x = -1 u is 1 again, so u grows towards -x in the second triangle and its tangent is (-1,
    // 0, 0), while v and the binormal are unchanged. The two tangents have dot product -1.
    mesh.add({-1, 0, 0}, 1, 0);
    mesh.indices = {0, 1, 2, 0, 2, 3};
    const Generated split = generate(mesh, 0.0f);
    ASSERT_EQ(split.result, zum::TangentResult::Ok);
    EXPECT_EQ(split.count, 6u);
    // Source 0 becomes 0 (first triangle) and 1 (second), 1 becomes 2, 2 becomes 3 and 4, 3 becomes 5.
    EXPECT_EQ(split.indices, (std::vector<uint16_t>{0, 2, 3, 1, 4, 5}));
    expectNear(readField(split.vertices, 0, 32), {1, 0, 0});
    expectNear(readField(split.vertices, 1, 32), {-1, 0, 0});
    expectNear(readField(split.vertices, 4, 32), {-1, 0, 0});
    expectNear(readField(split.vertices, 4, 44), {0, 1, 0});
    expectNear(readField(split.vertices, 4, 0), {0, 1, 0});

    const Generated merged = generate(mesh, -1.0f);
    ASSERT_EQ(merged.result, zum::TangentResult::Ok);
    EXPECT_EQ(merged.count, 4u);
}

TEST(TangentSpace, FailuresLeaveTheMeshAlone) {
    Mesh fan;
    fan.add({0, 0, 0}, 0, 0);
    for (int i = 0; i < 34; ++i) fan.add({float(i), 1, 0}, float(i), 1);
    // Makes 33 triangles that all meet at vertex 0, the last being 0, 33, 34.
    for (uint16_t i = 1; i < 34; ++i) fan.indices.insert(fan.indices.end(), {0, i, uint16_t(i + 1)});
    Mesh repeated = fan;
    repeated.indices = {5, 5, 7};
    Mesh outside = fan;
    // The mesh has 35 vertices, so index 99 lies beyond the last record.
    outside.indices = {0, 1, 99};
    for (const Mesh* mesh : {&repeated, &fan, &outside}) {
        const Generated out = generate(*mesh, 0.0f);
        EXPECT_EQ(out.result, zum::TangentResult::Failed);
        EXPECT_EQ(out.count, 0u);
        EXPECT_TRUE(out.vertices.empty());
        EXPECT_EQ(out.indices, mesh->indices);
    }
    EXPECT_STREQ(zum::tangentResultText(zum::TangentResult::Failed), "Tangent-space generation failed!");
}

// Pairs of mirrored triangles around a hub vertex, 13107 of them in 65535 vertices: every hub
// splits in two, which needs more than 65536 vertices.
TEST(TangentSpace, TooManySplitVertices) {
    Mesh mesh;
    for (uint16_t hub = 0; hub < 13107; ++hub) {
        // Taken before the five adds, so it is the hub's own index. The largest is 13106 x 5 =
        // 65530, and h + 4 = 65534 still fits in 16 bits.
        const uint16_t h = uint16_t(mesh.count());
        mesh.add({0, 0, 0}, 0, 0);
        mesh.add({1, 0, 0}, 1, 0);
        mesh.add({0, 1, 0}, 0, 1);
        // Repeats the previous record so that the two triangles share only the hub. One extra
        // vertex per hub gives 65535 + 13107 = 78642.
        mesh.add({0, 1, 0}, 0, 1);
        mesh.add({-1, 0, 0}, 1, 0);
        mesh.indices.insert(mesh.indices.end(), {h, uint16_t(h + 1), uint16_t(h + 2), h, uint16_t(h + 3), uint16_t(h + 4)});
    }
    const Generated out = generate(mesh, 0.0f);
    EXPECT_EQ(out.result, zum::TangentResult::TooManyVertices);
    EXPECT_TRUE(out.vertices.empty());
    EXPECT_EQ(out.indices, mesh.indices);
    EXPECT_STREQ(zum::tangentResultText(out.result), "Tangent-space generation failed due to too many split vertices!");
}

}  // namespace
