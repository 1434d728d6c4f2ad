// Starting other programs without waiting for them: the post-export command, the scene viewer
// and documents opened with the desktop's associated application. No shell is ever involved,
// so nothing in a target, an argument or a directory is interpreted as shell syntax.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Splits an argument string into words. Blanks (space, tab, newline) separate words; double or
// single quotes group text containing blanks and are removed; a backslash before a quote, a
// backslash or a blank takes that character literally (outside single quotes), any other
// backslash stays as it is, so "C:\dir" or "a\b" survive unchanged. An unterminated quote
// gives nullopt: the text is malformed and nothing should be run from it.
std::optional<std::vector<std::string>> SplitArguments(std::string_view text);

// What to start. `target` is a program or any other file; `arguments` are passed to a program
// as separate words (never re-split); `workingDirectory` is the child's current directory when
// non-empty, and a relative target is resolved against it (otherwise against ours).
struct LaunchRequest {
    std::string target;
    std::vector<std::string> arguments;
    std::string workingDirectory;
};

// Starts the request and returns at once; true when the process started. An executable file
// runs with its arguments (a bare name without "/" is also searched on PATH); any other existing
// file or a URL ("scheme://...") is handed to xdg-open, which gets only the file. A missing
// target or working directory gives false. Finished children are reaped in the background, so
// none is left as a zombie and no other waitpid in the process is disturbed.
bool LaunchDetached(const LaunchRequest& request);

// LaunchDetached with the arguments split from `arguments` by SplitArguments; false when they
// are malformed.
bool LaunchDetached(const std::string& target, const std::string& arguments,
                    const std::string& workingDirectory);

// Opens a document (or a URL) with the desktop's associated application through xdg-open;
// true when the opener started.
bool OpenDocument(const std::string& path);
