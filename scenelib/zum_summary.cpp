/*
 * Loads a ZUM file into one contents record and renders that record as plain text or as JSON.
 * readZumContents must succeed first; it fills the scene, the two texts and the stored fixed-point
 * flag. describeText and describeJson then only read the record, so either can run alone and in
 * any order. Both share the helpers for names, numbers and stream lists, but each has its own
 * escaping rules. The text form leaves out values that do not apply, while the JSON form keeps
 * nearly the same keys for every record, so programs can rely on them.
 */
#include "scenelib/zum_summary.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "scenelib/vertex_types.h"
#include "scenelib/zum_format.h"
#include "scenelib/zum_reader.h"

namespace zum {
namespace {

// The scene flags as stored, before the reader converts a fixed-point scene back to floats.
// The flags block precedes every record container, so the first one met is the scene's.
uint32_t storedSceneFlags(std::span<const uint8_t> bytes) {
    // Builds the little-endian word byte by byte, so neither host byte order nor alignment
    // matters. The caller must make sure that four bytes exist at the offset.
    auto word = [&](size_t at) {
        return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
               uint32_t{bytes[at + 3]} << 24;
    };
    size_t p = 0;
    // Each block starts with eight bytes, a tag and a length, and fewer than eight remaining bytes
    // end the walk.
    while (p + 8 <= bytes.size()) {
        const uint32_t tag = word(p), length = word(p + 4);
        // The flags word needs four bytes of payload both by the block's own length and by the
        // real buffer size, since a cut-off file can claim more than it holds.
        if (tag == TagSceneFlags && length >= 4 && p + 12 <= bytes.size()) return word(p + 8);
        // A block with the end flag is stepped over by its header alone, whatever its length says.
        // Otherwise the payload is skipped too: a block at 0 with length 4 puts the next one at
        // 12.
        p += 8 + ((tag & kEndFlag) ? 0 : size_t{length});
    }
    return 0;
}

// A text block read on its own; empty when the file has none.
std::string readText(std::span<const uint8_t> bytes, bool options) {
    // Stays one below UINT32_MAX so that the size passed to readFile remains a 32-bit value even
    // for a huge input.
    const uint32_t size = static_cast<uint32_t>(std::min<size_t>(bytes.size(), UINT32_MAX - 1));
    // The extra zero byte lies beyond the size given to readFile, so the string built from the
    // buffer below always finds an end. That string also stops at the first zero inside the text.
    std::vector<char> buffer(size_t{size} + 1, '\0');
    // Only one of the two texts is requested per call; the scene and the other text are passed as
    // null. A failed read gives the same empty string as an absent text.
    const bool found = options ? readFile(bytes, nullptr, buffer.data(), size, nullptr, 0)
                               : readFile(bytes, nullptr, nullptr, 0, buffer.data(), size);
    return found ? std::string(buffer.data()) : std::string();
}

// to_chars without a format writes the shortest digits that read back as the same float and
// ignores the locale, so 0.1f prints as 0.1. It adds no terminating zero, hence the explicit end
// pointer. Infinity and NaN come out as words, which JSON does not allow; jsonNumber handles them.
std::string number(float value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string numbers(std::span<const float> values) {
    std::string text;
    for (float v : values) text += (text.empty() ? "" : " ") + number(v);
    return text;
}

std::string typeName(uint32_t type) {
    if (type == 0) return "none";
    // An unrecognised code may give null or an empty name, and both become "unknown", so a
    // std::string is never built from null.
    const char* name = vertexTypeName(type);
    return name != nullptr && *name ? name : "unknown";
}

// Indexed by texture slot. If kMaterialTextureSlots grows, add names here too, because missing
// entries would be null pointers and both descriptions turn them into strings.
constexpr std::array<const char*, kMaterialTextureSlots> kSlotNames = {
    "diffuse", "ambient", "specular", "slot3", "slot4", "emissive", "slot6", "slot7", "reflection", "slot9"};

// Entry i names bit i of AnimationFlags, and indexArrays returns its arrays in the same order.
// Change all three together.
constexpr std::array<const char*, 4> kAnimationNames = {"position", "rotation", "scale", "matrix"};

const char* lightTypeName(uint32_t type) {
    switch (type) {
        case LightPoint: return "point";
        case LightDirectional: return "directional";
        case LightSpot: return "spot";
        default: return "unknown";
    }
}

// The named streams of a mesh in file order.
std::vector<std::pair<std::string, const VertexStream*>> meshStreams(const ZumMesh& mesh) {
    // The pointers refer into the mesh, so the list is valid only while the mesh lives and its uvw
    // vector is not resized.
    std::vector<std::pair<std::string, const VertexStream*>> streams = {
        {"faces", &mesh.faces},         {"positions", &mesh.positions}, {"normals", &mesh.normals},
        {"tangents", &mesh.tangents},   {"binormals", &mesh.binormals}};
    for (size_t i = 0; i < mesh.uvw.size(); ++i) streams.emplace_back("uvw[" + std::to_string(i) + "]", &mesh.uvw[i]);
    streams.emplace_back("colours", &mesh.colours);
    streams.emplace_back("boneIndices", &mesh.boneIndices);
    streams.emplace_back("boneWeights", &mesh.boneWeights);
    return streams;
}

std::vector<const std::vector<uint32_t>*> indexArrays(const ZumNode& node) {
    return {&node.positionIndices, &node.rotationIndices, &node.scaleIndices, &node.matrixIndices};
}

// ---- plain text ----------------------------------------------------------------------------

// Quoted, with control characters escaped so a hostile name cannot drive the terminal.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    // Reading as unsigned char matters: where char is signed, bytes from 0x80 up would be negative
    // and pass the test for control characters. Here they are copied unchanged.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            char hex[8];
            // Byte 27 becomes the four characters \x1b, which fit the buffer with their
            // terminator.
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// A multi-line text, each line indented and escaped.
std::string textLines(const std::string& text) {
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = quoted(text.substr(start, end - start));
        // Drops the outer quotes that quoted added and keeps its escapes.
        out += "  " + line.substr(1, line.size() - 2) + "\n";
        // Steps over the newline. "a\nb\n" gives two lines, as the final newline leaves start at
        // the end of the text, while an empty line in the middle is kept.
        start = end + 1;
    }
    return out;
}

std::string streamText(const VertexStream& stream, bool offsets) {
    if (!stream.present()) return "absent";
    std::string text = typeName(stream.type) + " (" + std::to_string(stream.type) + ") x" +
                       std::to_string(stream.components) + ", stride " + std::to_string(stream.stride);
    // An interleaved stream has no bytes of its own, so its place in the vertex record is shown
    // instead of a size.
    if (offsets) text += ", offset " + std::to_string(stream.offset);
    else text += ", " + std::to_string(stream.data.size()) + " bytes";
    return text;
}

}  // namespace

bool readZumContents(std::span<const uint8_t> bytes, ZumFileContents& contents) {
    contents = ZumFileContents();
    // The contents were reset beforehand and are reset again on failure, so a caller never sees
    // values from an earlier file or a half-read scene.
    if (!readFile(bytes, &contents.scene, nullptr, 0, nullptr, 0)) {
        contents = ZumFileContents();
        return false;
    }
    contents.options = readText(bytes, true);
    contents.history = readText(bytes, false);
    // Taken from the raw bytes because the scene just read has already been converted to floats
    // and can no longer tell how it was stored.
    contents.storedFixedPoint = (storedSceneFlags(bytes) & SceneFixedPoint) != 0;
    return true;
}

std::string describeText(const ZumFileContents& contents) {
    const ZumScene& scene = contents.scene;
    std::string out;
    out += std::string("version: ") + kZumVersion + "\n";
    out += contents.options.empty() ? "options: none\n" : "options:\n" + textLines(contents.options);
    out += contents.history.empty() ? "history: none\n" : "history:\n" + textLines(contents.history);
    out += "frames: " + std::to_string(scene.numFrames) + "\n";
    out += std::string("fixed point: ") + (contents.storedFixedPoint ? "yes" : "no") + "\n";
    out += "background: " + numbers(scene.backgroundColour) + "\n";
    out += "ambient: " + numbers(scene.ambientColour) + "\n";
    out += "counts: " + std::to_string(scene.numNodes()) + " nodes (" + std::to_string(scene.numMeshNodes) +
           " mesh nodes), " + std::to_string(scene.numMeshes()) + " meshes, " + std::to_string(scene.numMaterials()) +
           " materials, " + std::to_string(scene.numTextures()) + " textures, " + std::to_string(scene.numLights()) +
           " lights, " + std::to_string(scene.numCameras()) + " cameras\n";

    out += "nodes:\n";
    for (uint32_t i = 0; i < scene.numNodes(); ++i) {
        const ZumNode& node = scene.nodes[i];
        out += "  #" + std::to_string(i) + " " + quoted(node.name);
        // The kind of a node follows from its position alone: nodes are ordered with the mesh
        // nodes first, so with numMeshNodes 2 only #0 and #1 are mesh nodes.
        out += i < scene.numMeshNodes ? " mesh " : " index ";
        out += std::to_string(node.index) + ", parent " + std::to_string(node.parentIndex) + ", material " +
               std::to_string(node.materialIndex) + ", animation:";
        const auto indices = indexArrays(node);
        bool any = false;
        for (size_t bit = 0; bit < kAnimationNames.size(); ++bit) {
            // A track whose bit is clear is constant and is not listed, even if it holds values or
            // indices.
            if ((node.animationFlags & (1u << bit)) == 0) continue;
            out += std::string(" ") + kAnimationNames[bit] + (indices[bit]->empty() ? "" : " (indexed)");
            any = true;
        }
        out += any ? "\n" : " none\n";
    }

    out += "meshes:\n";
    for (uint32_t i = 0; i < scene.numMeshes(); ++i) {
        const ZumMesh& mesh = scene.meshes[i];
        out += "  #" + std::to_string(i) + " " + std::to_string(mesh.numVertices) + " vertices, " +
               std::to_string(mesh.numFaces) + " faces, " + std::to_string(mesh.numStrips()) + " strips, " +
               std::to_string(mesh.numUvw()) + " texture channels, " + std::to_string(mesh.boneBatches.count) +
               " bone batches (size " + std::to_string(mesh.boneBatches.batchSize) + "), ";
        out += mesh.isInterleaved() ? "interleaved, " + std::to_string(mesh.interleaved.size()) + " bytes\n"
                                    : "not interleaved\n";
        for (const auto& [name, stream] : meshStreams(mesh)) {
            std::string label = name + ":";
            // Pads to 13 columns, one more than "boneIndices:" needs, so the descriptions line up.
            // The max keeps a longer label from being cut.
            label.resize(std::max<size_t>(label.size(), 13), ' ');
            // The face stream is recognised by address and shows its byte count even in an
            // interleaved mesh, because face indices are not part of a vertex record.
            out += "     " + label + streamText(*stream, mesh.isInterleaved() && stream != &mesh.faces) + "\n";
        }
    }

    out += "materials:\n";
    for (uint32_t i = 0; i < scene.numMaterials(); ++i) {
        const ZumMaterial& m = scene.materials[i];
        out += "  #" + std::to_string(i) + " " + quoted(m.name) + " opacity " + number(m.opacity) + ", diffuse " +
               numbers(m.diffuse) + ", shininess " + number(m.shininess) + ", textures:";
        bool any = false;
        for (int slot = 0; slot < kMaterialTextureSlots; ++slot) {
            // A negative index marks an unused slot; texture 0 is a real texture and is listed.
            if (m.textureIndices[slot] < 0) continue;
            out += std::string(" ") + kSlotNames[slot] + "=" + std::to_string(m.textureIndices[slot]);
            any = true;
        }
        if (!any) out += " none";
        // Tests whether the string is present, not whether it has text, so an empty effect name
        // still appears as "".
        if (m.effectFile) out += ", effect file " + quoted(*m.effectFile);
        if (m.effectName) out += ", effect " + quoted(*m.effectName);
        if (m.flags & MaterialBlend) {
            // Shows only the RGB source and destination factors; the alpha factors and the
            // equations appear in the JSON form.
            out += ", blend " + std::to_string(m.blendSrcRgb) + "/" + std::to_string(m.blendDstRgb);
        }
        out += "\n";
    }

    out += "textures:\n";
    for (uint32_t i = 0; i < scene.numTextures(); ++i) out += "  #" + std::to_string(i) + " " + quoted(scene.textures[i]) + "\n";

    out += "lights:\n";
    for (uint32_t i = 0; i < scene.numLights(); ++i) {
        const ZumLight& l = scene.lights[i];
        out += "  #" + std::to_string(i) + " " + lightTypeName(l.type) + ", colour " + numbers(l.colour) +
               ", target " + std::to_string(l.targetIndex);
        // A directional light has no distance to fade over, so its attenuation is left out. An
        // unknown type still shows it.
        if (l.type != LightDirectional) {
            out += ", attenuation " + number(l.constantAttenuation) + " " + number(l.linearAttenuation) + " " +
                   number(l.quadraticAttenuation);
        }
        if (l.type == LightSpot) out += ", falloff " + number(l.falloffAngle) + " " + number(l.falloffExponent);
        out += "\n";
    }

    out += "cameras:\n";
    for (uint32_t i = 0; i < scene.numCameras(); ++i) {
        const ZumCamera& c = scene.cameras[i];
        out += "  #" + std::to_string(i) + " fov " + number(c.fov) + ", near " + number(c.near) + ", far " +
               number(c.far) + ", target " + std::to_string(c.targetIndex);
        out += c.fovAnimation.empty() ? "\n" : ", fov animated\n";
    }
    return out;
}

namespace {

// ---- JSON ------------------------------------------------------------------------------------

// Structure only (lead byte and continuation bytes); enough to keep the output valid JSON.
bool isValidUtf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t extra;
        // The lead byte's top bits give the number of continuation bytes: 0xC3 starts with 110, so
        // one more must follow. A stray continuation byte such as 0x80 matches no case and fails.
        if (c < 0x80) extra = 0;
        else if ((c >> 5) == 0x6) extra = 1;
        else if ((c >> 4) == 0xE) extra = 2;
        else if ((c >> 3) == 0x1E) extra = 3;
        else return false;
        // Rejects a sequence cut off by the end of the text, which also keeps the loop below
        // inside the string.
        if (i + extra >= text.size() && extra != 0) return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) return false;
        }
        i += extra + 1;
    }
    return true;
}

