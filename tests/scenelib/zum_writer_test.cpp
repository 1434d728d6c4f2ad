/*
 * Serialises small scenes and checks the bytes that come out. The tests find the scene block among
 * the top-level blocks with children and find, descend into it the same way, and compare tag
 * order, lengths and payload bytes. A data block is a 32-bit tag and a 32-bit length, both
 * little-endian, then the payload and an end marker. A view holds a position and not the bytes
 * themselves, so it has to be used with the vector it was taken from. The last test goes through
 * real files and removes them afterwards.
 */
#include "scenelib/zum_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "zum_sample_scene.h"

namespace zum {
namespace {

using namespace zum::testing;
using Tags = std::vector<uint32_t>;

// Copies the data of one block without its framing. The 8 bytes at block.at are the tag and length
// words, so a block at 100 with length 6 yields bytes 108 to 113. No range is checked here: the
// block must come from this same vector.
std::vector<uint8_t> payload(const std::vector<uint8_t>& bytes, const BlockView& block) {
    return {bytes.begin() + static_cast<std::ptrdiff_t>(block.at + 8),
            bytes.begin() + static_cast<std::ptrdiff_t>(block.at + 8 + block.length)};
}

TEST(ZumWriter, EmptySceneIsVersionBlockAndElevenSceneFields) {
    const std::vector<uint8_t> bytes = serialiseScene(ZumScene());

    // The 27 bytes are 8 for tag and length, 11 for ten characters and their NUL, and 8 for the
    // end marker, which repeats the tag with its top bit set and has length 0.
    const std::vector<uint8_t> versionBlock = {0xE8, 0x03, 0x00, 0x00, 0x0B, 0x00, 0x00, 0x00, 'A', 'B', '.',
                                               'Z',  'U',  'M',  '.',  '2',  '.',  '0',  0x00, 0xE8, 0x03,
                                               0x00, 0x80, 0x00, 0x00, 0x00, 0x00};
    // Copying 27 bytes out of a shorter vector would read past its end, so this check has to stop
    // the test.
    ASSERT_GE(bytes.size(), versionBlock.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 27), versionBlock);

