/*
 * Turns a scene and its two texts into one byte vector of tagged blocks, which is then returned,
 * written to an open stream or handed over to replace a named file. A block is a start marker, its
 * payload and an end marker; container blocks enclose other blocks instead of a payload. The write
 * functions append through a single BlockWriter, so the order of calls is the order in the file.
 * Lengths are announced before the payload and not patched afterwards, so each function must
 * append exactly what it announced. Both file functions build the complete vector before they
 * touch the file.
 */
#include "scenelib/zum_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <span>

#include "platform/file_rewrite.h"
#include "scenelib/vertex_types.h"
#include "scenelib/zum_format.h"
#include "scenelib/zum_format_interleave.h"

namespace zum {
namespace {

// Selects the bulk copies in writeStream and writeInterleaved. On other hosts the values pass
// through u16 and u32, whose shifts give the same file bytes whatever the memory order.
constexpr bool kHostIsLittleEndian = std::endian::native == std::endian::little;

// Appends blocks to a byte vector, every multi-byte value little-endian.
class BlockWriter {
public:
    // Keeps a reference, so the vector must outlive the writer. Appending starts behind whatever
    // the vector already holds.
    explicit BlockWriter(std::vector<uint8_t>& out) : out_(out) {}

    void u8(uint8_t v) { out_.push_back(v); }
    void bytes(const uint8_t* data, size_t count) { out_.insert(out_.end(), data, data + count); }
    // Makes room for `count` zero bytes at the end and returns where they start.
    uint8_t* zeros(size_t count) {
        // The start is remembered as an offset because resize may move the buffer. For the same
        // reason the returned pointer holds only until the next append: fill the room before
        // calling end or any other writing method.
        const size_t at = out_.size();
        out_.resize(at + count, 0);
        return out_.data() + at;
    }
    // Low byte first: 0x1234 goes out as 34 12.
    void u16(uint16_t v) {
        out_.push_back(static_cast<uint8_t>(v));
        out_.push_back(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8) out_.push_back(static_cast<uint8_t>(v >> shift));
    }

    // Eight bytes: the tag, then the payload length. The length leaves out both markers, and an
    // end marker carries 0.
    void marker(bool end, uint32_t tag, uint32_t length) {
        u32(end ? endTag(tag) : tag);
        u32(length);
    }
    // A container announces length 0 although blocks follow it, so its extent is given by the
    // matching end call alone. Each startContainer therefore needs an end with the same tag.
    void startContainer(uint32_t tag) { marker(false, tag, 0); }
    void end(uint32_t tag) { marker(true, tag, 0); }

    // A word block of one value; T is any 32-bit type (integers, float scalars).
    template <typename T>
    void word(uint32_t tag, T value) {
        static_assert(sizeof(T) == 4);
        marker(false, tag, 4);
        // The bit pattern is kept, not the numeric value: 1.0f is 0x3F800000 and goes out as 00 00
        // 80 3F. With its two markers the block takes 8 + 4 + 8 = 20 bytes.
        u32(std::bit_cast<uint32_t>(value));
        end(tag);
    }

    // `count` words from `values`; an empty vector is an absent array and writes nothing.
    // Entries the vector lacks are written as zero rather than read past its end.
    template <typename T>
    void words(uint32_t tag, std::span<const T> values, uint64_t count) {
        static_assert(sizeof(T) == 4);
        // Tested before the count, so an empty vector leaves no block even when the count is
        // positive. A filled vector with count 0 still writes a block, of length 0.
        if (values.empty()) return;
        marker(false, tag, static_cast<uint32_t>(count * 4));
        // The count decides, not the vector's size: values {5, 6} with count 3 announce 12 bytes
        // and write 5, 6, 0, while values beyond the count are left out.
        for (uint64_t i = 0; i < count; ++i) u32(i < values.size() ? std::bit_cast<uint32_t>(values[i]) : 0u);
        end(tag);
    }
    template <typename T, size_t N>
    void words(uint32_t tag, const std::array<T, N>& values) {
        // The array's own N is the count, so nothing is padded or cut here.
        words(tag, std::span<const T>(values), N);
    }
    template <typename T>
    void words(uint32_t tag, const std::vector<T>& values, uint64_t count) {
        words(tag, std::span<const T>(values), count);
    }

