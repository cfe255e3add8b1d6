// The scene after the release of a move drawn from bitmaps. The release
// adds no move: the drag's last frame, drawn from the pictures of the items
// that stay put and the moving items' bitmap, shows the items where they
// are. It is drawn again on every redraw while the exact scene is painted a
// piece per turn of the event loop: first the items' shapes are recorded,
// some at a time, then their rows are painted in bands on several threads
// (as a scene drawn at once in bands paints them), each band also laid on
// the background into the composed picture when the pictures of the move
// hold the background alone under the moving items. Once every row is
// painted the scene and the composed picture are taken whole, as a render
// of the scene at once would leave them.

#include "canvas/CanvasView.h"
#include "canvas/ImageMemory.h"
#include "canvas/SceneReuse.h"
#include "canvas/ThreadClock.h"

#include "document/Document.h"
#include "platform/SharedWork.h"
#include "render/ItemPainter.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace kestrova {

namespace {

// Rows of a band each thread paints per round of a piece.
constexpr int rowsPerThread = 32;

} // namespace

struct CanvasView::ReleasedScene {
    int version = 0;
    Viewport view;
    SheetKey sheet; // the background's, without a scene
    QRgb background = 0;
    QList<Item> items;
    QSet<Uuid> moving;      // the top-level items the drag moved
    qsizetype recorded = 0; // items whose shapes are recorded
    ItemPainter::Recording shapes;
    QTransform toPixels; // world to the scene's pixels
    QImage image;        // the scene, its rows painted from the top
    // The composed picture, made with the rows when `base` is the
    // background alone; null otherwise (composed at the swap).
    QImage composed;
    QImage base;
    int next = 0;           // the first row not painted
    double rowNs = 0;       // what a row cost this thread in the last round
    bool recording = true;  // shapes are still being recorded
    bool prepWaits = false; // the drag bitmaps wait for the scene
};

