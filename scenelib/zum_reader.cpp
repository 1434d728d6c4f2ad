/*
 * Turns ZUM bytes, a sequence of tagged blocks, into a ZumScene, or copies out only the texts a
 * caller wants. loadFromFile fetches the bytes from disk or from a mutex-guarded registry of
 * memory files, readFile walks the outer blocks, and readScene hands each nested record to a
 * reader that runs until that record's end tag. One Source carries the read position through all
 * of them, so a reader must consume exactly its own blocks before it returns. A count block has to
 * come before the records it counts. A scene is checked for consistency before fixed-point values
 * are converted, and loadFromFile creates the runtime last.
 */
#include "scenelib/zum_reader.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>

#include "scenelib/fixed_point.h"
#include "scenelib/scene_eval.h"
#include "scenelib/vertex_types.h"
#include "scenelib/zum_format.h"
#include "scenelib/zum_format_interleave.h"
#include "scenelib/zum_reader_check.h"

namespace zum {
namespace {

// The whole file in memory with a read position. Every read is checked against what remains.
class Source {
public:
    // Only a view is kept, so the caller's bytes must outlive the Source and must not move while
    // it is in use.
    explicit Source(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    size_t remaining() const { return bytes_.size() - position_; }

    // Comparing n with what remains, instead of adding it to the position, keeps a huge n from
    // wrapping round. A failed read moves nothing. The copy is left out for n == 0 because an
    // empty span or vector may give a null pointer, which memcpy must not receive even for zero
    // bytes.
    bool read(void* destination, size_t n) {
        if (n > remaining()) return false;
        if (n != 0) std::memcpy(destination, bytes_.data() + position_, n);
        position_ += n;
        return true;
    }
    // Takes 64 bits so that a length of any width can be compared before it is narrowed; once the
    // check has passed, the value fits size_t.
    bool skip(uint64_t n) {
        if (n > remaining()) return false;
        position_ += static_cast<size_t>(n);
        return true;
    }
    // Builds the value from single bytes, so the result is the same on every host: 10 27 00 00
    // gives 0x2710, which is 10000. Each byte is widened to unsigned first, so shifting the top
    // one by 24 cannot run into a sign bit.
    bool u32(uint32_t& value) {
        uint8_t b[4];
        if (!read(b, 4)) return false;
        value = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
        return true;
    }

private:
    std::span<const uint8_t> bytes_;
    // Never goes beyond bytes_.size(), since read and skip check before they add; remaining()
    // relies on this for its unsigned subtraction.
    size_t position_ = 0;
};

// The eight bytes before every block: the tag, then the number of payload bytes that follow, with
// the header itself not counted.
struct Header {
    uint32_t tag = 0;
    uint32_t length = 0;
};

// Also false when fewer than eight bytes are left. The record readers treat that as a missing end
// tag and fail, while readFile takes it as the normal end of the data.
bool readHeader(Source& source, Header& header) { return source.u32(header.tag) && source.u32(header.length); }

// Converts little-endian elements of `size` bytes to the host's order in place.
void littleToHost(uint8_t* bytes, size_t count, uint32_t size) {
    if constexpr (std::endian::native == std::endian::little) {
        (void)bytes, (void)count, (void)size;
    } else {
        // Each element is reversed on its own: with size 4 and count 2, bytes 0 to 3 are turned
        // round and then bytes 4 to 7. The caller must make sure that count * size bytes are
        // there.
        for (size_t i = 0; i < count; ++i) std::reverse(bytes + i * size, bytes + (i + 1) * size);
    }
}

// `n` words of a data block of `length` bytes into `out`; any further payload is skipped.
template <typename T>
bool readWords(Source& source, uint32_t length, T* out, size_t n) {
    static_assert(sizeof(T) == 4);
    // The first test also keeps the final length - n * 4 from going below zero. With n = 3 a
    // payload of 14 bytes gives three words and skips 2 bytes, while one of 8 bytes fails before
    // out is touched.
    if (length < n * 4 || length > source.remaining()) return false;
    for (size_t i = 0; i < n; ++i) {
        uint32_t word;
        if (!source.u32(word)) return false;
        out[i] = std::bit_cast<T>(word);
    }
    return source.skip(length - n * 4);
}

// One word; a longer payload is accepted and its rest skipped, a shorter one fails.
template <typename T>
bool readWord(Source& source, uint32_t length, T& out) {
    return readWords(source, length, &out, 1);
}

// The word count comes from the destination's type, so widening such a field also raises the
// shortest payload that is accepted: an array of 4 needs at least 16 bytes.
template <typename T, size_t N>
bool readWords(Source& source, uint32_t length, std::array<T, N>& out) {
    return readWords(source, length, out.data(), N);
}

// A block's payload as bytes; the length is checked before anything is allocated.
bool readBytes(Source& source, uint32_t length, std::vector<uint8_t>& out) {
    if (length > source.remaining()) return false;
    out.assign(length, 0);
    return source.read(out.data(), length);
}

// A word array sized by the block length (length / 4 entries).
template <typename T>
bool readWordArray(Source& source, uint32_t length, std::vector<T>& out) {
    static_assert(sizeof(T) == 4);
    if (length > source.remaining()) return false;
    // Rounds down, so 14 bytes give 3 entries and readWords skips the last 2. The length is tested
    // against the remaining bytes first, because this resize would otherwise follow whatever
    // number the file states.
    out.resize(length / 4);
    return readWords(source, length, out.data(), out.size());
}

// A string block: the characters up to the first NUL, or the whole payload when the file
// forgot the terminator. An empty block is an absent string.
bool readString(Source& source, uint32_t length, std::optional<std::string>& out) {
    std::vector<uint8_t> bytes;
    if (!readBytes(source, length, bytes)) return false;
    if (bytes.empty()) {
        out.reset();
        return true;
    }
    const auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
    out.emplace(bytes.begin(), end);
    return true;
}

// For fields that cannot be absent: an empty block and a block holding just a NUL both give an
// empty string here, whereas the optional form keeps the two apart.
bool readString(Source& source, uint32_t length, std::string& out) {
    std::optional<std::string> text;
    if (!readString(source, length, text)) return false;
    out = text.value_or(std::string());
    return true;
}

// Reads one vertex or face stream up to the end tag that belongs to ownTag. With inPlace the data
// block holds the elements themselves; without it, the block is a single word giving the stream's
// offset inside the interleaved record.
bool readStream(Source& source, VertexStream& stream, uint32_t ownTag, bool inPlace) {
    Header h;
    while (readHeader(source, h)) {
        switch (h.tag) {
            case TagStreamType:
                if (!readWord(source, h.length, stream.type)) return false;
                break;
            case TagStreamComponents:
                if (!readWord(source, h.length, stream.components)) return false;
                break;
            case TagStreamStride:
                if (!readWord(source, h.length, stream.stride)) return false;
                break;
            case TagStreamData:
                if (inPlace) {
                    // The width comes from the type read so far, so the type block has to come
                    // before the data block; the size is needed both for trimming and for the byte
                    // order.
                    const uint32_t size = vertexTypeSize(stream.type);
                    // Data of a stream without a known element width cannot be sized: skip it.
                    if (size == 0) {
                        if (!source.skip(h.length)) return false;
                        break;
                    }
                    if (!readBytes(source, h.length, stream.data)) return false;
                    // Drops an incomplete last element: 10 bytes of 4-byte elements are cut to 8.
                    // Later code can then divide the data by the element size without a remainder.
                    stream.data.resize(stream.data.size() / size * size);
                    littleToHost(stream.data.data(), stream.data.size() / size, size);
                } else if (!readWord(source, h.length, stream.offset)) {
                    return false;
                }
                break;
            default:
                // ownTag is known only at run time, so its end tag cannot be a case label and is
                // tested here, before the block would be skipped as unknown.
                if (h.tag == endTag(ownTag)) return true;
                if (!source.skip(h.length)) return false;
        }
    }
    // Reached when the data ends, or a header is cut short, before the end tag; a stream that is
    // not closed makes the whole read fail.
    return false;
}

// Blocks may come in any order. A repeated one overwrites the earlier value, one left out keeps
// the field's default, and an unknown tag is skipped by its length, so extra blocks do not stop
// the read.
bool readCamera(Source& source, ZumCamera& camera) {
    Header h;
    while (readHeader(source, h)) {
        bool ok = true;
        switch (h.tag) {
            case TagCameraTargetIndex: ok = readWord(source, h.length, camera.targetIndex); break;
            case TagCameraFov: ok = readWord(source, h.length, camera.fov); break;
            case TagCameraFar: ok = readWord(source, h.length, camera.far); break;
            case TagCameraNear: ok = readWord(source, h.length, camera.near); break;
            case TagCameraFovAnimation: ok = readWordArray(source, h.length, camera.fovAnimation); break;
            case endTag(TagCamera): return true;
            default: ok = source.skip(h.length);
        }
        if (!ok) return false;
    }
    return false;
}

bool readLight(Source& source, ZumLight& light) {
    Header h;
    while (readHeader(source, h)) {
        bool ok = true;
        switch (h.tag) {
            case TagLightTargetIndex: ok = readWord(source, h.length, light.targetIndex); break;
            case TagLightColour: ok = readWords(source, h.length, light.colour); break;
            case TagLightType: ok = readWord(source, h.length, light.type); break;
            case TagLightConstantAttenuation: ok = readWord(source, h.length, light.constantAttenuation); break;
            case TagLightLinearAttenuation: ok = readWord(source, h.length, light.linearAttenuation); break;
            case TagLightQuadraticAttenuation: ok = readWord(source, h.length, light.quadraticAttenuation); break;
            case TagLightFalloffAngle: ok = readWord(source, h.length, light.falloffAngle); break;
            case TagLightFalloffExponent: ok = readWord(source, h.length, light.falloffExponent); break;
            case endTag(TagLight): return true;
            default: ok = source.skip(h.length);
        }
        if (!ok) return false;
    }
    return false;
}

// The record starts with the defaults a material has before any of its blocks is read.
bool readMaterial(Source& source, ZumMaterial& material) {
    Header h;
    while (readHeader(source, h)) {
        bool ok = true;
        // Relies on the tags for textures 1 to 9 being consecutive, so that the distance from the
        // first gives the slot: TagMaterialTexture1 + 2 fills textureIndices[3]. Slot 0 has its
        // own case below.
        if (h.tag >= TagMaterialTexture1 && h.tag <= TagMaterialTexture9) {
            ok = readWord(source, h.length, material.textureIndices[1 + h.tag - TagMaterialTexture1]);
            if (!ok) return false;
            continue;
        }
        switch (h.tag) {
            case TagMaterialName: ok = readString(source, h.length, material.name); break;
            case TagMaterialEffectFile: ok = readString(source, h.length, material.effectFile); break;
            case TagMaterialEffectName: ok = readString(source, h.length, material.effectName); break;
            case TagMaterialTexture0: ok = readWord(source, h.length, material.textureIndices[0]); break;
            case TagMaterialOpacity: ok = readWord(source, h.length, material.opacity); break;
            case TagMaterialShininess: ok = readWord(source, h.length, material.shininess); break;
            case TagMaterialBlendSrcRgb: ok = readWord(source, h.length, material.blendSrcRgb); break;
            case TagMaterialBlendSrcAlpha: ok = readWord(source, h.length, material.blendSrcAlpha); break;
            case TagMaterialBlendDstRgb: ok = readWord(source, h.length, material.blendDstRgb); break;
            case TagMaterialBlendDstAlpha: ok = readWord(source, h.length, material.blendDstAlpha); break;
            case TagMaterialBlendOpRgb: ok = readWord(source, h.length, material.blendOpRgb); break;
            case TagMaterialBlendOpAlpha: ok = readWord(source, h.length, material.blendOpAlpha); break;
            case TagMaterialFlags: ok = readWord(source, h.length, material.flags); break;
            case TagMaterialAmbient: ok = readWords(source, h.length, material.ambient); break;
            case TagMaterialDiffuse: ok = readWords(source, h.length, material.diffuse); break;
            case TagMaterialSpecular: ok = readWords(source, h.length, material.specular); break;
            case TagMaterialBlendColour: ok = readWords(source, h.length, material.blendColour); break;
            case TagMaterialBlendFactor: ok = readWords(source, h.length, material.blendFactor); break;
            case endTag(TagMaterial): return true;
            default: ok = source.skip(h.length);
        }
        if (!ok) return false;
    }
    return false;
}

// Interleaved records arrive little-endian element by element; bring them to host order.
void interleavedToHost(ZumMesh& mesh) {
    if constexpr (std::endian::native == std::endian::little) {
        (void)mesh;
    } else {
        const uint64_t stride = mesh.positions.stride;
        // The sum is made in 64 bits so it cannot wrap, and a zero stride would never advance, so
        // it ends the loop at once. With a stride of 24 and 50 bytes of data, the records at 0 and
        // 24 are converted and the last 2 bytes are left alone.
        for (uint64_t record = 0; stride != 0 && record + stride <= mesh.interleaved.size(); record += stride) {
            for (const InterleavedElement& element : interleavedLayout(mesh)) {
                const uint64_t at = record + element.offset;
                const uint64_t bytes = uint64_t{element.elementSize} * element.components;
                // An element of unknown width, or one reaching past its record, is left as stored;
                // swapping it would write into the next record or beyond the buffer.
                if (element.elementSize == 0 || at + bytes > record + stride) continue;
                littleToHost(mesh.interleaved.data() + at, element.components, element.elementSize);
            }
        }
    }
}

// Fills one mesh and checks the announced channel and strip counts at its end tag. The vertex and
// face counts are only stored here; whether the arrays hold enough data for them is left to
// sceneIsConsistent in readFile.
bool readMesh(Source& source, ZumMesh& mesh) {
    // Both stay zero until their blocks arrive, so a UVW channel that comes before its count is
    // refused, and strip lengths without a matching strip count fail at the end tag.
    uint32_t numUvw = 0;
    uint32_t numStrips = 0;
    bool interleavedSeen = false;
    Header h;
    while (readHeader(source, h)) {
        bool ok = true;
        switch (h.tag) {
            case TagMeshNumVertices: ok = readWord(source, h.length, mesh.numVertices); break;
            case TagMeshNumFaces: ok = readWord(source, h.length, mesh.numFaces); break;
            case TagMeshNumStrips: ok = readWord(source, h.length, numStrips); break;
            case TagMeshBatchSize: ok = readWord(source, h.length, mesh.boneBatches.batchSize); break;
            case TagMeshBatchCount: ok = readWord(source, h.length, mesh.boneBatches.count); break;
            case TagMeshNumUvw:
                // Channels are added as their blocks arrive, so a huge count allocates nothing.
                ok = readWord(source, h.length, numUvw);
                mesh.uvw.clear();
                break;
            case TagMeshStripLengths: ok = readWordArray(source, h.length, mesh.stripLengths); break;
            case TagMeshBoneBatches: ok = readWordArray(source, h.length, mesh.boneBatches.batches); break;
            case TagMeshBoneCounts: ok = readWordArray(source, h.length, mesh.boneBatches.boneCounts); break;
            case TagMeshFirstTriangles: ok = readWordArray(source, h.length, mesh.boneBatches.firstTriangles); break;
            case TagMeshInterleaved:
                ok = readBytes(source, h.length, mesh.interleaved);
                // Changes how every vertex stream after this block is read: its data becomes an
                // offset instead of elements. The interleaved block must therefore come before the
                // streams that point into it.
                interleavedSeen = true;
                break;
            case TagMeshUnpackMatrix: ok = readWords(source, h.length, mesh.unpackMatrix); break;
            // Face indices are never part of the vertex records, so they are read in place whether
            // or not the mesh is interleaved.
            case TagMeshFaces: ok = readStream(source, mesh.faces, h.tag, true); break;
            case TagMeshPositions: ok = readStream(source, mesh.positions, h.tag, !interleavedSeen); break;
            case TagMeshNormals: ok = readStream(source, mesh.normals, h.tag, !interleavedSeen); break;
            case TagMeshTangents: ok = readStream(source, mesh.tangents, h.tag, !interleavedSeen); break;
            case TagMeshBinormals: ok = readStream(source, mesh.binormals, h.tag, !interleavedSeen); break;
            case TagMeshColours: ok = readStream(source, mesh.colours, h.tag, !interleavedSeen); break;
            case TagMeshBoneIndices: ok = readStream(source, mesh.boneIndices, h.tag, !interleavedSeen); break;
            case TagMeshBoneWeights: ok = readStream(source, mesh.boneWeights, h.tag, !interleavedSeen); break;
            case TagMeshUvw:
                // A channel block beyond the announced count is outside the format.
                if (mesh.uvw.size() >= numUvw) return false;
                ok = readStream(source, mesh.uvw.emplace_back(), h.tag, !interleavedSeen);
                break;
            case endTag(TagMesh):
                // The record keeps one strip count; a file whose two disagree is malformed.
                if (mesh.uvw.size() != numUvw || mesh.stripLengths.size() != numStrips) return false;
                // Has to wait for the end tag: the layout depends on the stream types, offsets and
                // stride, which are read after the interleaved bytes themselves.
                interleavedToHost(mesh);
                return true;
            default: ok = source.skip(h.length);
        }
        if (!ok) return false;
    }
    return false;
}

// Tracks read from their own blocks when a node also carries the older static blocks.
struct OlderNodeBlocks {
    // Set by any one of the three static blocks. The values below then stand in for the static
    // blocks that did not come: no movement, the identity rotation and a scale of one.
    bool seen = false;
    std::array<Scalar, 3> position{0, 0, 0};
    std::array<Scalar, 4> rotation{0, 0, 0, 1};
    std::array<Scalar, 3> scale{1, 1, 1};
};

// For each of position, rotation and scale, a track the node brought itself is marked as animated,
// and otherwise the static value becomes the track's single key. A node with static position (5,
// 0, 0) and its own rotation track gets the position track {5, 0, 0}, the AnimRotation flag and a
// scale of one. Flags are only added, so those read from the file stay set.
void applyOlderBlocks(ZumNode& node, const OlderNodeBlocks& older, bool ownPosition, bool ownRotation,
                      bool ownScale) {
    if (ownPosition) node.animationFlags |= AnimPosition;
    else node.positionTrack.assign(older.position.begin(), older.position.end());
    if (ownRotation) node.animationFlags |= AnimRotation;
    else node.rotationTrack.assign(older.rotation.begin(), older.rotation.end());
    // A scale key takes seven words: the three factors and then four more, which are zero here.
    // Storing only three would leave the key too short.
    if (ownScale) node.animationFlags |= AnimScale;
    else node.scaleTrack = {older.scale[0], older.scale[1], older.scale[2], 0, 0, 0, 0};
}

// Collects tracks and older static blocks in any order and settles between them at the end tag,
// since only there is it known which of them the node has.
bool readNode(Source& source, ZumNode& node) {
    OlderNodeBlocks older;
    bool ownPosition = false, ownRotation = false, ownScale = false;
    Header h;
    while (readHeader(source, h)) {
        bool ok = true;
        switch (h.tag) {
            case TagNodeIndex: ok = readWord(source, h.length, node.index); break;
            case TagNodeName: ok = readString(source, h.length, node.name); break;
            case TagNodeMaterialIndex: ok = readWord(source, h.length, node.materialIndex); break;
            case TagNodeParentIndex: ok = readWord(source, h.length, node.parentIndex); break;
            case TagNodeAnimationFlags: ok = readWord(source, h.length, node.animationFlags); break;
            case TagNodePositionTrack:
                ok = readWordArray(source, h.length, node.positionTrack);
                ownPosition = true;
                break;
            case TagNodeRotationTrack:
                ok = readWordArray(source, h.length, node.rotationTrack);
                ownRotation = true;
                break;
            case TagNodeScaleTrack:
                ok = readWordArray(source, h.length, node.scaleTrack);
                ownScale = true;
                break;
            case TagNodeMatrixTrack: ok = readWordArray(source, h.length, node.matrixTrack); break;
            case TagNodePositionIndices: ok = readWordArray(source, h.length, node.positionIndices); break;
            case TagNodeRotationIndices: ok = readWordArray(source, h.length, node.rotationIndices); break;
            case TagNodeScaleIndices: ok = readWordArray(source, h.length, node.scaleIndices); break;
            case TagNodeMatrixIndices: ok = readWordArray(source, h.length, node.matrixIndices); break;
            case TagNodeStaticPosition:
                ok = readWords(source, h.length, older.position);
                older.seen = true;
                break;
            case TagNodeStaticRotation:
                ok = readWords(source, h.length, older.rotation);
                older.seen = true;
                break;
            case TagNodeStaticScale:
                ok = readWords(source, h.length, older.scale);
                older.seen = true;
                break;
            case endTag(TagNode):
                // Nodes without static blocks keep their tracks and flags exactly as read.
                if (older.seen) applyOlderBlocks(node, older, ownPosition, ownRotation, ownScale);
                return true;
            default: ok = source.skip(h.length);
        }
        if (!ok) return false;
    }
    return false;
}

// A texture record is just a name; without a name block it stays an empty string but still counts
// as one record.
bool readTexture(Source& source, std::string& name) {
    Header h;
    while (readHeader(source, h)) {
        if (h.tag == endTag(TagTexture)) return true;
        const bool ok = h.tag == TagTextureName ? readString(source, h.length, name) : source.skip(h.length);
        if (!ok) return false;
    }
    return false;
}

// Records of one kind: the count its block announced and the records read so far. Records
// are created as their blocks arrive, so memory follows the file's real content.
template <typename Record>
struct RecordList {
    std::vector<Record>& records;
    uint32_t announced = 0;

