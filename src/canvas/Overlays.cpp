// What is drawn over the items, in view coordinates so that lines and
// handles keep their size at every zoom: the trace and die-line previews,
// the hover outline, the selection frame with its handles and size label,
// the marquee and the smart guides, in that order. The overlays of
// artboards, point editing, text editing and the pen join at their places
// with the tools that show them.

#include "canvas/CanvasView.h"
#include "canvas/MemoryAhead.h"
#include "canvas/OverlayBitmap.h"
#include "canvas/SceneReuse.h"
#include "canvas/ThreadClock.h"

#include "document/Document.h"
#include "model/Unit.h"
#include "pathops/Geometry.h"
#include "ui/Theme.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kestrova {

namespace {

constexpr double handleSize = 7; // view points across a corner or radius handle
constexpr double labelGap = 8;   // from the frame's lowest corner to the size label
constexpr double labelPadX = 5;  // text inset in the label badge
constexpr double labelPadY = 1.5;
constexpr double labelRadius = 3;
const QColor dieLineMagenta = QColor::fromRgbF(0.93f, 0.f, 0.55f);

QPointF q(Point p) {
    return {p.x, p.y};
}

QPen pen(const QColor& color, double width) {
    QPen p(color, width);
    p.setJoinStyle(Qt::MiterJoin);
    p.setCapStyle(Qt::FlatCap);
    return p;
}

// Pixels per view point of what a painter draws on; 1 when that is no
// usable number.
double paintScale(const QPainter& painter) {
    const QPaintDevice* device = painter.device();
    const double s = std::sqrt(std::abs(painter.worldTransform().determinant())) *
                     (device ? device->devicePixelRatioF() : 1.0);
    return std::isfinite(s) && s > 0 ? s : 1;
}

// Monotonic time, in ns. It never runs slower than the thread's CPU time
// and costs a small part of reading that (a system call) where it is read
// often, between outlines.
qint64 monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Outlines stroked `width` view points wide in `color`, each on its own:
// one path of thousands of outlines costs the stroker and the rasterizer
// far more than its parts. Stroked in pieces, they lay the same pixels in
// the same order as all at once.
//
// Wider than a device pixel, Qt's stroker turns every curve into polygons,
// which costs a hundred times the fast path of lines one device pixel
// wide. Three such lines, moved apart around a circle of radius r, span
// 1 + 1.5 r to 1 + 1.73 r pixels across in every direction: the width
// within 4 %. Added up (outlines are stroked into bitmaps of their own),
// their edges' coverage makes the line's; where they overlap the ink is up
// to a fifth more than a true stroke.
class OutlineStrokes {
public:
    // Answers the outline of the item at an index; none for an item
    // without one.
    using Build = std::function<std::optional<QPainterPath>(qsizetype)>;

    OutlineStrokes(const QList<QPainterPath>& outlines, const QColor& color, double width)
        : outlines_(outlines.begin(), outlines.end()), built_(outlines.size()), color_(color),
          width_(width) {}
    // Outlines made only as the strokes reach them, so that the time taken
    // to make them is a part of the pieces' budgets too.
    OutlineStrokes(qsizetype count, Build build, const QColor& color, double width)
        : outlines_(size_t(count)), build_(std::move(build)), color_(color), width_(width) {}

    // Makes every outline not made yet.
    void makeAll() {
        for (; built_ < qsizetype(outlines_.size()); ++built_)
            outlines_[size_t(built_)] = build_(built_);
    }

