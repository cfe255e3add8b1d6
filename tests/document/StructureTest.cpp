// Insert, delete, replace and duplicate.
#include "TreeFixtures.h"

using namespace kestrova;
using namespace kestrova::testing;

// ---- insert ---------------------------------------------------------------

TEST(Insert, AppendsInFrontAndSelectsAfterTheDrawingChanged) {
    // With an artboard selected, insert has two selections to change: it clears the artboard and
    // selects the new items, hence two S posts after the D.
    TreeDoc t(letters("X Y"));
    t.doc.setSelectedBoard(t.doc.drawing.boards[0].id);
    Recorder rec(t.doc);
    const QList<Item> added = letters("A B");
    t.doc.insert(added, "Paste", true);
    EXPECT_EQ(t.tree(), "X Y A B");
    EXPECT_EQ(t.doc.selection(), (QList<Uuid>{added[0].id, added[1].id}));
    EXPECT_FALSE(t.doc.selectedBoard());
    // The drawing first, then the artboard and the item selection.
    EXPECT_EQ(rec.take(), "DSS");
    EXPECT_EQ(t.undoName(), "Paste");

    // The step carries the item selection: undo returns to the empty one from before the paste,
    // redo to A B, which was current when the undo ran.
    t.undo();
    EXPECT_EQ(t.tree(), "X Y");
    EXPECT_TRUE(t.doc.selection().isEmpty());
    t.redo();
    EXPECT_EQ(t.tree(), "X Y A B");
    EXPECT_EQ(t.selected(), "A B");
}

TEST(Insert, WithoutSelectLeavesTheSelection) {
    TreeDoc t(letters("X"));
    t.select({"X"});
    Recorder rec(t.doc);
    t.doc.insert(letters("A"), "Drop", false);
    EXPECT_EQ(rec.take(), "D");
    EXPECT_EQ(t.selected(), "X");
}

TEST(Insert, EmptyListOnlyEmptiesTheSelection) {
    TreeDoc t(letters("X"));
    t.select({"X"});
    Recorder rec(t.doc);
    // Selecting an empty list of new items clears the selection, so S is posted, but the drawing
    // is untouched and no undo step is made.
    t.doc.insert({}, "Paste", true);
    EXPECT_EQ(rec.take(), "S");
    EXPECT_EQ(t.steps(), 0);
    EXPECT_TRUE(t.doc.selection().isEmpty());
}

TEST(Insert, IdsAlreadyInTheDrawingAreRenewed) {
    TreeDoc t({leaf("X"), group("G", {leaf("a")})});
    // The same items again (a caller that forgot to renew), and one twice.
    QList<Item> again = t.doc.drawing.items;
    again.append(t.doc.drawing.items[0]);
    t.doc.insert(again, "Paste", true);
    EXPECT_EQ(t.tree(), "X G[a] X G[a] X");
    EXPECT_TRUE(isSound(t.doc.drawing));
    // Three ids for the three inserted top-level items; the a inside G is not selected. The new
    // items lie at indexes 2 to 4, and their ids are read from the drawing because the list passed
    // in still carries the old ones.
    ASSERT_EQ(t.doc.selection().size(), 3);
    EXPECT_EQ(t.doc.selection()[0], t.doc.drawing.items[2].id);
    EXPECT_EQ(t.doc.selection()[2], t.doc.drawing.items[4].id);
}

// ---- delete ---------------------------------------------------------------

TEST(Delete, EmptySelectionDoesNothing) {
    TreeDoc t(letters("A"));
    Recorder rec(t.doc);
    t.doc.deleteSelection();
    EXPECT_EQ(rec.take(), "");
    EXPECT_EQ(t.tree(), "A");
}

TEST(Delete, SelectionOfGoneItemsOnlyEmptiesIt) {
    TreeDoc t(letters("A"));
    // The only id names no item, so there is nothing to delete, yet the stale id is cleared from
    // the selection. replaceSelection and duplicateSelection leave such a selection as it is.
    t.doc.setSelection({Uuid::create()});
    Recorder rec(t.doc);
    t.doc.deleteSelection();
    EXPECT_EQ(rec.take(), "S");
    EXPECT_EQ(t.steps(), 0);
    EXPECT_TRUE(t.doc.selection().isEmpty());
}

