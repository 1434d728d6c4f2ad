// File choosers of the GUI: the filter string built from a pattern list, a modal chooser over
// FXFileDialog, and the open and save wrappers that keep a remembered directory up to date.
#pragma once

#include <optional>
#include <span>
#include <string>

#include <fx.h>

// One row of a pattern list, e.g. {"*.dae;*.DAE", "Collada File"}. Several patterns in one
// row are separated by ";". A row with an empty pattern ends a list early.
struct PatternEntry {
    const char* pattern;
    const char* description;
};

enum class FileDialogType : int { OpenOne = 0, OpenMany = 1, Save = 2 };

// Pairs of NUL-terminated strings (display text, pattern), ended by one more NUL:
//   supportedFormats: "Supported Formats (<all patterns joined by ;>)", <joined patterns>
//   each entry:       "<description> (<pattern>)", <pattern>
//   allFiles:         "All Files (*.*)", "*.*"
std::string BuildFilterString(std::span<const PatternEntry> patterns, bool allFiles, bool supportedFormats);

// Runs a modal chooser over `owner` (may be null when the application has a main window).
// `filter` is a string from BuildFilterString; `directory` is where it starts; for Save,
// `path` preloads the file name (cut to 8191 characters). Open types insist on an existing
// file. Returns the chosen full path (UTF-8), or nothing on cancel.
std::optional<FXString> DoFileDialog(FXWindow* owner, const FXString& title, const std::string& filter,
                                     FileDialogType type, const FXString& directory, const FXString& path);

// Open one existing file. On success stores the path and its directory and returns true;
// on cancel leaves both unchanged and returns false. The owner is the application's first
// top-level window.
bool DoOpenDialog(const FXString& title, FXApp* app, std::span<const PatternEntry> patterns, FXString& path,
                  FXString& directory, bool allFiles, bool supportedFormats);

// Save: like DoOpenDialog without the "Supported Formats" entry; `path` preloads the name.
bool DoSaveDialog(const FXString& title, FXApp* app, std::span<const PatternEntry> patterns, FXString& path,
                  FXString& directory, bool allFiles);
