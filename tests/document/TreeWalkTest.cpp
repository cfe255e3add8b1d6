// The one-walk edit of many items against one Drawing::update() per id.
#include "RandomTrees.h"

#include "document/TreeWalk.h"

#include <algorithm>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// An edit whose result on one item depends on how often it ran, and which
// a group passes on to its children.
void edit(Item& item) {
    item.apply(AffineTransform::translation(1, 2));
    if (!item.kind.isGroup()) item.strokeWidth += 1;
}

} // namespace

TEST(TreeWalk, EditsLikeOneUpdatePerIdAndCount) {
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        Generator g(seed);
        Drawing d;
        d.items = g.tree();
        const QList<Uuid> ids = g.selection(d);

        Drawing oneByOne = d;
        for (const Uuid& id : ids)
            oneByOne.update(id, edit);

        Drawing walked = d;
        QHash<Uuid, int> pending = TreeWalk::counted(ids);
        TreeWalk::editEach(walked.items, pending, edit);
        EXPECT_EQ(walked, oneByOne);
        // Ids that name nothing stay pending; every other one was reached.
        for (auto it = pending.cbegin(); it != pending.cend(); ++it)
            EXPECT_FALSE(d.find(it.key()));
    }
}

TEST(TreeWalk, ListsWithoutEditedItemsKeepTheirStorage) {
    Drawing d;
    d.items = {group("G", {leaf("a"), leaf("b")}), group("H", {leaf("c")})};
    const Drawing before = d;
    QHash<Uuid, int> pending = TreeWalk::counted({d.items[1].id});
    TreeWalk::editEach(d.items, pending, edit);
    EXPECT_TRUE(d.items[0].kind.sharesPayload(before.items[0].kind));
    EXPECT_FALSE(d.items[1].kind.sharesPayload(before.items[1].kind));
}

namespace {

// The ids of `ids` the drawing holds, in its drawing order.
QList<Uuid> inDrawingOrder(QList<Uuid> ids, const Drawing& d) {
    const QHash<Uuid, qsizetype> order = d.order();
    ids.removeIf([&](const Uuid& id) { return !order.contains(id); });
    std::stable_sort(ids.begin(), ids.end(),
                     [&](const Uuid& l, const Uuid& r) { return order[l] < order[r]; });
    return ids;
}

} // namespace

TEST(TreeWalk, WritesLikeOneUpdatePerItemInDrawingOrder) {
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        Generator g(seed);
        Drawing d;
        d.items = g.tree();
        QList<Uuid> ids = inDrawingOrder(g.selection(d), d);

        // Each item as it stands, changed.
        QHash<Uuid, Item> replacements;
        for (const Uuid& id : ids) {
            Item item = *d.find(id);
            item.name += QStringLiteral(" written");
            edit(item);
            replacements.insert(id, item);
        }

        Drawing oneByOne = d;
        for (const Uuid& id : ids)
            oneByOne.update(id, [&](Item& target) { target = replacements[id]; });

        Drawing walked = d;
        TreeWalk::writeEach(walked.items, replacements);
        EXPECT_EQ(walked, oneByOne);
    }
}

// Each item set back to its start and edited, like one update per id in
// drawing order: on a list of its own and on one shared with an earlier
// state of the drawing, which keeps its items.
TEST(TreeWalk, EditsFromStartsLikeOneUpdatePerIdInDrawingOrder) {
    for (unsigned seed = 1; seed <= 60; ++seed) {
        for (const bool shared : {false, true}) {
            SCOPED_TRACE(::testing::Message() << seed << (shared ? " shared" : " own"));
            Generator g(seed);
            Drawing d;
            d.items = g.tree();
            QList<Uuid> ids = inDrawingOrder(g.selection(d), d);
            ids.erase(std::unique(ids.begin(), ids.end()), ids.end());

            // The starts differ from the items as they stand.
            QHash<Uuid, Item> starts;
            for (const Uuid& id : ids) {
                Item item = *d.find(id);
                item.name += QStringLiteral(" at the start");
                starts.insert(id, item);
            }
            const auto fromStart = [&](Item& item) {
                item = starts.value(item.id);
                edit(item);
            };

            Drawing oneByOne = d;
            for (const Uuid& id : ids)
                oneByOne.update(id, fromStart);

            const Drawing before = d;
            Drawing walked = d;
            if (!shared) walked.items.detach();
            TreeWalk::editFrom(walked.items, starts, edit);
            EXPECT_EQ(walked, oneByOne);
            EXPECT_EQ(d, before);
        }
    }
}
