/*
 * Pins down how a Document applies edits, records them for undo, keeps its selections and tells
 * observers. Edits go through change(), or through direct writes between beginGesture() and
 * endGesture(), and both end as named steps in the undo manager. Recorder turns notifications into
 * letters, D for drawingChanged and S for selectionChanged, and take() returns those gathered so
 * far and clears them, so the expected strings check order as well as number. Edits made without
 * closeGroup() between them fall into one undo step, which is why the helpers call it after each
 * change.
 */
#include "document/Document.h"
#include "TreeFixtures.h"

#include "platform/Feedback.h"
#include "platform/NotificationCenter.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace kestrova;
using kestrova::testing::Recorder;

namespace {

// Each call makes an item with its own id, so two rectangles of the same name and size can still
// be told apart in a selection.
Item rectItem(const QString& name, double w = 10) {
    Item item;
    item.name = name;
    item.kind = Kind::rect(w, 10);
    return item;
}

// A document holding items a, b and c, the history emptied.
struct Fixture {
    Document doc;
    Item a = rectItem("a"), b = rectItem("b"), c = rectItem("c");
    // Replaces the items only, so the default artboard stays and tests can use boards[0]. The
    // write bypasses change(), and clearing the history lets tests count steps from zero.
    Fixture() {
        doc.drawing.items = {a, b, c};
        doc.undoManager()->removeAllActions();
    }
    // Closing the group makes each call a step of its own, where a bare change() could merge with
    // the next one.
    void insert(const Item& item, const QString& name = "Insert") {
        doc.change(name, [&](Drawing& d) { d.items.append(item); });
        doc.undoManager()->closeGroup();
    }
    // The index goes straight to the item list, so it must name an existing top-level item.
    void rename(int index, const QString& to, const QString& name = "Rename") {
        doc.change(name, [&](Drawing& d) { d.items[index].name = to; });
        doc.undoManager()->closeGroup();
    }
};

} // namespace

TEST(Document, NewDocumentHasDefaultContentAndNothingToUndo) {
    Document doc;
    ASSERT_EQ(doc.drawing.boards.size(), 1);
    EXPECT_EQ(doc.drawing.boards[0].name, "Letter");
    // US Letter at 72 units to the inch: 8.5 x 72 = 612 and 11 x 72 = 792.
    EXPECT_EQ(doc.drawing.boards[0].rect, Rect(0, 0, 612, 792));
    EXPECT_TRUE(doc.drawing.items.isEmpty());
    EXPECT_TRUE(doc.selection().isEmpty());
    EXPECT_FALSE(doc.selectedBoard());
    EXPECT_EQ(doc.textDefaults.family, "Roboto");
    EXPECT_EQ(doc.textDefaults.variant, "400");
    EXPECT_EQ(doc.textDefaults.size, 72);
    EXPECT_EQ(doc.textDefaults.tracking, 0);
    EXPECT_EQ(doc.textDefaults.lineHeight, 1.2);
    EXPECT_TRUE(doc.textDefaults.string.isEmpty());
    EXPECT_FALSE(doc.textDefaults.kerning);
    ASSERT_NE(doc.undoManager(), nullptr);
    EXPECT_FALSE(doc.undoManager()->canUndo());
    EXPECT_EQ(doc.undoManager()->levelsOfUndo(), 100);
    EXPECT_FALSE(doc.isEdited());
    EXPECT_FALSE(doc.isGestureOpen());
    EXPECT_TRUE(doc.autosavesInPlace());
}

TEST(Document, ChangeStoresOneNamedStepAndPostsOnce) {
    Fixture f;
    Recorder rec(f.doc);
    f.insert(rectItem("d"), "Rectangle");
    EXPECT_EQ(rec.take(), "D");
    EXPECT_EQ(f.doc.drawing.items.size(), 4);
    EXPECT_EQ(f.doc.undoManager()->undoActionName(), "Rectangle");
    EXPECT_TRUE(f.doc.isEdited());

    // An edit that leaves the drawing equal: nothing stored, registered or
    // posted; the undo name stays.
    f.doc.change("Nothing", [](Drawing& d) { d.items[0].name = d.items[0].name; });
    // An edit is judged by comparing the drawing before and after, so assigning the same name and
    // doing nothing at all come out alike.
    f.doc.change("Nothing", [](Drawing&) {});
    EXPECT_EQ(rec.take(), "");
    EXPECT_EQ(f.doc.undoManager()->undoCount(), 1);
    EXPECT_EQ(f.doc.undoManager()->undoActionName(), "Rectangle");
}

