/*
 * Exercises a drawing's item tree: lookup by id, walk order, edits that rebuild the path to an
 * item, and board placement. Most item tests start from one small nested fixture whose members
 * stay behind as standalone copies, so their ids address the items in the drawing and their values
 * serve as the expected state after an edit. Edits that find no match must leave the drawing equal
 * to its earlier copy, and some tests also require that untouched lists remain shared rather than
 * copied.
 */
#include "model/Drawing.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace kestrova;

namespace {

Item rect(const char* name) {
    Item it;
    it.name = QString::fromLatin1(name);
    it.kind = Kind::rect(10, 10);
    return it;
}

// The transform and fill differ from a plain item's, so tests can see whether an edit to the
// children kept the group's own attributes.
Item group(const char* name, QList<Item> children) {
    Item it;
    it.name = QString::fromLatin1(name);
    it.kind = Kind::group(std::move(children));
    it.transform = AffineTransform::translation(5, 5);
    it.fill = RGBA{1, 0, 0, 1};
    return it;
}

// Names of this list only; callers pass allItems() to get the nested ones as well.
QStringList names(const QList<Item>& items) {
    QStringList out;
    for (const Item& it : items)
        out << it.name;
    return out;
}

// Top level: F(G(r, s), E()), c.
struct Tree {
    // Members are initialised in declaration order, so children must be declared before the groups
    // that copy them. The walk order of the finished drawing is F 0, G 1, r 2, s 3, E 4, c 5.
    Item r = rect("r"), s = rect("s"), c = rect("c");
    Item g = group("G", {r, s});
    Item e = group("E", {});
    Item f = group("F", {g, e});
    Drawing d;
    Tree() { d.items = {f, c}; }
};

} // namespace

TEST(ItemTree, FindAndLocation) {
    Tree t;
    EXPECT_EQ(t.d.find(t.s.id)->name, "s");
    EXPECT_EQ(t.d.find(t.f.id), t.f);
    EXPECT_FALSE(t.d.find(Uuid::create()));

    // A location is the parent's id and the index among its children: s is second in G, hence 1. A
    // top-level item has no parent id.
    EXPECT_EQ(t.d.location(t.s.id), (Drawing::Location{t.g.id, 1}));
    EXPECT_EQ(t.d.location(t.e.id), (Drawing::Location{t.f.id, 1}));
    EXPECT_EQ(t.d.location(t.c.id), (Drawing::Location{std::nullopt, 1}));
    EXPECT_FALSE(t.d.location(Uuid::create()));

    EXPECT_EQ(t.d.parent(t.r.id), t.g.id);
    // A top-level item and an unknown id both give no parent; only location tells them apart.
    EXPECT_FALSE(t.d.parent(t.f.id));
    EXPECT_FALSE(t.d.parent(Uuid::create()));
}

TEST(ItemTree, FirstMatchInWalkOrderWins) {
    Tree t;
    Item twin = rect("twin");
    twin.id = t.s.id; // a repeated id, later in walk order
    // The twin lands after c, which is at 5, so its walk position is 6.
    t.d.items.append(twin);
    EXPECT_EQ(t.d.find(t.s.id)->name, "s");
    EXPECT_EQ(t.d.location(t.s.id)->parent, t.g.id);
    // order keeps the last position of a repeated id.
    EXPECT_EQ(t.d.order().value(t.s.id), 6);
}

TEST(ItemTree, Ancestry) {
    Tree t;
    // The chain runs from the outermost group down to the id itself. An unknown id still yields a
    // chain of one, so the result is not empty in any of these cases.
    EXPECT_EQ(t.d.ancestry(t.r.id), (QList<Uuid>{t.f.id, t.g.id, t.r.id}));
    EXPECT_EQ(t.d.ancestry(t.c.id), QList<Uuid>{t.c.id});
    const Uuid absent = Uuid::create();
    EXPECT_EQ(t.d.ancestry(absent), QList<Uuid>{absent});
}

