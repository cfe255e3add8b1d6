// The item tree operations of Drawing and Item. Walks are recursive over
// const lists so that a search never detaches (copies) a shared list; only
// the lists on the way down to a changed item are rebuilt.

#include "model/Drawing.h"

#include <algorithm>
#include <cmath>

namespace kestrova {

namespace {

// Searches depth first, a group before its children, so the first of several equal ids in that
// order wins. The pointer leads into the tree itself and is good only until the tree changes.
const Item* findIn(const QList<Item>& list, const Uuid& id) {
    for (const Item& item : list) {
        if (item.id == id) return &item;
        if (const QList<Item>* kids = item.kind.asGroup())
            if (const Item* found = findIn(*kids, id)) return found;
    }
    return nullptr;
}

// Takes the id of the group that owns the list, or nothing at the top level, so that a match can
// name its parent. The index counts within that one list, not in walk order.
std::optional<Drawing::Location> locate(const QList<Item>& list, const std::optional<Uuid>& parent,
                                        const Uuid& id) {
    for (qsizetype i = 0; i < list.size(); ++i) {
        const Item& item = list[i];
        if (item.id == id) return Drawing::Location{parent, i};
        if (const QList<Item>* kids = item.kind.asGroup())
            if (auto found = locate(*kids, item.id, id)) return found;
    }
    return std::nullopt;
}

// The first occurrence of each wanted id, in walk order, as find() meets it.
void firstOccurrences(const QList<Item>& list, const QSet<Uuid>& wanted,
                      QHash<Uuid, const Item*>& found) {
    for (const Item& item : list) {
        // Ends the walk once every wanted id is found; an id the tree lacks makes it run to the
        // end.
        if (found.size() == wanted.size()) return;
        if (wanted.contains(item.id) && !found.contains(item.id)) found.insert(item.id, &item);
        if (const QList<Item>* kids = item.kind.asGroup()) firstOccurrences(*kids, wanted, found);
    }
}

// Adds every group on the way down to a wanted id; answers whether the list
// holds one.
bool holders(const QList<Item>& list, const QSet<Uuid>& wanted, QSet<Uuid>& groups) {
    // There is no early return on a match: later siblings may hold other wanted ids whose groups
    // belong in the set too. A wanted group counts for the groups above it but is added itself
    // only when something wanted lies below it.
    bool holds = false;
    for (const Item& item : list) {
        if (wanted.contains(item.id)) holds = true;
        if (const QList<Item>* kids = item.kind.asGroup())
            if (holders(*kids, wanted, groups)) {
                groups.insert(item.id);
                holds = true;
            }
    }
    return holds;
}

// Lists a group before its children; Drawing::order takes its numbers from this sequence.
void collect(const QList<Item>& list, QList<Item>& out) {
    for (const Item& item : list) {
        out.append(item);
        if (const QList<Item>* kids = item.kind.asGroup()) collect(*kids, out);
    }
}

// Rewrites the first match in place; the list is touched (and so detached)
// only when the match lies in it or below it.
bool updateIn(QList<Item>& list, const Uuid& id, const std::function<void(Item&)>& body) {
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Reading through as_const avoids the detach that a plain list[i] on a shared list would
        // cause.
        const Item& item = std::as_const(list)[i];
        if (item.id == id) {
            body(list[i]);
            return true;
        }
        if (const QList<Item>* kids = item.kind.asGroup()) {
            // This copy still shares its buffer with the payload, so a miss costs no item copies.
            // On a hit the changed list goes into a new group block, because payloads are
            // immutable, and other holders of the old block keep the old content.
            QList<Item> copy = *kids;
            if (updateIn(copy, id, body)) {
                list[i].kind = Kind::group(std::move(copy));
                return true;
            }
        }
    }
    return false;
}

// Prunes a list in place; gives false (and leaves the list shared) when
// nothing had to go.
bool pruneIn(QList<Item>& list) {
    bool changed = false;
    QList<Item> kept;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const Item& item = std::as_const(list)[i];
        const QList<Item>* kids = item.kind.asGroup();
        bool itemChanged = false;
        bool drop = false;
        QList<Item> pruned;
        if (kids) {
            pruned = *kids;
            itemChanged = pruneIn(pruned);
            // Children are pruned first, so a group that held only empty groups is empty by now
            // and goes as well.
            drop = pruned.isEmpty();
        }
        // The first change at i starts the new list with the i items before it. With [A, empty
        // group, B], kept becomes [A] at index 1 and B is appended at index 2.
        if ((itemChanged || drop) && !changed) {
            changed = true;
            kept = list.mid(0, i);
        }
        // Before the first change there is nothing to copy, and a dropped group is simply not
        // appended.
        if (!changed || drop) continue;
        Item copy = item;
        if (itemChanged) copy.kind = Kind::group(std::move(pruned));
        kept.append(std::move(copy));
    }
    if (changed) list = std::move(kept);
    return changed;
}

} // namespace

std::optional<Item> Drawing::find(const Uuid& id) const {
    if (const Item* item = findIn(items, id)) return *item;
    return std::nullopt;
}

QList<Item> Drawing::findAll(const QList<Uuid>& ids) const {
    const QSet<Uuid> wanted(ids.begin(), ids.end());
    QHash<Uuid, const Item*> found;
    found.reserve(wanted.size());
    firstOccurrences(items, wanted, found);
    QList<Item> out;
    out.reserve(found.size());
    // Results follow the order of ids, not of the tree: an id given twice yields its item twice,
    // and one the tree lacks has a null entry and is passed over.
    for (const Uuid& id : ids)
        if (const Item* item = found.value(id)) out.append(*item);
    return out;
}