    // The characters up to the first NUL, then one NUL.
    void string(uint32_t tag, const char* text) {
        // The announced length includes the NUL: "abc" announces 4. An empty text still makes a
        // block, of length 1, which is why writeText tests for emptiness itself. The pointer must
        // not be null.
        const size_t length = std::strlen(text);
        marker(false, tag, static_cast<uint32_t>(length + 1));
        out_.insert(out_.end(), text, text + length);
        u8(0);
        end(tag);
    }

private:
    std::vector<uint8_t>& out_;
};

// Element `index` of `size` bytes in host order from `bytes`, or 0 beyond its end.
uint32_t hostElement(const std::vector<uint8_t>& bytes, uint64_t byteOffset, uint32_t size) {
    // An element of unknown width is written as one byte, so it reads one.
    if (byteOffset + std::max<uint32_t>(size, 1) > bytes.size()) return 0;
    // memcpy is used because the offset need not be aligned for the wider type. An element that is
    // only partly present counts as missing: four bytes at offset 6 of an 8-byte vector give 0,
    // not the two bytes that exist. Narrow values come back zero-extended, and putElement cuts
    // them to the same width again.
    switch (size) {
        case 4: {
            uint32_t v;
            std::memcpy(&v, bytes.data() + byteOffset, 4);
            return v;
        }
        case 2: {
            uint16_t v;
            std::memcpy(&v, bytes.data() + byteOffset, 2);
            return v;
        }
        default: return bytes[byteOffset];
    }
}

// Must be given the same size as the hostElement call that fetched the value. Any width other than
// 4 or 2 puts out one byte, matching the single byte read there.
void putElement(BlockWriter& w, uint32_t value, uint32_t size) {
    if (size == 4) w.u32(value);
    else if (size == 2) w.u16(static_cast<uint16_t>(value));
    else w.u8(static_cast<uint8_t>(value));
}

// Stream container: type, components, stride, then the data in place (by element width,
// `k` vertices' worth of strides) or, for an interleaved mesh, the element's offset.
void writeStream(BlockWriter& w, uint32_t tag, const VertexStream& stream, uint64_t k, bool inPlace) {
    // The container and its three words are written even for a stream without data, so an unused
    // stream still appears with its type, component count and stride.
    w.startContainer(tag);
    w.word(TagStreamType, stream.type);
    w.word(TagStreamComponents, stream.components);
    w.word(TagStreamStride, stream.stride);
    if (inPlace) {
        // A type of unknown width gives 0 here and must be kept from the division below; such a
        // stream gets no data block, nor does an empty one.
        const uint32_t size = vertexTypeSize(stream.type);
        if (!stream.data.empty() && size != 0) {
            // The count follows the stride, so padding inside a stride is written too.
            const uint64_t elements = uint64_t{stream.stride / size} * k;
            w.marker(false, TagStreamData, static_cast<uint32_t>(elements * size));
            // The bulk copy needs the whole payload to be present. For stride 12, width 4 and k =
            // 100 that is 300 elements or 1200 bytes; a stream holding 1000 bytes takes the loop
            // instead, which supplies zeros for the last 50 elements.
            if (kHostIsLittleEndian && (size == 1 || size == 2 || size == 4) && elements * size <= stream.data.size()) {
                // Host order is file order: the elements go out as they are.
                w.bytes(stream.data.data(), static_cast<size_t>(elements * size));
            } else {
                for (uint64_t i = 0; i < elements; ++i) putElement(w, hostElement(stream.data, i * size, size), size);
            }
            w.end(TagStreamData);
        }
    } else {
        // The same tag now holds a single word, the place of this stream inside the interleaved
        // record, whose bytes writeInterleaved has put out earlier in the mesh.
        w.word(TagStreamData, stream.offset);
    }
    w.end(tag);
}

void writeInterleaved(BlockWriter& w, const ZumMesh& mesh) {
    if (mesh.interleaved.empty()) return;
    const std::vector<InterleavedElement> layout = interleavedLayout(mesh);
    // The positions' stride serves as the record size for the whole mesh, whatever strides the
    // other streams carry.
    const uint64_t stride = mesh.positions.stride;

    // Each of the paths below must append exactly this many bytes: number of vertices times
    // stride.
    w.marker(false, TagMeshInterleaved, static_cast<uint32_t>(uint64_t{mesh.numVertices} * stride));
    // One element of another width sends the whole mesh to the record path at the end, where
    // putElement writes it as one byte. With an empty layout this is true, and the records come
    // out as zeros.
    const bool knownWidths = std::all_of(layout.begin(), layout.end(), [](const InterleavedElement& e) {
        return e.elementSize == 1 || e.elementSize == 2 || e.elementSize == 4;
    });
    if (kHostIsLittleEndian && knownWidths) {
        // Host order is file order, so each element's bytes are copied as they are; the same
        // rules as below: zeros past the data, padding to the stride, overflow dropped.
        uint8_t* out = w.zeros(static_cast<size_t>(uint64_t{mesh.numVertices} * stride));
        // The usual layout packs the elements from offset 0 in order: each record is then the
        // source record's leading bytes, and the whole payload one copy when nothing pads it.
        uint64_t packed = 0;
        // Adds up the widths while checking that each element starts where the previous one ended.
        // Three floats at offset 0 and three more at 12 give packed = 24.
        for (const InterleavedElement& element : layout) {
            if (element.offset != packed) {
                // A gap, an overlap or another order rules out whole-record copying: no real
                // stride reaches this value, so the test below fails.
                packed = UINT64_MAX;
                break;
            }
            packed += uint64_t{element.elementSize} * element.components;
        }
        // Also refused when the elements overrun the stride or the source is shorter than the
        // announced payload. Those cases need the cutting and zero filling of the element loop.
        if (packed <= stride && uint64_t{mesh.numVertices} * stride <= mesh.interleaved.size()) {
            if (packed == stride) {
                std::memcpy(out, mesh.interleaved.data(), static_cast<size_t>(uint64_t{mesh.numVertices} * stride));
            } else {
                // With stride 32 and packed 24, bytes 24 to 31 of each record keep the zeros from
                // w.zeros, even if the source has something else there.
                for (uint64_t v = 0; v < mesh.numVertices; ++v) {
                    std::memcpy(out + v * stride, mesh.interleaved.data() + v * stride, static_cast<size_t>(packed));
                }
            }
            w.end(TagMeshInterleaved);
            return;
        }
        for (uint64_t v = 0; v < mesh.numVertices; ++v, out += stride) {
            const uint64_t start = v * stride;
            // Bytes placed in this record so far. It never passes the stride, since both the loop
            // condition and the size below hold it back.
            uint64_t written = 0;
            for (const InterleavedElement& element : layout) {
                for (uint32_t c = 0; c < element.components && written < stride; ++c) {
                    const uint64_t at = start + element.offset + uint64_t{c} * element.elementSize;
                    // The last element may be cut in the middle: with stride 14 and 12 bytes
                    // written, a 4-byte component gives its first 2 bytes. Cutting the finished
                    // record to the stride in the slow path has the same effect.
                    const uint64_t size = std::min<uint64_t>(element.elementSize, stride - written);
                    if (at + element.elementSize <= mesh.interleaved.size()) {
                        std::memcpy(out + written, mesh.interleaved.data() + at, static_cast<size_t>(size));
                    }
                    // Advances even when the source had no bytes for the element, so the elements
                    // after it keep their places and the hole stays zero.
                    written += size;
                }
            }
        }
        w.end(TagMeshInterleaved);
        return;
    }
    // The way for big-endian hosts and unknown widths: each record is built in a buffer of its
    // own, which is emptied and reused for the next vertex.
    std::vector<uint8_t> record;
    for (uint64_t v = 0; v < mesh.numVertices; ++v) {
        record.clear();
        BlockWriter recordWriter(record);
        const uint64_t start = v * stride;
        for (const InterleavedElement& element : layout) {
            for (uint32_t c = 0; c < element.components; ++c) {
                const uint64_t at = start + element.offset + uint64_t{c} * element.elementSize;
                putElement(recordWriter, hostElement(mesh.interleaved, at, element.elementSize), element.elementSize);
            }
        }
        // Zero padding up to the stride; elements beyond a too-small stride are dropped so the
        // payload always matches the announced length.
        record.resize(stride, 0);
        for (uint8_t byte : record) w.u8(byte);
    }
    w.end(TagMeshInterleaved);
}

void writeCamera(BlockWriter& w, const ZumCamera& camera, uint32_t numFrames) {
    w.startContainer(TagCamera);
    w.word(TagCameraTargetIndex, camera.targetIndex);
    w.word(TagCameraFov, camera.fov);
    w.word(TagCameraFar, camera.far);
    w.word(TagCameraNear, camera.near);
    // One value per frame when the camera is animated; without animation values the block is
    // absent.
    w.words(TagCameraFovAnimation, camera.fovAnimation, numFrames);
    w.end(TagCamera);
}

void writeLight(BlockWriter& w, const ZumLight& light) {
    w.startContainer(TagLight);
    w.word(TagLightTargetIndex, light.targetIndex);
    w.words(TagLightColour, light.colour);
    w.word(TagLightType, light.type);
    // The type goes out before the fields that depend on it. Directional lights carry neither
    // attenuation nor falloff, spot lights carry both, and other types carry attenuation alone.
    if (light.type != LightDirectional) {
        w.word(TagLightConstantAttenuation, light.constantAttenuation);
        w.word(TagLightLinearAttenuation, light.linearAttenuation);
        w.word(TagLightQuadraticAttenuation, light.quadraticAttenuation);
    }
    if (light.type == LightSpot) {
        w.word(TagLightFalloffAngle, light.falloffAngle);
        w.word(TagLightFalloffExponent, light.falloffExponent);
    }
    w.end(TagLight);
}

void writeMaterial(BlockWriter& w, const ZumMaterial& material) {
    w.startContainer(TagMaterial);
    w.word(TagMaterialFlags, material.flags);
    w.string(TagMaterialName, material.name.c_str());
    w.word(TagMaterialTexture0, material.textureIndices[0]);
    // Slot 0 has a tag of its own; the later slots count up from TagMaterialTexture1, so slot 3
    // uses TagMaterialTexture1 + 2. The tags for these slots must therefore stay consecutive.
    for (int slot = 1; slot < kMaterialTextureSlots; ++slot) {
        w.word(TagMaterialTexture1 + static_cast<uint32_t>(slot - 1), material.textureIndices[slot]);
    }
    w.word(TagMaterialOpacity, material.opacity);
    w.words(TagMaterialAmbient, material.ambient);
    w.words(TagMaterialDiffuse, material.diffuse);
    w.words(TagMaterialSpecular, material.specular);
    w.word(TagMaterialShininess, material.shininess);
    // An unset name writes no block, whereas one set to an empty text writes a block with just the
    // NUL, so the two stay distinguishable.
    if (material.effectFile) w.string(TagMaterialEffectFile, material.effectFile->c_str());
    if (material.effectName) w.string(TagMaterialEffectName, material.effectName->c_str());
    w.word(TagMaterialBlendSrcRgb, material.blendSrcRgb);
    w.word(TagMaterialBlendSrcAlpha, material.blendSrcAlpha);
    w.word(TagMaterialBlendDstRgb, material.blendDstRgb);
    w.word(TagMaterialBlendDstAlpha, material.blendDstAlpha);
    w.word(TagMaterialBlendOpRgb, material.blendOpRgb);
    w.word(TagMaterialBlendOpAlpha, material.blendOpAlpha);
    w.words(TagMaterialBlendColour, material.blendColour);
    w.words(TagMaterialBlendFactor, material.blendFactor);
    w.end(TagMaterial);
}

void writeMesh(BlockWriter& w, const ZumMesh& mesh) {
    const BoneBatches& bones = mesh.boneBatches;
    // Negative values become 0 before widening; converted directly, -1 would turn into an enormous
    // word count. The words TagMeshBatchSize and TagMeshBatchCount still store the signed values
    // as given.
    const uint64_t batchSize = bones.batchSize > 0 ? static_cast<uint64_t>(bones.batchSize) : 0;
    const uint64_t batchCount = bones.count > 0 ? static_cast<uint64_t>(bones.count) : 0;
    const bool inPlace = !mesh.isInterleaved();

    w.startContainer(TagMesh);
    w.word(TagMeshNumVertices, mesh.numVertices);
    w.word(TagMeshNumFaces, mesh.numFaces);
    w.word(TagMeshNumUvw, mesh.numUvw());
    w.words(TagMeshStripLengths, mesh.stripLengths, mesh.numStrips());
    w.word(TagMeshNumStrips, mesh.numStrips());
    writeInterleaved(w, mesh);
    w.word(TagMeshBatchSize, bones.batchSize);
    w.word(TagMeshBatchCount, bones.count);
    // The table has batchSize slots for each batch, used or not: 4 batches of size 9 make 36
    // words. The two arrays after it have one entry per batch.
    w.words(TagMeshBoneBatches, bones.batches, batchSize * batchCount);
    w.words(TagMeshBoneCounts, bones.boneCounts, batchCount);
    w.words(TagMeshFirstTriangles, bones.firstTriangles, batchCount);
    w.words(TagMeshUnpackMatrix, mesh.unpackMatrix);
    // Face indices are written in place even for an interleaved mesh, and their count comes from
    // faceIndexCount, not from the number of vertices.
    writeStream(w, TagMeshFaces, mesh.faces, faceIndexCount(mesh), true);
    writeStream(w, TagMeshPositions, mesh.positions, mesh.numVertices, inPlace);
    writeStream(w, TagMeshNormals, mesh.normals, mesh.numVertices, inPlace);
    writeStream(w, TagMeshTangents, mesh.tangents, mesh.numVertices, inPlace);
    writeStream(w, TagMeshBinormals, mesh.binormals, mesh.numVertices, inPlace);
    // All channels share one tag, so the order of the containers is what tells them apart.
    for (const VertexStream& channel : mesh.uvw) writeStream(w, TagMeshUvw, channel, mesh.numVertices, inPlace);
    writeStream(w, TagMeshColours, mesh.colours, mesh.numVertices, inPlace);
    writeStream(w, TagMeshBoneIndices, mesh.boneIndices, mesh.numVertices, inPlace);
    writeStream(w, TagMeshBoneWeights, mesh.boneWeights, mesh.numVertices, inPlace);
    w.end(TagMesh);
}

// Scalars a track holds: N while its flag bit is clear, otherwise by the track size rule.
uint64_t trackSize(const ZumNode& node, uint32_t flag, const std::vector<uint32_t>& indices, uint32_t numFrames,
                   uint32_t N) {
    // An unanimated track holds one value, whatever the number of frames. Without indices an
    // animated one holds a value per frame: 10 frames with N = 3 give 30 scalars.
    if ((node.animationFlags & flag) == 0) return N;
    if (indices.empty()) return uint64_t{numFrames} * N;
    uint64_t largest = 0;
    // Indices are scalar positions where a frame's value starts, so the track reaches N past the
    // largest. With N = 3 and indices 0, 3, 0, 6 that is 6 + 3 = 9 scalars. Entries beyond
    // numFrames are not counted, as they are not written either.
    for (size_t f = 0; f < numFrames && f < indices.size(); ++f) largest = std::max<uint64_t>(largest, indices[f]);
    return largest + N;
}

void writeNode(BlockWriter& w, const ZumNode& node, uint32_t numFrames) {
    w.startContainer(TagNode);
    w.word(TagNodeIndex, node.index);
    w.string(TagNodeName, node.name.c_str());
    w.word(TagNodeMaterialIndex, node.materialIndex);
    w.word(TagNodeParentIndex, node.parentIndex);
    w.word(TagNodeAnimationFlags, node.animationFlags);
    // Each index array goes before its track. The arrays are left out when empty, not because a
    // flag is clear, so indices on an unanimated node are still written.
    w.words(TagNodePositionIndices, node.positionIndices, numFrames);
    w.words(TagNodePositionTrack, node.positionTrack,
            trackSize(node, AnimPosition, node.positionIndices, numFrames, kPositionScalars));
    w.words(TagNodeRotationIndices, node.rotationIndices, numFrames);
    w.words(TagNodeRotationTrack, node.rotationTrack,
            trackSize(node, AnimRotation, node.rotationIndices, numFrames, kRotationScalars));
    w.words(TagNodeScaleIndices, node.scaleIndices, numFrames);
    w.words(TagNodeScaleTrack, node.scaleTrack,
            trackSize(node, AnimScale, node.scaleIndices, numFrames, kScaleScalars));
    w.words(TagNodeMatrixIndices, node.matrixIndices, numFrames);
    w.words(TagNodeMatrixTrack, node.matrixTrack,
            trackSize(node, AnimMatrix, node.matrixIndices, numFrames, kMatrixScalars));
    w.end(TagNode);
}

void writeSceneContainer(BlockWriter& w, const ZumScene& scene) {
    w.startContainer(TagScene);
    w.words(TagBackgroundColour, scene.backgroundColour);
    w.words(TagAmbientColour, scene.ambientColour);
    // The counts go ahead of the objects they count. The number of mesh nodes and of frames are
    // plain fields taken as they stand, so whoever builds the scene must keep them in step with
    // its contents.
    w.word(TagNumCameras, scene.numCameras());
    w.word(TagNumLights, scene.numLights());
    w.word(TagNumMeshes, scene.numMeshes());
    w.word(TagNumNodes, scene.numNodes());
    w.word(TagNumMeshNodes, scene.numMeshNodes);
    w.word(TagNumTextures, scene.numTextures());
    w.word(TagNumMaterials, scene.numMaterials());
    w.word(TagNumFrames, scene.numFrames);
    w.word(TagSceneFlags, scene.flags);
    for (const ZumCamera& camera : scene.cameras) writeCamera(w, camera, scene.numFrames);
    for (const ZumLight& light : scene.lights) writeLight(w, light);
    for (const ZumMaterial& material : scene.materials) writeMaterial(w, material);
    for (const ZumMesh& mesh : scene.meshes) writeMesh(w, mesh);
    for (const ZumNode& node : scene.nodes) writeNode(w, node, scene.numFrames);
    // A texture is stored by name; no image data is written.
    for (const std::string& texture : scene.textures) {
        w.startContainer(TagTexture);
        w.string(TagTextureName, texture.c_str());
        w.end(TagTexture);
    }
    w.end(TagScene);
}

// A text block is written when the text has at least one character before any NUL.
void writeText(BlockWriter& w, uint32_t tag, std::string_view text) {
    // The copy supplies the NUL that string needs and a string_view does not guarantee. Without a
    // NUL in the text, find gives npos and substr takes all of it.
    const std::string terminated(text.substr(0, text.find('\0')));
    if (!terminated.empty()) w.string(tag, terminated.c_str());
}

// Roughly the bytes the scene will take, so the output grows once instead of by doubling
// (each doubling copies everything written so far). Only a capacity: being off costs nothing.
size_t estimatedFileSize(const ZumScene& scene, size_t textBytes) {
    // Takes the larger of the data held and the data announced, since a short stream is padded on
    // writing; the 64 stands for markers and words.
    auto streamBytes = [](const VertexStream& s, uint64_t vertices) {
        return std::max<uint64_t>(s.data.size(), uint64_t{s.stride} * vertices) + 64;
    };
    uint64_t total = 64 * 1024 + textBytes;
    for (const ZumMesh& mesh : scene.meshes) {
        total += 1024 + mesh.interleaved.size() + mesh.stripLengths.size() * 4 + mesh.faces.data.size();
        total += streamBytes(mesh.positions, mesh.numVertices) + streamBytes(mesh.normals, mesh.numVertices) +
                 streamBytes(mesh.tangents, mesh.numVertices) + streamBytes(mesh.binormals, mesh.numVertices) +
                 streamBytes(mesh.colours, mesh.numVertices) + streamBytes(mesh.boneIndices, mesh.numVertices) +
                 streamBytes(mesh.boneWeights, mesh.numVertices);
        for (const VertexStream& channel : mesh.uvw) total += streamBytes(channel, mesh.numVertices);
    }
    for (const ZumNode& node : scene.nodes) {
        total += 512 + 4 * (node.positionIndices.size() + node.positionTrack.size() + node.rotationIndices.size() +
                            node.rotationTrack.size() + node.scaleIndices.size() + node.scaleTrack.size() +
                            node.matrixIndices.size() + node.matrixTrack.size());
    }
    total += 1024 * (scene.cameras.size() + scene.lights.size() + scene.materials.size() + scene.textures.size());
    // Capacity for what is already in memory, never beyond it by much; capped all the same.
    return static_cast<size_t>(std::min<uint64_t>(total, uint64_t{1} << 32));
}

}  // namespace

// The blocks follow each other at the top level with no container around them. The result depends
// on the arguments alone, and the scene is not changed.
std::vector<uint8_t> serialiseScene(const ZumScene& scene, std::string_view optionsText,
                                    std::string_view historyText) {
    std::vector<uint8_t> bytes;
    bytes.reserve(estimatedFileSize(scene, optionsText.size() + historyText.size()));
    BlockWriter w(bytes);
    w.string(TagVersion, kZumVersion);
    writeText(w, TagOptions, optionsText);
    writeText(w, TagHistory, historyText);
    writeSceneContainer(w, scene);
    return bytes;
}

bool writeScene(std::FILE* file, std::string_view optionsText, std::string_view historyText,
                const ZumScene& scene) {
    // Tested first, so no work is done for a null stream. The stream stays open and belongs to the
    // caller, who also flushes and closes it.
    if (file == nullptr) return false;
    const std::vector<uint8_t> bytes = serialiseScene(scene, optionsText, historyText);
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

int saveScene(const char* fileName, std::string_view optionsText, std::string_view historyText,
              const ZumScene& scene) {
    // A null name is reported like a failed write. The result is an exit-style status, so
    // RewriteFile's true becomes 0.
    if (fileName == nullptr) return 1;
    const std::vector<uint8_t> bytes = serialiseScene(scene, optionsText, historyText);
    return RewriteFile(fileName, bytes.data(), bytes.size()) ? 0 : 1;
}

}  // namespace zum
