/*
 * Keeps a most-recent-first list of file names in numbered registry entries and drives the menu
 * items that show it. Update messages show, hide or relabel the items, and a chosen item's name
 * goes on to the target. Adding a name and updating a file item reread the store first, so a
 * change has to be written at once to survive.
 */
#include "gui/recent_files.h"

namespace {
constexpr const char* kVendorKey = "Tessaline";
}

FXDEFMAP(CRecentFiles) CRecentFilesMap[] = {
    FXMAPFUNC(SEL_UPDATE, CRecentFiles::ID_ANYFILES, CRecentFiles::onUpdAnyFiles),
    FXMAPFUNC(SEL_UPDATE, CRecentFiles::ID_CLEAR, CRecentFiles::onUpdAnyFiles),
    FXMAPFUNC(SEL_COMMAND, CRecentFiles::ID_CLEAR, CRecentFiles::onCmdClear),
    FXMAPFUNCS(SEL_COMMAND, CRecentFiles::ID_FILE_1, CRecentFiles::ID_FILE_10, CRecentFiles::onCmdFile),
    FXMAPFUNCS(SEL_UPDATE, CRecentFiles::ID_FILE_1, CRecentFiles::ID_FILE_10, CRecentFiles::onUpdFile),
};

FXIMPLEMENT(CRecentFiles, FXObject, CRecentFilesMap, ARRAYNUMBER(CRecentFilesMap))

CRecentFiles::CRecentFiles() : group("Recent Files") {
    if (FXApp* app = FXApp::instance()) {
        applicationKey = app->getAppName();
        settings = std::make_unique<FXRegistry>(applicationKey, kVendorKey);
        settings->read();
    }
}

CRecentFiles::CRecentFiles(const FXString& applicationKey, const FXString& group, FXObject* target,
                           FXSelector message)
    : target(target),
      message(message),
      applicationKey(applicationKey),
      group(group),
      settings(std::make_unique<FXRegistry>(applicationKey, kVendorKey)) {
    settings->read();
}

CRecentFiles::~CRecentFiles() {
    if (settings) settings->write();
}

void CRecentFiles::Reread() {
    if (!settings) return;
    // Another writer (an earlier export, another instance) may have changed the file.
    settings->clear();
    // Reading merges into what is in memory, so without the clear, entries removed by another
    // writer would linger.
    settings->read();
}

FXString CRecentFiles::getFile(FXint n) const {
    if (!settings) return FXString();
    return settings->readStringEntry(group.text(), Key(n).text(), "");
}

void CRecentFiles::appendFile(const FXString& name) {
    if (!settings || name.empty()) return;  // an empty name would match every missing entry
    Reread();
    // Shifts entries down until the old place of the name: with A, B, C stored, adding B writes B,
    // then A, skips the old B and writes C, giving B, A, C.
    FXString carried = name;
    FXint read = 1;
    FXint write = 1;
    // Every stored entry is read once at most, so a store holding the name many times still ends.
    while (read <= maxFiles + 1) {
        // When a full list already holds the name, skipping it leaves one slot to fill; the extra
        // read at maxFiles + 1 lets the last carried entry be written there.
        const FXString entry = getFile(read);
        ++read;
        if (entry == name) continue;
        settings->writeStringEntry(group.text(), Key(write).text(), carried.text());
        carried = entry;
        ++write;
        if (carried.empty() || write > maxFiles) break;
    }
    settings->write();
}

long CRecentFiles::onUpdAnyFiles(FXObject* sender, FXSelector, void*) {
    const bool any = settings && settings->existingEntry(group.text(), "FILE1");
    sender->handle(this, FXSEL(SEL_COMMAND, any ? FXWindow::ID_SHOW : FXWindow::ID_HIDE), nullptr);
    return 1;
}

long CRecentFiles::onCmdClear(FXObject*, FXSelector, void*) {
    if (settings) {
        settings->deleteSection(group.text());
        settings->write();
    }
    return 1;
}

long CRecentFiles::onCmdFile(FXObject*, FXSelector sel, void*) {
    const FXint n = FXSELID(sel) - ID_FILE_1 + 1;
    if (!settings || !settings->existingEntry(group.text(), Key(n).text())) return 1;
    // The local copy outlives changes the target may make to the store, such as through
    // appendFile; the pointer handed over is valid only during this call.
    const FXString file = getFile(n);
    if (target != nullptr) target->handle(this, FXSEL(SEL_COMMAND, message), const_cast<FXchar*>(file.text()));
    return 1;
}

long CRecentFiles::onUpdFile(FXObject* sender, FXSelector sel, void*) {
    const FXint n = FXSELID(sel) - ID_FILE_1 + 1;
    Reread();
    if (settings && settings->existingEntry(group.text(), Key(n).text())) {
        const FXString file = getFile(n);
        // The ampersand marks the hot key: entry 3 shows as "&3 name", and entry 10 as "1&0 name"
        // so that its key is 0.
        FXString text = n < 10 ? FXStringFormat("&%d %s", n, file.text()) : FXStringFormat("1&0 %s", file.text());
        sender->handle(this, FXSEL(SEL_COMMAND, FXWindow::ID_SETSTRINGVALUE), &text);
        sender->handle(this, FXSEL(SEL_COMMAND, FXWindow::ID_SHOW), nullptr);
    } else {
        sender->handle(this, FXSEL(SEL_COMMAND, FXWindow::ID_HIDE), nullptr);
    }
    return 1;
}