QSet<Uuid> Drawing::groupsHolding(const QList<Uuid>& ids) const {
    QSet<Uuid> groups;
    if (!ids.isEmpty()) holders(items, QSet<Uuid>(ids.begin(), ids.end()), groups);
    return groups;
}

std::optional<Drawing::Location> Drawing::location(const Uuid& id) const {
    return locate(items, std::nullopt, id);
}

// Gives nothing both for a top-level item and for an unknown id; location tells the two apart.
std::optional<Uuid> Drawing::parent(const Uuid& id) const {
    if (auto loc = location(id)) return loc->parent;
    return std::nullopt;
}

QList<Uuid> Drawing::ancestry(const Uuid& id) const {
    // The chain runs from the outermost group down to the id itself: a leaf L in G2 in G1 gives
    // G1, G2, L. An unknown id gives a chain of just itself.
    QList<Uuid> chain{id};
    Uuid current = id;
    // Ends even with repeated ids: a parent's first occurrence always comes
    // before its child's in walk order.
    for (;;) {
        auto loc = location(current);
        if (!loc || !loc->parent) break;
        chain.prepend(*loc->parent);
        current = *loc->parent;
    }
    return chain;
}

QList<Item> Drawing::children(const std::optional<Uuid>& parent) const {
    if (!parent) return items;
    if (const Item* item = findIn(items, *parent))
        if (const QList<Item>* kids = item->kind.asGroup()) return *kids;
    return {};
}

void Drawing::setChildren(const std::optional<Uuid>& parent, QList<Item> list) {
    if (!parent) {
        items = std::move(list);
        return;
    }
    // The list may be moved out inside the callback because updateIn calls it at most once. An
    // unknown parent leaves the drawing as it is, and a parent of another kind becomes a group.
    update(*parent, [&](Item& item) { item.kind = Kind::group(std::move(list)); });
}

bool Drawing::insert(Item item, const std::optional<Uuid>& parent, qsizetype index) {
    if (parent) {
        // Without this check a leaf parent would yield an empty child list and setChildren would
        // then turn the leaf into a group.
        const Item* p = findIn(items, *parent);
        if (!p || !p->kind.isGroup()) return false;
    }
    QList<Item> list = children(parent);
    // An index of -1 inserts at the front, one past the end appends.
    index = std::clamp<qsizetype>(index, 0, list.size());
    list.insert(index, std::move(item));
    setChildren(parent, std::move(list));
    return true;
}

std::optional<Item> Drawing::remove(const Uuid& id) {
    auto loc = location(id);
    if (!loc) return std::nullopt;
    QList<Item> list = children(loc->parent);
    Item removed = list.takeAt(loc->index);
    setChildren(loc->parent, std::move(list));
    return removed;
}

QHash<Uuid, qsizetype> Drawing::order() const {
    QHash<Uuid, qsizetype> map;
    const QList<Item> all = allItems();
    map.reserve(all.size());
    // Positions count through the whole tree from 0; a repeated id keeps its last position, as
    // insert replaces the earlier one.
    for (qsizetype k = 0; k < all.size(); ++k)
        map.insert(all[k].id, k);
    return map;
}

QList<Item> Drawing::allItems() const {
    QList<Item> out;
    collect(items, out);
    return out;
}

void Drawing::pruneEmptyGroups() {
    pruneIn(items);
}

void Drawing::update(const Uuid& id, const std::function<void(Item&)>& body) {
    updateIn(items, id, body);
}

std::optional<Board> Drawing::board(const Rect& containing) const {
    std::optional<Board> best;
    double bestArea = 0;
    for (const Board& b : boards) {
        if (!b.rect.intersects(containing)) continue;
        Rect overlap = b.rect.intersected(containing);
        double area = overlap.isNull() ? 0 : overlap.width() * overlap.height();
        // The first intersecting board is taken even with an area of 0. Later ones must be
        // strictly larger, so a tie goes to the earlier board.
        if (!best || area > bestArea) {
            best = b;
            bestArea = area;
        }
    }
    return best;
}

Point Drawing::nextBoardOrigin() const {
    Rect u = Rect::null();
    for (const Board& b : boards)
        u = u.united(b.rect);
    if (u.isNull()) return {0, 0};
    // Leaves a gap of at least 72 and rounds up to a multiple of 72: a right edge at 612 gives 684
    // / 72 = 9.5, then 10, so 720. The top lines up with the topmost board.
    return {std::ceil((u.maxX() + 72) / 72) * 72, u.minY()};
}

void Item::apply(const AffineTransform& t) {
    if (const QList<Item>* kids = kind.asGroup()) {
        QList<Item> moved = *kids;
        // The non-const loop detaches the list from the old payload, so other copies of this group
        // do not move.
        for (Item& child : moved)
            child.apply(t);
        kind = Kind::group(std::move(moved));
        return;
    }
    transform = transform * t;
}

void Item::renewIDs() {
    id = Uuid::create();
    // Child ids live inside the group's payload, so each group gets a new block, while a leaf
    // keeps sharing its own.
    if (const QList<Item>* kids = kind.asGroup()) {
        QList<Item> renewed = *kids;
        for (Item& child : renewed)
            child.renewIDs();
        kind = Kind::group(std::move(renewed));
    }
}

} // namespace kestrova
