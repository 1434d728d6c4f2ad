/*
 * Drives the ZUM reader with byte images built in memory and checks either the scene or text it
 * yields or that it refuses them. Well-formed images come from serialiseScene over fullScene(), so
 * the writer serves as the reference for the reader. Irregular and malformed ones are put together
 * block by block with BlockBuilder, since the writer would not emit them. Most tests call readFile
 * directly, through readScene when the scene is wanted; the last goes through loadFromFile, which
 * adds the disk, the memory registry and the scene's runtime data.
 */
#include "scenelib/zum_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "scenelib/fixed_point.h"
#include "scenelib/scene_runtime.h"
#include "scenelib/zum_writer.h"
#include "zum_sample_scene.h"

namespace zum {
namespace {

using namespace zum::testing;

// The null buffers with size 0 ask for no options or history text, so the whole scene has to parse
// for this to return true. Text reads do the reverse: they pass a null scene and one buffer.
bool readScene(const std::vector<uint8_t>& bytes, ZumScene& scene) {
    return readFile(bytes, &scene, nullptr, 0, nullptr, 0);
}

// A file holding `sceneBody` between the scene markers, after the version block.
std::vector<uint8_t> sceneFile(const BlockBuilder& sceneBody) {
    // The scene's start marker carries length 0, which marks a container: its extent is set by the
    // matching end marker and not by a byte count.
    BlockBuilder file;
    file.version().start(TagScene).raw(sceneBody.bytes.data(), sceneBody.bytes.size()).end(TagScene);
    return file.bytes;
}

TEST(ZumReader, RoundTripIsByteIdentical) {
    const std::vector<uint8_t> written = serialiseScene(fullScene(), "bFixedPoint=0\n", "Meshwright");
    ZumScene scene;
    ASSERT_TRUE(readScene(written, scene));
    // Comparing bytes covers every field the writer emits, so a value the reader drops or alters
    // shows up here even if no check below names it.
    EXPECT_EQ(serialiseScene(scene, "bFixedPoint=0\n", "Meshwright"), written);

    // Spot checks of what the bytes carry.
    EXPECT_EQ(scene.numFrames, 4u);
    EXPECT_EQ(scene.numMeshNodes, 2u);
    EXPECT_EQ(scene.nodes[8].name, "Tip");
    // Indices count floats, not keys: frames 0 and 1 use the quaternion at float 0, frames 2 and 3
    // the one at float 4.
    EXPECT_EQ(scene.nodes[7].rotationIndices, (std::vector<uint32_t>{0, 0, 4, 4}));
    // An effect file that is present but empty must stay distinct from one that was not set, or
    // the rewritten file would gain or lose a block.
    EXPECT_EQ(scene.materials[0].effectFile, std::optional<std::string>(""));
    EXPECT_EQ(scene.materials[1].effectFile, std::nullopt);
    EXPECT_EQ(scene.cameras[1].fovAnimation.size(), 4u);
    EXPECT_EQ(scene.textures[1], "env.png");
    const ZumMesh& interleaved = scene.meshes[1];
    EXPECT_EQ(interleaved.interleaved, fullScene().meshes[1].interleaved);
    // The colours follow three 4-byte position floats in each record, hence offset 12. Their own
    // data stays empty because the bytes live in the mesh's shared interleaved array.
    EXPECT_EQ(interleaved.colours.offset, 12u);
    EXPECT_TRUE(interleaved.colours.data.empty());
    EXPECT_EQ(scene.meshes[0].tangents.data, fullScene().meshes[0].tangents.data);
}

TEST(ZumReader, FixedPointFileReadsBackAsFloats) {
    ZumScene original = fullScene();
    ZumScene fixed = fullScene();
    toggleFixedPoint(fixed);
    // Without this guard a toggle that did nothing would leave a float file, and the closeness
    // checks below would pass without testing any conversion.
    ASSERT_TRUE(fixed.isFixedPoint());
    const std::vector<uint8_t> written = serialiseScene(fixed);

    ZumScene scene;
    ASSERT_TRUE(readScene(written, scene));
    EXPECT_FALSE(scene.isFixedPoint());
    // The tolerance is one part in 65536, so a value may differ by the rounding of the stored
    // integer but by no more.
    EXPECT_NEAR(scene.materials[0].opacity, 0.5f, 1.0f / 65536);
    EXPECT_NEAR(scene.ambientColour[2], 0.75f, 1.0f / 65536);
    // Each matrix takes 16 floats, so element 28 is element 12 of the second matrix, where
    // fullScene() puts the 4 of its 4, 5, 6 translation.
    EXPECT_NEAR(scene.nodes[8].matrixTrack[28], 4.0f, 1.0f / 65536);
    EXPECT_EQ(scene.materials[0].blendFactor, original.materials[0].blendFactor);  // never converted

    // Converting back gives the stored integers again.
    toggleFixedPoint(scene);
    // Equal bytes show that the trip from integers to floats and back loses nothing for these
    // values, although the first conversion from floats may round.
    EXPECT_EQ(serialiseScene(scene), written);

    // A stray scene end marker after the scene ends the read the same way.
    std::vector<uint8_t> stray = written;
    BlockBuilder marker;
    marker.end(TagScene);
    stray.insert(stray.end(), marker.bytes.begin(), marker.bytes.end());
    ZumScene again;
    ASSERT_TRUE(readScene(stray, again));
    EXPECT_FALSE(again.isFixedPoint());
    EXPECT_NEAR(again.materials[0].opacity, 0.5f, 1.0f / 65536);
}

TEST(ZumReader, TextReads) {
    const std::vector<uint8_t> both = serialiseScene(fullScene(), "key=1\n", "History");
    const std::vector<uint8_t> none = serialiseScene(fullScene());
    char options[64], history[64];

    // The reader adds no terminator, so the buffer is zeroed first and its last byte is kept out
    // of the size passed. That leaves a NUL after the text even when the text fills the space.
    std::memset(options, 0, sizeof options);
    ASSERT_TRUE(readFile(both, nullptr, options, sizeof options - 1, nullptr, 0));
    EXPECT_STREQ(options, "key=1\n");

    std::memset(history, 0, sizeof history);
    ASSERT_TRUE(readFile(both, nullptr, nullptr, 0, history, sizeof history - 1));
    EXPECT_STREQ(history, "History");

    // A buffer shorter than the text gets its first bytes, unterminated.
    std::memset(options, '#', sizeof options);
    ASSERT_TRUE(readFile(both, nullptr, options, 3, nullptr, 0));
    // Three bytes are copied, and the fourth still holds the filler, which shows that nothing was
    // written past the given size.
    EXPECT_EQ(std::string(options, 4), "key#");

    // No options block: the top-level end of the scene is reached and the read fails.
    EXPECT_FALSE(readFile(none, nullptr, options, sizeof options - 1, nullptr, 0));

    // The read returns once the text is copied: a broken scene after it is never parsed.
    const auto sceneStart = static_cast<std::ptrdiff_t>(find(children(both), TagScene).at);
    std::vector<uint8_t> broken(both.begin(), both.begin() + sceneStart);
    broken.resize(broken.size() + 16, 0xEE);
    std::memset(options, 0, sizeof options);
    EXPECT_TRUE(readFile(broken, nullptr, options, sizeof options - 1, nullptr, 0));
    EXPECT_STREQ(options, "key=1\n");
    ZumScene scene;
    // The same bytes fail once a scene is asked for, which proves that the text read above
    // succeeded by stopping early and not because the junk was acceptable.
    EXPECT_FALSE(readScene(broken, scene));
}

TEST(ZumReader, OlderNodeBlocksBecomeOneEntryTracks) {
    BlockBuilder body;
    body.words(TagNumNodes, {2});
    // The word 0xFFFFFFFF reads back as -1, which in a parent index means that the node has no
    // parent.
    body.start(TagNode).words(TagNodeIndex, {0xFFFFFFFF}).text(TagNodeName, "Old").words(TagNodeParentIndex, {0xFFFFFFFF});
    body.floats(TagNodeStaticPosition, {1, 2, 3}).floats(TagNodeStaticRotation, {0, 0, 1, 0});
    body.floats(TagNodeStaticScale, {4, 5, 6}).end(TagNode);
    // Mixed: an older static position with a rotation track of its own.
    body.start(TagNode).text(TagNodeName, "Mixed").words(TagNodeParentIndex, {0});
    body.floats(TagNodeStaticPosition, {7, 8, 9}).floats(TagNodeRotationTrack, {0, 1, 0, 0}).end(TagNode);

    ZumScene scene;
    ASSERT_TRUE(readScene(sceneFile(body), scene));
    const ZumNode& old = scene.nodes[0];
    EXPECT_EQ(old.name, "Old");
    EXPECT_EQ(old.animationFlags, 0u);
    EXPECT_EQ(old.positionTrack, (std::vector<Scalar>{1, 2, 3}));
    EXPECT_EQ(old.rotationTrack, (std::vector<Scalar>{0, 0, 1, 0}));
    // The older block holds three scale floats while a scale entry has seven, so the reader pads
    // 4, 5, 6 with four zeros.
    EXPECT_EQ(old.scaleTrack, (std::vector<Scalar>{4, 5, 6, 0, 0, 0, 0}));
    EXPECT_TRUE(old.matrixTrack.empty());

    const ZumNode& mixed = scene.nodes[1];
    // The body has no flags block. The rotation flag comes from the presence of a rotation track,
    // while the static position stays a single entry and sets no flag.
    EXPECT_EQ(mixed.animationFlags, uint32_t{AnimRotation});
    EXPECT_EQ(mixed.positionTrack, (std::vector<Scalar>{7, 8, 9}));
    EXPECT_EQ(mixed.rotationTrack, (std::vector<Scalar>{0, 1, 0, 0}));
    // No scale block was given, so the node gets the unit scale entry and not an empty track.
    EXPECT_EQ(mixed.scaleTrack, (std::vector<Scalar>{1, 1, 1, 0, 0, 0, 0}));
}

TEST(ZumReader, ToleratedIrregularities) {
    BlockBuilder body;
    body.words(7777, {1, 2, 3});                                    // unknown data block
    body.start(7778).words(2002, {5}).end(7778);                   // unknown container: children seen flat
    // Counts come ahead of the records they cover: a record that exceeds its count makes the read
    // fail, as the malformed cases below show.
    body.words(TagNumMaterials, {1}).words(TagNumTextures, {1});
    body.start(TagMaterial).text(TagMaterialName, "Box", false);   // no terminating NUL
    // The explicit length 7 keeps the embedded NUL, which a plain literal would end at. The reader
    // cuts the name there and yields "fx". The unknown block after it is empty, so a zero length
    // has to be skipped too.
    body.text(TagMaterialEffectName, std::string("fx\0junk", 7)).words(7779, {}).end(TagMaterial);
    body.start(TagTexture).text(TagTextureName, "").end(TagTexture);
    body.words(TagNumCameras, {0});                                 // after the unknown container's 2002

    ZumScene scene;
    ASSERT_TRUE(readScene(sceneFile(body), scene));
    EXPECT_EQ(scene.materials[0].name, "Box");
    EXPECT_EQ(scene.materials[0].effectName, std::optional<std::string>("fx"));
    EXPECT_EQ(scene.materials[0].blendOpAlpha, 32774u);  // defaults before any block
    EXPECT_EQ(scene.materials[0].textureIndices[9], -1);
    // A texture whose name is empty still takes its slot, which keeps the texture indices of
    // materials aligned.
    EXPECT_EQ(scene.textures, (std::vector<std::string>{""}));
}

TEST(ZumReader, MalformedFilesFail) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Wraps a body in a valid version block and scene, so the cases using it fail because of the
    // body alone. The first four cases build the whole file themselves because they break that
    // outer structure.
    auto scene = [](const BlockBuilder& body) { return sceneFile(body); };
    BlockBuilder b;
    std::vector<Case> cases;
    cases.push_back({"no version", BlockBuilder().start(TagScene).end(TagScene).bytes});
    cases.push_back({"wrong version text", BlockBuilder().text(TagVersion, "AB.ZUM.1.0").start(TagScene).end(TagScene).bytes});
    cases.push_back({"short version block", BlockBuilder().text(TagVersion, "AB.ZUM.2.").start(TagScene).end(TagScene).bytes});
    cases.push_back({"no scene", BlockBuilder().version().bytes});
    // With no count block the number of cameras is zero, so even the first camera is one too many.
    cases.push_back({"camera beyond count", scene(BlockBuilder().start(TagCamera).end(TagCamera))});
    cases.push_back({"fewer lights than counted", scene(BlockBuilder().words(TagNumLights, {2}).start(TagLight).end(TagLight))});
    // The count exceeds four billion in a file of a few dozen bytes. The reader has to return
    // false; an exception from a huge allocation would fail the test as well.
    cases.push_back({"huge node count", scene(BlockBuilder().words(TagNumNodes, {0xFFFFFFFF}))});
    cases.push_back({"texture channel beyond count",
                     scene(BlockBuilder().words(TagNumMeshes, {1}).start(TagMesh).start(TagMeshUvw).end(TagMeshUvw).end(TagMesh))});
    cases.push_back({"missing texture channel",
                     scene(BlockBuilder().words(TagNumMeshes, {1}).start(TagMesh).words(TagMeshNumUvw, {1}).end(TagMesh))});
    cases.push_back({"strip count without strips",
                     scene(BlockBuilder().words(TagNumMeshes, {1}).start(TagMesh).words(TagMeshNumStrips, {3}).end(TagMesh))});
    cases.push_back({"block longer than the file", scene(BlockBuilder().start(TagNumFrames, 0x7FFFFFF0))});
    // The block declares two bytes, but a count needs four, although four bytes do follow in the
    // stream.
    cases.push_back({"count block too short", scene(BlockBuilder().start(TagNumCameras, 2).u32(0))});
    cases.push_back({"parent cycle", scene(BlockBuilder().words(TagNumNodes, {2})
                                               .start(TagNode).words(TagNodeParentIndex, {1}).end(TagNode)
                                               .start(TagNode).words(TagNodeParentIndex, {0}).end(TagNode))});
    cases.push_back({"parent out of range", scene(BlockBuilder().words(TagNumNodes, {1})
                                                      .start(TagNode).words(TagNodeParentIndex, {9}).end(TagNode))});
    // A position takes three floats, so frame 1 at offset 3 needs floats 3 to 5, and the track
    // ends after float 4.
    cases.push_back({"index past its track",
                     scene(BlockBuilder().words(TagNumFrames, {2}).words(TagNumNodes, {1}).start(TagNode)
                               .words(TagNodeParentIndex, {0xFFFFFFFF}).words(TagNodeAnimationFlags, {AnimPosition})
                               .words(TagNodePositionIndices, {0, 3}).floats(TagNodePositionTrack, {1, 2, 3, 4, 5})
                               .end(TagNode))});
    // Without indices each frame has its own quaternion: three frames need 12 floats and the track
    // holds 8.
    cases.push_back({"animated track shorter than its frames",
                     scene(BlockBuilder().words(TagNumFrames, {3}).words(TagNumNodes, {1}).start(TagNode)
                               .words(TagNodeParentIndex, {0xFFFFFFFF}).words(TagNodeAnimationFlags, {AnimRotation})
                               .floats(TagNodeRotationTrack, {0, 0, 0, 1, 0, 0, 0, 1}).end(TagNode))});
    cases.push_back({"mesh nodes beyond nodes", scene(BlockBuilder().words(TagNumMeshNodes, {1}))});

