// The frames of a move drag drawn from the moving items' own bitmaps; see
// DragFrame.h.

#include "canvas/DragFrame.h"

#include "canvas/CanvasView.h"
#include "canvas/ImageMemory.h"
#include "canvas/MemoryAhead.h"
#include "canvas/SceneReuse.h"

#include "ui/Theme.h"

#include "document/Document.h"
#include "render/Bands.h"
#include "render/ItemPainter.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

namespace kestrova {

namespace {

// Whether `to` is `from` with every leaf's transform followed by the
// translation d; `d` is taken from the first leaf when not known yet.
bool translated(const Item& from, const Item& to, std::optional<Point>& d) {
    const QList<Item>* fromChildren = from.kind.asGroup();
    const QList<Item>* toChildren = to.kind.asGroup();
    if (fromChildren || toChildren) {
        if (!fromChildren || !toChildren || fromChildren->size() != toChildren->size())
            return false;
        // A group keeps its transform; only its leaves move.
        Item rest = to;
        rest.kind = from.kind;
        if (!(rest == from)) return false;
        for (qsizetype i = 0; i < fromChildren->size(); ++i)
            if (!translated((*fromChildren)[i], (*toChildren)[i], d)) return false;
        return true;
    }
    const AffineTransform& f = from.transform;
    const AffineTransform& t = to.transform;
    if (f.a != t.a || f.b != t.b || f.c != t.c || f.d != t.d) return false;
    const Point step{t.tx - f.tx, t.ty - f.ty};
    if (!std::isfinite(step.x) || !std::isfinite(step.y)) return false;
    if (!d) d = step;
    if (std::abs(step.x - d->x) > translationTolerance ||
        std::abs(step.y - d->y) > translationTolerance)
        return false;
    Item rest = to;
    rest.transform = from.transform;
    return rest == from;
}

// Draws a bitmap of the whole canvas over what is there, replacing it.
void drawOpaque(QPainter& painter, const QImage& image) {
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QPointF(0, 0), image);
    painter.restore();
}

// A placed bitmap's device-pixel position in view points.
QPointF viewPosition(QPoint pixels, double backing) {
    return QPointF(pixels.x() / backing, pixels.y() / backing);
}

} // namespace

std::optional<Point> commonTranslation(const QList<Item>& from, const QList<Item>& to) {
    if (from.size() != to.size()) return std::nullopt;
    std::optional<Point> d;
    for (qsizetype i = 0; i < from.size(); ++i)
        if (!translated(from[i], to[i], d)) return std::nullopt;
    return d;
}

bool PlacedBitmap::covers(QPoint offset, const QRect& canvas) const {
    const QRectF shown = content.translated(offset).intersected(QRectF(canvas));
    if (shown.isEmpty()) return true;
    return pixels.translated(offset).contains(shown.toAlignedRect());
}

QPoint pixelOffset(Point translation, double zoom, double backing) {
    const double x = std::round(translation.x * zoom * backing);
    const double y = std::round(translation.y * zoom * backing);
    // Offsets past the reach of any bitmap are all the same to it.
    constexpr double far = 1 << 28;
    return QPoint(int(std::clamp(x, -far, far)), int(std::clamp(y, -far, far)));
}

void CanvasView::dropMoveBitmaps() {
    cache_.dropMoveBitmaps();
    movingAhead_.reset();
    movedBy_.reset();
}

PlacedBitmap
CanvasView::placedBitmap(const QRectF& content, double backing,
                         const std::function<void(QImage&, const QTransform&)>& paint) {
    PlacedBitmap placed;
    placed.content = content;
    if (content.isEmpty()) return placed;
    // Clipped to the canvas and a quarter of its size around it: a drag
    // that brings more into view makes the bitmap again.
    const int pw = int(width() * backing);
    const int ph = int(height() * backing);
    const QRect reach = QRect(0, 0, pw, ph).adjusted(-pw / 4, -ph / 4, pw / 4, ph / 4);
    placed.pixels = content.intersected(QRectF(reach)).toAlignedRect() & reach;
    if (placed.pixels.isEmpty()) return placed;
    // Memory that a bitmap of about its size had: fresh memory of a
    // canvas's size costs more to touch first than painting into it.
    QImage image = reusedImage(placed.pixels.size());
    if (image.isNull()) return placed;
    // View points, on the canvas's pixel grid.
    const QTransform toPixels =
        QTransform::fromScale(backing, backing) *
        QTransform::fromTranslate(-placed.pixels.left(), -placed.pixels.top());
    const QRectF area(placed.pixels.left() / backing, placed.pixels.top() / backing,
                      placed.pixels.width() / backing, placed.pixels.height() / backing);
    drawVisible =
        Rect::spanning(toWorld({area.left(), area.top()}), toWorld({area.right(), area.bottom()}));
    paint(image, toPixels);
    drawVisible.reset();
    image.setDevicePixelRatio(backing);
    placed.image = image;
    ++movingRenders_;
    return placed;
}

