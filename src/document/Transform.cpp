// The commands of Document that move or mirror the selected items as a
// whole: transform, nudge, flip and align. They take the selection in
// selection order, hidden and locked items included; a group selected
// together with one of its children moves that child twice (once through
// the group), as the items are moved one by one.

#include "document/Document.h"
#include "document/EditChecks.h"
#include "document/TreeWalk.h"

#include "pathops/Geometry.h"
#include "platform/Feedback.h"

#include <cmath>

namespace kestrova {

namespace {

// Item::apply() with a guard: a leaf whose transform would stop being
// finite, or become singular (only possible for one that was nearly so
// before), stays as it is. A leaf that was singular already (read from a
// file) still moves with the rest.
void applyGuarded(Item& item, const AffineTransform& t) {
    if (const QList<Item>* kids = item.kind.asGroup()) {
        QList<Item> moved = *kids;
        for (Item& child : moved)
            applyGuarded(child, t);
        item.kind = Kind::group(std::move(moved));
        return;
    }
    const AffineTransform result = item.transform * t;
    if (EditChecks::isUsable(result) ||
        (result.isFinite() && !EditChecks::isUsable(item.transform)))
        item.transform = result;
}

// Whether moving from `before` to `after` keeps the selection in range. A
// selection already out of range may move back towards the origin.
bool staysInRange(const Rect& before, const Rect& after) {
    const double reach = EditChecks::extent(after);
    return std::isfinite(reach) &&
           (reach <= EditChecks::maxCoordinate || reach <= EditChecks::extent(before));
}

} // namespace

void Document::transformSelection(const QString& name,
                                  const std::function<AffineTransform(const Rect&)>& make) {
    const QList<Item> items = selectedItems();
    Geometry& geometry = Geometry::shared();
    Rect bounds = Rect::null();
    for (const Item& item : items)
        bounds = bounds.united(geometry.worldBounds(item));
    if (bounds.isNull()) return;
    const AffineTransform t = make(bounds);
    if (!EditChecks::isUsable(t) || !staysInRange(bounds, bounds.applying(t))) return;
    change(name, [&](Drawing& d) {
        QHash<Uuid, int> pending;
        pending.reserve(items.size());
        for (const Item& item : items)
            pending.insert(item.id, 1);
        TreeWalk::editEach(d.items, pending, [&](Item& it) { applyGuarded(it, t); });
    });
}

void Document::nudge(double dx, double dy) {
    transformSelection(QStringLiteral("Nudge"),
                       [dx, dy](const Rect&) { return AffineTransform::translation(dx, dy); });
}

void Document::flip(bool horizontal) {
    transformSelection(horizontal ? QStringLiteral("Flip Horizontal")
                                  : QStringLiteral("Flip Vertical"),
                       [horizontal](const Rect& b) {
                           return AffineTransform::translation(-b.midX(), -b.midY()) *
                                  AffineTransform::scale(horizontal ? -1 : 1, horizontal ? 1 : -1) *
                                  AffineTransform::translation(b.midX(), b.midY());
                       });
}

void Document::align(AlignEdge edge) {
    const QList<Item> items = selectedItems();
    if (items.isEmpty()) return;
    Geometry& geometry = Geometry::shared();
    QList<Rect> bounds;
    bounds.reserve(items.size());
    Rect target = Rect::null();
    for (const Item& item : items) {
        bounds.append(geometry.worldBounds(item));
        target = target.united(bounds.last());
    }
    if (items.size() == 1) {
        const std::optional<Board> board = drawing.board(target);
        if (!board) {
            Feedback::shared().refuse(
                QStringLiteral("Align: a single item lines up with its artboard, and it lies on "
                               "none."),
                this);
            return;
        }
        target = board->rect;
    }
    if (target.isNull() || !target.isFinite()) return;

    // Each item's offset, from its bounds as the command starts.
    QHash<Uuid, AffineTransform> offsets;
    offsets.reserve(items.size());
    for (qsizetype k = 0; k < items.size(); ++k) {
        const Rect& b = bounds[k];
        // An item without bounds has no edge to line up.
        if (b.isNull() || !b.isFinite()) continue;
        double dx = 0, dy = 0;
        switch (edge) {
        case AlignEdge::left:
            dx = target.minX() - b.minX();
            break;
        case AlignEdge::centerH:
            dx = target.midX() - b.midX();
            break;
        case AlignEdge::right:
            dx = target.maxX() - b.maxX();
            break;
        case AlignEdge::top:
            dy = target.minY() - b.minY();
            break;
        case AlignEdge::centerV:
            dy = target.midY() - b.midY();
            break;
        case AlignEdge::bottom:
            dy = target.maxY() - b.maxY();
            break;
        }
        const AffineTransform t = AffineTransform::translation(dx, dy);
        if (t.isFinite() && staysInRange(b, b.offsetBy(dx, dy))) offsets.insert(items[k].id, t);
    }
    change(QStringLiteral("Align"), [&](Drawing& d) {
        QHash<Uuid, int> pending;
        pending.reserve(offsets.size());
        for (auto it = offsets.cbegin(); it != offsets.cend(); ++it)
            pending.insert(it.key(), 1);
        TreeWalk::editEach(d.items, pending,
                           [&](Item& item) { applyGuarded(item, offsets.value(item.id)); });
    });
}

} // namespace kestrova
