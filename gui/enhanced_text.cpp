/*
 * Makes a FOX text widget its own message target, so key presses and change notices reach it first
 * and whatever it leaves goes on to an outside target. Insertions, deletions and replacements
 * become CTextCommand records on the attached undo list; undoing one edits the text with notices
 * on, and the busy list keeps that edit from being recorded again. A block indent is a run of such
 * noticed edits inside one undo group, with recordMoves off so that its commands leave the cursor
 * alone. Painting, blinking and drawCursor share FLAG_CARET, which says whether the caret counts
 * as shown.
 */
#include "gui/enhanced_text.h"

#include <fxkeys.h>

// The build stops if the FOX headers number their ids differently, so the values noted beside the
// enum hold.
static_assert(FXText::ID_LAST == 134 && CEnhancedText::ID_INDENT_REMOVE == 135 && CEnhancedText::ID_INDENT_TAB == 137);
static_assert(FXText::ID_DESELECT_ALL == 95 && FXText::ID_BACKSPACE == 96);

// clang-format off
FXDEFMAP(CEnhancedText) CEnhancedTextMap[] = {
    FXMAPFUNC(SEL_PAINT, 0, CEnhancedText::onPaint),
    FXMAPFUNC(SEL_TIMEOUT, FXText::ID_BLINK, CEnhancedText::onBlink),
    FXMAPFUNC(SEL_SELECTION_LOST, 0, CEnhancedText::onSelectionLost),
    FXMAPFUNC(SEL_KEYPRESS, FXText::ID_LAST, CEnhancedText::onKeyFilter),
    FXMAPFUNC(SEL_INSERTED, FXText::ID_LAST, CEnhancedText::onChanged),
    FXMAPFUNC(SEL_REPLACED, FXText::ID_LAST, CEnhancedText::onChanged),
    FXMAPFUNC(SEL_DELETED, FXText::ID_LAST, CEnhancedText::onChanged),
    FXMAPFUNC(SEL_UPDATE, FXText::ID_CUT_SEL, CEnhancedText::onUpdEditableSelection),
    FXMAPFUNC(SEL_UPDATE, FXText::ID_DELETE_SEL, CEnhancedText::onUpdEditableSelection),
    FXMAPFUNC(SEL_UPDATE, FXText::ID_UPPER_CASE, CEnhancedText::onUpdEditableSelection),
    FXMAPFUNC(SEL_UPDATE, FXText::ID_LOWER_CASE, CEnhancedText::onUpdEditableSelection),
    FXMAPFUNC(SEL_UPDATE, FXText::ID_PASTE_SEL, CEnhancedText::onUpdPaste),
    FXMAPFUNCS(SEL_COMMAND, CEnhancedText::ID_INDENT_REMOVE, CEnhancedText::ID_INDENT_TAB, CEnhancedText::onCmdIndent),
    FXMAPFUNCS(SEL_UPDATE, CEnhancedText::ID_INDENT_REMOVE, CEnhancedText::ID_INDENT_TAB,
               CEnhancedText::onUpdEditableSelection),
};
// clang-format on

FXIMPLEMENT(CEnhancedText, FXText, CEnhancedTextMap, ARRAYNUMBER(CEnhancedTextMap))

CEnhancedText::CEnhancedText(FXComposite* parent, FXObject* realTarget, FXSelector realSelector, FXuint opts,
                             FXint x, FXint y, FXint w, FXint h, FXint pl, FXint pr, FXint pt, FXint pb)
    : FXText(parent, nullptr, FXText::ID_LAST, opts, x, y, w, h, pl, pr, pt, pb),
      realTarget(realTarget),
      realSelector(realSelector) {
    // From here on the notices FXText sends to its target, with the id ID_LAST given above, come
    // back to this object's own map.
    setTarget(this);
}

// Keeps the message type and swaps the id, so SEL_CHANGED with ID_LAST arrives as SEL_CHANGED with
// realSelector. Without a target the result is 0, which FOX reads as not handled.
long CEnhancedText::Forward(FXSelector sel, void* data) {
    if (realTarget == nullptr) return 0;
    return realTarget->handle(this, FXSEL(FXSELTYPE(sel), realSelector), data);
}

