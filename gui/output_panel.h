// CExportOutput: the "Output" page's log view. Any thread may append text; the GUI thread
// moves it into the view every 100 ms and on every GUI update pass, as one block per flush.
#pragma once

#include <fx.h>

#include <mutex>

class CEnhancedText;

class CExportOutput : public FXObject {
    FXDECLARE(CExportOutput)
public:
    enum { ID_FLUSH = 0 };

    // Builds the read-only log view on `parent` and starts the flush timer.
    explicit CExportOutput(FXComposite* parent);
    // Deletes the view; destroy the panel before its parent frame.
    ~CExportOutput() override;

    // Any thread. Queues `text` for the view; false when there is no view or no text.
    bool Append(const char* text);
    // GUI thread. Empties the view; text still queued is kept.
    void Clear();

    CEnhancedText* Text() const { return text; }

    long onFlush(FXObject* sender, FXSelector sel, void* data);

protected:
    CExportOutput() = default;

private:
    CEnhancedText* text = nullptr;  // a child of the page frame; deleted with the panel
    FXString pending;
    FXApp* app = nullptr;
    std::mutex lock;  // guards pending
};