    // Strokes the outlines not stroked yet, until `budgetMs` is spent (at
    // least one); true when all are. The time is read on the monotonic
    // clock: the thread's CPU time spent is at most that.
    bool stroke(QPainter& painter, double budgetMs) {
        const qsizetype n = qsizetype(outlines_.size());
        const double scale = paintScale(painter);
        const double pixels = width_ * scale;
        const bool thin = pixels <= 1.05;
        const qsizetype total = (thin ? 1 : 3) * n;
        if (next_ >= total) return true;
        painter.save();
        painter.setBrush(Qt::NoBrush);
        if (thin) {
            painter.setPen(pen(color_, width_));
        } else {
            painter.setCompositionMode(QPainter::CompositionMode_Plus);
            QPen line(color_, 1);
            line.setCosmetic(true);
            line.setJoinStyle(Qt::MiterJoin);
            line.setCapStyle(Qt::FlatCap);
            painter.setPen(line);
        }
        const double r = (pixels - 1) / 1.616 / scale;
        const qint64 start = std::isfinite(budgetMs) ? monotonicNs() : 0;
        bool spent = false;
        // The clock is read after about this many path elements.
        constexpr int elementsPerLook = 64;
        int sinceLook = 0;
        while (next_ < total && !spent) {
            // All outlines one line at a time, as in one go.
            const qsizetype line = next_ / n;
            const qsizetype end = (line + 1) * n;
            painter.save();
            if (!thin) {
                const double angle = M_PI / 2 + 2 * M_PI * double(line) / 3;
                painter.translate(r * std::cos(angle), r * std::sin(angle));
            }
            while (next_ < end) {
                const qsizetype index = next_ % n;
                if (index >= built_) {
                    outlines_[size_t(index)] = build_(index);
                    built_ = index + 1;
                    // Making an outline costs about as much as stroking it.
                    sinceLook += elementsPerLook / 2;
                }
                ++next_;
                if (const std::optional<QPainterPath>& outline = outlines_[size_t(index)]) {
                    painter.drawPath(*outline);
                    sinceLook += outline->elementCount();
                }
                if (start && sinceLook >= elementsPerLook) {
                    sinceLook = 0;
                    if (double(monotonicNs() - start) >= budgetMs * 1e6) {
                        spent = true;
                        break;
                    }
                }
            }
            painter.restore();
        }
        painter.restore();
        if (next_ >= total) build_ = nullptr;
        return next_ >= total;
    }

private:
    std::vector<std::optional<QPainterPath>> outlines_;
    qsizetype built_ = 0; // outlines made so far, from the first
    Build build_;
    QColor color_;
    double width_;
    qsizetype next_ = 0; // of the outlines times their lines
};

// A die line stroked into its bitmap a band of rows at a time, so that a
// long line (the outlines of dozens of texts, rasterized at twice the
// pixels) spreads over redraws while the last bitmap (or none) shows.
// Each band is painted on the band's own rows as a bitmap of their size,
// with the runs of segments whose strokes reach them: the stroker and the
// rasterizer then work on those rows alone, and lay in them the pixels the
// whole line would. A run ends where the stroke cannot reach the rows, so
// its cut ends, with their caps and the joins left out, lie outside them.
class DieLineBands {
public:
    // `line` in view points; its strokes reach `margin` view points past it.
    DieLineBands(const QPainterPath& line, double margin) : margin_(margin) {
        QPainterPath sub;
        std::vector<Segment> segments;
        auto flush = [&] {
            if (!sub.isEmpty()) {
                const QPointF start = sub.elementAt(0);
                const QPointF end = sub.elementAt(sub.elementCount() - 1);
                subs_.push_back(
                    {sub, reachOf(sub.controlPointRect()), std::move(segments), start == end});
            }
            sub = QPainterPath();
            segments.clear();
        };
        QPointF at;
        for (int i = 0; i < line.elementCount(); ++i) {
            const QPainterPath::Element e = line.elementAt(i);
            switch (e.type) {
            case QPainterPath::MoveToElement:
                flush();
                sub.moveTo(e);
                break;
            case QPainterPath::LineToElement:
                sub.lineTo(e);
                segments.push_back({at, {}, {}, e, false, reachOf(QRectF(at, QPointF(e)))});
                break;
            case QPainterPath::CurveToElement: {
                const QPointF c1 = e, c2 = line.elementAt(i + 1), to = line.elementAt(i + 2);
                sub.cubicTo(c1, c2, to);
                const QPolygonF points({at, c1, c2, to});
                segments.push_back({at, c1, c2, to, true, reachOf(points.boundingRect())});
                i += 2;
                break;
            }
            case QPainterPath::CurveToDataElement:
                break;
            }
            if (e.type != QPainterPath::CurveToDataElement)
                at = sub.elementAt(sub.elementCount() - 1);
        }
        flush();
    }

    // Strokes the next band of rows with `pen` on `painter`'s bitmap, whose
    // transform maps view points to its pixels, until `budgetMs` of the
    // thread's CPU time is spent (at least one band); true once every row
    // is painted.
    bool paint(QPainter& painter, const QPen& pen, double budgetMs) {
        auto* image = dynamic_cast<QImage*>(painter.device());
        if (!image || image->isNull()) return true;
        const int height = image->height();
        const QTransform toPixels = painter.worldTransform();
        const QTransform toView = toPixels.inverted();
        if (rowLoad_.empty()) measureRows(toPixels, height);
        const qint64 start = threadCpuNs();
        while (next_ < height) {
            // The first band, before any cost is known, is a sixteenth; the
            // next ones hold what the rest of the budget strokes at the cost
            // the last one had per unit of its load, and at most four times
            // its load.
            int end = height;
            if (std::isfinite(budgetMs)) {
                if (nsPerLoad_ > 0) {
                    const double most =
                        std::min(std::max(0.0, budgetMs - spentMs(start)) * 1e6 / nsPerLoad_,
                                 4.0 * std::max(lastLoad_, 1.0));
                    end = lastRowWithin(next_, most);
                } else {
                    end = next_ + height / 16;
                }
            }
            const int band = std::min(std::max(end - next_, minRows), height - next_);
            const qint64 bandStart = threadCpuNs();
            paintBand(*image, toPixels, toView, pen, next_, band);
            lastLoad_ = load(next_, next_ + band);
            if (lastLoad_ > 0)
                nsPerLoad_ = std::max(1e-3, double(threadCpuNs() - bandStart) / lastLoad_);
            next_ += band;
            if (spentMs(start) >= budgetMs) break;
        }
        return next_ >= height;
    }

    // Rows a band holds at least.
    static constexpr int minRows = 16;

private:
    static double spentMs(qint64 since) { return double(threadCpuNs() - since) * 1e-6; }

