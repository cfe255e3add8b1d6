/*
 * Keeps the canvas's zoom and origin and maps between world and view points through a Viewport of
 * density 1. Wheel and pinch steps reach setZoom(), which holds the point under the pointer still,
 * while the fit commands unite bounds and hand them to zoomToFit(). Changes end in setOrigin() or
 * setViewport(), which store the state and ask for a repaint.
 */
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

Viewport CanvasView::viewport(double density) const {
    return Viewport{zoom_, origin_, density, size()};
}

void CanvasView::setOrigin(Point origin) {
    origin_ = origin;
    update();
}

void CanvasView::setViewport(double zoom, Point origin) {
    zoom_ = zoom;
    origin_ = origin;
    update();
}

AffineTransform CanvasView::worldToView() const {
    return viewport(1).worldToView();
}

Point CanvasView::toView(Point world) const {
    return viewport(1).toView(world);
}

Point CanvasView::toWorld(Point view) const {
    return viewport(1).toWorld(view);
}

Rect CanvasView::visibleWorld() const {
    return viewport(1).visibleWorld();
}

// The world point under p is read with the old zoom and origin, then the origin is chosen so that
// it lands on p again. From zoom 1 and origin (0, 0), zooming to 2 at (100, 50) gives origin
// (-100, -50).
void CanvasView::setZoom(double z, Point p) {
    // Written so that NaN ends at the upper limit, as a failed comparison
    // takes the first branch.
    if (!(z < maxZoom)) z = maxZoom;
    if (!(z > minZoom)) z = minZoom;
    const Point world = toWorld(p);
    setViewport(z, p - world * z);
    if (onZoomChange) onZoomChange(zoom_ / realScale());
    updateCursor();
}

void CanvasView::zoomToFit(const Rect& r) {
    // The negated comparisons also turn away a NaN width.
    if (r.isNull() || !(r.size.width >= 0) || !(width() > 0)) return;
    const Rect box = r.standardized();
    // The part of the canvas above the covered strip.
    const double h = height() - coveredBottom_;
    // Leaves 64 view points free on each side; the floor of 1 keeps a line or a single point from
    // dividing by zero. A 612 × 792 box in 1000 × 800 free points gets min(672 / 792, 872 / 612),
    // about 0.85.
    double z = std::min((h - 128) / std::max(1.0, box.height()),
                        (width() - 128) / std::max(1.0, box.width()));
    z = std::max(std::min(z, maxFitZoom), minZoom);
    setViewport(z, {width() / 2.0 - z * box.midX(), h / 2.0 - z * box.midY()});
    if (onZoomChange) onZoomChange(zoom_ / realScale());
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

// Ids that the drawing lacks are skipped; with no bounds left, everything is fitted.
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
    // The provider is asked only while no scale is stored, so a provider set later does not alter
    // a stored one.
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
        // The exponential makes opposite deltas cancel out: 10 precise units multiply the zoom by
        // about 1.105, and -10 divide by the same.
        setZoom(zoom_ * std::exp(0.01 * d), pos);
        return;
    }
    Point step = precise ? delta : delta * 10;
    // A plain mouse wheel scrolls sideways with Shift.
    if (shift && delta.x == 0) step = {step.y, 0};
    setOrigin(origin_ + step);
}

void CanvasView::magnify(Point pos, double magnification) {
    setZoom(zoom_ * (1 + magnification), pos);
}

} // namespace kestrova
