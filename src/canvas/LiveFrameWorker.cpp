// The frames of a resize or rotation of many items, painted on other
// threads while the window shows the last whole one.
//
// A step's frame is what a redraw of the drag would show of it: the
// picture of the items that stay put, the moving items drawn exactly into
// a layer over it, the items above them and the selection's outlines
// stroked into a layer of their own over all of them, painted in bands of
// rows (Bands.h) by a job on the global thread pool. What the job paints
// from (the items' shapes, the outlines' paths, the selection frame) is
// taken on the window's thread when it starts; the job only reads it.
// Until the job is whole the window shows the frame before it, with the
// selection frame and the guides of that frame's step; then the canvas
// redraws with the new one and starts the newest step's, so that steps
// that come while one is painted are painted as one. Only the first frame
// of a drag, with none before it, is waited for.

#include "canvas/CanvasView.h"

#include "canvas/ImageMemory.h"
#include "ui/Theme.h"

#include "document/Document.h"
#include "render/Bands.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace kestrova {

namespace {

// Device pixels the outlines' layer reaches past the canvas on each side:
// Qt lays a stroke's pixels near the edge of what it paints on a little
// differently, and the selection's own bitmap reaches farther.
constexpr int liveOutlineMargin = 16;

} // namespace

struct CanvasView::LiveJob {
    LiveFrame frame;     // its bitmaps painted by the job, the rest set at its start
    QImage outlineLayer; // the outlines alone, the canvas's pixels
    QImage base;         // the picture under the moving items
    QImage above;        // the items above them; null without any
    ItemPainter::Recording shapes;
    QTransform toPixels; // world to the frame's pixels
    double backing = 1;
    QList<QPainterPath> outlines;          // view points
    std::vector<std::pair<int, int>> rows; // the pixel rows each outline's stroke reaches
    QColor accent;
    std::shared_ptr<LiveFrameGate> gate;
    std::atomic<bool> cancelled{false};

    void finish() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        finished_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [this] { return done_; });
    }
    bool done() {
        std::lock_guard lock(mutex_);
        return done_;
    }

    // Paints the frame, on any thread. Every band paints the pixels that
    // painting each layer whole would lay on its rows.
    void paint() {
        if (gate) gate->pass();
        QImage& image = frame.image;
        QImage& layer = frame.layer;
        const int w = layer.width(), h = layer.height();
        const uchar* from = base.isNull() ? nullptr : base.constBits();
        const qsizetype stride = base.bytesPerLine();
        uchar* to = from ? image.bits() : nullptr;
        uchar* items = layer.bits();
        const qsizetype layerStride = layer.bytesPerLine();
        uchar* lines = outlines.isEmpty() ? nullptr : outlineLayer.bits();
        const qsizetype linesStride = outlineLayer.bytesPerLine();
        const int m = liveOutlineMargin;
        paintInBands(layer, [&](QPainter& band, const QRect& rows) {
            if (cancelled.load(std::memory_order_relaxed)) return;
            std::memset(items + qsizetype(rows.top()) * layerStride, 0,
                        size_t(rows.height()) * size_t(layerStride));
            band.setRenderHint(QPainter::Antialiasing);
            band.setTransform(toPixels);
            ItemPainter::paintRows(band, shapes, toPixels, rows);
            band.end();
            // The picture under the items, row by row (both are opaque
            // bitmaps of the same size and format), the items over it and
            // the items above them.
            std::optional<QImage> whole;
            std::optional<QPainter> over;
            if (from) {
                const qsizetype offset = qsizetype(rows.top()) * stride;
                std::memcpy(to + offset, from + offset, size_t(rows.height()) * size_t(stride));
                whole.emplace(to, w, h, stride, image.format());
                over.emplace(&*whole);
                over->setClipRect(rows);
                over->drawImage(rows, layer, rows);
                if (!above.isNull()) over->drawImage(rows, above, rows);
            }
            if (!lines) return;
            // The outlines that reach the band, copies of its own (a path
            // shared between threads makes its cached forms as it is
            // drawn), stroked into their layer as the selection's bitmap
            // is and laid over the rest.
            // The layer reaches past the canvas by a margin, which the
            // first and the last band paint as well.
            QRect reach = rows.translated(0, m);
            if (rows.top() == 0) reach.setTop(0);
            if (rows.bottom() == h - 1) reach.setBottom(outlineLayer.height() - 1);
            std::memset(lines + qsizetype(reach.top()) * linesStride, 0,
                        size_t(reach.height()) * size_t(linesStride));
            QList<QPainterPath> own;
            for (qsizetype i = 0; i < outlines.size(); ++i)
                if (this->rows[size_t(i)].second + m >= reach.top() &&
                    this->rows[size_t(i)].first + m <= reach.bottom())
                    own.append(ItemPainter::ownCopy(outlines[i]));
            QImage strokes(lines, outlineLayer.width(), outlineLayer.height(), linesStride,
                           outlineLayer.format());
            QPainter stroke(&strokes);
            stroke.setClipRect(QRect(0, reach.top(), strokes.width(), reach.height()));
            stroke.setRenderHint(QPainter::Antialiasing);
            stroke.setTransform(QTransform::fromScale(backing, backing) *
                                QTransform::fromTranslate(m, m));
            strokeOutlines(stroke, own, accent, 1);
            stroke.end();
            if (over) over->drawImage(rows, strokes, rows.translated(m, m));
        });
    }