    // What stroking a band costs grows with the segments whose strokes
    // reach its rows (each is stroked again in every band it reaches) and
    // with the rows each of them spans there (rasterized): rows differ
    // widely in cost, where the line runs along them or nowhere near.
    // A segment counts as this many rows it spans.
    static constexpr double loadPerSegment = 16;

    // The rows of `height` each segment's stroke reaches through
    // `toPixels`; a short subpath's segments reach all its rows, as it is
    // stroked whole.
    void measureRows(const QTransform& toPixels, int height) {
        std::vector<double> across(size_t(height) + 1, 0);
        auto add = [&](const QRectF& bounds) {
            const QRectF pixels = toPixels.mapRect(bounds);
            const int top = int(std::clamp(std::floor(pixels.top()), 0.0, double(height)));
            const int bottom = int(std::clamp(std::ceil(pixels.bottom()), 0.0, double(height)));
            if (bottom <= top) return;
            firstRows_.push_back(top);
            lastRows_.push_back(bottom);
            across[size_t(top)] += 1;
            across[size_t(bottom)] -= 1;
        };
        for (const Sub& sub : subs_) {
            for (const Segment& segment : sub.segments)
                add(sub.segments.size() < runsFrom ? sub.bounds : segment.bounds);
        }
        std::sort(firstRows_.begin(), firstRows_.end());
        std::sort(lastRows_.begin(), lastRows_.end());
        rowLoad_.assign(size_t(height) + 1, 0);
        double active = 0;
        for (int row = 0; row < height; ++row) {
            active += across[size_t(row)];
            rowLoad_[size_t(row) + 1] = rowLoad_[size_t(row)] + active;
        }
    }
    // The load of the band of rows from `top` to before `bottom`.
    double load(int top, int bottom) const {
        const auto reaching =
            std::lower_bound(firstRows_.begin(), firstRows_.end(), bottom) - firstRows_.begin() -
            (std::upper_bound(lastRows_.begin(), lastRows_.end(), top) - lastRows_.begin());
        return loadPerSegment * double(reaching) + rowLoad_[size_t(bottom)] - rowLoad_[size_t(top)];
    }
    // The last row a band from `top` with at most `most` load ends before.
    int lastRowWithin(int top, double most) const {
        int low = top, high = int(rowLoad_.size()) - 1;
        while (low < high) {
            const int mid = low + (high - low + 1) / 2;
            if (load(top, mid) <= most)
                low = mid;
            else
                high = mid - 1;
        }
        return low;
    }

    void paintBand(QImage& image, const QTransform& toPixels, const QTransform& toView,
                   const QPen& pen, int top, int rows) const {
        const QRectF reach = toView.mapRect(QRectF(0, top, image.width(), rows));
        QPainterPath lines;
        for (const Sub& sub : subs_)
            if (sub.bounds.intersects(reach)) addRuns(sub, reach, lines);
        if (lines.isEmpty()) return;
        QImage band(image.bits() + qsizetype(top) * image.bytesPerLine(), image.width(), rows,
                    image.bytesPerLine(), image.format());
        QPainter p(&band);
        p.setRenderHint(QPainter::Antialiasing);
        p.setTransform(toPixels * QTransform::fromTranslate(0, -top));
        p.setBrush(Qt::NoBrush);
        p.setPen(pen);
        p.drawPath(lines);
    }

    struct Segment {
        QPointF from, c1, c2, to; // c1 and c2 only for a curve
        bool curve = false;
        QRectF bounds; // what its stroke reaches, view points
    };
    struct Sub {
        QPainterPath path;
        QRectF bounds; // what its stroke reaches, view points
        std::vector<Segment> segments;
        bool closed = false; // ends where it starts: joined there
    };

    QRectF reachOf(const QRectF& r) const {
        return r.normalized().adjusted(-margin_, -margin_, margin_, margin_);
    }

    // Subpaths of fewer segments are stroked whole in every band they
    // reach: they cost little, and their pixels are the whole line's to
    // the last bit. The stroke of a run cut from a subpath can lie a step
    // of the rasterizer's grid (a 64th of a pixel) off the whole one's at
    // some edges.
    static constexpr size_t runsFrom = 256;

    // Adds to `lines` the runs of `sub`'s segments whose strokes reach
    // `reach`; the whole subpath when all do, or when it is short. A closed
    // one's runs are read from a segment left out on, so that a run across
    // its start is one.
    static void addRuns(const Sub& sub, const QRectF& reach, QPainterPath& lines) {
        const size_t n = sub.segments.size();
        if (n < runsFrom) {
            lines.addPath(sub.path);
            return;
        }
        std::vector<char> in(n);
        size_t gap = n;
        for (size_t i = 0; i < n; ++i) {
            in[i] = sub.segments[i].bounds.intersects(reach);
            if (!in[i] && gap == n) gap = i;
        }
        if (gap == n) {
            lines.addPath(sub.path);
            return;
        }
        const size_t first = sub.closed ? gap : 0;
        bool open = false;
        for (size_t k = 0; k < n; ++k) {
            const size_t i = (first + k) % n;
            if (!in[i]) {
                open = false;
                continue;
            }
            const Segment& s = sub.segments[i];
            if (!open) lines.moveTo(s.from);
            open = true;
            if (s.curve)
                lines.cubicTo(s.c1, s.c2, s.to);
            else
                lines.lineTo(s.to);
        }
    }

