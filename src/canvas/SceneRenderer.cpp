// The redraw: items reach the screen through bitmaps kept between redraws,
// because the canvas is redrawn on every pointer event of a drag and every
// zoom step. The scene bitmap holds every item at the viewport it was
// rendered for; it is rendered again when the items change (the scene
// version), when the canvas's size or pixel density changes, and 0.12 s
// after zooming or panning stops, being shown scaled until then (with the
// background and sheet it was composed with, as one copy). After a
// pan that render keeps the pixels the old bitmap holds and draws only
// the strips the pan uncovered; after a zoom it comes in pieces over
// several redraws (SceneSettle.cpp). During a
// drag, two bitmaps hold the items below and above the moving ones, which
// are drawn live between them, or in a move from bitmaps of their own
// (DragFrame.cpp).

#include "canvas/CanvasView.h"
#include "canvas/ImageMemory.h"
#include "canvas/MemoryAhead.h"
#include "canvas/SceneReuse.h"
#include "canvas/ThreadClock.h"

#include "ui/Theme.h"

#include "document/Document.h"
#include "render/Bands.h"
#include "render/Srgb.h"

#include <QPainter>
#include <QRegion>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>
#include <variant>

namespace kestrova {

namespace {

// Draws a bitmap of the whole canvas at its own resolution; with equal
// pixel densities this is a plain copy.
void copyBitmap(QPainter& painter, const QImage& image) {
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QPointF(0, 0), image);
    painter.restore();
}

// Pixels per view point of what a painter draws on: the device's pixel
// density times the scale the painter adds; 0 when that is no usable number.
double paintScale(const QPainter& painter) {
    const QPaintDevice* device = painter.device();
    const double s = std::sqrt(std::abs(painter.worldTransform().determinant())) *
                     (device ? device->devicePixelRatioF() : 1.0);
    return std::isfinite(s) && s > 0 ? s : 0;
}

// Whether the settle after a zoom draws its pieces into a bitmap of its
// own while `scene`, of another zoom, shows scaled.
bool settlesInPieces(const std::optional<SceneBitmap>& scene, double zoom) {
    return scene && scene->view.zoom != zoom;
}

} // namespace

double CanvasView::backingScale() const {
    if (drawBacking_ > 0) return drawBacking_;
    const QWidget* top = window();
    if (top && top->windowHandle()) return devicePixelRatioF();
    return 2;
}

void CanvasView::invalidateScene() {
    ++cache_.version;
    update();
}

void CanvasView::scheduleSettle() {
    settleWaiting_ = false;
    settleTimer_.start();
}

void CanvasView::settleWhenReady() {
    // A bitmap as large as the canvas, on memory fresh from the system,
    // takes longer than a frame to touch for the first time: the settle
    // waits until memory for it is touched on another thread. Once one
    // settle has run, the picture it replaced leaves its memory for the
    // next.
    if (isVisible() && settlesInPieces(cache_.scene, zoom_)) {
        const QSize pixels = viewport(devicePixelRatioF()).pixels();
        // Settled either way once the worker is done: without memory the
        // settle finds what it can.
        if (!imageMemoryReady(pixels, this, [this](bool) {
                if (std::exchange(settleWaiting_, false)) settle();
            })) {
            settleWaiting_ = true;
            return;
        }
    }
    settle();
}

void CanvasView::settle() {
    settleTimer_.stop();
    settleWaiting_ = false;
    if (cache_.scene) cache_.settledFrom = std::move(cache_.scene);
    cache_.scene.reset();
    // The redraw that would start pieces paints what the window shows.
    if (startPiecesWithoutRedraw()) return;
    update();
}

QImage CanvasView::renderLayer(const QList<Item>& items, double backing) {
    const int pw = int(width() * backing);
    const int ph = int(height() * backing);
    if (pw <= 0 || ph <= 0) return {};
    QImage image = reusedImage(QSize(pw, ph));
    if (image.isNull()) return {};
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(backing);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(worldToView().toQTransform());
    drawVisible = visibleWorld();
    drawItemsInto(painter, items, viewport(backing));
    drawVisible.reset();
    painter.end();
    ++renderCount_;
    renderedPixels_ += qint64(pw) * ph;
    return image;
}

