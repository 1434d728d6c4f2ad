/*
 * Converts vertex elements between their stored bytes and arrays of floats, and rebuilds whole
 * streams on top of that. A table keyed by type number gives each type's size and value count.
 * decodeElement and encodeElement are the two halves of the codec, and readElement and
 * writeElement apply them to one vertex, wherever the mesh keeps the bytes. convertStream and
 * selectComponents run decode then encode over a stream's own buffer and update its type,
 * component count and stride to match. normalisePositions measures and rescales positions vertex
 * by vertex, then hands the stream to convertStream.
 */
#include "scenelib/vertex_types.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "scenelib/math.h"

namespace zum {

namespace {

// `size` is the bytes of one stored unit and `packed` the values that unit holds: D3DCOLOR is one
// 4-byte unit with 4 values, float one 4-byte unit with 1.
struct TypeInfo {
    const char* name;
    const char* alias;
    uint32_t size;
    uint32_t packed;
};

// Indexed directly by type number, so the order of entries must follow the type constants. Entry 0
// has size 0 and empty, non-null names; it doubles as the answer for unknown types.
constexpr TypeInfo kTypes[kLastVertexType + 1] = {
    {"", "", 0, 0},
    {"float", "", 4, 1},
    {"int", "", 4, 1},
    {"unsigned short", "ushort", 2, 1},
    {"RGBA", "", 4, 4},
    {"ARGB", "", 4, 4},
    {"D3DCOLOR", "", 4, 4},
    {"UBYTE4", "", 4, 4},
    {"DEC3N", "", 4, 3},
    {"fixed 16.16", "fixed", 4, 1},
    {"unsigned byte", "ubyte", 1, 1},
    {"short", "", 2, 1},
    {"short, normalised", "shortN", 2, 1},
    {"byte", "", 1, 1},
    {"byte, normalised", "byteN", 1, 1},
};

// An out-of-range type falls back to entry 0. Its size of 0 makes elementBytes 0, which elementAt
// and storedVertices treat as nothing to access.
const TypeInfo& info(uint32_t type) { return kTypes[type <= kLastVertexType ? type : 0]; }

// The scale factors are the exact single-precision constants the format has always used.
const float kInv32767 = std::bit_cast<float>(0x38000100u);
const float kInv127 = std::bit_cast<float>(0x3C010204u);
const float kInv255 = std::bit_cast<float>(0x3B808081u);
const float kInv511 = std::bit_cast<float>(0x3B004020u);
constexpr float kInv65536 = 1.0f / 65536.0f;

// Little-endian loads and stores, whatever the host.
uint32_t load32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t load16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
void store32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}
// Keeps only the low 16 bits, so signed and unsigned shorts share it: -2 arrives as 0xFFFFFFFE and
// is stored as FE FF.
void store16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Float to 32-bit integer, truncating toward zero. Values outside the range (and NaN) give
// the "integer indefinite" 0x80000000 that the hardware conversion produces, instead of
// undefined behaviour.
int32_t truncateToInt(float v) {
    // -2147483904 is the next float below -2^31, so the strict comparison still admits -2^31
    // itself. 2^31 has no int32 value and is excluded. NaN fails both comparisons, and the
    // negation sends it to INT32_MIN.
    if (!(v > -2147483904.0f && v < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Colour and UBYTE4 bytes: not above 0 (NaN included) gives 0, above 255 gives 255.
uint32_t clampByte(float v) {
    if (!(v > 0)) return 0;
    if (v > 255) return 255;
    // The fraction is dropped, not rounded: a colour of 0.5 scales to 127.5 and is stored as 127.
    return static_cast<uint32_t>(v);
}

// DEC3N field: value x 511 truncated and clamped to [-511, 511], as its low 10 bits. Clamping
// before truncation gives the same field for every finite value and keeps huge ones in range.
uint32_t dec3nField(float v) {
    float scaled = v * 511.0f;
    // NaN must be replaced before the clamp, because std::clamp would pass it through and
    // converting NaN to an integer is undefined.
    if (!(scaled == scaled)) scaled = 0;
    scaled = std::clamp(scaled, -511.0f, 511.0f);
    // Masking the two's complement value leaves a signed 10-bit field: -1.0 becomes -511, stored
    // as 0x201, which dec3nValue reads as 513 - 1024 = -511.
    return static_cast<uint32_t>(static_cast<int32_t>(scaled)) & 0x3FFu;
}

// Sign-extends the 10-bit field by hand: bit 9 set means subtract 1024. `field` must already be
// masked to 10 bits, as decodeElement does.
float dec3nValue(uint32_t field) {
    const int32_t signedField = (field & 0x200u) ? static_cast<int32_t>(field) - 1024 : static_cast<int32_t>(field);
    return static_cast<float>(signedField) * kInv511;
}

}  // namespace

uint32_t vertexTypeSize(uint32_t type) { return info(type).size; }
uint32_t packedComponents(uint32_t type) { return info(type).packed; }
bool isPackedType(uint32_t type) { return info(type).packed > 1; }
const char* vertexTypeName(uint32_t type) { return info(type).name; }
const char* vertexTypeAlias(uint32_t type) { return info(type).alias; }
// For packed types `components` counts whole words, not channels: a D3DCOLOR stream with 1
// component takes 4 bytes, a float stream with 3 takes 12.
uint32_t elementBytes(const VertexStream& stream) { return vertexTypeSize(stream.type) * stream.components; }

// Values the source does not supply keep the defaults 0, 0, 0, 1, so a float3 decodes with w = 1.
// `count` is the stream's component count; the packed cases ignore it and read exactly one 4-byte
// word. An unknown type never touches `source`, which lets readElement pass null with type 0.
void decodeElement(ElementValues& out, const uint8_t* source, uint32_t type, uint32_t count) {
    out.fill(0);
    out[3] = 1;
    // Caps the loops at the size of the output array; further stored components are ignored.
    const uint32_t n = std::min(count, kMaxElementValues);
    switch (type) {
        case VertexFloat:
            for (uint32_t i = 0; i < n; ++i) out[i] = std::bit_cast<float>(load32(source + 4 * i));
            break;
        case VertexInt:
            for (uint32_t i = 0; i < n; ++i) out[i] = static_cast<float>(static_cast<int32_t>(load32(source + 4 * i)));
            break;
        case VertexFixed:
            for (uint32_t i = 0; i < n; ++i)
                out[i] = static_cast<float>(static_cast<int32_t>(load32(source + 4 * i))) * kInv65536;
            break;
        case VertexUShort:
            for (uint32_t i = 0; i < n; ++i) out[i] = static_cast<float>(load16(source + 2 * i));
            break;
        case VertexShort:
            for (uint32_t i = 0; i < n; ++i) out[i] = static_cast<float>(static_cast<int16_t>(load16(source + 2 * i)));
            break;
        case VertexShortN:
            for (uint32_t i = 0; i < n; ++i)
                out[i] = static_cast<float>(static_cast<int16_t>(load16(source + 2 * i))) * kInv32767;
            break;
        case VertexUByte:
            for (uint32_t i = 0; i < n; ++i) out[i] = static_cast<float>(source[i]);
            break;
        case VertexByte:
            for (uint32_t i = 0; i < n; ++i) out[i] = static_cast<float>(static_cast<int8_t>(source[i]));
            break;
        case VertexByteN:
            for (uint32_t i = 0; i < n; ++i) out[i] = static_cast<float>(static_cast<int8_t>(source[i])) * kInv127;
            break;
        // Channels are taken from the top of the word down: 0x11223344 gives red 0x11 and alpha
        // 0x44. As the load is little-endian, alpha is the first byte in memory.
        case VertexRGBA: {
            const uint32_t w = load32(source);
            for (int i = 0; i < 4; ++i) out[i] = static_cast<float>((w >> (24 - 8 * i)) & 0xFF) * kInv255;
            break;
        }
        case VertexARGB:
        case VertexD3DColor: {
            const uint32_t w = load32(source);
            out[0] = static_cast<float>((w >> 16) & 0xFF) * kInv255;
            out[1] = static_cast<float>((w >> 8) & 0xFF) * kInv255;
            out[2] = static_cast<float>(w & 0xFF) * kInv255;
            out[3] = static_cast<float>((w >> 24) & 0xFF) * kInv255;
            break;
        }
        // Bytes come out in memory order and unscaled, as 0 to 255, unlike the colour types, which
        // decode to 0 to 1.
        case VertexUByte4: {
            const uint32_t w = load32(source);
            for (int i = 0; i < 4; ++i) out[i] = static_cast<float>((w >> (8 * i)) & 0xFF);
            break;
        }
        // Three fields from the low bits up. The top two bits are ignored and out[3] stays 1.
        case VertexDec3N: {
            const uint32_t w = load32(source);
            for (int i = 0; i < 3; ++i) out[i] = dec3nValue((w >> (10 * i)) & 0x3FF);
            break;
        }
        default:
            break;
    }
}

// Here `count` is the number of values, not of stored units: callers pass packedComponents x
// components, so one D3DCOLOR needs 4. The destination must have room for the whole element;
// nothing is checked here.
void encodeElement(uint8_t* destination, uint32_t type, uint32_t count, const ElementValues& values) {
    // Values past the element array encode as 0.
    auto value = [&](uint32_t i) { return i < kMaxElementValues ? values[i] : 0.0f; };
    switch (type) {
        case VertexFloat:
            for (uint32_t i = 0; i < count; ++i) store32(destination + 4 * i, std::bit_cast<uint32_t>(value(i)));
            break;
        case VertexInt:
            for (uint32_t i = 0; i < count; ++i)
                store32(destination + 4 * i, static_cast<uint32_t>(truncateToInt(value(i))));
            break;
        case VertexFixed:
            for (uint32_t i = 0; i < count; ++i)
                store32(destination + 4 * i, static_cast<uint32_t>(truncateToInt(value(i) * 65536.0f)));
            break;
        // Both signs share one path, since the low 16 bits are the same. Out-of-range values wrap
        // instead of clamping: 70000 is stored as 4464.
        case VertexUShort:
        case VertexShort:
            for (uint32_t i = 0; i < count; ++i)
                store16(destination + 2 * i, static_cast<uint32_t>(truncateToInt(value(i))));
            break;
        case VertexShortN:
            for (uint32_t i = 0; i < count; ++i)
                store16(destination + 2 * i, static_cast<uint32_t>(truncateToInt(value(i) * 32767.0f)));
            break;
        case VertexUByte:
        case VertexByte:
            for (uint32_t i = 0; i < count; ++i)
                destination[i] = static_cast<uint8_t>(static_cast<uint32_t>(truncateToInt(value(i))));
            break;
        case VertexByteN:
            for (uint32_t i = 0; i < count; ++i)
                destination[i] = static_cast<uint8_t>(static_cast<uint32_t>(truncateToInt(value(i) * 127.0f)));
            break;
        case VertexRGBA:
        case VertexARGB:
        case VertexD3DColor:
        // Channels beyond `count` are stored as 0, alpha included. For D3DCOLOR, the values 1,
        // 0.5, 0, 1 become bytes 255, 127, 0, 255 and the word 0xFFFF7F00.
        case VertexUByte4: {
            const bool scaled = type != VertexUByte4;
            uint32_t b[4] = {0, 0, 0, 0};
            for (uint32_t i = 0; i < std::min(count, 4u); ++i) b[i] = clampByte(scaled ? value(i) * 255.0f : value(i));
            uint32_t word = 0;
            if (type == VertexRGBA) word = b[0] << 24 | b[1] << 16 | b[2] << 8 | b[3];
            else if (type == VertexUByte4) word = b[3] << 24 | b[2] << 16 | b[1] << 8 | b[0];
            else word = b[3] << 24 | b[0] << 16 | b[1] << 8 | b[2];
            store32(destination, word);
            break;
        }
        case VertexDec3N: {
            uint32_t d[3] = {0, 0, 0};
            for (uint32_t i = 0; i < std::min(count, 3u); ++i) d[i] = dec3nField(value(i));
            store32(destination, d[0] | d[1] << 10 | d[2] << 20);
            break;
        }
        default:
            break;
    }
}

namespace {

// Bytes of one element of `stream` for `vertex`, or null when they lie outside its storage.
template <typename Mesh>
auto elementAt(Mesh& mesh, const VertexStream& stream, uint32_t vertex) -> decltype(mesh.interleaved.data()) {
    // A stream with its own data is addressed from the start of that buffer and its `offset` is
    // not used; otherwise the element is found in mesh.interleaved at `offset`. The template
    // serves const and mutable meshes, and the returned pointer has the matching constness.
    const size_t bytes = elementBytes(stream);
    if (bytes == 0) return nullptr;
    // A stride of 0 means tightly packed elements.
    const size_t step = stream.stride != 0 ? stream.stride : bytes;
    if (!stream.data.empty()) {
        const size_t at = size_t(vertex) * step;
        if (at + bytes > stream.data.size()) return nullptr;
        // The stream lives inside `mesh`, so its constness follows the mesh's.
        return const_cast<decltype(mesh.interleaved.data())>(stream.data.data()) + at;
    }
    if (mesh.interleaved.empty()) return nullptr;
    const size_t at = size_t(stream.offset) + size_t(vertex) * step;
    if (at + bytes > mesh.interleaved.size()) return nullptr;
    return mesh.interleaved.data() + at;
}

}  // namespace

// An element outside the storage reads as 0, 0, 0, 1: the null pointer is paired with type 0, so
// decodeElement only fills in its defaults.
ElementValues readElement(const ZumMesh& mesh, const VertexStream& stream, uint32_t vertex) {
    ElementValues values;
    const uint8_t* bytes = elementAt(mesh, stream, vertex);
    decodeElement(values, bytes, bytes ? stream.type : 0, stream.components);
    return values;
}

// A write to an element outside the storage is silently dropped.
void writeElement(ZumMesh& mesh, const VertexStream& stream, uint32_t vertex, const ElementValues& values) {
    if (uint8_t* bytes = elementAt(mesh, stream, vertex))
        encodeElement(bytes, stream.type, packedComponents(stream.type) * stream.components, values);
}

namespace {

// Vertices whose whole element lies inside the stream's bytes (a short buffer is never overrun).
uint32_t storedVertices(const VertexStream& stream, uint32_t vertexCount, uint32_t stride) {
    const uint32_t bytes = elementBytes(stream);
    if (bytes == 0 || stride == 0 || stream.data.size() < bytes) return 0;
    // The last element needs only its own bytes, not a full stride: 44 bytes with stride 16 and
    // 12-byte elements give (44 - 12) / 16 + 1 = 3 vertices. The earlier size test keeps the
    // subtraction from wrapping.
    return static_cast<uint32_t>(std::min<size_t>(vertexCount, (stream.data.size() - bytes) / stride + 1));
}

}  // namespace

// Does nothing for a stream without its own data, so interleaved elements keep their type and
// layout.
void convertStream(VertexStream& stream, uint32_t vertexCount, uint32_t newType) {
    if (stream.data.empty() || newType == stream.type) return;
    const uint32_t oldType = stream.type;
    const uint32_t oldCount = stream.components;
    const uint32_t oldStride = stream.stride != 0 ? stream.stride : elementBytes(stream);
    // Packed targets become a single word; other targets get one component per decoded value. One
    // D3DCOLOR turns into 4 floats with stride 16, while float3 to D3DCOLOR gives one word whose
    // alpha comes from the default w of 1.
    const uint32_t newCount = isPackedType(newType) ? 1 : oldCount * packedComponents(oldType);
    const uint32_t newStride = vertexTypeSize(newType) * newCount;
    const uint32_t encodeCount = packedComponents(newType) * newCount;
    const uint32_t vertices = storedVertices(stream, vertexCount, oldStride);

    std::vector<uint8_t> converted;
    // With equal strides each vertex keeps its position in the buffer and is fully decoded into
    // `values` before it is overwritten, so no second buffer is needed.
    const bool inPlace = newStride == oldStride;
    // Zero-filled for the full vertex count, so vertices missing from a short source end up as
    // zero bytes.
    if (!inPlace) converted.assign(size_t(vertexCount) * newStride, 0);
    uint8_t* target = inPlace ? stream.data.data() : converted.data();
    ElementValues values;
    for (uint32_t v = 0; v < vertices; ++v) {
        decodeElement(values, stream.data.data() + size_t(v) * oldStride, oldType, oldCount);
        encodeElement(target + size_t(v) * newStride, newType, encodeCount, values);
    }
    if (!inPlace) stream.data = std::move(converted);
    // The layout fields change only after the loop, which works from the saved old type, count and
    // stride.
    stream.type = newType;
    stream.components = newCount;
    stream.stride = newStride;
}

// Selectors are the character codes x, y, z, w; a negative code negates the component. The list
// ends at the first 0 or after four entries. The stream never gains components: four selectors on
// a float3 still yield three.
void selectComponents(VertexStream& stream, uint32_t vertexCount, std::span<const int32_t> selectors) {
    uint32_t selected = 0;
    while (selected < 4 && selected < selectors.size() && selectors[selected] != 0) ++selected;
    const uint32_t newCount = std::min(selected, stream.components);
    const uint32_t newStride = vertexTypeSize(stream.type) * newCount;
    // An empty selection, or a type of unknown size, leaves an empty stream. This comes before the
    // test for missing data, so the component count is updated for interleaved streams too.
    if (newStride == 0) {
        stream.data.clear();
        stream.components = newCount;
        stream.stride = 0;
        return;
    }
    if (stream.data.empty()) return;  // nothing stored to select from

    const uint32_t oldStride = stream.stride != 0 ? stream.stride : elementBytes(stream);
    // Every component kept in its own place: float values would be decoded and encoded back
    // bit for bit, so a tightly packed float stream stays as it is.
    static constexpr int32_t kInOrder[] = {'x', 'y', 'z', 'w'};
    // The buffer must also have exactly the size a rebuild would give it; otherwise the loop below
    // runs to trim or pad it.
    bool inOrder = newCount == stream.components && stream.type == VertexFloat && oldStride == newStride &&
                   stream.data.size() == size_t(vertexCount) * newStride;
    for (uint32_t j = 0; j < newCount && inOrder; ++j) inOrder = selectors[j] == kInOrder[j];
    if (inOrder) return;

    const uint32_t vertices = storedVertices(stream, vertexCount, oldStride);
    const uint32_t encodeCount = packedComponents(stream.type) * newCount;
    std::vector<uint8_t> selectedBytes(size_t(vertexCount) * newStride, 0);
    ElementValues in, out;
    for (uint32_t v = 0; v < vertices; ++v) {
        decodeElement(in, stream.data.data() + size_t(v) * oldStride, stream.type, stream.components);
        out.fill(0);
        // Runs over `selected`, not `newCount`, because a packed stream has one component but
        // several channels: z, y, x, w on a D3DCOLOR swaps red and blue. For unpacked types
        // encodeCount drops any surplus.
        for (uint32_t j = 0; j < selected; ++j) {
            const int32_t selector = selectors[j];
            const int32_t code = selector < 0 ? -selector : selector;
            const int component = code == 'x' ? 0 : code == 'y' ? 1 : code == 'z' ? 2 : code == 'w' ? 3 : -1;
            // An unrecognised code leaves the output at 0. Selecting w from a float3 yields the
            // decoder's default 1.
            if (component < 0) continue;
            out[j] = selector < 0 ? -in[component] : in[component];
        }
        encodeElement(selectedBytes.data() + size_t(v) * newStride, stream.type, encodeCount, out);
    }
    stream.data = std::move(selectedBytes);
    stream.components = newCount;
    stream.stride = newStride;
}

namespace {

struct Range {
    float min, max;
};

// Limits are in the units passed to encodeElement, before its own scaling: normalised shorts use
// -1 to 1 because the encoder multiplies by 32767. The int range stops at 2^30, well inside what
// truncateToInt can convert.
Range targetRange(uint32_t type) {
    switch (type) {
        case VertexInt: return {-1073741824.0f, 1073741824.0f};
        case VertexUShort: return {0, 65535};
        case VertexRGBA:
        case VertexARGB:
        case VertexD3DColor: return {0, 1};
        case VertexUByte4:
        case VertexUByte: return {0, 255};
        case VertexDec3N: return {-511, 511};
        case VertexFixed:
        case VertexShort: return {-32767, 32767};
        case VertexShortN:
        case VertexByteN: return {-1, 1};
        case VertexByte: return {-127, 127};
        default: return {0, 0};
    }
}

}  // namespace

// Stretches each axis of the bounding box over the target type's range and stores the inverse in
// unpackMatrix. Returns 0 on success or for an empty mesh and 1 when it refuses; in both of those
// early exits the matrix is identity and the vertices are untouched.
int normalisePositions(ZumMesh& mesh, uint32_t targetType) {
    mesh.unpackMatrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (mesh.numVertices == 0) return 0;
    if ((mesh.isInterleaved() && mesh.positions.type != VertexFloat) || targetType == VertexFloat ||
        vertexTypeSize(targetType) == 0)
        return 1;

    const Range range = targetRange(targetType);
    float lo[3], hi[3];
    // Vertex 0 seeds the bounds, so they need no sentinel values; the earlier return for an empty
    // mesh guarantees it exists.
    for (uint32_t v = 0; v < mesh.numVertices; ++v) {
        const ElementValues p = readElement(mesh, mesh.positions, v);
        for (int a = 0; a < 3; ++a) {
            lo[a] = v == 0 ? p[a] : std::min(lo[a], p[a]);
            hi[a] = v == 0 ? p[a] : std::max(hi[a], p[a]);
        }
    }
    float scale[3];
    for (int a = 0; a < 3; ++a) {
        // A mesh flat along an axis has no extent to divide by: treat it as 1 so the axis
        // maps to tmin and the unpack matrix stays invertible.
        const float extent = hi[a] - lo[a];
        // For x from 2 to 6 and a short target, the scale is 65534 / 4 = 16383.5: 2 maps to
        // -32767, 4 to 0 and 6 to 32767.
        scale[a] = (range.max - range.min) / (extent != 0 ? extent : 1.0f);
    }

    // A stored p' maps back to (p' - tmin) / s + min.
    mesh.unpackMatrix = matrixMultiply(
        matrixMultiply(matrixTranslation(-range.min, -range.min, -range.min),
                       matrixScaling(1 / scale[0], 1 / scale[1], 1 / scale[2])),
        matrixTranslation(lo[0], lo[1], lo[2]));

    // Rescaling has to follow the complete bounds pass, since it overwrites the positions those
    // bounds come from. A fourth component, if stored, is written back without rescaling.
    for (uint32_t v = 0; v < mesh.numVertices; ++v) {
        ElementValues p = readElement(mesh, mesh.positions, v);
        for (int a = 0; a < 3; ++a) p[a] = (p[a] - lo[a]) * scale[a] + range.min;
        writeElement(mesh, mesh.positions, v, p);
    }
    // Positions held in mesh.interleaved have no data of their own, so this call returns at once
    // and they remain floats, rescaled to the target range.
    convertStream(mesh.positions, mesh.numVertices, targetType);
    return 0;
}

}  // namespace zum
