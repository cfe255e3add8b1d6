// A stroke's sharp corners end where the canvas draws them, wherever the
// stroke goes next: outlined into a shape for cutting, written as SVG for
// other programs (rendered here by rsvg-convert), and printed, where they
// end as in the SVG rendering.

#include "CanvasSupport.h"

#include "io/png/PrintPNG.h"
#include "io/svg/SVGWriter.h"
#include "pathops/PathOps.h"
#include "support/SvgRendering.h"

#include <cmath>
#include <numbers>

namespace kestrova::test {
namespace {

constexpr double dpi = 288; // four pixels per point
constexpr double pixelsPerPoint = dpi / 72;
// The world area every picture shows: the wedges and their mitre points.
const Rect area(0, 0, 200, 100);

// A closed wedge whose sharpest corner, of `degrees`, points left at
// (60, 50), stroked 6 points wide without fill.
Item wedge(double degrees) {
    return test::wedge({60, 50}, degrees, 120, 6);
}

// An invisible rectangle over the area, so that the print image and the
// SVG document reach past the mitre points.
Item areaMark() {
    Item item;
    item.kind = Kind::rect(area.width(), area.height());
    item.transform = AffineTransform::translation(area.minX(), area.minY());
    return item;
}

class MiterAgreementTest : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        rsvg = rsvgConvert();
    }

    // rsvg-convert's rendering of the SVG text at the pictures' resolution.
    QImage rendered(const QString& svg) { return renderedSvg(rsvg, svg, dir.path(), "wedge", dpi); }

    // The items as the canvas draws them, over the area.
    QImage drawn(const QList<Item>& items) {
        QImage image(int(area.width() * pixelsPerPoint), int(area.height() * pixelsPerPoint),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(pixelsPerPoint, pixelsPerPoint);
        painter.translate(-area.minX(), -area.minY());
        for (const Item& item : items)
            canvas->drawItem(painter, item);
        painter.end();
        return image;
    }

    // The world x of the leftmost ink of a picture whose left edge lies at
    // world x `left`: where the mitre point ends.
    static double tip(const QImage& picture, double left) {
        const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
        int column = image.width();
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < std::min(column, image.width()); ++x)
                if (qAlpha(row[x]) > 64) {
                    column = x;
                    break;
                }
        }
        return left + (column + 0.5) / pixelsPerPoint;
    }

    QString rsvg;
};

// The mitre point of the canvas drawing reaches 3 / sin(θ / 2) past the
// corner: 17.3 points at 20°, 24.6 at 14°. At 8° the mitre would be longer
// than the limit allows and the corner is bevelled.
const double angles[] = {20, 14};
const double anglesWithBevel[] = {20, 14, 8};

TEST_F(MiterAgreementTest, OutlinedStrokeKeepsTheDrawnMiterPoints) {
    for (const double degrees : angles) {
        const Item stroked = wedge(degrees);
        const double expected = 60 - 3 / std::sin(degrees / 2 * std::numbers::pi / 180);
        const double onCanvas = tip(drawn({stroked}), area.minX());
        EXPECT_NEAR(onCanvas, expected, 1) << degrees;

        Item outlined = stroked;
        outlined.kind = Kind::path(PathOps::outlineStroke(stroked));
        outlined.fill = black;
        outlined.stroke.reset();
        outlined.evenOdd = true;
        EXPECT_NEAR(tip(drawn({outlined}), area.minX()), onCanvas, 0.5) << degrees;
    }
}

// The print image and the canvas share one painter, so the print is held
// against rsvg-convert's rendering of the exported SVG, which draws the
// mitres from the document's own stroke attributes.
TEST_F(MiterAgreementTest, PrintedStrokeKeepsTheExportedMiterPoints) {
    if (rsvg.isEmpty()) GTEST_SKIP() << "rsvg-convert is not installed";
    for (const double degrees : anglesWithBevel) {
        const Item stroked = wedge(degrees);
        const QImage exported = rendered(Export::svg({stroked}, Unit::pt, area));
        ASSERT_NEAR(exported.width(), area.width() * pixelsPerPoint, 1);
        const std::optional<Export::PrintImage> print =
            Export::printPNG({areaMark(), stroked}, dpi);
        ASSERT_TRUE(print);
        // The print image covers the area: the strokes lie inside it.
        const QImage printed = QImage::fromData(print->png);
        EXPECT_NEAR(tip(printed, area.minX()), tip(exported, area.minX()), 0.5) << degrees;
    }
}

TEST_F(MiterAgreementTest, ExportedStrokeKeepsTheDrawnMiterPoints) {
    if (rsvg.isEmpty()) GTEST_SKIP() << "rsvg-convert is not installed";
    for (const double degrees : anglesWithBevel) {
        const Item stroked = wedge(degrees);
        const double onCanvas = tip(drawn({stroked}), area.minX());
        const QString svg = Export::svg({stroked}, Unit::pt, area);
        EXPECT_TRUE(svg.contains(QStringLiteral("stroke-miterlimit=\"10\""))) << degrees;
        const QImage exported = rendered(svg);
        ASSERT_NEAR(exported.width(), area.width() * pixelsPerPoint, 1);
        EXPECT_NEAR(tip(exported, area.minX()), onCanvas, 0.5) << degrees;
    }
}

} // namespace
} // namespace kestrova::test
