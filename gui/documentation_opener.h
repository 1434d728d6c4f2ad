// CDocumentationOpener: finds the user manual on disk and opens it with the desktop's
// associated application; when it is missing, asks the user to locate it and remembers where
// (application store, section "Program", keys "strDocsName" and "strDocsDir").
#pragma once

#include <fx.h>

#include <functional>
#include <optional>
#include <string>

// Opens a document; true when the viewer started.
using DocumentOpen = std::function<bool(const std::string& path)>;

// The last name (in name order) in `directory` matching `pattern`; an empty directory means
// the current one, a relative one is taken from the current directory.
std::optional<FXString> FindDocumentFile(const FXString& directory, const FXString& pattern);

class CDocumentationOpener {
public:
    // Does all the work at once. `open` defaults to the platform's document opener.
    CDocumentationOpener(FXApp* app, const FXString& defaultDirectory, const FXString& defaultPattern,
                         DocumentOpen open = {});

    // Whether a manual was opened.
    bool opened() const { return opened_; }

private:
    bool FindAndOpen(const FXString& directory, const FXString& pattern);

    DocumentOpen open_;
    bool opened_ = false;
};