    double margin_;
    std::vector<Sub> subs_;
    int next_ = 0; // the first row not painted
    // Of the segments' strokes, sorted: the first row each reaches and the
    // row after the last.
    std::vector<int> firstRows_, lastRows_;
    std::vector<double> rowLoad_; // the load of the rows before each row
    double nsPerLoad_ = 0;        // what the last band cost per unit of its load
    double lastLoad_ = 0;         // the load of the last band
};

// The square of handleSize centred on a view point, out to whole points.
QRectF handleSquare(Point centre) {
    const double x0 = std::floor(centre.x - handleSize / 2);
    const double y0 = std::floor(centre.y - handleSize / 2);
    const double x1 = std::ceil(centre.x - handleSize / 2 + handleSize);
    const double y1 = std::ceil(centre.y - handleSize / 2 + handleSize);
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

// How far, in device pixels at `scale` pixels per point, `now` lies from
// `was` when it is `was` moved by one shift (a die line after a nudge);
// none otherwise. The points of a moved path agree with the shift only
// within rounding.
std::optional<QPointF> pixelTranslation(const Path& was, const Path& now, double scale) {
    if (was.elementCount() != now.elementCount() || was.isEmpty()) return std::nullopt;
    const std::vector<PathElement>& a = was.elements();
    const std::vector<PathElement>& b = now.elements();
    std::optional<QPointF> shift;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].type != b[i].type) return std::nullopt;
        for (int k = 0; k < a[i].pointCount(); ++k) {
            const double dx = (b[i].pts[k].x - a[i].pts[k].x) * scale;
            const double dy = (b[i].pts[k].y - a[i].pts[k].y) * scale;
            if (!std::isfinite(dx) || !std::isfinite(dy) || std::abs(dx) > 1e8 ||
                std::abs(dy) > 1e8)
                return std::nullopt;
            if (shift && (std::abs(dx - shift->x()) > 1e-6 || std::abs(dy - shift->y()) > 1e-6))
                return std::nullopt;
            if (!shift) shift = QPointF(dx, dy);
        }
    }
    return shift;
}

// What the strokes of `line`'s segments reach through `toView` (a scale
// and a shift), each segment's `margin` view points around its points (a
// curve lies within its control points).
std::vector<QRectF> segmentReach(const Path& line, const QTransform& toView, double margin) {
    std::vector<QRectF> reach;
    reach.reserve(size_t(line.elementCount()));
    QPointF at, start;
    for (const PathElement& e : line.elements()) {
        double left = at.x(), right = at.x(), top = at.y(), bottom = at.y();
        auto add = [&](QPointF v) {
            left = std::min(left, v.x());
            right = std::max(right, v.x());
            top = std::min(top, v.y());
            bottom = std::max(bottom, v.y());
            at = v;
        };
        switch (e.type) {
        case PathElement::Type::moveTo:
            at = start = toView.map(QPointF(e.pts[0].x, e.pts[0].y));
            continue;
        case PathElement::Type::close:
            add(start);
            break;
        default:
            for (int k = 0; k < e.pointCount(); ++k)
                add(toView.map(QPointF(e.pts[k].x, e.pts[k].y)));
        }
        reach.push_back(
            QRectF(QPointF(left - margin, top - margin), QPointF(right + margin, bottom + margin)));
    }
    return reach;
}

} // namespace