// A JSON string; text that is not UTF-8 has its high bytes escaped as code points.
std::string jsonString(const std::string& text) {
    // Decided once for the whole string: a single bad sequence makes every high byte an escape,
    // including those in well-formed sequences.
    const bool utf8 = isValidUtf8(text);
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20 || c == 0x7f || (c >= 0x80 && !utf8)) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\u%04x", c);
                    out += hex;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// JSON has no spelling for infinity or NaN, so they are written as null.
std::string jsonNumber(float value) { return std::isfinite(value) ? number(value) : "null"; }

std::string jsonArray(std::span<const float> values) {
    std::string out = "[";
    for (size_t i = 0; i < values.size(); ++i) out += (i ? ", " : "") + jsonNumber(values[i]);
    return out + "]";
}

// Builds one JSON object from key/value pairs whose values are already JSON.
class JsonObject {
public:
    // Escapes the key but inserts the value untouched, so a plain string must go through
    // jsonString first. Keys keep their insertion order, and duplicates are not detected.
    JsonObject& add(const std::string& key, const std::string& json) {
        text_ += (text_.empty() ? "" : ", ") + jsonString(key) + ": " + json;
        return *this;
    }
    // Callers convert to int64_t themselves, because a uint32_t argument would match this overload
    // and the bool one equally well and not compile.
    JsonObject& add(const std::string& key, int64_t value) { return add(key, std::to_string(value)); }
    // The explicit std::string is essential: a bare literal is a pointer, which converts to bool
    // in preference to std::string, so this overload would call itself forever.
    JsonObject& add(const std::string& key, bool value) { return add(key, std::string(value ? "true" : "false")); }
    std::string str() const { return "{" + text_ + "}"; }

private:
    std::string text_;
};

