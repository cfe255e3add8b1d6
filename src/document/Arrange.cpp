// The stacking-order command of Document.
//
// Items never change parent, so each child list is arranged on its own:
// its new order is worked out on indices, and the list of items is rebuilt
// once, only when its order changed.

#include "document/Document.h"

#include <QSet>

#include <algorithm>
#include <numeric>
#include <vector>

namespace kestrova {

namespace {

// The new order of a list of n items (as old indices) when the items at the
// ascending indices `picked` move one after another: towards the front the
// topmost moves first, towards the back the bottom-most, so that a run of
// selected neighbours stays together by one step, and arrives at the end in
// reverse order. Played one by one, each move is a take and an insert; the
// results have these closed forms:
// - one step: every item moved before stands beyond this one and only
//   touched places beyond it, so each move is a swap with its neighbour
//   (none at the end of the list);
// - all the way: the others keep their order, the moved ones arrive
//   reversed.
std::vector<qsizetype> arranged(Document::Arrange kind, qsizetype n,
                                const std::vector<qsizetype>& picked) {
    std::vector<qsizetype> order(n);
    std::iota(order.begin(), order.end(), 0);
    switch (kind) {
    case Document::Arrange::bringForward:
        for (auto it = picked.rbegin(); it != picked.rend(); ++it)
            if (*it + 1 < n) std::swap(order[*it], order[*it + 1]);
        break;
    case Document::Arrange::sendBackward:
        for (qsizetype i : picked)
            if (i > 0) std::swap(order[i - 1], order[i]);
        break;
    case Document::Arrange::bringToFront:
    case Document::Arrange::sendToBack: {
        std::vector<bool> moving(n, false);
        for (qsizetype i : picked)
            moving[i] = true;
        std::vector<qsizetype> rest;
        for (qsizetype i = 0; i < n; ++i)
            if (!moving[i]) rest.push_back(i);
        order.clear();
        if (kind == Document::Arrange::bringToFront) order = rest;
        order.insert(order.end(), picked.rbegin(), picked.rend());
        if (kind == Document::Arrange::sendToBack)
            order.insert(order.end(), rest.begin(), rest.end());
        break;
    }
    }
    return order;
}

// Arranges the first occurrence of every id of `pending` within its own
// list, at any depth. Returns whether the list changed.
bool arrangeIn(QList<Item>& list, QSet<Uuid>& pending, Document::Arrange kind) {
    if (pending.isEmpty()) return false;
    bool changed = false;
    std::vector<qsizetype> picked; // indices of the selected items, ascending
    for (qsizetype i = 0; i < list.size(); ++i) {
        const Item& item = std::as_const(list)[i];
        if (pending.remove(item.id)) picked.push_back(i);
        if (const QList<Item>* kids = item.kind.asGroup()) {
            QList<Item> children = *kids;
            if (arrangeIn(children, pending, kind)) {
                list[i].kind = Kind::group(std::move(children));
                changed = true;
            }
        }
    }
    if (picked.empty()) return changed;

    std::vector<qsizetype> order = arranged(kind, list.size(), picked);
    if (std::is_sorted(order.begin(), order.end())) return changed;
    QList<Item> arranged;
    arranged.reserve(list.size());
    for (qsizetype k : order)
        arranged.append(std::as_const(list)[k]);
    list = std::move(arranged);
    return true;
}

} // namespace

void Document::arrange(Arrange kind) {
    const QList<Item> ordered = orderedSelection();
    if (ordered.isEmpty()) return;
    QSet<Uuid> ids;
    for (const Item& item : ordered)
        ids.insert(item.id);
    change(QStringLiteral("Arrange"), [&](Drawing& d) {
        QSet<Uuid> pending = ids;
        arrangeIn(d.items, pending, kind);
    });
}

} // namespace kestrova
