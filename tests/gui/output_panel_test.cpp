/*
 * Checks the output log, the text view inside it and the undo commands that view records. Text
 * appended on a worker thread is queued, and the GUI thread moves it into the view later, on a
 * timer if nothing else prompts it, so the tests pump events until the contents match. One fixture
 * hosts the read-only log in a bare window, and a derived one makes the same view editable and
 * attaches an undo list. The command tests at the end build text changes by hand and need no
 * display.
 */
#include "gui/output_panel.h"

#include <gtest/gtest.h>

#include <fxkeys.h>

#include <string>
#include <thread>

#include "gui/enhanced_text.h"
#include "support/gui_test_support.h"

namespace {

// The window owns the frames and the view within them, while the panel object is held separately,
// so the order of teardown has to be spelled out.
class OutputPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = guitest::App();
        if (app == nullptr) GTEST_SKIP() << "no X display";
        // Bottom left, clear of the centred windows of other GUI tests sharing the display.
        const FXint height = 220;
        window = new FXMainWindow(app, "output", nullptr, nullptr, DECOR_ALL, 0,
                                  app->getRootWindow()->getHeight() - height - 4, 340, height);
        auto* group = new FXGroupBox(window, "Output", LAYOUT_FILL);
        panel = std::make_unique<CExportOutput>(group);
        window->create();
        window->show(PLACEMENT_DEFAULT);
        guitest::Pump(30);
    }
    void TearDown() override {
        panel.reset();  // before the frames that hold its view
        // After a skipped SetUp both pointers are null and the teardown does nothing.
        delete window;
    }
    CEnhancedText* Text() { return panel->Text(); }
    std::string Contents() { return Text()->getText().text(); }
    // Sends a full key stroke to the view and returns the result of the press. The text is what a
    // typed character inserts; it stays empty for keys that act as commands.
    long Key(FXuint code, FXuint state = 0, const char* text = "") {
        FXEvent event;
        event.type = SEL_KEYPRESS;
        event.code = code;
        event.state = state;
        event.text = text;
        const long handled = Text()->handle(Text(), FXSEL(SEL_KEYPRESS, 0), &event);
        event.type = SEL_KEYRELEASE;
        Text()->handle(Text(), FXSEL(SEL_KEYRELEASE, 0), &event);
        return handled;
    }
    bool EnabledOnUpdate(FXSelector id) {
        // The button lives in the window but the update goes to the text view, which enables or
        // disables its sender. It starts enabled, so false means the view disabled it.
        auto* probe = new FXButton(window, "probe");
        probe->create();
        Text()->handle(probe, FXSEL(SEL_UPDATE, id), nullptr);
        const bool enabled = probe->isEnabled();
        delete probe;
        return enabled;
    }

    FXApp* app = nullptr;
    FXMainWindow* window = nullptr;
    std::unique_ptr<CExportOutput> panel;
};

TEST_F(OutputPanelTest, WorkerBurstArrivesInOrderAndScrollsToTheEnd) {
    std::string expected;
    for (int i = 0; i < 1000; ++i) expected += "line " + std::to_string(i) + "\n";
    std::thread worker([&] {
        for (int i = 0; i < 1000; ++i) {
            // Two appends per line, as the log does.
            panel->Append(("line " + std::to_string(i)).c_str());
            panel->Append("\n");
        }
    });
    // After the join all 2000 appends are done and this thread has run no events since, so an
    // empty view proves that Append leaves it alone.
    worker.join();
    EXPECT_EQ(Text()->getLength(), 0);  // nothing reaches the view off the GUI thread
    ASSERT_TRUE(guitest::PumpUntil([&] { return Contents() == expected; }));
    // The flush leaves the caret at the end and scrolls to it; 1000 lines do not fit in a window
    // 220 high, so the start is out of sight.
    EXPECT_EQ(Text()->getCursorPos(), Text()->getLength());
    EXPECT_TRUE(Text()->isPosVisible(Text()->getLength()));
    EXPECT_FALSE(Text()->isPosVisible(0));
}