void CanvasView::drawOverlays(QPainter& painter) {
    Document* d = doc();
    if (!d) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QTransform toView = worldToView().toQTransform();
    const QColor accent = Theme::accent().resolve();

    // The previews and the hover outline are drawn from bitmaps made once
    // for what they show at the zoom and pixel density.
    const Viewport view = overlayView();
    if (tracePreview) {
        cache_.overlays.trace.draw(
            painter, *tracePreview, view,
            [&] { return toView.mapRect(tracePreview->frame.boundingBox().toQRectF()); },
            [&](QPainter& p) {
                p.setTransform(toView, true);
                p.setPen(Qt::NoPen);
                p.fillPath(tracePreview->frame.toQPainterPath(false), Qt::white);
                p.fillPath(tracePreview->art.toQPainterPath(true), Qt::black);
            });
    } else {
        cache_.overlays.trace.clear();
    }
    // Bitmaps of overlays moved by part of a pixel are shown shifted until
    // the scene is drawn exactly; then they are made again one at a time,
    // the die line first, each on a redraw of its own.
    const bool holding = settling();
    dieLineMadeNow_ = false;
    if (dieLinePreview) {
        // A die line moved with the items by whole pixels moves its bitmap;
        // by part of a pixel, its bitmap is shown shifted until it is drawn
        // again, on a redraw of its own. One drawn anew with another shape
        // (another offset) on screen shows the last whole one until the new
        // one is whole.
        OverlayBitmap<Path>& bitmap = cache_.overlays.dieLine;
        const bool onScreen = isVisible();
        bitmap.showOnlyWhole();
        const bool hidden = bitmap.piecesHidden();
        const int shifts = bitmap.shifts();
        if (const Path* made = bitmap.key(); made && !(*made == *dieLinePreview)) {
            if (const std::optional<QPointF> moved =
                    pixelTranslation(*made, *dieLinePreview, view.zoom * view.density)) {
                if (const std::optional<QPoint> pixels = wholePixels(*moved))
                    bitmap.move(*dieLinePreview, *pixels, view);
                else
                    bitmap.shift(*dieLinePreview, *moved, view);
            } else if (onScreen) {
                bitmap.replace(*dieLinePreview, view);
            }
        }
        // On screen, a line is stroked in bands over the next redraws while
        // nothing, or the last whole bitmap, shows: a part of a line never
        // shows as if it were the cut. Its bitmap takes the spare or memory
        // touched on another thread meanwhile. Off screen, with no next
        // redraw, and for a line shown at another zoom (no bitmap stands in
        // for it), the line is stroked in one go.
        const bool inBands =
            onScreen && (!bitmap.key() || !bitmap.holds() || bitmap.serves(*dieLinePreview, view));
        // A line to be stroked again waits also for the redraw after one
        // that composed the settled scene, which has work of its own; the
        // shifted bitmap shows meanwhile.
        if (holding || (inBands && sceneComposedNow_)) {
            bitmap.hold();
        } else if (bitmap.pending() && bitmap.shifts() == shifts && !inBands) {
            // Shown shifted on an earlier redraw: this one draws the line
            // anew, in one go. The shifted bitmap goes first, so that the
            // new one takes its memory (fresh memory costs more to touch
            // than the drawing).
            bitmap.clear();
        }
        // The pen reaches past the path, its mitre points farther.
        const double m = 1.5 * 4;
        const QRectF extent =
            toView.mapRect(dieLinePreview->boundingBox().toQRectF()).adjusted(-m, -m, m, m);
        const int made = bitmap.renders();
        const int banded = dieLineBands_;
        const double budget = dieLinePieceMs;
        bitmap.drawInPieces(
            painter, *dieLinePreview, view,
            [&] {
                if (!inBands) {
                    const QPainterPath line = toView.map(dieLinePreview->toQPainterPath());
                    return std::pair<QRectF, OverlayBitmap<Path>::Piece>(
                        extent, [line](QPainter& p) {
                            p.setBrush(Qt::NoBrush);
                            p.setPen(pen(dieLineMagenta, 1.5));
                            p.drawPath(line);
                            return true;
                        });
                }
                // The line and its bands are made with the first band, which
                // also comes with the bitmap's clearing: half a budget.
                std::shared_ptr<DieLineBands> bands;
                return std::pair<QRectF, OverlayBitmap<Path>::Piece>(
                    extent,
                    [this, bands, budget, line = *dieLinePreview, toView, m](QPainter& p) mutable {
                        double ms = budget;
                        if (!bands) {
                            const qint64 since = threadCpuNs();
                            bands = std::make_shared<DieLineBands>(
                                toView.map(line.toQPainterPath()), m);
                            line = Path();
                            ms = std::max(0.0, budget / 2 - double(threadCpuNs() - since) * 1e-6);
                        }
                        ++dieLineBands_;
                        return bands->paint(p, pen(dieLineMagenta, 1.5), ms);
                    });
            },
            // A first line starts on the redraw after the one it came
            // with, which has the inspector's work.
            inBands && !bitmap.key(), inBands ? this : nullptr);
        // The bitmap is copied as the tiles the line's segments reach.
        if (bitmap.renders() != made) bitmap.inkWithin(segmentReach(*dieLinePreview, toView, m));
        if (bitmap.pending() && !holding && !bitmap.waitsForMemory())
            redrawForPiece(bitmap.piecesHidden());
        if (partialRedraw_ && hidden && !bitmap.piecesHidden()) redrawForPiece(false);
        dieLineMadeNow_ = bitmap.renders() != made || dieLineBands_ != banded;
        if (!cache_.overlays.dieLine.pending() && isVisible()) keepDieLineSpare();
    } else {
        cache_.overlays.dieLine.clear();
    }
    std::optional<Item> hovered;
    if (hoverID && !drag && !d->selection().contains(*hoverID)) hovered = d->drawing.find(*hoverID);
    if (hovered) {
        const OutlinesKey key{{*hovered}, accent.rgba()};
        std::optional<QPainterPath> outline;
        cache_.overlays.hover.draw(
            painter, key, view,
            [&] {
                outline = outlinePath(*hovered);
                return outline ? outline->controlPointRect().adjusted(-3, -3, 3, 3) : QRectF();
            },
            [&](QPainter& p) {
                if (!outline) return;
                // One item: its exact stroke costs little, once per item.
                p.setBrush(Qt::NoBrush);
                p.setPen(pen(accent, 1.5));
                p.drawPath(*outline);
            });
    } else {
        cache_.overlays.hover.clear();
    }
    drawBoardOverlays(painter);
    if (mode.isNormal()) drawSelection(painter);
    selectionChangedSinceDraw_ = false;
    drawPathEditing(painter);
    if (const std::optional<Item> edited = editedItem()) drawTextEdit(painter, *edited);
    if (drag) {
        if (const auto* marquee = std::get_if<DragCase::Marquee>(&*drag))
            drawMarquee(painter, marquee->start, marquee->current);
        else if (const auto* nodes = std::get_if<DragCase::NodeMarquee>(&*drag))
            drawMarquee(painter, nodes->start, nodes->current);
    }
    if (!guides.isEmpty()) {
        // On the middle of a pixel row or column.
        auto snapped = [&](Point w) {
            return QPointF(std::floor(w.x * zoom() + origin().x) + 0.5,
                           std::floor(w.y * zoom() + origin().y) + 0.5);
        };
        QPainterPath lines;
        for (const auto& [a, b] : guides) {
            lines.moveTo(snapped(a));
            lines.lineTo(snapped(b));
        }
        painter.setBrush(Qt::NoBrush);
        painter.setPen(pen(Theme::guide().resolve(), 1));
        painter.drawPath(lines);
    }
    painter.restore();
}

