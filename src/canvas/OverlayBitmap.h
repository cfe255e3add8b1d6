#pragma once
// An overlay drawn once and then copied: the stroked outlines of a
// selection, the hover outline, the trace and die-line previews cost far
// more to stroke or fill than to copy, and most redraws (hover, a pan, the
// frames of a drag elsewhere) show them unchanged.
//
// The bitmap lies on the canvas's device-pixel grid and is anchored to the
// world, not to the view: it stays valid while the zoom, the pixel density
// and the fraction of a device pixel of the view's origin stay the same,
// so a pan by whole device pixels shifts it. It covers what it shows
// within the canvas and a quarter of the canvas around it, and is made
// again when a pan brings a part it left out into view, or when `Key`
// (what it shows) changes.

#include "canvas/ImageMemory.h"
#include "canvas/MemoryAhead.h"
#include "canvas/ThreadClock.h"
#include "canvas/Viewport.h"

#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QWidget>

#include <cmath>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kestrova {

template <typename Key> class OverlayBitmap {
public:
    // Paints the next piece of an overlay made in pieces, in view points;
    // answers whether the overlay is whole.
    using Piece = std::function<bool(QPainter&)>;

    // Draws the overlay on `painter` (whose units are view points) at
    // `view`: copied from the bitmap when it was made for `key` at a view
    // it shifts to and covers what shows now, else made first. `extent`
    // answers the view-point rectangle the overlay covers at `view`;
    // `paint` draws it in view points.
    void draw(QPainter& painter, const Key& key, const Viewport& view,
              const std::function<QRectF()>& extent, const std::function<void(QPainter&)>& paint) {
        drawInPieces(painter, key, view, [&] {
            return std::pair<QRectF, Piece>(extent(), [&](QPainter& p) {
                paint(p);
                return true;
            });
        });
    }
    // As draw(), for an overlay that costs more than a frame: `start`
    // answers its extent and what paints its pieces (in view points of
    // the view it was asked at, whichever view shows it later). One piece
    // is painted per call; while pending() the bitmap shows the pieces
    // painted so far and the caller draws again on a later turn of the
    // event loop. Painted in one piece or many, the bitmap is the same.
    //
    // With `deferStart`, a bitmap that would be started for another `key`
    // (not for another view of the same one) is started at the next call
    // instead, and this call draws nothing of it nor of the one it
    // replaces: the change that asked for it, which has work of its own,
    // is shown first. The call after a deferred one always starts, unless
    // `redrawn` is given and the bitmap would take fresh memory: that is
    // touched on another thread first (touched here, it would take longer
    // than the stroking), the start stays deferred and `redrawn` (which
    // owns this overlay) is updated once the memory is ready. With
    // `redrawn`, a start while a bitmap stands in for the one started
    // (shift(), replace()) waits for its memory alike, the one standing in
    // showing meanwhile.
    void drawInPieces(QPainter& painter, const Key& key, const Viewport& view,
                      const std::function<std::pair<QRectF, Piece>()>& start,
                      bool deferStart = false, QWidget* redrawn = nullptr) {
        if (view.pixels().isEmpty() || !(view.density > 0)) return;
        const QPoint anchor = view.anchor();
        const bool usable = serves(key, view);
        if (interim_ && !interim_->view.sameGrid(view)) interim_.reset();
        const bool deferred = deferred_;
        deferred_ = false;
        if (interim_ && interim_->fresh && !usable) {
            // The frame of the move shows the shifted bitmap alone; the new
            // one is started at the next call.
            interim_->fresh = false;
        } else if (!usable && deferStart && !deferred && !(made_ && made_->key == key) &&
                   !(interim_ && interim_->key == key)) {
            made_.reset();
            interim_.reset();
            deferred_ = true;
            waiting_ = false;
            return;
        } else if (!usable) {
            auto [extent, piece] = start();
            if ((deferred || interim_) && redrawn && !memoryReady(view, extent, redrawn)) {
                deferred_ = true;
                waiting_ = true;
                made_.reset();
            } else {
                waiting_ = false;
                make(key, view, extent, std::move(piece));
            }
        } else if (made_->rest) {
            paintPiece(*made_);
        }
        if (interim_ && made_ && !made_->rest) {
            // A new bitmap made on the spare leaves the shifted one's memory
            // as the next spare: the two take turns, and other bitmaps'
            // kept memory stays theirs.
            if (!spare_.isNull() && made_->memory.constBits() == spare_.constBits() &&
                !interim_->memory.isNull() && fits(interim_->memory, spare_.size()))
                spare_ = interim_->memory;
            interim_.reset();
        }
        if (interim_) {
            // Until the new bitmap is whole; smoothed when shifted by part
            // of a pixel.
            const QPointF at = interim_->at + QPointF(anchor);
            painter.save();
            painter.setRenderHint(QPainter::SmoothPixmapTransform, at != QPointF(at.toPoint()));
            painter.drawImage(QPointF(at.x() / view.density, at.y() / view.density),
                              interim_->image);
            painter.restore();
            return;
        }
        if (!made_ || made_->image.isNull() || (wholeOnly_ && made_->rest)) return;
        const QPoint at = made_->pixels.topLeft() + anchor;
        const double since = threadMs();
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        if (made_->inked && !made_->rest) {
            // Each tile as an image of its own on the bitmap's pixels, drawn
            // as the whole one is.
            const QImage& image = made_->image;
            for (const QRect& tile : *made_->inked) {
                QImage part(const_cast<uchar*>(image.constScanLine(tile.y())) +
                                qsizetype(tile.x()) * 4,
                            tile.width(), tile.height(), image.bytesPerLine(), image.format());
                part.setDevicePixelRatio(view.density);
                painter.drawImage(
                    QPointF((at.x() + tile.x()) / view.density, (at.y() + tile.y()) / view.density),
                    part);
            }
        } else {
            painter.drawImage(QPointF(at.x() / view.density, at.y() / view.density), made_->image);
        }
        painter.restore();
        drawnMs_ = threadMs() - since;
    }
    // What the last call took to draw the whole or growing bitmap on its
    // painter, in ms of the thread's CPU time: a canvas-sized bitmap at two
    // pixels per point takes milliseconds.
    double drawnMs() const { return drawnMs_; }
    // Where the bitmap being made (or made) paints: `reach` holds every
    // pixel it inks, in view points of the view it was made at. The rest
    // of the bitmap stays clear, and the whole bitmap is then drawn as the
    // tiles the reach covers: a line's bitmap is mostly clear, and
    // copying clear pixels costs as much as any.
    void inkWithin(const std::vector<QRectF>& reach) {
        if (!made_ || made_->image.isNull()) return;
        const QSize size = made_->pixels.size();
        const int columns = (size.width() + inkTile - 1) / inkTile;
        const int rows = (size.height() + inkTile - 1) / inkTile;
        std::vector<char> inked(size_t(columns) * size_t(rows), 0);
        const QPoint origin = made_->pixels.topLeft() + made_->view.anchor();
        const double density = made_->view.density;
        const QRect image(QPoint(0, 0), size);
        for (const QRectF& r : reach) {
            // Out to whole pixels past the smoothing of edges.
            const QRectF device(r.left() * density - origin.x() - 2,
                                r.top() * density - origin.y() - 2, r.width() * density + 4,
                                r.height() * density + 4);
            const QRect covered =
                (device & QRectF(-1, -1, size.width() + 2, size.height() + 2)).toAlignedRect() &
                image;
            if (covered.isEmpty()) continue;
            for (int row = covered.top() / inkTile; row <= covered.bottom() / inkTile; ++row)
                for (int col = covered.left() / inkTile; col <= covered.right() / inkTile; ++col)
                    inked[size_t(row) * size_t(columns) + size_t(col)] = 1;
        }
        std::vector<QRect> tiles;
        for (int row = 0; row < rows; ++row) {
            for (int col = 0; col < columns; ++col) {
                if (!inked[size_t(row) * size_t(columns) + size_t(col)]) continue;
                int end = col;
                while (end + 1 < columns && inked[size_t(row) * size_t(columns) + size_t(end + 1)])
                    ++end;
                tiles.push_back(
                    QRect(col * inkTile, row * inkTile, (end - col + 1) * inkTile, inkTile) &
                    image);
                col = end;
            }
        }
        made_->inked = std::move(tiles);
    }
    // What the bitmap was made for (or the shifted one stands in for);
    // null without one.
    const Key* key() const {
        if (made_) return &made_->key;
        return interim_ ? &interim_->key : nullptr;
    }
    // What the bitmap shows moved by `pixels` device pixels and is now
    // `key`: the bitmap moves with it, when it lies on `view`'s grid and
    // is whole.
    void move(const Key& key, QPoint pixels, const Viewport& view) {
        // A shifted bitmap standing in moves, and the one begun for what
        // it stands in for is begun again.
        if (interim_) {
            interim_->key = key;
            interim_->at += QPointF(pixels);
            made_.reset();
            return;
        }
        // A bitmap still lacking pieces paints them where it was made.
        if (!made_ || made_->rest || !made_->view.sameGrid(view)) return;
        made_->key = key;
        made_->content.translate(pixels);
        made_->pixels.translate(pixels);
        ++moves_;
    }
    // The same for a move by part of a pixel: until a bitmap of `key` is
    // whole, the last whole one is drawn shifted by the move, smoothed,
    // and the frame of the move makes nothing.
    void shift(const Key& key, QPointF pixels, const Viewport& view) {
        if (standsIn(key, pixels, view)) ++shifts_;
    }
    // The same for what the bitmap shows changed in place into `key` (a
    // line drawn anew with another shape): until a bitmap of `key` is
    // whole, the last whole one shows in its stead, and the frame of the
    // change makes nothing. Without a whole one on `view`'s grid, a bitmap
    // begun is begun again.
    void replace(const Key& key, const Viewport& view) {
        if (!standsIn(key, QPointF(0, 0), view) && made_ && made_->rest) made_.reset();
    }
    // A bitmap made in pieces is drawn only once whole: until then the
    // one standing in shows, or nothing.
    void showOnlyWhole() { wholeOnly_ = true; }
    // Whether the bitmap shows `key` at `view` as it is, whole or not.
    bool serves(const Key& key, const Viewport& view) const {
        const QRect canvas(QPoint(0, 0), view.pixels());
        return made_ && made_->key == key && made_->view.sameGrid(view) &&
               covers(*made_, canvas.translated(-view.anchor()));
    }
    // The size of the bitmap made for an overlay covering `extent` (view
    // points) at `view`.
    static QSize sizeFor(const Viewport& view, const QRectF& extent) {
        return placement(view, extent).pixels.size();
    }
    // Whether a bitmap of `size` is made on the spare's memory.
    bool spareServes(QSize size) const {
        return !spare_.isNull() && spare_.isDetached() && fits(spare_, size);
    }
    // Keeps a shifted bitmap standing in for one more call, which starts
    // nothing (while other work takes the frames).
    void hold() {
        if (interim_) interim_->fresh = true;
    }
    // The whole bitmap, when there is one on `view`'s grid: its image and
    // the device pixels of `view`'s canvas it holds and would cover
    // unclipped.
    struct Placed {
        QImage image;
        QRect pixels;
        QRect content;
    };
    std::optional<Placed> placed(const Viewport& view) const {
        if (!made_ || made_->rest || made_->image.isNull() || !made_->view.sameGrid(view))
            return std::nullopt;
        const QPoint anchor = view.anchor();
        return Placed{made_->image, made_->pixels.translated(anchor),
                      made_->content.translated(anchor)};
    }
    // Takes `image`, the whole overlay `key` painted elsewhere over the
    // canvas's pixels at `view` and `margin` pixels around, as the bitmap;
    // `extent` as draw()'s.
    void takeWhole(const Key& key, const Viewport& view, const QRectF& extent, QImage image,
                   int margin) {
        made_.reset();
        interim_.reset();
        deferred_ = false;
        waiting_ = false;
        const QRect pixels = QRect(QPoint(0, 0), view.pixels())
                                 .adjusted(-margin, -margin, margin, margin)
                                 .translated(-view.anchor());
        if (image.size() != pixels.size()) return;
        Made made{key, view, placement(view, extent).content, pixels, std::move(image), {}, {}};
        made.image.setDevicePixelRatio(view.density);
        made_ = std::move(made);
    }
    void clear() {
        made_.reset();
        interim_.reset();
        deferred_ = false;
        waiting_ = false;
        spare_ = QImage();
    }
    // A second bitmap's memory, for an overlay that is shown shifted while
    // the one replacing it is made (a selection nudged by part of a pixel):
    // the two are alive at once, and fresh memory for the second costs
    // more to touch than the stroking. The size of memory to keep for it
    // (room for the whole bitmap grown by a pixel each way), when the
    // bitmap is whole and no spare of that size is kept; the caller makes
    // it ready and hands it over with keepSpare().
    std::optional<QSize> spareWanted() const {
        if (!made_ || made_->rest || made_->image.isNull()) return std::nullopt;
        const QSize size = made_->pixels.size() + QSize(2, 2);
        if (!spare_.isNull() && fits(spare_, size)) return std::nullopt;
        return size;
    }
    // Keeps `image` as the spare a new bitmap takes when it fits and the
    // bitmap the spare made last is gone; it goes with clear().
    void keepSpare(QImage image) { spare_ = std::move(image); }
    bool holdsSpare() const { return !spare_.isNull(); }
    bool holds() const { return made_.has_value(); }
    // Whether the pieces still to paint change nothing the next call shows:
    // a shifted bitmap stands in until the new one is whole, or one made
    // in pieces shows only once whole (and nothing, or the last whole one,
    // shows meanwhile).
    bool piecesHidden() const { return pending() && (interim_.has_value() || wholeOnly_); }
    // Whether the start, deferred, waits for its memory to be touched.
    bool waitsForMemory() const { return deferred_ && waiting_; }
    // Whether the bitmap still lacks pieces, a shifted one stands in or its
    // start was deferred.
    bool pending() const { return (made_ && made_->rest) || interim_.has_value() || deferred_; }
    // Bitmaps drawn shifted by part of a pixel, for tests.
    int shifts() const { return shifts_; }
    // Bitmaps made so far, for tests.
    int renders() const { return renders_; }
    // Bitmaps moved with what they show, for tests.
    int moves() const { return moves_; }

private:
    struct Made {
        Key key;
        Viewport view;
        QRect content; // all the overlay covers, device pixels from the anchor
        QRect pixels;  // what the bitmap holds, device pixels from the anchor
        QImage image;
        Piece rest; // paints the next piece; empty once the bitmap is whole
        // The memory `image` lies on when that is the spare or has its
        // room; null otherwise.
        QImage memory{};
        // The tiles of `image` that hold all its ink (see inkWithin()),
        // in its pixels; none when not known.
        std::optional<std::vector<QRect>> inked{};
    };
    // The side of the tiles inkWithin() finds, in device pixels.
    static constexpr int inkTile = 64;
    // Whether `image`'s memory holds a bitmap of `size`.
    static bool fits(const QImage& image, QSize size) {
        return image.depth() == 32 &&
               image.sizeInBytes() >= qsizetype(size.width()) * 4 * size.height();
    }
    // A bitmap of `size` on the spare's memory, when the spare holds it and
    // no bitmap made on it is still alive; null otherwise.
    QImage fromSpare(QSize size) {
        if (spare_.isNull() || !spare_.isDetached() || !fits(spare_, size)) return {};
        // The bitmap holds a copy of the spare: until it goes, the spare
        // is not detached, and serves no other.
        return on(spare_, size);
    }
    // A bitmap of `size` on `memory`'s, which it holds a copy of.
    static QImage on(const QImage& memory, QSize size) {
        if (memory.isNull() || !fits(memory, size)) return {};
        auto* holder = new QImage(memory);
        QImage image(
            const_cast<uchar*>(holder->constBits()), size.width(), size.height(),
            qsizetype(size.width()) * 4, QImage::Format_ARGB32_Premultiplied,
            [](void* info) { delete static_cast<QImage*>(info); }, holder);
        if (image.isNull()) delete holder;
        return image;
    }
    // Whether a bitmap made now at `view` for `extent` (view points) finds
    // memory touched before: the spare, kept memory of its size, or a
    // bitmap small enough for the allocator. When not, the memory is
    // touched on another thread and `redrawn` updated once it is. The first
    // call after memory could not be had answers true: the bitmap is made
    // as it can be then.
    bool memoryReady(const Viewport& view, const QRectF& extent, QWidget* redrawn) {
        const QSize size = placement(view, extent).pixels.size();
        if (size.isEmpty() || std::exchange(memoryRefused_, false)) return true;
        if (spareServes(size)) return true;
        return imageMemoryReady(size + QSize(2, 2), redrawn, [this, redrawn](bool touched) {
            if (!touched) memoryRefused_ = true;
            waiting_ = false;
            redrawn->update();
        });
    }
    // Where a bitmap made at `view` for `extent` (view points) lies, in
    // device pixels from the anchor: all the overlay covers, and what the
    // bitmap holds of it (within the canvas and a quarter of it around).
    struct Placement {
        QRect content;
        QRect pixels;
    };
    static Placement placement(const Viewport& view, const QRectF& extent) {
        const QPoint anchor = view.anchor();
        Placement placed;
        if (!extent.isEmpty() && extent.isValid()) {
            const QRectF device(extent.left() * view.density, extent.top() * view.density,
                                extent.width() * view.density, extent.height() * view.density);
            // Whole pixels past the smoothing of edges, within reach of ints.
            const QRectF bounded = device.adjusted(-2, -2, 2, 2) & QRectF(-1e8, -1e8, 2e8, 2e8);
            placed.content = bounded.toAlignedRect().translated(-anchor);
        }
        const int w = view.pixels().width(), h = view.pixels().height();
        const QRect reach = QRect(0, 0, w, h).adjusted(-w / 4, -h / 4, w / 4, h / 4);
        placed.pixels = placed.content & reach.translated(-anchor);
        return placed;
    }
    // The whole bitmap, or the one standing in, stands in for `key` moved
    // by `pixels` device pixels from it; false when there is none on
    // `view`'s grid.
    bool standsIn(const Key& key, QPointF pixels, const Viewport& view) {
        if (made_ && !made_->rest && !made_->image.isNull() && made_->view.sameGrid(view)) {
            interim_ =
                Interim{key, made_->image, made_->view, QPointF(made_->pixels.topLeft()) + pixels};
            interim_->memory = made_->memory;
            made_.reset();
        } else if (interim_ && interim_->view.sameGrid(view)) {
            interim_->key = key;
            interim_->at += pixels;
            interim_->fresh = true;
            made_.reset();
        } else {
            return false;
        }
        return true;
    }
    static double threadMs() { return double(threadCpuNs()) * 1e-6; }
    static bool covers(const Made& made, const QRect& visible) {
        const QRect shown = made.content & visible;
        return shown.isEmpty() || made.pixels.contains(shown);
    }
    void make(const Key& key, const Viewport& view, const QRectF& extent, Piece piece) {
        ++renders_;
        // The bitmap it replaces goes first: its memory serves the new one
        // (fresh memory costs more to touch than the stroking).
        made_.reset();
        Made made{key, view, {}, {}, {}, {}, {}};
        const Placement placed = placement(view, extent);
        made.content = placed.content;
        made.pixels = placed.pixels;
        if (!made.pixels.isEmpty()) {
            QImage image = fromSpare(made.pixels.size());
            if (!image.isNull()) {
                made.memory = spare_;
            } else {
                // Made with a spare's room, so that its memory can be the
                // next spare, and memory kept from a bitmap of this overlay
                // serves the next one.
                made.memory = reusedImage(made.pixels.size() + QSize(2, 2));
                image = on(made.memory, made.pixels.size());
                if (image.isNull()) made.memory = QImage();
            }
            if (image.isNull()) image = reusedImage(made.pixels.size());
            if (!image.isNull()) {
                image.fill(Qt::transparent);
                image.setDevicePixelRatio(view.density);
                made.image = std::move(image);
                made.rest = std::move(piece);
            }
        }
        made_ = std::move(made);
        if (made_->rest) paintPiece(*made_);
    }
    // The next piece, in view points of the view the bitmap was made at.
    static void paintPiece(Made& made) {
        // Painted in device pixels; drawn at the view's pixel density.
        made.image.setDevicePixelRatio(1);
        QPainter p(&made.image);
        p.setRenderHint(QPainter::Antialiasing);
        const QPoint at = made.pixels.topLeft() + made.view.anchor();
        p.translate(-at.x(), -at.y());
        p.scale(made.view.density, made.view.density);
        const bool whole = made.rest(p);
        p.end();
        made.image.setDevicePixelRatio(made.view.density);
        if (whole) made.rest = nullptr;
    }

    std::optional<Made> made_;
    // A whole bitmap drawn shifted by part of a pixel while its successor
    // is made: `at` is where its top left pixel goes, from the anchor.
    struct Interim {
        Key key;
        QImage image;
        Viewport view;
        QPointF at;
        bool fresh = true; // the next call shows it without starting a bitmap
        QImage memory{};   // as Made's
    };
    std::optional<Interim> interim_;
    bool deferred_ = false;      // the last call deferred a start
    bool waiting_ = false;       // a deferred start waits for memory touched ahead
    bool memoryRefused_ = false; // memory to make the bitmap ahead could not be had
    bool wholeOnly_ = false;     // see showOnlyWhole()
    QImage spare_;               // see spareWanted()
    double drawnMs_ = 0;
    int shifts_ = 0;
    int renders_ = 0;
    int moves_ = 0;
};

} // namespace kestrova