TEST(Document, ChangesInOneEventAreOneStep) {
    Fixture f;
    f.doc.change("Move", [](Drawing& d) { d.items[0].name = "x"; });
    // No closeGroup() comes between the two changes, so they share a group. One undo takes back
    // both names and one redo brings both back.
    f.doc.change("Move", [](Drawing& d) { d.items[1].name = "y"; });
    f.doc.undoManager()->closeGroup();
    ASSERT_EQ(f.doc.undoManager()->undoCount(), 1);
    f.doc.undoManager()->undo();
    EXPECT_EQ(f.doc.drawing.items, (QList<Item>{f.a, f.b, f.c}));
    f.doc.undoManager()->redo();
    EXPECT_EQ(f.doc.drawing.items[0].name, "x");
    EXPECT_EQ(f.doc.drawing.items[1].name, "y");
}

TEST(Document, UndoAndRedoRestoreDrawingAndSelectionSymmetrically) {
    Fixture f;
    f.doc.setSelection({f.a.id});
    f.rename(0, "renamed");
    // Selecting is not an undo step. This selection is picked up when the undo runs and is what
    // the redo restores.
    f.doc.setSelection({f.b.id, f.c.id});
    const Drawing after = f.doc.drawing;

    Recorder rec(f.doc);
    ASSERT_TRUE(f.doc.undoManager()->undo());
    EXPECT_EQ(f.doc.drawing.items, (QList<Item>{f.a, f.b, f.c}));
    EXPECT_EQ(f.doc.selection(), QList<Uuid>{f.a.id}); // as before the step
    // The selection is posted before the drawing. An observer handling D after an undo therefore
    // finds both already restored.
    EXPECT_EQ(rec.take(), "SD");
    EXPECT_EQ(f.doc.undoManager()->redoActionName(), "Rename");

    f.doc.setSelection({f.c.id});
    ASSERT_TRUE(f.doc.undoManager()->redo());
    EXPECT_EQ(f.doc.drawing, after);
    EXPECT_EQ(f.doc.selection(), (QList<Uuid>{f.b.id, f.c.id})); // as when the undo ran
    EXPECT_EQ(f.doc.undoManager()->undoActionName(), "Rename");
    EXPECT_FALSE(f.doc.undoManager()->canRedo());

    f.doc.undoManager()->undo();
    EXPECT_EQ(f.doc.selection(), QList<Uuid>{f.c.id}); // as when the redo ran
    // Reading from the left: S for selecting c, SD for the redo and SD for the undo.
    EXPECT_EQ(rec.take(), "SSDSD");
    // Every undo and redo posts drawingChanged; selectionChanged only when
    // the restored selection differs.
    f.doc.setSelection({f.b.id, f.c.id});
    rec.take();
    // The last undo ran with b and c selected, so the redo restores that same list. It matches the
    // current selection, which leaves D alone.
    f.doc.undoManager()->redo();
    EXPECT_EQ(rec.take(), "D");
}

TEST(Document, RestoredSelectionDropsIdsTheSnapshotLacks) {
    Fixture f;
    // The list is deliberately not in drawing order, so the last check also shows that a restored
    // selection keeps its order.
    f.doc.setSelection({f.c.id, f.a.id});
    // c is deleted while its id stays selected, then a step is taken.
    f.doc.change("Cut", [](Drawing& d) { d.items.removeLast(); });
    f.doc.undoManager()->closeGroup();
    f.rename(0, "x");
    f.doc.setSelection({f.b.id});

    // The rename was made with c and a selected but only a and b in the drawing, so c is dropped.
    // The next undo brings c back to the drawing, and with it the full list.
    f.doc.undoManager()->undo();
    EXPECT_EQ(f.doc.selection(), QList<Uuid>{f.a.id});
    f.doc.undoManager()->undo();
    EXPECT_EQ(f.doc.selection(), (QList<Uuid>{f.c.id, f.a.id}));
}

