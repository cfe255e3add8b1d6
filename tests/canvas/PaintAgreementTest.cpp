// The canvas draws items as it did when the reference picture
// (tests/fixtures/paint/canvas-scene.png, made by the canvas at two pixels
// per point) was taken, and the print image frames the same drawing.

#include "CanvasSupport.h"

#include "io/png/PrintPNG.h"
#include "model/SVGPath.h"
#include "support/PixelDifference.h"

#include <QBuffer>

#include <cmath>

namespace kestrova::test {
namespace {

constexpr double pixelsPerPoint = 2;

QByteArray checkerPNG() {
    QImage image(8, 8, QImage::Format_ARGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixelColor(x, y,
                                (x + y) % 2 ? QColor(20, 120, 220) : QColor(250, 200, 0, 128));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Fills, a stroke under a scaling transform, a translucent group with
// overlapping members, an even-odd hole with a translucent fill, mitre
// points inside and beyond the mitre limit, a translucent picture and a
// translucent stroked ellipse, over the area (0, 0, 200, 120).
QList<Item> scene() {
    Item area;
    area.kind = Kind::rect(200, 120);
    Item scaled =
        filledItem(Kind::rect(20, 30),
                   AffineTransform::scale(2, 1) * AffineTransform::translation(10, 10), red);
    scaled.stroke = blue;
    scaled.strokeWidth = 3;
    const RGBA green{0, 0.7, 0, 1};
    Item layered = filledItem(
        Kind::group({filledItem(Kind::rect(40, 30), AffineTransform::translation(110, 10), green),
                     filledItem(Kind::rect(40, 30), AffineTransform::translation(130, 25), green)}),
        {}, std::nullopt);
    layered.opacity = 0.5;
    Item holed = filledItem(
        Kind::path(SVGPath::parse(std::string_view("M10 60 H70 V110 H10 Z M25 75 H55 V95 H25 Z"))),
        {}, RGBA{0, 0.6, 0.2, 0.6});
    holed.evenOdd = true;
    Item picture;
    ImageSpec imageSpec;
    imageSpec.data = checkerPNG();
    imageSpec.width = 30;
    imageSpec.height = 30;
    picture.kind = Kind::image(imageSpec);
    picture.transform = AffineTransform::translation(160, 70);
    picture.opacity = 0.8;
    Item faint = filledItem(Kind::ellipse(40, 25), AffineTransform::translation(150, 90),
                            RGBA{0.5, 0, 0.5, 1});
    faint.stroke = RGBA{1, 0.5, 0, 1};
    faint.strokeWidth = 2;
    faint.opacity = 0.7;
    return {area,    scaled, layered, holed, wedge({80, 70}, 8, 60, 3), wedge({80, 100}, 30, 60, 3),
            picture, faint};
}

class PaintAgreementTest : public CanvasTest {
protected:
    // The items as the canvas draws them over a world rectangle.
    QImage drawn(const QList<Item>& items, const Rect& over) {
        QImage image(int(std::ceil(over.width() * pixelsPerPoint)),
                     int(std::ceil(over.height() * pixelsPerPoint)),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        painter.scale(pixelsPerPoint, pixelsPerPoint);
        painter.translate(-over.minX(), -over.minY());
        for (const Item& item : items)
            canvas->drawItem(painter, item);
        painter.end();
        return image.convertToFormat(QImage::Format_ARGB32);
    }
};

TEST_F(PaintAgreementTest, CanvasDrawsAsBefore) {
    const QImage reference(QStringLiteral(KESTROVA_FIXTURES_DIR "/paint/canvas-scene.png"));
    ASSERT_FALSE(reference.isNull());
    EXPECT_EQ(differingPixels(drawn(scene(), Rect(0, 0, 200, 120)),
                              reference.convertToFormat(QImage::Format_ARGB32)),
              0);
}

// The print image and the canvas paint items with one painter, so this holds
// the print's frame, not its painting: the image has the size of the area
// the items cover at the print resolution, and the items sit where the
// canvas draws them over that area. Whether the painting itself is right is
// held against rsvg-convert's rendering of the SVG in ExportAgreementTest.
TEST_F(PaintAgreementTest, PrintFramesTheDrawnArea) {
    const std::optional<Export::PrintImage> print = Export::printPNG(scene(), 72 * pixelsPerPoint);
    ASSERT_TRUE(print);
    // The print image covers the area: every stroke lies inside it.
    const Rect covered(0, 0, 200, 120);
    EXPECT_EQ(differingPixels(QImage::fromData(print->png).convertToFormat(QImage::Format_ARGB32),
                              drawn(scene(), covered)),
              0);
}

} // namespace
} // namespace kestrova::test
