#include "io/png/PrintPNG.h"

#include "io/Export.h"
#include "model/Stroke.h"
#include "pathops/Geometry.h"
#include "pathops/PathOps.h"
#include "pathops/PictureDecoder.h"
#include "platform/AtomicFile.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrova::Export {

namespace {

constexpr double metresPerInch = 0.0254;

double unitComponent(double v) {
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
}

QColor color(const RGBA& c) {
    return QColor::fromRgbF(float(unitComponent(c.r)), float(unitComponent(c.g)),
                            float(unitComponent(c.b)), float(unitComponent(c.a)));
}

// How far the ink of a group's leaves can reach beyond their outlines: half
// the widest stroke, lengthened by the longest miter the pen allows.
double inkReach(const Item& group) {
    double reach = 0;
    for (const Item& leaf : PathOps::leaves(group)) {
        if (!leaf.stroke) continue;
        const double width = leaf.strokeWidth * strokeScale(leaf.transform);
        if (std::isfinite(width)) reach = std::max(reach, width * 5);
    }
    return reach;
}

// Draws the group's children into a layer of their own and blends the
// layer at the group's opacity, so overlapping children do not show through
// one another. The layer covers only the group's ink on the device.
void drawLayer(QPainter& painter, const Item& group, const QList<Item>& children) {
    const QPaintDevice* device = painter.device();
    if (!device) return;
    const Rect bounds = Geometry::shared().worldBounds(group);
    if (bounds.isNull() || !bounds.isFinite()) return;
    const double reach = inkReach(group);
    const QRectF world = bounds.insetBy(-reach, -reach).toQRectF();
    const QRect area = painter.transform()
                           .mapRect(world)
                           .toAlignedRect()
                           .adjusted(-1, -1, 1, 1)
                           .intersected(QRect(0, 0, device->width(), device->height()));
    if (area.isEmpty()) return;
    QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull()) return;
    layer.fill(Qt::transparent);
    {
        QPainter layerPainter(&layer);
        layerPainter.setRenderHints(painter.renderHints());
        layerPainter.setTransform(painter.transform() *
                                  QTransform::fromTranslate(-area.x(), -area.y()));
        for (const Item& child : children)
            draw(layerPainter, child);
    }
    painter.save();
    painter.resetTransform();
    painter.setOpacity(group.opacity);
    painter.drawImage(area.topLeft(), layer);
    painter.restore();
}

} // namespace

void draw(QPainter& painter, const Item& item) {
    if (item.hidden) return;
    if (const ImageSpec* picture = item.kind.asImage()) {
        if (!item.transform.isFinite()) return;
        const QImage image = PictureDecoder::decode(picture->data);
        if (image.isNull()) return;
        painter.save();
        painter.setTransform(item.transform.toQTransform(), true);
        painter.setOpacity(item.opacity);
        painter.drawImage(QRectF(0, 0, picture->width, picture->height), image);
        painter.restore();
        return;
    }
    if (const QList<Item>* children = item.kind.asGroup()) {
        if (item.opacity < 1) {
            drawLayer(painter, item, *children);
            return;
        }
        for (const Item& child : *children)
            draw(painter, child);
        return;
    }
    const std::optional<Path> path = Geometry::shared().worldPath(item);
    if (!path || path->isEmpty() || !path->boundingBox().isFinite()) return;
    const QPainterPath outline = path->toQPainterPath(item.evenOdd);
    painter.save();
    if (item.opacity < 1) painter.setOpacity(item.opacity);
    if (item.fill) painter.fillPath(outline, color(*item.fill));
    const double width = item.strokeWidth * strokeScale(item.transform);
    if (item.stroke && item.strokeWidth > 0 && std::isfinite(width)) {
        // Butt caps and miter joins that turn into bevels where the miter
        // would be longer than strokeMiterLimit line widths, as on the
        // canvas (Qt's plain miter join clips the point instead).
        QPen pen(color(*item.stroke), width, Qt::SolidLine, Qt::FlatCap, Qt::SvgMiterJoin);
        pen.setMiterLimit(strokeMiterLimit);
        painter.strokePath(outline, pen);
    }
    painter.restore();
}

std::optional<PrintImage> printPNG(const QList<Item>& items, double dpi) {
    if (!std::isfinite(dpi) || dpi <= 0) return std::nullopt;
    const QList<Item> visible = visibleItems(items);
    QList<Item> dies, art;
    for (const Item& item : visible) {
        findDies(item, dies);
        if (!isDie(item)) art.append(item);
    }
    const QList<Item>& basis = dies.isEmpty() ? art : dies;
    const Rect box = bounds(basis);
    if (box.isNull() || !box.isFinite() || !(box.width() > 0) || !(box.height() > 0))
        return std::nullopt;

    double margin = 0;
    for (const Item& leaf : leaves(basis))
        if (leaf.stroke && std::isfinite(leaf.strokeWidth))
            margin = std::max(margin, leaf.strokeWidth);
    const Rect covered = box.standardized().insetBy(-margin / 2, -margin / 2);
    const double longest = std::max(covered.width(), covered.height());
    if (!std::isfinite(longest)) return std::nullopt;

    const double scale = std::min(dpi / 72, maxPrintPixels / longest);
    const int width = std::clamp(int(std::ceil(covered.width() * scale)), 1, maxPrintPixels);
    const int height = std::clamp(int(std::ceil(covered.height() * scale)), 1, maxPrintPixels);

    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return std::nullopt;
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        if (!painter.isActive()) return std::nullopt;
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        painter.scale(scale, scale);
        painter.translate(-covered.minX(), -covered.minY());

        Geometry& geometry = Geometry::shared();
        for (const Item& die : dies)
            for (const Item& leaf : PathOps::leaves(die))
                if (const std::optional<Path> path = geometry.worldPath(leaf);
                    path && path->boundingBox().isFinite())
                    painter.fillPath(path->toQPainterPath(leaf.evenOdd), Qt::white);
        for (const Item& item : art)
            draw(painter, item);
    }

    const double density = scale * 72;
    const int perMetre = int(std::lround(density / metresPerInch));
    image.setDotsPerMeterX(perMetre);
    image.setDotsPerMeterY(perMetre);
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly)) return std::nullopt;
    QImageWriter writer(&buffer, "png");
    // Quality 80 is the fastest zlib level short of storing: a 12-inch sheet
    // encodes in half the time of the default for a file about a fifth
    // larger.
    writer.setQuality(80);
    if (!writer.write(image)) return std::nullopt;
    buffer.close();
    return PrintImage{png, Size(covered.width(), covered.height()), QSize(width, height), density};
}

std::optional<PrintImage> writePrintPNG(const QString& path, const QList<Item>& items, double dpi,
                                        QString& why) {
    std::optional<PrintImage> result = printPNG(items, dpi);
    if (!result) {
        why = QStringLiteral("There is nothing to export.");
        return std::nullopt;
    }
    if (!writeAtomically(path, result->png, why)) return std::nullopt;
    return result;
}

} // namespace kestrova::Export
