// The document's content on the canvas: artboards with their shadows and
// the grid (the sheet, drawn live under everything), and the items, drawn
// into the scene and drag bitmaps or live while they move by the item
// painter that print shares, with the canvas's picture caches. Everything
// here works in world units on a painter that carries the world-to-view
// transform.

#include "canvas/CanvasView.h"
#include "canvas/ImageMemory.h"
#include "canvas/SceneReuse.h"

#include "ui/Theme.h"

#include "document/Document.h"
#include "render/Srgb.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kestrova {

namespace {

// The artboard shadow: black at alpha 0.18, blurred by 3 view points, one
// view point below the artboard.
constexpr double shadowAlpha = 0.18;
constexpr double shadowBlur = 3;
constexpr double shadowOffset = 1;

// How far past its shape the blur of a shadow reaches, in pixels.
int shadowExtent(double backing) {
    return int(std::ceil(3 * shadowBlur / 2 * backing)) + 1;
}

// A w × h pixel rectangle, blurred, inside a margin of `e` pixels, as black
// at the shadow's alpha. The blur is Gaussian with a deviation of half the
// blur radius, applied along each axis in turn.
QImage blurredRect(int w, int h, int e, double backing) {
    const int iw = w + 2 * e, ih = h + 2 * e;
    const double sigma = shadowBlur / 2 * backing;
    const int r = e - 1;
    std::vector<double> kernel(2 * r + 1);
    double sum = 0;
    for (int i = -r; i <= r; ++i)
        sum += kernel[i + r] = std::exp(-(i * i) / (2 * sigma * sigma));
    for (double& k : kernel)
        k /= sum;
    // The rectangle is separable: blur one row profile and one column profile
    // and multiply them.
    auto profile = [&](int length, int inner) {
        std::vector<double> p(length, 0.0);
        for (int x = 0; x < length; ++x) {
            double v = 0;
            for (int i = -r; i <= r; ++i) {
                const int s = x + i;
                if (s >= e && s < e + inner) v += kernel[i + r];
            }
            p[x] = v;
        }
        return p;
    };
    const std::vector<double> px = profile(iw, w), py = profile(ih, h);
    QImage image(iw, ih, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < ih; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < iw; ++x) {
            const int a = std::clamp(int(std::lround(255 * shadowAlpha * px[x] * py[y])), 0, 255);
            line[x] = qRgba(0, 0, 0, a);
        }
    }
    return image;
}

} // namespace

// Whether an item is costly enough to draw that a bitmap of its own pays:
// texts, pictures, paths of many nodes and groups holding such items or
// many children.
bool worthABitmap(const Item& item) {
    if (item.kind.isText() || item.kind.isImage()) return true;
    if (const QList<SubPath>* subs = item.kind.asPath()) {
        qsizetype nodes = 0;
        for (const SubPath& sub : *subs)
            nodes += sub.nodes.size();
        return nodes > 64;
    }
    if (const QList<Item>* children = item.kind.asGroup())
        return children->size() > 8 ||
               std::any_of(children->begin(), children->end(), worthABitmap);
    return false;
}

namespace {

QRectF toQ(const Rect& r) {
    return r.toQRectF();
}

// The grid lines of one spacing over the regions, anchored at the origin.
void addLines(QList<QLineF>& lines, const QList<Rect>& regions, double s) {
    for (const Rect& r : regions) {
        for (double k = std::ceil(r.minX() / s);; ++k) {
            const double x = k * s;
            if (!(x <= r.maxX())) break;
            lines.append(QLineF(x, r.minY(), x, r.maxY()));
        }
        for (double k = std::ceil(r.minY() / s);; ++k) {
            const double y = k * s;
            if (!(y <= r.maxY())) break;
            lines.append(QLineF(r.minX(), y, r.maxX(), y));
        }
    }
}

void strokeLines(QPainter& painter, const QList<QLineF>& lines, const QColor& color, double width) {
    if (lines.isEmpty()) return;
    // One path, so crossings are not darker than the lines.
    QPainterPath path;
    for (const QLineF& l : lines) {
        path.moveTo(l.p1());
        path.lineTo(l.p2());
    }
    painter.strokePath(path, ItemPainter::strokePen(color, width));
}

} // namespace

