#include "io/png/PrintPNG.h"

#include "io/Export.h"
#include "pathops/Geometry.h"
#include "pathops/PathOps.h"
#include "platform/AtomicFile.h"
#include "render/ItemPainter.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrova::Export {

namespace {

constexpr double metresPerInch = 0.0254;

} // namespace

std::optional<PrintImage> printPNG(const QList<Item>& items, double dpi) {
    if (!std::isfinite(dpi) || dpi <= 0) return std::nullopt;
    const QList<Item> visible = visibleItems(items);
    QList<Item> dies, art;
    for (const Item& item : visible) {
        findDies(item, dies);
        if (!isDie(item)) art.append(item);
    }
    // The dies with their lines, or the art as it is drawn: scaled strokes
    // and mitre points are not cut at the image's edge.
    const QList<Item>& basis = dies.isEmpty() ? art : dies;
    const Rect covered = paintBounds(basis).standardized();
    if (covered.isNull() || !covered.isFinite() || !(covered.width() > 0) ||
        !(covered.height() > 0))
        return std::nullopt;
    const double longest = std::max(covered.width(), covered.height());
    if (!std::isfinite(longest)) return std::nullopt;

    const double scale = std::min(dpi / 72, maxPrintPixels / longest);
    // Whole pixels over each side; a side that lies within rounding noise
    // of a whole pixel (as outlines of strokes do) gets no extra one.
    const auto pixelsOver = [&](double side) {
        return std::clamp(int(std::ceil(side * scale - 1e-6)), 1, maxPrintPixels);
    };
    const int width = pixelsOver(covered.width());
    const int height = pixelsOver(covered.height());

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
        ItemPainter items;
        for (const Item& item : art)
            items.draw(painter, item);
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
