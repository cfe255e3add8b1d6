// What is exported is what the canvas draws: the print image and the SVG
// document (rendered by rsvg-convert) of the same art hold the canvas's
// pixels, up to the smoothing of edges: at the outer edge of scaled and
// mitred strokes, and where translucent fills and strokes overlap.

#include "CanvasSupport.h"

#include "io/Export.h"
#include "io/png/PrintPNG.h"
#include "io/svg/SVGWriter.h"
#include "support/SvgRendering.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace kestrova::test {
namespace {

constexpr double dpi = 144;
constexpr double pixelsPerPoint = dpi / 72;

Item painted(Kind kind, AffineTransform t, std::optional<RGBA> fill, std::optional<RGBA> stroke,
             double strokeWidth) {
    Item item;
    item.kind = std::move(kind);
    item.transform = t;
    item.fill = fill;
    item.stroke = stroke;
    item.strokeWidth = strokeWidth;
    return item;
}

// A closed wedge whose corner of `degrees` points left at `apex`, its
// sides 60 points long, stroked 4 points wide without fill.
Item wedge(Point apex, double degrees) {
    const double half = degrees / 2 * std::numbers::pi / 180;
    SubPath sub;
    sub.closed = true;
    sub.nodes = {PathNode::corner(apex),
                 PathNode::corner({apex.x + 60 * std::cos(half), apex.y - 60 * std::sin(half)}),
                 PathNode::corner({apex.x + 60 * std::cos(half), apex.y + 60 * std::sin(half)})};
    return painted(Kind::path({sub}), {}, std::nullopt, RGBA{0, 0, 0, 1}, 4);
}

const RGBA yellow{1, 0.8, 0, 1};
const RGBA navy{0, 0.1, 0.6, 1};

struct Scene {
    const char* what;
    QList<Item> items;
};

// Each scene's outermost ink is a stroke: where an export that covered less
// than the drawing would cut it.
QList<Scene> scenes() {
    QList<Scene> out;
    // A group or selection resized 3× scales the transform: 9-point stroke.
    out.append({"scaled stroke",
                {painted(Kind::rect(20, 20),
                         AffineTransform::scale(3, 3) * AffineTransform::translation(10, 10),
                         yellow, navy, 3)}});
    out.append(
        {"circle's stroke",
         {painted(Kind::ellipse(80, 80), AffineTransform::translation(10, 10), yellow, navy, 8)}});
    out.append({"mitre point", {wedge({30, 40}, 20)}});
    // Fill, then stroke, each at half strength: the fill shows through the
    // stroke's inner half.
    Item faint = painted(Kind::rect(60, 40), AffineTransform::translation(10, 10), yellow,
                         RGBA{0, 0, 1, 1}, 12);
    faint.opacity = 0.5;
    out.append({"translucent item", {faint}});
    out.append({"translucent stroke colour",
                {painted(Kind::rect(60, 40), AffineTransform::translation(10, 10), yellow,
                         RGBA{0, 0, 1, 0.4}, 12)}});
    Item member = painted(Kind::ellipse(50, 30), AffineTransform::translation(40, 20),
                          RGBA{1, 0, 0, 0.8}, RGBA{0, 0.5, 0, 0.6}, 6);
    member.opacity = 0.7;
    Item layered;
    layered.kind = Kind::group({faint, member});
    layered.opacity = 0.6;
    out.append({"translucent group", {layered}});
    return out;
}

// Pixels of two pictures that differ by more than the smoothing of edges:
// channels (premultiplied) further than `tolerance` from the other
// picture's pixel and outside the range of its 3 × 3 neighbourhood. Only
// the pixels of `region` are compared; -1 when it is not inside both.
int differences(const QImage& a, const QImage& b, QRect region, int tolerance = 6) {
    if (!a.rect().contains(region) || !b.rect().contains(region)) return -1;
    const QImage p = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage q = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    auto channels = [](QRgb c) {
        return std::array<int, 4>{qAlpha(c), qRed(c), qGreen(c), qBlue(c)};
    };
    int count = 0;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            const auto mine = channels(p.pixel(x, y));
            const auto theirs = channels(q.pixel(x, y));
            bool same = true;
            for (int k = 0; k < 4; ++k) {
                if (std::abs(mine[k] - theirs[k]) <= tolerance) continue;
                int low = 255, high = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (q.valid(x + dx, y + dy)) {
                            const int v = channels(q.pixel(x + dx, y + dy))[k];
                            low = std::min(low, v);
                            high = std::max(high, v);
                        }
                if (mine[k] < low - tolerance || mine[k] > high + tolerance) same = false;
            }
            if (!same) ++count;
        }
    }
    return count;
}