bool CanvasView::drawReleasedMove(QPainter& painter, const SheetKey& sheet) {
    Document* d = doc();
    const std::optional<MovingBitmaps>& bitmaps = cache_.movingBitmaps;
    const MoveLayers& layers = cache_.moveLayers;
    const double backing = backingScale();
    const Viewport view = viewport(backing);
    const QRect canvas(QPoint(0, 0), view.pixels());
    if (releasedScene_ &&
        !(releasedScene_->version == cache_.version && releasedScene_->view == view &&
          releasedScene_->sheet == sheet && releasedScene_->background == backgroundColor().rgba()))
        releasedScene_.reset();
    if (!d || !bitmaps || !layers.valid || canvas.isEmpty() || bitmaps->layers != layers.serial) {
        releasedScene_.reset();
        return false;
    }
    // The frame of the drag's last step: the moving items as its bitmaps
    // showed them. It starts with the bitmaps of the selection that moved,
    // and serves whatever is selected later: the items are the same.
    const bool starting = !releasedScene_;
    if (starting &&
        (bitmaps->outlinesDue || bitmaps->outlinesAhead || bitmaps->selection != d->selection()))
        return false;
    const QSet<Uuid> movingSet = starting ? wholeSelectionMoving() : releasedScene_->moving;
    QList<Item> moving;
    for (const Item& item : d->drawing.items)
        if (movingSet.contains(item.id)) moving.append(item);
    const std::optional<Point> shift = movingSet.isEmpty() || !moveLayersFor(view, sheet, movingSet)
                                           ? std::nullopt
                                           : commonTranslation(bitmaps->items, moving);
    const QPoint offset = shift ? pixelOffset(*shift, zoom_, backing) : QPoint();
    const MovingBitmaps& m = *bitmaps;
    if (!shift || !m.moving.covers(offset, canvas) || !m.outlines.covers(offset, canvas) ||
        (!m.moving.pixels.isEmpty() && m.moving.image.isNull()) ||
        (!m.outlines.pixels.isEmpty() && m.outlines.image.isNull())) {
        releasedScene_.reset();
        return false;
    }

    if (!releasedScene_) {
        // Only at the redraw of the release, on a shown canvas (pieces need
        // turns of the loop), and for items that all paint from any thread
        // with no bitmap of their own: the others go as a scene drawn at
        // once does.
        // A redraw at another density than the window's (a picture of the
        // canvas) has no turns of its own: it draws the scene at once.
        const QList<Item>& items = d->drawing.items;
        if (!moveReleased_ || !isVisible() || backing != devicePixelRatioF() || items.isEmpty() ||
            std::any_of(items.begin(), items.end(), worthABitmap))
            return false;
        auto scene = std::make_shared<ReleasedScene>();
        scene->version = cache_.version;
        scene->view = view;
        scene->sheet = sheet;
        scene->background = backgroundColor().rgba();
        scene->items = items;
        scene->moving = movingSet;
        scene->toPixels =
            view.worldToView().toQTransform() * QTransform::fromScale(view.density, view.density);
        // The pictures of the scene before the move go: their memory, in
        // use until now, serves the new ones.
        const QSize pixels = view.pixels();
        const auto take = [&](QImage& from) {
            QImage image;
            if (from.size() == pixels && from.isDetached() &&
                from.format() == QImage::Format_ARGB32_Premultiplied)
                image = std::move(from);
            from = QImage();
            return image.isNull() ? reusedImage(pixels) : image;
        };
        QImage sceneImage;
        if (cache_.scene) sceneImage = std::move(cache_.scene->image);
        cache_.scene.reset();
        cache_.settledFrom.reset();
        cache_.pieces.reset();
        scene->image = take(sceneImage);
        if (layers.below == 0 && layers.base.size() == pixels) {
            // Nothing under the moving items: the base is the background.
            QImage old;
            if (cache_.composed) old = std::move(cache_.composed->image);
            cache_.composed.reset();
            scene->composed = take(old);
            if (!scene->composed.isNull() && layers.base.format() == scene->composed.format() &&
                layers.base.bytesPerLine() == scene->composed.bytesPerLine())
                scene->base = layers.base;
            else
                scene->composed = QImage();
        }
        if (scene->image.isNull() || (!scene->composed.isNull() && scene->composed.bytesPerLine() !=
                                                                       scene->image.bytesPerLine()))
            return false;
        moveReleased_ = false;
        releasedScene_ = std::move(scene);
    }
    // Also on the redraw of a canvas hidden meanwhile.
    queueReleasePiece();
    drawMovePictures(painter, m, offset, canvas, backing);
    // The selection's outlines and frame from the bitmaps while it is the
    // one that moved.
    if (m.selection == d->selection()) movedBy_ = *shift;
    return true;
}

void CanvasView::queueReleasePiece() {
    if (releasePieceQueued_) return;
    releasePieceQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        releasePieceQueued_ = false;
        if (!releasedScene_ || !isVisible()) return;
        const ReleasedScene& scene = *releasedScene_;
        const Document* d = doc();
        if (!d || scene.version != cache_.version ||
            !(viewport(scene.view.density) == scene.view) || !(sheetKeyWith(0) == scene.sheet)) {
            releasedScene_.reset();
            update();
            return;
        }
        const bool prepWaits = scene.prepWaits;
        if (paintReleasePiece()) {
            update();
            // The bitmaps of the next drag asked for meanwhile waited.
            if (prepWaits) dragPrepTimer_.start();
        } else if (releasedScene_) {
            queueReleasePiece();
        }
    });
}

void CanvasView::markReleasePrepWaits() {
    if (releasedScene_) releasedScene_->prepWaits = true;
}

