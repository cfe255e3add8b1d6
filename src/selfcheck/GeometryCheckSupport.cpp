/*
 * Reduces polygons to an area and rectangles to text, and wraps images as PNG bytes that can be
 * put into picture items, so that checks can build input and report results.
 */
#include "selfcheck/GeometryCheckSupport.h"

#include "pathops/PathOps.h"

#include <QBuffer>
#include <QImage>

#include <cmath>

namespace kestrova::selfcheck {

double summedArea(const PolygonList& polygons) {
    double sum = 0;
    for (const Polygon& polygon : polygons)
        sum += PathOps::signedArea(polygon);
    // The sign is dropped only after summing, so a 100 × 100 square with an oppositely wound 40 ×
    // 40 hole gives 8400.
    return std::abs(sum);
}

QByteArray pngData(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

Item pictureItem(const QByteArray& png, double width, double height,
                 const AffineTransform& transform) {
    Item item;
    item.kind = Kind::image(ImageSpec{png, width, height});
    item.transform = transform;
    item.strokeWidth = 1;
    return item;
}

QString rectText(const Rect& r) {
    return QString::asprintf("(%.2f, %.2f, %.2f, %.2f)", r.minX(), r.minY(), r.width(), r.height());
}

} // namespace kestrova::selfcheck
