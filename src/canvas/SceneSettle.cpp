// The render after zooming or panning stops. A pan by whole pixels keeps
// what the last scene bitmap holds and draws the uncovered strips only; a
// zoom draws every item again, in pieces of bounded cost between events so
// that none keeps the pointer and keys waiting for long, showing the last
// picture scaled until the new one is complete. A piece is bounded by what
// it costs, not by whole items: an item with a large bitmap is drawn into
// it a band of rows at a time.

#include "canvas/CanvasView.h"
#include "canvas/ImageMemory.h"
#include "canvas/SceneReuse.h"
#include "canvas/ThreadClock.h"

#include "document/Document.h"
#include "model/Stroke.h"
#include "pathops/Geometry.h"

#include <QPainter>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace kestrova {

QImage CanvasView::renderScene(double backing) {
    std::optional<SceneBitmap> before = std::exchange(cache_.settledFrom, std::nullopt);
    const std::optional<RenderCache::ItemsBefore> itemsBefore =
        std::exchange(cache_.itemsBefore, std::nullopt);
    cache_.pieces.reset();
    Document* d = doc();
    if (!d) return {};
    const Viewport view = viewport(backing);
    const bool sameItems = before && before->version == cache_.version &&
                           before->view.size == view.size && before->view.density == backing;
    std::optional<QPoint> shift;
    // An interim picture's pixels are not the exact ones: drawn again.
    if (sameItems && !before->interim) shift = before->view.shiftTo(view);
    const QSize pixels = view.pixels();
    // A render in pieces that replaces `from`, shown meanwhile.
    auto inPieces = [&](SceneBitmap from) {
        // The bitmaps of items on another pixel grid (the zoom before) go
        // first: their memory serves the bitmaps the pieces make.
        forgetOtherViewBitmaps(backing);
        // Cleared by the first piece, not by the redraw that starts them.
        // The memory of the scene it replaces is taken when nothing else
        // holds it: fresh memory that large costs more than the clearing.
        QImage image;
        std::optional<SceneBitmap>& scene = cache_.scene;
        if (scene && scene->image.size() == pixels && scene->image.isDetached() &&
            scene->image.format() == QImage::Format_ARGB32_Premultiplied)
            image = std::move(scene->image);
        else
            image = reusedImage(pixels);
        if (image.isNull()) return false;
        image.setDevicePixelRatio(backing);
        cache_.pieces = ScenePieces{std::move(from),
                                    SceneBitmap{image, cache_.version, view},
                                    d->drawing.items,
                                    0,
                                    std::nullopt,
                                    0,
                                    0,
                                    0};
        return true;
    };
    if (!shift) {
        // The items of a move just let go: all drawn again at once, the
        // bands on several threads, when none is drawn through a bitmap of
        // its own (a text, a picture, a large path), which the rest of the
        // items would copy.
        const QList<Item>& items = d->drawing.items;
        if (!sameItems && std::exchange(moveReleased_, false) &&
            std::none_of(items.begin(), items.end(), worthABitmap)) {
            before.reset();
            cache_.scene.reset();
            if (QImage image = bandedLayer(items, view); !image.isNull()) return image;
        }
        if (!sameItems || pixels.isEmpty()) {
            // Items that show all moved by the same whole pixels: the last
            // scene, its pixels moved with them.
            if (itemsBefore && !pixels.isEmpty())
                if (QImage image = nudgedScene(view, *itemsBefore); !image.isNull()) return image;
            // Items moved by part of a pixel (a nudge) come from their
            // bitmaps shifted at once, then drawn exactly in pieces.
            // The pictures of the items as they were go first, so that
            // the new ones take their memory: the scene (drawn for other
            // items or another canvas, it is replaced) and, once the
            // items come in pieces, the composed picture made from it.
            before.reset();
            cache_.scene.reset();
            allowInterim_ = true;
            interimItems_ = 0;
            QImage image = renderLayer(d->drawing.items, backing);
            allowInterim_ = false;
            if (interimItems_ > 0) cache_.composed.reset();
            if (interimItems_ == 0 || image.isNull() ||
                !inPieces(SceneBitmap{image, cache_.version, view, true}))
                return interimItems_ == 0 ? image : renderLayer(d->drawing.items, backing);
            return {};
        }
        if (!inPieces(std::move(*before))) return renderLayer(d->drawing.items, backing);
        return {};
    }

    // Items are drawn straight onto the strips, clipped to them; costly
    // items whose bitmaps, made ahead past the canvas, hold what they
    // paint there are copied from them.
    QImage image =
        shiftedBitmap(std::move(before->image), *shift, [&](QPainter& painter, const QRect& part) {
            drawItemsOnPart(painter, part, view);
        });
    if (image.isNull()) return renderLayer(d->drawing.items, backing);
    ++renderCount_;
    forgetOtherViewBitmaps(backing);
    // A pan goes on as often as not: the bitmaps past the canvas are made
    // ahead for this viewport, once it shows.
    cache_.ahead = ItemsAhead{view, cache_.version, 0, std::nullopt, 0, false};
    return image;
}

