// The frames of a resize, a rotation or any drag that draws its moving
// items live: the picture of the items that stay put, the moving items
// drawn exactly into a layer over it and the items above them, painted
// into a frame of the canvas's pixels in bands of rows on several threads
// at once, then copied onto the canvas. Every band paints the same pixels
// that painting the whole frame in one go, clipped to the frame, would
// (Bands.h). A
// redraw that changes nothing the frame shows (the next piece of the
// selection's outlines) copies it again.

#include "canvas/CanvasView.h"

#include "canvas/ImageMemory.h"
#include "canvas/LiveBand.h"
#include "document/Document.h"
#include "render/Bands.h"

#include <QPainter>

#include <cstring>

namespace kestrova {

LiveBands::LiveBands(const ItemPainter::Recording& shapes, const QTransform& toPixels,
                     QImage& layer, const QImage& base, QImage& image, const QImage& above)
    : shapes_(shapes), toPixels_(toPixels), layer_(layer), above_(above), layerBits_(layer.bits()),
      layerStride_(layer.bytesPerLine()), baseBits_(base.isNull() ? nullptr : base.constBits()),
      stride_(base.bytesPerLine()), imageBits_(base.isNull() ? nullptr : image.bits()),
      size_(layer.size()), format_(image.format()) {}

void LiveBands::paint(QPainter& band, const QRect& rows,
                      const std::function<void(QPainter&)>& over) const {
    std::memset(layerBits_ + qsizetype(rows.top()) * layerStride_, 0,
                size_t(rows.height()) * size_t(layerStride_));
    band.setRenderHint(QPainter::Antialiasing);
    band.setTransform(toPixels_);
    ItemPainter::paintRows(band, shapes_, toPixels_, rows);
    band.end();
    if (!baseBits_) return;
    // The picture under the items, row by row (both are opaque bitmaps of
    // the same size and format), the items over it and the items above
    // them.
    const qsizetype offset = qsizetype(rows.top()) * stride_;
    std::memcpy(imageBits_ + offset, baseBits_ + offset, size_t(rows.height()) * size_t(stride_));
    QImage frame(imageBits_, size_.width(), size_.height(), stride_, format_);
    QPainter on(&frame);
    on.setClipRect(rows);
    on.drawImage(rows, layer_, rows);
    if (!above_.isNull()) on.drawImage(rows, above_, rows);
    if (over) over(on);
}

bool CanvasView::paintItemsInBands(QImage& image, const QList<Item>& items,
                                   const QTransform& toPixels) {
    if (image.format() != QImage::Format_ARGB32_Premultiplied) return false;
    ItemPainter::Recording shapes;
    cache_.painter.visible = drawVisible;
    for (const Item& item : items)
        if (!cache_.painter.record(item, shapes)) return false;
    paintClearedInBands(image, [&](QPainter& band, const QRect& rows) {
        band.setRenderHint(QPainter::Antialiasing);
        band.setTransform(toPixels);
        ItemPainter::paintRows(band, shapes, toPixels, rows);
    });
    return true;
}

bool CanvasView::drawLiveFrame(QPainter& painter, const QImage& base, const DragLayers& layers) {
    const double backing = backingScale();
    const Viewport view = viewport(backing);
    const QSize pixels = view.pixels();
    std::optional<LiveFrame>& kept = cache_.liveFrame;
    if (base.size() != pixels || base.format() != QImage::Format_ARGB32_Premultiplied) {
        kept.reset();
        return false;
    }
    const bool hasAbove = layers.belowCount < layers.staying.size();
    const qint64 above = hasAbove ? layers.above.cacheKey() : 0;
    const bool same = kept && !kept->outlined && kept->view == view &&
                      kept->base == base.cacheKey() && kept->above == above &&
                      kept->version == cache_.version && kept->moving == layers.moving;
    if (!same) {
        // What the moving items paint, taken here: the item painter's
        // outlines and the geometry belong to this thread.
        ItemPainter::Recording shapes;
        cache_.painter.visible = drawVisible;
        for (const Item& item : layers.moving)
            if (!cache_.painter.record(item, shapes)) {
                kept.reset();
                return false;
            }
        // The frame and a layer of the moving items, as a render of the
        // scene draws the items into a layer of their own.
        auto reuse = [&](QImage LiveFrame::*bitmap) {
            QImage image;
            if (kept && (*kept.*bitmap).size() == pixels && (*kept.*bitmap).isDetached())
                image = std::move(*kept.*bitmap);
            if (image.isNull()) image = reusedImage(pixels);
            return image;
        };
        QImage image = reuse(&LiveFrame::image);
        QImage layer = reuse(&LiveFrame::layer);
        kept.reset();
        if (image.isNull() || layer.isNull()) return false;
        image.setDevicePixelRatio(backing);
        const QTransform toPixels =
            view.worldToView().toQTransform() * QTransform::fromScale(backing, backing);
        const QImage none;
        const LiveBands bands(shapes, toPixels, layer, base, image, hasAbove ? layers.above : none);
        paintInBands(layer, [&](QPainter& band, const QRect& rows) { bands.paint(band, rows); });
        kept = LiveFrame{image,
                         layer,
                         view,
                         base.cacheKey(),
                         above,
                         cache_.version,
                         layers.moving,
                         layers.staying.isEmpty(),
                         false,
                         {},
                         {},
                         {},
                         {},
                         {}};
        ++liveFrameRenders_;
        liveFramePaintedNow_ = true;
    }
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QPointF(0, 0), kept->image);
    painter.restore();
    return true;
}

QImage CanvasView::sceneFromLiveFrame(const Viewport& view) {
    settleLiveJob(view);
    std::optional<LiveFrame>& kept = cache_.liveFrame;
    if (!kept || !kept->whole || kept->version != cache_.version || !(kept->view == view) ||
        kept->layer.size() != view.pixels())
        return {};
    // The layer holds every item drawn exactly, as a render of the scene
    // draws them (Bands.h): the frame after the release takes it. The
    // next drag's layer takes the memory of the scene it replaces.
    QImage scene = std::move(kept->layer);
    kept.reset();
    scene.setDevicePixelRatio(view.density);
    cache_.pieces.reset();
    cache_.settledFrom.reset();
    ++liveScenes_;
    return scene;
}

} // namespace kestrova