bool CanvasView::paintReleasePiece() {
    ReleasedScene& scene = *releasedScene_;
    const qint64 start = threadCpuNs();
    ++releasePieces_;
    const qint64 budget = qint64(releasePieceMs * 1e6);
    if (scene.recording) {
        // The shapes, until the budget is spent (at least one item).
        cache_.painter.visible = scene.view.visibleWorld();
        bool recorded = true;
        do {
            recorded = cache_.painter.record(scene.items[scene.recorded], scene.shapes);
            ++scene.recorded;
        } while (recorded && scene.recorded < scene.items.size() && threadCpuNs() - start < budget);
        cache_.painter.visible.reset();
        if (!recorded) {
            // An item only this thread can paint: the scene is drawn as
            // after any other release.
            releasedScene_.reset();
            moveReleased_ = true;
            update();
            return false;
        }
        if (scene.recorded < scene.items.size()) return false;
        scene.recording = false;
        return false;
    }

    // Rows in rounds of a band per thread, until what the last round cost
    // this thread says the next would end past the budget (at least one).
    QImage& image = scene.image;
    const int w = image.width(), h = image.height();
    const qsizetype stride = image.bytesPerLine();
    uchar* bits = image.bits();
    uchar* composedBits = scene.composed.isNull() ? nullptr : scene.composed.bits();
    const uchar* baseBits = scene.base.isNull() ? nullptr : scene.base.constBits();
    const std::size_t threads = spareCores() + 1;
    const int roundRows = rowsPerThread * int(threads);
    bool first = true;
    while (scene.next < h) {
        const qint64 now = threadCpuNs();
        if (!first && now - start + qint64(scene.rowNs * roundRows) > budget) break;
        first = false;
        const int top = scene.next;
        const int rows = std::min(roundRows, h - top);
        const int bands = (rows + rowsPerThread - 1) / rowsPerThread;
        const QTransform toRows = scene.toPixels * QTransform::fromTranslate(0, -top);
        shareWork(std::size_t(bands), threads - 1, {}, [&](std::size_t i) {
            const int from = int(i) * rowsPerThread;
            const int count = std::min(rowsPerThread, rows - from);
            if (count <= 0) return;
            // The band's rows of the whole scene's memory: painted through a
            // painter clipped to them, as a band of a scene drawn at once.
            QImage part(bits + qsizetype(top) * stride, w, rows, stride, image.format());
            std::memset(part.bits() + qsizetype(from) * stride, 0, size_t(count) * size_t(stride));
            const QRect clip(0, from, w, count);
            {
                QPainter band(&part);
                band.setClipRect(clip);
                band.setRenderHint(QPainter::Antialiasing);
                band.setTransform(toRows);
                ItemPainter::paintRows(band, scene.shapes, toRows, clip);
            }
            if (!composedBits) return;
            // Over the background, as the composed picture lays the scene.
            const qsizetype offset = qsizetype(top + from) * stride;
            QImage composed(composedBits + offset, w, count, stride, image.format());
            const QImage under(baseBits + offset, w, count, stride, image.format());
            const QImage over(part.constBits() + qsizetype(from) * stride, w, count, stride,
                              image.format());
            std::memcpy(composed.bits(), under.constBits(), size_t(count) * size_t(stride));
            QPainter lay(&composed);
            lay.setRenderHint(QPainter::SmoothPixmapTransform, false);
            lay.drawImage(QPoint(0, 0), over);
        });
        scene.rowNs = double(threadCpuNs() - now) / rows;
        scene.next += rows;
    }
    if (scene.next < h) return false;

    // Whole: the scene and the picture composed with it, as a render of
    // the scene at once leaves them.
    image.setDevicePixelRatio(scene.view.density);
    cache_.scene = SceneBitmap{image, scene.version, scene.view};
    if (!scene.composed.isNull()) {
        scene.composed.setDevicePixelRatio(scene.view.density);
        SheetKey key = scene.sheet;
        key.scene = cache_.scene->image.cacheKey();
        cache_.composed = ComposedSheet{key, scene.composed, scene.view};
    }
    releasedScene_.reset();
    ++renderCount_;
    ++releasedScenes_;
    renderedPixels_ += qint64(w) * h;
    return true;
}

} // namespace kestrova
