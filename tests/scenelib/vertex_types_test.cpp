/*
 * Checks how single vertex elements are packed to bytes and read back, then how whole streams and
 * meshes are converted with the same rules. The small helpers build the inputs: a zero-padded
 * value array feeds the word encoder, and a tightly packed float stream feeds the conversion,
 * selection and position tests. Expected words are written out in full, so byte order, truncation
 * and clamping are pinned exactly, while round trips allow one quantisation step. Each test builds
 * its own streams and meshes, so the tests share no state and can run in any order.
 */
#include "scenelib/vertex_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "scenelib/math.h"

namespace zum {
namespace {

// Values not listed stay 0, including the fourth, which differs from the 1 that decoding supplies
// there. The list must not be longer than the ElementValues array, as the copy has no bound of its
// own.
ElementValues values(std::initializer_list<float> list) {
    ElementValues v{};
    std::copy(list.begin(), list.end(), v.begin());
    return v;
}

// Joins the encoded bytes low byte first, so the expected words do not depend on the host's byte
// order. The buffer holds four bytes: type and count together must not need more.
uint32_t encodeWord(uint32_t type, uint32_t count, std::initializer_list<float> list) {
    uint8_t bytes[4] = {};
    encodeElement(bytes, type, count, values(list));
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// Splits the word in the same low-byte-first order that encodeWord joins it. The count of 1 means
// one stored element, which for a packed type yields several values. The result starts
// uninitialised, so decodeElement has to fill the values the tests read.
ElementValues decodeWord(uint32_t type, uint32_t word) {
    const uint8_t bytes[4] = {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
    ElementValues out;
    decodeElement(out, bytes, type, 1);
    return out;
}

// Packs the floats without gaps: six floats with three components give two vertices, a stride of
// 12 and 24 bytes. The bytes are copied as they are, so the stream has the host's float layout.
VertexStream floatStream(const std::vector<float>& data, uint32_t components) {
    VertexStream s;
    s.type = VertexFloat;
    s.components = components;
    s.stride = 4 * components;
    s.data.resize(data.size() * 4);
    std::memcpy(s.data.data(), data.data(), s.data.size());
    return s;
}

TEST(VertexTypes, SizesPackingAndNames) {
    struct Row {
        uint32_t type, size, packed;
        const char* name;
        const char* alias;
    };
    // The rows for 0 and 15 are not types: they must give size 0, no components and empty strings
    // rather than null, since EXPECT_STREQ tells the two apart.
    const Row rows[] = {
        {0, 0, 0, "", ""},
        {VertexFloat, 4, 1, "float", ""},
        {VertexInt, 4, 1, "int", ""},
        {VertexUShort, 2, 1, "unsigned short", "ushort"},
        {VertexRGBA, 4, 4, "RGBA", ""},
        {VertexARGB, 4, 4, "ARGB", ""},
        {VertexD3DColor, 4, 4, "D3DCOLOR", ""},
        {VertexUByte4, 4, 4, "UBYTE4", ""},
        {VertexDec3N, 4, 3, "DEC3N", ""},
        {VertexFixed, 4, 1, "fixed 16.16", "fixed"},
        {VertexUByte, 1, 1, "unsigned byte", "ubyte"},
        {VertexShort, 2, 1, "short", ""},
        {VertexShortN, 2, 1, "short, normalised", "shortN"},
        {VertexByte, 1, 1, "byte", ""},
        {VertexByteN, 1, 1, "byte, normalised", "byteN"},
        {15, 0, 0, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        EXPECT_EQ(vertexTypeSize(row.type), row.size);
        EXPECT_EQ(packedComponents(row.type), row.packed);
        EXPECT_STREQ(vertexTypeName(row.type), row.name);
        EXPECT_STREQ(vertexTypeAlias(row.type), row.alias);
    }
}

// Every type stores a representative value and decodes it back within its quantisation step.
TEST(VertexTypes, RoundTripEveryType) {
    struct Row {
        uint32_t type;
        uint32_t count;
        std::vector<float> in;
        float tolerance;
    };
    // A tolerance of 0 marks values the type holds exactly. The others lose up to one step because
    // encoding truncates: 0.5 in RGBA becomes 127, which decodes to about 0.498, an error of 0.002
    // against the 0.0039 allowed.
    const Row rows[] = {
        {VertexFloat, 3, {1.25f, -2.5f, 1e6f}, 0},
        {VertexInt, 2, {-100000, 70000}, 0},
        {VertexUShort, 2, {0, 65535}, 0},
        {VertexRGBA, 4, {1.0f, 0.5f, 0.0f, 0.25f}, 1 / 255.0f},
        {VertexARGB, 4, {0.1f, 0.2f, 0.3f, 1.0f}, 1 / 255.0f},
        {VertexD3DColor, 4, {0.9f, 0.8f, 0.7f, 0.6f}, 1 / 255.0f},
        {VertexUByte4, 4, {0, 1, 17, 255}, 0},
        {VertexDec3N, 3, {0.5f, -0.25f, 1.0f}, 1 / 511.0f},
        {VertexFixed, 2, {-3.5f, 100.0f / 3}, 1 / 65536.0f},
        {VertexUByte, 3, {0, 128, 255}, 0},
        {VertexShort, 2, {-32768, 32767}, 0},
        {VertexShortN, 3, {-1, 0.5f, 1}, 1 / 32767.0f},
        {VertexByte, 2, {-128, 127}, 0},
        {VertexByteN, 3, {-1, 0.5f, 1}, 1 / 127.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(vertexTypeName(row.type));
        ElementValues in{};
        std::copy(row.in.begin(), row.in.end(), in.begin());
        uint8_t bytes[64] = {};
        // The two calls count differently for packed types. Encoding takes the number of input
        // values, decoding the number of stored words, so RGBA encodes with 4 and decodes with 1.
        // For two shorts both counts are 2.
        const uint32_t count = isPackedType(row.type) ? 1 : row.count;
        encodeElement(bytes, row.type, isPackedType(row.type) ? packedComponents(row.type) : count, in);
        ElementValues out;
        decodeElement(out, bytes, row.type, count);
        for (size_t i = 0; i < row.in.size(); ++i) EXPECT_NEAR(out[i], row.in[i], row.tolerance) << "value " << i;
    }
}

TEST(VertexTypes, EncodedWords) {
    struct Row {
        uint32_t type;
        uint32_t count;
        std::initializer_list<float> in;
        uint32_t word;
    };
    // RGBA puts the first value in the highest byte: 1, 0.5, 0, 1 gives FF, 7F, 00, FF. ARGB and
    // D3DCOLOR take the same input order but move the fourth value to the top. UBYTE4 starts at
    // the lowest byte instead, and NaN becomes 0. DEC3N fills ten-bit fields from the low end: 511
    // is 0x1FF, -511 is 0x201 and 0.5 truncates to 255, which together make 0x0FF805FF.
    const Row rows[] = {
        {VertexRGBA, 4, {1.0f, 0.5f, 0.0f, 1.0f}, 0xFF7F00FFu},
        {VertexARGB, 4, {1.0f, 0.5f, 0.0f, 1.0f}, 0xFFFF7F00u},
        {VertexD3DColor, 4, {1.0f, 0.5f, 0.0f, 1.0f}, 0xFFFF7F00u},
        // Missing fourth value is 0; negative clamps to 0; no scaling.
        {VertexUByte4, 3, {2.0f, -1.0f, 0.7f}, 0x00000002u},
        {VertexUByte4, 4, {300.0f, NAN, 255.9f, 1.0f}, 0x01FF00FFu},
        {VertexRGBA, 2, {2.0f, -0.5f}, 0xFF000000u},
        {VertexDec3N, 3, {1.0f, -1.0f, 0.5f}, 0x0FF805FFu},
        // Out-of-range fields clamp to +-511 instead of wrapping.
        {VertexDec3N, 3, {-1.002f, 1e20f, 0.0f}, 0x0007FE01u},
        {VertexFixed, 1, {1.5f}, 0x00018000u},
        {VertexFixed, 1, {-1.5f}, 0xFFFE8000u},
        {VertexInt, 1, {-2.9f}, 0xFFFFFFFEu},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(vertexTypeName(row.type));
        EXPECT_EQ(encodeWord(row.type, row.count, row.in), row.word);
    }
}

TEST(VertexTypes, TruncatesTowardZeroAndKeepsLowBits) {
    uint8_t b[4] = {};
    // The scaled value is -126.99873, so rounding to nearest would give -127 and truncation gives
    // -126.
    encodeElement(b, VertexByteN, 1, values({-0.99999f}));
    EXPECT_EQ(int8_t(b[0]), -126);
    encodeElement(b, VertexShortN, 2, values({0.99999f, -0.5f}));
    EXPECT_EQ(int16_t(b[0] | b[1] << 8), 32766);
    EXPECT_EQ(int16_t(b[2] | b[3] << 8), -16383);
    encodeElement(b, VertexUShort, 1, values({70000.7f}));  // low 16 bits of 70000
    EXPECT_EQ(b[0] | b[1] << 8, 70000 & 0xFFFF);
    // Plain unsigned bytes keep the low eight bits, so -1 wraps to 0xFF, where UBYTE4 would clamp
    // it to 0.
    encodeElement(b, VertexUByte, 2, values({-1.0f, 255.99f}));
    EXPECT_EQ(b[0], 0xFF);
    EXPECT_EQ(b[1], 0xFF);
}

TEST(VertexTypes, DecodeDefaultsAndDec3nExtremes) {
    // A ten-bit signed field can hold -512, which has no positive counterpart. Decoding keeps it,
    // but encoding stops at -511, so this word does not survive a round trip.
    const ElementValues d = decodeWord(VertexDec3N, 0x200u);  // x field = -512
    EXPECT_FLOAT_EQ(d[0], -512 * std::bit_cast<float>(0x3B004020u));
    EXPECT_EQ(d[1], 0);
    EXPECT_EQ(d[3], 1);  // DEC3N leaves w at 1
    EXPECT_EQ(encodeWord(VertexDec3N, 3, {d[0], 0, 0}), 0x201u);  // clamped to -511

    // The same word is read as three types to show where each finds its first value: RGBA in the
    // top byte, ARGB in the one below it because alpha is on top, and UBYTE4 in the lowest byte,
    // unscaled.
    const ElementValues rgba = decodeWord(VertexRGBA, 0x11223344u);
    EXPECT_FLOAT_EQ(rgba[0], 0x11 * std::bit_cast<float>(0x3B808081u));
    EXPECT_FLOAT_EQ(rgba[3], 0x44 * std::bit_cast<float>(0x3B808081u));
    const ElementValues argb = decodeWord(VertexARGB, 0x11223344u);
    EXPECT_FLOAT_EQ(argb[0], 0x22 * std::bit_cast<float>(0x3B808081u));
    EXPECT_FLOAT_EQ(argb[3], 0x11 * std::bit_cast<float>(0x3B808081u));
    const ElementValues ubyte4 = decodeWord(VertexUByte4, 0x11223344u);
    EXPECT_EQ(ubyte4[0], 0x44);
    EXPECT_EQ(ubyte4[3], 0x11);

    ElementValues one;
    const uint8_t bytes[2] = {0xFF, 0x7F};
    decodeElement(one, bytes, VertexShort, 1);
    EXPECT_EQ(one[0], 32767);
    EXPECT_EQ(one[1], 0);
    EXPECT_EQ(one[3], 1);
}

TEST(VertexTypes, ConvertStreamCountsAndStrides) {
    struct Row {
        uint32_t fromComponents;
        uint32_t to;
        uint32_t components, stride;
    };
    // Packed targets end with one component, since a whole word counts as one. Other targets keep
    // the component count, and the stride is the exact size without padding: three shorts take 6
    // bytes, two unsigned bytes take 2.
    const Row rows[] = {
        {3, VertexShortN, 3, 6},
        {3, VertexDec3N, 1, 4},
        {4, VertexRGBA, 1, 4},
        {2, VertexUByte, 2, 2},
        {3, VertexInt, 3, 12},  // same stride: converted in place
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(vertexTypeName(row.to));
        VertexStream s = floatStream(std::vector<float>(2 * row.fromComponents, 0.5f), row.fromComponents);
        convertStream(s, 2, row.to);
        EXPECT_EQ(s.type, row.to);
        EXPECT_EQ(s.components, row.components);
        EXPECT_EQ(s.stride, row.stride);
        // The buffer must shrink with the stride: three floats to shortN leaves 12 of the original
        // 24 bytes.
        EXPECT_EQ(s.data.size(), 2u * row.stride);
    }

    // One RGBA word per vertex becomes four floats.
    VertexStream colour;
    colour.type = VertexRGBA;
    colour.components = 1;
    colour.stride = 4;
    colour.data = {0xFF, 0x00, 0x00, 0xFF};  // the word 0xFF0000FF: red and alpha full
    convertStream(colour, 1, VertexFloat);
    EXPECT_EQ(colour.components, 4u);
    EXPECT_EQ(colour.stride, 16u);
    // The stream holds its own bytes, so a default mesh is enough for readElement.
    ZumMesh mesh;
    const ElementValues v = readElement(mesh, colour, 0);
    EXPECT_FLOAT_EQ(v[0], 1.0f);
    EXPECT_FLOAT_EQ(v[1], 0.0f);
    EXPECT_FLOAT_EQ(v[3], 1.0f);

    // No data: nothing changes.
    VertexStream empty;
    // The type has to stay float as well, although a vertex count of 5 is passed.
    empty.type = VertexFloat;
    convertStream(empty, 5, VertexShort);
    EXPECT_EQ(empty.type, uint32_t(VertexFloat));
}

TEST(VertexTypes, SelectComponents) {
    ZumMesh mesh;
    VertexStream s = floatStream({1, 2, 3, 4, 5, 6}, 3);
    // Selectors are character codes and a 0 ends the list, so the 'y' after it is ignored.
    // Vertices (1, 2, 3) and (4, 5, 6) become (1, 3) and (4, 6).
    const int32_t xz[] = {'x', 'z', 0, 'y'};
    selectComponents(s, 2, xz);
    ASSERT_EQ(s.components, 2u);
    EXPECT_EQ(s.stride, 8u);
    EXPECT_EQ(readElement(mesh, s, 1)[0], 4);
    EXPECT_EQ(readElement(mesh, s, 1)[1], 6);

    VertexStream n = floatStream({1, 2, 3}, 3);
    // A negative code selects the component and flips its sign, so z turns from 3 to -3.
    const int32_t negatedZ[] = {'x', 'y', -'z', 'w'};  // four selectors, but only three stored
    selectComponents(n, 1, negatedZ);
    ASSERT_EQ(n.components, 3u);
    EXPECT_EQ(readElement(mesh, n, 0)[2], -3);

    // All components in place: the bytes stay, a NaN's payload included.
    VertexStream kept = floatStream({1, 2, 3, 4, 5, 6}, 3);
    const uint32_t payload = 0x7FA00001u;  // a signalling NaN
    // Offset 4 is the y of the first vertex. Passing a signalling NaN through float arithmetic may
    // change its bits, so the check compares bytes; a float comparison would fail anyway, as NaN
    // never equals itself.
    std::memcpy(kept.data.data() + 4, &payload, 4);
    const std::vector<uint8_t> before = kept.data;
    const int32_t xyzw[] = {'x', 'y', 'z', 'w'};
    selectComponents(kept, 2, xyzw);
    EXPECT_EQ(kept.data, before);
    EXPECT_EQ(kept.components, 3u);

    VertexStream none = floatStream({1, 2}, 2);
    // A 0 in first place selects nothing, which empties the stream instead of leaving it
    // unchanged.
    const int32_t nothing[] = {0};
    selectComponents(none, 1, nothing);
    EXPECT_EQ(none.components, 0u);
    EXPECT_TRUE(none.data.empty());
}

// Expects three floats per vertex, because the vertex count is the length divided by 3.
ZumMesh meshWithPositions(const std::vector<float>& xyz) {
    ZumMesh mesh;
    mesh.numVertices = static_cast<uint32_t>(xyz.size() / 3);
    mesh.positions = floatStream(xyz, 3);
    return mesh;
}

TEST(VertexTypes, NormalisePositionsIntoShort) {
    ZumMesh mesh = meshWithPositions({-1, -1, -1, 1, 1, 1, 0, 0.5f, -0.5f});
    ASSERT_EQ(normalisePositions(mesh, VertexShort), 0);
    EXPECT_EQ(mesh.positions.type, uint32_t(VertexShort));
    // Each axis runs from -1 to 1, so half the extent is 1 and one stored unit is worth 1/32767.
    // The low corner is therefore -32767, and -32768 is not used.
    EXPECT_FLOAT_EQ(mesh.unpackMatrix[0], 1 / 32767.0f);
    const ElementValues corner = readElement(mesh, mesh.positions, 0);
    EXPECT_EQ(corner[0], -32767);
    EXPECT_EQ(corner[2], -32767);
    for (uint32_t v = 0; v < 3; ++v) {
        const ElementValues p = readElement(mesh, mesh.positions, v);
        const Vector3 back = transformPoint({p[0], p[1], p[2]}, mesh.unpackMatrix);
        const float expected[3][3] = {{-1, -1, -1}, {1, 1, 1}, {0, 0.5f, -0.5f}};
        // The value 0.5 falls between the stored steps 16383 and 16384. Either one unpacks to
        // within about 0.000015, well inside the tolerance.
        EXPECT_NEAR(back.x, expected[v][0], 1e-4);
        EXPECT_NEAR(back.y, expected[v][1], 1e-4);
        EXPECT_NEAR(back.z, expected[v][2], 1e-4);
    }
}

TEST(VertexTypes, NormalisePositionsFlatAxisStaysFinite) {
    // With no extent in y, a scale found by dividing by the extent would be infinite or NaN. The
    // stored y is 0, and the matrix alone has to bring back the 2. In x, the upper end 4 maps to
    // the full 65535.
    ZumMesh mesh = meshWithPositions({0, 2, 5, 4, 2, 7});  // flat in y
    ASSERT_EQ(normalisePositions(mesh, VertexUShort), 0);
    for (float m : mesh.unpackMatrix) EXPECT_TRUE(std::isfinite(m));
    const ElementValues p = readElement(mesh, mesh.positions, 1);
    EXPECT_EQ(p[0], 65535);
    EXPECT_EQ(p[1], 0);
    EXPECT_NEAR(transformPoint({p[0], p[1], p[2]}, mesh.unpackMatrix).y, 2, 1e-5);
}

TEST(VertexTypes, NormalisePositionsDeclines) {
    ZumMesh toFloat = meshWithPositions({1, 2, 3});
    // A stale value is planted in the matrix to show that the reset happens even when the call
    // declines and returns 1.
    toFloat.unpackMatrix[12] = 9;
    EXPECT_EQ(normalisePositions(toFloat, VertexFloat), 1);
    EXPECT_EQ(toFloat.unpackMatrix[12], 0);  // reset to identity whatever happens
    EXPECT_EQ(normalisePositions(toFloat, 99), 1);
    // A mesh without vertices returns 0, the same result as a successful conversion, and not the 1
    // of a refused type.
    ZumMesh empty;
    EXPECT_EQ(normalisePositions(empty, VertexShort), 0);
}

TEST(VertexTypes, ReadOutsideStreamGivesDefaults) {
    ZumMesh mesh;
    VertexStream s = floatStream({1, 2, 3}, 3);
    // The stream holds one vertex in 12 bytes, while vertex 7 would start at byte 84. The read
    // gives 0, 0, 0, 1 instead of touching memory past the end.
    const ElementValues v = readElement(mesh, s, 7);
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(v[3], 1);
    writeElement(mesh, s, 7, values({5, 5, 5}));  // ignored, no overrun
    EXPECT_EQ(s.data.size(), 12u);
}

}  // namespace
}  // namespace zum