    // Clearing means a repeated count block starts the list again, and the records read before it
    // no longer count.
    void announce(uint32_t count) {
        announced = count;
        records.clear();
    }
    // The next record to fill, or null when every announced record has been read.
    Record* next() { return records.size() < announced ? &records.emplace_back() : nullptr; }
    // next() already refuses records beyond the count, so this catches the opposite case: 3
    // announced and 2 read is not complete. A kind with no count block is complete with zero
    // records.
    bool complete() const { return records.size() == announced; }
};

// Expects the scene's lists to be empty on entry, which readFile ensures by destroying the scene
// first. When it fails, the records read so far stay in the scene.
bool readScene(Source& source, ZumScene& scene) {
    RecordList<ZumCamera> cameras{scene.cameras};
    RecordList<ZumLight> lights{scene.lights};
    RecordList<ZumMesh> meshes{scene.meshes};
    RecordList<ZumNode> nodes{scene.nodes};
    RecordList<std::string> textures{scene.textures};
    RecordList<ZumMaterial> materials{scene.materials};

    // Reads a count block into `list`.
    auto count = [&](uint32_t length, auto& list) {
        uint32_t n = 0;
        if (!readWord(source, length, n)) return false;
        list.announce(n);
        return true;
    };
    // Reads the next record of `list` with `reader`; a block beyond the count fails.
    auto record = [&](auto& list, auto reader) {
        // The pointer goes into the list's vector and holds only until the next record is added,
        // so it is used at once and not kept.
        auto* next = list.next();
        return next != nullptr && reader(source, *next);
    };

    Header h;
    while (readHeader(source, h)) {
        bool ok = true;
        switch (h.tag) {
            case TagBackgroundColour: ok = readWords(source, h.length, scene.backgroundColour); break;
            case TagAmbientColour: ok = readWords(source, h.length, scene.ambientColour); break;
            case TagNumCameras: ok = count(h.length, cameras); break;
            case TagNumLights: ok = count(h.length, lights); break;
            case TagNumMeshes: ok = count(h.length, meshes); break;
            case TagNumNodes: ok = count(h.length, nodes); break;
            case TagNumTextures: ok = count(h.length, textures); break;
            case TagNumMaterials: ok = count(h.length, materials); break;
            // Stored as a plain number; unlike the counts above it creates no list and is not
            // compared with the nodes read here.
            case TagNumMeshNodes: ok = readWord(source, h.length, scene.numMeshNodes); break;
            case TagNumFrames: ok = readWord(source, h.length, scene.numFrames); break;
            case TagSceneFlags: ok = readWord(source, h.length, scene.flags); break;
            case TagCamera: ok = record(cameras, readCamera); break;
            case TagLight: ok = record(lights, readLight); break;
            case TagMaterial: ok = record(materials, readMaterial); break;
            case TagMesh: ok = record(meshes, readMesh); break;
            case TagNode: ok = record(nodes, readNode); break;
            case TagTexture: ok = record(textures, readTexture); break;
            case endTag(TagScene):
                return cameras.complete() && lights.complete() && materials.complete() && meshes.complete() &&
                       textures.complete() && nodes.complete();
            default: ok = source.skip(h.length);
        }
        if (!ok) return false;
    }
    return false;
}

// One text the caller wants: copies at most `size` bytes of the block.
struct WantedText {
    char* buffer = nullptr;
    uint32_t size = 0;
    bool done = false;