TEST(Document, RestoredSelectionFindsItemsInsideGroups) {
    Document doc;
    const Item inner = rectItem("inner");
    Item group = rectItem("group");
    group.kind = Kind::group({inner});
    doc.change("Group", [&](Drawing& d) { d.items.append(group); });
    // The selected id belongs to a child, not to a top-level item. A check that looked through the
    // top level alone would drop it when the rename is undone.
    doc.setSelection({inner.id});
    doc.undoManager()->closeGroup();
    doc.change("Rename", [&](Drawing& d) { d.items[0].name = "g"; });
    doc.undoManager()->undo();
    EXPECT_EQ(doc.selection(), QList<Uuid>{inner.id});
}

TEST(Document, UndoKeepsOrDropsTheSelectedArtboard) {
    Fixture f;
    const Board original = f.doc.drawing.boards[0];
    const Board added{Uuid::create(), "Second", Rect(700, 0, 100, 100), RGBA{1, 1, 1, 1}};
    f.doc.change("New Artboard", [&](Drawing& d) { d.boards.append(added); });
    f.doc.undoManager()->closeGroup();
    // A second step on top of the new artboard, so the first undo below returns to a drawing that
    // still contains it.
    f.rename(0, "x");

    // The selected artboard exists in the restored drawing and the restored
    // item selection is empty: it stays selected.
    f.doc.setSelectedBoard(added.id);
    Recorder rec(f.doc);
    f.doc.undoManager()->undo();
    EXPECT_EQ(f.doc.selectedBoard(), added.id);
    EXPECT_EQ(rec.take(), "D");

    // Undoing the artboard's creation deselects it.
    f.doc.undoManager()->undo();
    EXPECT_FALSE(f.doc.selectedBoard());
    // Losing the artboard changes the selection, so an S comes ahead of the D.
    EXPECT_EQ(rec.take(), "SD");
    ASSERT_EQ(f.doc.drawing.boards.size(), 1);
    EXPECT_EQ(f.doc.drawing.boards[0], original);

    // The artboard selection is never taken from a snapshot.
    f.doc.undoManager()->redo();
    EXPECT_FALSE(f.doc.selectedBoard());
}

