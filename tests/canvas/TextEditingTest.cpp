// Typing into text items on the canvas: creation with the text tool, the
// key table, mouse selection, input methods, and the single "Typing" step.

#include "TextEditSupport.h"

#include "ui/Theme.h"

#include <QCoreApplication>
#include <QInputMethodEvent>

namespace kestrova::test {
namespace {

TEST_F(TextEditTest, TextToolClickPlacesAnEmptyTextThatEscapeRemovesWithoutAStep) {
    canvas->setTool(Tool::text);
    // The handler is called directly with a world point, bypassing the dispatch of mouse events.
    canvas->textToolMouseDown({100, 200}, PointerEvent::press({100, 200}));

    ASSERT_EQ(doc->drawing.items.size(), 1);
    const Item item = doc->drawing.items.last();
    EXPECT_EQ(item.name, "Text");
    ASSERT_TRUE(item.kind.isText());
    EXPECT_EQ(item.kind.asText()->string, "");
    EXPECT_EQ(item.kind.asText()->family, "Roboto");
    EXPECT_EQ(item.kind.asText()->size, 100);
    // The first line's height is centred on the click.
    EXPECT_EQ(item.transform, AffineTransform::translation(100, 200 - 60));
    EXPECT_EQ(item.fill, (RGBA{0, 0, 0, 1}));
    EXPECT_FALSE(item.stroke);
    EXPECT_EQ(doc->selection(), QList<Uuid>{item.id});
    EXPECT_EQ(canvas->mode, CanvasView::Mode::text(item.id));
    EXPECT_EQ(canvas->tool(), Tool::select);
    EXPECT_EQ(canvas->caret, 0);

    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_TRUE(doc->drawing.items.isEmpty());
    EXPECT_TRUE(doc->selection().isEmpty());
    EXPECT_EQ(canvas->mode, CanvasView::Mode::normal());
    // The text was created and removed within the same open gesture, so nothing is left to
    // register.
    EXPECT_FALSE(doc->undoManager()->canUndo());
    EXPECT_FALSE(doc->isGestureOpen());
}

TEST_F(TextEditTest, CreatingTypingAndLeavingIsOneTypingStepNamedAfterTheText) {
    canvas->setTool(Tool::text);
    canvas->textToolMouseDown({100, 200}, PointerEvent::press({100, 200}));
    const Uuid id = doc->drawing.items.last().id;
    type("Hello");
    key(Qt::Key_Return);
    type("world");
    EXPECT_EQ(string(), "Hello\nworld");
    EXPECT_FALSE(doc->undoManager()->canUndo()) << "nothing registered while typing";

    key(Qt::Key_Escape);
    EXPECT_EQ(doc->selection(), QList<Uuid>{id});
    // The new item still had the default name "Text", so it takes the first line of its string.
    EXPECT_EQ(doc->drawing.find(id)->name, "Hello");
    EXPECT_EQ(doc->undoManager()->undoCount(), 1);
    EXPECT_EQ(doc->undoManager()->undoActionName(), "Typing");
    // Creation and typing share one step, so a single undo removes the item itself and not just
    // its letters.
    ASSERT_TRUE(doc->undoManager()->undo());
    EXPECT_TRUE(doc->drawing.items.isEmpty());
}

TEST_F(TextEditTest, LeavingNamesOnlyDefaultNamesAndRemovesBlankTexts) {
    // The item's name before the edit, the text inserted, and the name expected afterwards.
    struct Case {
        QString name, string, expectedName;
    };
    const QString long50 = QString("x").repeated(50);
    // Each character here takes two code units, 90 in all. A limit counted in units would stop at
    // 20 letters, while the expected name keeps 40 letters, or 80 units.
    const QString accents = QString("e\u0301").repeated(45);
    const QList<Case> cases = {
        {"Text", "First line\nsecond", "First line"},
        {"", "Untitled", "Untitled"},
        {"Mine", "Other words", "Mine"},
        {"Text", long50, QString("x").repeated(40)},
        // Forty characters, each a letter with its combining accent.
        {"Text", accents, QString("e\u0301").repeated(40)},
    };
    for (const Case& c : cases) {
        // The item starts out empty, and the string is inserted during the edit, so the name is
        // worked out when the edit ends.
        Item item = text("Roboto", "", 20, {0, 0});
        item.name = c.name;
        add({item});
        canvas->beginTextEdit(item.id, std::nullopt, false);
        canvas->insertText(c.string);
        canvas->endTextEdit();
        ASSERT_TRUE(doc->drawing.find(item.id)) << c.string.toStdString();
        EXPECT_EQ(doc->drawing.find(item.id)->name, c.expectedName) << c.string.toStdString();
    }

    // Caret 3 and anchor 0 select all of "abc", so the insertion replaces it and leaves only
    // spaces and line breaks, which count as blank.
    const Uuid id = edit("abc", 3, 0);
    canvas->insertText(" \n  \n");
    canvas->endTextEdit();
    EXPECT_FALSE(doc->drawing.find(id));
    EXPECT_FALSE(doc->selection().contains(id));
    EXPECT_EQ(doc->undoManager()->undoActionName(), "Typing");
    // Replacing the text and removing the item are one step: undo brings the item back with the
    // string it had before the edit.
    doc->undoManager()->undo();
    EXPECT_EQ(specOf(id).string, "abc");
}

TEST_F(TextEditTest, AnUndoDuringAnEditEndsItFirstAndUndoesTheWholeEdit) {
    const Uuid id = edit("Hi", 2);
    type("!!");
    // The caret and anchor are set together so that nothing is selected. Kerning then applies at
    // index 3, between the two exclamation marks, and that index is the key in the map below.
    canvas->caret = canvas->anchor = 3;
    canvas->kern(-20);
    ASSERT_TRUE(doc->isGestureOpen());
    // The edit is still open here. Undo has to close it first, so that the typing and the kerning
    // form a complete step that can be undone and then redone.
    ASSERT_TRUE(doc->undoManager()->undo());
    EXPECT_EQ(canvas->mode, CanvasView::Mode::normal());
    EXPECT_FALSE(doc->isGestureOpen());
    EXPECT_EQ(specOf(id).string, "Hi");
    // The map is absent again, not just empty, as it was before the edit.
    EXPECT_FALSE(specOf(id).kerning);
    ASSERT_TRUE(doc->undoManager()->redo());
    EXPECT_EQ(specOf(id).string, "Hi!!");
    EXPECT_EQ(specOf(id).kerning, (KerningMap{{3, -20}}));
    EXPECT_EQ(doc->undoManager()->undoActionName(), "Typing");
}

TEST_F(TextEditTest, AnEditThatChangedNothingRegistersNoStep) {
    edit("Same", 2);
    // Both keys only move the caret or the selection, which is not a change to the document: left
    // goes to 1, then shift-right puts the caret at 2 with the anchor at 1.
    key(Qt::Key_Left);
    key(Qt::Key_Right, shift());
    canvas->endTextEdit();
    EXPECT_EQ(doc->undoManager()->undoCount(), 1) << "only the step that added the text";
}

// ---- Key table -------------------------------------------------------------

struct Move {
    const char* label;
    QString string;
    // The caret is the end that moves and the anchor the end that stays. They are equal when
    // nothing is selected, and the caret may come before the anchor.
    int caret, anchor;
    int key;
    Modifiers mods;
    int expectedCaret, expectedAnchor;
};

TEST_F(TextEditTest, CaretMovesFollowTheKeyTable) {
    const QString two = "one two\nthree four"; // line 0: 0…7, line 1: 8…18
    // Word moves first pass over characters that are not part of a word, then over the word
    // itself. From 7, forward crosses the line break and "three" to reach 13; from 4, back crosses
    // the space and "one" to reach 0. Down from index 2 of "abc" lands at 4 + 2 = 6, because the
    // second line starts at 4. Up on the first line and down on the last go to the ends of the
    // text.
    const QList<Move> moves = {
        {"left", two, 5, 5, Qt::Key_Left, {}, 4, 4},
        {"left at start", two, 0, 0, Qt::Key_Left, {}, 0, 0},
        {"right at end", two, 18, 18, Qt::Key_Right, {}, 18, 18},
        {"shift-left extends", two, 5, 5, Qt::Key_Left, shift(), 4, 5},
        {"left collapses to start", two, 5, 2, Qt::Key_Left, {}, 2, 2},
        {"right collapses to end", two, 2, 5, Qt::Key_Right, {}, 5, 5},
        {"word back", two, 6, 6, Qt::Key_Left, altShift(), 4, 6},
        {"word back over spaces", two, 4, 4, Qt::Key_Left, altShift(), 0, 4},
        {"word forward", two, 3, 3, Qt::Key_Right, altShift(), 7, 3},
        {"word forward over line break", two, 7, 7, Qt::Key_Right, altShift(), 13, 7},
        {"line start", two, 6, 6, Qt::Key_Left, ctrl(), 0, 0},
        {"line end before break", two, 2, 2, Qt::Key_Right, ctrl(), 7, 7},
        {"second line start", two, 12, 12, Qt::Key_Left, ctrl(), 8, 8},
        {"second line end", two, 10, 10, Qt::Key_Right, ctrl(), 18, 18},
        {"line start extends", two, 12, 12, Qt::Key_Left, ctrlShift(), 8, 12},
        {"text start", two, 12, 12, Qt::Key_Up, ctrl(), 0, 0},
        {"text end", two, 2, 2, Qt::Key_Down, ctrl(), 18, 18},
        {"text end extends", two, 2, 2, Qt::Key_Down, ctrlShift(), 18, 2},
        {"up on first line", two, 5, 5, Qt::Key_Up, {}, 0, 0},
        {"down on last line", two, 10, 10, Qt::Key_Down, {}, 18, 18},
        {"down keeps x", "abc\nabc", 2, 2, Qt::Key_Down, {}, 6, 6},
        {"up keeps x", "abc\nabc", 5, 5, Qt::Key_Up, {}, 1, 1},
        {"shift-down extends", "abc\nabc", 1, 1, Qt::Key_Down, shift(), 5, 1},
    };
    for (const Move& m : moves) {
        // Each row adds its own item, so no caret or text carries over from the row before.
        const Uuid id = edit(m.string, m.caret, m.anchor);
        // The key counts as handled even where the caret cannot move, as with left at the start.
        EXPECT_TRUE(key(m.key, m.mods)) << m.label;
        EXPECT_EQ(canvas->caret, m.expectedCaret) << m.label;
        EXPECT_EQ(canvas->anchor, m.expectedAnchor) << m.label;
        EXPECT_EQ(specOf(id).string, m.string) << m.label;
        canvas->endTextEdit();
    }
}

struct Deletion {
    const char* label;
    QString string;
    int caret, anchor;
    int key;
    Modifiers mods;
    QString expected;
    // Also the expected anchor, since a deletion leaves nothing selected.
    int expectedCaret;
};

TEST_F(TextEditTest, DeletesFollowTheKeyTable) {
    const QString two = "one two\nthree four";
    // A selection is deleted as it is, whatever the modifiers: 1 to 5 takes out "ne t" and leaves
    // "owo". Without one, the range runs from the caret to where the matching move would end.
    // Option-delete at 3 removes " two" up to the break, and Command-backspace at 13 removes
    // "three" back to the line's start at 8.
    const QList<Deletion> deletions = {
        {"backspace", two, 3, 3, Qt::Key_Backspace, {}, "on two\nthree four", 2},
        {"backspace at start", two, 0, 0, Qt::Key_Backspace, {}, two, 0},
        {"delete at end", two, 18, 18, Qt::Key_Delete, {}, two, 18},
        {"delete", two, 0, 0, Qt::Key_Delete, {}, "ne two\nthree four", 0},
        {"selection", two, 1, 5, Qt::Key_Backspace, {}, "owo\nthree four", 1},
        {"selection forward", two, 5, 1, Qt::Key_Delete, alt(), "owo\nthree four", 1},
        {"word back", two, 7, 7, Qt::Key_Backspace, alt(), "one \nthree four", 4},
        {"to line start", two, 6, 6, Qt::Key_Backspace, ctrl(), "o\nthree four", 0},
        {"second line start", two, 13, 13, Qt::Key_Backspace, ctrl(), "one two\n four", 8},
        {"word forward", two, 3, 3, Qt::Key_Delete, alt(), "one\nthree four", 3},
        {"line break", two, 8, 8, Qt::Key_Backspace, {}, "one twothree four", 7},
    };
    for (const Deletion& d : deletions) {
        edit(d.string, d.caret, d.anchor);
        EXPECT_TRUE(key(d.key, d.mods)) << d.label;
        EXPECT_EQ(string(), d.expected) << d.label;
        EXPECT_EQ(canvas->caret, d.expectedCaret) << d.label;
        EXPECT_EQ(canvas->anchor, d.expectedCaret) << d.label;
        canvas->endTextEdit();
    }
}

TEST_F(TextEditTest, MovesAndDeletesStepOverWholeCharacters) {
    // "e" with a combining acute (2 units), "x", an emoji (a surrogate
    // pair), "y", a flag (two regional indicators, 4 units).
    const QString s = QString("e\u0301x") + QString::fromUtf8("😀") + "y" + QString::fromUtf8("🇫🇷");
    ASSERT_EQ(s.size(), 10);
    edit(s, 0);
    // The characters end at 2, 3, 5, 6 and 10. The sixth press finds the caret at the end and
    // leaves it there.
    const QList<int> rights = {2, 3, 5, 6, 10, 10};
    for (int expected : rights) {
        key(Qt::Key_Right);
        EXPECT_EQ(canvas->caret, expected);
    }
    const QList<int> lefts = {6, 5, 3, 2, 0, 0};
    for (int expected : lefts) {
        key(Qt::Key_Left);
        EXPECT_EQ(canvas->caret, expected);
    }
    // The caret is back at 0, and one delete takes the letter together with its accent.
    key(Qt::Key_Delete);
    EXPECT_EQ(string(), s.mid(2));
    // With the first character gone, the emoji occupies units 1 to 3, so backspace at 3 must
    // remove both halves. Removing one would leave a broken surrogate.
    canvas->caret = canvas->anchor = 3;
    key(Qt::Key_Backspace);
    EXPECT_EQ(string(), "x" + s.mid(5));
    // The flag is last, and a single backspace removes all four of its units.
    canvas->caret = canvas->anchor = int(string().size());
    key(Qt::Key_Backspace);
    EXPECT_EQ(string(), "xy");
    // Surrogate halves are not word characters: a word move stops at them.
    EXPECT_EQ(TextEditing::wordNext(s, 0), 3);
    // Going back from 6 passes only the "y", which starts at 5 where the emoji ends. The forward
    // move above reaches 3, so the combining accent does count as part of a word.
    EXPECT_EQ(TextEditing::wordPrev(s, 6), 5);
}

TEST_F(TextEditTest, OnlyPrintableCharactersAreTypedAndCommandKeysPassOn) {
    edit("ab", 1);
    // False means the key was not consumed. Command combinations are refused even when they carry
    // a printable character.
    EXPECT_FALSE(key(Qt::Key_C, ctrl(), "c")) << "left to the menus";
    EXPECT_FALSE(key(Qt::Key_Z, ctrl(), "\x1a"));
    // These keys are consumed but insert nothing: a tab, a control character, a private-use code
    // and a bare modifier.
    EXPECT_TRUE(key(Qt::Key_Tab, {}, "\t"));
    EXPECT_TRUE(key(Qt::Key_A, {}, "\x01"));
    EXPECT_TRUE(key(Qt::Key_F1, {}, QString(QChar(0xf704))));
    EXPECT_TRUE(key(Qt::Key_Shift, shift()));
    EXPECT_EQ(string(), "ab");
    // Filtering works character by character: the delete code in the middle is dropped while "x"
    // and "y" go in.
    EXPECT_TRUE(key(Qt::Key_A, {}, "x\x7fy"));
    EXPECT_TRUE(key(Qt::Key_Enter));
    // Option does not block typing, since it is used to produce characters such as this one.
    EXPECT_TRUE(key(Qt::Key_Eacute, alt(), QString("\u00e9")));
    EXPECT_EQ(string(), "axy\n\u00e9b");
    // The caret began at 1 and four characters were inserted: x, y, the line break and the
    // accented letter.
    EXPECT_EQ(canvas->caret, 5);
    // Only presses are handled; a release is passed on.
    EXPECT_FALSE(canvas->textKeyDown(KeyEvent::release(Qt::Key_A)));
}

TEST_F(TextEditTest, InsertedLineBreaksBecomeLineFeeds) {
    edit("", 0);
    // A carriage return followed by a line feed is one break, but a line feed followed by a
    // carriage return is two. The result has eight characters, which is where the caret ends.
    canvas->insertText("a\r\nb\rc\n\rd");
    EXPECT_EQ(string(), "a\nb\nc\n\nd");
    EXPECT_EQ(canvas->caret, 8);
}

TEST_F(TextEditTest, ComposedCharactersArriveThroughTheInputMethod) {
    edit("ab", 1);
    // Taken before composing starts, to compare with the frames during and after it.
    const QImage plain = frame();
    QInputMethodEvent preedit("e", {});
    QCoreApplication::sendEvent(canvas.get(), &preedit);
    EXPECT_EQ(string(), "ab") << "text being composed is not stored";
    EXPECT_NE(frame(), plain) << "it is shown at the caret";
    // An empty preedit string is how an input method abandons a composition. The picture must then
    // match the first one exactly.
    QInputMethodEvent cancel("", {});
    QCoreApplication::sendEvent(canvas.get(), &cancel);
    EXPECT_EQ(frame(), plain);

    QInputMethodEvent commit;
    commit.setCommitString(QString("\u00e9"));
    QCoreApplication::sendEvent(canvas.get(), &commit);
    EXPECT_EQ(string(), "a\u00e9b");
    EXPECT_EQ(canvas->caret, 2);

    // A commit that replaces the character before the caret.
    QInputMethodEvent replace;
    // The start is relative to the caret: -1 with length 1 covers the character just committed.
    // One character replaces another, so the caret stays at 2.
    replace.setCommitString("\u00ea", -1, 1);
    QCoreApplication::sendEvent(canvas.get(), &replace);
    EXPECT_EQ(string(), "a\u00eab");
    EXPECT_EQ(canvas->caret, 2);

    EXPECT_EQ(canvas->inputMethodQuery(Qt::ImEnabled).toBool(), true);
    EXPECT_EQ(canvas->inputMethodQuery(Qt::ImSurroundingText).toString(), "a\u00eab");
    EXPECT_EQ(canvas->inputMethodQuery(Qt::ImCursorPosition).toInt(), 2);
    // Input methods use this rectangle to place their windows. At zoom 1 it starts at the item's
    // top, 50, and is one line high, 100 * 1.2 = 120. Its left is beyond 50 because two characters
    // precede the caret.
    const QRectF caretRect = canvas->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
    EXPECT_NEAR(caretRect.top(), 50, 0.01);
    EXPECT_NEAR(caretRect.height(), 120, 0.01);
    EXPECT_GT(caretRect.left(), 50);
    canvas->endTextEdit();
    // Input methods are switched off for the canvas once no text is being edited.
    EXPECT_FALSE(canvas->testAttribute(Qt::WA_InputMethodEnabled));
}

// ---- Pointer ---------------------------------------------------------------

TEST_F(TextEditTest, ClicksPlaceTheCaretAndSelectWordsAndLines) {
    // The words cover 0 to 5, 6 to 9 and 10 to 15.
    const Uuid id = edit("Hello big world", 0);
    // Single click: the caret, and a drag that selects.
    ASSERT_TRUE(canvas->textMouseDown(worldAt(id, 6), PointerEvent::press({}, 1)));
    EXPECT_EQ(canvas->caret, 6);
    EXPECT_EQ(canvas->anchor, 6);
    // The press leaves a drag case behind, which marks the pointer as selecting text.
    ASSERT_TRUE(canvas->drag);
    EXPECT_TRUE(std::holds_alternative<DragCase::TextSelect>(*canvas->drag));
    // Dragging moves only the caret; the anchor stays where the press put it.
    canvas->textDrag(worldAt(id, 13));
    EXPECT_EQ(canvas->caret, 13);
    EXPECT_EQ(canvas->anchor, 6);
    // No release is sent in this test, so the drag state is cleared by hand before the next press.
    canvas->drag.reset();

    // Shift-click extends from the anchor.
    canvas->textMouseDown(worldAt(id, 2), PointerEvent::press({}, 1, shift()));
    EXPECT_EQ(canvas->caret, 2);
    EXPECT_EQ(canvas->anchor, 6);
    canvas->drag.reset();

    // Double click inside "big", at a space and at the end.
    const Point insideBig = worldAt(id, 7);
    // Index 7 lies between "b" and "i", so the whole word is selected, with the anchor at its
    // start and the caret at its end.
    canvas->textMouseDown(insideBig, PointerEvent::press({}, 2));
    EXPECT_EQ(std::pair(canvas->anchor, canvas->caret), std::pair(6, 9));
    // A double click selects at once and starts no drag.
    EXPECT_FALSE(canvas->drag);
    // Index 15 has no character after it, so the word that ends there is taken.
    canvas->textMouseDown(worldAt(id, 15), PointerEvent::press({}, 2));
    EXPECT_EQ(std::pair(canvas->anchor, canvas->caret), std::pair(10, 15));

    // Triple click: everything.
    canvas->textMouseDown(insideBig, PointerEvent::press({}, 3));
    EXPECT_EQ(std::pair(canvas->anchor, canvas->caret), std::pair(0, 15));
    EXPECT_EQ(canvas->mode, CanvasView::Mode::text(id));

    // A press away from the text ends the edit and is left to selection.
    EXPECT_FALSE(canvas->textMouseDown({600, 450}, PointerEvent::press({}, 1)));
    EXPECT_EQ(canvas->mode, CanvasView::Mode::normal());
}

TEST_F(TextEditTest, DoubleClickOnAnEmptyTextKeepsTheCaretInside) {
    // The line is centred on this point, so the double click at the same place hits the item
    // although it has no characters.
    canvas->textToolMouseDown({100, 100}, PointerEvent::press({}));
    const Uuid id = doc->drawing.items.last().id;
    EXPECT_TRUE(canvas->textMouseDown({100, 100}, PointerEvent::press({}, 2)));
    // There is no word to select, and both ends must stay at 0, the only valid index in an empty
    // string.
    EXPECT_EQ(canvas->caret, 0);
    EXPECT_EQ(canvas->anchor, 0);
    EXPECT_EQ(canvas->mode, CanvasView::Mode::text(id));
}

TEST_F(TextEditTest, TheTextToolEditsTheTextUnderItAndEndsTheCurrentEdit) {
    const Item inner = text("Roboto", "Inner", 50, {300, 300});
    Item group;
    group.kind = Kind::group({inner});
    add({group});
    const Uuid first = edit("First", 0);
    // Leaves unsaved typing in the first text, to show that the switch below stores it.
    type("1");

    // A text inside a group is edited directly, the caret under the click.
    canvas->setTool(Tool::text);
    const TextLayoutPtr layout = Geometry::shared().layout(*inner.kind.asText());
    // The x is the offset of caret position 2 within "Inner", so the click should resolve to that
    // same index.
    canvas->textToolMouseDown({300 + layout->caretOffset(2), 320}, PointerEvent::press({}));
    EXPECT_EQ(canvas->mode, CanvasView::Mode::text(inner.id));
    EXPECT_EQ(canvas->caret, 2);
    EXPECT_EQ(canvas->tool(), Tool::select);
    EXPECT_EQ(doc->selection(), QList<Uuid>{inner.id});
    EXPECT_EQ(specOf(first).string, "1First");
    EXPECT_EQ(doc->undoManager()->undoActionName(), "Typing");

    // Elsewhere it places a new text on top.
    canvas->setTool(Tool::text);
    canvas->textToolMouseDown({600, 50}, PointerEvent::press({}));
    // The group, "First" and the new text. "Inner" is not counted because it lies inside the
    // group.
    EXPECT_EQ(doc->drawing.items.size(), 3);
    EXPECT_EQ(canvas->mode, CanvasView::Mode::text(doc->drawing.items.last().id));

    // Locked texts are not edited.
    canvas->endTextEdit();
    Item locked = text("Roboto", "Locked", 50, {0, 400});
    locked.locked = true;
    add({locked});
    canvas->beginTextEdit(locked.id, std::nullopt, true);
    EXPECT_EQ(canvas->mode, CanvasView::Mode::normal());
}

TEST_F(TextEditTest, KeysDoNothingOnceTheEditedItemIsGone) {
    const Uuid id = edit("abc", 1);
    // Removed straight from the drawing while the edit is open, so the canvas still holds the id
    // of an item that can no longer be found.
    doc->drawing.remove(id);
    EXPECT_FALSE(key(Qt::Key_A, {}, "x"));
    canvas->insertText("y");
    canvas->kern(20);
    EXPECT_FALSE(doc->drawing.find(id));
    // Ending must still close the gesture although there is no text left to store.
    canvas->endTextEdit();
    EXPECT_FALSE(doc->isGestureOpen());
}

// ---- Overlay ---------------------------------------------------------------

TEST_F(TextEditTest, TheCaretBarKeepsItsScreenWidthAtEveryZoom) {
    for (double zoom : {1.0, 4.0}) {
        const Uuid id = edit("AB", 1);
        // Set after the edit begins, so the overlay is drawn at this zoom. The caret's world point
        // is then converted to view coordinates for sampling.
        canvas->setViewport(zoom, {0, 0});
        const Point mid = worldAt(id, 1);
        const Point v = canvas->toView(mid);
        const QImage image = frame();
        const QColor accent = Theme::accent().resolve();
        // The tolerance of 30 per channel allows for some blending of the bar with what lies
        // beneath.
        const auto isAccent = [&](double x) {
            const QColor c = at(image, x, v.y);
            return std::abs(c.red() - accent.red()) < 30 &&
                   std::abs(c.green() - accent.green()) < 30 &&
                   std::abs(c.blue() - accent.blue()) < 30;
        };
        EXPECT_TRUE(isAccent(v.x)) << zoom;
        // Two view points to either side must be free of the accent colour at both zooms. A bar
        // that grew with the zoom would be four times as wide in the second pass.
        EXPECT_FALSE(isAccent(v.x - 2)) << zoom;
        EXPECT_FALSE(isAccent(v.x + 2)) << zoom;
        canvas->endTextEdit();
        // Removes this pass's text so that it does not lie under the next one, which is placed at
        // the same position.
        doc->drawing.items.clear();
    }
}

} // namespace
} // namespace kestrova::test