void CanvasView::drawItemsOnPart(QPainter& painter, const QRect& part, const Viewport& view) {
    Document* d = doc();
    if (!d) return;
    const QTransform toPixels =
        view.worldToView().toQTransform() * QTransform::fromScale(view.density, view.density);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(toPixels);
    // Only the items that reach the part.
    drawVisible =
        Rect::fromQRectF(toPixels.inverted().mapRect(QRectF(part).adjusted(-1, -1, 1, 1)));
    for (const Item& item : d->drawing.items)
        if (!copyItemBitmap(painter, item, view, part)) drawItem(painter, item);
    drawVisible.reset();
    renderedPixels_ += qint64(part.width()) * part.height();
}

QImage CanvasView::nudgedScene(const Viewport& view, const RenderCache::ItemsBefore& was) {
    sceneChange_.reset();
    std::optional<SceneBitmap>& scene = cache_.scene;
    Document* d = doc();
    // The scene shows the items before the change, which was the last.
    if (!d || !scene || scene->interim || scene->version != was.version ||
        cache_.version != was.version + 1 || !(scene->view == view) ||
        scene->image.size() != view.pixels() ||
        scene->image.format() != QImage::Format_ARGB32_Premultiplied || !scene->image.isDetached())
        return {};
    const QList<Item>& before = was.items;
    const QList<Item>& now = d->drawing.items;
    if (before.size() != now.size()) return {};
    const double backing = view.density;
    const double scale = view.zoom * backing;
    const QPoint anchor = view.anchor();
    const QRect canvas(QPoint(0, 0), view.pixels());
    const QTransform toPixels =
        view.worldToView().toQTransform() * QTransform::fromScale(backing, backing);
    // The device pixels an item paints, as the layer painter bounds them
    // (its bitmap's); none when they cannot be told.
    auto paints = [&](const Item& item) -> std::optional<QRect> {
        if (item.hidden) return QRect();
        const Rect bounds = ItemPainter::paintBounds(item);
        if (bounds.isNull() || !bounds.isFinite()) return std::nullopt;
        const double m = 2 / scale;
        const QRectF device = toPixels.mapRect(bounds.insetBy(-m, -m).toQRectF());
        if (!QRectF(-1e8, -1e8, 2e8, 2e8).contains(device)) return std::nullopt;
        return device.toAlignedRect();
    };
    // The moves, and what the moved items painted before.
    std::optional<QPoint> shift;
    QRect moved;
    std::vector<qsizetype> staying;
    for (qsizetype i = 0; i < now.size(); ++i) {
        const Item& old = before[i];
        const Item& item = now[i];
        if (old.id != item.id) return {};
        if (old == item) {
            staying.push_back(i);
            continue;
        }
        const std::optional<QPoint> by = wholePixelMove(old, item, scale);
        if (!by || (shift && *shift != *by)) return {};
        shift = by;
        const auto found = cache_.itemBitmaps.constFind(item.id);
        if (found != cache_.itemBitmaps.cend() && found->view.sameGridAndSize(view) &&
            found->item == old) {
            moved |= found->content.translated(anchor);
        } else if (const std::optional<QRect> after = paints(item)) {
            // Found after the move: a pixel more each way, as the two may
            // round apart.
            moved |= after->translated(-*by).adjusted(-1, -1, 1, 1);
        } else {
            return {};
        }
    }
    if (!shift) return {};
    // The pixels the move writes, before and after, and those it reads: no
    // item that stays put paints there.
    const QRect area = (moved | moved.translated(*shift)) & canvas;
    const QRect reached = area | (area.translated(-*shift) & canvas);
    for (const qsizetype i : staying) {
        const std::optional<QRect> rect = paints(now[i]);
        if (!rect || rect->intersects(reached)) return {};
    }
    // The moved items' bitmaps move with them (as drawItemsInto moves
    // them), so that the parts brought in copy them.
    for (const Item& item : now) {
        auto found = cache_.itemBitmaps.find(item.id);
        if (found == cache_.itemBitmaps.end() || !found->view.sameGridAndSize(view) ||
            found->item == item)
            continue;
        if (const std::optional<QPoint> by = wholePixelMove(found->item, item, scale)) {
            found->item = item;
            found->content.translate(*by);
            found->pixels.translate(*by);
            ++itemBitmapMoves_;
        }
    }
    QImage image = std::move(scene->image);
    scene.reset();
    const qint64 from = image.cacheKey();
    if (!shiftWithin(image, *shift, area, [&](QPainter& painter, const QRect& part) {
            drawItemsOnPart(painter, part, view);
        }))
        return {};
    ++renderCount_;
    ++scenesMoved_;
    sceneChange_ = SceneChange{from, image.cacheKey(), area, *shift};
    return image;
}