// Puts each item on its own line with the given indent, and no comma after the last. The items
// must already be JSON.
std::string jsonList(const std::vector<std::string>& items, const char* indent) {
    if (items.empty()) return "[]";
    std::string out = "[\n";
    for (size_t i = 0; i < items.size(); ++i) out += indent + items[i] + (i + 1 < items.size() ? ",\n" : "\n");
    // The closing bracket sits two spaces left of the items, so an indent of four gives two. An
    // indent shorter than two characters would make substr throw.
    return out + std::string(indent).substr(2) + "]";
}

std::string jsonStream(const std::string& name, const VertexStream& stream, bool offsets) {
    JsonObject o;
    o.add("name", jsonString(name)).add("present", stream.present()).add("type", int64_t{stream.type});
    o.add("typeName", jsonString(typeName(stream.type))).add("components", int64_t{stream.components});
    o.add("stride", int64_t{stream.stride});
    // Exactly one of "offset" and "bytes" is written, so a reader of the JSON can tell from the
    // key where the data lies.
    if (offsets) o.add("offset", int64_t{stream.offset});
    else o.add("bytes", static_cast<int64_t>(stream.data.size()));
    return o.str();
}

}  // namespace

// Renders each record to a finished JSON string in its own list, then writes the top-level fields
// in a fixed order. Unlike the text form, it includes the scene's numeric fields even where they
// have no effect.
std::string describeJson(const ZumFileContents& contents) {
    const ZumScene& scene = contents.scene;
    std::vector<std::string> nodes, meshes, materials, textures, lights, cameras;

    for (uint32_t i = 0; i < scene.numNodes(); ++i) {
        const ZumNode& node = scene.nodes[i];
        std::vector<std::string> animation, indexed;
        const auto indices = indexArrays(node);
        for (size_t bit = 0; bit < kAnimationNames.size(); ++bit) {
            // The two lists are independent: a node with position indices but a clear position bit
            // appears under "indexed" and not under "animation".
            if (node.animationFlags & (1u << bit)) animation.push_back(jsonString(kAnimationNames[bit]));
            if (!indices[bit]->empty()) indexed.push_back(jsonString(kAnimationNames[bit]));
        }
        auto inlineList = [](const std::vector<std::string>& items) {
            std::string out = "[";
            for (size_t k = 0; k < items.size(); ++k) out += (k ? ", " : "") + items[k];
            return out + "]";
        };
        JsonObject o;
        o.add("name", jsonString(node.name)).add("kind", jsonString(i < scene.numMeshNodes ? "mesh" : "other"));
        o.add("index", int64_t{node.index}).add("parent", int64_t{node.parentIndex});
        o.add("material", int64_t{node.materialIndex}).add("animationFlags", int64_t{node.animationFlags});
        o.add("animation", inlineList(animation)).add("indexed", inlineList(indexed));
        nodes.push_back(o.str());
    }

    for (const ZumMesh& mesh : scene.meshes) {
        std::vector<std::string> streams;
        for (const auto& [name, stream] : meshStreams(mesh)) {
            streams.push_back(jsonStream(name, *stream, mesh.isInterleaved() && stream != &mesh.faces));
        }
        JsonObject o;
        o.add("vertices", int64_t{mesh.numVertices}).add("faces", int64_t{mesh.numFaces});
        o.add("strips", int64_t{mesh.numStrips()}).add("textureChannels", int64_t{mesh.numUvw()});
        o.add("boneBatches", int64_t{mesh.boneBatches.count}).add("batchSize", int64_t{mesh.boneBatches.batchSize});
        o.add("interleaved", mesh.isInterleaved());
        o.add("interleavedBytes", static_cast<int64_t>(mesh.interleaved.size()));
        o.add("unpackMatrix", jsonArray(mesh.unpackMatrix));
        o.add("streams", jsonList(streams, "        "));
        meshes.push_back(o.str());
    }

    for (const ZumMaterial& m : scene.materials) {
        JsonObject slots;
        for (int slot = 0; slot < kMaterialTextureSlots; ++slot) {
            // Unused slots get no key, so a material without textures gives an empty object.
            if (m.textureIndices[slot] >= 0) slots.add(kSlotNames[slot], int64_t{m.textureIndices[slot]});
        }
        JsonObject o;
        o.add("name", jsonString(m.name)).add("opacity", jsonNumber(m.opacity));
        o.add("ambient", jsonArray(m.ambient)).add("diffuse", jsonArray(m.diffuse));
        o.add("specular", jsonArray(m.specular)).add("shininess", jsonNumber(m.shininess));
        o.add("textures", slots.str());
        // Absent becomes null and an empty string becomes "", which keeps the distinction the file
        // format makes.
        o.add("effectFile", m.effectFile ? jsonString(*m.effectFile) : "null");
        o.add("effectName", m.effectName ? jsonString(*m.effectName) : "null");
        o.add("blend", (m.flags & MaterialBlend) != 0);
        // The order is source RGB, source alpha, destination RGB, destination alpha; a default
        // material gives [1, 1, 0, 0].
        o.add("blendFactors", "[" + std::to_string(m.blendSrcRgb) + ", " + std::to_string(m.blendSrcAlpha) + ", " +
                                  std::to_string(m.blendDstRgb) + ", " + std::to_string(m.blendDstAlpha) + "]");
        o.add("blendEquations", "[" + std::to_string(m.blendOpRgb) + ", " + std::to_string(m.blendOpAlpha) + "]");
        materials.push_back(o.str());
    }

    for (const std::string& texture : scene.textures) textures.push_back(jsonString(texture));

    for (const ZumLight& l : scene.lights) {
        JsonObject o;
        // The numeric code goes beside the name, so a light whose type reads "unknown" can still
        // be identified.
        o.add("type", jsonString(lightTypeName(l.type))).add("typeCode", int64_t{l.type});
        o.add("colour", jsonArray(l.colour)).add("target", int64_t{l.targetIndex});
        o.add("attenuation", jsonArray(std::array<float, 3>{l.constantAttenuation, l.linearAttenuation,
                                                            l.quadraticAttenuation}));
        o.add("falloffAngle", jsonNumber(l.falloffAngle)).add("falloffExponent", jsonNumber(l.falloffExponent));
        lights.push_back(o.str());
    }

    for (const ZumCamera& c : scene.cameras) {
        JsonObject o;
        o.add("fov", jsonNumber(c.fov)).add("near", jsonNumber(c.near)).add("far", jsonNumber(c.far));
        // Reports only whether the field of view is animated; the per-frame values are not
        // written.
        o.add("target", int64_t{c.targetIndex}).add("fovAnimated", !c.fovAnimation.empty());
        cameras.push_back(o.str());
    }

    JsonObject counts;
    counts.add("nodes", int64_t{scene.numNodes()}).add("meshNodes", int64_t{scene.numMeshNodes});
    counts.add("meshes", int64_t{scene.numMeshes()}).add("materials", int64_t{scene.numMaterials()});
    counts.add("textures", int64_t{scene.numTextures()}).add("lights", int64_t{scene.numLights()});
    counts.add("cameras", int64_t{scene.numCameras()});

    std::string out = "{\n";
    // Appends straight to out, so the order of the calls is the order in the output. The call for
    // the final field must pass last = true, or a trailing comma would make the JSON invalid.
    auto field = [&](const char* key, const std::string& json, bool last = false) {
        out += "  " + jsonString(key) + ": " + json + (last ? "\n" : ",\n");
    };
    field("version", jsonString(kZumVersion));
    // An absent text appears as an empty string here, where the plain text form prints "none".
    field("options", jsonString(contents.options));
    field("history", jsonString(contents.history));
    field("frames", std::to_string(scene.numFrames));
    field("fixedPoint", contents.storedFixedPoint ? "true" : "false");
    field("backgroundColour", jsonArray(scene.backgroundColour));
    field("ambientColour", jsonArray(scene.ambientColour));
    field("counts", counts.str());
    field("nodes", jsonList(nodes, "    "));
    field("meshes", jsonList(meshes, "    "));
    field("materials", jsonList(materials, "    "));
    field("textures", jsonList(textures, "    "));
    field("lights", jsonList(lights, "    "));
    field("cameras", jsonList(cameras, "    "), true);
    return out + "}\n";
}

}  // namespace zum