QSize CanvasView::moveLayerPixels() const {
    const double backing = backingScale();
    return QSize(int(width() * backing), int(height() * backing));
}

bool CanvasView::moveLayerBitmap(QImage& image, const QSize& pixels, double backing) {
    if (image.size() != pixels || !image.isDetached()) {
        image = reusedImage(pixels);
        if (image.isNull()) return false;
        // Fresh memory is mapped on its first write: written here, once.
        image.fill(Qt::transparent);
        ++dragBitmapAllocations_;
    }
    image.setDevicePixelRatio(backing);
    return !image.isNull();
}

QSet<Uuid> CanvasView::wholeSelectionMoving() const {
    const Document* d = doc();
    if (!d) return {};
    QSet<Uuid> moving = movingItems();
    for (const Uuid& id : d->selection())
        if (!moving.contains(id)) return {};
    return moving;
}

bool CanvasView::moveLayersFor(const Viewport& view, const SheetKey& sheet,
                               const QSet<Uuid>& moving) const {
    const Document* d = doc();
    const MoveLayers& m = cache_.moveLayers;
    if (!d || !(m.valid || m.painted > 0) || !(m.view == view) || !(m.sheet == sheet)) return false;
    // The items that stay put, in their order, and the moving ones between
    // the same of them.
    qsizetype staying = 0, moved = 0;
    for (const Item& item : d->drawing.items) {
        if (moving.contains(item.id)) {
            if (moved == 0 && staying != m.below) return false;
            if (moved >= m.movingIDs.size() || m.movingIDs[moved] != item.id) return false;
            ++moved;
            continue;
        }
        if (staying >= m.staying.size() || !(m.staying[staying] == item)) return false;
        ++staying;
    }
    return staying == m.staying.size() && moved == m.movingIDs.size();
}

bool CanvasView::moveLayersReady() const {
    const QSet<Uuid> moving = wholeSelectionMoving();
    return !moving.isEmpty() && cache_.moveLayers.valid &&
           moveLayersFor(viewport(), sheetKeyWith(0), moving);
}