    bool wanted() const { return buffer != nullptr; }
    // Fails before touching the buffer when the block claims more than the file has left.
    bool copy(Source& source, uint32_t length) {
        if (length > source.remaining()) return false;
        // With a size of 16 and a block of 40 bytes, 16 are copied and 24 skipped, so the next
        // header is still read from the right place. A block shorter than the buffer leaves the
        // rest of it as it was, and no terminator is added.
        const uint32_t n = std::min(length, size);
        if (!source.read(buffer, n)) return false;
        done = true;
        return source.skip(length - n);
    }
};

}  // namespace

// Walks the outer blocks in one of two modes: building the scene, or copying texts while the
// scene's own blocks are stepped over. On failure the scene may be partly filled; loadFromFile
// clears it, and a direct caller has to do the same.
bool readFile(std::span<const uint8_t> bytes, ZumScene* scene, char* options, uint32_t optionsSize, char* history,
              uint32_t historySize) {
    Source source(bytes);
    WantedText optionsText{options, optionsSize};
    WantedText historyText{history, historySize};
    const bool textsWanted = optionsText.wanted() || historyText.wanted();
    if (textsWanted) scene = nullptr;  // a text read never builds the scene
    if (!textsWanted && scene == nullptr) return false;
    if (scene != nullptr) destroy(*scene);  // fields the file leaves out keep their defaults

    bool versionSeen = false;
    bool sceneRead = false;
    bool sceneEndSeen = false;
    Header h;
    while (readHeader(source, h)) {
        if (h.tag == TagVersion) {
            // The array has a fixed size, so the length must match exactly before the payload is
            // read into it. A text read also fails on a wrong version if it meets this block
            // before its texts are complete.
            char version[kZumVersionBytes];
            if (h.length != kZumVersionBytes || !source.read(version, kZumVersionBytes)) return false;
            if (std::memcmp(version, kZumVersion, kZumVersionBytes) != 0) return false;
            versionSeen = true;
        } else if (h.tag == TagOptions && optionsText.wanted()) {
            if (!optionsText.copy(source, h.length)) return false;
        } else if (h.tag == TagHistory && historyText.wanted()) {
            if (!historyText.copy(source, h.length)) return false;
        } else if (h.tag == TagScene && scene != nullptr) {
            if (!readScene(source, *scene)) return false;
            sceneRead = true;
        } else if (h.tag == TagScene) {
            // Without a scene nothing is consumed: the scene's blocks follow at this level
            // and are skipped one by one.
        } else if (h.tag == endTag(TagScene)) {
            // The scene's end at this level: a text read that got here found no wanted text.
            sceneEndSeen = true;
            break;
        } else if (h.tag == kSwappedVersionTag) {
            std::fputs("Error: Endianness mismatch between the .zum file and the platform.\n", stderr);
            return false;
        } else if (!source.skip(h.length)) {
            return false;
        }
        // A text that was not asked for counts as done. With only the options wanted, the read
        // ends right after their block and whatever follows is not examined.
        if (textsWanted && (!optionsText.wanted() || optionsText.done) && (!historyText.wanted() || historyText.done)) {
            return true;
        }
    }
    // A text read that runs out of data succeeds; a text the file lacks leaves its buffer alone.
    if (textsWanted) return !sceneEndSeen;
    // A scene read needs both blocks, in either order, so empty input ends up here and fails. Text
    // reads have already returned and do not need a version block.
    if (!versionSeen || !sceneRead) return false;
    // Evaluation and the fixed-point conversion index tracks by the counts; refuse a scene
    // whose arrays do not hold what its counts promise.
    if (!sceneIsConsistent(*scene)) return false;
    if (scene->isFixedPoint()) toggleFixedPoint(*scene);
    return true;
}

// Reads in chunks until nothing more comes, so the file's size need not be known beforehand. After
// a read error, bytes may hold the part that was read, so it must not be used when the result is
// false.
bool readWholeFile(const char* fileName, std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (fileName == nullptr) return false;
    std::FILE* file = std::fopen(fileName, "rb");
    if (file == nullptr) return false;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    // fread stops at the end of the file and on an error alike; ferror tells them apart and has to
    // be asked before the file is closed.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return !failed;
}

namespace {

// The name is a copy, but data still belongs to whoever registered it.
struct MemoryFile {
    std::string name;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};

// A function-local static is created on first use, so files can be registered from static
// initialisers in other source files whatever order those run in.
std::mutex& registryMutex() {
    static std::mutex mutex;
    return mutex;
}

// Callers must hold registryMutex() for as long as they use the returned reference.
std::vector<MemoryFile>& registry() {
    static std::vector<MemoryFile> files;
    return files;
}

// Searches from the back, so the latest of several entries with the same name is found. The span
// points to the registered bytes and not into the vector, so it stays usable after the lock is
// released, even if the registry then grows or is cleared.
std::optional<std::span<const uint8_t>> findMemoryFile(const char* name) {
    std::lock_guard lock(registryMutex());
    const std::vector<MemoryFile>& files = registry();
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        if (it->name == name) return std::span<const uint8_t>(it->data, it->size);
    }
    return std::nullopt;
}

}  // namespace

// A null name, or null data with a non-zero size, is ignored without a report. An entry with the
// same name is not replaced; the new one goes behind it and hides it.
void registerMemoryFile(const char* name, const void* data, uint32_t size) {
    if (name == nullptr || (data == nullptr && size != 0)) return;
    std::lock_guard lock(registryMutex());
    registry().push_back({name, static_cast<const uint8_t*>(data), size});
}

// Forgets the names and pointers only; the registered bytes are not freed.
void clearMemoryFiles() {
    std::lock_guard lock(registryMutex());
    registry().clear();
}

// Tries the disk first, so a readable file hides a registered one of the same name, and a read
// error part-way also leads on to the registry. With neither a scene nor a text buffer given, the
// result is 1.
int loadFromFile(ZumScene* scene, const char* fileName, char* options, uint32_t optionsSize, char* history,
                 uint32_t historySize) {
    // Declared out here because bytes may view it and the parse below still needs it.
    std::vector<uint8_t> owned;
    std::span<const uint8_t> bytes;
    if (readWholeFile(fileName, owned)) {
        bytes = owned;
    } else if (fileName != nullptr) {
        const std::optional<std::span<const uint8_t>> memory = findMemoryFile(fileName);
        if (!memory) return 1;
        bytes = *memory;
    } else {
        return 1;
    }

    // Comes after the lookup, so a name found nowhere leaves the caller's scene as it was. Once
    // bytes are found the old content is gone, even if only texts are wanted.
    if (scene != nullptr) destroy(*scene);
    const bool textsWanted = options != nullptr || history != nullptr;
    if (!readFile(bytes, textsWanted ? nullptr : scene, options, optionsSize, history, historySize)) {
        if (scene != nullptr) destroy(*scene);  // no half-read scene for a careless caller
        return 1;
    }
    return scene != nullptr ? initRuntime(*scene) : 0;
}

}  // namespace zum
