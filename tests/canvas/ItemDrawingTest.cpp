// Sample pixels of drawn scenes: fills, strokes, artboard shadows, group
// opacity, faded text, culling and pictures with their downscaled copies.

#include "CanvasSupport.h"

#include <QBuffer>

#include <cmath>

namespace kestrova::test {
namespace {

// Builds small scenes from shapes at round coordinates, draws them and samples single pixels, so
// that each expected colour can be worked out by hand. Tests change the document first and call
// frame() afterwards, since the returned image does not follow later edits. atWorld() is read at
// the items' own coordinates and at() at view points, which differ once a test zooms. The picture
// tests also ask the canvas and its render cache directly which copy of a picture is held or
// chosen.
class ItemDrawingTest : public UnitViewTest {
protected:
    // The darkest grey level in a view rectangle.
    static int darkest(const QImage& image, const QRectF& view) {
        int level = 255;
        // The frame has two pixels per view point: a rectangle from x = 100, 150 wide, is scanned
        // over the pixels 200 to 499. It must lie inside the image.
        for (int y = int(view.top() * 2); y < int(view.bottom() * 2); ++y)
            for (int x = int(view.left() * 2); x < int(view.right() * 2); ++x)
                level = std::min(level, qGray(image.pixel(x, y)));
        return level;
    }