// Everything the text's own maps leave alone belongs to the real target.
long CEnhancedText::onDefault(FXObject*, FXSelector sel, void* data) { return Forward(sel, data); }

long CEnhancedText::onPaint(FXObject* sender, FXSelector sel, void* data) {
    // Works on a copy, so widening the rectangle does not alter the caller's event.
    FXEvent event = *static_cast<FXEvent*>(data);
    // An exposure that starts at the bar's right edge would leave the caret's left
    // overhang unpainted; repaint from the window's left edge instead.
    if (barwidth > 0 && event.rect.x == barwidth) {
        // The right edge stays put: with a bar of 30, x 30 and width 100 become x 0 and width 130.
        event.rect.x = 0;
        event.rect.w += barwidth;
    }
    const long handled = FXText::onPaint(sender, sel, &event);
    // The repaint covered the caret; draw it again in its own shape.
    if (flags & FLAG_CARET) {
        // drawCursor returns at once when the flag already matches the wanted state, so the flag
        // is cleared first; the call then draws and sets it again.
        flags &= ~FLAG_CARET;
        drawCursor(FLAG_CARET);
    }
    return handled;
}

long CEnhancedText::onBlink(FXObject*, FXSelector, void*) {
    // A read-only text keeps its caret steady.
    if (isEditable()) drawCursor(flags ^ FLAG_CARET);
    // FOX timeouts fire once, so each blink arms the next. A read-only text keeps the timer going
    // too, and blinking resumes once it becomes editable.
    getApp()->addTimeout(this, FXText::ID_BLINK, getApp()->getBlinkSpeed());
    return 0;
}

// Losing the primary selection to another window keeps the highlighted selection.
long CEnhancedText::onSelectionLost(FXObject* sender, FXSelector sel, void* data) {
    return FXWindow::onSelectionLost(sender, sel, data);
}

// Sees each key before FXText acts on it: returning 0 lets the normal handling go on, returning 1
// uses the key up.
long CEnhancedText::onKeyFilter(FXObject*, FXSelector, void* data) {
    if (!isEnabled()) return 0;
    flags &= ~FLAG_TIP;
    const FXEvent* event = static_cast<const FXEvent*>(data);
    const bool shift = (event->state & SHIFTMASK) != 0;
    const bool control = (event->state & CONTROLMASK) != 0;
    switch (event->code) {
        case KEY_BackSpace:
            // With the caret inside the selection or at either end of it, the key is left to
            // FXText, whether Shift is down or not.
            if (HasSelection() && selstartpos <= cursorpos && cursorpos <= selendpos) return 0;
            if (shift && !control) {
                // One character, not the whole line start.
                handle(this, FXSEL(SEL_COMMAND, FXText::ID_DESELECT_ALL), nullptr);
                handle(this, FXSEL(SEL_COMMAND, FXText::ID_BACKSPACE), nullptr);
                return 1;
            }
            return 0;
        case KEY_Tab:
        case KEY_KP_Tab:
        case KEY_ISO_Left_Tab:  // what X reports for Shift+Tab
            // Tab indents only a selection in an editable text; otherwise it keeps its ordinary
            // meaning.
            if (!isEditable() || !HasSelection()) return 0;
            if (shift || event->code == KEY_ISO_Left_Tab)
                handle(this, FXSEL(SEL_COMMAND, ID_INDENT_REMOVE), nullptr);
            else if ((options & TEXT_NO_TABS) || control)
                handle(this, FXSEL(SEL_COMMAND, ID_INDENT_SPACES), nullptr);
            else
                handle(this, FXSEL(SEL_COMMAND, ID_INDENT_TAB), nullptr);
            // Scrolls back to the caret, which the edits may have moved, and marks the text as
            // changed. Returning 1 then stops FXText from treating the same key as a typed tab.
            makePositionVisible(cursorpos);
            flags |= FLAG_CHANGED;
            modified = TRUE;
            return 1;
        default:
            return 0;
    }
}

