// Items painted in bands of rows on several threads lay exactly the pixels
// that painting them in one go, clipped to the image, lays: shapes that
// cross the bands' edges, thin and wide strokes, translucent items, at one
// and two pixels per point off the pixel grid.

#include "render/Bands.h"
#include "render/ItemPainter.h"

#include "support/FilledItems.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <atomic>
#include <random>

namespace kestrova::test {
namespace {

// Shapes of every kind the canvas draws live, spread over 300 × 200 points.
QList<Item> shapes() {
    std::mt19937 rng(61);
    std::uniform_real_distribution<double> x(-20, 300), y(-20, 200), size(3, 40), angle(0, 6.283),
        unit(0, 1);
    QList<Item> items;
    for (int i = 0; i < 400; ++i) {
        const AffineTransform t =
            AffineTransform::rotation(angle(rng)) * AffineTransform::translation(x(rng), y(rng));
        const double w = size(rng), h = size(rng);
        const double pick = unit(rng);
        Kind kind = pick < 0.4   ? Kind::ellipse(w, h)
                    : pick < 0.7 ? Kind::rect(w, h)
                                 : Kind::rect(w, h, std::min(w, h) / 4);
        Item item = filledItem(std::move(kind), t,
                               RGBA{unit(rng), unit(rng), unit(rng), unit(rng) < 0.2 ? 0.5 : 1});
        if (unit(rng) < 0.4) {
            item.stroke = RGBA{0, 0, 0, 1};
            item.strokeWidth = unit(rng) < 0.5 ? 0.4 : 3;
        }
        if (unit(rng) < 0.15) item.fill.reset();
        if (unit(rng) < 0.1) item.opacity = 0.6;
        items.append(item);
    }
    return items;
}

TEST(ItemBands, BandsLayThePixelsOfOnePass) {
    const QList<Item> items = shapes();
    for (const double backing : {1.0, 2.0}) {
        SCOPED_TRACE(backing);
        const QTransform toPixels =
            QTransform(1.3, 0, 0, 1.3, 7.25, 3.4) * QTransform::fromScale(backing, backing);
        const QSize size(int(300 * backing), int(200 * backing));
        auto blank = [&] {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(240, 235, 220));
            return image;
        };
        ItemPainter painter;
        QImage once = blank();
        {
            QPainter p(&once);
            p.setClipRect(once.rect());
            p.setRenderHint(QPainter::Antialiasing);
            p.setTransform(toPixels);
            for (const Item& item : items)
                painter.draw(p, item);
        }
        ItemPainter::Recording recorded;
        for (const Item& item : items)
            ASSERT_TRUE(painter.record(item, recorded));
        ASSERT_EQ(recorded.size(), items.size());
        for (const int bands : {2, 5}) {
            SCOPED_TRACE(bands);
            QImage banded = blank();
            std::atomic<int> painted{0};
            paintInBands(
                banded,
                [&](QPainter& band, const QRect& rows) {
                    band.setRenderHint(QPainter::Antialiasing);
                    band.setTransform(toPixels);
                    ItemPainter::paintRows(band, recorded, toPixels, rows);
                    ++painted;
                },
                bands);
            EXPECT_EQ(painted.load(), bands);
            EXPECT_TRUE(banded == once);
        }
    }
}

// What only the window's thread can draw is not recorded.
TEST(ItemBands, PicturesAndGroupLayersAreNotRecorded) {
    ItemPainter painter;
    ItemPainter::Recording recorded;
    Item translucent;
    translucent.kind = Kind::group({filledItem(Kind::rect(10, 10), {}, RGBA{1, 0, 0, 1})});
    translucent.opacity = 0.5;
    EXPECT_FALSE(painter.record(translucent, recorded));
    Item picture;
    picture.kind = Kind::image(ImageSpec{QByteArray("x"), 10, 10});
    EXPECT_FALSE(painter.record(picture, recorded));
    Item opaque = translucent;
    opaque.opacity = 1;
    EXPECT_TRUE(painter.record(opaque, recorded));
    EXPECT_EQ(recorded.size(), 1u);
}

} // namespace
} // namespace kestrova::test