    // Two colours and nine single-word fields make the eleven. Comparing whole vectors also
    // catches wrong values, stray bytes and a bad end marker, which a comparison of tags would
    // miss.
    BlockBuilder expected;
    expected.version().start(TagScene);
    expected.floats(TagBackgroundColour, {0, 0, 0}).floats(TagAmbientColour, {0, 0, 0});
    for (uint32_t tag : {2002u, 2003u, 2004u, 2005u, 2006u, 2007u, 2008u, 2009u, 2016u}) expected.words(tag, {0});
    expected.end(TagScene);
    EXPECT_EQ(bytes, expected.bytes);
}

TEST(ZumWriter, TextBlocksAppearOnlyWhenNonEmpty) {
    struct Case {
        const char* options;
        const char* history;
        Tags topLevel;
    };
    const Case cases[] = {
        {"", "", {TagVersion, TagScene}},
        {"", "Meshwright", {TagVersion, TagHistory, TagScene}},
        {"bFixedPoint=0\n", "", {TagVersion, TagOptions, TagScene}},
        {"bFixedPoint=0\n", "Meshwright", {TagVersion, TagOptions, TagHistory, TagScene}},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = serialiseScene(ZumScene(), c.options, c.history);
        const std::vector<BlockView> top = children(bytes);
        EXPECT_EQ(tagsOf(top), c.topLevel) << c.options << "|" << c.history;
        if (*c.options) {
            const BlockView options = find(top, TagOptions);
            // The stored length counts the terminating NUL: the 14 characters of the options text
            // give 15.
            EXPECT_EQ(options.length, std::strlen(c.options) + 1);
            EXPECT_EQ(bytes[options.at + 8 + options.length - 1], 0);
        }
    }
    // Nothing follows the scene's end marker.
    const std::vector<uint8_t> bytes = serialiseScene(fullScene(), "a=1\n", "h");
    EXPECT_EQ(blockEnd(bytes, children(bytes).back().at), bytes.size());
}

TEST(ZumWriter, SceneContainerOrder) {
    const std::vector<uint8_t> bytes = serialiseScene(fullScene());
    // The order does not follow the tag numbers: 2016 comes before 2010, and 2015 before 2012. A
    // repeated tag means one block per item, such as the three lights under 2011 and the nine
    // nodes under 2013.
    const Tags expected = {2000, 2001, 2002, 2003, 2004, 2005, 2006, 2007, 2008, 2009, 2016,
                           2010, 2010, 2011, 2011, 2011, 2015, 2015, 2012, 2012,
                           2013, 2013, 2013, 2013, 2013, 2013, 2013, 2013, 2013, 2014, 2014};
    EXPECT_EQ(tagsOf(children(bytes, find(children(bytes), TagScene).at)), expected);
}

TEST(ZumWriter, LightBlocksFollowTheLightType) {
    const std::vector<uint8_t> bytes = serialiseScene(fullScene());
    std::vector<Tags> lights;
    for (const BlockView& b : children(bytes, find(children(bytes), TagScene).at)) {
        if (b.tag == TagLight) lights.push_back(tagsOf(children(bytes, b.at)));
    }
    // The lines below index the list, so a wrong count must end the test here. A point light adds
    // three fields to those of a directional light, and a spot light adds two more.
    ASSERT_EQ(lights.size(), 3u);
    EXPECT_EQ(lights[0], (Tags{7000, 7001, 7002, 7003, 7004, 7005}));              // point
    EXPECT_EQ(lights[1], (Tags{7000, 7001, 7002}));                                // directional
    EXPECT_EQ(lights[2], (Tags{7000, 7001, 7002, 7003, 7004, 7005, 7006, 7007}));  // spot
}

TEST(ZumWriter, MaterialStartsWithFlagsAndWritesEmptyEffectFileAsOneNul) {
    ZumScene scene;
    // Only the name and the effect file are set, so the other fields checked below show what a
    // default material writes.
    ZumMaterial material;
    material.name = "M";
    material.effectFile = "";
    scene.materials = {material};
    const std::vector<uint8_t> bytes = serialiseScene(scene);
    const BlockView block = find(children(bytes, find(children(bytes), TagScene).at), TagMaterial);
    const std::vector<BlockView> fields = children(bytes, block.at);
    // 3026 has the highest number yet comes first, and 3009 to 3017 stand between 3001 and 3002,
    // so a writer that sorted by tag would fail here.
    EXPECT_EQ(tagsOf(fields), (Tags{3026, 3000, 3001, 3009, 3010, 3011, 3012, 3013, 3014, 3015, 3016, 3017, 3002,
                                    3003, 3004, 3005, 3006, 3007, 3018, 3019, 3020, 3021, 3022, 3023, 3024, 3025}));
    EXPECT_EQ(find(fields, TagMaterialEffectFile).length, 1u);
    // One letter and its NUL.
    EXPECT_EQ(find(fields, TagMaterialName).length, 2u);
    EXPECT_EQ(le32(bytes, find(fields, TagMaterialTexture0).at + 8), 0xFFFFFFFFu);  // -1
    EXPECT_EQ(le32(bytes, find(fields, TagMaterialBlendOpRgb).at + 8), 32774u);
}

TEST(ZumWriter, MeshStreamsAndOrder) {
    ZumScene scene;
    scene.meshes = {skinnedStripMesh()};
    const std::vector<uint8_t> bytes = serialiseScene(scene);
    const BlockView mesh = find(children(bytes, find(children(bytes), TagScene).at), TagMesh);
    const std::vector<BlockView> fields = children(bytes, mesh.at);
    // 6010 occurs twice, at positions 16 and 17. A search by tag cannot tell the two apart, which
    // is why the second one is picked as fields[17] further down; a field added before it shifts
    // that index.
    EXPECT_EQ(tagsOf(fields), (Tags{6000, 6001, 6002, 6004, 6005, 6018, 6019, 6015, 6016, 6017, 6020, 6003, 6006,
                                    6007, 6008, 6009, 6010, 6010, 6011, 6012, 6013}));

    // Absent normals still get a container, with components 0 and no data block.
    const std::vector<BlockView> normals = children(bytes, find(fields, TagMeshNormals).at);
    EXPECT_EQ(tagsOf(normals), (Tags{9000, 9001, 9002}));
    EXPECT_EQ(le32(bytes, find(normals, TagStreamComponents).at + 8), 0u);

    // Faces of one strip of 2 triangles: 4 shorts, little-endian.
    const std::vector<BlockView> faces = children(bytes, find(fields, TagMeshFaces).at);
    EXPECT_EQ(payload(bytes, find(faces, TagStreamData)), (std::vector<uint8_t>{0, 0, 1, 0, 2, 0, 3, 0}));
    // The data block's width follows the element size: shorts, bytes, words.
    EXPECT_EQ(find(children(bytes, find(fields, TagMeshTangents).at), TagStreamData).length, 4u * 3 * 2);
    const BlockView uvw1 = find(children(bytes, fields[17].at), TagStreamData);
    EXPECT_EQ(payload(bytes, uvw1), (std::vector<uint8_t>{0, 0, 255, 0, 0, 255, 255, 255}));
    const BlockView colours = find(children(bytes, find(fields, TagMeshColours).at), TagStreamData);
    EXPECT_EQ(payload(bytes, colours)[0], 0xff);  // 0xff0000ff, lowest byte first
    EXPECT_EQ(payload(bytes, colours)[3], 0xff);
    EXPECT_EQ(payload(bytes, colours)[1], 0x00);
    EXPECT_EQ(find(fields, TagMeshBoneBatches).length, 3u * 4);
}

TEST(ZumWriter, InterleavedRecordsFollowOffsetsAndPadToStride) {
    // A record needs 12 bytes for the position and 4 for the colour. Stride 16 leaves no padding
    // and stride 20 leaves 4 bytes, so the tight and the padded form go through the same checks.
    for (uint32_t stride : {16u, 20u}) {
        ZumScene scene;
        scene.meshes = {interleavedMesh(stride)};
        const std::vector<uint8_t> bytes = serialiseScene(scene);
        const BlockView mesh = find(children(bytes, find(children(bytes), TagScene).at), TagMesh);
        const std::vector<BlockView> fields = children(bytes, mesh.at);
        const BlockView block = find(fields, TagMeshInterleaved);
        ASSERT_EQ(block.length, 3 * stride);

        const std::vector<uint8_t> records = payload(bytes, block);
        for (uint32_t v = 0; v < 3; ++v) {
            // With stride 20, vertex 2 starts at byte 40, its colour at 52 and its padding at 56.
            // le32 gives the raw bits, which bit_cast turns back into a float.
            const size_t at = v * stride;
            EXPECT_EQ(std::bit_cast<float>(le32(records, at)), float(v));
            EXPECT_EQ(std::bit_cast<float>(le32(records, at + 8)), -1.0f);
            EXPECT_EQ(le32(records, at + 12), 0x11223344u + v);
            for (size_t pad = 16; pad < stride; ++pad) EXPECT_EQ(records[at + pad], 0) << stride;
        }
        // Every vertex stream carries its offset as one word, present or not; faces stay in place.
        EXPECT_EQ(le32(bytes, find(children(bytes, find(fields, TagMeshColours).at), TagStreamData).at + 8), 12u);
        EXPECT_EQ(find(children(bytes, find(fields, TagMeshNormals).at), TagStreamData).length, 4u);
        // Six bytes are three 2-byte indices, so this is the data of one triangle and not a 4-byte
        // offset.
        EXPECT_EQ(find(children(bytes, find(fields, TagMeshFaces).at), TagStreamData).length, 6u);
    }
}

TEST(ZumWriter, InterleavedPayloadMatchesItsLengthEvenWithATooSmallStride) {
    ZumScene scene;
    scene.meshes = {interleavedMesh(16)};
    // Both streams share the record, so both get the new stride. With 12 bytes per record, the
    // colour at offset 12 no longer fits.
    scene.meshes[0].positions.stride = scene.meshes[0].colours.stride = 12;
    const std::vector<uint8_t> bytes = serialiseScene(scene);
    const BlockView mesh = find(children(bytes, find(children(bytes), TagScene).at), TagMesh);
    const BlockView block = find(children(bytes, mesh.at), TagMeshInterleaved);
    // Three records of 12 bytes. Finding the end tag directly behind them shows that the writer
    // put out exactly the length it declared; otherwise a reader would look for the next block in
    // the wrong place.
    EXPECT_EQ(block.length, 36u);
    EXPECT_EQ(le32(bytes, block.at + 8 + block.length), endTag(TagMeshInterleaved));
}

TEST(ZumWriter, NodeTracksSizedByTheTrackRule) {
    const ZumScene scene = fullScene();
    const std::vector<uint8_t> bytes = serialiseScene(scene);
    std::vector<BlockView> nodes;
    for (const BlockView& b : children(bytes, find(children(bytes), TagScene).at)) {
        if (b.tag == TagNode) nodes.push_back(b);
    }
    ASSERT_EQ(nodes.size(), 9u);
    const std::vector<BlockView> root = children(bytes, nodes[7].at);
    EXPECT_EQ(tagsOf(root), (Tags{5000, 5001, 5002, 5003, 5012, 5007, 5014, 5008, 5009}));
    EXPECT_EQ(find(root, TagNodePositionTrack).length, 4u * 3 * 4);  // 4 frames
    // An indexed track reaches from 0 to its largest start index plus one entry: 4 + 4 gives 8
    // floats, or 32 bytes. The scale track has no index to follow and stores a single entry of 7
    // floats.
    EXPECT_EQ(find(root, TagNodeRotationTrack).length, 8u * 4);      // largest index 4 + 4
    EXPECT_EQ(find(root, TagNodeScaleTrack).length, 7u * 4);         // flag clear: one entry
    const std::vector<BlockView> tip = children(bytes, nodes[8].at);
    EXPECT_EQ(tagsOf(tip), (Tags{5000, 5001, 5002, 5003, 5012, 5007, 5008, 5009, 5016, 5011}));
    EXPECT_EQ(find(tip, TagNodeMatrixTrack).length, 32u * 4);
}

TEST(ZumWriter, SaveSceneReportsFileResults) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zum_writer_test";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "scene.zum").string();
    const ZumScene scene = fullScene();
    // 0 means success. file_size below throws when there is no file, so a failed save must stop
    // the test here.
    ASSERT_EQ(saveScene(path.c_str(), "a=1\n", "h", scene), 0);
    EXPECT_EQ(std::filesystem::file_size(path), serialiseScene(scene, "a=1\n", "h").size());
    // The parent folder does not exist and saving does not create it. The result is 1, the same as
    // for a path that names a directory.
    EXPECT_EQ(saveScene((dir / "missing" / "scene.zum").string().c_str(), "", "", scene), 1);
    EXPECT_EQ(saveScene(dir.string().c_str(), "", "", scene), 1);  // a directory
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zum
