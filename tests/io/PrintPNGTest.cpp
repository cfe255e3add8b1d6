// The print PNG: covered area and pixel size, the stored density and the
// 12,000-pixel cap, white backing under dies, transparency elsewhere, group
// layers, pictures, bad input and atomic writing.

#include "io/png/PrintPNG.h"

#include "ExportFixtures.h"
#include "io/Export.h"
#include "support/FileHelpers.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

namespace kestrova {
namespace {

using namespace exportfixtures;

const RGBA red{1, 0, 0, 1};
const RGBA blue{0, 0, 1, 1};
const RGBA magenta{0.93, 0, 0.55, 1};

QImage decoded(const Export::PrintImage& result) {
    return QImage::fromData(result.png, "PNG").convertToFormat(QImage::Format_ARGB32);
}

// The pixel under a drawing point, for an image covering `covered`.
QColor at(const QImage& image, const Rect& covered, Point p) {
    const double scale = image.width() / covered.width();
    return image.pixelColor(int((p.x - covered.minX()) * scale),
                            int((p.y - covered.minY()) * scale));
}

class PrintPNGTest : public ::testing::Test {
protected:
    void SetUp() override { Geometry::resetShared(); }
    void TearDown() override { Geometry::resetShared(); }
};

TEST_F(PrintPNGTest, SizeFollowsTheArtTheDpiAndHalfTheWidestStroke) {
    struct Case {
        double strokeWidth;
        bool stroked;
        int width, height;
    };
    // 4 × 2 inches; a 2-point stroke adds 1 point on every side, a width
    // without a stroke colour nothing.
    for (const Case c : {Case{2, false, 1200, 600}, Case{2, true, 1209, 609}}) {
        Item art = rect(10, 10, 288, 144);
        art.strokeWidth = c.strokeWidth;
        if (c.stroked) art.stroke = blue;
        const std::optional<Export::PrintImage> result = Export::printPNG({art}, 300);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->pixels, QSize(c.width, c.height));
        EXPECT_DOUBLE_EQ(result->dpi, 300);
        const double grow = c.stroked ? c.strokeWidth : 0;
        EXPECT_DOUBLE_EQ(result->size.width, 288 + grow);
        EXPECT_DOUBLE_EQ(result->size.height, 144 + grow);
        const QImage image = decoded(*result);
        EXPECT_EQ(image.size(), result->pixels);
        // 300 dpi is 11,811 pixels per metre, stored in the file's header.
        const std::optional<Density> density = pngDensity(result->png);
        ASSERT_TRUE(density);
        EXPECT_EQ(density->x, 11811u);
        EXPECT_EQ(density->y, 11811u);
        EXPECT_EQ(density->unit, 1);
    }
}

// Strokes as drawn: scaled by the item's transform, with their mitre
// points.
TEST_F(PrintPNGTest, TheImageCoversStrokesAsDrawn) {
    for (const StrokedArt& art : strokedArt()) {
        SCOPED_TRACE(art.what);
        const std::optional<Export::PrintImage> result = Export::printPNG({art.item}, 72);
        ASSERT_TRUE(result);
        EXPECT_NEAR(result->size.width, art.width, 0.01);
        EXPECT_NEAR(result->size.height, art.height, 0.01);
        EXPECT_EQ(result->pixels,
                  QSize(int(std::ceil(art.width - 0.01)), int(std::ceil(art.height - 0.01))));
    }
}

TEST_F(PrintPNGTest, TheLongestSideIsCappedAndTheDensityFollows) {
    // 4000 points at 300 dpi would be 16,667 pixels: the scale drops to 3
    // pixels per point, 216 dpi.
    const std::optional<Export::PrintImage> wide = Export::printPNG({rect(0, 0, 4000, 10)}, 300);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->pixels, QSize(12000, 30));
    EXPECT_DOUBLE_EQ(wide->dpi, 216);
    EXPECT_EQ(pngDensity(wide->png)->x, 8504u); // 216 / 0.0254, rounded

    // Sizes that do not divide evenly still stay within the cap, and huge
    // art never asks for more memory than the cap allows.
    for (const Rect r :
         {Rect(0, 0, 3000.7, 2.3), Rect(0, 0, 2879.9999999, 3), Rect(0, 0, 1e9, 1)}) {
        const std::optional<Export::PrintImage> result =
            Export::printPNG({rect(r.minX(), r.minY(), r.width(), r.height())}, 300);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->pixels.width(), Export::maxPrintPixels);
        EXPECT_LE(result->pixels.height(), Export::maxPrintPixels);
    }
}

