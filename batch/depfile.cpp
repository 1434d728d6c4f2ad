#include "batch/depfile.h"

#include <algorithm>

namespace {

void AppendEscaped(std::string& text, std::string_view path) {
    for (size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        if (c == '\\') {
            // A run of backslashes before a space, '#' or the word's end is doubled (Make's 2n+1
            // rule), so it stays backslashes and does not escape what follows.
            size_t end = i;
            while (end < path.size() && path[end] == '\\') ++end;
            const bool doubled = end == path.size() || path[end] == ' ' || path[end] == '#';
            text.append((end - i) * (doubled ? 2 : 1), '\\');
            i = end - 1;
            continue;
        }
        if (c == ' ' || c == '#') text += '\\';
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
            const char after = i + run < text.size() ? text[i + run] : '\0';
            if (after == ' ' || after == '#' || after == ':') {
                // 2n+1 backslashes: n of them and an escaped character; 2n: n and what follows.
                word.append(run / 2, '\\');
                i += run - 1;
                if (run % 2 == 1) {
                    word += after;
                    ++i;
                }
            } else if (after == '\n' && run == 1) {
                finishWord();  // a continued line
                ++i;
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
