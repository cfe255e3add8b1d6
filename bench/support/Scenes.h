#pragma once
// Drawings shared by the benchmark programs:
// - the 60 texts of a busy scene, "Happy birthday\nlittle one" at 36 pt in
//   Roboto, in 10 rows of 6 (the font comes from makeRobotoStore);
// - 3,000 small random rectangles and ellipses, some rotated and stroked,
//   on a 12-inch mat (or as many at that density on a larger square mat);
// - a 2400 × 2400 px picture with transparency, placed 576 pt wide;
// - a 4000 × 2968 px photo-like picture, placed 432 pt wide as an imported
//   picture is, traced and applied: a group of 223 black shapes and white
//   holes with 10,626 nodes in all.
// - 3,000 curved shapes (circles, ellipses, rounded rectangles, wavy paths).

#include "model/Item.h"
#include "model/PathGeometry.h"
#include "pathops/PathOps.h"
#include "pathops/Tracer.h"
#include "support/CommonMoves.h"
#include "support/FilledItems.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <random>

namespace kestrova::bench {

inline Item filled(Kind kind, AffineTransform t) {
    return test::filledItem(std::move(kind), t, test::shapeGrey);
}

// The common moves' texts, named T0 to T59.
inline QList<Item> sixtyTexts() {
    QList<Item> items = commonmoves::sixtyTexts();
    for (int i = 0; i < items.size(); ++i)
        items[i].name = QStringLiteral("T%1").arg(i);
    return items;
}

// `side` is the mat's width; 0: the width that keeps the density of 3,000
// shapes on a 12-inch (864 pt) mat.
inline QList<Item> randomShapes(int count = 3000, double side = 864) {
    if (side <= 0) side = 864 * std::sqrt(count / 3000.0);
    std::mt19937 rng(12);
    std::uniform_real_distribution<double> pos(0, side), size(2, 14), angle(0, 6.283), unit(0, 1);
    QList<Item> items;
    for (int i = 0; i < count; ++i) {
        const AffineTransform t = AffineTransform::rotation(angle(rng)) *
                                  AffineTransform::translation(pos(rng), pos(rng));
        Item item = unit(rng) < 0.5 ? filled(Kind::ellipse(size(rng), size(rng)), t)
                                    : filled(Kind::rect(size(rng), size(rng)), t);
        if (unit(rng) < 0.2) {
            item.fill.reset();
            item.stroke = RGBA{0, 0, 0, 1};
            item.strokeWidth = 1.5;
        }
        items.append(item);
    }
    return items;
}

// Overlapping red ellipses and blue bars on a transparent background.
inline QImage stickerImage() {
    QImage image(2400, 2400, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 40, 30));
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> pos(300, 2100), radius(40, 260);
    for (int i = 0; i < 40; ++i) {
        const double r = radius(rng);
        painter.drawEllipse(QPointF(pos(rng), pos(rng)), r, r * 0.7);
    }
    painter.setBrush(QColor(20, 90, 200));
    for (int i = 0; i < 12; ++i)
        painter.drawRect(QRectF(pos(rng), pos(rng), 180, 60));
    painter.end();
    return image;
}

// A picture item of the image as PNG, 576 pt square at (40, 40).
inline Item pictureItem(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    Item item;
    item.name = QStringLiteral("Image");
    item.kind = Kind::image(ImageSpec{bytes, 576, 576});
    item.transform = AffineTransform::translation(40, 40);
    item.strokeWidth = 1;
    return item;
}

inline Item stickerPicture() {
    return pictureItem(stickerImage());
}

// Soft light and shade over a 4000 × 2968 px frame, like a photo: a sum of
// waves of random direction and length, 0 (black) to 255 (white), worked
// out at a quarter of the size and scaled up smoothly.
inline QImage photoImage() {
    // Broad shapes, and fine grain that makes their edges ragged.
    constexpr int w = 1000, h = 742, broad = 24, waves = 36;
    std::mt19937 rng(31);
    std::uniform_real_distribution<double> angle(0, 6.283), unit(0, 1);
    double kx[waves], ky[waves], phase[waves], amp[waves];
    for (int k = 0; k < waves; ++k) {
        const double a = angle(rng);
        const double l = k < broad ? 20 + 60 * unit(rng) : 5 + 5 * unit(rng);
        kx[k] = 6.283 / l * std::cos(a);
        ky[k] = 6.283 / l * std::sin(a);
        phase[k] = angle(rng);
        amp[k] = k < broad ? 0.5 + unit(rng) : 0.1 + 0.2 * unit(rng);
    }
    QImage image(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            double v = 0;
            for (int k = 0; k < waves; ++k)
                v += amp[k] * std::sin(kx[k] * x + ky[k] * y + phase[k]);
            row[x] = uchar(std::clamp(150 + 30 * v, 0.0, 255.0));
        }
    }
    return image.scaled(4000, 2968, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The photo traced with the default options and applied as the program
// does: the outlines at their place on a picture 432 pt wide at (40, 40),
// shapes filled black and holes white, in one group.
inline Item tracedPhoto() {
    const QImage image = photoImage();
    const double width = 432, height = 432.0 * image.height() / image.width();
    const auto map = Tracer::bitmap(image);
    QList<SubPath> paths = Tracer::trace(*map, Tracer::Options{});
    const double sx = width / map->w, sy = height / map->h;
    for (SubPath& sub : paths)
        for (PathNode& n : sub.nodes)
            n = PathNode({n.p.x * sx, n.p.y * sy}, {n.i.x * sx, n.i.y * sy},
                         {n.o.x * sx, n.o.y * sy});
    QList<Item> layers;
    for (const PathOps::NestingEntry& entry :
         PathOps::nesting(applying(paths, AffineTransform::translation(40, 40)))) {
        Item item = filled(Kind::path({entry.path}), AffineTransform::identity());
        item.fill = entry.depth % 2 == 0 ? RGBA{0, 0, 0, 1} : RGBA{1, 1, 1, 1};
        layers.append(item);
    }
    Item group;
    group.name = QStringLiteral("Trace");
    group.kind = Kind::group(std::move(layers));
    group.strokeWidth = 1;
    return group;
}

// 3,000 curved shapes on a grid: circles, ellipses, rounded rectangles and
// closed wavy paths of five nodes.
inline QList<Item> curvedShapes(int shapeCount = 3000) {
    std::mt19937 rng(3000);
    std::uniform_real_distribution<double> size(20, 90);
    std::uniform_real_distribution<double> wobble(-12, 12);
    QList<Item> items;
    for (int k = 0; k < shapeCount; ++k) {
        Item item;
        item.fill = RGBA{0.8, 0.8, 0.8, 1};
        item.transform = AffineTransform::translation(100 * (k % 60), 100 * (k / 60));
        const double w = size(rng), h = size(rng);
        switch (k % 4) {
        case 0:
            item.kind = Kind::ellipse(w, w);
            break;
        case 1:
            item.kind = Kind::ellipse(w, h);
            break;
        case 2:
            item.kind = Kind::rect(w, h, 8);
            break;
        default: {
            SubPath sub;
            sub.closed = true;
            const Point c{45, 45};
            for (int j = 0; j < 5; ++j) {
                const double a = j * 2 * 3.141592653589793 / 5;
                const Point p = c + Point(std::cos(a), std::sin(a)) * (w / 2);
                const Point t =
                    Point(-std::sin(a), std::cos(a)) * 12 + Point(wobble(rng), wobble(rng));
                sub.nodes.append({p, p - t, p + t});
            }
            item.kind = Kind::path({sub});
        }
        }
        items.append(item);
    }
    return items;
}

} // namespace kestrova::bench