TEST_F(PrintPNGTest, NothingWithAnAreaGivesNoImage) {
    Item hidden = rect(0, 0, 10, 10);
    hidden.hidden = true;
    Item broken = rect(0, 0, 10, 10);
    broken.transform = AffineTransform::translation(std::nan(""), 0);
    EXPECT_FALSE(Export::printPNG({}, 300));
    EXPECT_FALSE(Export::printPNG({hidden}, 300));
    EXPECT_FALSE(Export::printPNG({broken}, 300));
    EXPECT_FALSE(Export::printPNG({group({})}, 300));
    for (double dpi : {0.0, -300.0, double(NAN), double(INFINITY)})
        EXPECT_FALSE(Export::printPNG({rect(0, 0, 10, 10)}, dpi)) << dpi;
}

TEST_F(PrintPNGTest, DiesGetAWhiteBackingAndCutOffTheArtOutsideThem) {
    // A die around the left half of a wide bar: the image covers the die
    // only, white where the art leaves it uncovered, the art on top.
    const Item art = rect(20, 20, 200, 20, blue);
    Item die = named(rect(0, 0, 100, 60), "Die line");
    die.fill.reset();
    die.stroke = magenta;
    die.strokeWidth = 0.5;
    const std::optional<Export::PrintImage> result = Export::printPNG({die, art}, 72);
    ASSERT_TRUE(result);
    const Rect covered(-0.25, -0.25, 100.5, 60.5);
    EXPECT_DOUBLE_EQ(result->size.width, covered.width());
    EXPECT_EQ(result->pixels, QSize(101, 61));
    const QImage image = decoded(*result);
    EXPECT_EQ(at(image, covered, {10, 10}), QColor(Qt::white));
    EXPECT_EQ(at(image, covered, {50, 30}), QColor(Qt::blue));
    EXPECT_EQ(at(image, covered, {99, 30}), QColor(Qt::blue));
    // The die's own line is not drawn: its edge is white inside.
    EXPECT_EQ(at(image, covered, {1.5, 50}), QColor(Qt::white));
}

TEST_F(PrintPNGTest, ADieInsideAnArtGroupIsBackedAndThenDrawnWithItsPaint) {
    Item die = named(rect(0, 0, 100, 100), "die");
    die.fill = RGBA{1, 1, 0, 0.5};
    die.stroke = magenta;
    die.strokeWidth = 4;
    const Item centre = rect(40, 40, 20, 20, blue);
    const std::optional<Export::PrintImage> result =
        Export::printPNG({group({die, centre}, "Sticker")}, 72);
    ASSERT_TRUE(result);
    const Rect covered(-2, -2, 104, 104);
    const QImage image = decoded(*result);
    // Half-transparent yellow over the white backing, the line in magenta.
    const QColor inside = at(image, covered, {20, 20});
    EXPECT_EQ(inside.alpha(), 255);
    EXPECT_EQ(inside.red(), 255);
    EXPECT_NEAR(inside.blue(), 128, 2);
    EXPECT_EQ(at(image, covered, {0.5, 50}), QColor(0xED, 0x00, 0x8C));
    EXPECT_EQ(at(image, covered, {50, 50}), QColor(Qt::blue));
}

TEST_F(PrintPNGTest, PixelsOutsideEveryDieAndArtStayTransparent) {
    Item holed = pathItem("M0 0 H100 V100 H0 Z M30 30 H70 V70 H30 Z");
    holed.evenOdd = true;
    holed.fill = red;
    const Item other = rect(200, 0, 50, 50, blue);
    const std::optional<Export::PrintImage> result = Export::printPNG({holed, other}, 72);
    ASSERT_TRUE(result);
    const Rect covered(0, 0, 250, 100);
    const QImage image = decoded(*result);
    EXPECT_EQ(at(image, covered, {50, 50}).alpha(), 0);  // the hole
    EXPECT_EQ(at(image, covered, {150, 50}).alpha(), 0); // between the shapes
    EXPECT_EQ(at(image, covered, {225, 75}).alpha(), 0); // below the small one
    EXPECT_EQ(at(image, covered, {10, 10}), QColor(Qt::red));
    EXPECT_EQ(at(image, covered, {225, 25}), QColor(Qt::blue));
}