TEST(Document, SelectionAndArtboardAreExclusive) {
    Fixture f;
    const Uuid board = f.doc.drawing.boards[0].id;
    Recorder rec(f.doc);

    // A case prepares the document with before, then runs act. The posts string covers act alone,
    // and the two flags say which kind of selection is left.
    struct Case {
        const char* what;
        std::function<void(Document&)> before, act;
        QString posts;
        bool itemsAfter, boardAfter;
    };
    const QList<Uuid> items{f.a.id};
    // Switching between items and an artboard posts twice, as one selection is cleared and the
    // other set. Passing an empty list or no board clears just its own kind, so it leaves the
    // other kind alone and posts nothing. Order counts: a, b and b, a are different selections.
    const std::vector<Case> cases{
        {"items while a board is selected", [&](Document& d) { d.setSelectedBoard(board); },
         [&](Document& d) { d.setSelection(items); }, "SS", true, false},
        {"empty list while a board is selected", [&](Document& d) { d.setSelectedBoard(board); },
         [&](Document& d) { d.setSelection({}); }, "", false, true},
        {"the same list again", [&](Document& d) { d.setSelection(items); },
         [&](Document& d) { d.setSelection(items); }, "", true, false},
        {"a board while items are selected", [&](Document& d) { d.setSelection(items); },
         [&](Document& d) { d.setSelectedBoard(board); }, "SS", false, true},
        {"no board while items are selected", [&](Document& d) { d.setSelection(items); },
         [&](Document& d) { d.setSelectedBoard(std::nullopt); }, "", true, false},
        {"the same board again", [&](Document& d) { d.setSelectedBoard(board); },
         [&](Document& d) { d.setSelectedBoard(board); }, "", false, true},
        {"the order of the list changes",
         [&](Document& d) {
             d.setSelection({f.a.id, f.b.id});
         },
         [&](Document& d) {
             d.setSelection({f.b.id, f.a.id});
         },
         "S", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both calls are needed, because clearing one kind of selection does not clear the other.
        f.doc.setSelection({});
        f.doc.setSelectedBoard(std::nullopt);
        c.before(f.doc);
        // Throws away the posts from the reset and from before, leaving those of act to be
        // compared.
        rec.take();
        c.act(f.doc);
        EXPECT_EQ(rec.take(), c.posts);
        EXPECT_EQ(!f.doc.selection().isEmpty(), c.itemsAfter);
        EXPECT_EQ(f.doc.selectedBoard().has_value(), c.boardAfter);
    }
    f.doc.setSelectedBoard(board);
    // The result points into the document's own artboard list, not at a copy, so it should not be
    // kept across an edit of that list.
    EXPECT_EQ(f.doc.board(), &f.doc.drawing.boards[0]);
}

TEST(Document, ChangeDoesNotTouchTheSelectionAndPostsBeforeACommandSelects) {
    Fixture f;
    f.doc.setSelection({f.a.id});
    Recorder rec(f.doc);
    const Item d = rectItem("d");
    // D is posted before change() returns. An observer handling it sees the new item while a is
    // still selected, and learns of the new selection from the S that follows.
    f.doc.change("Paste", [&](Drawing& dr) { dr.items.append(d); });
    f.doc.setSelection({d.id});
    EXPECT_EQ(rec.take(), "DS");
}

TEST(Document, GestureMakesOneStepFromItsFirstStart) {
    Fixture f;
    f.doc.setSelection({f.a.id});
    Recorder rec(f.doc);
    // Remembers the drawing a, b, c and the selection of a. The single step made at the end goes
    // back to this state.
    f.doc.beginGesture();
    f.doc.change("ignored", [](Drawing& d) { d.items[0].name = "1"; });
    f.doc.beginGesture();                     // stays with the first start
    f.doc.change("ignored", [](Drawing&) {}); // posts even when nothing changed
    f.doc.drawing.items[0].name = "2";        // a direct write inside the gesture
    f.doc.setSelection({f.b.id});
    // The two change() calls give D and D, and setSelection() gives S. The direct write posts
    // nothing, so code that writes this way must see to its own redraw until the gesture ends.
    EXPECT_EQ(rec.take(), "DDS");
    EXPECT_EQ(f.doc.undoManager()->undoCount(), 0);

    // The step takes its name from here; the names passed to change() during the gesture are not
    // used.
    f.doc.endGesture("Move");
    EXPECT_EQ(rec.take(), "D");
    EXPECT_FALSE(f.doc.isGestureOpen());
    f.doc.endGesture("Again"); // no gesture: nothing
    EXPECT_EQ(rec.take(), "");
    f.doc.undoManager()->closeGroup();
    ASSERT_EQ(f.doc.undoManager()->undoCount(), 1);
    EXPECT_EQ(f.doc.undoManager()->undoActionName(), "Move");

    f.doc.undoManager()->undo();
    EXPECT_EQ(f.doc.drawing.items, (QList<Item>{f.a, f.b, f.c}));
    // Undo returns to the selection held when the gesture began, not to b, which was selected
    // partway through.
    EXPECT_EQ(f.doc.selection(), QList<Uuid>{f.a.id});
    f.doc.undoManager()->redo();
    EXPECT_EQ(f.doc.drawing.items[0].name, "2");
}

TEST(Document, GestureEndingUnchangedPostsButRegistersNothing) {
    Fixture f;
    f.rename(1, "before");
    Recorder rec(f.doc);
    f.doc.endGesture("Move");
    f.doc.cancelGesture();
    EXPECT_EQ(rec.take(), ""); // no gesture open: nothing at all

    f.doc.beginGesture();
    f.doc.drawing.items[0].name = "away";
    f.doc.drawing.items[0].name = "a"; // a drag back to its start
    // The end is compared with the start by value, so the two writes cancel out. The D is still
    // posted because views may have drawn something in between.
    f.doc.endGesture("Move");
    EXPECT_EQ(rec.take(), "D");
    EXPECT_EQ(f.doc.undoManager()->undoCount(), 1);
    EXPECT_EQ(f.doc.undoManager()->undoActionName(), "Rename");
}

TEST(Document, CancelGestureRestoresStartAndLeavesTheHistoryAlone) {
    Fixture f;
    f.rename(0, "x");
    // Leaves a redo step waiting. Registering a new edit would discard it, so its survival shows
    // that the cancelled gesture registered nothing.
    f.doc.undoManager()->undo(); // one undo and one redo step
    f.doc.setSelection({f.a.id});
    const Drawing start = f.doc.drawing;

    f.doc.beginGesture();
    const Board extra{Uuid::create(), "Extra", Rect(0, 0, 5, 5), RGBA{1, 1, 1, 1}};
    f.doc.drawing.boards.append(extra);
    f.doc.drawing.items[1].name = "dragged";
    f.doc.setSelectedBoard(extra.id); // clears the item selection
    // Starts recording after the artboard is selected, so just the cancel is heard.
    Recorder rec(f.doc);
    f.doc.cancelGesture();
    EXPECT_EQ(f.doc.drawing, start);
    EXPECT_EQ(f.doc.selection(), QList<Uuid>{f.a.id});
    EXPECT_FALSE(f.doc.selectedBoard()); // cleared by the selection, and gone anyway
    // Bringing the items back while an artboard is selected posts S twice, as with any switch
    // between the two kinds, and D follows for the drawing.
    EXPECT_EQ(rec.take(), "SSD");
    EXPECT_EQ(f.doc.undoManager()->undoCount(), 0);
    EXPECT_EQ(f.doc.undoManager()->redoCount(), 1);
    EXPECT_EQ(f.doc.undoManager()->redoActionName(), "Rename");
}

TEST(Document, UndoIsRefusedWhileAGestureIsOpen) {
    RecordingFeedback feedback;
    Fixture f;
    f.rename(0, "x", "Rename");
    f.doc.beginGesture();
    f.doc.drawing.items[1].name = "dragging";

    // A refused undo returns false, beeps once and leaves the gesture open. Going ahead would
    // replace the drawing in the middle of a drag and leave the gesture with a start that no
    // longer fits.
    EXPECT_FALSE(f.doc.undoManager()->undo());
    EXPECT_EQ(feedback.beeps, 1);
    EXPECT_TRUE(f.doc.isGestureOpen());
    EXPECT_EQ(f.doc.drawing.items[0].name, "x");
    EXPECT_EQ(f.doc.drawing.items[1].name, "dragging");

    f.doc.endGesture("Move");
    f.doc.undoManager()->closeGroup();
    // The refused undo used up nothing: the rename is still there and the drag is added on top, so
    // the undos below take back the drag first.
    EXPECT_EQ(f.doc.undoManager()->undoCount(), 2);
    ASSERT_TRUE(f.doc.undoManager()->undo());
    EXPECT_EQ(f.doc.drawing.items[1].name, "b");
    ASSERT_TRUE(f.doc.undoManager()->undo());
    EXPECT_EQ(f.doc.drawing.items, (QList<Item>{f.a, f.b, f.c}));
}

TEST(Document, AGestureOwnerCanEndItsGestureWhenUndoIsComing) {
    RecordingFeedback feedback;
    Fixture f;
    f.rename(0, "x", "Rename");
    f.doc.beginGesture();
    f.doc.drawing.items[1].name = "typed";
    // The canvas leaves its text mode on the will-undo notification.
    ObserverToken token(UndoManager::willUndoNotification, f.doc.undoManager(),
                        [&](const Notification&) { f.doc.endGesture("Typing"); });
    // The notification goes out before the open gesture is checked. The observer ends the gesture,
    // which registers Typing, and the undo then takes back that new step rather than beeping. The
    // rename had its own closed group, so x stays.
    ASSERT_TRUE(f.doc.undoManager()->undo());
    EXPECT_EQ(feedback.beeps, 0);
    EXPECT_EQ(f.doc.drawing.items[1].name, "b");
    EXPECT_EQ(f.doc.drawing.items[0].name, "x");
    EXPECT_EQ(f.doc.undoManager()->redoActionName(), "Typing");
}

TEST(Document, WithoutUndoManagerEditsStillApplyAndPost) {
    // Without an undo manager there is no history to rely on, so the gesture's start must be held
    // by the document itself.
    Document doc(Document::Undo::none);
    EXPECT_EQ(doc.undoManager(), nullptr);
    Recorder rec(doc);
    doc.change("Add", [](Drawing& d) { d.items.append(rectItem("a")); });
    doc.beginGesture();
    doc.drawing.items[0].name = "moved";
    doc.endGesture("Move");
    doc.beginGesture();
    doc.drawing.items.clear();
    doc.cancelGesture();
    // One D each for change(), endGesture() and cancelGesture(). The direct writes in between are
    // silent.
    EXPECT_EQ(rec.take(), "DDD");
    ASSERT_EQ(doc.drawing.items.size(), 1);
    // The cancel restores the state at the second beginGesture(), which already includes the first
    // gesture's result.
    EXPECT_EQ(doc.drawing.items[0].name, "moved");
    // Edits made without a history do not mark the document as edited.
    EXPECT_FALSE(doc.isEdited());
}

// Snapshots stay cheap because copied items share their geometry until it is changed. The local
// list keeps the original payloads for comparison, and sharesPayload() tests for the same block,
// not for equal contents.
TEST(Document, SnapshotsShareUnchangedPayloads) {
    Document doc;
    QList<Item> items;
    for (int i = 0; i < 50; ++i) {
        Item item = rectItem(QString::number(i));
        item.kind = Kind::path(
            {SubPath{{PathNode::corner({0, 0}), PathNode::corner({double(i), 1})}, true}});
        items.append(item);
    }
    doc.drawing.items = items;
    // A name lies outside the item's kind, so even item 7, the one that is edited, must keep its
    // payload.
    doc.change("Rename", [](Drawing& d) { d.items[7].name = "seven"; });
    doc.undoManager()->closeGroup();
    // Every item's payload is still the one block built above.
    for (int i = 0; i < 50; ++i)
        EXPECT_TRUE(doc.drawing.items[i].kind.sharesPayload(items[i].kind));
    // The restored drawing must hold the original blocks too, not copies that merely compare
    // equal.
    doc.undoManager()->undo();
    for (int i = 0; i < 50; ++i)
        EXPECT_TRUE(doc.drawing.items[i].kind.sharesPayload(items[i].kind));
}

TEST(Document, MakesItsWindowControllerThroughTheInstalledFactory) {
    struct Window : WindowControllerBase {
        Document* doc;
        explicit Window(Document& d) : doc(&d) {}
    };
    Document doc;
    doc.makeWindowControllers();
    EXPECT_TRUE(doc.windowControllers().empty()); // headless: none installed
    // The factory is static and so serves all documents in the process, not just this one.
    Document::setWindowControllerFactory([](Document& d) { return std::make_unique<Window>(d); });
    doc.makeWindowControllers();
    // Removed before the checks below, since a failing ASSERT_EQ leaves the test at once and would
    // keep the factory installed for later tests.
    Document::setWindowControllerFactory(nullptr);
    ASSERT_EQ(doc.windowControllers().size(), 1u);
    // The cast holds because the factory above makes nothing but Window objects. Comparing
    // addresses shows that it was handed this very document.
    EXPECT_EQ(static_cast<Window*>(doc.windowControllers()[0].get())->doc, &doc);
}