TEST(Delete, EmptiedGroupsGoUpwardsAndUndoBringsThemBack) {
    TreeDoc t({leaf("A"), group("F", {group("G", {leaf("a")})}), leaf("B")});
    t.select({"a"});
    const Drawing before = t.doc.drawing;
    Recorder rec(t.doc);
    t.doc.deleteSelection();
    // Removing a empties G, and removing G empties F, so both groups go in the same step. Undo is
    // checked on the whole drawing, so the groups must come back with their ids and places.
    EXPECT_EQ(t.tree(), "A B");
    EXPECT_EQ(rec.take(), "DS");
    EXPECT_EQ(t.undoName(), "Delete");
    EXPECT_TRUE(t.doc.selection().isEmpty());

    t.undo();
    EXPECT_EQ(t.doc.drawing, before);
    EXPECT_EQ(t.selected(), "a");
    t.redo();
    EXPECT_EQ(t.tree(), "A B");
    EXPECT_TRUE(t.doc.selection().isEmpty());
}

TEST(Delete, GroupWithItsOwnChildSelected) {
    TreeDoc t({group("G", {leaf("a"), leaf("b")}), leaf("X")});
    // The child first: it goes, then its group.
    t.select({"a", "G"});
    t.doc.deleteSelection();
    EXPECT_EQ(t.tree(), "X");
}

TEST(Delete, EmptyGroupsFromBeforeGoToo) {
    TreeDoc t({group("E", {}), leaf("A"), leaf("B")});
    // E is empty and not selected, yet deleting A sweeps it out as well: a delete can remove more
    // than the selection names.
    t.select({"A"});
    t.doc.deleteSelection();
    EXPECT_EQ(t.tree(), "B");
}

TEST(Delete, LockedAndHiddenItemsAreDeletedLikeAnyOther) {
    QList<Item> items = letters("A B");
    // Neither flag protects an item from deleteSelection, so code that wants locked or hidden
    // items kept has to leave them out of the selection.
    items[0].locked = true;
    items[1].hidden = true;
    TreeDoc t(items);
    t.select({"A", "B"});
    t.doc.deleteSelection();
    EXPECT_EQ(t.tree(), "");
}

// ---- replace --------------------------------------------------------------