long CEnhancedText::onChanged(FXObject*, FXSelector sel, void* data) {
    const FXTextChange* change = static_cast<const FXTextChange*>(data);
    // The list is busy while it runs an undo or redo; recording the edits made then would add new
    // steps for old changes.
    if (undoList != nullptr && !undoList->busy() && change != nullptr && (change->nins > 0 || change->ndel > 0)) {
        // The false says the change has already been made and must not be carried out again; the
        // true lets the list try mergeWith on the previous command.
        undoList->add(new CTextCommand(this, *change, recordMoves), false, true);  // the list owns it
    }
    Forward(sel, data);
    return 1;
}

// Answers the update request of a menu item or button by telling it to enable or disable itself.
long CEnhancedText::onUpdEditableSelection(FXObject* sender, FXSelector, void*) {
    const bool enable = HasSelection() && isEditable();
    sender->handle(this, FXSEL(SEL_COMMAND, enable ? FXWindow::ID_ENABLE : FXWindow::ID_DISABLE), nullptr);
    return 1;
}

long CEnhancedText::onUpdPaste(FXObject* sender, FXSelector, void*) {
    sender->handle(this, FXSEL(SEL_COMMAND, isEditable() ? FXWindow::ID_ENABLE : FXWindow::ID_DISABLE), nullptr);
    return 1;
}

// Walks the lines of the selection and edits the start of each one, with the message id choosing
// between removing, spaces and a tab.
long CEnhancedText::onCmdIndent(FXObject*, FXSelector sel, void*) {
    const FXint id = FXSELID(sel);
    const FXint start = selstartpos;
    FXint end = selendpos;
    if (start == end) end = cursorpos;

    if (undoList != nullptr) undoList->begin(new FXCommandGroup);  // one undo step for the block
    recordMoves = false;
    // Starts at the beginning of the line, so a first line selected only in part is indented too.
    // The loop's strict test leaves out a line that begins exactly where the selection ends.
    FXint pos = lineStart(start);
    while (pos < end) {
        FXint change = 0;
        if (id == ID_INDENT_REMOVE) {
            FXint n = 0;
            // Takes at most one indent step. With tabcolumns 4, six leading spaces lose four,
            // while two spaces and a tab lose all three characters.
            while (pos + n < length && n < tabcolumns) {
                const FXint c = getByte(pos + n);
                if (c == ' ') {
                    ++n;
                } else {
                    if (c == '\t') ++n;  // a tab counts and ends the run
                    break;
                }
            }
            if (n > 0) removeText(pos, n, TRUE);
            change = -n;
        } else if (id == ID_INDENT_SPACES) {
            insertText(pos, FXString(' ', tabcolumns), TRUE);
            change = tabcolumns;
        } else {
            insertText(pos, "\t", 1, TRUE);
            change = 1;
        }
        // Each edit shifts the text behind it, so the end moves along and stays at the same
        // character.
        end += change;
        const FXint next = nextLine(pos);
        // Ends the loop when there is no further line to go to, which would otherwise repeat the
        // last one forever.
        if (next <= pos) break;
        pos = next;
    }
    if (undoList != nullptr) undoList->end();
    recordMoves = true;
    return 1;
}

