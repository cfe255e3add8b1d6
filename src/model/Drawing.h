#pragma once
// The whole document content and its artboards.

#include "model/Color.h"
#include "model/Item.h"
#include "model/Unit.h"

#include "platform/Rect.h"
#include "platform/Uuid.h"

#include <QList>
#include <QSet>
#include <QString>

#include <QHash>

#include <cstdint>
#include <functional>
#include <optional>

namespace kestrova {

struct Board {
    Uuid id = Uuid::create();
    QString name;
    Rect rect;
    RGBA color{1, 1, 1, 1};

    friend bool operator==(const Board& l, const Board& r);
};

struct Drawing {
    std::int64_t version = 2;
    QList<Item> items; // top level, back to front
    Unit unit = Unit::inch;
    QList<Board> boards;
    std::optional<RGBA> canvasColor;
    double gridSize = 9;
    bool showGrid = false;
    bool snapToGrid = false;
    bool smartGuides = true;

    // The default drawing: one white 612 × 792 board named "Letter".
    Drawing();
    // Every field given, as read from a file.
    Drawing(std::int64_t version, QList<Item> items, Unit unit, QList<Board> boards,
            std::optional<RGBA> canvasColor, double gridSize, bool showGrid, bool snapToGrid,
            bool smartGuides);

    friend bool operator==(const Drawing& l, const Drawing& r);

    // Item tree operations (ItemTree.cpp). Every search walks depth-first in
    // pre-order (an item, then its children, then its next sibling) and
    // stops at the first match; no operation fails: an absent id gives
    // nothing, an empty list or no change.

    // Where an item sits: the group whose child list holds it (none at top
    // level) and its index in that list.
    struct Location {
        std::optional<Uuid> parent;
        qsizetype index = 0;
        friend bool operator==(const Location&, const Location&) = default;
    };

    std::optional<Item> find(const Uuid& id) const;
    // find() of each id, in the order given, ids not found skipped: one walk
    // over the tree however many ids are asked for.
    QList<Item> findAll(const QList<Uuid>& ids) const;
    // The groups holding any of the ids, at any depth: the ancestries of
    // all of them but the ids themselves, from one walk over the tree.
    QSet<Uuid> groupsHolding(const QList<Uuid>& ids) const;
    std::optional<Location> location(const Uuid& id) const;
    // None both for a top-level item and for an absent id.
    std::optional<Uuid> parent(const Uuid& id) const;
    // [top-level ancestor, …, direct parent, id]; just [id] at top level or
    // for an absent id.
    QList<Uuid> ancestry(const Uuid& id) const;
    // None gives the top-level list, a group's id its children, anything
    // else an empty list.
    QList<Item> children(const std::optional<Uuid>& parent) const;
    // None replaces the top-level list; an id makes that item a group of the
    // list, whatever kind it had. An absent id changes nothing.
    void setChildren(const std::optional<Uuid>& parent, QList<Item> list);
    // Inserts into the parent's list (top level for none) at the index
    // clamped to 0…count. A parent that is neither none nor a group changes
    // nothing and gives false, so the item is never silently lost.
    bool insert(Item item, const std::optional<Uuid>& parent, qsizetype index);
    // Takes the first match out of its list, with its subtree. A group left
    // empty stays until pruneEmptyGroups().
    std::optional<Item> remove(const Uuid& id);
    // Every item's position in allItems(); a repeated id keeps its last.
    QHash<Uuid, qsizetype> order() const;
    // Every item in walk order, groups before their children.
    QList<Item> allItems() const;
    // Drops every group left without children (after pruning them).
    void pruneEmptyGroups();
    // Runs the callback in place on the first match (a group is handed over
    // whole; nothing inside it is searched). Only the lists on the way down
    // to the match are rebuilt.
    void update(const Uuid& id, const std::function<void(Item&)>& body);
    // The artboard overlapping the rectangle most; the earlier on a tie.
    std::optional<Board> board(const Rect& containing) const;
    // Right of every artboard, at least 72 pt clear, on a multiple of 72,
    // top-aligned with the highest; (0, 0) without artboards.
    Point nextBoardOrigin() const;
};

// A named artboard size.
struct PageSize {
    QString name;
    Size size;

    static const QList<PageSize>& presets();
    // The first preset within 0.5 pt of the size in either orientation, as
    // stored (not turned to the size's orientation).
    static std::optional<PageSize> matching(Size size);
};

} // namespace kestrova
