/*
 * Rebuilds nested item lists with recursive walks that take an item first and then its children.
 * The id sets passed by reference are the state shared by a whole walk: what an earlier item adds
 * or takes out decides how a later item with the same id is treated. The editing functions work on
 * a copy of a child list and wrap it in a new group only when something below it changed.
 */
#include "document/TreeEdits.h"

namespace kestrova::TreeEdits {

namespace {

// An occurrence outside any wanted item also goes into `seen`, so a later duplicate inside one
// does not count. With A and B wanted and B inside C inside A, `inside` stays true through C and
// only B is reported.
void markInside(const QList<Item>& items, const QSet<Uuid>& wanted, bool inside, QSet<Uuid>& seen,
                QSet<Uuid>& result) {
    for (const Item& item : items) {
        const bool isWanted = wanted.contains(item.id);
        if (isWanted && !seen.contains(item.id)) {
            seen.insert(item.id);
            if (inside) result.insert(item.id);
        }
        if (const QList<Item>* kids = item.kind.asGroup())
            markInside(*kids, wanted, inside || isWanted, seen, result);
    }
}

// Without this, an id that went with its group would stay pending and a later duplicate of it
// would be removed too.
void forgetIds(const QList<Item>& items, QSet<Uuid>& pending) {
    for (const Item& item : items) {
        pending.remove(item.id);
        if (const QList<Item>* kids = item.kind.asGroup()) forgetIds(*kids, pending);
    }
}

} // namespace

void collectIds(const QList<Item>& items, QSet<Uuid>& ids) {
    for (const Item& item : items) {
        ids.insert(item.id);
        if (const QList<Item>* kids = item.kind.asGroup()) collectIds(*kids, ids);
    }
}

QSet<Uuid> insideWanted(const QList<Item>& items, const QSet<Uuid>& wanted) {
    QSet<Uuid> seen, result;
    if (!wanted.isEmpty()) markInside(items, wanted, false, seen, result);
    return result;
}

bool removeItems(QList<Item>& items, QSet<Uuid>& pending) {
    if (pending.isEmpty()) return false;
    bool changed = false;
    QList<Item> kept;
    for (qsizetype i = 0; i < items.size(); ++i) {
        // Read as const, because the non-const operator[] would detach a list shared with others.
        const Item& item = std::as_const(items)[i];
        if (pending.remove(item.id)) {
            if (const QList<Item>* kids = item.kind.asGroup()) forgetIds(*kids, pending);
            // The untouched front is copied once, at the first change. Removing b from a, b, c
            // starts `kept` as a, and c is appended below.
            if (!changed) kept = items.mid(0, i);
            changed = true;
            continue;
        }
        Item copy = item;
        bool childChanged = false;
        if (const QList<Item>* kids = item.kind.asGroup()) {
            QList<Item> children = *kids;
            if (removeItems(children, pending)) {
                copy.kind = Kind::group(std::move(children));
                childChanged = true;
            }
        }
        if (childChanged && !changed) {
            kept = items.mid(0, i);
            changed = true;
        }
        if (changed) kept.append(std::move(copy));
    }
    if (changed) items = std::move(kept);
    return changed;
}

bool renewTakenIDs(Item& item, QSet<Uuid>& taken) {
    bool changed = false;
    while (taken.contains(item.id)) {
        item.id = Uuid::create();
        changed = true;
    }
    // Added before the children are visited, so a child with its parent's id gets a fresh one.
    taken.insert(item.id);
    if (const QList<Item>* kids = item.kind.asGroup()) {
        QList<Item> children = *kids;
        bool childChanged = false;
        for (qsizetype i = 0; i < children.size(); ++i) {
            Item child = std::as_const(children)[i];
            if (renewTakenIDs(child, taken)) {
                children[i] = std::move(child);
                childChanged = true;
            }
        }
        if (childChanged) item.kind = Kind::group(std::move(children));
        changed = changed || childChanged;
    }
    return changed;
}

void insertKeeping(Drawing& drawing, Item item, const std::optional<Uuid>& parent,
                   qsizetype index) {
    // Not moved here, since the fallback still needs the item when the insert fails.
    if (drawing.insert(item, parent, index)) return;
    drawing.items.append(std::move(item));
}

} // namespace kestrova::TreeEdits
