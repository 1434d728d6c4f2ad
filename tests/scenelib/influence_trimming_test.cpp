// Influence trimming: the lightest bones of a triangle over the limit go, weights are scaled
// back, every vertex keeps its largest influence, shared vertices stay trimmed, and a triangle
// that cannot fit is reported with the bones it needs.
#include "scenelib/influence_trimming.h"

#include <gtest/gtest.h>

#include "support/skin_block.h"

namespace {

// The (bone, weight) pairs of a record with a non-zero weight, in slot order.
std::vector<std::pair<int, float>> influences(const SkinBlock& skin, uint32_t vertex) {
    const zum::BoneLayout layout = skin.layout();
    const zum::ElementValues weights = field(skin.bytes, skin.stride(), vertex, layout.weightOffset, zum::VertexFloat, skin.h);
    const zum::ElementValues bones = field(skin.bytes, skin.stride(), vertex, layout.indexOffset, zum::VertexInt, skin.h);
    std::vector<std::pair<int, float>> out;
    for (uint32_t j = 0; j < skin.h; ++j)
        if (weights[j] != 0.0f) out.emplace_back(int(bones[j]), weights[j]);
    return out;
}

zum::TrimResult trim(SkinBlock& skin, const std::vector<uint16_t>& indices, uint32_t limit) {
    return zum::trimInfluences(indices, skin.count(), skin.bytes, skin.stride(), skin.layout(),
                               uint32_t(indices.size() / 3), limit);
}

std::optional<zum::OverLimitTriangle> overLimit(const SkinBlock& skin, const std::vector<uint16_t>& indices,
                                                uint32_t limit) {
    return zum::firstTriangleOverLimit(indices, skin.count(), skin.bytes, skin.stride(), skin.layout(),
                                       uint32_t(indices.size() / 3), limit);
}

using Influences = std::vector<std::pair<int, float>>;

void expectInfluences(const SkinBlock& skin, uint32_t vertex, const Influences& expected) {
    const Influences actual = influences(skin, vertex);
    ASSERT_EQ(actual.size(), expected.size()) << "vertex " << vertex;
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].first, expected[i].first) << "vertex " << vertex;
        EXPECT_FLOAT_EQ(actual[i].second, expected[i].second) << "vertex " << vertex;
    }
}

TEST(InfluenceTrimming, LightestBonesGoUntilTheTriangleFits) {
    SkinBlock skin{3, {}};
    skin.add({{1, 0.7f}, {2, 0.3f}});  // 2 weighs 0.3 + 0.05 over the triangle
    skin.add({{1, 0.6f}, {3, 0.4f}});  // 3 weighs 0.4
    skin.add({{4, 0.95f}, {2, 0.05f}});
    skin.add({{5, 0.5f}, {3, 0.25f}, {2, 0.25f}});  // only in the second triangle
    const std::vector<uint16_t> indices{0, 1, 2, 0, 1, 3};
    ASSERT_EQ(overLimit(skin, indices, 3)->bones, 4u);

    const zum::TrimResult result = trim(skin, indices, 3);
    EXPECT_FALSE(result.unfit);
    // Bone 2 (0.35) leaves the first triangle, from two vertices; bone 1 and 4 are largest
    // influences and stay. The second triangle, which shares the trimmed vertex 0, then holds
    // 1, 3 (0.4 + 0.25), 5 and 2 (0.25): bone 2 goes from vertex 3 too.
    EXPECT_EQ(result.droppedWeights, 3u);
    expectInfluences(skin, 0, {{1, 1.0f}});
    expectInfluences(skin, 1, {{1, 0.6f}, {3, 0.4f}});
    expectInfluences(skin, 2, {{4, 1.0f}});
    expectInfluences(skin, 3, {{5, 0.5f / 0.75f}, {3, 0.25f / 0.75f}});
    EXPECT_FALSE(overLimit(skin, indices, 3));
    // A dropped influence reads as no influence: bone -1, weight 0.
    const zum::ElementValues bones = field(skin.bytes, skin.stride(), 0, skin.layout().indexOffset, zum::VertexInt, 3);
    EXPECT_EQ(bones[1], -1.0f);

    // Batching now succeeds where it failed before.
    zum::BoneBatches batches;
    uint32_t count = 0;
    std::vector<uint8_t> block;
    std::vector<uint16_t> faces = indices;
    EXPECT_EQ(zum::buildBoneBatches(batches, count, block, faces, skin.count(), skin.bytes, skin.stride(),
                                    skin.layout(), 2, 3),
              zum::BatchResult::Ok);
}

TEST(InfluenceTrimming, TrianglesThatFitAreLeftAlone) {
    SkinBlock skin{2, {}};
    skin.add({{1, 0.5f}, {2, 0.5f}});
    skin.add({{2, 1.0f}});
    skin.add({{1, 0.2f}, {2, 0.8f}});
    const std::vector<uint8_t> before = skin.bytes;
    const zum::TrimResult result = trim(skin, {0, 1, 2}, 2);
    EXPECT_EQ(result.droppedWeights, 0u);
    EXPECT_FALSE(result.unfit);
    EXPECT_EQ(skin.bytes, before);
}

TEST(InfluenceTrimming, LargestInfluencesStayEvenWhenTheTriangleCannotFit) {
    // Three vertices of one bone each: with a limit of 2 nothing can go.
    SkinBlock skin{2, {}};
    skin.add({{1, 1.0f}});
    skin.add({{2, 0.9f}, {4, 0.1f}});
    skin.add({{3, 1.0f}});
    // The first triangle names vertex 0 twice and fits once bone 4 goes; the second cannot.
    const std::vector<uint16_t> indices{0, 1, 0, 0, 1, 2};
    ASSERT_EQ(overLimit(skin, indices, 2)->triangle, 0u);
    const zum::TrimResult result = trim(skin, indices, 2);
    ASSERT_TRUE(result.unfit);
    EXPECT_EQ(result.unfit->triangle, 1u);
    EXPECT_EQ(result.unfit->bones, 3u);
    EXPECT_EQ(result.droppedWeights, 1u);
    expectInfluences(skin, 0, {{1, 1.0f}});
    expectInfluences(skin, 1, {{2, 1.0f}});
    expectInfluences(skin, 2, {{3, 1.0f}});
}

TEST(InfluenceTrimming, InvalidInputIsLeftAlone) {
    SkinBlock skin{2, {}};
    skin.add({{1, 0.5f}, {2, 0.5f}});
    const std::vector<uint8_t> before = skin.bytes;
    EXPECT_EQ(trim(skin, {0, 0, 7}, 1).droppedWeights, 0u);  // index beyond the vertices
    EXPECT_FALSE(overLimit(skin, {0, 0, 7}, 1));
    EXPECT_EQ(skin.bytes, before);
}

}  // namespace
