/*
 * Loads an options file by choosing a reader from the path's extension, extracting the options
 * text and passing it to ParseOptionsText, which updates the record. Wrapped sources and plain
 * files go through stdio; ZUM files go through the scene library. The first two also keep their
 * text in optionsText, while the ZUM case parses straight from a local buffer.
 */
#include "app/options_file.h"

#include <cstring>
#include <vector>

#include "app/export_options.h"
#include "scenelib/zum_reader.h"

namespace {

constexpr size_t kLineBufferSize = 10240;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// One line as a fixed-size line reader returns it: up to and including "\n", or the first
// kLineBufferSize - 1 bytes of a longer line. Empty at the end of the file.
std::string ReadLine(std::FILE* file) {
    std::string line;
    int c;
    // The length test comes first, so a full line consumes no further byte and the rest of it
    // arrives as the next line.
    while (line.size() < kLineBufferSize - 1 && (c = std::fgetc(file)) != EOF) {
        line.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    return line;
}

}  // namespace

OptionsFileKind OptionsFileKindFromPath(std::string_view path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) return OptionsFileKind::None;
    const std::string_view extension = path.substr(dot + 1);
    if (EqualsIgnoringCase(extension, "h") || EqualsIgnoringCase(extension, "cpp"))
        return OptionsFileKind::WrappedSource;
    if (EqualsIgnoringCase(extension, "zum")) return OptionsFileKind::Zum;
    return OptionsFileKind::Plain;
}

bool ReadWrappedOptionsText(std::FILE* file, std::string& text) {
    text.clear();
    bool inside = false;
    // A blank line still holds its "\n", so an empty string can only mean the end of the file.
    for (std::string line = ReadLine(file); !line.empty(); line = ReadLine(file)) {
        // Removes just the "\r", so the marker comparisons below work with either line ending.
        if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) line.erase(line.size() - 2, 1);
        if (!inside) {
            inside = line == "\tExpOpt{\n";
            continue;
        }
        if (line == "\t}ExpOpt\n") return true;
        text += line;
    }
    return false;
}

std::string ReadPlainOptionsText(std::FILE* file) {
    std::string text(kOptionsFileLimit, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), file));
    return text;
}

bool ExportOptionsRecord::LoadOptionsFile(const char* path) { return LoadOptionsFile(path, nullptr); }

bool ExportOptionsRecord::LoadOptionsFile(const char* path, OptionsLoadDetail* detail) {
    // Cleared before the early returns, so a failed load never leaves an old value in a reused
    // detail.
    if (detail != nullptr) *detail = {};
    if (path == nullptr) return false;
    bool withheld = false;
    switch (OptionsFileKindFromPath(path)) {
        case OptionsFileKind::None: return false;
        case OptionsFileKind::WrappedSource: {
            std::FILE* file = std::fopen(path, "rb");
            if (file == nullptr) return false;
            // Reads straight into optionsText: when the closing marker is missing, that text has
            // already been replaced, but no option field has changed.
            const bool found = ReadWrappedOptionsText(file, optionsText);
            std::fclose(file);
            if (!found) return false;
            ParseOptionsText(optionsText.c_str(), false, &withheld);
            break;
        }
        case OptionsFileKind::Zum: {
            // Zero-filled one byte beyond what the reader may copy, so the text is terminated.
            std::vector<char> buffer(kOptionsFileLimit + 1, '\0');
            if (zum::loadFromFile(nullptr, path, buffer.data(), kOptionsFileLimit, nullptr, 0) != 0) return false;
            ParseOptionsText(buffer.data(), false, &withheld);
            break;
        }
        case OptionsFileKind::Plain: {
            std::FILE* file = std::fopen(path, "rb");
            if (file == nullptr) return false;
            std::string text = ReadPlainOptionsText(file);
            std::fclose(file);
            // An empty file counts as a successful load and leaves the whole record, optionsText
            // included, as it was.
            if (text.empty()) return true;
            optionsText = std::move(text);
            ParseOptionsText(optionsText.c_str());
            break;
        }
    }
    if (detail != nullptr) detail->postExportWithheld = withheld;
    return true;
}