TEST(ItemTree, FindAllAgreesWithFindForEachId) {
    Tree t;
    Item twin = rect("twin");
    twin.id = t.s.id; // a repeated id: the first in walk order is found
    t.d.items.append(twin);
    const Uuid absent = Uuid::create();
    const QList<QList<Uuid>> cases{
        {},
        {t.c.id, t.r.id, t.f.id},
        {t.s.id, absent, t.e.id},
        {t.r.id, t.r.id},
        {absent},
    };
    // The result follows the order of the request, not of the tree: c, r, F come back in that
    // order. Unknown ids are skipped and a repeated id yields its item twice.
    for (const QList<Uuid>& ids : cases) {
        QList<Item> expected;
        for (const Uuid& id : ids)
            if (std::optional<Item> item = t.d.find(id)) expected.append(*item);
        EXPECT_EQ(t.d.findAll(ids), expected);
    }
}

TEST(ItemTree, GroupsHoldingAreTheAncestriesLessTheIds) {
    Tree t;
    const Uuid absent = Uuid::create();
    const QList<QList<Uuid>> cases{
        {}, {t.r.id}, {t.r.id, t.s.id}, {t.e.id}, {t.c.id}, {t.f.id}, {t.g.id, t.c.id}, {absent},
    };
    for (const QList<Uuid>& ids : cases) {
        QSet<Uuid> expected;
        for (const Uuid& id : ids) {
            QList<Uuid> chain = t.d.ancestry(id);
            // The chain ends with the id itself, which is not one of its own holders. For G and c
            // together this leaves just F.
            chain.removeLast();
            for (const Uuid& ancestor : chain)
                expected.insert(ancestor);
        }
        EXPECT_EQ(t.d.groupsHolding(ids), expected);
    }
}

TEST(ItemTree, Children) {
    Tree t;
    EXPECT_EQ(t.d.children(std::nullopt), t.d.items);
    EXPECT_EQ(names(t.d.children(t.g.id)), (QStringList{"r", "s"}));
    // A leaf, an empty group and an unknown id all give an empty list, so the result alone does
    // not show whether the id exists.
    EXPECT_TRUE(t.d.children(t.r.id).isEmpty());
    EXPECT_TRUE(t.d.children(t.e.id).isEmpty());
    EXPECT_TRUE(t.d.children(Uuid::create()).isEmpty());
}

TEST(ItemTree, AllItemsAndOrder) {
    Item a = rect("a"), b = rect("b"), c = rect("c");
    Item g = group("G", {a, b});
    Drawing d;
    d.items = {g, c};
    // Depth first, with a group ahead of its children; order() numbers the items by the same walk.
    EXPECT_EQ(names(d.allItems()), (QStringList{"G", "a", "b", "c"}));
    const auto order = d.order();
    EXPECT_EQ(order.size(), 4);
    EXPECT_EQ(order.value(g.id), 0);
    EXPECT_EQ(order.value(a.id), 1);
    EXPECT_EQ(order.value(b.id), 2);
    EXPECT_EQ(order.value(c.id), 3);
}

TEST(ItemTree, InsertClampsTheIndex) {
    struct Case {
        qsizetype index;
        QStringList expected;
    } cases[] = {
        {-5, {"x", "r", "s"}}, {0, {"x", "r", "s"}},  {1, {"r", "x", "s"}},
        {2, {"r", "s", "x"}},  {99, {"r", "s", "x"}},
    };
    // A new tree for each case, so one insertion does not shift the indices of the next. With two
    // children, -5 becomes 0 and 99 becomes 2, the end.
    for (const Case& c : cases) {
        Tree t;
        EXPECT_TRUE(t.d.insert(rect("x"), t.g.id, c.index));
        EXPECT_EQ(names(t.d.children(t.g.id)), c.expected) << c.index;
        // Only the child list of the group changed.
        Item g = *t.d.find(t.g.id);
        EXPECT_EQ(g.name, "G");
        EXPECT_EQ(g.transform, t.g.transform);
        EXPECT_EQ(g.fill, t.g.fill);
        EXPECT_EQ(g.id, t.g.id);
    }
    Tree t;
    EXPECT_TRUE(t.d.insert(rect("x"), std::nullopt, 99));
    EXPECT_EQ(names(t.d.items), (QStringList{"F", "c", "x"}));
    EXPECT_TRUE(t.d.insert(rect("y"), std::nullopt, -1));
    EXPECT_EQ(names(t.d.items), (QStringList{"y", "F", "c", "x"}));
}