QImage CanvasView::bandedLayer(const QList<Item>& items, const Viewport& view) {
    const QSize pixels = view.pixels();
    if (pixels.isEmpty()) return {};
    QImage image = reusedImage(pixels);
    if (image.isNull()) return {};
    const QTransform toPixels =
        view.worldToView().toQTransform() * QTransform::fromScale(view.density, view.density);
    drawVisible = view.visibleWorld();
    const bool painted = paintItemsInBands(image, items, toPixels);
    drawVisible.reset();
    if (!painted) return {};
    image.setDevicePixelRatio(view.density);
    ++renderCount_;
    ++bandedScenes_;
    renderedPixels_ += qint64(pixels.width()) * pixels.height();
    return image;
}

bool CanvasView::copyItemBitmap(QPainter& painter, const Item& item, const Viewport& view,
                                const QRect& part) {
    const auto found = cache_.itemBitmaps.constFind(item.id);
    if (found == cache_.itemBitmaps.cend() || !found->view.sameGridAndSize(view) ||
        !(found->item == item))
        return false;
    const QPoint anchor = view.anchor();
    const QRect needed = found->content & part.translated(-anchor);
    if (needed.isEmpty()) return true;
    if (!found->pixels.contains(needed)) return false;
    painter.save();
    painter.resetTransform();
    painter.drawImage(needed.topLeft() + anchor, found->image,
                      needed.translated(-found->pixels.topLeft()));
    painter.restore();
    ++stripCopies_;
    return true;
}

void CanvasView::forgetOtherViewBitmaps(double backing) {
    const Viewport view = viewport(backing);
    cache_.itemBitmaps.removeIf(
        [&](const auto& entry) { return !entry.value().view.sameGridAndSize(view); });
}

