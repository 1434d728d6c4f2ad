/*
 * Looks for a document and opens it, all within the constructor: first the remembered file, then
 * the default folders in order, and finally a file the user picks. Every attempt goes through
 * FindAndOpen, and the first success ends the search. Only a file picked by the user is
 * remembered, and only once it has opened.
 */
#include "gui/documentation_opener.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "gui/file_dialog.h"
#include "platform/process_launch.h"

namespace {

constexpr const char* kSection = "Program";
constexpr const char* kNameKey = "strDocsName";
constexpr const char* kDirKey = "strDocsDir";

}  // namespace

std::optional<FXString> FindDocumentFile(const FXString& directory, const FXString& pattern) {
    const FXString absolute = FXPath::absolute(directory);
    FXString* raw = nullptr;
    // listFiles returns bare names and hands over the array, which the unique_ptr below frees on
    // every return path.
    const FXint count = FXDir::listFiles(raw, absolute, pattern, 0);
    std::unique_ptr<FXString[]> names(raw);  // FOX allocates the list with new[]
    if (count <= 0 || !names) return std::nullopt;
    // Name order, so that of several versions the highest-named one wins on every file system.
    std::vector<FXString> sorted(names.get(), names.get() + count);
    // The comparison goes by character, not by number: guide_9.pdf sorts after guide_10.pdf.
    std::sort(sorted.begin(), sorted.end(), [](const FXString& a, const FXString& b) { return compare(a, b) < 0; });
    return sorted.back();
}

// For /opt/mw/bin/tool this gives /opt/mw/share/doc/meshwright, then /opt/mw/bin/Documentation,
// then ../Documentation/, which depends on the working directory. An empty path leaves only the
// last.
std::vector<FXString> ManualFolders(const std::string& programPath) {
    std::vector<FXString> folders;
    if (!programPath.empty()) {
        const FXString programFolder = FXPath::directory(FXPath::absolute(programPath.c_str()));
        folders.push_back(FXPath::simplify(programFolder + "/../share/doc/meshwright"));
        folders.push_back(programFolder + "/Documentation");
    }
    folders.push_back("../Documentation/");
    return folders;
}

// The link names the running executable whatever the working directory is. The error_code overload
// reports failure without throwing, and the empty result is one ManualFolders accepts.
std::string ThisProgramPath() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.string();
}

CDocumentationOpener::CDocumentationOpener(FXApp* app, const FXString& defaultDirectory,
                                           const FXString& defaultPattern, DocumentOpen open)
    : CDocumentationOpener(app, std::vector<FXString>{defaultDirectory}, defaultPattern, std::move(open)) {}

// An empty `open` is replaced by OpenDocument, so open_ can be called from the first attempt on.
// Construction can block in modal dialogs.
CDocumentationOpener::CDocumentationOpener(FXApp* app, const std::vector<FXString>& defaultDirectories,
                                           const FXString& defaultPattern, DocumentOpen open)
    : open_(open ? std::move(open) : DocumentOpen([](const std::string& path) { return OpenDocument(path); })) {
    FXRegistry& settings = app->reg();
    const FXString storedName = settings.readStringEntry(kSection, kNameKey, "");
    const FXString storedDir = settings.readStringEntry(kSection, kDirKey, "");
    // Both stored values are needed. If the remembered file is gone or does not open, the entries
    // stay and the search goes on with the defaults.
    if (!storedName.empty() && !storedDir.empty() && FindAndOpen(storedDir, storedName)) return;
    for (const FXString& directory : defaultDirectories)
        if (FindAndOpen(directory, defaultPattern)) return;

    if (FXMessageBox::warning(app, MBOX_OK_CANCEL, "Documentation File Not Found", "Please locate the file:\n%s",
                              defaultPattern.text()) != MBOX_CLICKED_OK)
        return;
    static const PatternEntry kPdf[] = {{"*.pdf", "Adobe PDF Files"}};
    FXString chosen;
    FXString chosenDir;
    if (!DoOpenDialog("Locate File:", app, kPdf, chosen, chosenDir, true, false)) return;
    const FXString directory = FXPath::directory(chosen);
    const FXString name = FXPath::name(chosen);
    // Each pass tries the same directory and name: OK in the warning repeats the attempt, anything
    // else gives up.
    while (true) {
        if (FindAndOpen(directory, name)) {
            // Stored only after a successful open, so the next construction tries this file first.
            settings.writeStringEntry(kSection, kNameKey, name.text());
            settings.writeStringEntry(kSection, kDirKey, directory.text());
            return;
        }
        if (FXMessageBox::warning(app, MBOX_OK_CANCEL, "File Open Failed", "Please locate the file:\n%s",
                                  defaultPattern.text()) != MBOX_CLICKED_OK)
            return;
    }
}

// False means either that nothing matched or that the opener failed, and callers move on in both
// cases. When nothing matches, opened_ keeps its earlier value.
bool CDocumentationOpener::FindAndOpen(const FXString& directory, const FXString& pattern) {
    std::optional<FXString> name = FindDocumentFile(directory, pattern);
    if (!name) return false;
    const FXString path = FXPath::absolute(directory) + PATHSEPSTRING + *name;
    opened_ = open_(path.text());
    return opened_;
}