CanvasView::GridLines CanvasView::gridLines(const Drawing& drawing, const Rect& visible,
                                            double zoom) {
    GridLines grid;
    if (!drawing.showGrid || !(zoom > 0)) return grid;
    QList<Rect> regions;
    if (drawing.boards.isEmpty()) {
        regions.append(visible);
    } else {
        for (const Board& board : drawing.boards) {
            const Rect r = board.rect.standardized().intersected(visible);
            if (!r.isEmpty()) regions.append(r);
        }
    }
    const double major = drawing.unit == Unit::mm ? 72 / 2.54 : 72;
    const double minor = drawing.gridSize;
    if (minor > 0 && minor < major && zoom * minor >= 6) addLines(grid.minor, regions, minor);
    if (zoom * major >= 6) addLines(grid.major, regions, major);
    return grid;
}

void CanvasView::drawSheet(QPainter& painter) {
    Document* d = doc();
    if (!d) return;
    const Drawing& drawing = d->drawing;
    const Rect vis = visibleWorld();
    for (const Board& board : drawing.boards) {
        if (!board.rect.intersects(vis)) continue;
        drawArtboardShadow(painter, painter.transform().mapRect(toQ(board.rect.standardized())));
        painter.fillRect(toQ(board.rect.standardized()), srgb(board.color));
    }
    if (!drawing.showGrid) return;
    const GridLines grid = gridLines(drawing, vis, zoom());
    QColor minor = Theme::gridMinor().resolve();
    // Without artboards the canvas colour is behind the grid, which needs
    // the stronger line to show.
    if (drawing.boards.isEmpty()) minor.setAlphaF(0.5f);
    strokeLines(painter, grid.minor, minor, 1 / zoom());
    strokeLines(painter, grid.major, Theme::gridMajor().resolve(), 1 / zoom());
}

std::optional<QList<QRect>> CanvasView::sheetEdges(const Viewport& view, int reach) const {
    const Document* d = doc();
    if (!d || d->drawing.showGrid || reach < 0) return std::nullopt;
    const QRect canvas(QPoint(0, 0), view.pixels());
    const QTransform toPixels =
        view.worldToView().toQTransform() * QTransform::fromScale(view.density, view.density);
    // Past the artboard's edge, its shadow (moved down, blurred) and the
    // smoothing of both, rounded; as far within it, where the shadow shows
    // through an artboard that is not opaque.
    const int m =
        shadowExtent(view.density) + int(std::ceil(shadowOffset * view.density)) + 2 + reach;
    QList<QRect> edges;
    for (const Board& board : d->drawing.boards) {
        const QRectF device = toPixels.mapRect(toQ(board.rect.standardized()));
        if (!QRectF(-1e8, -1e8, 2e8, 2e8).contains(device)) return std::nullopt;
        const QRect outer = device.toAlignedRect().adjusted(-m, -m, m, m);
        if (!outer.intersects(canvas)) continue;
        const QRect inner = device.toAlignedRect().adjusted(m, m, -m, -m);
        if (inner.isEmpty()) {
            edges.append(outer & canvas);
            continue;
        }
        // Above, below, left and right of the inside.
        const QRect bands[] = {
            QRect(QPoint(outer.left(), outer.top()), QPoint(outer.right(), inner.top() - 1)),
            QRect(QPoint(outer.left(), inner.bottom() + 1), QPoint(outer.right(), outer.bottom())),
            QRect(QPoint(outer.left(), inner.top()), QPoint(inner.left() - 1, inner.bottom())),
            QRect(QPoint(inner.right() + 1, inner.top()), QPoint(outer.right(), inner.bottom())),
        };
        for (const QRect& band : bands)
            if (const QRect shown = band & canvas; !shown.isEmpty()) edges.append(shown);
    }
    return edges;
}