    // PNG keeps colours exactly, so the tests can expect the source's own colours back.
    static QByteArray png(const QImage& image) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
    // The shown size w × h is in points and independent of the pixels in the data, so 20 × 10
    // pixels may fill 200 × 100 points.
    static Item picture(const QByteArray& bytes, double w, double h, AffineTransform t) {
        Item item;
        item.kind = Kind::image(ImageSpec{bytes, w, h});
        item.transform = t;
        return item;
    }
};

TEST_F(ItemDrawingTest, FillsAndStrokesFollowTheirRulesAndScale) {
    Item ring = shape(Kind::path({}), {}, red);
    // Two nested squares: a hole under even-odd, filled under non-zero.
    auto square = [](double x, double y, double s) {
        SubPath sp;
        sp.closed = true;
        // Both squares run the same way round, so the inner one has winding number 2: not zero,
        // hence filled, but even, hence a hole under even-odd.
        for (Point p : {Point(x, y), Point(x + s, y), Point(x + s, y + s), Point(x, y + s)})
            sp.nodes.append(PathNode::corner(p));
        return sp;
    };
    ring.kind = Kind::path({square(100, 100, 100), square(125, 125, 50)});
    Item evenOdd = ring;
    // The copy carries the id of its source; two items in one drawing need ids of their own.
    evenOdd.id = Uuid::create();
    evenOdd.evenOdd = true;
    evenOdd.transform = AffineTransform::translation(200, 0);

    // A 2-point stroke under a scale of 3 is 6 points wide, over the fill.
    Item stroked = shape(Kind::rect(20, 20), AffineTransform::scale(3, 3), blue);
    // The left transform applies first: the square grows to 60 points, then moves to 100–160
    // across and 300–360 down. Its left stroke covers x = 97 to 103, which the samples at 101.5,
    // 98.5 and 95.5 probe.
    stroked.transform = stroked.transform * AffineTransform::translation(100, 300);
    stroked.stroke = black;
    stroked.strokeWidth = 2;
    add({ring, evenOdd, stroked});

    const QImage image = frame();
    EXPECT_EQ(atWorld(image, 150, 150), QColor(Qt::red));
    EXPECT_EQ(atWorld(image, 110, 110), QColor(Qt::red));
    EXPECT_EQ(atWorld(image, 350, 150), QColor(Qt::white));
    EXPECT_EQ(atWorld(image, 310, 110), QColor(Qt::red));
    EXPECT_EQ(atWorld(image, 130, 330), QColor(Qt::blue));
    EXPECT_EQ(atWorld(image, 101.5, 330), QColor(Qt::black)); // inside half of the stroke
    EXPECT_EQ(atWorld(image, 98.5, 330), QColor(Qt::black));  // outside half
    EXPECT_EQ(atWorld(image, 95.5, 330), QColor(Qt::white));
    // Mitre joins: the corner is square, not rounded.
    EXPECT_EQ(atWorld(image, 97.5, 297.5), QColor(Qt::black));
}

TEST_F(ItemDrawingTest, SharpCornersAreMitredUpToTenLineWidthsAndBevelledBeyond) {
    // Two open corners stroked 10 points wide, pointing right: at 14° the
    // mitre reaches 5 ÷ sin 7° = 41 points past the corner (8.2 widths); at
    // 10° it would reach 11.5 widths, so the corner is bevelled.
    auto corner = [](double degrees, double y) {
        // Half the angle in radians: degrees × π / 180 / 2. One arm rises and one falls by it from
        // the horizontal, so the corner points right along y.
        const double half = degrees * M_PI / 360, length = 200;
        SubPath sp;
        for (Point p :
             {Point(300 - length * std::cos(half), y - length * std::sin(half)), Point(300, y),
              Point(300 - length * std::cos(half), y + length * std::sin(half))})
            sp.nodes.append(PathNode::corner(p));
        Item item = shape(Kind::path({sp}), {}, std::nullopt);
        item.stroke = black;
        item.strokeWidth = 10;
        return item;
    };
    add({corner(14, 100), corner(10, 300)});
    const QImage image = frame();
    EXPECT_LT(qGray(atWorld(image, 320, 100).rgb()), 128);
    // The bevel ends only 5 × sin 5° = 0.4 points past the corner, so 3 points past it is bare;
    // the next check shows that the corner itself is drawn.
    EXPECT_EQ(atWorld(image, 303, 300), QColor(Qt::white));
    EXPECT_LT(qGray(atWorld(image, 290, 300).rgb()), 128);
}

TEST_F(ItemDrawingTest, ArtboardsCastAShadowBelowThem) {
    doc->drawing.boards[0].rect = Rect(50, 50, 200, 100);
    doc->drawing.canvasColor = RGBA{1, 1, 1, 1};
    const QImage image = frame();
    EXPECT_EQ(at(image, 150, 100), QColor(Qt::white));
    const int below = qGray(at(image, 150, 151).rgb());
    // Sampled half a point outside the top edge, nearer than the full point used below and beside
    // the board, and still it must be lighter than below.
    const int above = qGray(at(image, 150, 49.5).rgb());
    const int side = qGray(at(image, 251, 100).rgb());
    // On the white canvas any grey comes from the shadow. Its darkest possible value is 255 × 0.82
    // = 209, which the lower limit of 200 leaves room for.
    EXPECT_LT(below, 240);
    EXPECT_GT(below, 200);   // black at 0.18 at most
    EXPECT_LT(below, above); // the shadow falls downwards
    EXPECT_LT(side, 255);
    EXPECT_EQ(at(image, 150, 160), QColor(Qt::white)); // beyond the blur
    EXPECT_EQ(at(image, 260, 100), QColor(Qt::white));
}

TEST_F(ItemDrawingTest, ShadowsOfTinyAndHugeArtboardsAreDrawnToo) {
    doc->drawing.boards[0].rect = Rect(50, 50, 2, 2);
    doc->drawing.canvasColor = RGBA{1, 1, 1, 1};
    EXPECT_LT(qGray(at(frame(), 51, 53.5).rgb()), 250);

    // An artboard reaching far past the canvas on every side: its bottom
    // edge shows with its shadow, the rest is inside it.
    doc->drawing.boards[0].rect = Rect(-1e7, -1e7, 1e7 + 100, 1e7 + 100);
    // At zoom 2 the bottom edge at 100 shows at 200 in the view: 190 is on the board, 201 in the
    // shadow and 220 past it.
    canvas->setViewport(2, canvas->origin());
    const QImage image = frame();
    EXPECT_EQ(at(image, 100, 100), QColor(Qt::white));
    EXPECT_EQ(at(image, 100, 190), QColor(Qt::white));
    EXPECT_LT(qGray(at(image, 100, 201).rgb()), 240);
    EXPECT_EQ(at(image, 100, 220), QColor(Qt::white));
}

TEST_F(ItemDrawingTest, AGroupFadesAsOnePicture) {
    Item faded;
    faded.kind = Kind::group({rect(100, 100, 100, 100, red), rect(150, 150, 100, 100, blue)});
    faded.opacity = 0.5;
    Item plain = faded;
    plain.id = Uuid::create();
    plain.opacity = 1;
    plain.kind = Kind::group({rect(300, 100, 100, 100, red), rect(350, 150, 100, 100, blue)});
    Item hiddenChild = rect(120, 300, 50, 50, red);
    hiddenChild.hidden = true;
    Item mixed;
    mixed.kind = Kind::group({hiddenChild, rect(200, 300, 50, 50, blue)});
    add({faded, plain, mixed});

    const QImage image = frame();
    const QColor overlap = atWorld(image, 175, 175), blueOnly = atWorld(image, 225, 225);
    EXPECT_NEAR(overlap.red(), blueOnly.red(), 2);
    // Blue is the channel that tells: children faded one by one would mix to about 191 in the
    // overlap instead of 255, while red would come out at 128 either way.
    EXPECT_NEAR(overlap.blue(), blueOnly.blue(), 2);
    EXPECT_NEAR(blueOnly.red(), 128, 2);
    EXPECT_NEAR(atWorld(image, 120, 120).green(), 128, 2);
    EXPECT_EQ(atWorld(image, 375, 175), QColor(Qt::blue));
    // Inside the hidden child, which must leave no ink although its sibling in the same group is
    // drawn.
    EXPECT_EQ(atWorld(image, 140, 320), QColor(Qt::white));
    EXPECT_EQ(atWorld(image, 220, 320), QColor(Qt::blue));
}

TEST_F(ItemDrawingTest, TextWithoutItsFontIsFadedButItsStrokeIsNot) {
    Item loaded = text("Roboto", "I", 200, {100, 0});
    Item waiting = text("Absent", "I", 200, {300, 0});
    Item outlined = text("Absent", "I", 200, {500, 0});
    // With the fill gone, any ink in this item's rectangle comes from the stroke.
    outlined.fill.reset();
    outlined.stroke = black;
    outlined.strokeWidth = 3;
    add({loaded, waiting, outlined});
    const QImage image = frame();
    EXPECT_EQ(darkest(image, QRectF(100, 0, 150, 240)), 0);
    // A black fill at 0.35 over white leaves 255 − 89 = 166. The darkest pixel is used so that the
    // test need not know where the letter's stem lies.
    EXPECT_NEAR(darkest(image, QRectF(300, 0, 150, 240)), 255 - 0.35 * 255, 2);
    EXPECT_EQ(darkest(image, QRectF(500, 0, 150, 240)), 0);
}

TEST_F(ItemDrawingTest, AStrokedItemJustOutsideTheViewIsStillDrawn) {
    canvas->resize(200, 200);
    doc->drawing.canvasColor = RGBA{1, 1, 1, 1};
    // Bounds start at x = 205, past the canvas; the 20-point stroke reaches
    // back to 195.
    Item item = shape(Kind::rect(10, 10), AffineTransform::scale(2, 2), std::nullopt);
    item.transform = item.transform * AffineTransform::translation(205, 50);
    item.stroke = black;
    item.strokeWidth = 10;
    add({item});
    // The point lies in the stroke's outer half, 195 to 205. Culling by the bounds without the
    // stroke would drop the item and leave it white.
    EXPECT_EQ(at(frame(), 198, 60), QColor(Qt::black));
}

TEST_F(ItemDrawingTest, PicturesAreDrawnUprightWithTheirOpacity) {
    QImage source(20, 10, QImage::Format_ARGB32);
    source.fill(Qt::red);
    // Only the top five rows turn blue, so a picture drawn upside down would swap the two sampled
    // colours.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 20; ++x)
            source.setPixelColor(x, y, Qt::blue);
    Item item = picture(png(source), 200, 100, AffineTransform::translation(100, 100));
    Item faint = item;
    faint.id = Uuid::create();
    faint.opacity = 0.5;
    faint.transform = AffineTransform::translation(100, 250);
    Item broken = picture("not a picture", 50, 50, AffineTransform::translation(400, 100));
    add({item, faint, broken});

    const QImage image = frame();
    EXPECT_EQ(atWorld(image, 200, 120), QColor(Qt::blue)); // top half
    EXPECT_EQ(atWorld(image, 200, 180), QColor(Qt::red));  // bottom half
    // 80 points down the faint copy is its red half; red at half opacity over white gives (255,
    // 128, 128).
    EXPECT_NEAR(atWorld(image, 200, 330).green(), 128, 2);
    EXPECT_NEAR(atWorld(image, 200, 330).red(), 255, 1);
    EXPECT_EQ(atWorld(image, 425, 125), QColor(Qt::white));
    EXPECT_TRUE(canvas->renderCache().holdsDecoded(item.id));
    // Data that cannot be decoded leaves no entry under the item's id, and its place in the frame
    // stays white.
    EXPECT_FALSE(canvas->renderCache().holdsDecoded(broken.id));
}

TEST_F(ItemDrawingTest, LargePicturesAreDrawnFromPowerOfTwoCopies) {
    QImage source(4000, 8, QImage::Format_ARGB32);
    source.fill(Qt::darkCyan);
    const Item item = picture(png(source), 150, 0.3, {});
    const ImageSpec& imageSpec = *item.kind.asImage();
    const QImage decoded = canvas->decodedImage(item, imageSpec);
    ASSERT_EQ(decoded.width(), 4000);

    struct Case {
        double zoom;  // shown 150 × zoom × 2 pixels wide
        int expected; // width of the picture drawn
    };
    // The width is the shown one rounded up to a power of two, but at most the picture's own and
    // at least 1. Zoom 1.1 shows 330 pixels and takes 512; 8.8 shows 2640, for which 4096 would
    // exceed the source, so the full 4000 are used.
    const Case cases[] = {{1, 512}, {2, 1024}, {1.1, 512}, {8.8, 4000}, {9, 4000}, {0.001, 1}};
    for (const Case& c : cases) {
        canvas->setViewport(c.zoom, canvas->origin());
        EXPECT_EQ(canvas->screenImage(item, imageSpec, decoded).width(), c.expected) << c.zoom;
    }
    // Depends on the last case: 0.3 pixels round up to 2⁻¹ = 0.5, and the cache keeps that value
    // although the copy itself is 1 pixel wide.
    EXPECT_EQ(canvas->renderCache().screenImageWidth(item.id), 0.5);

    // The very same copy while the shown size stays within one power of two.
    canvas->setViewport(1, canvas->origin());
    const QImage a = canvas->screenImage(item, imageSpec, decoded);
    // Now 270 pixels are shown instead of 300; both round up to 512. Equal cache keys mean shared
    // pixel data, not merely an equal picture.
    canvas->setViewport(0.9, canvas->origin());
    EXPECT_EQ(canvas->screenImage(item, imageSpec, decoded).cacheKey(), a.cacheKey());
}

TEST_F(ItemDrawingTest, NewPictureDataOfTheSameSizeIsDecodedAgain) {
    QImage first(30, 30, QImage::Format_ARGB32);
    first.fill(Qt::red);
    QImage second = first;
    second.fill(Qt::blue);
    const QByteArray a = png(first), b = png(second);
    // The premise of the test: with equal byte counts, a cache that compared only sizes would go
    // on showing the first picture.
    ASSERT_EQ(a.size(), b.size());
    Item item = picture(a, 30, 30, AffineTransform::translation(100, 100));
    add({item});
    // This frame has the first picture decoded, so that the replacement meets an entry already
    // held for the same item.
    EXPECT_EQ(atWorld(frame(), 115, 115), QColor(Qt::red));
    doc->change("Replace", [&](Drawing& d) {
        d.update(item.id, [&](Item& i) { i.kind = Kind::image(ImageSpec{b, 30, 30}); });
    });
    EXPECT_EQ(atWorld(frame(), 115, 115), QColor(Qt::blue));
}

} // namespace
} // namespace kestrova::test