void CanvasView::prepareDragBitmaps() {
    dragPrepWaiting_ = false;
    Document* d = doc();
    if (!d || d->selection().isEmpty() || !isVisible()) return;
    // Until a pressed move starts, its first frame is still ahead.
    if (drag && (dragStarted || !std::holds_alternative<DragCase::Move>(*drag))) return;
    // The scene of a move just let go comes first: made once it is whole.
    if (!drag && releasedScene_) {
        markReleasePrepWaits();
        return;
    }
    // Outlines of a large selection coming in pieces have the frames
    // first: a canvas-sized bitmap made now would share a frame with a
    // piece. They are made once the outlines are whole (drawSelection).
    if (!drag && cache_.overlays.selection.pending()) {
        dragPrepWaiting_ = true;
        return;
    }
    const QSize pixels = moveLayerPixels();
    if (pixels.isEmpty()) return;
    const double backing = backingScale();
    // Fresh memory is mapped on its first touch, which for a bitmap of the
    // canvas's size takes longer than a frame: it is touched on another
    // thread first, and the preparation goes on once it is (meanwhile the
    // bitmaps count as pending, as while they wait for the outlines).
    // The memory of `count` bitmaps, touched at once.
    const auto memoryReady = [&](int count) {
        if (imageMemoryReady(
                pixels, this,
                [this](bool touched) {
                    dragPrepWaiting_ = false;
                    // Without memory the bitmaps are made when the drag needs
                    // them.
                    if (touched) dragPrepTimer_.start();
                },
                count))
            return true;
        dragPrepWaiting_ = true;
        return false;
    };
    // One bitmap per turn: each is a few milliseconds of memory to clear.
    // Touching the memory of each takes a while on a busy machine, and the
    // hand may press before all are made: the memory of all the bitmaps
    // of a step still to make is touched at once. Each step below is false
    // once it has made a bitmap (or waits for memory) and the rest waits a
    // turn.
    const auto makeEach = [&](std::initializer_list<QImage*> images, const auto& before) {
        const auto made = [&](const QImage* image) {
            return image->size() == pixels && image->isDetached();
        };
        const int missing = int(std::count_if(images.begin(), images.end(),
                                              [&](const QImage* image) { return !made(image); }));
        for (QImage* image : images) {
            if (made(image)) continue;
            before();
            if (memoryReady(missing) && moveLayerBitmap(*image, pixels, backing))
                dragPrepTimer_.start();
            return false;
        }
        return true;
    };
    // The frame and the layer of a drag that draws its items live: a
    // resize or a rotation has no other, and its first frame paints into
    // them.
    std::optional<LiveFrame>& live = cache_.liveFrame;
    if (!live) live.emplace();
    const auto liveFrame = [&] { return makeEach({&live->image, &live->layer}, [] {}); };
    // The pictures a move draws under and over its items. When every item
    // moves (Select All) nothing lies above them: the picture under them
    // alone.
    const QSet<Uuid> moving = wholeSelectionMoving();
    const bool everything = !moving.isEmpty() && moving.size() >= d->drawing.items.size();
    MoveLayers& m = cache_.moveLayers;
    const auto moveLayers = [&] {
        // The pictures they held are of another size: painted again.
        const auto drop = [&] { m.drop(); };
        return everything ? makeEach({&m.base}, drop)
                          : makeEach({&m.base, &m.above, &m.still}, drop);
    };
    // Moves of items inside groups and a background that lets the window
    // through are drawn otherwise than from the pictures below.
    const bool fromLayers = backgroundColor().alpha() == 255 && !moving.isEmpty();
    // A pressed move (the only drag still prepared for) needs its layers
    // first, and one of whole items nothing else: the live frame is made
    // when the preparation runs again after the drag. Otherwise the press
    // may come on a grip, and the live frame goes first.
    if (drag ? !(moveLayers() && (fromLayers || liveFrame())) : !(liveFrame() && moveLayers()))
        return;
    // Then the pictures of the items that stay put when the selection
    // moves, one per turn: the first frame of a drag only adds the moving
    // items (when every item moves, the background alone).
    if (!fromLayers) return;
    const Viewport view = viewport(backing);
    const SheetKey sheet = sheetKeyWith(0);
    const bool begun = moveLayersFor(view, sheet, moving);
    if (!begun || !m.valid) {
        if (!begun) beginMoveLayers(view, sheet, moving);
        if (paintMoveLayer()) dragPrepTimer_.start();
        return;
    }
    // Last, the bitmap of the moving items themselves, in bands of rows
    // over several turns: at the first frame of the move they are only
    // placed where the drag took them.
    if (paintMovingAhead(moving, backing)) dragPrepTimer_.start();
}

// What a moving items' bitmap made ahead holds while its rows are painted.
struct CanvasView::MovingAhead {
    MovingBitmaps bitmaps;
    Viewport view;
    ItemPainter::Recording shapes;
    QTransform toPixels; // world to the bitmap's pixels
    QImage image;
    int next = 0; // the first row not painted yet
};

