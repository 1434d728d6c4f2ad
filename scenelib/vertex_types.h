// Vertex data types: the fourteen element codes, their sizes, and the single decode and encode
// point through which every geometry routine reads and writes vertex bytes.
//
// Decoding fills (0, 0, 0, 1) first and then writes the element's values; encoding truncates
// every float-to-integer step toward zero (nothing rounds to nearest). Bit positions of the
// packed types refer to the 32-bit value; bytes are stored little-endian.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "scenelib/zum_scene.h"

namespace zum {

enum VertexDataType : uint32_t {
    VertexFloat = 1,     // "float"
    VertexInt = 2,       // "int"
    VertexUShort = 3,    // "unsigned short" / "ushort"
    VertexRGBA = 4,      // "RGBA"
    VertexARGB = 5,      // "ARGB"
    VertexD3DColor = 6,  // "D3DCOLOR"
    VertexUByte4 = 7,    // "UBYTE4"
    VertexDec3N = 8,     // "DEC3N"
    VertexFixed = 9,     // "fixed 16.16" / "fixed"
    VertexUByte = 10,    // "unsigned byte" / "ubyte"
    VertexShort = 11,    // "short"
    VertexShortN = 12,   // "short, normalised" / "shortN"
    VertexByte = 13,     // "byte"
    VertexByteN = 14,    // "byte, normalised" / "byteN"
};
constexpr uint32_t kFirstVertexType = 1;
constexpr uint32_t kLastVertexType = 14;

// Bytes per element: 1, 2 or 4; 0 for a code that is not a type.
uint32_t vertexTypeSize(uint32_t type);
inline uint32_t typeSize(uint32_t type) { return vertexTypeSize(type); }
// Values packed in one element: 4 for RGBA, ARGB, D3DCOLOR, UBYTE4; 3 for DEC3N; 1 for the
// other types; 0 for a non-type.
uint32_t packedComponents(uint32_t type);
bool isPackedType(uint32_t type);
// The name shown in the options panel and accepted on the command line ("float" ...
// "byte, normalised"), and the alias the command line also accepts (empty when none).
// Both are empty for a non-type.
const char* vertexTypeName(uint32_t type);
const char* vertexTypeAlias(uint32_t type);
// Bytes per vertex of a stream: typeSize(type) x components.
uint32_t elementBytes(const VertexStream& stream);

// Enough room for any element the exporter builds; values beyond it are ignored on decode and
// encoded as 0.
constexpr uint32_t kMaxElementValues = 16;
using ElementValues = std::array<float, kMaxElementValues>;

// Decodes one element of `type` starting at `source` (which must hold typeSize x count bytes;
// one word for the packed types, whose count is ignored). `out` starts as (0, 0, 0, 1, 0 ...).
void decodeElement(ElementValues& out, const uint8_t* source, uint32_t type, uint32_t count);
// Encodes `count` values into `destination` (typeSize x count bytes, one word for the packed
// types which take at most 4, DEC3N at most 3, values). Colour and UBYTE4 bytes are clamped to
// [0, 255] (NaN gives 0), DEC3N fields to [-511, 511]; other integer types keep the low bits.
void encodeElement(uint8_t* destination, uint32_t type, uint32_t count, const ElementValues& values);

// Stream access by vertex number for the geometry routines; works on tightly packed and on
// interleaved meshes alike. A vertex outside the stream's bytes reads as (0, 0, 0, 1) and is
// not written.
ElementValues readElement(const ZumMesh& mesh, const VertexStream& stream, uint32_t vertex);
void writeElement(ZumMesh& mesh, const VertexStream& stream, uint32_t vertex, const ElementValues& values);

// Converts a stream of `vertexCount` vertices to `newType` (component count becomes 1 for the
// packed types, otherwise old count x packedComponents(old type)). Nothing happens for a stream
// without data or when the type is unchanged. The stream must not be interleaved.
void convertStream(VertexStream& stream, uint32_t vertexCount, uint32_t newType);

// Keeps a subset of components: selectors 'x', 'y', 'z', 'w' (120, 121, 122, 119) pick component
// 0..3, a negative selector picks it negated; at most four are read, up to the first 0.
void selectComponents(VertexStream& stream, uint32_t vertexCount, std::span<const int32_t> selectors);

// Fits the positions into the range of `targetType` and sets `unpackMatrix` to map them back;
// converts the positions to `targetType`. Returns 0 when done (also for a mesh without
// vertices), 1 when declined (target float or no type, or interleaved non-float positions; the
// caller then converts plainly). An axis with zero extent is treated as having extent 1.
int normalisePositions(ZumMesh& mesh, uint32_t targetType);

}  // namespace zum
