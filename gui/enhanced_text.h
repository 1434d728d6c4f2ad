// CEnhancedText: an FXText with block indenting, undo records of its own, a two-shape caret
// and a message routing that lets the text handle its own notifications first.
#pragma once

#include <fx.h>

class CEnhancedText : public FXText {
    FXDECLARE(CEnhancedText)
public:
    enum {
        ID_INDENT_REMOVE = FXText::ID_LAST + 1,  // 135
        ID_INDENT_SPACES,                        // 136
        ID_INDENT_TAB,                           // 137
        ID_LAST
    };

    // The text is its own target (message id FXText::ID_LAST); whatever it leaves unhandled
    // reaches `realTarget` with the same type and `realSelector` as the id.
    CEnhancedText(FXComposite* parent, FXObject* realTarget, FXSelector realSelector, FXuint opts = 0,
                  FXint x = 0, FXint y = 0, FXint w = 0, FXint h = 0, FXint pl = 3, FXint pr = 3, FXint pt = 2,
                  FXint pb = 2);

    // Attaches the undo list that records changes (not owned; null detaches).
    void setUndoList(FXUndoList* list) { undoList = list; }
    FXUndoList* getUndoList() const { return undoList; }
    // Whether the caret is drawn at the moment.
    bool caretShown() const { return (flags & FLAG_CARET) != 0; }
    // False while a block indent runs, so its single edits do not move the cursor on undo.
    bool recordsMoves() const { return recordMoves; }

    long onPaint(FXObject* sender, FXSelector sel, void* data);
    long onBlink(FXObject* sender, FXSelector sel, void* data);
    long onSelectionLost(FXObject* sender, FXSelector sel, void* data);
    long onKeyFilter(FXObject* sender, FXSelector sel, void* data);
    long onChanged(FXObject* sender, FXSelector sel, void* data);
    long onUpdEditableSelection(FXObject* sender, FXSelector sel, void* data);
    long onUpdPaste(FXObject* sender, FXSelector sel, void* data);
    long onCmdIndent(FXObject* sender, FXSelector sel, void* data);
    long onDefault(FXObject* sender, FXSelector sel, void* data) override;

protected:
    CEnhancedText() = default;
    void drawCursor(FXuint state) override;

private:
    bool HasSelection() const { return selstartpos < selendpos; }
    long Forward(FXSelector sel, void* data);

    FXUndoList* undoList = nullptr;
    bool recordMoves = true;
    FXObject* realTarget = nullptr;
    FXSelector realSelector = 0;
};

// One text change on an undo list: the deleted characters followed by the inserted ones.
class CTextCommand : public FXCommand {
    FXDECLARE(CTextCommand)
public:
    CTextCommand(CEnhancedText* text, const FXTextChange& change, bool moveCursor);

    void undo() override;
    void redo() override;
    FXuint size() const override;
    FXString undoName() const override;
    FXString redoName() const override;
    bool canMerge() const override;
    // Typing: a pure insertion absorbs a following one-character insertion right after it.
    bool mergeWith(FXCommand* command) override;

    FXint position() const { return pos; }
    FXint deleted() const { return ndel; }
    FXint inserted() const { return nins; }

protected:
    CTextCommand() = default;

private:
    CEnhancedText* text = nullptr;
    FXString buffer;  // deleted characters, then inserted characters
    FXint pos = 0;
    FXint ndel = 0;
    FXint nins = 0;
    bool moveCursor = false;
};

// The undo group of a replace-all.
class CReplaceAllCommandGroup : public FXCommandGroup {
    FXDECLARE(CReplaceAllCommandGroup)
public:
    CReplaceAllCommandGroup() = default;
    FXString undoName() const override { return "Undo Replace All"; }
    FXString redoName() const override { return "Redo Replace All"; }
};