TEST_F(OutputPanelTest, TimerFlushesWithoutUpdatePasses) {
    EXPECT_TRUE(app->hasTimeout(panel.get(), CExportOutput::ID_FLUSH));
    panel->Append("quiet\n");
    // Only timers and events, no GUI update pass.
    for (int i = 0; i < 40 && Contents().empty(); ++i) {
        // Passing false returns at once when nothing is pending. With the 10 ms sleep, the loop
        // gives the timer about 400 ms and ends early once text arrives.
        app->runOneEvent(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(Contents(), "quiet\n");
    EXPECT_TRUE(app->hasTimeout(panel.get(), CExportOutput::ID_FLUSH));  // re-armed
}

TEST_F(OutputPanelTest, AppendAndClearRules) {
    EXPECT_FALSE(panel->Append(nullptr));
    EXPECT_TRUE(panel->Append("kept"));
    panel->Clear();  // empties the view, not what is still queued
    ASSERT_TRUE(guitest::PumpUntil([&] { return Contents() == "kept"; }));
    panel->Clear();
    EXPECT_EQ(Contents(), "");
}

TEST_F(OutputPanelTest, ReadOnlyLogRefusesEditsButCopies) {
    panel->Append("first line\nsecond line\n");
    ASSERT_TRUE(guitest::PumpUntil([&] { return !Contents().empty(); }));
    const std::string before = Contents();
    // In the middle of the first line, so a backspace would have a character to remove.
    Text()->setCursorPos(5);
    Key(KEY_BackSpace, SHIFTMASK);
    // Eleven characters are "first line" and its line break, a whole line that Tab would indent in
    // an editable view.
    Text()->setSelection(0, 11);
    Key(KEY_Tab);
    Key(KEY_Tab, SHIFTMASK);
    for (FXSelector id : {FXText::ID_CUT_SEL, FXText::ID_PASTE_SEL, FXText::ID_UPPER_CASE, FXText::ID_LOWER_CASE,
                          FXText::ID_DELETE_SEL}) {
        EXPECT_FALSE(EnabledOnUpdate(id)) << id;
        // Sent even though the update pass disables the command, because the handler itself has to
        // refuse the edit.
        Text()->handle(Text(), FXSEL(SEL_COMMAND, id), nullptr);
    }
    EXPECT_EQ(Contents(), before);
    EXPECT_TRUE(EnabledOnUpdate(FXText::ID_COPY_SEL));
    EXPECT_FALSE(EnabledOnUpdate(CEnhancedText::ID_INDENT_TAB));
}

TEST_F(OutputPanelTest, ReadOnlyCaretIsTwoBarsAndDoesNotBlink) {
    panel->Append("caret\n");
    ASSERT_TRUE(guitest::PumpUntil([&] { return !Contents().empty(); }));
    Text()->setCursorPos(0);
    Text()->setFocus();
    window->setFocus();
    // Other GUI tests share the display and may take the input focus for a moment; like any
    // focus loss that hides the caret, so a wait that ends without it is made again.
    auto focusedFor = [&](int milliseconds) {
        for (int attempt = 0; attempt < 10; ++attempt) {
            // Sends the focus message by hand to bring the caret back, then checks that it is
            // still shown after the wait. Ten attempts keep a display that is constantly disturbed
            // from hanging the test.
            Text()->handle(Text(), FXSEL(SEL_FOCUSIN, 0), nullptr);
            guitest::Pump(milliseconds);
            if (Text()->caretShown()) return true;
        }
        return false;
    };
    ASSERT_TRUE(focusedFor(30));
    // An odd number of timeouts, so a caret that toggled on them would end up hidden.
    for (int i = 0; i < 3; ++i) Text()->handle(app, FXSEL(SEL_TIMEOUT, FXText::ID_BLINK), nullptr);
    EXPECT_TRUE(Text()->caretShown());

    // Read back the caret column: cursor colour at the top and bottom thirds of the line,
    // background between them.
    ASSERT_TRUE(focusedFor(100));  // the view repaints; the caret must survive it
    std::unique_ptr<FXImage> shot(guitest::ReadBack(Text()));
    const FXint x = Text()->getMarginLeft() - 1;
    const FXint top = Text()->getMarginTop();
    const FXint height = Text()->getFont()->getFontHeight();
    const FXColor cursor = Text()->getCursorColor();
    // With a font height of 15 the three samples lie 0, 14 and 7 rows below the margin: the top
    // bar, the bottom bar and the gap. They use both x and x + 1, the two columns of the caret.
    EXPECT_EQ(shot->getPixel(x, top), cursor);
    EXPECT_EQ(shot->getPixel(x + 1, top + height - 1), cursor);
    EXPECT_NE(shot->getPixel(x, top + height / 2), cursor);
}

class EditableTextTest : public OutputPanelTest {
protected:
    void SetUp() override {
        OutputPanelTest::SetUp();
        // The skip in the base SetUp returns from that function alone, so this one would go on
        // without a panel.
        if (app == nullptr) return;
        Text()->setEditable(TRUE);
        Text()->setUndoList(&undo);
    }
    void TearDown() override {
        // Detaches the list before the base class destroys the view; the panel is null after a
        // skip.
        if (panel != nullptr && Text() != nullptr) Text()->setUndoList(nullptr);
        OutputPanelTest::TearDown();
    }
    FXUndoList undo;
};

// Typed characters that follow on directly join the previous command, so three keys leave a single
// undo step.
TEST_F(EditableTextTest, TypingMergesIntoOneUndoStep) {
    Key(KEY_a, 0, "a");
    Key(KEY_b, 0, "b");
    Key(KEY_c, 0, "c");
    EXPECT_EQ(Contents(), "abc");
    EXPECT_EQ(undo.undoCount(), 1);
    EXPECT_STREQ(undo.undoName().text(), "Undo Insert");
    undo.undo();
    EXPECT_EQ(Contents(), "");
    undo.redo();
    EXPECT_EQ(Contents(), "abc");
}

TEST_F(EditableTextTest, BlockIndentWorksLineByLineAndUndoesAsOneStep) {
    Text()->setTabColumns(4);
    Text()->setText("one\ntwo\nthree\nfour");
    Text()->setSelection(0, 10);  // "one\ntwo\nth": three lines
    // Drops whatever came before, so the count below covers the indent alone.
    undo.clear();
    EXPECT_TRUE(EnabledOnUpdate(CEnhancedText::ID_INDENT_TAB));
    // The selection ends inside "three", yet that whole line is indented, while "four" lies
    // outside and stays.
    Key(KEY_Tab);
    EXPECT_EQ(Contents(), "\tone\n\ttwo\n\tthree\nfour");
    EXPECT_EQ(undo.undoCount(), 1);
    undo.undo();
    EXPECT_EQ(Contents(), "one\ntwo\nthree\nfour");

    Text()->setText("      a\n\t  b\n  c\nd");
    Text()->setSelection(0, Text()->getLength());
    // Removes up to one tab stop of 4 columns per line: six spaces become two, a leading tab goes
    // and the spaces after it stay, two spaces go entirely, and "d" has nothing to lose.
    Key(KEY_ISO_Left_Tab, SHIFTMASK);  // Shift+Tab as X reports it
    EXPECT_EQ(Contents(), "  a\n  b\nc\nd");
    Text()->setText("x\ny");
    Text()->setSelection(0, 3);
    // With Control held the indent is made of spaces, as many as the tab columns.
    Key(KEY_Tab, CONTROLMASK);
    EXPECT_EQ(Contents(), "    x\n    y");
}

TEST_F(EditableTextTest, ShiftBackspaceDeletesOneCharacter) {
    Text()->setText("hello world");
    Text()->setCursorPos(8);
    // The caret stands before "r", so the "o" at index 7 goes, as with a plain backspace.
    Key(KEY_BackSpace, SHIFTMASK);
    EXPECT_EQ(Contents(), "hello wrld");
}

TEST(TextCommandTest, NamesFollowTheChange) {
    struct Case {
        FXint ndel;
        FXint nins;
        const char* undoName;
        const char* redoName;
    };
    const Case cases[] = {
        {0, 2, "Undo Insert", "Redo Insert"},
        {3, 0, "Undo Delete", "Redo Delete"},
        {1, 1, "Undo Replace", "Redo Replace"},
    };
    char deleted[] = "xyz";
    char inserted[] = "ab";
    for (const Case& c : cases) {
        const FXTextChange change{0, c.ndel, c.nins, inserted, deleted};
        // No text view is needed, because the command is neither undone nor redone here.
        CTextCommand command(nullptr, change, false);
        EXPECT_STREQ(command.undoName().text(), c.undoName);
        EXPECT_STREQ(command.redoName().text(), c.redoName);
        // The size is the deleted and inserted characters plus a fixed 32: three deleted give 35,
        // one replaced by one gives 34.
        EXPECT_EQ(command.size(), static_cast<FXuint>(c.ndel + c.nins + 32));
    }
    CReplaceAllCommandGroup group;
    EXPECT_STREQ(group.undoName().text(), "Undo Replace All");
    EXPECT_STREQ(group.redoName().text(), "Redo Replace All");
}

TEST(TextCommandTest, OnlyAdjacentSingleInsertionsMerge) {
    char text[] = "abcd";
    char none[] = "";
    // Two characters inserted at 10 end at 12, the one position where a following insertion is
    // adjacent.
    const FXTextChange first{10, 0, 2, text, none};
    struct Case {
        FXTextChange next;
        bool merges;
    };
    const Case cases[] = {
        {{12, 0, 1, text + 2, none}, true},
        {{13, 0, 1, text + 2, none}, false},  // not adjacent
        {{12, 0, 2, text + 2, none}, false},  // more than one character
        {{12, 1, 1, text + 3, text}, false},  // a replacement would lose its deleted character
    };
    for (const Case& c : cases) {
        CTextCommand command(nullptr, first, false);
        CTextCommand next(nullptr, c.next, false);
        EXPECT_EQ(command.mergeWith(&next), c.merges);
        // A merge adds the one new character to the two already held; a refused merge leaves the
        // command unchanged.
        EXPECT_EQ(command.inserted(), c.merges ? 3 : 2);
    }
}

}  // namespace