namespace {

// Items whose bitmap has fewer pixels than this are drawn at once: bands
// of smaller ones can differ from a drawing at once by a few pixels.
constexpr qint64 bandedPixels = 256 * 256;
// The most pixels of an item's first band; a band after it has at most
// twice the rows of the one before. Within that, a band has as many rows
// as what the bands before cost says fit in a quarter of a piece, and at
// least minBandRows.
constexpr qint64 bandPixels = 32 * 1024;
constexpr int minBandRows = 8;
// A band may cost this many times what the bands before say: the guess
// of the rows' weights is rough.
constexpr double bandCostSpread = 1.5;

// What the rows of an item's bitmap over `area` (device pixels under
// `toPixels`) are guessed to cost against one another, summed from the
// top (area.height() + 1 sums). A row costs with its pixels and with the
// edges the rasteriser meets in it: every segment of the outline counts
// in the rows its stroke reaches, so the rows through the thick of an
// outline weigh several times those at its edge. Items without one
// outline (pictures, groups) have rows of equal weight.
std::vector<double> rowWeights(const Item& item, const QTransform& toPixels, const QRect& area) {
    const int h = area.height();
    // A row's pixels weigh as much as this many segments crossing it.
    constexpr double pixelsPerSegment = 16;
    std::vector<double> weight(size_t(h) + 1, area.width() / pixelsPerSegment);
    std::optional<Path> world;
    if (item.kind.asPath() || item.kind.isText()) world = Geometry::shared().worldPath(item);
    if (world) {
        const double scale = std::sqrt(std::abs(toPixels.determinant()));
        const double reach =
            (item.stroke ? item.strokeWidth * strokeScale(item.transform) : 0) * scale + 2;
        double last = 0; // the y of the current point, in device pixels
        std::vector<double> crossings(size_t(h) + 1, 0);
        for (const PathElement& e : world->elements()) {
            const int n = e.pointCount();
            double top = last, bottom = last;
            for (int i = 0; i < n; ++i) {
                const double y = toPixels.map(QPointF(e.pts[i].x, e.pts[i].y)).y();
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                last = y;
            }
            if (e.type == PathElement::Type::moveTo || n == 0) continue;
            const double a = std::max(top - reach - area.top(), 0.0);
            const double b = std::min(bottom + reach - area.top() + 1, double(h));
            if (!(a < b)) continue;
            crossings[size_t(a)] += 1;
            crossings[size_t(b)] -= 1;
        }
        double running = 0;
        for (int y = 0; y < h; ++y)
            weight[size_t(y)] += running += crossings[size_t(y)];
    }
    // Summed from the top.
    double sum = 0;
    for (int y = 0; y <= h; ++y)
        sum += std::exchange(weight[size_t(y)], sum);
    return weight;
}

} // namespace

std::optional<BandedItem> CanvasView::bandsFor(const Item& item, const Viewport& view) {
    if (item.hidden || !worthABitmap(item)) return std::nullopt;
    const double backing = view.density;
    const QPoint anchor = view.anchor();
    const QRect canvasPixels(QPoint(0, 0), view.pixels());
    const QHash<Uuid, ItemBitmap>& itemBitmaps = cache_.itemBitmaps;
    auto sameGrid = [&](const ItemBitmap& bitmap) { return bitmap.view.sameGridAndSize(view); };
    // One that the layer painter copies as it is.
    if (auto found = itemBitmaps.constFind(item.id);
        found != itemBitmaps.cend() && sameGrid(*found) && found->item == item) {
        const QRect shown = found->content & canvasPixels.translated(-anchor);
        if (shown.isEmpty() || found->pixels.contains(shown)) return std::nullopt;
    }
    // The same rectangle the layer painter would give the item's bitmap.
    const Rect bounds = ItemPainter::paintBounds(item);
    if (bounds.isNull() || !bounds.isFinite()) return std::nullopt;
    const double m = 2 / (zoom() * backing);
    const QTransform toPixels =
        worldToView().toQTransform() * QTransform::fromScale(backing, backing);
    const QRectF device = toPixels.mapRect(bounds.insetBy(-m, -m).toQRectF());
    if (!QRectF(-1e8, -1e8, 2e8, 2e8).contains(device)) return std::nullopt;
    const QRect content = device.toAlignedRect();
    const QRect area = content & canvasPixels;
    const qint64 size = qint64(area.width()) * area.height();
    if (area.isEmpty() || size < bandedPixels) return std::nullopt;
    qint64 budget = itemBitmapPixelsPerPixel * canvasPixels.width() * canvasPixels.height();
    for (auto it = itemBitmaps.cbegin(); it != itemBitmaps.cend(); ++it)
        if (it.key() != item.id && sameGrid(it.value()))
            budget -= qint64(it->pixels.width()) * it->pixels.height();
    if (size > budget) return std::nullopt;
    QImage image = reusedImage(area.size()); // cleared by bands
    if (image.isNull()) return std::nullopt;
    const int rows = std::max(int(bandPixels / area.width()), minBandRows);
    return BandedItem{
        view, content, area, std::move(image), 0, rows, rowWeights(item, toPixels, area), 0, 0, 0};
}

