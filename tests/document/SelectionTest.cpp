/*
 * Checks how a document turns its selection, a list of ids that may hold repeats, gone items and
 * items together with their ancestors, into items. The queries skip what they cannot find, while
 * cleanSelection rewrites the stored list. Most tests select by name in one small nested tree and
 * compare names. Several query before and after an edit, so that a remembered answer, or one
 * sharing memory with the drawing, would show up as stale or altered.
 */
#include "TreeFixtures.h"

using namespace kestrova;
using namespace kestrova::testing;

namespace {

QStringList namesOf(const QList<Item>& items) {
    QStringList names;
    for (const Item& item : items)
        names.append(item.name);
    return names;
}

// [F[a G[b c]] X Y]
QList<Item> nestedTree() {
    // Each name occurs once, so a name picks out one item. Document order is F a G b c X Y, while
    // the top-level list is F, X, Y at indexes 0 to 2.
    return {group("F", {leaf("a"), group("G", {leaf("b"), leaf("c")})}), leaf("X"), leaf("Y")};
}

} // namespace

TEST(SelectionQueries, SelectedItemsKeepSelectionOrderAndOrderedSelectionIsDocumentOrder) {
    TreeDoc t(nestedTree());
    t.select({"Y", "c", "X", "F", "a"});
    EXPECT_EQ(namesOf(t.doc.selectedItems()), QStringList({"Y", "c", "X", "F", "a"}));
    // A group comes before its children, and a child of the bottom group
    // before any later top-level item.
    EXPECT_EQ(namesOf(t.doc.orderedSelection()), QStringList({"F", "a", "c", "X", "Y"}));
    // A nested item is returned as itself, not as its group.
    EXPECT_EQ(t.doc.selectedItems()[1], t.item("c"));
}

TEST(SelectionQueries, MissingAndRepeatedIdsAreSkipped) {
    TreeDoc t(nestedTree());
    const Uuid gone = Uuid::create();
    // The repeat of X counts at its first place, so selection order gives X b. Document order
    // gives b X, because b lies inside F and F comes before X.
    t.doc.setSelection({t.id("X"), gone, t.id("b"), t.id("X")});
    EXPECT_EQ(namesOf(t.doc.selectedItems()), QStringList({"X", "b"}));
    EXPECT_EQ(namesOf(t.doc.orderedSelection()), QStringList({"b", "X"}));

    t.doc.setSelection({});
    EXPECT_TRUE(t.doc.selectedItems().isEmpty());
    EXPECT_TRUE(t.doc.orderedSelection().isEmpty());
}

TEST(SelectionQueries, QueriesAreCopiesThatOutliveEdits) {
    TreeDoc t(nestedTree());
    t.select({"X"});
    const QList<Item> items = t.doc.selectedItems();
    t.doc.change("Rename", [&](Drawing& d) { d.update(t.id("X"), [](Item& i) { i.name = "Z"; }); });
    EXPECT_EQ(items[0].name, "X");
}