bool CanvasView::cacheableDrag() const {
    if (mode.isText()) return true;
    if (!drag) return false;
    return std::visit(
        [&](const auto& gesture) {
            using G = std::decay_t<decltype(gesture)>;
            // The pen's handle drags from the press; these once past the
            // threshold; pans, marquees and artboard sizing draw live.
            if constexpr (std::is_same_v<G, DragCase::PenHandle>)
                return true;
            else if constexpr (std::is_same_v<G, DragCase::Move> ||
                               std::is_same_v<G, DragCase::Resize> ||
                               std::is_same_v<G, DragCase::Rotate> ||
                               std::is_same_v<G, DragCase::Radius> ||
                               std::is_same_v<G, DragCase::BoardMove> ||
                               std::is_same_v<G, DragCase::Create> ||
                               std::is_same_v<G, DragCase::Nodes> ||
                               std::is_same_v<G, DragCase::Handle>)
                return dragStarted;
            else
                return false;
        },
        *drag);
}

QSet<Uuid> CanvasView::movingItems() const {
    Document* d = doc();
    if (!d) return {};
    const Drawing& drawing = d->drawing;
    // The top-level items that are selected or hold a selected item.
    QSet<Uuid> movingSet;
    if (const QList<Uuid>& selection = d->selection(); !selection.isEmpty()) {
        const QSet<Uuid> selected(selection.begin(), selection.end());
        const QSet<Uuid> holding = drawing.groupsHolding(selection);
        for (const Item& item : drawing.items)
            if (selected.contains(item.id) || holding.contains(item.id)) movingSet.insert(item.id);
    }
    if (drag)
        if (const auto* boardMove = std::get_if<DragCase::BoardMove>(&*drag))
            movingSet = QSet<Uuid>(boardMove->items.keyBegin(), boardMove->items.keyEnd());
    if (penID) movingSet.insert(*penID);
    return movingSet;
}

std::optional<CanvasView::DragLayers> CanvasView::dragLayers() {
    Document* d = doc();
    if (!cacheableDrag() || !d) {
        cache_.dragLayers.reset();
        dropMoveBitmaps();
        return std::nullopt;
    }
    const Drawing& drawing = d->drawing;
    const QSet<Uuid> movingSet = movingItems();
    if (movingSet.isEmpty()) return std::nullopt;

    // The layers serve while the viewport, the moving set (compared as a
    // set: thousands of ids written out on every frame cost more than the
    // frame's other work) and the items that stay put, in their order, are
    // the same; the moving items are drawn live over them.
    const Viewport view = viewport();
    std::optional<DragLayers>& kept = cache_.dragLayers;
    bool same = kept && kept->view == view && kept->movingIDs == movingSet;
    qsizetype staying = 0;
    qsizetype below = -1; // the staying items under the first moving one
    for (const Item& item : drawing.items) {
        if (movingSet.contains(item.id)) {
            if (below < 0) below = staying;
            continue;
        }
        same = same && staying < kept->staying.size() && kept->staying[staying] == item;
        ++staying;
    }
    if (below < 0) return std::nullopt;
    // When every item moves (Select All) they are the drawing's own list,
    // shared rather than copied on every step.
    QList<Item> moving;
    if (staying == 0) {
        moving = drawing.items;
    } else {
        moving.reserve(drawing.items.size() - staying);
        for (const Item& item : drawing.items)
            if (movingSet.contains(item.id)) moving.append(item);
    }
    same = same && staying == kept->staying.size() && below == kept->belowCount;
    if (!same) {
        kept.reset();
        DragLayers layers;
        for (const Item& item : drawing.items)
            if (!movingSet.contains(item.id)) layers.staying.append(item);
        // A layer without items is no bitmap: when every item moves (Select
        // All) the first frame makes no canvas-sized bitmap of nothing.
        const auto layer = [&](const QList<Item>& items) {
            return items.isEmpty() ? QImage() : renderLayer(items, view.density);
        };
        layers.below = layer(layers.staying.mid(0, below));
        layers.above = layer(layers.staying.mid(below));
        if ((below > 0 && layers.below.isNull()) || (staying > below && layers.above.isNull()))
            return std::nullopt;
        layers.movingIDs = movingSet;
        layers.view = view;
        layers.belowCount = below;
        kept = std::move(layers);
    }
    DragLayers layers = *kept;
    layers.moving = std::move(moving);
    return layers;
}