bool CanvasView::drawBands(const Item& item, BandedItem& banded, QPainter* scene, qint64 beforeNs,
                           bool first, double& nsPerWeight) {
    const double backing = banded.view.density;
    const QTransform toPixels =
        worldToView().toQTransform() * QTransform::fromScale(backing, backing);
    const QTransform toWorld = toPixels.inverted();
    QImage& image = banded.image;
    const std::optional<Rect> visible = drawVisible;
    const std::vector<double>& above = banded.weightAbove;
    const double bandNs = settlePieceMs * 1e6 / 4;
    while (banded.nextRow < image.height()) {
        const int top = banded.nextRow;
        // What a unit of weight costs: the dearest of the item's bands so
        // far, else the last band of the items before.
        const double perWeight = banded.nsPerWeight > 0 ? banded.nsPerWeight : nsPerWeight;
        int rows = std::min(banded.rows, image.height() - top);
        if (perWeight > 0) {
            // As many rows as fit in a quarter of a piece, and at most
            // twice those of the band before: the guess is rough.
            const double most = above[size_t(top)] + bandNs / perWeight;
            const int fit =
                int(std::upper_bound(above.begin() + top + 1, above.end(), most) - above.begin()) -
                1 - top;
            rows = std::clamp(fit, std::min(minBandRows, rows), rows);
        }
        rows = std::max(rows, 1);
        const double weight = above[size_t(top + rows)] - above[size_t(top)];
        // Another band when it ends within the piece even if it costs more
        // than guessed (the first of a piece in any case).
        if (!first && threadCpuNs() + qint64(bandCostSpread * perWeight * weight) > beforeNs) break;
        first = false;
        const qint64 start = threadCpuNs();
        // The rows are cleared here rather than all at once: a bitmap as
        // large as the canvas takes a while to clear.
        for (int y = top; y < top + rows; ++y)
            std::memset(image.scanLine(y), 0, size_t(image.width()) * 4);
        {
            // A bitmap of the band's rows alone, on the item bitmap's
            // memory: the painter's device is the band, so the stroker
            // and the rasteriser pass over what lies outside it quickly.
            QImage band(image.scanLine(top), image.width(), rows, image.bytesPerLine(),
                        image.format());
            QPainter inner(&band);
            inner.setRenderHint(QPainter::Antialiasing);
            inner.setTransform(toPixels * QTransform::fromTranslate(-banded.area.left(),
                                                                    -(banded.area.top() + top)));
            const QRectF rect(banded.area.left() - 1, banded.area.top() + top - 1,
                              image.width() + 2, rows + 2);
            drawVisible = Rect::fromQRectF(toWorld.mapRect(rect));
            drawItem(inner, item);
        }
        // Onto the scene as the layer painter copies an item's bitmap, a
        // band at a time.
        if (scene) {
            scene->save();
            scene->resetTransform();
            scene->scale(1 / backing, 1 / backing);
            scene->drawImage(QPoint(banded.area.left(), banded.area.top() + top), image,
                             QRect(0, top, image.width(), rows));
            scene->restore();
        }
        banded.nextRow += rows;
        const qint64 spent = std::max<qint64>(threadCpuNs() - start, 1);
        const double rate = double(spent) / std::max(weight, 1e-9);
        // In a settle the first band also pays what the item costs once,
        // whatever its rows: its rate stands for the item's only until the
        // second band's, and is not passed on to the next item.
        if (banded.bands == 0 && scene) {
            banded.firstNs = spent;
            banded.nsPerWeight = rate;
        } else {
            nsPerWeight = rate;
            banded.nsPerWeight =
                banded.bands == 1 && scene ? rate : std::max(banded.nsPerWeight, rate);
        }
        ++banded.bands;
        banded.rows = 2 * rows;
    }
    drawVisible = visible;
    return banded.nextRow >= image.height();
}