void CEnhancedText::drawCursor(FXuint state) {
    // Only a real change of the caret bit draws, so showing or hiding twice in a row does nothing.
    if (((state ^ flags) & FLAG_CARET) == 0) return;
    const FXint fh = font->getFontHeight();
    const FXint caretX = lineWidth(cursorstart, cursorpos - cursorstart) + marginleft + pos_x + barwidth - 1;
    const FXint caretY = pos_y + margintop + cursorrow * fh;
    // Draws only in a created window and when the caret's row and column are in view, with a few
    // pixels of slack for its overhang.
    if (xid != 0 && toprow <= cursorrow && cursorrow < toprow + nvisrows && caretX >= barwidth - 3 &&
        caretX - 2 < viewport_w) {
        FXDCWindow dc(this);
        dc.setFont(font);
        dc.setClipRectangle(barwidth, 0, viewport_w - barwidth, viewport_h);
        if (flags & FLAG_CARET) {
            // Hide: clear the caret's cell and redraw the characters it covered.
            dc.setForeground(backColor);
            dc.fillRectangle(caretX - 2, caretY, 6, fh);
            // Narrows the clip to the text area, so the redrawn characters do not spill into the
            // margins. The span redrawn below is slightly wider than the cleared cell.
            dc.setClipRectangle(barwidth + marginleft, margintop, viewport_w - marginright - barwidth - marginleft,
                                viewport_h - margintop - marginbottom);
            drawTextRow(dc, cursorrow - toprow, caretX - 3, caretX + 4);
        } else {
            dc.setForeground(cursorColor);
            if (isEditable()) {
                dc.fillRectangle(caretX, caretY, 1, fh - 1);
            } else {
                // Read-only: two short bars mark the position without suggesting typing.
                const FXint bar = fh / 3;
                // At a font height of 16 each bar is 5 pixels high, leaving a gap of 6 between
                // them.
                dc.fillRectangle(caretX, caretY, 2, bar);
                dc.fillRectangle(caretX, caretY + fh - bar, 2, bar);
            }
        }
    }
    // Flips even when nothing was drawn, so the flag stays right for a caret scrolled out of view.
    flags ^= FLAG_CARET;
}

FXIMPLEMENT(CTextCommand, FXCommand, nullptr, 0)

CTextCommand::CTextCommand(CEnhancedText* text, const FXTextChange& change, bool moveCursor)
    : text(text), pos(change.pos), ndel(change.ndel), nins(change.nins), moveCursor(moveCursor) {
    // Replacing "ab" with "xyz" stores "abxyz" with ndel 2 and nins 3; the counts are what split
    // the buffer again.
    if (ndel > 0 && change.del != nullptr) buffer.append(change.del, ndel);
    if (nins > 0 && change.ins != nullptr) buffer.append(change.ins, nins);
}

void CTextCommand::undo() {
    // Swaps the inserted characters for the deleted ones at the buffer's start. The TRUE sends the
    // usual change notice, so the real target hears of it.
    text->replaceText(pos, nins, buffer.text(), ndel, TRUE);
    if (moveCursor) {
        text->setCursorPos(pos + ndel);
        text->makePositionVisible(pos + ndel);
    }
}

void CTextCommand::redo() {
    // Skips the first ndel characters of the buffer to reach the inserted ones.
    text->replaceText(pos, ndel, buffer.text() + ndel, nins, TRUE);
    if (moveCursor) {
        text->setCursorPos(pos + nins);
        text->makePositionVisible(pos + nins);
    }
}

FXuint CTextCommand::size() const { return static_cast<FXuint>(nins + ndel + 32); }

FXString CTextCommand::undoName() const {
    if (ndel == 0) return "Undo Insert";
    if (nins == 0) return "Undo Delete";
    return "Undo Replace";
}

FXString CTextCommand::redoName() const {
    if (ndel == 0) return "Redo Insert";
    if (nins == 0) return "Redo Delete";
    return "Redo Replace";
}

// Always willing; the actual conditions are tested in mergeWith, which runs on the older command
// with the newer as its argument.
bool CTextCommand::canMerge() const { return true; }

bool CTextCommand::mergeWith(FXCommand* command) {
    if (command == nullptr || !command->isMemberOf(FXMETACLASS(CTextCommand))) return false;
    const CTextCommand* other = static_cast<const CTextCommand*>(command);
    // The other must be a pure one-character insertion too: a replacement carries deleted
    // characters that a merge would lose.
    if (nins <= 0 || ndel != 0 || other->nins != 1 || other->ndel != 0) return false;
    // Only typing that goes straight on merges: after three characters inserted at 10, the next
    // must be at 13.
    if (other->pos != pos + nins) return false;
    buffer.append(other->buffer[0]);
    ++nins;
    return true;
}

FXIMPLEMENT(CReplaceAllCommandGroup, FXCommandGroup, nullptr, 0)
