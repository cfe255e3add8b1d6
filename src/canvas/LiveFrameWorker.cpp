// The frames of a resize or rotation of many items, painted on other
// threads while the window shows the last whole one.
//
// A step's frame is what a redraw of the drag would show of it: the
// picture of the items that stay put, the moving items drawn exactly into
// a layer over it, the items above them and the selection's outlines
// stroked into a layer of their own over all of them, painted in bands of
// rows (Bands.h) by a job on the global thread pool. What the job paints
// from (the items' shapes, the selection frame) is taken on the window's
// thread when it starts. The painter paths of the shapes, which change at
// every step, are made by the job, and the outline of a shape is its path
// taken to view points by the job; those of other items (texts, pictures,
// groups) are made on the window's thread.
// Until the job is whole the window shows the frame before it, with the
// selection frame and the guides of that frame's step; then the canvas
// redraws with the new one and starts the newest step's, so that steps
// that come while one is painted are painted as one. Only the first frame
// of a drag, with none before it, is waited for: after the release the
// last whole frame shows until the drawing's is painted.

#include "canvas/CanvasView.h"

#include "canvas/ImageMemory.h"
#include "canvas/LiveBand.h"
#include "ui/Theme.h"

#include "document/Document.h"
#include "render/Bands.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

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
    // The selection's outlines as outlinePath() makes them: that of the
    // shape of `shapes` at `shape`, mapped by `toView` (of its world
    // outline when its path is left empty, as outlinePath() maps it), or
    // `path` made in view points.
    struct OutlineSource {
        QPainterPath path;
        qsizetype shape = -1;
    };
    std::vector<OutlineSource> outlineSources;
    QTransform toView;
    QList<QPainterPath> outlines;          // view points, made by the job
    std::vector<std::pair<int, int>> rows; // the pixel rows each outline's stroke reaches
    QColor accent;
    // The artboards' labels, painted over the items and under the outlines
    // as the overlays lay them.
    QList<BoardLabel> labels;
    QFont labelFont;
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
        if (gate) gate->waitedOn();
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [this] { return done_; });
    }
    bool done() {
        std::lock_guard lock(mutex_);
        return done_;
    }

    // The outlines in view points from their sources, the rows each one's
    // stroke reaches and the view points they all cover. One made on the
    // window's thread is copied first: it may share its data with a path
    // that thread draws, and Qt makes a path's cached forms as it is read.
    void makeOutlines() {
        outlines.reserve(qsizetype(outlineSources.size()));
        rows.reserve(outlineSources.size());
        const QTransform toDevice = QTransform::fromScale(backing, backing);
        QRectF covered;
        for (const OutlineSource& source : outlineSources) {
            QPainterPath outline;
            if (source.shape < 0) {
                outline = ItemPainter::ownCopy(source.path);
            } else {
                const ItemPainter::Shape& shape = shapes[size_t(source.shape)];
                outline = toView.map(shape.path.isEmpty() && shape.source
                                         ? shape.source->toQPainterPath(shape.evenOdd)
                                         : shape.path);
            }
            // The pen and the smoothing of its edges, two view points around.
            const QRectF reach = outline.boundingRect().adjusted(-2, -2, 2, 2);
            covered |= reach;
            const QRectF r = toDevice.mapRect(reach);
            rows.emplace_back(int(std::floor(r.top())), int(std::ceil(r.bottom())));
            outlines.append(std::move(outline));
        }
        outlineSources.clear();
        frame.outlineExtent = covered;
    }

    // Paints the frame, on any thread. Every band paints the pixels that
    // painting each layer whole would lay on its rows.
    void paint() {
        if (gate) gate->pass();
        if (cancelled.load(std::memory_order_relaxed)) return;
        ItemPainter::makePaths(shapes);
        makeOutlines();
        QImage& layer = frame.layer;
        const int h = layer.height();
        const LiveBands bands(shapes, toPixels, layer, base, frame.image, above);
        uchar* lines = outlines.isEmpty() ? nullptr : outlineLayer.bits();
        const qsizetype linesStride = outlineLayer.bytesPerLine();
        const int m = liveOutlineMargin;
        // Each band paints labels through a bitmap of its own on the
        // frame's memory (a bitmap's painter is not shared between threads).
        QImage& onto = frame.image;
        uchar* const ontoBits = labels.isEmpty() ? nullptr : onto.bits();
        paintInBands(layer, [&](QPainter& band, const QRect& rows) {
            if (cancelled.load(std::memory_order_relaxed)) return;
            // The outlines that reach the band, copies of its own (a path
            // shared between threads makes its cached forms as it is
            // drawn), stroked into their layer as the selection's bitmap
            // is and laid over the rest.
            // The layer reaches past the canvas by a margin, which the
            // first and the last band paint as well.
            std::optional<QImage> strokes;
            if (lines) {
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
                strokes.emplace(lines, outlineLayer.width(), outlineLayer.height(), linesStride,
                                outlineLayer.format());
                QPainter stroke(&*strokes);
                stroke.setClipRect(QRect(0, reach.top(), strokes->width(), reach.height()));
                stroke.setRenderHint(QPainter::Antialiasing);
                stroke.setTransform(QTransform::fromScale(backing, backing) *
                                    QTransform::fromTranslate(m, m));
                strokeOutlines(stroke, own, accent, 1);
            }
            bands.paint(band, rows, [&](QPainter& over) {
                if (ontoBits) {
                    QImage named(ontoBits, onto.width(), onto.height(), onto.bytesPerLine(),
                                 onto.format());
                    named.setDevicePixelRatio(backing);
                    QPainter text(&named);
                    text.setClipRect(QRectF(0, rows.top() / backing, onto.width() / backing,
                                            rows.height() / backing));
                    drawBoardLabels(text, labelFont, labels, Qt::IntersectClip);
                }
                if (strokes) over.drawImage(rows, *strokes, rows.translated(m, m));
            });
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
    showLiveFrame(painter, true);
    return true;
}

void CanvasView::showLiveFrame(QPainter& painter, bool stepGuides) {
    const LiveFrame& kept = *cache_.liveFrame;
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QPointF(0, 0), kept.image);
    painter.restore();
    // The selection frame of the frame's step; its outlines and the
    // artboards' labels are painted in.
    const QList<std::pair<Point, Point>> now = guides;
    if (stepGuides) guides = kept.guides;
    shownStep_ = kept.selection;
    labelsShown_ = kept.labelled;
    drawOverlays(painter);
    labelsShown_ = false;
    shownStep_.reset();
    guides = now;
}

bool CanvasView::drawReleasedLiveFrame(QPainter& painter, const Viewport& view, bool released) {
    Document* d = doc();
    if (!d || drag || !drawingShown_ || !isVisible() || !mode.isNormal() || dieLinePreview ||
        tracePreview)
        return false;
    adoptLiveJob();
    const std::optional<LiveFrame>& kept = cache_.liveFrame;
    if (!kept || !kept->outlined || !kept->whole || !(kept->view == view) ||
        kept->image.size() != view.pixels())
        return false;
    const bool current = kept->version == cache_.version;
    const bool painting = liveJob_ && liveJob_->frame.version == cache_.version &&
                          liveJob_->frame.view == view && liveJob_->frame.whole;
    if (released) {
        if (current) {
            // Shown as it is; the scene is taken on the next turn.
            QTimer::singleShot(0, this, [this] { update(); });
        } else if (!painting) {
            // A frame of an earlier step being painted is given up without
            // waiting for it to stop; the drawing's is started. Its arrival
            // redraws the canvas.
            if (liveJob_) {
                liveJob_->cancelled = true;
                liveJob_.reset();
            }
            if (!startLiveJob(d->drawing.items, view, QImage(), QImage(), true)) return false;
        }
    } else if (current || !painting) {
        return false;
    }
    showLiveFrame(painter, false);
    return true;
}

bool CanvasView::startLiveJob(const QList<Item>& moving, const Viewport& view, const QImage& base,
                              const QImage& above, bool whole) {
    auto job = std::make_shared<LiveJob>();
    // Recorded into the room of an earlier frame's shapes: fresh memory of
    // thousands of them costs more to touch than recording them.
    job->shapes = std::exchange(liveSpare_.shapes, {});
    job->shapes.reserve(size_t(moving.size()));
    cache_.painter.visible = drawVisible;
    // Where each moving item's recorded shapes begin, and the end.
    std::vector<size_t> firstShape;
    firstShape.reserve(size_t(moving.size()) + 1);
    for (const Item& item : moving) {
        firstShape.push_back(job->shapes.size());
        if (!cache_.painter.record(item, job->shapes, true)) return false;
    }
    firstShape.push_back(job->shapes.size());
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
        job->toView = toView;
        job->outlineSources.reserve(size_t(items.size()));
        // A selected shape that moves as an item of its own was recorded
        // just now as one shape: outlinePath() would map the painter path
        // of its world outline, which the job makes, to view points.
        // The moving items are in the drawing's order, as the selected
        // ones are: each is looked for where the last one found was
        // followed, and only when not there among all of them.
        qsizetype next = 0;
        std::optional<QHash<Uuid, qsizetype>> movingAt;
        const auto movingIndex = [&](const Uuid& id) -> qsizetype {
            if (next < moving.size() && moving[next].id == id) return next++;
            if (!movingAt) {
                movingAt.emplace();
                movingAt->reserve(moving.size());
                for (qsizetype k = 0; k < moving.size(); ++k)
                    movingAt->insert(moving[k].id, k);
            }
            const qsizetype found = movingAt->value(id, -1);
            if (found >= 0) next = found + 1;
            return found;
        };
        for (const Item& item : items) {
            const Kind& kind = item.kind;
            const qsizetype k = movingIndex(item.id);
            if (k >= 0 && firstShape[size_t(k) + 1] == firstShape[size_t(k)] + 1 &&
                !kind.isText() && !kind.isImage() && !kind.isGroup()) {
                job->outlineSources.push_back({{}, qsizetype(firstShape[size_t(k)])});
                continue;
            }
            if (std::optional<QPainterPath> outline = outlinePath(item, toView))
                job->outlineSources.push_back({std::move(*outline), -1});
        }
    }
    job->accent = Theme::accent().resolve();
    if (!job->outlineSources.empty()) {
        job->labels = boardLabels();
        job->labelFont = boardLabelFont();
        f.labelled = true;
    }
    job->gate = liveFrameGate;
    liveJob_ = job;
    // The job is done before the window hears of it, so that the window
    // takes the frame when the call comes: told first, it could look
    // before the job counts as done, leave the frame, and not redraw
    // until the next event. A canvas gone by then is not called.
    QThreadPool::globalInstance()->start([canvas = QPointer<CanvasView>(this), job] {
        job->paint();
        // The shapes are let go here, their room kept for the next frame.
        job->shapes.clear();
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
    liveSpare_.shapes = std::move(job->shapes);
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
    // It covers what the outlines and their pen do, as the job found.
    cache_.overlays.selection.takeWhole(
        OutlinesKey{kept->selected, Theme::accent().resolve().rgba()}, view, kept->outlineExtent,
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
