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

#include "ui/Theme.h"

#include "document/Document.h"
#include "render/Srgb.h"

#include <QPainter>
#include <QRegion>
#include <QStringList>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace kestrova {

namespace {

// The window thread's CPU clock, in ns.
qint64 threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Draws a bitmap of the whole canvas at its own resolution; with equal
// pixel densities this is a plain copy.
void copyBitmap(QPainter& painter, const QImage& image) {
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QPointF(0, 0), image);
    painter.restore();
}

QString number(double v) {
    return QString::number(v, 'g', 17);
}

// Pixels per view point of what a painter draws on: the device's pixel
// density times the scale the painter adds; 0 when that is no usable number.
double paintScale(const QPainter& painter) {
    const QPaintDevice* device = painter.device();
    const double s = std::sqrt(std::abs(painter.worldTransform().determinant())) *
                     (device ? device->devicePixelRatioF() : 1.0);
    return std::isfinite(s) && s > 0 ? s : 0;
}

} // namespace

double CanvasView::backingScale() const {
    if (drawBacking_ > 0) return drawBacking_;
    const QWidget* top = window();
    if (top && top->windowHandle()) return devicePixelRatioF();
    return 2;
}

void CanvasView::invalidateScene() {
    ++version_;
    update();
}

void CanvasView::scheduleSettle() {
    settleTimer_.start();
}

void CanvasView::settle() {
    settleTimer_.stop();
    if (scene_) settledFrom_ = std::move(scene_);
    scene_.reset();
    update();
}

