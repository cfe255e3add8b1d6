#include "render/Bands.h"

#include "platform/SharedWork.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

namespace kestrova {

namespace {

// Fewer rows than this are not worth a band of their own.
constexpr int minBandRows = 32;
// Bands per thread: threads that finish early take the bands left over.
constexpr int bandsPerThread = 3;

} // namespace

void paintInBands(QImage& image, const std::function<void(QPainter&, const QRect&)>& paint,
                  int bands) {
    if (image.isNull()) return;
    const std::size_t threads = spareCores() + 1;
    const int w = image.width(), h = image.height();
    if (bands <= 0) bands = int(threads) * bandsPerThread;
    bands = std::clamp(bands, 1, std::max(1, h / minBandRows));
    // The memory is made the image's own here, on the calling thread; the
    // bands paint it through images of their own over the same rows.
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const QImage::Format format = image.format();
    shareWork(std::size_t(bands), threads - 1, {}, [&](std::size_t i) {
        const int top = int(qint64(h) * qint64(i) / bands);
        const int bottom = int(qint64(h) * qint64(i + 1) / bands);
        if (bottom <= top) return;
        QImage whole(bits, w, h, stride, format);
        QPainter painter(&whole);
        painter.setClipRect(QRect(0, top, w, bottom - top));
        paint(painter, QRect(0, top, w, bottom - top));
    });
}

void paintClearedInBands(QImage& image, const std::function<void(QPainter&, const QRect&)>& paint) {
    if (image.isNull()) return;
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    paintInBands(image, [&](QPainter& painter, const QRect& rows) {
        std::memset(bits + qsizetype(rows.top()) * stride, 0,
                    size_t(rows.height()) * size_t(stride));
        paint(painter, rows);
    });
}

} // namespace kestrova