QColor CanvasView::backgroundColor() const {
    const Document* d = doc();
    return d && d->drawing.canvasColor ? srgb(*d->drawing.canvasColor) : Theme::canvas().resolve();
}

void CanvasView::paintBackdrop(QPainter& painter, const QRectF& area) {
    painter.fillRect(area, backgroundColor());
    painter.save();
    painter.setTransform(worldToView().toQTransform(), true);
    drawSheet(painter);
    painter.restore();
}

SheetKey CanvasView::sheetKeyWith(qint64 scene) const {
    const Drawing& drawing = doc()->drawing;
    return SheetKey{scene,        drawing.boards,     drawing.showGrid, drawing.gridSize,
                    drawing.unit, drawing.canvasColor};
}

void CanvasView::draw(QPainter& painter, const QRectF& dirty) {
    Document* d = doc();
    if (!d || !painter.isActive()) return;
    // The bitmaps are made at the resolution of the target: the window's
    // pixel density on screen, or the scale of an offscreen bitmap.
    struct BackingScope {
        double& slot;
        ~BackingScope() { slot = 0; }
    } scope{drawBacking_};
    // The release of a move asks this redraw only for its scene.
    struct ReleaseScope {
        bool& released;
        ~ReleaseScope() { released = false; }
    } release{moveReleased_};
    drawBacking_ = paintScale(painter);
    const bool liveReleased = std::exchange(liveReleased_, false);
    movedBy_.reset(); // set again when a move frame is drawn from bitmaps
    liveFramePaintedNow_ = false;
    outlinesDeferred_ = false;
    sceneComposedNow_ = false;
    const QColor background = backgroundColor();
    painter.setRenderHint(QPainter::Antialiasing);
    const QTransform toView = worldToView().toQTransform();

    // The background and the sheet, drawn live on every redraw.
    auto backdrop = [&](QPainter& p, const QRectF& area) { paintBackdrop(p, area); };

    const double backing = backingScale();
    const Viewport view = viewport(backing);
    const QSizeF size(width(), height());
    std::optional<ComposedSheet>& composed = cache_.composed;
    std::optional<SceneBitmap>& scene = cache_.scene;
    std::optional<ScenePieces>& pieces = cache_.pieces;

    // The background, the sheet and a bitmap of items as one opaque
    // picture, made again when any of them changed; none when the
    // background lets the window through or the picture cannot be made.
    // Redraws that change neither the items under it, the viewport nor the
    // sheet (hover, selection, drag steps) copy it.
    auto sheetKey = [&](qint64 scene) { return sheetKeyWith(scene); };
    auto composedWith = [&](const QImage& layer) -> const QImage* {
        if (background.alpha() != 255) return nullptr;
        // A null layer (no items) leaves the background and sheet alone, at
        // the canvas's size in pixels.
        const QSize pixels = layer.isNull() ? view.pixels() : layer.size();
        const SheetKey key = sheetKey(layer.cacheKey());
        if (composed && composed->key == key && composed->view == view &&
            composed->image.size() == pixels)
            return &composed->image;
        // A scene whose pixels moved in part from the one composed (a
        // nudge): so do the picture's, in its own memory, where the sheet
        // under them is one colour; where it is not, and where they come
        // from past the canvas, the picture is made again.
        if (const std::optional<SceneChange> change = std::exchange(sceneChange_, std::nullopt);
            change && change->to == layer.cacheKey() && composed &&
            composed->key == sheetKey(change->from) && composed->view == view &&
            composed->image.size() == pixels && composed->image.isDetached() &&
            composed->image.depth() == 32) {
            const int reach = std::max(std::abs(change->shift.x()), std::abs(change->shift.y()));
            if (const std::optional<QList<QRect>> edges = sheetEdges(view, reach)) {
                QImage& image = composed->image;
                movePixels(image, change->shift, change->pixels);
                QList<QRect> parts = uncoveredBy(change->shift, pixels);
                parts.append(*edges);
                QPainter p(&image);
                p.setRenderHint(QPainter::Antialiasing);
                for (const QRect& part : std::as_const(parts)) {
                    const QRect changed = part & change->pixels;
                    if (changed.isEmpty()) continue;
                    // Mapped to device pixels, the clip is whole pixels.
                    p.save();
                    p.scale(1 / backing, 1 / backing);
                    p.setClipRect(changed);
                    p.resetTransform();
                    backdrop(p, QRectF(QPointF(0, 0), size));
                    copyBitmap(p, layer);
                    p.restore();
                }
                p.end();
                composed->key = key;
                ++composedMoves_;
                return &composed->image;
            }
        }
        // The last picture's memory is taken when it has the size (no
        // fresh allocation per render) and all its pixels are painted over,
        // unless it shows the background and the sheet alone in this view
        // (the picture under a drag of every item): it holds what the
        // backdrop paints already, and only the items are laid over it.
        QImage image;
        bool backdropHeld = false;
        if (composed && composed->image.size() == pixels) {
            backdropHeld = composed->key == sheetKey(0) && composed->view == view;
            image = std::move(composed->image);
        }
        composed.reset();
        if (image.isNull() || !image.isDetached()) {
            image = reusedImage(pixels);
            backdropHeld = false;
        }
        if (image.isNull()) return nullptr;
        image.setDevicePixelRatio(backing);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        if (!backdropHeld) backdrop(p, QRectF(QPointF(0, 0), size));
        // The bitmap of the items, of the picture's pixels, is laid over
        // them in bands of rows on several threads, each pixel over its
        // own as one copy lays it.
        const bool banded = !layer.isNull() && layer.size() == pixels &&
                            layer.format() == image.format() &&
                            image.format() == QImage::Format_ARGB32_Premultiplied;
        if (!banded) copyBitmap(p, layer);
        p.end();
        if (banded) {
            paintInBands(image, [&](QPainter& band, const QRect& rows) {
                band.drawImage(rows, layer, rows);
            });
        }
        composed = ComposedSheet{key, image, view};
        sceneComposedNow_ = true;
        return &composed->image;
    };
    auto drawOpaque = [&](const QImage& image) {
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPointF(0, 0), image);
        painter.restore();
    };

    // A move of whole items: from the moving items' own bitmaps.
    if (background.alpha() == 255 && drawMoveFrame(painter, sheetKey(0))) {
        cache_.dragLayers.reset();
        drawOverlays(painter);
        return;
    }
    if (std::optional<DragLayers> layers = dragLayers()) {
        if (const QImage* base = composedWith(layers->below)) {
            if (drawLiveFrameOffThread(painter, *base, *layers)) return;
            if (drawLiveFrame(painter, *base, *layers)) {
                drawOverlays(painter);
                return;
            }
            drawOpaque(*base);
        } else {
            backdrop(painter, dirty);
            copyBitmap(painter, layers->below);
        }
        painter.save();
        painter.setTransform(toView, true);
        for (const Item& item : layers->moving)
            drawItem(painter, item);
        painter.restore();
        copyBitmap(painter, layers->above);
        drawOverlays(painter);
        return;
    }

    // A settle render in pieces for another viewport or other items is
    // dropped; what it replaced is shown scaled again.
    if (pieces && !(pieces->scene.version == cache_.version && pieces->scene.view == view)) {
        scene = std::move(pieces->from);
        pieces.reset();
    }
    // A picture of another viewport, shown scaled and shifted: the composed
    // picture made from it as one opaque copy, with the background and the
    // sheet drawn live only in the margins it leaves; without one, the
    // items over the live background.
    auto drawScaled = [&](const SceneBitmap& from) {
        const double s = view.zoom / from.view.zoom;
        const QPointF shift(view.origin.x - from.view.origin.x * s,
                            view.origin.y - from.view.origin.y * s);
        const bool whole = background.alpha() == 255 && composed &&
                           composed->key == sheetKey(from.image.cacheKey());
        if (whole) {
            const QRectF covered(shift, size * s);
            const QRect inner(
                QPoint(int(std::ceil(covered.left())) + 1, int(std::ceil(covered.top())) + 1),
                QPoint(int(std::floor(covered.right())) - 2,
                       int(std::floor(covered.bottom())) - 2));
            const QRegion margins = QRegion(rect()) - QRegion(inner);
            if (!margins.isEmpty()) {
                painter.save();
                painter.setClipRegion(margins);
                backdrop(painter, rect());
                painter.restore();
            }
        } else {
            composed.reset();
            backdrop(painter, dirty);
        }
        painter.save();
        painter.translate(shift);
        painter.scale(s, s);
        if (whole) painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QPointF(0, 0), whole ? composed->image : from.image);
        painter.restore();
    };

    // A scene bitmap of the same items, canvas and density serves, scaled
    // and shifted when the zoom or the origin differ.
    const bool usable = scene && scene->version == cache_.version &&
                        scene->view.size == view.size && scene->view.density == backing;
    const bool exact = usable && scene->view == view;
    if (exact) {
        queueAhead();
        if (const QImage* base = composedWith(scene->image)) {
            drawOpaque(*base);
            drawOverlays(painter);
            return;
        }
    } else if (usable) {
        // Until the settle timer renders again; the memory of the bitmap a
        // zoom's settle draws into is touched meanwhile on another thread.
        drawScaled(*scene);
        scheduleSettle();
        if (isVisible() && settlesInPieces(scene, view.zoom))
            imageMemoryReady(view.pixels(), this, [](bool) {});
        drawOverlays(painter);
        return;
    }
    QImage image;
    if (!exact) {
        if (drawReleasedLiveFrame(painter, view, liveReleased)) return;
        // After a drag of every item, its last frame's layer; else the
        // redraw that starts a render in pieces shows the old picture
        // scaled as well: on a shown canvas it leaves the first piece to
        // the queue, elsewhere (an offscreen render) it draws a short one.
        image = sceneFromLiveFrame(view);
        const bool starting = !pieces;
        if (image.isNull() && starting) image = renderScene(backing);
        if (image.isNull() && pieces) {
            // After a nudge the moved items show already: a queued piece
            // that has just spent this turn's budget leaves the next one
            // to the queue.
            const bool justDrawn = isVisible() && pieces->from.interim && pieceEndNs_ > 0 &&
                                   threadCpuNs() - pieceEndNs_ < qint64(settlePieceMs * 1e6);
            if (!(starting && isVisible()) && !justDrawn && drawPiece(starting ? 0.5 : 1)) {
                image = pieces->scene.image;
                pieces.reset();
            } else {
                // The next pieces after the events waiting now, without
                // a redraw (or at the next redraw, whichever comes first).
                drawScaled(pieces->from);
                queuePiece();
                drawOverlays(painter);
                return;
            }
        }
        if (!image.isNull()) {
            scene = SceneBitmap{image, cache_.version, view};
            queueAhead();
            if (const QImage* base = composedWith(image)) {
                drawOpaque(*base);
                drawOverlays(painter);
                return;
            }
        }
    }
    composed.reset();
    backdrop(painter, dirty);
    if (exact)
        copyBitmap(painter, scene->image);
    else if (!image.isNull())
        copyBitmap(painter, image);
    drawOverlays(painter);
}

} // namespace kestrova
