#pragma once
// The bands of rows of a live frame (LiveFrame.cpp, LiveFrameWorker.cpp):
// the moving items painted exactly into their own layer, as a render of
// the scene draws them, laid over the picture of the items that stay put
// under them, with the items above them over both.

#include "render/ItemPainter.h"

#include <QImage>
#include <QRect>
#include <QTransform>

#include <functional>

class QPainter;

namespace kestrova {

class LiveBands {
public:
    // The frame's images, all opaque or premultiplied and of its size in
    // pixels: `layer` for the moving items alone, `base` the picture under
    // them (null for the layer alone; then `image` is unused), `image` the
    // frame, `above` the items above them (null without any). Their memory
    // is taken here, on one thread; the bands may then be painted on any.
    LiveBands(const ItemPainter::Recording& shapes, const QTransform& toPixels, QImage& layer,
              const QImage& base, QImage& image, const QImage& above);

    // Paints the rows `rows` with `band`, a painter on the layer clipped to
    // them, which it ends: the layer's rows cleared and the moving items
    // painted into them; then, with a picture under them, its rows copied
    // into the frame, the layer's rows and the items above laid over them,
    // and `over` (when set) given a painter on the frame clipped to the
    // rows to lay more over it.
    void paint(QPainter& band, const QRect& rows,
               const std::function<void(QPainter&)>& over = {}) const;

private:
    const ItemPainter::Recording& shapes_;
    QTransform toPixels_;
    const QImage& layer_;
    const QImage& above_;
    uchar* layerBits_;
    qsizetype layerStride_;
    const uchar* baseBits_; // null for the layer alone
    qsizetype stride_;
    uchar* imageBits_;
    QSize size_;
    QImage::Format format_;
};

} // namespace kestrova
