// CRecentFiles: a most-recent-first list of up to ten file names kept in a settings store
// (keys "FILE1".."FILE10" in one section). Every successful export is appended to the
// "ZUM Files" store's "Recently exported" list.
#pragma once

#include <fx.h>

#include <memory>

class CRecentFiles : public FXObject {
    FXDECLARE(CRecentFiles)
public:
    enum {
        ID_CLEAR = 0,
        ID_ANYFILES = 1,
        ID_FILE_1 = 2,
        ID_FILE_10 = 11,
    };
    static constexpr int kMaxFiles = 10;

    // Group "Recent Files"; the store is the running application's own, when there is one.
    CRecentFiles();
    // A store under `applicationKey` (vendor "Tessaline") with the list in section `group`.
    // `target` receives SEL_COMMAND `message` with the file name when a file entry is chosen.
    CRecentFiles(const FXString& applicationKey, const FXString& group, FXObject* target = nullptr,
                 FXSelector message = 0);
    // Writes the store.
    ~CRecentFiles() override;

    // Puts `name` first; an earlier entry with the same name is dropped; at most ten are kept.
    // An empty name is ignored.
    void appendFile(const FXString& name);
    // Entry n (1..10), empty when there is none.
    FXString getFile(FXint n) const;

    long onUpdAnyFiles(FXObject* sender, FXSelector sel, void* data);
    long onCmdClear(FXObject* sender, FXSelector sel, void* data);
    long onCmdFile(FXObject* sender, FXSelector sel, void* data);
    long onUpdFile(FXObject* sender, FXSelector sel, void* data);

private:
    void Reread();
    static FXString Key(FXint n) { return FXStringFormat("FILE%d", n); }

    FXObject* target = nullptr;
    FXSelector message = 0;
    FXString applicationKey;
    FXString group;
    FXint maxFiles = kMaxFiles;
    std::unique_ptr<FXRegistry> settings;
};