bool CanvasView::dieLineAwaitsRedraw() const {
    const Path* shown = cache_.overlays.dieLine.key();
    return dieLinePreview && shown && !(*shown == *dieLinePreview);
}

Viewport CanvasView::overlayView() const {
    return viewport();
}

std::optional<QPainterPath> CanvasView::outlinePath(const Item& item) {
    return outlinePath(item, worldToView().toQTransform());
}

std::optional<QPainterPath> CanvasView::outlinePath(const Item& item, const QTransform& toView) {
    Geometry& geometry = Geometry::shared();
    if (item.kind.isImage() || item.kind.isGroup()) {
        const SelFrame f = frame({item});
        QPolygonF polygon;
        for (Point corner : f.corners())
            polygon << toView.map(q(corner));
        polygon << polygon.first();
        QPainterPath path;
        path.addPolygon(polygon);
        path.closeSubpath();
        return path;
    }
    if (item.kind.isText()) {
        const Rect box = geometry.localBounds(item);
        QPainterPath path;
        path.addRect(box.toQRectF());
        return (item.transform.toQTransform() * toView).map(path);
    }
    const std::optional<Path> world = geometry.worldPath(item);
    if (!world) return std::nullopt;
    // The items are drawn before the overlays: their painter paths are kept.
    if (const std::optional<QPainterPath> kept = cache_.painter.keptPath(item, *world))
        return toView.map(*kept);
    return toView.map(world->toQPainterPath(item.evenOdd));
}

QString CanvasView::sizeLabel(const SelFrame& f) const {
    Document* d = doc();
    const Unit unit = d ? d->drawing.unit : Unit::inch;
    double w = f.local.width();
    double h = f.local.height();
    if (f.single) {
        const AffineTransform& t = f.single->transform;
        w *= std::hypot(t.a, t.b);
        h *= std::hypot(t.c, t.d);
    }
    QString text = unitFormat(w, unit) + QStringLiteral(" × ") + unitFormat(h, unit);
    if (unit == Unit::mm) text += QStringLiteral(" mm");
    if (unit == Unit::inch) text += QStringLiteral(" in");
    return text;
}

QList<QPainterPath> CanvasView::selectionOutlines(const QList<Item>& items) {
    QList<QPainterPath> outlines;
    outlines.reserve(items.size());
    for (const Item& item : items)
        if (std::optional<QPainterPath> outline = outlinePath(item)) outlines.append(*outline);
    return outlines;
}

void CanvasView::strokeOutlines(QPainter& painter, const QList<QPainterPath>& outlines) const {
    strokeOutlines(painter, outlines, Theme::accent().resolve(), 1);
}

void CanvasView::strokeOutlines(QPainter& painter, const QList<QPainterPath>& outlines,
                                const QColor& color, double width) {
    OutlineStrokes(outlines, color, width).stroke(painter, std::numeric_limits<double>::infinity());
}

