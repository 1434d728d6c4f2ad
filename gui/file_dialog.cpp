/*
 * Builds file filter strings, rewrites them in FOX's pattern syntax and runs the modal chooser.
 * The open and save wrappers turn a PatternEntry list into a filter string with embedded NULs, and
 * DoFileDialog splits that string again to fill the dialog's pattern rows. The string has to
 * travel as a std::string with its length, since a C string would end at the first NUL. The chosen
 * path comes back as an optional, and the wrappers touch the caller's path and directory only when
 * it holds a value.
 */
#include "gui/file_dialog.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace {

constexpr size_t kMaxPathUnits = 8191;  // the chooser's buffer holds 8192 units with the terminator

// A null pattern pointer ends a list just as an empty string does.
bool EndOfList(const PatternEntry& entry) { return entry.pattern == nullptr || entry.pattern[0] == '\0'; }

void AppendPair(std::string& out, const std::string& text, const std::string& pattern) {
    out += text;
    out += '\0';
    out += pattern;
    out += '\0';
}

// Splits a filter string back into its (display text, pattern) pairs.
std::vector<std::pair<std::string, std::string>> SplitFilter(const std::string& filter) {
    // For "A\0x\0\0" the loop collects "A" and "x", then finds the closing NUL at its own start
    // index 4 and stops.
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < filter.size()) {
        size_t end = filter.find('\0', start);
        if (end == std::string::npos) end = filter.size();
        if (end == start) break;  // the closing empty string
        parts.emplace_back(filter, start, end - start);
        start = end + 1;
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    // Checking i + 1 drops a display text that has no pattern after it.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) pairs.emplace_back(parts[i], parts[i + 1]);
    return pairs;
}

// FOX separates alternatives with "," and its "*" is what "*.*" means to the user.
std::string FoxPattern(const std::string& pattern) {
    if (pattern == "*.*") return "*";
    std::string out = pattern;
    // "*.dae;*.DAE" becomes "*.dae,*.DAE".
    for (char& c : out) {
        if (c == ';') c = ',';
    }
    return out;
}

// FOX takes a row's pattern from the text between its parentheses, so the row shows the
// description with the pattern in FOX's form.
FXString FoxPatternList(const std::string& filter) {
    FXString list;
    for (const auto& [text, pattern] : SplitFilter(filter)) {
        std::string row = text;
        // BuildFilterString already put the pattern in the text, so that copy is cut before FOX's
        // form is added: "Collada File (*.dae;*.DAE)" shrinks to "Collada File " and ends as
        // "Collada File (*.dae,*.DAE)".
        const std::string tail = "(" + pattern + ")";
        if (row.size() >= tail.size() && row.compare(row.size() - tail.size(), tail.size(), tail) == 0)
            row.erase(row.size() - tail.size());
        else
            row += ' ';
        row += "(" + FoxPattern(pattern) + ")";
        if (!list.empty()) list += '\n';
        list += row.c_str();
    }
    return list;
}

// Prefers a main window wherever it stands among the root's children; another top-level window is
// the fallback, and null means neither exists yet.
FXWindow* FirstTopWindow(FXApp* app) {
    if (app == nullptr || app->getRootWindow() == nullptr) return nullptr;
    FXWindow* first = nullptr;
    for (FXWindow* w = app->getRootWindow()->getFirst(); w != nullptr; w = w->getNext()) {
        if (w->isMemberOf(FXMETACLASS(FXMainWindow))) return w;
        if (first == nullptr && w->isMemberOf(FXMETACLASS(FXTopWindow))) first = w;
    }
    return first;
}

}  // namespace

std::string BuildFilterString(std::span<const PatternEntry> patterns, bool allFiles, bool supportedFormats) {
    std::string out;
    if (supportedFormats) {
        std::string joined;
        for (const PatternEntry& entry : patterns) {
            if (EndOfList(entry)) break;
            if (!joined.empty()) joined += ';';
            joined += entry.pattern;
        }
        AppendPair(out, "Supported Formats (" + joined + ")", joined);
    }
    for (const PatternEntry& entry : patterns) {
        if (EndOfList(entry)) break;
        const std::string description = entry.description ? entry.description : "";
        AppendPair(out, description + " (" + entry.pattern + ")", entry.pattern);
    }
    if (allFiles) AppendPair(out, "All Files (*.*)", "*.*");
    // The last pair already ends in a NUL, so this one forms the empty string at which SplitFilter
    // stops.
    out += '\0';
    return out;
}

std::optional<FXString> DoFileDialog(FXWindow* owner, const FXString& title, const std::string& filter,
                                     FileDialogType type, const FXString& directory, const FXString& path) {
    FXuint mode = SELECTFILE_EXISTING;
    switch (type) {
        case FileDialogType::OpenOne: mode = SELECTFILE_EXISTING; break;
        case FileDialogType::OpenMany: mode = SELECTFILE_MULTIPLE; break;
        case FileDialogType::Save: mode = SELECTFILE_ANY; break;
        default:
            // A programming error; no caller passes another type.
            std::fprintf(stderr, "DoFileDialog: unrecognized dialog type\n");
            return std::nullopt;
    }
    if (owner == nullptr) owner = FirstTopWindow(FXApp::instance());
    if (owner == nullptr) return std::nullopt;

    FXFileDialog dialog(owner, title);
    dialog.setSelectMode(mode);
    dialog.setPatternList(FoxPatternList(filter));
    // Row 0 is the "Supported Formats" row when the filter was built with one, otherwise the first
    // entry of the list.
    dialog.setCurrentPattern(0);
    const FXString start = FXPath::absolute(directory);
    dialog.setDirectory(start);
    if (type == FileDialogType::Save && !path.empty()) {
        FXString name = path;
        if (static_cast<size_t>(name.length()) > kMaxPathUnits) name.trunc(kMaxPathUnits);
        // Comes after setDirectory because a relative name is resolved against the start
        // directory, while an absolute one keeps its own.
        dialog.setFilename(FXPath::absolute(start, name));
    }
    if (!dialog.execute(PLACEMENT_OWNER)) return std::nullopt;
    FXString chosen = dialog.getFilename();
    if (chosen.empty()) return std::nullopt;
    return chosen;
}

bool DoOpenDialog(const FXString& title, FXApp* app, std::span<const PatternEntry> patterns, FXString& path,
                  FXString& directory, bool allFiles, bool supportedFormats) {
    const std::string filter = BuildFilterString(patterns, allFiles, supportedFormats);
    std::optional<FXString> chosen =
        DoFileDialog(FirstTopWindow(app), title, filter, FileDialogType::OpenOne, directory, FXString());
    if (!chosen) return false;
    path = *chosen;
    // Taken from the new path, so the next chooser starts where this file was found:
    // "/models/a.dae" gives "/models".
    directory = FXPath::directory(path);
    return true;
}

// The pattern row the user picked is not reported back; a caller can tell the file kind only from
// the name in `path`.
bool DoSaveDialog(const FXString& title, FXApp* app, std::span<const PatternEntry> patterns, FXString& path,
                  FXString& directory, bool allFiles) {
    const std::string filter = BuildFilterString(patterns, allFiles, false);
    std::optional<FXString> chosen =
        DoFileDialog(FirstTopWindow(app), title, filter, FileDialogType::Save, directory, path);
    if (!chosen) return false;
    path = *chosen;
    directory = FXPath::directory(path);
    return true;
}