bool CanvasView::paintMovingAhead(const QSet<Uuid>& movingIDs, double backing) {
    Document* d = doc();
    if (!d) return false;
    // Only top-level items that are selected themselves move whole, from
    // a bitmap.
    for (const Uuid& id : movingIDs)
        if (!d->selection().contains(id)) return false;
    QList<Item> moving;
    for (const Item& item : d->drawing.items)
        if (movingIDs.contains(item.id)) moving.append(item);
    const Viewport view = viewport(backing);
    const int serial = cache_.moveLayers.serial;
    const auto madeFor = [&](const MovingBitmaps& m) {
        return m.layers == serial && m.selection == d->selection() && m.items == moving;
    };
    const std::optional<MovingBitmaps>& made = cache_.movingBitmaps;
    if (made && madeFor(*made)) {
        movingAhead_.reset();
        return false;
    }
    if (movingAhead_ && !(movingAhead_->view == view && madeFor(movingAhead_->bitmaps)))
        movingAhead_.reset();
    if (!movingAhead_) {
        // As renderMovingBitmaps() places it.
        Rect bounds = Rect::null();
        for (const Item& item : moving)
            if (!item.hidden) bounds = bounds.united(ItemPainter::paintBounds(item));
        if (bounds.isNull() || !bounds.isFinite()) return false;
        const QTransform toView = worldToView().toQTransform();
        const QRectF content = (toView * QTransform::fromScale(backing, backing))
                                   .mapRect(bounds.toQRectF())
                                   .adjusted(-2, -2, 2, 2);
        const int pw = int(width() * backing);
        const int ph = int(height() * backing);
        const QRect reach = QRect(0, 0, pw, ph).adjusted(-pw / 4, -ph / 4, pw / 4, ph / 4);
        PlacedBitmap placed;
        placed.content = content;
        placed.pixels = content.intersected(QRectF(reach)).toAlignedRect() & reach;
        if (placed.pixels.isEmpty()) return false;
        // On memory touched on another thread, as the move layers.
        if (!imageMemoryReady(placed.pixels.size(), this, [this](bool touched) {
                dragPrepWaiting_ = false;
                if (touched) dragPrepTimer_.start();
            })) {
            dragPrepWaiting_ = true;
            return false;
        }
        auto ahead = std::make_shared<MovingAhead>();
        ahead->image = reusedImage(placed.pixels.size());
        if (ahead->image.isNull()) return false;
        const QTransform toPixels =
            QTransform::fromScale(backing, backing) *
            QTransform::fromTranslate(-placed.pixels.left(), -placed.pixels.top());
        ahead->toPixels = toView * toPixels;
        const QRectF area(placed.pixels.left() / backing, placed.pixels.top() / backing,
                          placed.pixels.width() / backing, placed.pixels.height() / backing);
        cache_.painter.visible = Rect::spanning(toWorld({area.left(), area.top()}),
                                                toWorld({area.right(), area.bottom()}));
        bool recorded = true;
        for (const Item& item : moving)
            if (!(recorded = cache_.painter.record(item, ahead->shapes))) break;
        cache_.painter.visible.reset();
        // Pictures and group layers are drawn by the first frame.
        if (!recorded) return false;
        ahead->view = view;
        ahead->bitmaps.layers = serial;
        ahead->bitmaps.items = moving;
        ahead->bitmaps.selection = d->selection();
        ahead->bitmaps.moving = placed;
        ahead->bitmaps.outlinesAhead = true;
        movingAhead_ = std::move(ahead);
        return true;
    }
    // Rows until a few milliseconds are spent, as a band of paintInBands()
    // paints them: the same pixels as the whole bitmap painted at once.
    MovingAhead& ahead = *movingAhead_;
    QImage& image = ahead.image;
    const int w = image.width(), h = image.height();
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    QElapsedTimer clock;
    clock.start();
    constexpr int rowsPerBand = 32;
    do {
        const QRect rows(0, ahead.next, w, std::min(rowsPerBand, h - ahead.next));
        std::memset(bits + qsizetype(rows.top()) * stride, 0,
                    size_t(rows.height()) * size_t(stride));
        QImage whole(bits, w, h, stride, image.format());
        QPainter band(&whole);
        band.setClipRect(rows);
        band.setRenderHint(QPainter::Antialiasing);
        band.setTransform(ahead.toPixels);
        ItemPainter::paintRows(band, ahead.shapes, ahead.toPixels, rows);
        band.end();
        ahead.next += rows.height();
    } while (ahead.next < h && double(clock.nsecsElapsed()) < movingAheadMs * 1e6);
    if (ahead.next < h) return true;
    image.setDevicePixelRatio(backing);
    ahead.bitmaps.moving.image = image;
    cache_.movingBitmaps = std::move(ahead.bitmaps);
    movingAhead_.reset();
    ++movingRenders_;
    ++movingAheadRenders_;
    return false;
}

void CanvasView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (doc() && !doc()->selection().isEmpty()) dragPrepTimer_.start();
}

void CanvasView::renderMoveLayers(const Viewport& view, const SheetKey& sheet,
                                  const QSet<Uuid>& moving) {
    beginMoveLayers(view, sheet, moving);
    while (!cache_.moveLayers.valid)
        if (!paintMoveLayer()) return;
}