TEST(SelectionQueries, EveryTopLevelItemInOrderIsTheDrawingsOwnList) {
    TreeDoc t(nestedTree());
    struct Case {
        QStringList selected;
        bool shared; // the answer is the drawing's list itself
    };
    // Sharing needs exactly the top-level ids in drawing order. A changed order, a missing item,
    // an added child and a repeat each give a separate list, even F X Y X, whose names come out as
    // F X Y.
    const Case cases[] = {
        {{"F", "X", "Y"}, true},       {{"Y", "X", "F"}, false},      {{"F", "X"}, false},
        {{"F", "X", "Y", "a"}, false}, {{"F", "X", "Y", "X"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected.join(' ').toStdString());
        t.select(c.selected);
        const QList<Item> items = t.doc.selectedItems();
        QStringList names = c.selected;
        names.removeDuplicates();
        EXPECT_EQ(namesOf(items), names);
        // Equal data pointers mean one implicitly shared buffer; constData reads the pointer
        // without detaching, which would spoil the comparison.
        EXPECT_EQ(items.constData() == t.doc.drawing.items.constData(), c.shared);
    }
    // An edit after a shared answer is not seen through it.
    t.select({"F", "X", "Y"});
    const QList<Item> before = t.doc.selectedItems();
    t.doc.change("Rename", [&](Drawing& d) { d.update(t.id("X"), [](Item& i) { i.name = "Z"; }); });
    EXPECT_EQ(before[1].name, "X");
    EXPECT_EQ(namesOf(t.doc.selectedItems()), QStringList({"F", "Z", "Y"}));
}

TEST(SelectionQueries, AnswersFollowEveryKindOfEdit) {
    // Each edit comes after a query, which may be remembered: the next
    // query must still see the edit.
    struct Case {
        const char* what;
        std::function<void(TreeDoc&)> edit;
        QStringList names; // of the selected items afterwards
    };
    const QList<Case> cases{
        {"an undoable change",
         [](TreeDoc& t) {
             t.doc.change("Rename",
                          [&](Drawing& d) { d.update(t.id("b"), [](Item& i) { i.name = "B"; }); });
         },
         {"X", "B"}},
        {"a change inside a gesture",
         [](TreeDoc& t) {
             // The gesture is left open, so the query has to see the edit before the gesture ends.
             t.doc.beginGesture();
             t.doc.change("Rename",
                          [&](Drawing& d) { d.update(t.id("X"), [](Item& i) { i.name = "Z"; }); });
         },
         {"Z", "b"}},
        {"a write straight into the drawing",
         [](TreeDoc& t) { t.doc.drawing.items[1].name = "W"; },
         {"W", "b"}},
        {"a new drawing", [](TreeDoc& t) { t.doc.drawing.items = {leaf("Q")}; }, {}},
        {"another selection", [](TreeDoc& t) { t.select({"c"}); }, {"c"}},
        {"an undo",
         [](TreeDoc& t) {
             t.doc.change("Delete", [&](Drawing& d) { d.remove(t.id("X")); });
             t.doc.undoManager()->closeGroup();
             // This query runs while X is gone, so an answer remembered here would lack X after
             // the undo. The group is closed first so that the deletion can be undone as a
             // finished step.
             ASSERT_EQ(namesOf(t.doc.selectedItems()), QStringList({"b"}));
             t.doc.undoManager()->undo();
         },
         {"X", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TreeDoc t(nestedTree());
        t.select({"X", "b"});
        // Besides checking the start, this first query gives the document a chance to remember an
        // answer that the edit must then make obsolete.
        ASSERT_EQ(namesOf(t.doc.selectedItems()), QStringList({"X", "b"}));
        c.edit(t);
        EXPECT_EQ(namesOf(t.doc.selectedItems()), c.names);
    }
}

TEST(SelectionQueries, CleanSelection) {
    struct Case {
        const char* what;
        QStringList selected;
        bool withMissing;
        std::string cleaned;
    };
    // An item goes when an ancestor is selected, even if it is not the direct parent: b goes under
    // F although G is not selected. The survivors keep selection order, so c X G becomes X G.
    const Case cases[] = {
        {"group and grandchild", {"b", "F"}, false, "F"},
        {"group and child and grandchild", {"G", "c", "F"}, false, "F"},
        {"siblings", {"b", "c"}, false, "b c"},
        {"nested group and its child", {"c", "X", "G"}, false, "X G"},
        {"deleted ids go", {"Y", "a"}, true, "Y a"},
        {"repeats go", {"X", "Y", "X"}, false, "X Y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TreeDoc t(nestedTree());
        t.select(c.selected);
        if (c.withMissing) {
            QList<Uuid> ids = t.doc.selection();
            ids.insert(1, Uuid::create());
            t.doc.setSelection(ids);
        }
        t.doc.cleanSelection();
        EXPECT_EQ(t.selected(), c.cleaned);
    }
}

TEST(SelectionQueries, CleanSelectionPostsOnlyWhenTheListChanges) {
    TreeDoc t(nestedTree());
    Recorder rec(t.doc);
    t.doc.cleanSelection(); // empty stays empty
    t.select({"a", "X"});
    // Drops what select posted, so the next take shows only what cleanSelection does.
    rec.take();
    t.doc.cleanSelection(); // already clean
    EXPECT_EQ(rec.take(), "");
    t.select({"a", "F"});
    rec.take();
    t.doc.cleanSelection();
    EXPECT_EQ(rec.take(), "S");
    EXPECT_EQ(t.selected(), "F");

    // Cleaning to nothing leaves a selected artboard alone.
    t.doc.setSelectedBoard(t.doc.drawing.boards[0].id);
    rec.take();
    t.doc.cleanSelection();
    EXPECT_EQ(rec.take(), "");
    EXPECT_TRUE(t.doc.selectedBoard());
}

TEST(SelectionQueries, BoardIsAbsentOnceItsArtboardIsGone) {
    TreeDoc t;
    const Uuid board = t.doc.drawing.boards[0].id;
    t.doc.setSelectedBoard(board);
    ASSERT_NE(t.doc.board(), nullptr);
    EXPECT_EQ(t.doc.board()->id, board);
    // The selected id outlives its artboard. board() answers from the current drawing, so callers
    // must expect null even while selectedBoard() has a value.
    t.doc.change("Delete Artboard", [](Drawing& d) { d.boards.clear(); });
    EXPECT_EQ(t.doc.selectedBoard(), board);
    EXPECT_EQ(t.doc.board(), nullptr);
}