bool CanvasView::drawPiece(double share) {
    // Items go one at a time through the painter of whole layers (with the
    // bitmaps of costly items), so the time is looked at between them; an
    // item whose bitmap is large is drawn into it a band at a time.
    const qint64 end = threadCpuNs() + qint64(settlePieceMs * share * 1e6);
    ScenePieces& p = *cache_.pieces;
    QImage& image = p.scene.image;
    bool first = true; // every piece draws something
    // Cleared before the first item; on a shown canvas a block of rows at
    // a time, as clearing a bitmap as large as the canvas at once (its
    // memory maybe not yet touched) takes longer than a piece. A hidden
    // one goes on only at its redraws: all at once.
    if (p.clearedRows < image.height()) {
        constexpr int clearRows = 64;
        const bool shown = isVisible();
        while (p.clearedRows < image.height() && (first || !shown || threadCpuNs() < end)) {
            const int rows = std::min(clearRows, image.height() - p.clearedRows);
            for (int y = p.clearedRows; y < p.clearedRows + rows; ++y)
                std::memset(image.scanLine(y), 0, size_t(image.width()) * 4);
            p.clearedRows += rows;
            first = !shown;
        }
        if (p.clearedRows < image.height()) return false;
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(worldToView().toQTransform());
    drawVisible = visibleWorld();
    while (p.next < p.items.size() && (first || threadCpuNs() < end)) {
        const Item& item = p.items[p.next];
        // What the item cost when last drawn at once, grown with the
        // square of the zoom since.
        qint64 atOnceGuess = 0;
        if (const auto known = cache_.atOnceCosts.constFind(item.id);
            known != cache_.atOnceCosts.cend() && known->zoom > 0) {
            const double grown = std::max(1.0, p.scene.view.zoom / known->zoom);
            atOnceGuess = qint64(double(known->ns) * grown * grown);
        }
        if (!p.banded) {
            p.banded = bandsFor(item, p.scene.view);
            // An item in bands is begun in the next piece when a first
            // band that costs what the last one did would end past this
            // one.
            if (p.banded && !first && threadCpuNs() + cache_.firstBandNs > end) break;
        }
        if (p.banded) {
            const bool starting = p.banded->bands == 0;
            const bool complete =
                drawBands(item, *p.banded, &painter, end, first, p.bandNsPerWeight);
            first = false;
            if (starting && p.banded->bands > 0) cache_.firstBandNs = p.banded->firstNs;
            if (!complete) break;
            // Complete, and on the scene: kept as the item's bitmap.
            BandedItem& b = *p.banded;
            const QPoint anchor = b.view.anchor();
            cache_.itemBitmaps.insert(item.id,
                                      ItemBitmap{item, b.view, b.content.translated(-anchor),
                                                 b.area.translated(-anchor), b.image});
            ++itemBitmapRenders_;
            p.banded.reset();
        } else {
            // An item drawn at once is left to the next piece when one that
            // costs what the last such item cost would end past this one:
            // the items of a drawing are often alike (the letters of
            // outlined texts), and one costs up to a few milliseconds.
            if (!first && threadCpuNs() + std::max(p.atOnceNs, atOnceGuess) > end) break;
            first = false;
            const qint64 start = threadCpuNs();
            drawItemsInto(painter, {item}, p.scene.view);
            p.atOnceNs = threadCpuNs() - start;
            cache_.atOnceCosts.insert(item.id, {p.atOnceNs, p.scene.view.zoom});
        }
        ++p.next;
    }
    drawVisible.reset();
    painter.end();
    if (p.next < p.items.size()) return false;
    ++renderCount_;
    renderedPixels_ += qint64(image.width()) * image.height();
    forgetOtherViewBitmaps(p.scene.view.density);
    // The costs of items since deleted go once they outnumber the items.
    QHash<Uuid, RenderCache::AtOnceCost>& costs = cache_.atOnceCosts;
    if (costs.size() > 2 * p.items.size()) {
        QSet<Uuid> ids;
        for (const Item& item : p.items)
            ids.insert(item.id);
        costs.removeIf([&](const auto& entry) { return !ids.contains(entry.key()); });
    }
    return true;
}

bool CanvasView::startPiecesWithoutRedraw() {
    if (!isVisible() || !cache_.settledFrom || cache_.pieces || !doc()) return false;
    const double backing = devicePixelRatioF();
    const Viewport view = viewport(backing);
    const SceneBitmap& from = *cache_.settledFrom;
    // Those of the same items that renderScene() draws in pieces; a pan by
    // whole pixels is drawn at once, at the redraw.
    if (!(from.version == cache_.version && from.view.size == view.size &&
          from.view.density == backing && !view.pixels().isEmpty()))
        return false;
    if (!from.interim && from.view.shiftTo(view)) return false;
    struct BackingScope {
        double& slot;
        ~BackingScope() { slot = 0; }
    } scope{drawBacking_};
    drawBacking_ = backing;
    QImage image = renderScene(backing);
    if (cache_.pieces) {
        queuePiece();
        return true;
    }
    // Rendered at once after all (no memory for the pieces): shown at the
    // redraw.
    if (!image.isNull()) cache_.scene = SceneBitmap{image, cache_.version, view};
    return false;
}

void CanvasView::queuePiece() {
    if (pieceQueued_) return;
    pieceQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        pieceQueued_ = false;
        // A hidden canvas goes on at its next redraw.
        std::optional<ScenePieces>& pieces = cache_.pieces;
        if (!pieces || !isVisible()) return;
        const SceneBitmap& scene = pieces->scene;
        if (!(scene.version == cache_.version && scene.view.zoom == zoom_ &&
              scene.view.origin == origin_ && scene.view.size == size())) {
            update(); // the redraw drops it
            return;
        }
        // A die line that arrived is shown first, by the redraw its arrival
        // asked for, on a turn of the loop of its own: with a piece in the
        // same turn it would take two budgets. That redraw may come after
        // the turn of the next piece too (the redraw is queued behind it).
        if (dieLineAwaitsRedraw() && piecesPutOff_ < 2) {
            ++piecesPutOff_;
            queuePiece();
            return;
        }
        piecesPutOff_ = 0;
        // The pieces are drawn without redrawing the window, which shows
        // the last picture scaled meanwhile: a redraw per piece would cost
        // as much again as the piece.
        struct BackingScope {
            double& slot;
            ~BackingScope() { slot = 0; }
        } scope{drawBacking_};
        drawBacking_ = scene.view.density;
        const bool complete = drawPiece();
        pieceEndNs_ = threadCpuNs();
        if (!complete) {
            queuePiece();
            return;
        }
        cache_.scene = std::move(pieces->scene);
        pieces.reset();
        update();
    });
}