private:
    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
};

void CanvasView::drawShown(QPainter& painter, const QRectF& dirty) {
    struct Scope {
        bool& shown;
        ~Scope() { shown = false; }
    } scope{drawingShown_};
    drawingShown_ = true;
    draw(painter, dirty);
}

bool CanvasView::drawLiveFrameOffThread(QPainter& painter, const QImage& base,
                                        const DragLayers& layers) {
    Document* d = doc();
    const bool turning = drag && (std::holds_alternative<DragCase::Resize>(*drag) ||
                                  std::holds_alternative<DragCase::Rotate>(*drag));
    // The frames of a few items cost less than a redraw; the previews are
    // drawn between the items and the outlines.
    if (!d || !drawingShown_ || !turning || !mode.isNormal() ||
        d->selection().size() <= deferredOutlines || dieLinePreview || tracePreview)
        return false;
    const Viewport view = viewport(backingScale());
    if (base.size() != view.pixels() || base.format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    adoptLiveJob();
    std::optional<LiveFrame>& kept = cache_.liveFrame;
    const bool hasAbove = layers.belowCount < layers.staying.size();
    const qint64 above = hasAbove ? layers.above.cacheKey() : 0;
    // A whole frame of this drag's pictures, of some step.
    const auto ofThisDrag = [&] {
        return kept && kept->outlined && kept->view == view && kept->base == base.cacheKey() &&
               kept->above == above;
    };
    const bool current =
        ofThisDrag() && kept->version == cache_.version && kept->moving == layers.moving;
    const auto start = [&] {
        return startLiveJob(layers.moving, view, base, hasAbove ? layers.above : QImage(),
                            layers.staying.isEmpty());
    };
    if (!current && !liveJob_ && !start()) return false;
    // The drag's first frame, with nothing of it to show before, is waited
    // for (after one of another view being painted).
    for (int i = 0; i < 2 && !ofThisDrag(); ++i) {
        if (!liveJob_ && !start()) return false;
        liveJob_->wait();
        adoptLiveJob();
    }
    if (!ofThisDrag()) return false;
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QPointF(0, 0), kept->image);
    painter.restore();
    // The selection frame and the guides of the frame's step.
    const QList<std::pair<Point, Point>> now = std::exchange(guides, kept->guides);
    shownStep_ = kept->selection;
    drawOverlays(painter);
    shownStep_.reset();
    guides = now;
    return true;
}

