// The stacking-order command of Document.
//
// Items never change parent, so each child list is arranged on its own: the
// moves of its selected items are played on a list of positions (cheap to
// shift), and the list of items is rebuilt once, only when its order
// changed.

#include "document/Document.h"

#include <QSet>

#include <algorithm>
#include <numeric>
#include <vector>

namespace kestrova {

namespace {

bool towardsFront(Document::Arrange kind) {
    return kind == Document::Arrange::bringForward || kind == Document::Arrange::bringToFront;
}

// Where an item goes once taken out of a list that then holds n items.
qsizetype targetIndex(Document::Arrange kind, qsizetype i, qsizetype n) {
    switch (kind) {
    case Document::Arrange::bringForward:
        return std::min(i + 1, n);
    case Document::Arrange::sendBackward:
        return std::max<qsizetype>(i - 1, 0);
    case Document::Arrange::bringToFront:
        return n;
    case Document::Arrange::sendToBack:
        return 0;
    }
    return i;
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

    // Towards the front the topmost item moves first, towards the back the
    // bottom-most, so that a run of selected neighbours stays together.
    if (towardsFront(kind)) std::reverse(picked.begin(), picked.end());
    std::vector<qsizetype> order(list.size());
    std::iota(order.begin(), order.end(), 0);
    for (qsizetype source : picked) {
        auto at = std::find(order.begin(), order.end(), source);
        const qsizetype i = at - order.begin();
        order.erase(at);
        const qsizetype target = targetIndex(kind, i, qsizetype(order.size()));
        order.insert(order.begin() + target, source);
    }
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