QRect CanvasView::aheadReach(const Viewport& view) {
    const QSize pixels = view.pixels();
    const int margin = std::min(pixels.width(), pixels.height()) / 4;
    return QRect(QPoint(0, 0), pixels).adjusted(-margin, -margin, margin, margin);
}

void CanvasView::queueAhead() {
    if (aheadQueued_ || !isVisible()) return;
    // Only what a pan settled asked for.
    const std::optional<ItemsAhead>& ahead = cache_.ahead;
    if (!ahead || (ahead->done && ahead->version == cache_.version)) return;
    aheadQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        aheadQueued_ = false;
        if (drawAheadPiece()) queueAhead();
    });
}

bool CanvasView::drawAheadPiece() {
    std::optional<ItemsAhead>& ahead = cache_.ahead;
    Document* d = doc();
    const double backing = devicePixelRatioF();
    const Viewport view = viewport(backing);
    const std::optional<SceneBitmap>& scene = cache_.scene;
    // Only while the scene shows the current viewport sharp and nothing
    // else is under way: a gesture or a settle comes first, and the work
    // of another viewport or of other items is of no use.
    if (!d || !isVisible() || drag || cache_.pieces || settlePending() || !scene ||
        scene->interim || scene->version != cache_.version || !(scene->view == view))
        return false;
    // Made ahead for the viewport a pan settled at: another viewport (a
    // zoom, a pan not yet settled) ends it; an edit there begins it anew
    // for the items as they are now.
    if (!ahead || !(ahead->view == view)) {
        ahead.reset();
        return false;
    }
    if (ahead->version != cache_.version)
        ahead = ItemsAhead{view, cache_.version, 0, std::nullopt, 0, false};
    if (ahead->done) return false;

    struct BackingScope {
        double& slot;
        ~BackingScope() { slot = 0; }
    } scope{drawBacking_};
    drawBacking_ = backing;
    // Half a settle's piece: nobody waits for this work, and an input that
    // comes meanwhile waits for the piece to end.
    const qint64 end = threadCpuNs() + qint64(settlePieceMs * 1e6 / 2);
    const QList<Item>& items = d->drawing.items;
    const QPoint anchor = view.anchor();
    const QRect reach = aheadReach(view);
    const QRect canvasPixels(QPoint(0, 0), view.pixels());
    const QTransform toPixels =
        worldToView().toQTransform() * QTransform::fromScale(backing, backing);
    QHash<Uuid, ItemBitmap>& itemBitmaps = cache_.itemBitmaps;
    // The next item whose bitmap, held or not, does not reach as far as
    // the margin: drawn anew over what of it lies within the reach.
    auto bandsAhead = [&](const Item& item) -> std::optional<BandedItem> {
        if (item.hidden || !worthABitmap(item)) return std::nullopt;
        const Rect bounds = ItemPainter::paintBounds(item);
        if (bounds.isNull() || !bounds.isFinite()) return std::nullopt;
        const double m = 2 / (view.zoom * backing);
        const QRectF device = toPixels.mapRect(bounds.insetBy(-m, -m).toQRectF());
        if (!QRectF(-1e8, -1e8, 2e8, 2e8).contains(device)) return std::nullopt;
        const QRect content = device.toAlignedRect();
        const QRect area = content & reach;
        // Nothing past the canvas to make ahead; or an item so large (deep
        // in a zoom) that making all of it ahead costs more than drawing
        // the strips of a pan does: more than a sixteenth of the canvas.
        if (area.isEmpty() || canvasPixels.contains(area) ||
            qint64(area.width()) * area.height() * 16 >
                qint64(canvasPixels.width()) * canvasPixels.height())
            return std::nullopt;
        const auto found = itemBitmaps.constFind(item.id);
        if (found != itemBitmaps.cend() && found->view.sameGridAndSize(view) &&
            found->item == item && found->pixels.contains(area.translated(-anchor)))
            return std::nullopt;
        qint64 budget = itemBitmapPixelsPerPixel * canvasPixels.width() * canvasPixels.height();
        for (auto it = itemBitmaps.cbegin(); it != itemBitmaps.cend(); ++it)
            if (it.key() != item.id && it->view.sameGridAndSize(view))
                budget -= qint64(it->pixels.width()) * it->pixels.height();
        if (qint64(area.width()) * area.height() > budget) return std::nullopt;
        QImage image = reusedImage(area.size()); // cleared by the bands
        if (image.isNull()) return std::nullopt;
        const int rows = std::max(int(bandPixels / area.width()), minBandRows);
        return BandedItem{
            view, content, area, std::move(image), 0, rows, rowWeights(item, toPixels, area),
            0,    0,       0};
    };
    bool first = true;
    while (first || threadCpuNs() < end) {
        if (!ahead->banded) {
            while (ahead->next < items.size() && !ahead->banded)
                ahead->banded = bandsAhead(items[ahead->next++]);
            if (!ahead->banded) {
                ahead->done = true;
                break;
            }
        }
        const Item& item = items[ahead->next - 1];
        const bool complete =
            drawBands(item, *ahead->banded, nullptr, end, first, ahead->nsPerWeight);
        first = false;
        if (!complete) break;
        BandedItem& b = *ahead->banded;
        itemBitmaps.insert(item.id, ItemBitmap{item, b.view, b.content.translated(-anchor),
                                               b.area.translated(-anchor), b.image});
        ++aheadRenders_;
        ahead->banded.reset();
    }
    return !ahead->done;
}

} // namespace kestrova
