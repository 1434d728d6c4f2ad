#include "export/output_writer.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "export/post_export.h"
#include "platform/file_rewrite.h"
#include "scenelib/zum_writer.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool ReadWholeFile(const char* path, std::vector<uint8_t>& bytes) {
    File file(std::fopen(path, "rb"));
    if (!file) return false;
    bytes.clear();
    uint8_t buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    return std::ferror(file.get()) == 0;
}

bool IsAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

std::string EmbeddedName(const std::string& outputPath) {
    const size_t slash = outputPath.find_last_of("\\/");
    std::string name = slash == std::string::npos ? outputPath : outputPath.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name + ".zum";
}

std::string EmbeddedIdentifier(const std::string& embeddedName) {
    std::string identifier = "_";
    for (char c : embeddedName) identifier += IsAsciiAlnum(c) ? c : '_';
    return identifier;
}

std::string ComposeWrappedSource(const std::string& outputPath, bool sourceVariant, const std::string& optionsText,
                                 const std::string& historyText, const std::vector<uint8_t>& bytes) {
    const std::string name = EmbeddedName(outputPath);
    const std::string identifier = EmbeddedIdentifier(name);
    const size_t size = bytes.size();
    const size_t words = size == 0 ? 1 : (size + 3) / 4;

    std::string text;
    text.reserve(words * 12 + optionsText.size() + 1024);
    text += "/*\n\tExpOpt{\n";
    text += optionsText;
    text += "\t}ExpOpt\n\n\tHistory{\n";
    text += historyText;
    text += "\n\t}History\n*/\n";
    text += "// This file was created by Blobinate 1.1\n";
    text += "// Little endian mode\n";
    text += "// DO NOT EDIT\n\n";
    if (sourceVariant) text += "#include \"../TslMemoryFileSystem.h\"\n\n";
    text += "// using 32 bit to guarantee alignment.\n#ifndef A32BIT\n #define A32BIT static const unsigned int\n#endif\n\n";
    text += "// ******** Start: " + name + " ********\n\n// File data\n";
    text += "A32BIT " + identifier + "[] = {";
    char hex[16];
    for (size_t i = 0; i < words; ++i) {
        uint32_t word = 0;  // bytes past the end of the file read as zero
        for (size_t b = 0; b < 4; ++b) {
            const size_t at = i * 4 + b;
            if (at < size) word |= uint32_t(bytes[at]) << (8 * b);
        }
        if (i % 64 == 0) text += "\n";
        std::snprintf(hex, sizeof hex, "0x%x,", word);
        text += hex;
    }
    text += "\n};\n\n";
    const std::string sizeText = std::to_string(size);
    if (sourceVariant) {
        text += "// Register " + name + " in memory file system at application startup time\n";
        text += "static CTslMemoryFileSystem RegisterFile" + identifier + "(\"" + name + "\", " + identifier + ", " +
                sizeText + ");\n\n";
    } else {
        text += "static int " + identifier + "_size = " + sizeText + ";\n\n";
    }
    text += "// ******** End: " + name + " ********\n\n";
    return text;
}

int WrapAsSource(const char* outputPath, const ExportOptionsRecord& options, const char* historyText,
                 const zum::ZumScene& scene) {
    const std::string history = historyText ? historyText : "";
    if (int result = zum::saveScene(outputPath, options.optionsText, history, scene); result != 0) return result;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(outputPath, bytes)) return 1;
    const std::string text = ComposeWrappedSource(outputPath, options.outputKind == OutputSource,
                                                  options.optionsText, history, bytes);
    return RewriteFile(outputPath, text.data(), text.size()) ? 0 : 1;
}

bool WriteOutput(const char* outputPath, const ExportOptionsRecord& options, const char* historyText,
                 bool runPostExport, const zum::ZumScene& scene, Diagnostics& diagnostics) {
    diagnostics.message("Save");
    int result = 1;
    if (outputPath) {
        switch (options.outputKind) {
            case OutputZum:
                result = zum::saveScene(outputPath, options.optionsText, historyText ? historyText : "", scene);
                break;
            case OutputHeader:
            case OutputSource:
                result = WrapAsSource(outputPath, options, historyText, scene);
                break;
            default:
                break;
        }
    }
    if (result != 0) {
        diagnostics.message("File write failed!");
        return false;
    }
    diagnostics.message("Complete.");
    if (runPostExport) RunPostExport(options, outputPath, diagnostics);
    return true;
}

void WriteEffectFiles(const std::vector<CEffectFileDescription>& files, const std::string& folder,
                      zum::ZumScene& scene, std::vector<std::string>& written, Diagnostics& diagnostics) {
    for (const CEffectFileDescription& file : files) {
        const std::string path = folder.empty() ? file.fileName : folder + "/" + file.fileName;
        std::FILE* out = std::fopen(path.c_str(), "w");
        bool ok = out != nullptr;
        if (out) {
            ok = std::fwrite(file.text.data(), 1, file.text.size(), out) == file.text.size();
            ok = std::fclose(out) == 0 && ok;
        }
        if (ok) {
            // A name two materials share is written twice, the later text winning; it counts once.
            if (std::find(written.begin(), written.end(), path) == written.end()) written.push_back(path);
            continue;
        }
        diagnostics.message("Failed to Open \"%s\" for writing.\n", file.fileName.c_str());
        for (zum::ZumMaterial& material : scene.materials) {
            if (material.effectFile != file.fileName) continue;
            material.effectFile.reset();
            material.effectName.reset();
        }
    }
}
