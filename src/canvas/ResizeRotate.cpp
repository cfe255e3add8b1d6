// Resizing by the frame handles, rotating by the ring outside the corners
// and setting a rectangle's corner radius by its four dots. Every step
// starts again from the items as they were at the press.

#include "canvas/CanvasView.h"

#include "document/Document.h"
#include "document/TreeWalk.h"
#include "pathops/Geometry.h"

#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kestrova {

namespace {

// A factor keeps its sign but never comes closer to 0 than 0.0001.
double floored(double f) {
    if (std::abs(f) >= 0.0001) return f;
    return f < 0 ? -0.0001 : 0.0001;
}

// The rectangle (0, 0, w, h) with negative sizes turned around.
Rect unsignedBox(double w, double h) {
    return Rect(std::min(w, 0.0), std::min(h, 0.0), std::abs(w), std::abs(h));
}

double cross(Point o, Point a, Point b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The points an item's world bounds are found from, as Geometry finds
// them: in `through` points its outline passes through, in `all` points
// whose hull holds its outline (a shape's box turned with it, every point
// of a path's outline, the controls of its curves among them). False for
// an item whose bounds are not found so (a transform or a point that is
// not a finite number, a path without segments).
bool outlinePoints(const Item& item, std::vector<Point>& through, std::vector<Point>& all) {
    Geometry& geometry = Geometry::shared();
    if (const QList<Item>* children = item.kind.asGroup()) {
        // A group's bounds are those of its visible children.
        for (const Item& child : *children)
            if (!child.hidden && !outlinePoints(child, through, all)) return false;
        return true;
    }
    if (!item.transform.isFinite()) return false;
    const auto add = [&](Point p, bool on) {
        if (!p.isFinite()) return false;
        all.push_back(p);
        if (on) through.push_back(p);
        return true;
    };
    const Kind::Rect* rect = item.kind.asRect();
    const bool ellipse = item.kind.isEllipse();
    if (rect || ellipse || item.kind.isText() || item.kind.isImage()) {
        // The outline lies in the box: a text's or a picture's is the box,
        // a rectangle's without rounding its corners, and an ellipse passes
        // through the middles of the box's sides.
        const Rect box = geometry.localBounds(item);
        if (box.isNull()) return false;
        const AffineTransform& t = item.transform;
        const bool corners = !ellipse && !(rect && rect->radius != 0);
        const double x0 = box.minX(), y0 = box.minY(), x1 = box.maxX(), y1 = box.maxY();
        for (const Point p : {Point{x0, y0}, Point{x1, y0}, Point{x1, y1}, Point{x0, y1}})
            if (!add(t.map(p), corners)) return false;
        if (ellipse) {
            const double mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
            for (const Point p : {Point{mx, y0}, Point{x1, my}, Point{mx, y1}, Point{x0, my}}) {
                const Point q = t.map(p);
                if (!q.isFinite()) return false;
                through.push_back(q);
            }
        }
        return true;
    }
    const std::optional<Path> path = geometry.worldPath(item);
    if (!path) return false;
    bool segments = false;
    Point current;
    for (const PathElement& e : path->elements()) {
        using Type = PathElement::Type;
        if (e.type == Type::close) continue;
        if (e.type == Type::moveTo) {
            if (!add(e.pts[0], false)) return false;
            current = e.pts[0];
            continue;
        }
        const int n = e.pointCount();
        if (n < 1) return false;
        // A segment passes through its start and its end.
        if (!add(current, true)) return false;
        for (int i = 0; i < n; ++i)
            if (!add(e.pts[i], i == n - 1)) return false;
        current = e.pts[n - 1];
        segments = true;
    }
    return segments;
}

// The convex hull of `points`, counter-clockwise, without points along its
// edges; fewer than three points when they are all on a line.
std::vector<Point> convexHull(std::vector<Point> points) {
    if (points.size() > 64) {
        // Points inside the polygon of the extreme points in eight
        // directions are no corner of the hull: left out before the sort.
        const auto extreme = [&](auto key) {
            return *std::max_element(points.begin(), points.end(),
                                     [&](Point a, Point b) { return key(a) < key(b); });
        };
        std::vector<Point> polygon = {
            extreme([](Point p) { return p.x; }),  extreme([](Point p) { return p.x + p.y; }),
            extreme([](Point p) { return p.y; }),  extreme([](Point p) { return p.y - p.x; }),
            extreme([](Point p) { return -p.x; }), extreme([](Point p) { return -p.x - p.y; }),
            extreme([](Point p) { return -p.y; }), extreme([](Point p) { return p.x - p.y; })};
        const auto within = [&](Point p) {
            for (size_t i = 0; i < polygon.size(); ++i) {
                const Point a = polygon[i], b = polygon[(i + 1) % polygon.size()];
                if (a == b) continue;
                if (!(cross(a, b, p) > 0)) return false;
            }
            return true;
        };
        std::vector<Point> kept = polygon;
        for (const Point& p : points)
            if (!within(p)) kept.push_back(p);
        points = std::move(kept);
    }
    std::sort(points.begin(), points.end(),
              [](Point a, Point b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    if (points.size() < 3) return {};
    std::vector<Point> hull(2 * points.size() + 1);
    size_t k = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    hull.resize(k > 0 ? k - 1 : 0);
    return hull;
}

} // namespace

QList<Item> CanvasView::rimItems(const QList<Item>& items) {
    std::vector<Point> through;
    std::vector<Point> all;
    std::vector<std::pair<size_t, size_t>> spans; // of each item's points in `all`
    std::vector<bool> found;
    through.reserve(size_t(items.size()) * 4);
    all.reserve(size_t(items.size()) * 4);
    spans.reserve(size_t(items.size()));
    found.reserve(size_t(items.size()));
    for (const Item& item : items) {
        const size_t first = all.size();
        found.push_back(outlinePoints(item, through, all));
        spans.emplace_back(first, all.size());
    }
    const std::vector<Point> hull = convexHull(std::move(through));
    if (hull.size() < 3) return items;
    // A point counts as inside when it is farther from every edge than
    // rounding could move it under the map, and than the 0.01 that bounds
    // of no width grow by on each side: each edge as its inward unit
    // normal and the least product with it of a point inside.
    double far = 0;
    for (const Point& p : all)
        far = std::max({far, std::abs(p.x), std::abs(p.y)});
    const double margin = 0.02 + far * 1e-9;
    struct Edge {
        double nx, ny, least;
    };
    std::vector<Edge> edges;
    edges.reserve(hull.size());
    for (size_t e = 0; e < hull.size(); ++e) {
        const Point a = hull[e], b = hull[(e + 1) % hull.size()];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        const double nx = -(b.y - a.y) / length, ny = (b.x - a.x) / length;
        edges.push_back({nx, ny, nx * a.x + ny * a.y + margin});
    }
    const auto inside = [&](Point p) {
        for (const Edge& e : edges)
            if (!(e.nx * p.x + e.ny * p.y > e.least)) return false;
        return true;
    };
    QList<Item> rim;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const auto [first, end] = spans[size_t(i)];
        bool within = found[size_t(i)] && end > first;
        for (size_t j = first; within && j < end; ++j)
            within = inside(all[j]);
        if (!within) rim.append(items[i]);
    }
    return rim;
}

bool CanvasView::resizeIsProportional(const SelFrame& f, int handle, bool shift) {
    if (QSettings().value(QStringLiteral("constrainProportions"), false).toBool()) return !shift;
    if (f.single && f.single->kind.isImage()) return !shift;
    if (f.single && f.single->kind.isText()) return handle % 2 == 0 ? !shift : shift;
    return shift;
}

void CanvasView::dragResize(Point world, const Modifiers& modifiers) {
    const auto* g = drag ? std::get_if<DragCase::Resize>(&*drag) : nullptr;
    Document* d = doc();
    if (!g || !d) return;
    const int k = g->handle;
    const SelFrame& f = g->frame;
    guides.clear();
    Point w = world;
    if (std::abs(f.transform.b) < 1e-9 && std::abs(f.transform.c) < 1e-9) {
        QSet<Uuid> exclude;
        for (auto it = g->items.cbegin(); it != g->items.cend(); ++it)
            exclude.insert(it.key());
        w = snapPoint(w, exclude);
    }
    const Point p = f.transform.inverted().map(w);
    const Point h = f.handleLocal(k);
    const Point a =
        modifiers.option ? Point{f.local.midX(), f.local.midY()} : f.handleLocal((k + 4) % 8);
    double sx = 1, sy = 1;
    if (k != 1 && k != 5 && std::abs(h.x - a.x) > 1e-9) sx = (p.x - a.x) / (h.x - a.x);
    if (k != 3 && k != 7 && std::abs(h.y - a.y) > 1e-9) sy = (p.y - a.y) / (h.y - a.y);
    if (resizeIsProportional(f, k, modifiers.shift)) {
        if (k == 1 || k == 5) {
            sx = std::abs(sy);
        } else if (k == 3 || k == 7) {
            sy = std::abs(sx);
        } else {
            const double m = std::max(std::abs(sx), std::abs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
    }
    sx = floored(sx);
    sy = floored(sy);
    const AffineTransform m = AffineTransform::translation(-a.x, -a.y) *
                              AffineTransform::scale(sx, sy) *
                              AffineTransform::translation(a.x, a.y);
    const AffineTransform worldM = f.transform.inverted() * m * f.transform;
    const bool single = g->items.size() == 1 && f.single;

    const auto resize = [&](Item& next) {
        if (!single) {
            next.apply(worldM);
        } else if (const Kind::Rect* r = next.kind.asRect()) {
            const Rect box = Rect(0, 0, r->w, r->h).applying(m);
            next.kind = Kind::rect(box.width(), box.height(), r->radius);
            next.transform = AffineTransform::translation(box.minX(), box.minY()) * next.transform;
        } else if (const Kind::Ellipse* e = next.kind.asEllipse()) {
            const Rect box = Rect(0, 0, e->w, e->h).applying(m);
            next.kind = Kind::ellipse(box.width(), box.height());
            next.transform = AffineTransform::translation(box.minX(), box.minY()) * next.transform;
        } else {
            next.transform = m * next.transform;
        }
    };

    d->beginGesture();
    // The frame of several items is their united world bounds, unrotated:
    // scaled along the axes as every item is, it is theirs after the step.
    const bool united = !f.single && f.transform.isIdentity() && wholeSelection(g->items);
    if (united) stepBounds_ = f.local.applying(worldM);
    // One walk over the tree for the whole selection.
    d->change(QStringLiteral("Resize"),
              [&](Drawing& drawing) { TreeWalk::editFrom(drawing.items, g->items, resize); });
    if (united) keepSteppedFrame();
    stepBounds_.reset();
}

void CanvasView::keepSteppedFrame() {
    // The frame the redraw shows, kept for the items it is drawn for.
    SelFrame stepped;
    stepped.local = stepBounds_->isNull() ? Rect() : *stepBounds_;
    drawnFrame_ = DrawnFrame{selectedItemsFound(), stepped};
    const int serial = ++boundsAheadSerial_;
    QTimer::singleShot(0, this, [this, serial] { boundsAhead(serial, 0); });
}

void CanvasView::boundsAhead(int serial, qsizetype first) {
    Document* d = doc();
    if (!d || serial != boundsAheadSerial_ || !d->isGestureOpen()) return;
    // Some hundreds per turn of the event loop, well under a millisecond.
    constexpr qsizetype perTurn = 400;
    const QList<Item> items = d->selectedItems();
    const qsizetype end = std::min(items.size(), first + perTurn);
    Geometry& geometry = Geometry::shared();
    for (qsizetype i = first; i < end; ++i)
        geometry.worldBounds(items[i]);
    if (end < items.size())
        QTimer::singleShot(0, this, [this, serial, end] { boundsAhead(serial, end); });
}

// The rotation shown while rotating, in degrees in (-180, 180], positive
// for a turn that looks counter-clockwise on the screen.
QString CanvasView::rotationStatus(double radians) {
    double deg = std::fmod(radians * 180 / -M_PI, 360.0);
    if (deg > 180) deg -= 360;
    if (deg <= -180) deg += 360;
    return QString::asprintf("%.1f", deg) + QChar(0x00B0);
}

void CanvasView::dragRotate(Point w, const Modifiers& modifiers) {
    const auto* g = drag ? std::get_if<DragCase::Rotate>(&*drag) : nullptr;
    Document* d = doc();
    if (!g || !d) return;
    const Point c = g->center;
    const double angle = std::atan2(w.y - c.y, w.x - c.x);
    double delta = angle - g->startAngle;
    if (modifiers.shift) {
        const double step = M_PI / 12;
        delta = std::round((delta + g->startRotation) / step) * step - g->startRotation;
    }
    const AffineTransform t = AffineTransform::translation(-c.x, -c.y) *
                              AffineTransform::rotation(delta) *
                              AffineTransform::translation(c.x, c.y);
    d->beginGesture();
    // The frame of several items is their united world bounds, unrotated:
    // those of the items at the rim of the selection turned as every item
    // is.
    const bool united = g->items.size() > 1 && wholeSelection(g->items);
    if (united) {
        Rect bounds = Rect::null();
        for (Item item : g->rim) {
            item.apply(t);
            bounds = bounds.united(Geometry::shared().worldBounds(item));
        }
        stepBounds_ = bounds;
    }
    d->change(QStringLiteral("Rotate"), [&](Drawing& drawing) {
        TreeWalk::editFrom(drawing.items, g->items, [&](Item& item) { item.apply(t); });
    });
    if (united) keepSteppedFrame();
    stepBounds_.reset();
    if (onStatus) onStatus(rotationStatus(g->startRotation + delta));
}

void CanvasView::dragRadius(Point w) {
    const auto* g = drag ? std::get_if<DragCase::Radius>(&*drag) : nullptr;
    Document* d = doc();
    if (!g || !d) return;
    const Kind::Rect* rect = g->item.kind.asRect();
    if (!rect) return;
    const Rect b = unsignedBox(rect->w, rect->h);
    const Point q = g->item.transform.inverted().map(w);
    const int k = g->handle;
    const bool left = k == 0 || k == 3;
    const bool top = k == 0 || k == 1;
    const double dx = left ? q.x - b.minX() : b.maxX() - q.x;
    const double dy = top ? q.y - b.minY() : b.maxY() - q.y;
    const double r =
        std::max(0.0, std::min(std::min(b.width(), b.height()) * 0.5, (dx + dy) * 0.5));
    const Kind kind = Kind::rect(rect->w, rect->h, r);
    d->beginGesture();
    d->change(QStringLiteral("Corner Radius"), [&](Drawing& drawing) {
        drawing.update(g->item.id, [&](Item& item) { item.kind = kind; });
    });
    if (onStatus) {
        const Unit unit = d->drawing.unit;
        onStatus(QStringLiteral("Corner radius ") + unitFormat(r, unit) + QLatin1Char(' ') +
                 unitRawValue(unit));
    }
}

QList<Point> CanvasView::radiusHandles() const {
    const Document* d = doc();
    if (!d || !mode.isNormal() || tool_ != Tool::select || d->selection().size() != 1) return {};
    const std::optional<Item> item = d->drawing.find(d->selection().first());
    if (!item || item->locked) return {};
    const Kind::Rect* rect = item->kind.asRect();
    if (!rect) return {};
    const Rect b = unsignedBox(rect->w, rect->h);
    const double shorter = std::min(b.width(), b.height());
    if (shorter * zoom() < 48) return {};
    const double inset = std::min(std::max(rect->radius, 12 / zoom()), shorter * 0.5);
    const Point corners[4] = {{b.minX() + inset, b.minY() + inset},
                              {b.maxX() - inset, b.minY() + inset},
                              {b.maxX() - inset, b.maxY() - inset},
                              {b.minX() + inset, b.maxY() - inset}};
    QList<Point> out;
    for (const Point& c : corners) {
        const Point wp = item->transform.map(c);
        out.append(toView(wp));
    }
    return out;
}

std::optional<int> CanvasView::radiusHandleAt(Point view) const {
    const QList<Point> handles = radiusHandles();
    for (int i = 0; i < handles.size(); ++i)
        if (std::hypot(handles[i].x - view.x, handles[i].y - view.y) <= 6) return i;
    return std::nullopt;
}

} // namespace kestrova