void CanvasView::beginMoveLayers(const Viewport& view, const SheetKey& sheet,
                                 const QSet<Uuid>& moving) {
    Document* d = doc();
    MoveLayers& m = cache_.moveLayers;
    m.drop();
    if (!d) return;
    m.view = view;
    m.sheet = sheet;
    m.movingIDs.clear();
    m.staying.clear();
    QList<Item> below, above;
    for (const Item& item : d->drawing.items) {
        if (moving.contains(item.id)) {
            m.movingIDs.append(item.id);
            continue;
        }
        m.staying.append(item);
        (m.movingIDs.isEmpty() ? below : above).append(item);
    }
    m.below = below.size();
    // The bitmaps of the upper items stay for a later drag that has some.
    m.hasAbove = !above.isEmpty();
}

bool CanvasView::paintMoveLayer() {
    MoveLayers& m = cache_.moveLayers;
    if (m.valid) return true;
    const Viewport& view = m.view;
    const QSize pixels = view.pixels();
    auto bitmap = [&](QImage& image) { return moveLayerBitmap(image, pixels, view.density); };
    auto paintItems = [&](QPainter& painter, const QList<Item>& items) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setTransform(view.worldToView().toQTransform());
        drawVisible = view.visibleWorld();
        drawItemsInto(painter, items, view);
        drawVisible.reset();
    };
    auto done = [&] {
        m.painted = 0;
        ++m.serial;
        m.valid = true;
        return true;
    };
    switch (m.painted) {
    case 0: {
        if (!bitmap(m.base)) return false;
        QPainter painter(&m.base);
        painter.setRenderHint(QPainter::Antialiasing);
        // In view points, at the canvas's size.
        paintBackdrop(painter, QRectF(QPointF(0, 0), QSizeF(view.size)));
        paintItems(painter, m.staying.mid(0, m.below));
        painter.end();
        if (!m.hasAbove) return done();
        m.painted = 1;
        return true;
    }
    case 1: {
        if (!bitmap(m.above)) return false;
        m.above.fill(Qt::transparent);
        QPainter painter(&m.above);
        paintItems(painter, m.staying.mid(m.below));
        painter.end();
        m.painted = 2;
        return true;
    }
    default: {
        if (!bitmap(m.still)) return false;
        QPainter painter(&m.still);
        drawOpaque(painter, m.base);
        painter.drawImage(QPointF(0, 0), m.above);
        painter.end();
        return done();
    }
    }
}

void CanvasView::renderMovingBitmaps(const QList<Item>& moving, const QSet<Uuid>& movingIDs,
                                     double backing) {
    Document* d = doc();
    if (!d) return;
    // One made ahead for other items gives its memory back first.
    movingAhead_.reset();
    MovingBitmaps m;
    m.layers = cache_.moveLayers.serial;
    m.items = moving;
    m.selection = d->selection();
    const QTransform toView = worldToView().toQTransform();
    const QTransform toPixels = toView * QTransform::fromScale(backing, backing);

    // The items, with two pixels around them for the smoothing of edges,
    // as the bitmaps of single items have.
    Rect bounds = Rect::null();
    for (const Item& item : moving)
        if (!item.hidden) bounds = bounds.united(ItemPainter::paintBounds(item));
    QRectF items;
    if (!bounds.isNull() && bounds.isFinite())
        items = toPixels.mapRect(bounds.toQRectF()).adjusted(-2, -2, 2, 2);
    m.moving = placedBitmap(items, backing, [&](QImage& image, const QTransform& toPixels) {
        const QTransform worldToPixels = toView * toPixels;
        if (paintItemsInBands(image, moving, worldToPixels)) return;
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setTransform(worldToPixels);
        for (const Item& item : moving)
            drawItem(painter, item);
    });

    addMovingOutlines(m, moving, movingIDs, backing);
    cache_.movingBitmaps = std::move(m);
}

void CanvasView::addMovingOutlines(MovingBitmaps& m, const QList<Item>& moving,
                                   const QSet<Uuid>& movingIDs, double backing) {
    // The selection moves with the items when it is just them: its frame is
    // theirs, and the outlines of a selection of several items go into a
    // bitmap of their own, drawn over the items above them as they are.
    m.outlinesAhead = false;
    const QSet<Uuid> selected(m.selection.begin(), m.selection.end());
    if (selected == movingIDs) {
        m.frame = frame(moving);
        if (std::optional<PlacedBitmap> kept = keptOutlines(moving, backing)) {
            m.outlines = std::move(*kept);
        } else if (moving.size() > deferredOutlines) {
            // Stroked at the next redraw: this one has painted the items.
            m.outlinesDue = true;
        } else if (moving.size() > 1) {
            m.outlines = movingOutlines(moving, backing);
        }
    }
}