TEST(ItemTree, InsertIntoANonGroupChangesNothing) {
    Tree t;
    const Drawing before = t.d;
    // Unlike setChildren, insert does not turn a leaf into a group; it returns false, as it does
    // for an unknown id.
    EXPECT_FALSE(t.d.insert(rect("x"), t.r.id, 0));
    EXPECT_FALSE(t.d.insert(rect("x"), Uuid::create(), 0));
    EXPECT_EQ(t.d, before);
}

TEST(ItemTree, SetChildren) {
    Tree t;
    // Without a parent id the top-level list itself is replaced, so F and its subtree go.
    t.d.setChildren(std::nullopt, {t.c});
    EXPECT_EQ(names(t.d.items), QStringList{"c"});

    Tree u;
    u.d.setChildren(u.r.id, {rect("x")}); // any kind becomes a group
    EXPECT_EQ(names(u.d.children(u.r.id)), QStringList{"x"});
    Tree v;
    const Drawing before = v.d;
    v.d.setChildren(Uuid::create(), {rect("x")});
    EXPECT_EQ(v.d, before);
}

TEST(ItemTree, RemoveAndPrune) {
    Tree t;
    const Drawing before = t.d;
    EXPECT_FALSE(t.d.remove(Uuid::create()));
    EXPECT_EQ(t.d, before);

    // A removed group takes its subtree along.
    Tree u;
    // Works on u, because t must still hold r and s for the steps further down.
    auto removed = u.d.remove(u.g.id);
    ASSERT_TRUE(removed);
    EXPECT_EQ(*removed, u.g);
    EXPECT_FALSE(u.d.find(u.r.id));
    EXPECT_EQ(names(u.d.children(u.f.id)), QStringList{"E"});

    // Removing the last children leaves empty groups until pruned; F holds
    // only empty groups then and vanishes with them.
    EXPECT_EQ(t.d.remove(t.r.id)->name, "r");
    EXPECT_EQ(t.d.remove(t.s.id)->name, "s");
    EXPECT_TRUE(t.d.find(t.g.id));
    // Pruning has to work from the inside out: G and E are empty, and F becomes empty only once
    // they are gone.
    t.d.pruneEmptyGroups();
    EXPECT_EQ(names(t.d.allItems()), QStringList{"c"});
}

TEST(ItemTree, PruneKeepsGroupsWithContent) {
    Tree t;
    t.d.pruneEmptyGroups();
    EXPECT_EQ(names(t.d.allItems()), (QStringList{"F", "G", "r", "s", "c"}));
    Item f = *t.d.find(t.f.id);
    EXPECT_EQ(f.transform, t.f.transform);
    EXPECT_EQ(f.fill, t.f.fill);

    // A tree without empty groups is left sharing its storage.
    Drawing d = t.d;
    // With E already pruned there is nothing to drop, so this call must not write to the list, as
    // a write would detach it.
    d.pruneEmptyGroups();
    EXPECT_TRUE(d.items.isSharedWith(t.d.items));

    // A: B: (nothing) vanishes entirely.
    Drawing a;
    a.items = {group("A", {group("B", {})})};
    a.pruneEmptyGroups();
    EXPECT_TRUE(a.items.isEmpty());
}