TEST(Replace, NewItemsTakeThePlaceOfTheTopmostSelectedItem) {
    struct Case {
        const char* what;
        QList<Item> tree;
        QStringList selected;
        std::string after;
    };
    // The place is that of the selected item last in document order, counted once the others are
    // gone. For D and B, N follows A C. For x and a, a is topmost at index 0 of G, which gives G[N
    // b]. For c and G, c is topmost but its group goes too, so N falls to the front of the
    // drawing.
    const Case cases[] = {
        {"top-level siblings", letters("A B C D"), {"D", "B"}, "A C N"},
        {"inside a group", {group("G", letters("a b c"))}, {"a", "c"}, "G[b N]"},
        {"topmost at top level, other in a group emptied",
         {group("G", letters("a")), leaf("X")},
         {"a", "X"},
         "N"},
        {"group with its own child: the group goes, so to the front",
         {leaf("A"), group("G", letters("c d")), leaf("B")},
         {"c", "G"},
         "A B N"},
        {"topmost in a nested group",
         {group("F", {leaf("x"), group("G", letters("a b"))}), leaf("Y")},
         {"x", "a"},
         "F[G[N b]] Y"},
        {"locked and hidden like any other", letters("A B"), {"A"}, "N B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TreeDoc t(c.tree);
        t.select(c.selected);
        const Drawing before = t.doc.drawing;
        const QList<Uuid> selectionBefore = t.doc.selection();
        Recorder rec(t.doc);
        // Kept in a variable so that its id can be compared: the new item goes in with the id it
        // came with, as no item of the drawing holds it.
        const Item n = leaf("N");
        t.doc.replaceSelection({n}, "Make");
        EXPECT_EQ(t.tree(), c.after);
        EXPECT_EQ(t.doc.selection(), QList<Uuid>{n.id});
        EXPECT_EQ(rec.take(), "DS");
        EXPECT_EQ(t.undoName(), "Make");
        EXPECT_TRUE(isSound(t.doc.drawing));

        t.undo();
        // Undo brings back the selection as it was chosen, in its order and with a child beside
        // its group, not a cleaned one.
        EXPECT_EQ(t.doc.drawing, before);
        EXPECT_EQ(t.doc.selection(), selectionBefore);
        t.redo();
        EXPECT_EQ(t.tree(), c.after);
        EXPECT_EQ(t.doc.selection(), QList<Uuid>{n.id});
    }
}

TEST(Replace, SeveralNewItemsKeepTheirOrder) {
    TreeDoc t(letters("A B C"));
    t.select({"B"});
    t.doc.replaceSelection(letters("N M"), "Make");
    EXPECT_EQ(t.tree(), "A N M C");
    EXPECT_EQ(t.selected(), "N M");
}

TEST(Replace, WithNothingDeletesUnderTheCallersName) {
    TreeDoc t({group("G", letters("a")), leaf("B")});
    // G holds nothing but a, so it goes too, as it would in deleteSelection, but the step takes
    // the name passed in.
    t.select({"a"});
    t.doc.replaceSelection({}, "Intersect");
    EXPECT_EQ(t.tree(), "B");
    EXPECT_TRUE(t.doc.selection().isEmpty());
    EXPECT_EQ(t.undoName(), "Intersect");
}

TEST(Replace, NothingSelectedThatExistsDoesNothing) {
    TreeDoc t(letters("A"));
    const QList<Uuid> gone{Uuid::create()};
    t.doc.setSelection(gone);
    Recorder rec(t.doc);
    t.doc.replaceSelection(letters("N"), "Make");
    EXPECT_EQ(rec.take(), "");
    EXPECT_EQ(t.tree(), "A");
    EXPECT_EQ(t.doc.selection(), gone);
}

TEST(Replace, NewItemsCarryingIdsStillInTheDrawingGetFreshOnes) {
    TreeDoc t(letters("A B"));
    t.select({"B"});
    // A and B again: B's id is free once B is out, A's is not.
    t.doc.replaceSelection(t.doc.drawing.items, "Make");
    EXPECT_EQ(t.tree(), "A A B");
    EXPECT_TRUE(isSound(t.doc.drawing));
    // The second A sits in B's old place at index 1 with a new id, and the selection names that
    // id, not the one passed in.
    EXPECT_EQ(t.doc.selection(), (QList<Uuid>{t.doc.drawing.items[1].id, t.id("B")}));
}

// ---- duplicate ------------------------------------------------------------

TEST(Duplicate, CopiesGoInFrontOfTheirSourcesAndAreSelected) {
    TreeDoc t(letters("A B C"));
    t.select({"C", "A"});
    const Drawing before = t.doc.drawing;
    Recorder rec(t.doc);
    t.doc.duplicateSelection({10, 10});
    EXPECT_EQ(t.tree(), "A A B C C");
    EXPECT_EQ(rec.take(), "DS");
    EXPECT_EQ(t.undoName(), "Duplicate");
    const QList<Item>& items = t.doc.drawing.items;
    // The copies, back to front.
    EXPECT_EQ(t.doc.selection(), (QList<Uuid>{items[1].id, items[4].id}));
    EXPECT_TRUE(isSound(t.doc.drawing));
    for (int k : {1, 4}) {
        // The source lies just below its copy, at 0 for 1 and at 3 for 4. Comparing whole items
        // shows that nothing but id and transform differs.
        Item expected = items[k - 1];
        expected.id = items[k].id;
        expected.transform = AffineTransform::translation(10, 10);
        EXPECT_EQ(items[k], expected);
    }

    // Redo must bring back the same copies with the same ids; duplicating afresh would give other
    // ids and fail both comparisons below.
    const QList<Uuid> copies = t.doc.selection();
    const Drawing after = t.doc.drawing;
    t.undo();
    EXPECT_EQ(t.doc.drawing, before);
    EXPECT_EQ(t.selected(), "C A");
    t.redo();
    EXPECT_EQ(t.doc.drawing, after);
    EXPECT_EQ(t.doc.selection(), copies);
}

TEST(Duplicate, GroupCopyHasFreshIdsAndMovesOnlyItsLeaves) {
    const AffineTransform turn = AffineTransform::rotation(0.5);
    TreeDoc t(
        {group("G", {leaf("a", turn), group("H", {leaf("b")})}, AffineTransform::scale(2, 2))});
    t.select({"G"});
    t.doc.duplicateSelection({10, 10});
    ASSERT_EQ(t.tree(), "G[a H[b]] G[a H[b]]");
    EXPECT_TRUE(isSound(t.doc.drawing));
    const Item source = t.doc.drawing.items[0];
    const Item copy = t.doc.drawing.items[1];
    EXPECT_EQ(copy.transform, AffineTransform::scale(2, 2));
    const QList<Item> sourceAll = subtree(source);
    const QList<Item> copyAll = subtree(copy);
    ASSERT_EQ(copyAll.size(), 4);
    for (qsizetype k = 0; k < 4; ++k) {
        EXPECT_NE(copyAll[k].id, sourceAll[k].id);
        if (copyAll[k].kind.isGroup()) continue;
        // The offset is the right-hand factor and so applies after the leaf's own transform; on
        // the other side the rotation would turn the offset too. Groups are skipped above because
        // the move is put on leaves alone.
        EXPECT_EQ(copyAll[k].transform,
                  sourceAll[k].transform * AffineTransform::translation(10, 10));
    }
    EXPECT_EQ(copyAll[1].transform.map({0, 0}), turn.map({0, 0}) + Point(10, 10));
}

TEST(Duplicate, GroupAndItsChildBothSelected) {
    TreeDoc t({group("G", letters("a b"))});
    t.select({"a", "G"});
    t.doc.duplicateSelection({10, 10});
    // The group's copy holds one copy of a; a second copy of a lies in
    // front of a inside the source group.
    EXPECT_EQ(t.tree(), "G[a a b] G[a b]");
    EXPECT_TRUE(isSound(t.doc.drawing));
    const QList<Item>& items = t.doc.drawing.items;
    // The copies are listed in document order of their sources, G before a, although the copy of a
    // lies earlier in the drawing.
    EXPECT_EQ(t.doc.selection(), (QList<Uuid>{items[1].id, items[0].kind.asGroup()->at(1).id}));
}

TEST(Duplicate, AnItemInsideAGroupStaysInThatGroup) {
    TreeDoc t({leaf("X"), group("G", letters("a b"))});
    t.select({"a"});
    t.doc.duplicateSelection({10, 10});
    EXPECT_EQ(t.tree(), "X G[a a b]");
}

TEST(Duplicate, NothingSelectedThatExistsDoesNothing) {
    for (const QList<Uuid>& selection : {QList<Uuid>{}, QList<Uuid>{Uuid::create()}}) {
        TreeDoc t(letters("A"));
        t.doc.setSelection(selection);
        Recorder rec(t.doc);
        t.doc.duplicateSelection({10, 10});
        EXPECT_EQ(rec.take(), "");
        EXPECT_EQ(t.steps(), 0);
        EXPECT_EQ(t.doc.selection(), selection);
    }
}

TEST(Duplicate, InsideAGestureEditsInPlaceAndStillSelects) {
    TreeDoc t(letters("A"));
    t.select({"A"});
    t.doc.beginGesture();
    Recorder rec(t.doc);
    t.doc.duplicateSelection({10, 10});
    EXPECT_EQ(rec.take(), "DS");
    EXPECT_EQ(t.tree(), "A A");
    // Ending the event makes no undo step while the gesture is open, though the edit already shows
    // in the drawing. The step comes once the gesture ends, under the gesture's name instead of
    // Duplicate.
    t.endEvent();
    EXPECT_EQ(t.steps(), 0);
    t.doc.endGesture("Drag Copy");
    t.endEvent();
    EXPECT_EQ(t.undoName(), "Drag Copy");
    t.undo();
    EXPECT_EQ(t.tree(), "A");
    EXPECT_EQ(t.selected(), "A");
}