    for (const Case& c : cases) {
        ZumScene s;
        EXPECT_FALSE(readScene(c.bytes, s)) << c.what;
    }
}

TEST(ZumReader, ByteSwappedFileIsReportedOnStandardError) {
    BlockBuilder swapped;
    // 0x0B000000 is the length 11 with its bytes reversed: ten characters of version text and the
    // NUL. The text itself is a byte sequence, so it is not swapped.
    swapped.u32(kSwappedVersionTag).u32(0x0B000000).raw(kZumVersion, kZumVersionBytes);
    ZumScene scene;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(readScene(swapped.bytes, scene));
    // Fetching the output also ends the capture begun before the read. The exact match means that
    // nothing else may be printed.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Error: Endianness mismatch between the .zum file and the platform.\n");
}

TEST(ZumReader, EveryTruncationFailsCleanly) {
    const std::vector<uint8_t> written = serialiseScene(fullScene(), "a=1\n", "h");
    // Lengths run from the empty file to one byte short of the whole, so even a scene whose final
    // end marker lacks its last byte has to be refused.
    for (size_t length = 0; length < written.size(); ++length) {
        const std::vector<uint8_t> cut(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(length));
        ZumScene scene;
        ASSERT_FALSE(readScene(cut, scene)) << "cut at " << length;
    }
}

TEST(ZumReader, LoadFromFileDiskRegistryAndFailures) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zum_reader_test";
    // An existing directory is accepted, which matters because a failed ASSERT leaves the test
    // before the removal at its end.
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "scene.zum").string();
    ASSERT_EQ(saveScene(path.c_str(), "key=2\n", "", fullScene()), 0);

    ZumScene scene;
    ASSERT_EQ(loadFromFile(&scene, path.c_str(), nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(scene.numNodes(), 9u);
    // readFile fills in the parsed data; loading through loadFromFile must also leave the runtime
    // data attached to the scene.
    EXPECT_NE(scene.runtime, nullptr);

    char options[32] = {};
    ASSERT_EQ(loadFromFile(&scene, path.c_str(), options, sizeof options - 1, nullptr, 0), 0);
    EXPECT_STREQ(options, "key=2\n");
    EXPECT_EQ(scene.numNodes(), 0u);  // a text read leaves the scene zeroed

    EXPECT_EQ(loadFromFile(&scene, (dir / "absent.zum").string().c_str(), nullptr, 0, nullptr, 0), 1);
    EXPECT_EQ(loadFromFile(&scene, dir.string().c_str(), nullptr, 0, nullptr, 0), 1);  // a directory
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the next one loads it.
    std::ofstream(dir / "bad.zum", std::ios::binary) << "not a scene";
    EXPECT_EQ(loadFromFile(&scene, (dir / "bad.zum").string().c_str(), nullptr, 0, nullptr, 0), 1);
    EXPECT_EQ(scene.numNodes(), 0u);

    // A name that is not on disk is looked up in the memory registry.
    const std::vector<uint8_t> bytes = serialiseScene(fullScene());
    // `bytes` stays alive until the registry is cleared below, so the registered pointer remains
    // valid for the load in between.
    registerMemoryFile("compiled-in.zum", bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_EQ(loadFromFile(&scene, "compiled-in.zum", nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(scene.numMeshes(), 2u);
    clearMemoryFiles();
    // Failing for the same name after the clear shows that the earlier load came from the
    // registry. Clearing also keeps the entry from reaching other tests in the process.
    EXPECT_EQ(loadFromFile(&scene, "compiled-in.zum", nullptr, 0, nullptr, 0), 1);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zum
