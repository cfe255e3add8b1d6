// A long path of many subpaths drawn where the painter reaches only part of
// it (a strip a pan shows, a band of rows, the edge of a bitmap) lays the
// pixels that drawing it whole lays there: the subpaths left out are those
// whose fill and stroke, mitre points included, cannot reach the part.

#include "render/ItemPainter.h"

#include "support/FilledItems.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace kestrova::test {
namespace {

// Sharp zigzag rings and curved rings spread over 300 × 200 points, some
// nested in a ring round them all, as an outlined text's letters.
Item manyRings(bool evenOdd, double strokeWidth) {
    std::mt19937 rng(60);
    std::uniform_real_distribution<double> x(0, 290), y(0, 190), unit(0, 1);
    QList<SubPath> subs;
    SubPath frame;
    frame.closed = true;
    for (const Point p : {Point{-5, -5}, Point{305, -5}, Point{305, 205}, Point{-5, 205}})
        frame.nodes.append(PathNode::corner(p));
    subs.append(frame);
    for (int r = 0; r < 200; ++r) {
        const Point c{x(rng), y(rng)};
        SubPath ring;
        ring.closed = true;
        if (unit(rng) < 0.5) {
            // A spike of 14°: its mitre reaches about eight half-widths
            // past the tip, within the limit of ten.
            const double a = unit(rng) * 6.283;
            const Point tip{c.x + 12 * std::cos(a), c.y + 12 * std::sin(a)};
            const Point side{1.47 * std::sin(a), -1.47 * std::cos(a)};
            ring.nodes = {PathNode::corner({c.x + side.x, c.y + side.y}), PathNode::corner(tip),
                          PathNode::corner({c.x - side.x, c.y - side.y})};
        } else {
            const double k = 3 + 4 * unit(rng);
            ring.nodes = {PathNode({c.x + k, c.y}, {c.x + k, c.y - k / 2}, {c.x + k, c.y + k / 2}),
                          PathNode({c.x, c.y + k}, {c.x + k / 2, c.y + k}, {c.x - k / 2, c.y + k}),
                          PathNode({c.x - k, c.y}, {c.x - k, c.y + k / 2}, {c.x - k, c.y - k / 2}),
                          PathNode({c.x, c.y - k}, {c.x - k / 2, c.y - k}, {c.x + k / 2, c.y - k})};
        }
        subs.append(ring);
    }
    Item item = filledItem(Kind::path(subs), AffineTransform(), RGBA{0.2, 0.5, 0.8, 1});
    item.evenOdd = evenOdd;
    item.stroke = RGBA{0, 0, 0, 1};
    item.strokeWidth = strokeWidth;
    return item;
}

TEST(ClippedPaths, APartOfALongPathLaysThePixelsOfTheWholeThere) {
    for (const bool evenOdd : {false, true}) {
        for (const double strokeWidth : {1.0, 3.0}) {
            for (const double backing : {1.0, 2.0}) {
                for (const double turn : {0.0, 0.2}) {
                    SCOPED_TRACE(testing::Message()
                                 << evenOdd << ' ' << strokeWidth << ' ' << backing << ' ' << turn);
                    const Item item = manyRings(evenOdd, strokeWidth);
                    // The canvas's own view, and one turned.
                    const QTransform toPixels = QTransform(1.3, turn, -turn, 1.3, 31.25, 3.4) *
                                                QTransform::fromScale(backing, backing);
                    const QSize size(int(420 * backing), int(300 * backing));
                    auto blank = [&] {
                        QImage image(size, QImage::Format_ARGB32_Premultiplied);
                        image.fill(QColor(240, 235, 220));
                        return image;
                    };
                    ItemPainter painter;
                    QImage whole = blank();
                    {
                        QPainter p(&whole);
                        p.setRenderHint(QPainter::Antialiasing);
                        p.setTransform(toPixels);
                        painter.draw(p, item);
                    }
                    // Strips across and down, as pans show them, and one small
                    // square; each drawn clipped onto the picture drawn whole
                    // but cleared there first.
                    const QRect parts[] = {QRect(0, 0, size.width(), 37),
                                           QRect(0, size.height() / 2, size.width(), 23),
                                           QRect(size.width() - 41, 0, 41, size.height()),
                                           QRect(size.width() / 3, size.height() / 3, 29, 31)};
                    for (const QRect& part : parts) {
                        SCOPED_TRACE(testing::Message() << part.x() << ',' << part.y());
                        QImage stripped = whole;
                        {
                            QPainter p(&stripped);
                            p.setCompositionMode(QPainter::CompositionMode_Source);
                            p.fillRect(part, QColor(240, 235, 220));
                        }
                        {
                            QPainter p(&stripped);
                            p.setClipRect(part);
                            p.setRenderHint(QPainter::Antialiasing);
                            p.setTransform(toPixels);
                            painter.draw(p, item);
                        }
                        int differing = 0;
                        for (int yy = part.top(); yy <= part.bottom(); ++yy)
                            for (int xx = part.left(); xx <= part.right(); ++xx)
                                differing += stripped.pixel(xx, yy) != whole.pixel(xx, yy);
                        EXPECT_EQ(differing, 0);
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace kestrova::test