void CanvasView::drawSelection(QPainter& painter) {
    // In a move drawn from bitmaps the outlines come from theirs and the
    // frame is that of the moved items.
    // Over a frame painted on other threads, its outlines are in it.
    const std::optional<SelFrame> moved = shownStep_ ? shownStep_ : drawMovedOutlines(painter);
    QList<Item> items;
    if (!moved) {
        items = selectedItemsFound();
        if (items.size() < 2) cache_.overlays.selection.clear();
        if (items.isEmpty()) {
            drawnFrame_.reset();
            return;
        }
        if (items.size() > 1) {
            // Thousands of outlines take more than a frame to stroke: they
            // come in pieces, and the canvas redraws until they are whole.
            const QColor accent = Theme::accent().resolve();
            const OutlinesKey key{items, accent.rgba()};
            const Viewport view = overlayView();
            // Items all moved by the same whole pixels move the bitmap; by
            // the same part of a pixel, it is shown shifted until the
            // outlines are stroked again, from the next redraw on.
            if (const OutlinesKey* made = cache_.overlays.selection.key();
                made && made->colour == key.colour && made->items.size() == items.size() &&
                !(*made == key)) {
                std::optional<QPointF> shift;
                // Read only: the list is shared with the document's answer,
                // and a copy of thousands of items would be made here.
                for (qsizetype i = 0; i < items.size(); ++i) {
                    const std::optional<QPointF> moved =
                        pixelMove(made->items.at(i), items.at(i), view.zoom * view.density);
                    if (!moved || (shift && (std::abs(shift->x() - moved->x()) > 1e-6 ||
                                             std::abs(shift->y() - moved->y()) > 1e-6))) {
                        shift.reset();
                        break;
                    }
                    if (!shift) shift = moved;
                }
                if (shift) {
                    if (const std::optional<QPoint> pixels = wholePixels(*shift))
                        cache_.overlays.selection.move(key, *pixels, view);
                    else
                        cache_.overlays.selection.shift(key, *shift, view);
                }
            }
            if (settling() || cache_.overlays.dieLine.pending() || dieLineMadeNow_)
                cache_.overlays.selection.hold();
            // The redraw draws the bitmap over the scene after the piece:
            // at two pixels per point that takes a third of the budget.
            const double budget =
                std::max(outlinePieceMs / 2, outlinePieceMs - cache_.overlays.selection.drawnMs());
            // A redraw that painted the moving items live has had its
            // share: outlines to be stroked anew start at the next one.
            const OutlinesKey* shown = cache_.overlays.selection.key();
            outlinesDeferred_ = liveFramePaintedNow_ && !(shown && *shown == key);
            if (outlinesDeferred_) {
                QTimer::singleShot(0, this, [this] { update(); });
            } else {
                // Pending with nothing made: the last redraw deferred the start
                // to this one.
                const bool deferredStart =
                    cache_.overlays.selection.pending() && !cache_.overlays.selection.key();
                const bool hidden = cache_.overlays.selection.piecesHidden();
                cache_.overlays.selection.drawInPieces(
                    painter, key, view,
                    [&] {
                        const qint64 started = threadCpuNs();
                        // The outlines are made as they are stroked, in the view
                        // they were asked at, when the start has a redraw of
                        // its own; the bitmap covers the items' world bounds,
                        // which hold every outline.
                        const QTransform toView = worldToView().toQTransform();
                        Rect bounds = Rect::null();
                        for (const Item& item : std::as_const(items))
                            bounds = bounds.united(worldBounds(item));
                        const QRectF extent =
                            bounds.isNull()
                                ? QRectF()
                                : toView.mapRect(bounds.toQRectF()).adjusted(-2, -2, 2, 2);
                        auto strokes = std::make_shared<OutlineStrokes>(
                            items.size(),
                            [this, items, toView](qsizetype i) {
                                return outlinePath(items[i], toView);
                            },
                            accent, 1);
                        // Started with the change that asked for the outlines
                        // (a step of a resize), their first piece is small and
                        // all are made at once, as the bitmaps of the steps
                        // of a gesture expect.
                        if (!deferredStart) strokes->makeAll();
                        return std::pair<QRectF, OverlayBitmap<OutlinesKey>::Piece>(
                            extent,
                            [strokes, budget, deferredStart, since = started](QPainter& p) mutable {
                                // A first piece on a redraw of its own shares
                                // its budget with the bounds and the bitmap made
                                // before it; one that comes with the change,
                                // which has work of its own, takes a quarter.
                                double ms = budget;
                                if (since) {
                                    ms =
                                        deferredStart
                                            ? std::max(0.0, budget - double(threadCpuNs() - since) *
                                                                         1e-6)
                                            : budget / 4;
                                    since = 0;
                                }
                                return strokes->stroke(p, ms);
                            });
                    },
                    // On screen, another selection's outlines start on the
                    // redraw after the one that shows it, which comes with
                    // the panels' refresh; a marquee shows them at every
                    // step, and a canvas drawn offscreen has no next redraw.
                    selectionChangedSinceDraw_ && isVisible() && !drag.has_value(), this);
                if (cache_.overlays.selection.pending()) {
                    // Memory the start waits for asks for the redraw itself.
                    if (!settling() && !cache_.overlays.selection.waitsForMemory())
                        redrawForPiece(cache_.overlays.selection.piecesHidden());
                } else if (dragPrepWaiting_) {
                    dragPrepWaiting_ = false;
                    dragPrepTimer_.start();
                }
                if (partialRedraw_ && hidden && !cache_.overlays.selection.piecesHidden())
                    redrawForPiece(false);
                if (!cache_.overlays.selection.pending() && isVisible()) keepOutlineSpare();
            }
        }
    }
    // In a move drawn from bitmaps the outlines shown before it stay: after
    // the release they move with the items when these moved by whole
    // pixels, instead of being stroked anew.
    const QColor accent = Theme::accent().resolve();
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(pen(accent, 1));

    if (!moved && !(drawnFrame_ && drawnFrame_->items.constData() == items.constData() &&
                    drawnFrame_->items.size() == items.size()))
        drawnFrame_ = DrawnFrame{items, frame(items)};
    const SelFrame f = moved ? *moved : drawnFrame_->frame;
    std::array<Point, 4> corners;
    QPolygonF polygon;
    for (int i = 0; i < 4; ++i) {
        corners[size_t(i)] = toView(f.corners()[size_t(i)]);
        polygon << q(corners[size_t(i)]);
    }
    painter.drawPolygon(polygon);

    for (Point corner : corners) {
        const QRectF square = handleSquare(corner);
        painter.fillRect(square, Qt::white);
        painter.drawRect(square.adjusted(0.5, 0.5, -0.5, -0.5));
    }

    painter.restore();
    drawRadiusHandles(painter);
    painter.save();

    // The size label, centred under the lowest corner.
    const QString text = sizeLabel(f);
    QFont font = Theme::sized(this->font(), 10.5);
    font.setWeight(QFont::Medium);
    const QFontMetricsF metrics(font);
    const double textWidth = metrics.horizontalAdvance(text);
    const double textHeight = metrics.height();
    double cx = 0;
    double y0 = corners[0].y, top = corners[0].y;
    for (Point corner : corners) {
        cx += corner.x / 4;
        y0 = std::max(y0, corner.y);
        top = std::min(top, corner.y);
    }
    const double badgeHeight = textHeight + 3;
    // Below the frame, unless the palette and buttons over the canvas's
    // bottom edge would cover it: then above the frame, or, with no room
    // there either, just above the covered strip.
    const double visibleBottom = height() - coveredBottom_;
    double badgeTop = y0 + labelGap;
    if (badgeTop + badgeHeight > visibleBottom) {
        badgeTop = top - labelGap - badgeHeight;
        if (badgeTop < 0) badgeTop = std::max(0.0, visibleBottom - labelGap - badgeHeight);
    }
    const QRectF raw(cx - textWidth / 2 - labelPadX, badgeTop, textWidth + 2 * labelPadX,
                     badgeHeight);
    const QRectF badge = QRectF(QPointF(std::floor(raw.left()), std::floor(raw.top())),
                                QPointF(std::ceil(raw.right()), std::ceil(raw.bottom())));
    QPainterPath rounded;
    rounded.addRoundedRect(badge, labelRadius, labelRadius);
    painter.fillPath(rounded, accent);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QPointF(badge.left() + labelPadX, badge.top() + labelPadY + metrics.ascent()),
                     text);
    painter.restore();
}

