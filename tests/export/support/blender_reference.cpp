/*
 * Turns a reference JSON file into a BlenderReference in two stages. A small recursive-descent
 * parser first builds a tree of JsonValue nodes from the whole text, then readBlenderReference
 * looks up the members it needs and checks their kinds. Failure travels up as false through the
 * parser and the read helpers and ends as nullopt, so a caller gets a complete reference or none.
 * The axis conversion at the end is independent of the reading.
 */
#include "blender_reference.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

namespace {

// Just enough JSON for the reference files: objects, arrays, numbers and plain strings.
struct JsonValue {
    enum class Kind { Null, Number, String, Array, Object } kind = Kind::Null;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members;

    // Returns the first match, so a repeated key yields its first value. On a value that is not an
    // object the list is empty and the result is null, which readNumber and readTriangles report
    // as failure. The pointer is good only while the tree lives.
    const JsonValue* member(const std::string& name) const {
        for (const auto& [key, value] : members)
            if (key == name) return &value;
        return nullptr;
    }
};

class JsonParser {
public:
    explicit JsonParser(const std::string& text) : text_(text) {}

    bool parseDocument(JsonValue& out) {
        if (!parse(out)) return false;
        skipSpace();
        // Text left over after the root value makes the document invalid.
        return at_ == text_.size();
    }

private:
    void skipSpace() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    }
    // Consumes the character only on a match, so a caller can try one token and then another.
    // Leading space is skipped either way.
    bool take(char c) {
        skipSpace();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool parseString(std::string& out) {
        if (!take('"')) return false;
        while (at_ < text_.size() && text_[at_] != '"') {
            if (text_[at_] == '\\') ++at_;  // the reference files escape nothing else
            if (at_ < text_.size()) out += text_[at_++];
        }
        // The loop also stops at the end of the text, where this take fails and so rejects an
        // unterminated string.
        return take('"');
    }
    // Appends to the items or members of `out`, so it must be given a fresh value. A trailing
    // comma as in [1,] fails, because the parse after the comma meets the bracket and finds no
    // number.
    bool parse(JsonValue& out) {
        skipSpace();
        if (at_ >= text_.size()) return false;
        const char c = text_[at_];
        if (c == '{') {
            out.kind = JsonValue::Kind::Object;
            ++at_;
            if (take('}')) return true;
            do {
                std::pair<std::string, JsonValue> member;
                if (!parseString(member.first) || !take(':') || !parse(member.second)) return false;
                out.members.push_back(std::move(member));
            } while (take(','));
            return take('}');
        }
        if (c == '[') {
            out.kind = JsonValue::Kind::Array;
            ++at_;
            if (take(']')) return true;
            do {
                out.items.emplace_back();
                if (!parse(out.items.back())) return false;
            } while (take(','));
            return take(']');
        }
        if (c == '"') {
            out.kind = JsonValue::Kind::String;
            return parseString(out.text);
        }
        char* end = nullptr;
        out.number = std::strtod(text_.c_str() + at_, &end);
        // No characters consumed means no number here. The words true, false and null end up in
        // this branch and fail the document.
        if (end == text_.c_str() + at_) return false;
        out.kind = JsonValue::Kind::Number;
        at_ = static_cast<size_t>(end - text_.c_str());
        return true;
    }

    // Held by reference: the string must outlive the parser.
    const std::string& text_;
    size_t at_ = 0;
};

bool readNumber(const JsonValue* value, double& out) {
    if (!value || value->kind != JsonValue::Kind::Number) return false;
    out = value->number;
    return true;
}

// A list of triangles, each 9 numbers: three corners x, y, z.
bool readTriangles(const JsonValue* value, std::vector<PosedTriangle>& out) {
    if (!value || value->kind != JsonValue::Kind::Array) return false;
    for (const JsonValue& row : value->items) {
        if (row.kind != JsonValue::Kind::Array || row.items.size() != 9) return false;
        PosedTriangle triangle{};
        // Index i maps to corner i / 3 and axis i % 3: i = 5 is z of the second corner.
        for (size_t i = 0; i < 9; ++i)
            if (!readNumber(&row.items[i], triangle[i / 3][i % 3])) return false;
        out.push_back(triangle);
    }
    return true;
}

}  // namespace

std::optional<BlenderReference> readBlenderReference(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::stringstream text;
    text << file.rdbuf();
    const std::string content = text.str();
    JsonValue root;
    if (!JsonParser(content).parseDocument(root) || root.kind != JsonValue::Kind::Object) return std::nullopt;

    BlenderReference reference;
    double fps = 0, frameStart = 0;
    const JsonValue* scene = root.member("scene");
    const JsonValue* frames = root.member("frames");
    if (!scene || !readNumber(root.member("fps"), fps) || !readNumber(root.member("frame_start"), frameStart) ||
        !frames || frames->kind != JsonValue::Kind::Array)
        return std::nullopt;
    reference.scene = scene->text;
    reference.fps = static_cast<int>(fps);
    reference.frameStart = static_cast<int>(frameStart);
    for (const JsonValue& entry : frames->items) {
        BlenderFrame frame;
        double number = 0;
        if (!readNumber(entry.member("frame"), number)) return std::nullopt;
        frame.frame = static_cast<int>(number);
        if (!readNumber(entry.member("time"), frame.time) || !readTriangles(entry.member("triangles"), frame.triangles))
            return std::nullopt;
        // This member is optional: absent leaves fourLargest empty, but present and malformed
        // fails the whole file.
        if (const JsonValue* four = entry.member("triangles_four_largest"); four && !readTriangles(four, frame.fourLargest))
            return std::nullopt;
        reference.frames.push_back(std::move(frame));
    }
    return reference;
}

PosedTriangle zUpToYUp(const PosedTriangle& triangle) {
    PosedTriangle out{};
    // (1, 2, 3) becomes (1, 3, -2). This is a rotation, not a mirroring, so the winding survives.
    for (size_t i = 0; i < 3; ++i) out[i] = {triangle[i][0], triangle[i][2], -triangle[i][1]};
    return out;
}
