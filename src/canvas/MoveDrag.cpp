// Moving the selection with the select tool: every step writes each moved
// item whole from its state at the press, translated by the pointer's
// offset from the press (snapped to guides and grid, or held to 45° with
// Shift), so errors never accumulate. Option makes copies once, above the
// items they copy, and the rest of the drag moves the copies.

#include "canvas/CanvasView.h"

#include "document/Document.h"
#include "document/TreeWalk.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestrova {

SmartGuides CanvasView::smartGuides() const {
    return SmartGuides(doc()->drawing, zoom(), visibleWorld(),
                       [this](const Item& item) { return worldBounds(item); });
}

Point CanvasView::snapMove(Point delta, const Rect& start, const QSet<Uuid>& exclude) {
    if (!doc()) return delta;
    return smartGuides().snapMove(delta, start, exclude, guides);
}

Point CanvasView::snapPoint(Point p, const QSet<Uuid>& exclude) {
    if (!doc()) return p;
    return smartGuides().snapPoint(p, exclude, guides);
}

void CanvasView::dragMove(Point w, const Modifiers& modifiers) {
    Document* d = doc();
    if (!d || !drag) return;
    auto* current = std::get_if<DragCase::Move>(&*drag);
    if (!current) return;
    DragCase::Move move = *current;

    if (modifiers.option && !move.copied) {
        d->beginGesture();
        const QHash<Uuid, qsizetype> order = d->drawing.order();
        QList<Uuid> ids = move.items.keys();
        std::sort(ids.begin(), ids.end(), [&](const Uuid& a, const Uuid& b) {
            return order.value(a, -1) < order.value(b, -1);
        });
        QHash<Uuid, Item> copies;
        QList<Uuid> copyIDs;
        d->change(QStringLiteral("Duplicate"), [&](Drawing& drawing) {
            for (const Uuid& id : ids) {
                const std::optional<Drawing::Location> at = drawing.location(id);
                if (!at) continue;
                Item copy = move.items.value(id);
                copy.renewIDs();
                if (!drawing.insert(copy, at->parent, at->index + 1)) continue;
                copies.insert(copy.id, copy);
                copyIDs.append(copy.id);
            }
        });
        d->setSelection(copyIDs);
        move.items = copies;
        move.copied = true;
    }

    Point delta = w - move.start;
    if (modifiers.shift) {
        const double quarter = std::numbers::pi / 4;
        const double a = std::round(std::atan2(delta.y, delta.x) / quarter) * quarter;
        const double r = delta.length();
        delta = {r * std::cos(a), r * std::sin(a)};
        guides.clear();
    } else {
        const QList<Uuid> keys = move.items.keys();
        delta = snapMove(delta, move.bounds, QSet<Uuid>(keys.begin(), keys.end()));
    }

    d->beginGesture();
    const AffineTransform shift = AffineTransform::translation(delta.x, delta.y);
    // The selection's bounds at the press, moved as every item is.
    if (wholeSelection(move.items)) stepBounds_ = move.bounds.applying(shift);
    // One walk over the tree for the whole selection.
    d->change(QStringLiteral("Move"), [&](Drawing& drawing) {
        TreeWalk::editFrom(drawing.items, move.items, [&](Item& item) { item.apply(shift); });
    });
    stepBounds_.reset();
    drag = std::move(move);
}

bool CanvasView::wholeSelection(const QHash<Uuid, Item>& items) const {
    const Document* d = doc();
    if (!d) return false;
    const QList<Uuid>& selection = d->selection();
    if (selection.size() != items.size()) return false;
    for (const Uuid& id : selection)
        if (!items.contains(id)) return false;
    // Every item once: a repeated id would leave one of the items out.
    return QSet<Uuid>(selection.begin(), selection.end()).size() == selection.size();
}

} // namespace kestrova