namespace {

// Keeps a spare bitmap of the size `overlay` wants, on memory touched on
// another thread: taken at once when such memory is ready, else once it
// is (`again` asks anew then, as what serves may have changed meanwhile).
// Without memory the size stays in `asked`, so it is not asked again.
template <class Key>
void keepSpareOf(QObject* context, OverlayBitmap<Key>& overlay, std::optional<QSize>& asked,
                 std::function<void()> again) {
    const std::optional<QSize> wanted = overlay.spareWanted();
    if (!wanted || asked == wanted) return;
    if (imageMemoryReady(*wanted, context, [&asked, again = std::move(again)](bool touched) {
            if (!touched) return;
            asked.reset();
            again();
        }))
        overlay.keepSpare(reusedImage(*wanted));
    else
        asked = wanted;
}

} // namespace

void CanvasView::keepOutlineSpare() {
    keepSpareOf(this, cache_.overlays.selection, outlineSpareAsked_,
                [this] { keepOutlineSpare(); });
}

void CanvasView::keepDieLineSpare() {
    keepSpareOf(this, cache_.overlays.dieLine, dieLineSpareAsked_, [this] { keepDieLineSpare(); });
}

void CanvasView::drawMarquee(QPainter& painter, Point a, Point b) {
    const Rect r = Rect::spanning(a, b);
    const QRectF view(origin().x + r.minX() * zoom(), origin().y + r.minY() * zoom(),
                      r.width() * zoom(), r.height() * zoom());
    painter.save();
    painter.fillRect(view, Theme::accentSoft().resolve());
    painter.setBrush(Qt::NoBrush);
    painter.setPen(pen(Theme::accent().resolve(), 1));
    painter.drawRect(view.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.restore();
}

void CanvasView::drawRadiusHandles(QPainter& painter) {
    const QList<Point> positions = radiusHandles();
    if (positions.isEmpty()) return;
    std::optional<int> active;
    if (drag)
        if (const auto* radius = std::get_if<DragCase::Radius>(&*drag)) active = radius->handle;
    const QColor accent = Theme::accent().resolve();
    painter.save();
    painter.setPen(pen(accent, 1));
    for (int i = 0; i < positions.size(); ++i) {
        const Point p = positions[i];
        const QRectF square(p.x - handleSize / 2, p.y - handleSize / 2, handleSize, handleSize);
        painter.setPen(Qt::NoPen);
        painter.setBrush(active == i ? accent : QColor(Qt::white));
        painter.drawEllipse(square);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(pen(accent, 1));
        painter.drawEllipse(square.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    painter.restore();
}

} // namespace kestrova