QImage CanvasView::renderLayer(const QList<Item>& items, double backing) {
    const int pw = int(width() * backing);
    const int ph = int(height() * backing);
    if (pw <= 0 || ph <= 0) return {};
    QImage image(pw, ph, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(backing);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(worldToView().toQTransform());
    drawVisible = visibleWorld();
    drawItemsInto(painter, items, backing, image.size());
    drawVisible.reset();
    painter.end();
    ++renderCount_;
    renderedPixels_ += qint64(pw) * ph;
    return image;
}

bool CanvasView::cacheableDrag() const {
    if (mode.isText()) return true;
    if (!drag) return false;
    switch (drag->index()) {
    case 10: // penHandle
        return true;
    case 2:  // move
    case 3:  // resize
    case 4:  // rotate
    case 5:  // radius
    case 6:  // boardMove
    case 9:  // create
    case 11: // nodes
    case 12: // handle
        return dragStarted;
    default: // pan, marquee, boardResize, boardCreate, nodeMarquee, textSelect
        return false;
    }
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
        dragCache_.reset();
        dropMoveBitmaps();
        return std::nullopt;
    }
    const Drawing& drawing = d->drawing;
    const QSet<Uuid> movingSet = movingItems();
    if (movingSet.isEmpty()) return std::nullopt;

    const double backing = backingScale();
    // The viewport in the key; the moving set, compared as a set, beside
    // it (thousands of ids written out on every frame cost more than the
    // frame's other work).
    const QString key = QStringList{number(zoom),    number(origin.x), number(origin.y),
                                    number(width()), number(height()), number(backing)}
                            .join(QLatin1Char('|'));

    auto withMoving = [&](DragLayers layers) {
        for (const Item& item : drawing.items)
            if (layers.movingIDs.contains(item.id)) layers.moving.append(item);
        return layers;
    };
    if (dragCache_ && dragCache_->key == key && dragCache_->movingIDs == movingSet)
        return withMoving(*dragCache_);

    const auto first = std::find_if(drawing.items.begin(), drawing.items.end(),
                                    [&](const Item& item) { return movingSet.contains(item.id); });
    if (first == drawing.items.end()) return std::nullopt;
    const QList<Item> below(drawing.items.begin(), first);
    QList<Item> above;
    for (auto it = first; it != drawing.items.end(); ++it)
        if (!movingSet.contains(it->id)) above.append(*it);
    DragLayers layers;
    layers.below = renderLayer(below, backing);
    layers.above = renderLayer(above, backing);
    if (layers.below.isNull() || layers.above.isNull()) return std::nullopt;
    layers.movingIDs = movingSet;
    layers.key = key;
    dragCache_ = layers;
    return withMoving(std::move(layers));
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
    drawBacking_ = paintScale(painter);
    movedBy_.reset(); // set again when a move frame is drawn from bitmaps
    const Drawing& drawing = d->drawing;
    const QColor background =
        drawing.canvasColor ? srgb(*drawing.canvasColor) : Theme::canvas().resolve();
    painter.setRenderHint(QPainter::Antialiasing);
    const QTransform toView = worldToView().toQTransform();

    // The background and the sheet, drawn live on every redraw.
    auto backdrop = [&](QPainter& p, const QRectF& area) {
        p.fillRect(area, background);
        p.save();
        p.setTransform(toView, true);
        drawSheet(p);
        p.restore();
    };

    const double backing = backingScale();
    const QSizeF size(width(), height());

    // The background, the sheet and a bitmap of items as one opaque
    // picture, made again when any of them changed; none when the
    // background lets the window through or the picture cannot be made.
    // Redraws that change neither the items under it, the viewport nor the
    // sheet (hover, selection, drag steps) copy it.
    auto sheetKey = [&](qint64 scene) {
        return SheetKey{scene,
                        drawing.boards,
                        drawing.showGrid,
                        drawing.gridSize,
                        drawing.unit,
                        background.rgba(),
                        Theme::gridMinor().resolve().rgba(),
                        Theme::gridMajor().resolve().rgba()};
    };
    auto composedWith = [&](const QImage& layer) -> const QImage* {
        if (background.alpha() != 255) return nullptr;
        const SheetKey key = sheetKey(layer.cacheKey());
        if (composed_ && composed_->key == key) return &composed_->image;
        // The last picture's pixels are all painted over: its memory is
        // taken when it has the size (no fresh allocation per render).
        QImage image;
        if (composed_ && composed_->image.size() == layer.size())
            image = std::move(composed_->image);
        composed_.reset();
        if (image.isNull() || !image.isDetached())
            image = QImage(layer.size(), QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) return nullptr;
        image.setDevicePixelRatio(backing);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        backdrop(p, QRectF(QPointF(0, 0), size));
        copyBitmap(p, layer);
        p.end();
        composed_ = Composed{key, image};
        return &composed_->image;
    };
    auto drawOpaque = [&](const QImage& image) {
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPointF(0, 0), image);
        painter.restore();
    };

    // A move of whole items: from the moving items' own bitmaps.
    if (background.alpha() == 255 && drawMoveFrame(painter, sheetKey(0), backdrop)) {
        dragCache_.reset();
        drawOverlays(painter);
        return;
    }
    if (std::optional<DragLayers> layers = dragLayers()) {
        if (const QImage* base = composedWith(layers->below)) {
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
    if (pieces_ && !(pieces_->scene.version == version_ && pieces_->scene.zoom == zoom &&
                     pieces_->scene.origin == origin && pieces_->scene.size == size &&
                     pieces_->scene.backing == backing)) {
        scene_ = std::move(pieces_->from);
        pieces_.reset();
    }
    // A picture of another viewport, shown scaled and shifted: the composed
    // picture made from it as one opaque copy, with the background and the
    // sheet drawn live only in the margins it leaves; without one, the
    // items over the live background.
    auto drawScaled = [&](const SceneCache& from) {
        const double s = zoom / from.zoom;
        const QPointF shift(origin.x - from.origin.x * s, origin.y - from.origin.y * s);
        const bool whole = background.alpha() == 255 && composed_ &&
                           composed_->key == sheetKey(from.image.cacheKey());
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
            composed_.reset();
            backdrop(painter, dirty);
        }
        painter.save();
        painter.translate(shift);
        painter.scale(s, s);
        if (whole) painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QPointF(0, 0), whole ? composed_->image : from.image);
        painter.restore();
    };

    const bool usable =
        scene_ && scene_->version == version_ && scene_->size == size && scene_->backing == backing;
    const bool exact = usable && scene_->zoom == zoom && scene_->origin == origin;
    if (exact) {
        if (const QImage* base = composedWith(scene_->image)) {
            drawOpaque(*base);
            drawOverlays(painter);
            return;
        }
    } else if (usable) {
        // Until the settle timer renders again.
        drawScaled(*scene_);
        scheduleSettle();
        drawOverlays(painter);
        return;
    }
    QImage image;
    if (!exact) {
        // The redraw that starts a render in pieces shows the old picture
        // scaled as well: on a shown canvas it leaves the first piece to
        // the queue, elsewhere (an offscreen render) it draws a short one.
        const bool starting = !pieces_;
        image = starting ? renderScene(backing) : QImage();
        if (pieces_) {
            // After a nudge the moved items show already: a queued piece
            // that has just spent this turn's budget leaves the next one
            // to the queue.
            const bool justDrawn = isVisible() && pieces_->from.interim && pieceEndNs_ > 0 &&
                                   threadCpuNs() - pieceEndNs_ < qint64(settlePieceMs * 1e6);
            if (!(starting && isVisible()) && !justDrawn && drawPiece(starting ? 0.5 : 1)) {
                image = pieces_->scene.image;
                pieces_.reset();
            } else {
                // The next pieces after the events waiting now, without
                // a redraw (or at the next redraw, whichever comes first).
                drawScaled(pieces_->from);
                queuePiece();
                drawOverlays(painter);
                return;
            }
        }
        if (!image.isNull()) {
            scene_ = SceneCache{image, version_, zoom, origin, size, backing};
            if (const QImage* base = composedWith(image)) {
                drawOpaque(*base);
                drawOverlays(painter);
                return;
            }
        }
    }
    composed_.reset();
    backdrop(painter, dirty);
    if (exact)
        copyBitmap(painter, scene_->image);
    else if (!image.isNull())
        copyBitmap(painter, image);
    drawOverlays(painter);
}

} // namespace kestrova
