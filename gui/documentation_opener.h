// CDocumentationOpener: finds the user manual on disk and opens it with the desktop's
// associated application; when it is missing, asks the user to locate it and remembers where
// (application store, section "Program", keys "strDocsName" and "strDocsDir").
#pragma once

#include <fx.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Opens a document; true when the viewer started.
using DocumentOpen = std::function<bool(const std::string& path)>;

// The last name (in name order) in `directory` matching `pattern`; an empty directory means
// the current one, a relative one is taken from the current directory.
std::optional<FXString> FindDocumentFile(const FXString& directory, const FXString& pattern);

// Where the manual may be, in search order, for the program at `programPath`: the installed
// location (<prefix>/share/doc/meshwright beside <prefix>/bin), the build tree's Documentation
// folder beside the program, then "../Documentation/" from the current directory.
std::vector<FXString> ManualFolders(const std::string& programPath);
// The running program's absolute path; empty when the system does not say.
std::string ThisProgramPath();

class CDocumentationOpener {
public:
    // Does all the work at once. `open` defaults to the platform's document opener.
    CDocumentationOpener(FXApp* app, const FXString& defaultDirectory, const FXString& defaultPattern,
                         DocumentOpen open = {});
    // The same, trying each default directory in turn.
    CDocumentationOpener(FXApp* app, const std::vector<FXString>& defaultDirectories, const FXString& defaultPattern,
                         DocumentOpen open = {});

    // Whether a manual was opened.
    bool opened() const { return opened_; }

private:
    bool FindAndOpen(const FXString& directory, const FXString& pattern);

    DocumentOpen open_;
    bool opened_ = false;
};