class ExportAgreementTest : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        rsvg = rsvgConvert();
        if (rsvg.isEmpty()) GTEST_SKIP() << "rsvg-convert is not installed";
    }

    // The items as the canvas draws them, over the world area `over`.
    QImage drawn(const QList<Item>& items, const Rect& over) {
        QImage image(int(std::ceil(over.width() * pixelsPerPoint - 1e-6)),
                     int(std::ceil(over.height() * pixelsPerPoint - 1e-6)),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        painter.scale(pixelsPerPoint, pixelsPerPoint);
        painter.translate(-over.minX(), -over.minY());
        for (const Item& item : items)
            canvas->drawItem(painter, item);
        painter.end();
        return image;
    }

    // rsvg-convert's rendering of the SVG text.
    QImage rendered(const QString& svg) {
        return renderedSvg(rsvg, svg, dir.path(), "export", dpi);
    }

    static QImage printed(const QList<Item>& items) {
        const std::optional<Export::PrintImage> print = Export::printPNG(items, dpi);
        return print ? QImage::fromData(print->png) : QImage();
    }

    // The rectangle of the pixels with any ink.
    static QRect ink(const QImage& image) {
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 0) box |= QRect(x, y, 1, 1);
        return box;
    }

    QString rsvg;
};

TEST_F(ExportAgreementTest, PrintAndSVGHoldTheCanvasDrawing) {
    for (const Scene& scene : scenes()) {
        SCOPED_TRACE(scene.what);
        // The exports' area, where the canvas draws the same items: the
        // drawing, grown by a margin, has no ink outside it, and touches
        // each of its sides.
        const Rect area = Export::paintBounds(scene.items);
        const double margin = 20;
        const QImage wide = drawn(scene.items, area.insetBy(-margin, -margin));
        const QRect inked = ink(wide);
        const double m = margin * pixelsPerPoint;
        EXPECT_GE(inked.left(), std::floor(m));
        EXPECT_GE(inked.top(), std::floor(m));
        EXPECT_LE(inked.right(), std::ceil(m + area.width() * pixelsPerPoint));
        EXPECT_LE(inked.bottom(), std::ceil(m + area.height() * pixelsPerPoint));
        EXPECT_LE(inked.left(), m + 1);
        EXPECT_LE(inked.top(), m + 1);
        EXPECT_GE(inked.right(), m + area.width() * pixelsPerPoint - 2);
        EXPECT_GE(inked.bottom(), m + area.height() * pixelsPerPoint - 2);

        const QImage canvasPicture = drawn(scene.items, area);
        const QImage print = printed(scene.items);
        const QImage exported = rendered(Export::svg(scene.items, Unit::pt));
        ASSERT_FALSE(print.isNull());
        ASSERT_FALSE(exported.isNull());
        EXPECT_EQ(print.size(), canvasPicture.size());
        EXPECT_NEAR(exported.width(), canvasPicture.width(), 1);
        EXPECT_NEAR(exported.height(), canvasPicture.height(), 1);
        const QRect all = canvasPicture.rect();
        EXPECT_EQ(differences(print, canvasPicture, all), 0);
        EXPECT_EQ(differences(canvasPicture, print, all), 0);
        const QRect common = all & exported.rect();
        EXPECT_EQ(differences(exported, canvasPicture, common), 0);
        EXPECT_EQ(differences(canvasPicture, exported, common), 0);
        // The paint alone, on a page given as the frame.
        const QImage framed = rendered(Export::svg(scene.items, Unit::pt, area));
        const QRect framedCommon = all & framed.rect();
        EXPECT_EQ(differences(framed, canvasPicture, framedCommon), 0);
        EXPECT_EQ(differences(canvasPicture, framed, framedCommon), 0);
    }
}

// The print-and-cut form turns the art's stroke into a filled outline over
// its fill: inside the die both keep the art's opacity, as the canvas and
// the print image show them.
TEST_F(ExportAgreementTest, PrintAndCutArtKeepsItsOpacity) {
    Item die = painted(Kind::rect(160, 110), {}, RGBA{1, 1, 1, 1}, RGBA{0.93, 0, 0.55, 1}, 0.5);
    die.name = QStringLiteral("Die line");
    Item art = painted(Kind::rect(80, 50), AffineTransform::translation(30, 20), yellow,
                       RGBA{0, 0, 1, 0.8}, 10);
    art.opacity = 0.5;
    Item wedgeArt = wedge({40, 90}, 30);
    wedgeArt.opacity = 0.6;
    const QList<Item> items{die, art, wedgeArt};

    const QString svg = Export::svg(items, Unit::pt);
    ASSERT_TRUE(svg.contains(QStringLiteral("<g id=\"Cut\">")));
    // The die line is outermost: the page, the print image and the canvas
    // picture all cover it with its line.
    const Rect area = Export::paintBounds({die});
    const QImage canvasPicture = drawn(items, area);
    const QImage print = printed(items);
    const QImage exported = rendered(svg);
    ASSERT_FALSE(print.isNull());
    ASSERT_FALSE(exported.isNull());
    EXPECT_EQ(print.size(), canvasPicture.size());
    // Inside the die, clear of its line (the cut layer draws it magenta).
    const int edge = int(std::ceil(2 * pixelsPerPoint));
    const QRect inside = canvasPicture.rect().adjusted(edge, edge, -edge, -edge);
    EXPECT_EQ(differences(print, canvasPicture, inside), 0);
    EXPECT_EQ(differences(exported, canvasPicture, inside), 0);
    EXPECT_EQ(differences(canvasPicture, exported, inside), 0);
}

} // namespace
} // namespace kestrova::test
