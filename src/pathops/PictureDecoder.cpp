#include "pathops/PictureDecoder.h"

#include "pathops/Greymap.h"
#include "platform/LargeMemory.h"

#include <QBuffer>
#include <QImageReader>

namespace kestrova::PictureDecoder {

static_assert(Greymap::maxSide == maxSide && Greymap::maxPixels == maxPixels,
              "greymaps are read within the decoder's limits");

namespace {

bool withinLimits(QSize size) {
    return size.width() > 0 && size.height() > 0 && size.width() <= maxSide &&
           size.height() <= maxSide &&
           static_cast<long long>(size.width()) * size.height() <= maxPixels;
}

// The format of data that Qt reads without a plugin, told by its first
// bytes: PNG and the portable bitmap, grey and colour maps. Empty for any
// other data. Naming it up front spares the reader from loading every
// format plugin to ask whether it knows the data, which takes longer than
// decoding a picture of a million pixels; the handler is the one the
// plugins would have left the data to.
QByteArray builtInFormat(const QByteArray& data) {
    if (data.startsWith("\x89PNG\r\n\x1a\n")) return "png";
    if (data.size() >= 3 && data[0] == 'P' && data[1] >= '1' && data[1] <= '6' &&
        QByteArrayView(" \t\r\n").contains(data[2])) {
        switch (data[1]) {
        case '1':
        case '4':
            return "pbm";
        case '2':
        case '5':
            return "pgm";
        default:
            return "ppm";
        }
    }
    return {};
}

// An image of the given size and format whose pixels lie in large pages
// (see LargeMemory), for a reader to decode into: Qt's readers fill an image
// of the size and format they read in place. A null image when the pixels
// would not fill half a large page: a decoded picture may be kept as long
// as its document, and rounding a smaller one up to whole large pages would
// more than double the memory it holds; the reader allocates its ordinary
// memory itself.
QImage largeImage(QSize size, QImage::Format format) {
    if (format == QImage::Format_Invalid || !withinLimits(size)) return {};
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // Rows padded to 32 bits, as QImage pads its own.
    const auto rowBytes =
        static_cast<std::size_t>((static_cast<qsizetype>(size.width()) * depth + 31) / 32 * 4);
    const std::size_t bytes = rowBytes * static_cast<std::size_t>(size.height());
    if (bytes < LargeMemory::hugePage / 2) return {};
    // Zeroed: a reader of a file cut short may leave rows unwritten, which
    // must not show what the memory held before.
    void* pixels = LargeMemory::allocateZeroed(bytes);
    if (!pixels) return {};
    struct Block {
        void* pixels;
        std::size_t bytes;
    };
    QImage image(
        static_cast<uchar*>(pixels), size.width(), size.height(), static_cast<qsizetype>(rowBytes),
        format,
        [](void* info) {
            const auto* block = static_cast<Block*>(info);
            LargeMemory::release(block->pixels, block->bytes);
            delete block;
        },
        new Block{pixels, bytes});
    return image;
}

} // namespace

QImage decode(const QByteArray& data) {
    if (data.isEmpty()) return {};
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer);
    const QByteArray format = builtInFormat(data);
    if (!format.isEmpty()) {
        reader.setFormat(format);
        reader.setAutoDetectImageFormat(false);
    } else {
        reader.setDecideFormatFromContent(true);
    }
    // Photos are stored as the camera held them, with a tag saying how to
    // turn them; the picture is the one shown upright.
    reader.setAutoTransform(true);
    if (!reader.canRead()) {
        if (format.isEmpty()) return {};
        // Not what its first bytes said after all: every reader is asked.
        reader.setDevice(nullptr);
        buffer.seek(0);
        reader.setDevice(&buffer);
        reader.setFormat({});
        reader.setAutoDetectImageFormat(true);
        reader.setDecideFormatFromContent(true);
        if (!reader.canRead()) return {};
    }
    // A reader that cannot tell the size up front still decodes under Qt's
    // global allocation limit; the result is checked again below.
    const QSize announced = reader.size();
    if (announced.isValid() && !withinLimits(announced)) return {};
    QImage image = announced.isValid() ? largeImage(announced, reader.imageFormat()) : QImage();
    if (!reader.read(&image) || image.isNull() || !withinLimits(image.size())) return {};
    return image;
}

} // namespace kestrova::PictureDecoder