bool CanvasView::startLiveJob(const QList<Item>& moving, const Viewport& view, const QImage& base,
                              const QImage& above, bool whole) {
    auto job = std::make_shared<LiveJob>();
    cache_.painter.visible = drawVisible;
    for (const Item& item : moving)
        if (!cache_.painter.record(item, job->shapes)) return false;
    // Memory of an earlier frame; fresh memory is touched on the job's
    // threads as they paint it.
    const QSize pixels = view.pixels();
    const auto memory = [&](QImage& spare) {
        QImage image = std::exchange(spare, QImage());
        if (image.size() != pixels || !image.isDetached()) image = reusedImage(pixels);
        return image;
    };
    LiveFrame& f = job->frame;
    if (!base.isNull()) {
        f.image = memory(liveSpare_.image);
        if (f.image.isNull()) return false;
        f.image.setDevicePixelRatio(view.density);
    }
    f.layer = memory(liveSpare_.layer);
    const QSize around(2 * liveOutlineMargin, 2 * liveOutlineMargin);
    job->outlineLayer = std::exchange(liveSpare_.outlines, QImage());
    if (job->outlineLayer.size() != pixels + around || !job->outlineLayer.isDetached())
        job->outlineLayer = reusedImage(pixels + around);
    if (f.layer.isNull() || job->outlineLayer.isNull()) return false;
    f.view = view;
    f.base = base.cacheKey();
    f.above = above.isNull() ? 0 : above.cacheKey();
    f.version = cache_.version;
    f.moving = moving;
    f.whole = whole;
    f.outlined = true;
    f.guides = guides;
    job->base = base;
    job->above = above;
    job->backing = view.density;
    job->toPixels =
        view.worldToView().toQTransform() * QTransform::fromScale(view.density, view.density);
    // The selection's frame and outlines as drawSelection draws them.
    const QList<Item> items = selectedItemsFound();
    if (!(drawnFrame_ && drawnFrame_->items.constData() == items.constData() &&
          drawnFrame_->items.size() == items.size()))
        drawnFrame_ = DrawnFrame{items, frame(items)};
    f.selection = drawnFrame_->frame;
    f.selected = items;
    if (items.size() > 1) {
        const QTransform toView = worldToView().toQTransform();
        const QTransform toDevice = QTransform::fromScale(view.density, view.density);
        job->outlines.reserve(items.size());
        job->rows.reserve(size_t(items.size()));
        for (const Item& item : items) {
            std::optional<QPainterPath> outline = outlinePath(item, toView);
            if (!outline) continue;
            // The pen and the smoothing of its edges, two view points around.
            const QRectF r = toDevice.mapRect(outline->boundingRect().adjusted(-2, -2, 2, 2));
            job->rows.emplace_back(int(std::floor(r.top())), int(std::ceil(r.bottom())));
            job->outlines.append(std::move(*outline));
        }
    }
    job->accent = Theme::accent().resolve();
    job->gate = liveFrameGate;
    liveJob_ = job;
    // The job is done before the window hears of it, so that the window
    // takes the frame when the call comes: told first, it could look
    // before the job counts as done, leave the frame, and not redraw
    // until the next event. A canvas gone by then is not called.
    QThreadPool::globalInstance()->start([canvas = QPointer<CanvasView>(this), job] {
        job->paint();
        job->finish();
        QCoreApplication* const app = QCoreApplication::instance();
        if (!app) return;
        QMetaObject::invokeMethod(
            app,
            [canvas, job] {
                if (canvas && canvas->adoptLiveJob()) canvas->update();
            },
            Qt::QueuedConnection);
    });
    return true;
}

bool CanvasView::adoptLiveJob() {
    if (!liveJob_ || !liveJob_->done()) return false;
    const std::shared_ptr<LiveJob> job = std::exchange(liveJob_, nullptr);
    std::optional<LiveFrame>& kept = cache_.liveFrame;
    const auto spare = [&](LiveFrame& frame) {
        if (!frame.image.isNull()) liveSpare_.image = std::move(frame.image);
        liveSpare_.layer = std::move(frame.layer);
        if (!frame.outlines.isNull()) liveSpare_.outlines = std::move(frame.outlines);
    };
    if (job->cancelled) {
        liveSpare_.outlines = std::move(job->outlineLayer);
        spare(job->frame);
        return false;
    }
    // The frame it replaces leaves its memory to the next.
    if (kept) spare(*kept);
    kept = std::move(job->frame);
    kept->outlines = std::move(job->outlineLayer);
    kept->outlines.setDevicePixelRatio(kept->view.density);
    ++offThreadFrames_;
    return true;
}

void CanvasView::settleLiveJob(const Viewport& view) {
    if (liveJob_) {
        if (liveJob_->frame.version != cache_.version) liveJob_->cancelled = true;
        liveJob_->wait();
        adoptLiveJob();
    }
    std::optional<LiveFrame>& kept = cache_.liveFrame;
    Document* d = doc();
    if (!d || drag || !kept || !kept->outlined || !(kept->view == view)) return;
    if (kept->version != cache_.version) {
        // A drag of every item let go before the frame of its last step
        // was painted: the layer the frame after the release takes as the
        // scene, and the outlines, are painted now on other threads.
        if (!kept->whole || !startLiveJob(d->drawing.items, view, QImage(), QImage(), true)) return;
        liveJob_->wait();
        adoptLiveJob();
        if (kept->version != cache_.version) return;
    }
    // The selection's bitmap as drawSelection would make it of the
    // outlines, covering the canvas.
    if (kept->selected.size() < 2 || kept->outlines.isNull()) return;
    const QTransform toView = view.worldToView().toQTransform();
    Rect bounds = Rect::null();
    for (const Item& item : std::as_const(kept->selected))
        bounds = bounds.united(worldBounds(item));
    const QRectF extent =
        bounds.isNull() ? QRectF() : toView.mapRect(bounds.toQRectF()).adjusted(-2, -2, 2, 2);
    cache_.overlays.selection.takeWhole(
        OutlinesKey{kept->selected, Theme::accent().resolve().rgba()}, view, extent,
        std::exchange(kept->outlines, QImage()), liveOutlineMargin);
}

void CanvasView::dropLiveJob() {
    if (!liveJob_) return;
    liveJob_->cancelled = true;
    if (liveFrameGate) liveFrameGate->open();
    liveJob_->wait();
    liveJob_.reset();
}

} // namespace kestrova
