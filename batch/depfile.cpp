#include "batch/depfile.h"

#include <algorithm>

namespace {

void AppendEscaped(std::string& text, std::string_view path) {
    for (size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        if (c == ' ' || c == '#') {
            // Backslashes just before an escaped space are doubled so they stay backslashes.
            for (size_t j = i; j > 0 && path[j - 1] == '\\'; --j) text += '\\';
            text += '\\';
        }
        if (c == '$') text += '$';
        text += c;
    }
}

void AppendWords(std::string& text, const std::vector<std::string>& words) {
    for (const std::string& word : words) {
        text += ' ';
        AppendEscaped(text, word);
    }
}

}  // namespace

std::string FormatDepfile(const std::vector<std::string>& targets, const std::vector<std::string>& prerequisites) {
    std::string text;
    AppendWords(text, targets);
    text.erase(0, 1);  // the first target has no separator before it
    text += ':';
    AppendWords(text, prerequisites);
    text += '\n';
    return text;
}

std::vector<std::string> DepfileTargets(std::string_view text) {
    std::vector<std::string> targets;
    std::string word;
    auto finishWord = [&] {
        if (!word.empty()) targets.push_back(std::move(word));
        word.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            size_t run = 0;
            while (i + run < text.size() && text[i + run] == '\\') ++run;
            const bool escapes = i + run < text.size() && (text[i + run] == ' ' || text[i + run] == '#');
            if (escapes) {
                word.append(run / 2, '\\');
                word += text[i + run];
                i += run;
            } else if (i + run < text.size() && text[i + run] == '\n' && run == 1) {
                finishWord();  // a continued line
                i += run;
            } else {
                word.append(run, '\\');
                i += run - 1;
            }
        } else if (c == '$' && i + 1 < text.size() && text[i + 1] == '$') {
            word += '$';
            ++i;
        } else if (c == ':' && (i + 1 == text.size() || text[i + 1] == ' ' || text[i + 1] == '\n')) {
            break;
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            finishWord();
        } else {
            word += c;
        }
    }
    finishWord();
    return targets;
}

std::vector<std::string> EffectFilesOf(const zum::ZumScene& scene, const std::string& folder) {
    std::vector<std::string> files;
    for (const zum::ZumMaterial& material : scene.materials) {
        if (!material.effectFile || material.effectFile->empty()) continue;
        std::string path = folder.empty() || folder.back() == '/' ? folder : folder + "/";
        path += *material.effectFile;
        if (std::find(files.begin(), files.end(), path) == files.end()) files.push_back(std::move(path));
    }
    return files;
}
