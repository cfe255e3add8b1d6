#include "pathops/PictureDecoder.h"

#include <QBuffer>
#include <QImageReader>

namespace kestrova::PictureDecoder {

namespace {

bool withinLimits(QSize size) {
    return size.width() > 0 && size.height() > 0 && size.width() <= maxSide &&
           size.height() <= maxSide &&
           static_cast<long long>(size.width()) * size.height() <= maxPixels;
}

} // namespace

QImage decode(const QByteArray& data) {
    if (data.isEmpty()) return {};
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // Photos are stored as the camera held them, with a tag saying how to
    // turn them; the picture is the one shown upright.
    reader.setAutoTransform(true);
    if (!reader.canRead()) return {};
    // A reader that cannot tell the size up front still decodes under Qt's
    // global allocation limit; the result is checked again below.
    const QSize announced = reader.size();
    if (announced.isValid() && !withinLimits(announced)) return {};
    QImage image;
    if (!reader.read(&image) || image.isNull() || !withinLimits(image.size())) return {};
    return image;
}

} // namespace kestrova::PictureDecoder
