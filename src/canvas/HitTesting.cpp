// What lies under the pointer: the item a click picks, the items a marquee
// catches, and the handle of the selection frame under a view point. Items
// are tested in world coordinates within a tolerance of a few view points;
// handles in view coordinates, so both keep their reach on screen at every
// zoom.

#include "canvas/CanvasView.h"

#include "document/Document.h"
#include "pathops/Geometry.h"

#include <cmath>
#include <functional>

namespace kestrova {

namespace {

constexpr double cornerReach = 6;  // view points around a corner handle
constexpr double edgeReach = 4;    // view points on either side of an edge
constexpr double ringReach = 20;   // outer distance of the rotate ring
constexpr double ringInside = 2;   // how far the ring reaches in towards the centre
constexpr double minEdgeSpan = 12; // view points a frame needs for edge handles
constexpr double flat = 0.001;     // a side shorter than this has no edge handle
constexpr int maxBoundsEntries = 5000;

double distanceToSegment(Point p, Point start, Point end) {
    const Point d = end - start;
    const double dd = d.x * d.x + d.y * d.y;
    if (dd == 0) return distance(p, start);
    const Point rel = p - start;
    const double u = std::clamp((rel.x * d.x + rel.y * d.y) / dd, 0.0, 1.0);
    return distance(p, start + d * u);
}

} // namespace

SelFrame CanvasView::frame(const QList<Item>& items) {
    Geometry& geometry = Geometry::shared();
    SelFrame f;
    if (items.size() == 1 && !items.first().kind.isGroup()) {
        const Rect local = geometry.localBounds(items.first());
        f.local = local.isNull() ? Rect() : local;
        f.transform = items.first().transform;
        f.single = items.first();
        return f;
    }
    Rect united = Rect::null();
    for (const Item& item : items)
        united = united.united(geometry.worldBounds(item));
    f.local = united.isNull() ? Rect() : united;
    return f;
}

Rect CanvasView::worldBounds(const Item& item) const {
    auto it = cache_.bounds.constFind(item.id);
    if (it != cache_.bounds.constEnd() && it->kind.sharesPayload(item.kind) &&
        it->transform == item.transform && it->cornerRadius == item.cornerRadius)
        return it->bounds;
    // Entries of deleted items are dropped now and then.
    if (cache_.bounds.size() > 4 * qsizetype(maxBoundsEntries)) cache_.bounds.clear();
    const Rect bounds = Geometry::shared().worldBounds(item);
    cache_.bounds.insert(item.id,
                         BoundsEntry{item.kind, item.transform, item.cornerRadius, bounds});
    return bounds;
}

QList<Item> CanvasView::selectedItemsFound() const {
    Document* d = doc();
    if (!d) return {};
    // The document keeps its answer while neither the items nor the
    // selection change: every redraw of a large selection asks again. It
    // takes a repeated id once; then the selection is searched here.
    QList<Item> items = d->selectedItems();
    if (items.size() == d->selection().size()) return items;
    return d->drawing.findAll(d->selection());
}

std::optional<Uuid> CanvasView::hitTest(Point world, bool deep) const {
    Document* d = doc();
    if (!d) return std::nullopt;
    Geometry& geometry = Geometry::shared();
    const double tol = hitTolerance / zoom();

    // Groups holding a selected item are open: a plain click reaches into
    // them, level by level along the selection's ancestry.
    const QSet<Uuid> open = deep ? QSet<Uuid>() : d->drawing.groupsHolding(d->selection());

    // A shape can only be hit within its bounds grown by its stroke and
    // the tolerance band; this skips the outline for most items.
    auto mayHit = [&](const Item& item, Point p, double t) {
        if (!item.kind.isRect() && !item.kind.isEllipse() && !item.kind.isPath()) return true;
        const Rect box = worldBounds(item);
        if (box.isNull()) return true;
        const AffineTransform& m = item.transform;
        const double scale = std::max(std::hypot(m.a, m.b), std::hypot(m.c, m.d));
        const double reach = 2 * t + (item.stroke ? item.strokeWidth * scale : 0);
        return box.insetBy(-reach, -reach).contains(p);
    };

    std::function<std::optional<Uuid>(const QList<Item>&)> search =
        [&](const QList<Item>& list) -> std::optional<Uuid> {
        for (auto it = list.crbegin(); it != list.crend(); ++it) {
            const Item& item = *it;
            if (item.hidden || item.locked) continue;
            if (const QList<Item>* children = item.kind.asGroup();
                children && (deep || open.contains(item.id))) {
                if (std::optional<Uuid> found = search(*children)) return found;
                continue;
            }
            if (mayHit(item, world, tol) && geometry.hit(item, world, tol)) return item.id;
        }
        return std::nullopt;
    };
    return search(d->drawing.items);
}

void CanvasView::marqueeSelect(Point a, Point b, const QList<Uuid>& base) {
    Document* d = doc();
    if (!d) return;
    const Rect r = Rect::spanning(a, b);
    QList<Uuid> result = base;
    for (const Item& item : d->drawing.items) {
        if (item.hidden || item.locked) continue;
        const Rect g = worldBounds(item);
        if (g.isNull()) continue;
        const bool flatBox = g.width() == 0 || g.height() == 0;
        const bool caught = g.intersects(r) || (flatBox && r.contains(g.center()));
        if (caught && !result.contains(item.id)) result.append(item.id);
    }
    if (result != d->selection()) d->setSelection(result);
}

std::optional<CanvasView::HandleHit> CanvasView::handleAt(Point p) const {
    const QList<Item> items = selectedItemsFound();
    if (std::all_of(items.begin(), items.end(), [](const Item& item) { return item.locked; }))
        return std::nullopt; // also when there are none
    const SelFrame f = frame(items);
    Point h[8];
    for (int k = 0; k < 8; ++k)
        h[k] = toView(f.transform.map(f.handleLocal(k)));

    for (int k = 0; k < 8; k += 2)
        if (distance(p, h[k]) <= cornerReach) return HandleHit{k, false};

    const double w = f.local.width();
    const double hgt = f.local.height();
    if (w * zoom() > minEdgeSpan || hgt * zoom() > minEdgeSpan)
        for (int k = 1; k < 8; k += 2) {
            if (distanceToSegment(p, h[k - 1], h[(k + 1) % 8]) > edgeReach) continue;
            const bool horizontal = k == 1 || k == 5;
            if ((horizontal ? hgt : w) < flat) continue;
            return HandleHit{k, false};
        }

    const Point c = toView(f.transform.map(f.local.center()));
    for (int k = 0; k < 8; k += 2) {
        const double dist = distance(p, h[k]);
        if (dist > cornerReach && dist <= ringReach &&
            distance(p, c) > distance(h[k], c) - ringInside)
            return HandleHit{k, true};
    }
    return std::nullopt;
}

} // namespace kestrova