TEST_F(PrintPNGTest, AGroupWithOpacityIsBlendedAsOneLayer) {
    Item a = rect(0, 0, 60, 60, red);
    Item b = rect(40, 40, 60, 60, red);
    Item layered = group({a, b});
    layered.opacity = 0.5;
    a.opacity = 0.5;
    b.opacity = 0.5;
    const Rect covered(0, 0, 100, 100);
    const QImage asLayer = decoded(*Export::printPNG({layered}, 72));
    const QImage separate = decoded(*Export::printPNG({a, b}, 72));
    // Inside the group the overlap does not show through; separately it does.
    EXPECT_NEAR(at(asLayer, covered, {50, 50}).alphaF(), 0.5, 0.01);
    EXPECT_NEAR(at(asLayer, covered, {20, 20}).alphaF(), 0.5, 0.01);
    EXPECT_NEAR(at(separate, covered, {50, 50}).alphaF(), 0.75, 0.01);
    EXPECT_NEAR(at(separate, covered, {20, 20}).alphaF(), 0.5, 0.01);
}

TEST_F(PrintPNGTest, PicturesAreDrawnAndUndecodableOnesSkipped) {
    const Item picture = solidPicture(
        Qt::blue, 40, 20, AffineTransform::scale(2, 2) * AffineTransform::translation(10, 10));
    Item broken = solidPicture(Qt::green, 40, 40, AffineTransform::translation(100, 0));
    broken.kind = Kind::image(ImageSpec{QByteArray("not a picture"), 40, 40});
    const Item frame = rect(0, 0, 150, 60, RGBA{1, 1, 1, 0});
    const std::optional<Export::PrintImage> result = Export::printPNG({frame, picture, broken}, 72);
    ASSERT_TRUE(result);
    const Rect covered(0, 0, 150, 60);
    const QImage image = decoded(*result);
    EXPECT_EQ(at(image, covered, {50, 30}), QColor(Qt::blue)); // the picture spans 10…90 × 10…50
    EXPECT_EQ(at(image, covered, {95, 30}).alpha(), 0);
    EXPECT_EQ(at(image, covered, {120, 20}).alpha(), 0); // the broken picture draws nothing
}

TEST_F(PrintPNGTest, WritingAFileIsAllOrNothing) {
    QTemporaryDir dir;
    QString why;
    const QList<Item> items{rect(0, 0, 72, 72)};
    const QString target = dir.filePath("print.png");
    const std::optional<Export::PrintImage> written =
        Export::writePrintPNG(target, items, 300, why);
    ASSERT_TRUE(written) << why.toStdString();
    EXPECT_EQ(testing::contents(target), written->png);

    EXPECT_FALSE(Export::writePrintPNG(dir.filePath("missing/print.png"), items, 300, why));
    EXPECT_FALSE(why.isEmpty());
    why.clear();
    const QString untouched = dir.filePath("nothing.png");
    testing::put(untouched, "old");
    EXPECT_FALSE(Export::writePrintPNG(untouched, {}, 300, why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(testing::contents(untouched), "old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

// The sticker of the die-line checks at 300 dpi.
class StickerPrintTest : public PrintPNGTest {
protected:
    Item art = stickerArt();
    Item dieLine = dieLineAround({art});
};

TEST_F(StickerPrintTest, SizeMatchesTheDieLine) {
    const std::optional<Export::PrintImage> result = Export::printPNG({dieLine, art}, 300);
    ASSERT_TRUE(result);
    const QImage image = decoded(*result);
    ASSERT_FALSE(image.isNull());
    const Rect die = Geometry::shared().worldBounds(dieLine);
    EXPECT_NEAR(die.width(), 118, 0.2);
    EXPECT_LT(std::abs(image.width() - die.width() * 300 / 72), 6)
        << image.width() << " × " << image.height() << " for " << die.width() << " × "
        << die.height();
}

TEST_F(StickerPrintTest, SeeThroughOutsideWhiteBackingArtInside) {
    const QImage image = decoded(*Export::printPNG({dieLine, art}, 300));
    ASSERT_FALSE(image.isNull());
    EXPECT_LT(image.pixelColor(1, 1).alphaF(), 0.1);
    const QColor edge = image.pixelColor(4, image.height() / 2);
    EXPECT_GT(qGray(edge.rgb()) / 255.0, 0.95);
    EXPECT_GT(edge.alphaF(), 0.95);
    EXPECT_GT(image.pixelColor(image.width() / 2, image.height() / 2).alphaF(), 0.95);
}

} // namespace
} // namespace kestrova
