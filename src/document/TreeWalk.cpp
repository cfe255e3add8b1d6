/*
 * Finds items by id in one pre-order pass and edits them, with the hash of pending ids as the work
 * list shared by all levels of the recursion. Each id leaves the hash at its first match, and the
 * walk ends early once the hash is empty. The replacing functions turn their maps into counts of
 * one and differ in the body they run on a match. Ids that match nothing stay in the hash.
 */
#include "document/TreeWalk.h"

namespace kestrova::TreeWalk {

namespace {

// Returns whether the list changed.
bool walk(QList<Item>& items, QHash<Uuid, int>& pending, const std::function<void(Item&)>& body) {
    bool changed = false;
    for (qsizetype i = 0; i < items.size() && !pending.isEmpty(); ++i) {
        const Item& current = std::as_const(items)[i];
        const auto found = pending.constFind(current.id);
        const bool picked = found != pending.constEnd();
        const QList<Item>* kids = current.kind.asGroup();
        if (!picked && !kids) continue;

        Item item = current;
        bool itemChanged = false;
        if (picked) {
            const int times = found.value();
            // Taken out before the body and the children run, so a duplicate deeper down is not
            // edited again. The count is read first because erasing invalidates the iterator.
            pending.erase(found);
            for (int k = 0; k < times; ++k)
                body(item);
            // Set whatever the body did, so a picked item is written back even when it comes out
            // equal.
            itemChanged = true;
        }
        // Read from the edited item and not from `current`, since the body may have replaced the
        // children.
        if (const QList<Item>* children = item.kind.asGroup()) {
            QList<Item> list = *children;
            if (walk(list, pending, body)) {
                item.kind = Kind::group(std::move(list));
                itemChanged = true;
            }
        }
        if (itemChanged) {
            items[i] = std::move(item);
            changed = true;
        }
    }
    return changed;
}

} // namespace

void editEach(QList<Item>& items, QHash<Uuid, int>& pending,
              const std::function<void(Item&)>& body) {
    if (!pending.isEmpty()) walk(items, pending, body);
}

void writeEach(QList<Item>& items, const QHash<Uuid, Item>& replacements) {
    QHash<Uuid, int> pending;
    pending.reserve(replacements.size());
    for (auto it = replacements.constBegin(); it != replacements.constEnd(); ++it)
        pending.insert(it.key(), 1);
    editEach(items, pending, [&](Item& item) { item = replacements.value(item.id); });
}

void editFrom(QList<Item>& items, const QHash<Uuid, Item>& starts,
              const std::function<void(Item&)>& edit) {
    QHash<Uuid, int> pending;
    pending.reserve(starts.size());
    for (auto it = starts.constBegin(); it != starts.constEnd(); ++it)
        pending.insert(it.key(), 1);
    const auto body = [&](Item& item) {
        const auto start = starts.constFind(item.id);
        if (start == starts.constEnd()) return;
        // Starting over keeps steps from adding up: an item that began at x 10 and is moved by 3,
        // then by 5, ends at 15 and not 18.
        item = start.value();
        edit(item);
    };
    // A list nobody shares can be written in place without a copy.
    if (items.isDetached() || pending.isEmpty()) {
        editEach(items, pending, body);
        return;
    }
    // A list shared with an earlier state of the drawing (the gesture's
    // start, the canvas's last scene) is built anew: each item written
    // once from its start or copied, rather than the whole list copied
    // and then every edited item copied and written over again. The same
    // walk as editEach().
    QList<Item> next;
    next.reserve(items.size());
    bool changed = false;
    for (const Item& current : std::as_const(items)) {
        // Everything has been found, so the rest is copied without descending into groups.
        if (pending.isEmpty()) {
            next.append(current);
            continue;
        }
        const auto found = pending.constFind(current.id);
        const bool picked = found != pending.constEnd();
        if (!picked && !current.kind.isGroup()) {
            next.append(current);
            continue;
        }
        Item item = current;
        if (picked) {
            pending.erase(found);
            body(item);
            changed = true;
        }
        if (const QList<Item>* children = item.kind.asGroup()) {
            QList<Item> list = *children;
            if (walk(list, pending, body)) {
                item.kind = Kind::group(std::move(list));
                changed = true;
            }
        }
        next.append(std::move(item));
    }
    // When nothing matched, `next` is dropped and `items` goes on sharing its storage.
    if (changed) items = std::move(next);
}

QHash<Uuid, int> counted(const QList<Uuid>& ids) {
    QHash<Uuid, int> counts;
    counts.reserve(ids.size());
    for (const Uuid& id : ids)
        ++counts[id];
    return counts;
}

} // namespace kestrova::TreeWalk