PlacedBitmap CanvasView::movingOutlines(const QList<Item>& moving, double backing) {
    const QList<QPainterPath> outlines = selectionOutlines(moving);
    QRectF area;
    for (const QPainterPath& outline : outlines)
        area |= outline.boundingRect();
    // The pen and the smoothing of its edges reach past them.
    const QRectF pixels = area.isEmpty()
                              ? QRectF()
                              : QRectF(area.topLeft() * backing, area.size() * backing)
                                    .adjusted(-2 * backing, -2 * backing, 2 * backing, 2 * backing);
    const QColor accent = Theme::accent().resolve();
    return placedBitmap(pixels, backing, [&](QImage& image, const QTransform& toPixels) {
        // The rows each outline's stroke reaches: the pen and the smoothing
        // of its edges, two view points around it.
        std::vector<std::pair<int, int>> rows;
        rows.reserve(size_t(outlines.size()));
        for (const QPainterPath& outline : outlines) {
            const QRectF r = toPixels.mapRect(outline.boundingRect().adjusted(-2, -2, 2, 2));
            rows.emplace_back(int(std::floor(r.top())), int(std::ceil(r.bottom())));
        }
        // Each band strokes copies of its own of the outlines that reach
        // it: a path shared between threads makes its cached forms as it
        // is drawn.
        paintClearedInBands(image, [&](QPainter& band, const QRect& clip) {
            QList<QPainterPath> own;
            for (qsizetype i = 0; i < outlines.size(); ++i)
                if (rows[size_t(i)].second >= clip.top() && rows[size_t(i)].first <= clip.bottom())
                    own.append(ItemPainter::ownCopy(outlines[i]));
            band.setRenderHint(QPainter::Antialiasing);
            band.setTransform(toPixels);
            strokeOutlines(band, own, accent, 1);
        });
    });
}

std::optional<PlacedBitmap> CanvasView::keptOutlines(const QList<Item>& moving, double backing) {
    // The bitmap the selection showed before the move (the press's), when
    // the items it was made for are the moving ones moved by whole pixels.
    const OutlinesKey* made = cache_.overlays.selection.key();
    if (!made || moving.size() < 2 || made->colour != Theme::accent().resolve().rgba())
        return std::nullopt;
    const std::optional<OverlayBitmap<OutlinesKey>::Placed> placed =
        cache_.overlays.selection.placed(viewport(backing));
    const std::optional<Point> shift = commonTranslation(made->items, moving);
    if (!placed || !shift) return std::nullopt;
    const double s = zoom_ * backing;
    const std::optional<QPoint> offset = wholePixels(QPointF(shift->x * s, shift->y * s));
    if (!offset) return std::nullopt;
    ++keptOutlineUses_;
    return PlacedBitmap{placed->image, placed->pixels.translated(*offset),
                        QRectF(placed->content.translated(*offset))};
}