// The shadow is a blurred square cut into nine pieces: corners as they are,
// edges stretched along the artboard, the inside filled flat. Artboards too
// small for the pieces get a blurred rectangle of their own.
void CanvasView::drawArtboardShadow(QPainter& painter, const QRectF& viewRect) {
    const double backing = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const int e = shadowExtent(backing);
    if (cache_.shadowDensity != backing || cache_.shadowPatch.isNull()) {
        cache_.shadowPatch = blurredRect(2 * e, 2 * e, e, backing);
        cache_.shadowDensity = backing;
    }
    // Edges far outside the canvas are moved in to just outside it, where
    // they cannot be seen, so that pixel positions stay small numbers.
    const double reach = 2.0 * e / backing + 2;
    const QRectF shifted = viewRect.translated(0, shadowOffset)
                               .intersected(QRectF(rect()).adjusted(-reach, -reach, reach, reach));
    if (shifted.isEmpty()) return;
    const QRect px(QPoint(int(std::lround(shifted.left() * backing)),
                          int(std::lround(shifted.top() * backing))),
                   QPoint(int(std::lround(shifted.right() * backing)) - 1,
                          int(std::lround(shifted.bottom() * backing)) - 1));
    if (px.width() <= 0 || px.height() <= 0) return;

    painter.save();
    painter.resetTransform();
    painter.scale(1 / backing, 1 / backing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const int w = px.width(), h = px.height();
    if (w < 2 * e || h < 2 * e) {
        if (qint64(w) * h < 4'000'000)
            painter.drawImage(QPoint(px.left() - e, px.top() - e), blurredRect(w, h, e, backing));
        painter.restore();
        return;
    }
    const int l = px.left(), t = px.top(), r = px.left() + w, b = px.top() + h;
    const QImage& p = cache_.shadowPatch;
    const int c = 2 * e; // the patch's corner pieces span 2e: e out, e in
    auto piece = [&](QRect target, QRect source) {
        if (target.width() > 0 && target.height() > 0) painter.drawImage(target, p, source);
    };
    piece(QRect(l - e, t - e, c, c), QRect(0, 0, c, c));
    piece(QRect(r - e, t - e, c, c), QRect(2 * e, 0, c, c));
    piece(QRect(l - e, b - e, c, c), QRect(0, 2 * e, c, c));
    piece(QRect(r - e, b - e, c, c), QRect(2 * e, 2 * e, c, c));
    piece(QRect(l + e, t - e, w - c, c), QRect(2 * e, 0, 1, c));
    piece(QRect(l + e, b - e, w - c, c), QRect(2 * e, 2 * e, 1, c));
    piece(QRect(l - e, t + e, c, h - c), QRect(0, 2 * e, c, 1));
    piece(QRect(r - e, t + e, c, h - c), QRect(2 * e, 2 * e, c, 1));
    QColor inside(0, 0, 0);
    inside.setAlphaF(float(shadowAlpha));
    painter.fillRect(QRect(l + e, t + e, w - c, h - c), inside);
    painter.restore();
}

void CanvasView::drawItem(QPainter& painter, const Item& item) {
    cache_.painter.visible = drawVisible;
    cache_.painter.draw(painter, item);
}

void CanvasView::drawItemsInto(QPainter& painter, const QList<Item>& items, const Viewport& view) {
    const double backing = view.density;
    const QPoint anchor = view.anchor();
    const QTransform toPixels =
        view.worldToView().toQTransform() * QTransform::fromScale(backing, backing);
    const QRect canvasPixels(QPoint(0, 0), view.pixels());
    // The canvas's pixels counted from the anchor, as the bitmaps' are.
    const QRect visible = canvasPixels.translated(-anchor);
    QHash<Uuid, ItemBitmap>& itemBitmaps = cache_.itemBitmaps;
    auto sameGrid = [&](const ItemBitmap& bitmap) { return bitmap.view.sameGridAndSize(view); };
    qint64 budget = itemBitmapPixelsPerPixel * canvasPixels.width() * canvasPixels.height();
    for (const ItemBitmap& bitmap : std::as_const(itemBitmaps))
        if (sameGrid(bitmap)) budget -= qint64(bitmap.pixels.width()) * bitmap.pixels.height();

    auto copy = [&](const ItemBitmap& bitmap) {
        painter.save();
        painter.resetTransform();
        painter.scale(1 / backing, 1 / backing);
        painter.drawImage(bitmap.pixels.topLeft() + anchor, bitmap.image);
        painter.restore();
    };
    // Whether a bitmap holds all of its item that shows now.
    auto covers = [&](const ItemBitmap& bitmap) {
        const QRect shown = bitmap.content & visible;
        return shown.isEmpty() || bitmap.pixels.contains(shown);
    };
    // The item's own bitmap on the layer's pixel grid; false when it is
    // not worth one, shows nothing or does not fit the budget.
    auto drawThroughBitmap = [&](const Item& item) {
        if (item.hidden || !worthABitmap(item)) return false;
        const Rect bounds = ItemPainter::paintBounds(item);
        if (bounds.isNull() || !bounds.isFinite()) return false;
        const double m = 2 / (view.zoom * backing);
        const QRectF device = toPixels.mapRect(bounds.insetBy(-m, -m).toQRectF());
        if (!QRectF(-1e8, -1e8, 2e8, 2e8).contains(device)) {
            // Far past the reach of whole pixels: drawn, clipped, each time.
            return false;
        }
        const QRect content = device.toAlignedRect();
        const QRect area = content & canvasPixels;
        const qint64 size = qint64(area.width()) * area.height();
        if (area.isEmpty() || size > budget) return false;
        // On memory an earlier bitmap left when there is such: fresh memory
        // that large is mapped a page at a time when first touched.
        QImage image = reusedImage(area.size());
        if (image.isNull()) return false;
        image.fill(Qt::transparent);
        QPainter inner(&image);
        inner.setRenderHints(painter.renderHints());
        inner.setTransform(toPixels * QTransform::fromTranslate(-area.left(), -area.top()));
        drawItem(inner, item);
        inner.end();
        budget -= size;
        ++itemBitmapRenders_;
        copy(*itemBitmaps.insert(item.id, ItemBitmap{item, view, content.translated(-anchor),
                                                     area.translated(-anchor), image}));
        return true;
    };

    // An item moved by part of a pixel, from its bitmap shifted by the
    // move and smoothed; false when the bitmap does not hold all of the
    // item that shows there.
    auto drawShifted = [&](const ItemBitmap& bitmap, QPointF shift) {
        const QPoint whole(int(std::floor(shift.x())), int(std::floor(shift.y())));
        // Where the item paints now and what of it the bitmap holds there,
        // out to the pixels the fraction reaches.
        const QRect shown = bitmap.content.translated(whole).adjusted(0, 0, 1, 1) & visible;
        const QRect held = bitmap.pixels.translated(whole).adjusted(0, 0, 1, 1);
        if (!shown.isEmpty() && !held.contains(shown)) return false;
        painter.save();
        painter.resetTransform();
        painter.scale(1 / backing, 1 / backing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QPointF(bitmap.pixels.topLeft() + anchor) + shift, bitmap.image);
        painter.restore();
        ++interimItems_;
        return true;
    };

    for (const Item& item : items) {
        auto found = itemBitmaps.find(item.id);
        if (found != itemBitmaps.end()) {
            if (sameGrid(*found) && !(found->item == item)) {
                // An item moved by whole pixels (a nudge, a drag step) is
                // its bitmap moved by as many.
                if (const std::optional<QPoint> moved =
                        wholePixelMove(found->item, item, view.zoom * backing)) {
                    found->item = item;
                    found->content.translate(*moved);
                    found->pixels.translate(*moved);
                    ++itemBitmapMoves_;
                } else if (allowInterim_) {
                    // By part of a pixel: for now its bitmap, shifted; the
                    // bitmap stays as it was until the item is drawn anew.
                    if (const std::optional<QPointF> shift =
                            pixelMove(found->item, item, view.zoom * backing))
                        if (drawShifted(*found, *shift)) continue;
                }
            }
            if (sameGrid(*found) && found->item == item && covers(*found)) {
                copy(*found);
                continue;
            }
            if (sameGrid(*found)) budget += qint64(found->pixels.width()) * found->pixels.height();
            itemBitmaps.erase(found);
        }
        if (!drawThroughBitmap(item)) drawItem(painter, item);
    }
    // Bitmaps of items gone from the drawing, of another pixel grid, or
    // panned out of view and past the margin they are made ahead for, go.
    if (Document* d = doc(); d && items.size() == d->drawing.items.size()) {
        QSet<Uuid> present;
        for (const Item& item : items)
            present.insert(item.id);
        const QRect reach = aheadReach(view).translated(-anchor);
        itemBitmaps.removeIf([&](const auto& entry) {
            return !present.contains(entry.key()) || !sameGrid(entry.value()) ||
                   !entry.value().pixels.intersects(reach);
        });
    }
}

QImage CanvasView::decodedImage(const Item& item, const ImageSpec& imageSpec) {
    return cache_.decodedImage(item, imageSpec);
}

QImage CanvasView::screenImage(const Item& item, const ImageSpec& imageSpec,
                               const QImage& decoded) {
    return cache_.screenImage(item, imageSpec, decoded, zoom_ * backingScale());
}

} // namespace kestrova
