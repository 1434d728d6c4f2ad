/*
 * Runs zum::buildBoneBatches over small hand-made skins and random ones and checks how it splits
 * triangles into batches that use a limited number of bones. A skin is built record by record in a
 * SkinBlock, batch() hands it over with an index list, and the outputs come back in one Batched
 * value. Source records carry their own vertex number as a float at offset 0, so an output vertex
 * can be traced to the record it was copied from. After that number come h weights and h bone
 * indices, which the call replaces by slots in the batch's bone list.
 */
#include "scenelib/bone_batching.h"

#include <gtest/gtest.h>

#include "scenelib/vertex_types.h"
#include "support/skin_block.h"
#include "support/triangle_checks.h"

namespace {

// vertexCount counts the records after duplication, so it can exceed the skin's own count, and
// indices refer to vertices here, not to the source records.
struct Batched {
    zum::BatchResult result;
    zum::BoneBatches batches;
    uint32_t vertexCount = 0;
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
};

// The index list is taken by value because buildBoneBatches rewrites it in place. The move into
// out has to come after the call, which works on that same list.
Batched batch(const SkinBlock& skin, std::vector<uint16_t> indices, uint32_t limit) {
    Batched out;
    out.result = zum::buildBoneBatches(out.batches, out.vertexCount, out.vertices, indices, skin.count(), skin.bytes,
                                       skin.stride(), skin.layout(), uint32_t(indices.size() / 3), limit);
    out.indices = std::move(indices);
    return out;
}

TEST(BoneBatching, OneBatchForTwoBones) {
    SkinBlock skin{2, {}};
    skin.add({{1, 0.5f}, {2, 0.5f}});
    skin.add({{2, 1.0f}});
    skin.add({{1, 1.0f}});
    skin.add({{2, 0.25f}, {1, 0.75f}});
    const Batched out = batch(skin, {0, 1, 2, 2, 1, 3}, 4);
    ASSERT_EQ(out.result, zum::BatchResult::Ok);
    EXPECT_EQ(out.batches.count, 1);
    EXPECT_EQ(out.batches.batchSize, 4);
    // A batch owns batchSize places in this list, padded with 0; boneCounts, not the zeros, tells
    // how many are in use.
    EXPECT_EQ(out.batches.batches, (std::vector<int32_t>{1, 2, 0, 0}));
    EXPECT_EQ(out.batches.boneCounts, (std::vector<int32_t>{2}));
    EXPECT_EQ(out.batches.firstTriangles, (std::vector<int32_t>{0}));
    EXPECT_EQ(out.vertexCount, 4u);
    EXPECT_EQ(out.indices, (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
    // Offset 12 is the 4-byte vertex number plus two 4-byte weights. Slots keep the influence
    // order of the record, here bone 2 before bone 1.
    const zum::ElementValues v3 = field(out.vertices, skin.stride(), 3, 12, zum::VertexInt, 2);
    EXPECT_EQ(v3[0], 1.0f);  // bone 2 -> slot 1
    EXPECT_EQ(v3[1], 0.0f);  // bone 1 -> slot 0
    EXPECT_EQ(field(out.vertices, skin.stride(), 3, 0, zum::VertexFloat, 1)[0], 3.0f);  // record copied whole
}

// A vertex whose bone sits in two batches at different slots is duplicated once per batch.
TEST(BoneBatching, SharedVertexDuplicatedPerBatch) {
    SkinBlock skin{1, {}};
    skin.add({{1, 1.0f}});
    skin.add({{2, 1.0f}});
    skin.add({{2, 1.0f}});  // shared
    skin.add({{3, 1.0f}});
    skin.add({{3, 1.0f}});
    // The triangles need bones {1, 2} and {2, 3}. Together that is three, one over the limit, so
    // they can't share a batch.
    const Batched out = batch(skin, {0, 1, 2, 2, 3, 4}, 2);
    ASSERT_EQ(out.result, zum::BatchResult::Ok);
    EXPECT_EQ(out.batches.batches, (std::vector<int32_t>{1, 2, 2, 3}));
    EXPECT_EQ(out.batches.firstTriangles, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(out.vertexCount, 6u);
    EXPECT_EQ(out.indices, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));
    // Source vertex 2 comes out as records 2 and 3: its bone is slot 1 in {1, 2} but slot 0 in {2,
    // 3}, and one record can't hold both numbers.
    EXPECT_EQ(field(out.vertices, skin.stride(), 2, 8, zum::VertexInt, 1)[0], 1.0f);
    EXPECT_EQ(field(out.vertices, skin.stride(), 3, 8, zum::VertexInt, 1)[0], 0.0f);
    EXPECT_EQ(field(out.vertices, skin.stride(), 3, 0, zum::VertexFloat, 1)[0], 2.0f);
}

// Sets {1, 2}, {3}, {1, 2, 4} with B = 3: the first batch grows to {1, 2, 4}; 3 cannot join it.
TEST(BoneBatching, GroupingGrowsAndMergingRespectsTheLimit) {
    SkinBlock skin{1, {}};
    for (int bone : {1, 2, 1, 3, 3, 3, 1, 2, 4}) skin.add({{bone, 1.0f}});
    skin.add({{9, 0.0f}});  // zero weight: no bone
    // The last triangle names vertex 9 three times. Its one influence weighs 0, so the triangle
    // needs no bone and bone 9 must not show up in a list.
    const Batched out = batch(skin, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9}, 3);
    ASSERT_EQ(out.result, zum::BatchResult::Ok);
    EXPECT_EQ(out.batches.count, 2);
    EXPECT_EQ(out.batches.batches, (std::vector<int32_t>{1, 2, 4, 3, 0, 0}));
    EXPECT_EQ(out.batches.boneCounts, (std::vector<int32_t>{3, 1}));
    // Batch 0: triangles 0, 2 and the weightless one; batch 1: triangle 1.
    EXPECT_EQ(out.batches.firstTriangles, (std::vector<int32_t>{0, 3}));
}

TEST(BoneBatching, FailuresLeaveNothingBehind) {
    SkinBlock skin{1, {}};
    skin.add({{1, 1.0f}});
    skin.add({{2, 1.0f}});
    skin.add({{3, 1.0f}});
    skin.add({{-4, 1.0f}});
    struct Case {
        const char* name;
        std::vector<uint16_t> indices;
        uint32_t limit;
        uint32_t influences;
    };
    const Case cases[] = {
        {"five influences", {0, 1, 2}, 4, 5},
        {"three bones, limit two", {0, 1, 2}, 2, 1},
        {"negative bone", {0, 1, 3}, 4, 1},
        {"index outside the vertices", {0, 1, 7}, 4, 1},
        {"limit zero", {0, 1, 2}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The outputs start with stale values, so the checks below show that a failed call clears
        // them. The index list is the exception: it must come back as it went in.
        zum::BoneBatches batches;
        batches.count = 5;
        uint32_t count = 99;
        std::vector<uint8_t> block{1, 2, 3};
        std::vector<uint16_t> indices = c.indices;
        zum::BoneLayout layout = skin.layout();
        layout.influences = c.influences;
        EXPECT_EQ(zum::buildBoneBatches(batches, count, block, indices, skin.count(), skin.bytes, skin.stride(), layout,
                                        1, c.limit),
                  zum::BatchResult::Failed);
        EXPECT_EQ(batches.count, 0);
        EXPECT_TRUE(batches.batches.empty());
        EXPECT_EQ(count, 0u);
        EXPECT_TRUE(block.empty());
        EXPECT_EQ(indices, c.indices);
    }
    EXPECT_STREQ(zum::batchResultText(zum::BatchResult::Failed), "Bone batch generation failed!");
}

// Every vertex of a long run is used by batches {1, 2} and {2, 3}, at slots 1 and 0: 80000 copies.
TEST(BoneBatching, TooManyVerticesAfterDuplication) {
    SkinBlock skin{1, {}};
    const uint16_t runLength = 40000;
    for (uint16_t i = 0; i < runLength; ++i) skin.add({{2, 1.0f}});
    const uint16_t p = runLength, q = runLength + 1;
    skin.add({{1, 1.0f}});
    skin.add({{3, 1.0f}});
    std::vector<uint16_t> indices;
    for (uint16_t i = 0; i + 1 < runLength; ++i) {
        // The first triangle needs bones {1, 2} and the second {2, 3}, so with a limit of 2 the
        // run vertices are needed in two batches. The 80000 copies are more than the 65536 records
        // a 16-bit index can number.
        indices.insert(indices.end(), {p, i, uint16_t(i + 1), uint16_t(i + 1), i, q});
    }
    const std::vector<uint16_t> before = indices;
    const Batched out = batch(skin, indices, 2);
    EXPECT_EQ(out.result, zum::BatchResult::TooManyVertices);
    EXPECT_EQ(out.batches.count, 0);
    EXPECT_TRUE(out.vertices.empty());
    EXPECT_EQ(out.indices, before);
    EXPECT_STREQ(zum::batchResultText(out.result),
                 "Bone batch generation failed due to the creation of too many vertices!");
}

// Random skins: no batch exceeds the limit, triangles stay grouped by batch, and every corner's
// slots lead back through its batch's bone list to the bones of its source vertex.
TEST(BoneBatching, RandomSkinsMapSlotsBackToBones) {
    triangle_checks::TestRandom random{21};
    for (uint32_t round = 0; round < 60; ++round) {
        SkinBlock skin{1 + random.next(4), {}};
        const uint32_t vertexCount = 3 + random.next(40);
        for (uint32_t v = 0; v < vertexCount; ++v) {
            std::vector<std::pair<int, float>> bones;
            for (uint32_t j = 0; j < skin.h; ++j) bones.push_back({int(random.next(10)), float(random.next(3)) * 0.5f});
            skin.add(bones);
        }
        std::vector<uint16_t> indices;
        const uint32_t triangles = 1 + random.next(60);
        for (uint32_t i = 0; i < triangles * 3; ++i) indices.push_back(uint16_t(random.next(vertexCount)));
        const uint32_t limit = 12;  // the most one triangle can need with four influences
        const std::vector<uint16_t> input = indices;
        const Batched out = batch(skin, indices, limit);
        ASSERT_EQ(out.result, zum::BatchResult::Ok) << "round " << round;
        const zum::BoneBatches& b = out.batches;
        ASSERT_EQ(b.firstTriangles.front(), 0);
        std::vector<std::vector<uint16_t>> sources;
        for (int32_t k = 0; k < b.count; ++k) {
            ASSERT_LE(b.boneCounts[size_t(k)], int32_t(limit));
            // A batch ends where the next one starts, and the last ends at the triangle count. The
            // strict comparison below also rules out an empty batch.
            const uint32_t end = k + 1 < b.count ? uint32_t(b.firstTriangles[size_t(k) + 1]) : triangles;
            ASSERT_LT(uint32_t(b.firstTriangles[size_t(k)]), end);
            for (uint32_t t = uint32_t(b.firstTriangles[size_t(k)]); t < end; ++t) {
                std::vector<uint16_t> triangle;
                for (int c = 0; c < 3; ++c) {
                    const uint16_t v = out.indices[t * 3 + size_t(c)];
                    ASSERT_LT(v, out.vertexCount);
                    const auto source = uint32_t(field(out.vertices, skin.stride(), v, 0, zum::VertexFloat, 1)[0]);
                    triangle.push_back(uint16_t(source));
                    const auto slots = field(out.vertices, skin.stride(), v, 4 + 4 * skin.h, zum::VertexInt, skin.h);
                    const auto weights = field(skin.bytes, skin.stride(), source, 4, zum::VertexFloat, skin.h);
                    const auto bones = field(skin.bytes, skin.stride(), source, 4 + 4 * skin.h, zum::VertexInt, skin.h);
                    for (uint32_t j = 0; j < skin.h; ++j) {
                        // An influence of zero weight adds no bone to the batch, so its slot need
                        // not lead back to its bone.
                        if (weights[j] == 0) continue;
                        ASSERT_LT(slots[j], float(b.boneCounts[size_t(k)]));
                        // The list of batch k starts at k * limit: with a limit of 12, slot 3 of
                        // batch 1 would be entry 15.
                        EXPECT_EQ(b.batches[size_t(k) * limit + size_t(slots[j])], int32_t(bones[j]));
                    }
                }
                sources.push_back(triangle);
            }
        }
        // The triangles are the input ones, each kept in input order within its batch.
        std::vector<std::vector<uint16_t>> expected;
        for (uint32_t t = 0; t < triangles; ++t) expected.push_back({input[t * 3], input[t * 3 + 1], input[t * 3 + 2]});
        // Batching may reorder triangles, so both lists are sorted before they are compared.
        // Corner order inside a triangle is left alone, so a rotated, flipped, lost or doubled
        // triangle would still show.
        std::sort(expected.begin(), expected.end());
        std::sort(sources.begin(), sources.end());
        EXPECT_EQ(sources, expected);
    }
}

}  // namespace
