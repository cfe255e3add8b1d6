// Group, ungroup and arrange.
#include "TreeFixtures.h"

#include <QHash>

#include <algorithm>
#include <random>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// Every leaf's transform by id: where everything is drawn.
QHash<Uuid, AffineTransform> leafTransforms(const Drawing& d) {
    // Groups are left out, so the map stays equal when leaves are wrapped or released. Comparing
    // it before and after a command shows that no leaf was moved, lost or given a new id.
    QHash<Uuid, AffineTransform> map;
    for (const Item& item : d.allItems())
        if (!item.kind.isGroup()) map.insert(item.id, item.transform);
    return map;
}

} // namespace

// ---- group ----------------------------------------------------------------

TEST(Group, WrapsTheSelectionAtThePlaceOfItsTopmostItem) {
    // In the tree strings a group prints as its name with its children in brackets, and siblings
    // run from bottom to top. The selected names are mostly out of tree order, to show that the
    // order of picking does not decide the order of the children.
    struct Case {
        const char* what;
        QList<Item> tree;
        QStringList selected;
        std::string after;
    };
    // Picking C and A from A B C puts the group where C was, so B ends up below it, and the
    // children keep tree order, A before C. F disappears when its only child is taken but stays
    // while b remains in it. A child picked together with its group is not pulled out of that
    // group.
    const Case cases[] = {
        {"apart", letters("A B C"), {"C", "A"}, "B Group[A C]"},
        {"adjacent", letters("A B C D"), {"B", "C"}, "A Group[B C] D"},
        {"one item", letters("A B"), {"A"}, "Group[A] B"},
        {"from a group and the top level",
         {group("F", letters("a")), leaf("X")},
         {"X", "a"},
         "Group[a X]"},
        {"from a group that keeps other children",
         {group("F", letters("a b")), leaf("X")},
         {"X", "a"},
         "F[b] Group[a X]"},
        {"inside one group", {group("F", letters("a b c"))}, {"a", "c"}, "F[b Group[a c]]"},
        {"a group with its own child: the child stays inside",
         {leaf("A"), group("F", letters("a b")), leaf("B")},
         {"a", "F"},
         "A Group[F[a b]] B"},
        {"a group with a grandchild and another item",
         {group("F", {group("G", letters("a"))}), leaf("X")},
         {"a", "X", "F"},
         "Group[F[G[a]] X]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TreeDoc t(c.tree);
        t.select(c.selected);
        const Drawing before = t.doc.drawing;
        const QList<Uuid> selectionBefore = t.doc.selection();
        // The recorder starts after the selection is made, so it holds just what the command
        // itself posts: D for the drawing and S for the selection.
        Recorder rec(t.doc);
        t.doc.groupSelection();
        EXPECT_EQ(t.tree(), c.after);
        EXPECT_EQ(t.selected(), "Group");
        EXPECT_EQ(rec.take(), "DS");
        EXPECT_EQ(t.undoName(), "Group");
        EXPECT_TRUE(isSound(t.doc.drawing));
        EXPECT_EQ(leafTransforms(t.doc.drawing), leafTransforms(before));

        // Redo is compared with this copy of the result, not just with the printed names, so it
        // has to restore the group made the first time.
        const Drawing after = t.doc.drawing;
        t.undo();
        EXPECT_EQ(t.doc.drawing, before);
        EXPECT_EQ(t.doc.selection(), selectionBefore);
        t.redo();
        EXPECT_EQ(t.doc.drawing, after);
        EXPECT_EQ(t.selected(), "Group");
    }
}

// The group is compared with an item filled in by hand, so a field not set here must have its
// default value. B is picked before A, yet the children are expected in list order.
TEST(Group, TheNewGroupIsBuiltWhole) {
    QList<Item> items = letters("A B");
    items[0].locked = true;
    items[1].hidden = true;
    TreeDoc t(items);
    t.select({"B", "A"});
    t.doc.groupSelection();
    // Both top-level items move into the group, which leaves it alone at index 0.
    const Item g = t.doc.drawing.items[0];
    Item expected;
    expected.id = g.id;
    expected.name = "Group";
    expected.kind = Kind::group(items); // locked and hidden items are grouped unchanged
    expected.strokeWidth = 1;
    EXPECT_EQ(g, expected);
    // The expected item borrowed its id from the group, so the comparison above cannot tell
    // whether that id is new. This check does.
    EXPECT_FALSE(g.id == items[0].id || g.id == items[1].id);
}

TEST(Group, NothingSelectedThatExistsDoesNothing) {
    // An empty selection and an id that belongs to no item must behave alike: no notification, no
    // undo step, same tree.
    for (const QList<Uuid>& selection : {QList<Uuid>{}, QList<Uuid>{Uuid::create()}}) {
        TreeDoc t(letters("A"));
        t.doc.setSelection(selection);
        Recorder rec(t.doc);
        t.doc.groupSelection();
        EXPECT_EQ(rec.take(), "");
        EXPECT_EQ(t.steps(), 0);
        EXPECT_EQ(t.tree(), "A");
    }
}

// ---- ungroup --------------------------------------------------------------

TEST(Ungroup, ReleasesChildrenInPlaceOfTheirGroups) {
    struct Case {
        const char* what;
        QList<Item> tree;
        QStringList selected;
        std::string after;
        // Names expected in the selection afterwards. Selected items that were not released come
        // first, followed by the released children: R and G picked together give R a b.
        std::string selection;
    };
    // With H and G both picked, G[a H[b c]] loses both levels in one command and a b c take the
    // place of G. In the last case releasing the empty G leaves F without children, so F goes too
    // although it was not selected.
    const Case cases[] = {
        {"a group and a rectangle",
         {leaf("X"), group("G", letters("a b")), leaf("Y"), leaf("R")},
         {"R", "G"},
         "X a b Y R",
         "R a b"},
        {"inside a group, which keeps everything of its own",
         {group("F", {leaf("x"), group("G", letters("a b")), leaf("y")})},
         {"G"},
         "F[x a b y]",
         "a b"},
        {"a group and its nested group",
         {group("G", {leaf("a"), group("H", letters("b c"))}), leaf("X")},
         {"H", "G"},
         "a b c X",
         "a b c"},
        {"a group and its own leaf", {group("G", letters("a b"))}, {"a", "G"}, "a b", "a b"},
        {"an empty group disappears, and the group it empties too",
         {leaf("X"), group("F", {group("G", {})})},
         {"X", "G"},
         "X",
         "X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TreeDoc t(c.tree);
        t.select(c.selected);
        const Drawing before = t.doc.drawing;
        const QList<Uuid> selectionBefore = t.doc.selection();
        Recorder rec(t.doc);
        t.doc.ungroupSelection();
        EXPECT_EQ(t.tree(), c.after);
        EXPECT_EQ(t.selected(), c.selection);
        EXPECT_EQ(rec.take(), "DS");
        EXPECT_EQ(t.undoName(), "Ungroup");
        EXPECT_TRUE(isSound(t.doc.drawing));
        // A leaf's transform already places it by itself, so releasing it must not multiply in
        // anything from the group.
        EXPECT_EQ(leafTransforms(t.doc.drawing), leafTransforms(before));

        t.undo();
        EXPECT_EQ(t.doc.drawing, before);
        EXPECT_EQ(t.doc.selection(), selectionBefore);
        t.redo();
        EXPECT_EQ(t.tree(), c.after);
        EXPECT_EQ(t.selected(), c.selection);
    }
}

TEST(Ungroup, ChildrenKeepTheirOwnStyleAndDropTheGroups) {
    Item a = leaf("a", AffineTransform::translation(5, 5));
    Item b = leaf("b");
    b.opacity = 0.25;
    b.hidden = true;
    // The scale by 3 and the other settings on the group would show up in the children if
    // ungrouping passed them down. The test expects a and b exactly as they were built, with a
    // still translated by 5, 5.
    Item g = group("G", {a, b}, AffineTransform::scale(3, 3));
    g.opacity = 0.5;
    g.hidden = true;
    g.locked = true;
    g.fill = RGBA{1, 0, 0, 1};
    TreeDoc t({g});
    t.select({"G"});
    t.doc.ungroupSelection();
    EXPECT_EQ(t.doc.drawing.items, (QList<Item>{a, b}));
}

TEST(Ungroup, KeepsIdsOfOtherSelectedItemsEvenGoneOnes) {
    TreeDoc t({group("G", letters("a")), leaf("X")});
    const Uuid gone = Uuid::create();
    // The missing id sits first and G in the middle, so the result shows both rules: ids that stay
    // keep their relative order, and the released child a goes to the end in place of G.
    t.doc.setSelection({gone, t.id("G"), t.id("X")});
    t.doc.ungroupSelection();
    EXPECT_EQ(t.doc.selection(), (QList<Uuid>{gone, t.id("X"), t.id("a")}));
}

TEST(Ungroup, WithoutASelectedGroupDoesNothing) {
    TreeDoc t({group("G", letters("a")), leaf("X")});
    // The leaf a lies inside G, but selecting a child does not count as selecting its group, so G
    // stays.
    t.select({"a", "X"});
    Recorder rec(t.doc);
    t.doc.ungroupSelection();
    EXPECT_EQ(rec.take(), "");
    EXPECT_EQ(t.steps(), 0);
    EXPECT_EQ(t.selected(), "a X");
}

TEST(GroupUngroup, RoundTripsNestedGroupsWithTransforms) {
    // F and G carry transforms of their own here. A command that folded them into the leaves would
    // change the map compared at the end.
    const AffineTransform r = AffineTransform::rotation(0.3);
    TreeDoc t({leaf("A", AffineTransform::translation(1, 2)),
               group("F",
                     {leaf("a", r), group("G", {leaf("b", AffineTransform::scale(2, 1))},
                                          AffineTransform::translation(40, 0))},
                     AffineTransform::scale(0.5, 0.5)),
               leaf("B", r * AffineTransform::translation(7, 0)), leaf("C")});
    const Drawing start = t.doc.drawing;
    const auto leaves = leafTransforms(start);

    t.select({"B", "F"});
    t.doc.groupSelection();
    // Ending the event after each command keeps the four commands as four undo steps, which the
    // loops at the end count on.
    t.endEvent();
    EXPECT_EQ(t.tree(), "A Group[F[a G[b]] B] C");
    t.doc.ungroupSelection();
    t.endEvent();
    // The drawing can be equal to the start because F and B were neighbours. Grouping A and C out
    // of A B C and releasing them again would give B A C.
    EXPECT_EQ(t.doc.drawing, start);
    EXPECT_EQ(t.selected(), "F B");

    // Releasing F and then G flattens everything; the leaves never move.
    t.doc.ungroupSelection();
    t.endEvent();
    // G became a top-level item when F was released, and it is selected alone so that the last
    // command has one group to release.
    t.select({"G"});
    t.doc.ungroupSelection();
    t.endEvent();
    EXPECT_EQ(t.tree(), "A a b B C");
    EXPECT_EQ(leafTransforms(t.doc.drawing), leaves);

    for (int k = 0; k < 4; ++k)
        ASSERT_TRUE(t.undo());
    EXPECT_EQ(t.doc.drawing, start);
    for (int k = 0; k < 4; ++k)
        ASSERT_TRUE(t.redo());
    EXPECT_EQ(t.tree(), "A a b B C");
}

// ---- arrange --------------------------------------------------------------

TEST(Arrange, MovesSelectedItemsAmongTheirSiblings) {
    using A = Document::Arrange;
    struct Case {
        QStringList selected;
        A kind;
        std::string after; // empty: nothing moves
    };
    // Moves run one item at a time, so selected items can pass each other. Bringing B and C
    // forward moves C past D first, A B D C, then B past D, A D B C. With C and D, D is already
    // last and C still passes it. Bringing B and C to the front moves C and then B, which reverses
    // them.
    const Case cases[] = {
        {{"B"}, A::bringForward, "A C B D"},
        {{"B"}, A::sendBackward, "B A C D"},
        {{"B"}, A::bringToFront, "A C D B"},
        {{"B"}, A::sendToBack, "B A C D"},
        {{"D"}, A::bringForward, ""},
        {{"A"}, A::sendBackward, ""},
        {{"D"}, A::bringToFront, ""},
        {{"A"}, A::sendToBack, ""},
        {{"C", "B"}, A::bringForward, "A D B C"},
        {{"B", "C"}, A::sendBackward, "B C A D"},
        {{"C", "D"}, A::bringForward, "A B D C"},
        {{"A", "B"}, A::sendBackward, "B A C D"},
        {{"B", "C"}, A::bringToFront, "A D C B"},
        {{"B", "C"}, A::sendToBack, "C B A D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected.join(',').toStdString() + " kind " + std::to_string(int(c.kind)));
        TreeDoc t(letters("A B C D"));
        t.select(c.selected);
        const QList<Uuid> selection = t.doc.selection();
        Recorder rec(t.doc);
        t.doc.arrange(c.kind);
        if (c.after.empty()) {
            EXPECT_EQ(t.tree(), "A B C D");
            EXPECT_EQ(rec.take(), "");
            EXPECT_EQ(t.steps(), 0);
            continue;
        }
        EXPECT_EQ(t.tree(), c.after);
        // The selection keeps the same ids, so a change of the drawing is posted without one of
        // the selection.
        EXPECT_EQ(rec.take(), "D");
        EXPECT_EQ(t.doc.selection(), selection);
        EXPECT_EQ(t.undoName(), "Arrange");
        t.undo();
        EXPECT_EQ(t.tree(), "A B C D");
        EXPECT_EQ(t.doc.selection(), selection);
        t.redo();
        EXPECT_EQ(t.tree(), c.after);
    }
}

// The selection spans two lists, and each is arranged apart from the other: a and b move within G
// while A moves at the top level.
TEST(Arrange, ItemsStayInTheirOwnLists) {
    TreeDoc t({leaf("A"), group("G", letters("a b c")), leaf("B"), leaf("C")});
    t.select({"a", "A", "b"});
    t.doc.arrange(Document::Arrange::bringToFront);
    EXPECT_EQ(t.tree(), "G[c b a] B C A");
    // The selected items now lie as b below a, so b moves first: c b a becomes b c a, then b a c.
    t.doc.arrange(Document::Arrange::sendBackward);
    EXPECT_EQ(t.tree(), "G[b a c] B A C");
    EXPECT_TRUE(isSound(t.doc.drawing));
}

// The random test below casts numbers from 0 to 3 to this type, so the values must stay without
// gaps.
TEST(Arrange, RawValuesAndEmptySelection) {
    EXPECT_EQ(int(Document::Arrange::bringForward), 0);
    EXPECT_EQ(int(Document::Arrange::sendBackward), 1);
    EXPECT_EQ(int(Document::Arrange::bringToFront), 2);
    EXPECT_EQ(int(Document::Arrange::sendToBack), 3);

    TreeDoc t(letters("A B"));
    // A selected board is not an item to arrange. The command must post nothing and leave the
    // board selected.
    t.doc.setSelectedBoard(t.doc.drawing.boards[0].id);
    Recorder rec(t.doc);
    t.doc.arrange(Document::Arrange::bringToFront);
    EXPECT_EQ(rec.take(), "");
    EXPECT_TRUE(t.doc.selectedBoard());
}

TEST(Arrange, AgreesWithMovingTheItemsOneByOne) {
    // The moves played literally: each item, topmost first towards the
    // front and bottom-most first towards the back, taken out and put in
    // again at its target.
    using A = Document::Arrange;
    auto byHand = [](QStringList list, QStringList picked, A kind) {
        // The picked names arrive bottom-most first, the order needed for moves towards the back,
        // so moves towards the front turn them round.
        if (kind == A::bringForward || kind == A::bringToFront)
            std::reverse(picked.begin(), picked.end());
        for (const QString& name : picked) {
            const qsizetype i = list.indexOf(name);
            list.removeAt(i);
            // The size is taken after the removal, so n is the last valid place to insert. For D
            // in A B C D, i and n are both 3, and min(4, 3) puts D back where it was.
            const qsizetype n = list.size();
            const qsizetype target = kind == A::bringForward   ? std::min(i + 1, n)
                                     : kind == A::sendBackward ? std::max<qsizetype>(i - 1, 0)
                                     : kind == A::bringToFront ? n
                                                               : 0;
            list.insert(target, name);
        }
        return list.join(' ').toStdString();
    };
    // The fixed seed makes the 300 rounds repeat exactly. A round has one to nine items, and none
    // may be picked, in which case the tree must stay as it was.
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        const int n = 1 + int(rng() % 9);
        QStringList names, picked;
        for (int k = 0; k < n; ++k) {
            names.append(QString(QChar('A' + k)));
            if (rng() % 2) picked.append(names.last());
        }
        const A kind = A(rng() % 4);
        TreeDoc t(letters(names.join(' ')));
        t.select(picked);
        t.doc.arrange(kind);
        ASSERT_EQ(t.tree(), byHand(names, picked, kind))
            << names.join(' ').toStdString() << " picked " << picked.join(' ').toStdString()
            << " kind " << int(kind);
    }
}
