/*
 * Stores an older drawing's items as single slots when the counts match and few items changed,
 * otherwise as the middle between equal ends. restore() takes the unchanged items from the current
 * drawing, so it first checks the recorded ones against it.
 */
#include "document/Snapshot.h"

#include <algorithm>

namespace kestrova {

Snapshot::Snapshot(const Drawing& older, const Drawing& newer)
    : rest_(older), newCount_(newer.items.size()) {
    rest_.items = QList<Item>();
    const QList<Item>& a = older.items;
    const QList<Item>& b = newer.items;
    // The same data pointer and size mean a shared list, so no item needs comparing.
    if (a.size() == b.size() && a.constData() == b.constData()) return; // one list

    if (a.size() == b.size()) {
        // Scattered slots stay cheap; once more than a quarter of the items
        // changed, the splice below keeps one list instead of two items per
        // slot, so recording stops there.
        bool scattered = true;
        for (qsizetype i = 0; i < a.size() && scattered; ++i) {
            if (a[i] == b[i]) continue;
            // Of 8 items, two changes are kept as slots and the third ends the recording (3 * 4 >
            // 8).
            if (qsizetype(changed_.size() + 1) * 4 > a.size())
                scattered = false;
            else
                changed_.push_back(Slot{i, a[i], b[i]});
        }
        if (scattered) return;
        changed_.clear();
    }
    spliced_ = true;
    const qsizetype shorter = std::min(a.size(), b.size());
    while (front_ < shorter && a[front_] == b[front_])
        ++front_;
    // Stopping at shorter - front_ keeps the ends from overlapping: from A, A to A, the front
    // takes one A, the back none, and the older middle holds the other A.
    while (back_ < shorter - front_ && a[a.size() - 1 - back_] == b[b.size() - 1 - back_])
        ++back_;
    olderMiddle_ = a.mid(front_, a.size() - front_ - back_);
    newerMiddle_ = b.mid(front_, b.size() - front_ - back_);
}

std::optional<Drawing> Snapshot::restore(const Drawing& current) const {
    const QList<Item>& items = current.items;
    // Also keeps the indexes used below within the list.
    if (items.size() != newCount_) return std::nullopt;
    Drawing older = rest_;
    if (spliced_) {
        for (qsizetype i = 0; i < newerMiddle_.size(); ++i)
            if (!(items[front_ + i] == newerMiddle_[i])) return std::nullopt;
        QList<Item> list;
        list.reserve(front_ + olderMiddle_.size() + back_);
        list.append(items.first(front_));
        list.append(olderMiddle_);
        list.append(items.last(back_));
        older.items = std::move(list);
        return older;
    }
    for (const Slot& s : changed_)
        if (!(items[s.index] == s.newer)) return std::nullopt;
    older.items = items;
    // The first write detaches the list, so current keeps its own items.
    for (const Slot& s : changed_)
        older.items[s.index] = s.older;
    return older;
}

} // namespace kestrova
