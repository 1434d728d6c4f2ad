/*
 * Collects text from any thread in one string under a mutex and moves it into a read-only view on
 * the GUI thread. Append only fills the string; onFlush drains it, driven by a self-renewing timer
 * and by the view's own update messages.
 */
#include "gui/output_panel.h"

#include "gui/enhanced_text.h"
#include "gui/fox_flags.h"

namespace {
constexpr FXuint kFlushMilliseconds = 100;
}

FXDEFMAP(CExportOutput) CExportOutputMap[] = {
    FXMAPFUNC(SEL_UPDATE, CExportOutput::ID_FLUSH, CExportOutput::onFlush),
    FXMAPFUNC(SEL_TIMEOUT, CExportOutput::ID_FLUSH, CExportOutput::onFlush),
};

FXIMPLEMENT(CExportOutput, FXObject, CExportOutputMap, ARRAYNUMBER(CExportOutputMap))

CExportOutput::CExportOutput(FXComposite* parent) : app(parent->getApp()) {
    auto* frame = new FXHorizontalFrame(parent, Opts(PACK_UNIFORM_WIDTH, LAYOUT_FILL), 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
    // Passing this and ID_FLUSH as target and message is what brings the view's SEL_UPDATE to
    // onFlush.
    text = new CEnhancedText(frame, this, ID_FLUSH, Opts(TEXT_READONLY, TEXT_AUTOINDENT, TEXT_SHOWACTIVE, LAYOUT_FILL),
                             0, 0, 0, 0, 3, 3, 2, 2);
    if (!app->hasTimeout(this, ID_FLUSH)) app->addTimeout(this, ID_FLUSH, kFlushMilliseconds);
}

CExportOutput::~CExportOutput() {
    // The view forwards its notifications here, so it must not outlive the panel; the owner
    // destroys the panel before the page frame.
    delete text;
    text = nullptr;
    // A timer still pending would otherwise be delivered to the deleted panel.
    if (app != nullptr) app->removeTimeout(this, ID_FLUSH);
    std::lock_guard<std::mutex> guard(lock);
    pending.clear();
}

bool CExportOutput::Append(const char* piece) {
    if (text == nullptr || piece == nullptr) return false;
    std::lock_guard<std::mutex> guard(lock);
    pending.append(piece);
    return true;
}

void CExportOutput::Clear() {
    if (text != nullptr) text->setText(FXString(), FALSE);
}

long CExportOutput::onFlush(FXObject*, FXSelector, void*) {
    {
        // The lock spans append and clear, so a piece queued between them cannot be wiped unseen.
        std::lock_guard<std::mutex> guard(lock);
        if (!pending.empty() && text != nullptr) {
            // One append and one scroll per flush, however many lines arrived.
            text->appendText(pending, FALSE);
            pending.clear();
            text->setCursorPos(text->getLength());
            text->makePositionVisible(text->getLength());
        }
    }
    // FOX timeouts fire once, so the flush renews its own. One still pending is left alone, since
    // adding it again would postpone it.
    if (!app->hasTimeout(this, ID_FLUSH)) app->addTimeout(this, ID_FLUSH, kFlushMilliseconds);
    return 1;
}
