/*
 * Checks that a snapshot made from an older and a newer drawing gives back the older one when
 * handed the newer, and gives nothing when handed a drawing that does not match. The first test
 * runs many kinds of edit in both directions; the second feeds in near misses.
 */
#include "document/Snapshot.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kestrova;

namespace {

Item named(const QString& name) {
    Item item;
    item.name = name;
    item.kind = Kind::ellipse(5, 5);
    return item;
}

// Names equal indexes, and the artboards stay as a new drawing has them; the artboard case below
// needs at least one there.
Drawing drawingOf(int count) {
    Drawing d;
    for (int i = 0; i < count; ++i)
        d.items.append(named(QString::number(i)));
    return d;
}

} // namespace

TEST(Snapshot, RestoresTheOlderDrawingFromTheNewer) {
    struct Case {
        const char* what;
        std::function<void(Drawing&)> edit;
    };
    // The list stays at 100 items, grows to 101 or drops to 99 or 0. The move shifts items 0 to 59
    // up by one, so many positions differ though no item was edited.
    const std::vector<Case> cases{
        {"nothing in the items", [](Drawing& d) { d.gridSize = 12; }},
        {"one item", [](Drawing& d) { d.items[17].name = "x"; }},
        {"scattered items",
         [](Drawing& d) {
             d.items[0].hidden = true;
             d.items[99].locked = true;
         }},
        {"most items",
         [](Drawing& d) {
             for (Item& it : d.items)
                 it.opacity = 0.5;
         }},
        {"an insertion in the middle", [](Drawing& d) { d.items.insert(40, named("new")); }},
        {"a deletion at the end", [](Drawing& d) { d.items.removeLast(); }},
        {"a move to the front", [](Drawing& d) { d.items.move(60, 0); }},
        {"everything emptied", [](Drawing& d) { d.items.clear(); }},
        {"the artboards", [](Drawing& d) { d.boards[0].name = "Other"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Drawing older = drawingOf(100);
        Drawing newer = older;
        c.edit(newer);
        const Snapshot snapshot(older, newer);
        const std::optional<Drawing> restored = snapshot.restore(newer);
        ASSERT_TRUE(restored);
        EXPECT_EQ(*restored, older);
        // And the way back, as redo stores it.
        const std::optional<Drawing> again = Snapshot(newer, *restored).restore(*restored);
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, newer);
    }
}

TEST(Snapshot, RefusesADrawingItWasNotMadeAgainst) {
    const Drawing older = drawingOf(10);
    Drawing newer = older;
    newer.items[3].name = "edited";
    const Snapshot edited(older, newer);
    Drawing inserted = older;
    inserted.items.insert(2, named("new"));
    const Snapshot spliced(older, inserted);

    // The length and the edited position both agree with the newer drawing, so only the content of
    // item 3 can give the mismatch away.
    Drawing other = newer;
    other.items[3].name = "changed again";
    EXPECT_FALSE(edited.restore(other));
    EXPECT_FALSE(edited.restore(drawingOf(11)));
    Drawing otherInserted = inserted;
    otherInserted.items[2].name = "not the inserted one";
    EXPECT_FALSE(spliced.restore(otherInserted));
    // Even the older drawing itself is refused: it has 10 items where the newer one had 11.
    EXPECT_FALSE(spliced.restore(older));
}