TEST(ItemTree, Update) {
    Tree t;
    const Tree original;
    t.d.update(t.r.id, [](Item& it) { it.name = "changed"; });
    EXPECT_EQ(t.d.find(t.r.id)->name, "changed");
    EXPECT_EQ(t.d.find(t.g.id)->name, "G");
    // Lists off the path to the match stay shared.
    EXPECT_TRUE(t.d.find(t.e.id)->kind.sharesPayload(t.e.kind));

    // A group's id hands over the group itself; nothing inside is visited.
    int calls = 0;
    // The callback gets the group with its children in place, and runs once although r and s lie
    // beneath it.
    t.d.update(t.g.id, [&](Item& it) {
        ++calls;
        EXPECT_EQ(it.name, "G");
        EXPECT_EQ(it.kind.asGroup()->size(), 2);
    });
    EXPECT_EQ(calls, 1);

    const Drawing before = t.d;
    // With no match the callback is not run, and the top-level list must not even be detached.
    t.d.update(Uuid::create(), [&](Item&) { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(t.d, before);
    EXPECT_TRUE(t.d.items.isSharedWith(before.items));
}

TEST(ItemTree, ApplyMovesOnlyLeaves) {
    Tree t;
    Item f = t.f;
    // Applied to a group, the transform is handed down to the leaves: r and s move by 10 while F,
    // G and E keep their own (5, 5).
    f.apply(AffineTransform::translation(10, 0));
    EXPECT_EQ(f.transform, t.f.transform);
    Drawing d;
    d.items = {f};
    for (const Item& it : d.allItems()) {
        if (it.kind.isGroup())
            EXPECT_EQ(it.transform, AffineTransform::translation(5, 5)) << it.name.toStdString();
        else
            EXPECT_EQ(it.transform.map({0, 0}), Point(10, 0)) << it.name.toStdString();
    }
    // The item's own transform comes first, then the applied one.
    Item leaf = rect("x");
    leaf.transform = AffineTransform::scale(2, 2);
    leaf.apply(AffineTransform::translation(1, 0));
    // Scaling takes (1, 1) to (2, 2) and the move to (3, 2); the other order would give (4, 2).
    EXPECT_EQ(leaf.transform.map({1, 1}), Point(3, 2));
}

TEST(ItemTree, RenewIDs) {
    Tree t;
    Item f = t.f;
    // f is a copy, so the drawing in t keeps the old ids to compare against.
    f.renewIDs();
    Drawing d;
    d.items = {f};
    const QList<Item> renewed = d.allItems();
    const QList<Item> old = t.d.allItems();
    ASSERT_EQ(renewed.size(), 5);
    QSet<Uuid> seen;
    for (const Item& it : renewed) {
        EXPECT_FALSE(t.d.find(it.id)) << it.name.toStdString();
        seen.insert(it.id);
    }
    // Five distinct ids for five items: descendants get their own new ids, and none is handed out
    // twice.
    EXPECT_EQ(seen.size(), 5);
    EXPECT_EQ(names(renewed), (QStringList{"F", "G", "r", "s", "E"}));
}

TEST(ItemTree, BoardContaining) {
    Drawing d;
    d.boards = {Board{Uuid::create(), "one", Rect(0, 0, 100, 100), {}},
                Board{Uuid::create(), "two", Rect(200, 0, 100, 100), {}},
                Board{Uuid::create(), "three", Rect(400, 0, 100, 100), {}}};
    // 10 × 10 inside each of the first two: a tie keeps the first.
    EXPECT_EQ(d.board(Rect(90, 0, 120, 10))->name, "one");
    // More of the second.
    EXPECT_EQ(d.board(Rect(98, 0, 110, 10))->name, "two");
    EXPECT_EQ(d.board(Rect(450, 50, 10, 10))->name, "three");
    EXPECT_FALSE(d.board(Rect(120, 0, 50, 50)));
    // Touching edges count as meeting, with no area.
    EXPECT_EQ(d.board(Rect(100, 0, 50, 50))->name, "one");
}

TEST(ItemTree, NextBoardOrigin) {
    Drawing d;
    // The x values fit the rightmost edge plus 72, rounded up to a multiple of 72: 612 gives 684,
    // then 720; 648 gives exactly 720; 800 gives 872, then 936.
    EXPECT_EQ(d.nextBoardOrigin(), Point(720, 0));
    d.boards[0].rect = Rect(0, 0, 648, 792);
    EXPECT_EQ(d.nextBoardOrigin(), Point(720, 0));
    d.boards.append(Board{Uuid::create(), "up", Rect(700, -50, 100, 10), {}});
    EXPECT_EQ(d.nextBoardOrigin(), Point(936, -50));
    d.boards.clear();
    // Without boards there is no edge to start from, so the origin is used.
    EXPECT_EQ(d.nextBoardOrigin(), Point(0, 0));
}
