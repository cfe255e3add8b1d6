#include "canvas/CanvasView.h"

#include "document/Document.h"
#include "pathops/Geometry.h"

#include <algorithm>
#include <cmath>

namespace kestrova {

namespace {

ScreenInfoProvider& screenProvider() {
    static ScreenInfoProvider provider = primaryScreenInfo;
    return provider;
}

} // namespace

AffineTransform CanvasView::worldToView() const {
    return {zoom, 0, 0, zoom, origin.x, origin.y};
}

Point CanvasView::toView(Point world) const {
    return origin + world * zoom;
}

Point CanvasView::toWorld(Point view) const {
    return (view - origin) / zoom;
}

Rect CanvasView::visibleWorld() const {
    return {(0 - origin.x) / zoom, (0 - origin.y) / zoom, width() / zoom, height() / zoom};
}

void CanvasView::setZoom(double z, Point p) {
    // Written so that NaN ends at the upper limit, as a failed comparison
    // takes the first branch.
    if (!(z < maxZoom)) z = maxZoom;
    if (!(z > minZoom)) z = minZoom;
    const Point world = (p - origin) / zoom;
    origin = p - world * z;
    zoom = z;
    update();
    if (onZoomChange) onZoomChange(zoom / realScale());
    updateCursor();
}

void CanvasView::zoomToFit(const Rect& r) {
    if (r.isNull() || !(r.size.width >= 0) || !(width() > 0)) return;
    const Rect box = r.standardized();
    // The part of the canvas above the covered strip.
    const double h = height() - coveredBottom_;
    double z = std::min((h - 128) / std::max(1.0, box.height()),
                        (width() - 128) / std::max(1.0, box.width()));
    z = std::max(std::min(z, maxFitZoom), minZoom);
    zoom = z;
    origin = {width() / 2.0 - z * box.midX(), h / 2.0 - z * box.midY()};
    update();
    if (onZoomChange) onZoomChange(zoom / realScale());
}

void CanvasView::fitAll() {
    Document* d = doc();
    if (!d) return;
    Geometry& geometry = Geometry::shared();
    Rect all = Rect::null();
    for (const Item& item : d->drawing.items)
        if (!item.hidden) all = all.united(geometry.worldBounds(item));
    for (const Board& board : d->drawing.boards)
        all = all.united(board.rect);
    zoomToFit(all.isNull() ? Rect(0, 0, 612, 792) : all);
}

void CanvasView::fitSelection() {
    Document* d = doc();
    if (!d) return;
    Geometry& geometry = Geometry::shared();
    Rect all = Rect::null();
    for (const Uuid& id : d->selection())
        if (const std::optional<Item> item = d->drawing.find(id))
            all = all.united(geometry.worldBounds(*item));
    if (all.isNull())
        fitAll();
    else
        zoomToFit(all);
}

void CanvasView::fitSheet() {
    Document* d = doc();
    if (!d) return;
    if (const Board* board = d->board()) {
        zoomToFit(board->rect);
        return;
    }
    Rect all = Rect::null();
    for (const Board& board : d->drawing.boards)
        all = all.united(board.rect);
    if (all.isNull())
        fitAll();
    else
        zoomToFit(all);
}

double CanvasView::realScale() {
    if (!realScale_) {
        const ScreenInfoProvider& provider = screenProvider();
        realScale_ = realScaleFor(provider ? provider() : std::nullopt);
    }
    return *realScale_;
}

void CanvasView::setScreenInfoProvider(ScreenInfoProvider provider) {
    screenProvider() = provider ? std::move(provider) : ScreenInfoProvider(primaryScreenInfo);
}

void CanvasView::scrollWheel(Point pos, Point delta, bool precise, bool zoomKey, bool shift) {
    if (zoomKey) {
        const double d = precise ? delta.y : 8 * delta.y;
        setZoom(zoom * std::exp(0.01 * d), pos);
        return;
    }
    Point step = precise ? delta : delta * 10;
    // A plain mouse wheel scrolls sideways with Shift.
    if (shift && delta.x == 0) step = {step.y, 0};
    origin += step;
    update();
}

void CanvasView::magnify(Point pos, double magnification) {
    setZoom(zoom * (1 + magnification), pos);
}

} // namespace kestrova