bool CanvasView::drawMoveFrame(QPainter& painter, const SheetKey& sheet) {
    movedBy_.reset();
    Document* d = doc();
    const auto* move = drag ? std::get_if<DragCase::Move>(&*drag) : nullptr;
    if (!d || !move || !cacheableDrag()) {
        // After the release, the last frame until the exact scene is whole.
        if (d && !drag && drawReleasedMove(painter, sheet)) return true;
        // The pictures of the items that stay put serve the next drag
        // while what they show is the same; the moving items' do not.
        cache_.movingBitmaps.reset();
        return false;
    }
    releasedScene_.reset();
    // Only whole top-level items moved by the drag go as one bitmap; a
    // drag of items inside groups draws the groups live.
    const QSet<Uuid> movingSet = movingItems();
    bool whole = !movingSet.isEmpty();
    for (auto it = movingSet.begin(); whole && it != movingSet.end(); ++it)
        whole = move->items.contains(*it);
    const double backing = backingScale();
    const QRect canvas(0, 0, int(width() * backing), int(height() * backing));
    if (!whole || canvas.isEmpty()) {
        dropMoveBitmaps();
        return false;
    }

    // The moving items now; the pictures of the others are painted again
    // when anything they show changed.
    const Viewport view = viewport(backing);
    MoveLayers& layers = cache_.moveLayers;
    QList<Item> moving;
    for (const Item& item : d->drawing.items)
        if (movingSet.contains(item.id)) moving.append(item);
    if (!moveLayersFor(view, sheet, movingSet)) {
        renderMoveLayers(view, sheet, movingSet);
    } else {
        // Those made ahead are finished.
        while (!layers.valid)
            if (!paintMoveLayer()) break;
    }
    if (!layers.valid) return false;

    std::optional<MovingBitmaps>& bitmaps = cache_.movingBitmaps;
    std::optional<Point> shift;
    if (bitmaps && bitmaps->layers == layers.serial && bitmaps->selection == d->selection())
        shift = commonTranslation(bitmaps->items, moving);
    QPoint offset = shift ? pixelOffset(*shift, zoom_, backing) : QPoint();
    if (!shift || !bitmaps->moving.covers(offset, canvas) ||
        !bitmaps->outlines.covers(offset, canvas)) {
        renderMovingBitmaps(moving, movingSet, backing);
        shift = Point{0, 0};
        offset = QPoint();
        if (bitmaps->outlinesDue) {
            outlinesDeferred_ = true;
            QTimer::singleShot(0, this, [this] { update(); });
        }
    } else if (bitmaps->outlinesAhead) {
        // Made ahead: the outlines the selection shows of the items as the
        // bitmap shows them, or stroked at the next redraw.
        addMovingOutlines(*bitmaps, bitmaps->items, movingSet, backing);
        if (bitmaps->outlinesDue) {
            outlinesDeferred_ = true;
            QTimer::singleShot(0, this, [this] { update(); });
        }
    } else if (bitmaps->outlinesDue) {
        // Those of the items as the bitmap shows them, moved with it.
        bitmaps->outlines = movingOutlines(bitmaps->items, backing);
        bitmaps->outlinesDue = false;
    }
    const MovingBitmaps& m = *bitmaps;
    // Without memory for the bitmaps (a placed bitmap with pixels but no
    // image) the items are drawn live.
    if ((!m.moving.pixels.isEmpty() && m.moving.image.isNull()) ||
        (!m.outlines.pixels.isEmpty() && m.outlines.image.isNull())) {
        dropMoveBitmaps();
        return false;
    }

    drawMovePictures(painter, m, offset, canvas, backing);
    movedBy_ = *shift;
    return true;
}

void CanvasView::drawMovePictures(QPainter& painter, const MovingBitmaps& m, QPoint offset,
                                  const QRect& canvas, double backing) {
    // The items that stay put, then, only where the moving items land, the
    // lower items, the moving ones and the upper ones over them, on whole
    // view points around the moving bitmap.
    const MoveLayers& layers = cache_.moveLayers;
    drawOpaque(painter, layers.hasAbove ? layers.still : layers.base);
    const QRect landed = m.moving.pixels.translated(offset) & canvas;
    if (landed.isEmpty()) return;
    painter.save();
    if (layers.hasAbove) {
        const QRect points = QRectF(landed.left() / backing, landed.top() / backing,
                                    landed.width() / backing, landed.height() / backing)
                                 .toAlignedRect();
        painter.setClipRect(points, Qt::IntersectClip);
        drawOpaque(painter, layers.base);
    }
    painter.drawImage(viewPosition(m.moving.pixels.topLeft() + offset, backing), m.moving.image);
    if (layers.hasAbove) painter.drawImage(QPointF(0, 0), layers.above);
    painter.restore();
}

std::optional<SelFrame> CanvasView::drawMovedOutlines(QPainter& painter) {
    const std::optional<MovingBitmaps>& bitmaps = cache_.movingBitmaps;
    if (!movedBy_ || !bitmaps || !bitmaps->frame) return std::nullopt;
    const MovingBitmaps& m = *bitmaps;
    const double backing = backingScale();
    const QPoint offset = pixelOffset(*movedBy_, zoom(), backing);
    if (!m.outlines.image.isNull())
        painter.drawImage(viewPosition(m.outlines.pixels.topLeft() + offset, backing),
                          m.outlines.image);
    // The frame goes with the items as they are drawn, by whole pixels.
    SelFrame f = *m.frame;
    f.transform = f.transform * AffineTransform::translation(offset.x() / (zoom() * backing),
                                                             offset.y() / (zoom() * backing));
    return f;
}

} // namespace kestrova
