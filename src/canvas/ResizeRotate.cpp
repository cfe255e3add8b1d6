// Resizing by the frame handles, rotating by the ring outside the corners
// and setting a rectangle's corner radius by its four dots. Every step
// starts again from the items as they were at the press.

#include "canvas/CanvasView.h"

#include "document/Document.h"
#include "document/TreeWalk.h"

#include <QSettings>

#include <cmath>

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

} // namespace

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
    if (united) {
        // The frame the redraw shows, kept for the items it is drawn for.
        SelFrame stepped;
        stepped.local = stepBounds_->isNull() ? Rect() : *stepBounds_;
        drawnFrame_ = DrawnFrame{selectedItemsFound(), stepped};
    }
    stepBounds_.reset();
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
    d->change(QStringLiteral("Rotate"), [&](Drawing& drawing) {
        TreeWalk::editFrom(drawing.items, g->items, [&](Item& item) { item.apply(t); });
    });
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
