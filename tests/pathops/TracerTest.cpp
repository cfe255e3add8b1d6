#include "pathops/Tracer.h"
#include "pathops/CurveFit.h"
#include "pathops/TraceFixtures.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace kestrova;
namespace tf = kestrova::tracefixtures;

namespace {

const Tracer::Options standard{128, 50, 50, 25, false};
const Tracer::Options lightAreas{128, 50, 50, 25, true};
const Tracer::Options thresholdZero{0, 50, 50, 25, false};

// A bitmap of the given rows, '#' black and '.' white, at scale 1.
Tracer::Bitmap grid(const std::vector<std::string>& rows) {
    Tracer::Bitmap b;
    b.h = static_cast<int>(rows.size());
    b.w = static_cast<int>(rows[0].size());
    for (const auto& r : rows)
        for (char c : r)
            b.gray.push_back(c == '#' ? 0 : 255);
    return b;
}

// A white bitmap with a black axis-aligned block.
Tracer::Bitmap block(int w, int h, int x0, int y0, int bw, int bh, double scale = 1) {
    Tracer::Bitmap b{w, h, scale, Tracer::Bitmap::Values(std::size_t(w) * h, 255)};
    for (int y = y0; y < y0 + bh; ++y)
        for (int x = x0; x < x0 + bw; ++x)
            b.gray[std::size_t(y) * w + x] = 0;
    return b;
}

// Traces a picture as the developer checks do: raster, trace, back to
// picture pixels.
QList<SubPath> traceInPicturePixels(const QImage& picture, const Tracer::Options& options) {
    const auto bitmap = Tracer::bitmap(picture);
    if (!bitmap) return {};
    return tf::scaledPaths(Tracer::trace(*bitmap, options), double(picture.width()) / bitmap->w,
                           double(picture.height()) / bitmap->h);
}

} // namespace

// --- Raster preparation -------------------------------------------------

TEST(TracerRaster, SizeRuleCapsTheLongerSideAndEnlargesAtMostFourTimes) {
    struct Case {
        int W, H;
        int w, h;
        double scale;
    };
    const Case cases[] = {{100, 50, 400, 200, 4},      {3200, 1600, 1600, 800, 0.5},
                          {1, 5000, 1, 1600, 0.32},    {1200, 900, 1600, 1200, 4.0 / 3},
                          {1600, 1600, 1600, 1600, 1}, {3, 1, 12, 4, 4}};
    for (const Case& c : cases) {
        const auto r = Tracer::rasterSize(c.W, c.H);
        ASSERT_TRUE(r) << c.W << "x" << c.H;
        EXPECT_EQ(r->w, c.w) << c.W << "x" << c.H;
        EXPECT_EQ(r->h, c.h) << c.W << "x" << c.H;
        EXPECT_DOUBLE_EQ(r->scale, c.scale) << c.W << "x" << c.H;
    }
    EXPECT_FALSE(Tracer::rasterSize(0, 10));
    EXPECT_FALSE(Tracer::rasterSize(-5, -5));
    EXPECT_FALSE(Tracer::bitmap(QImage()));
}

TEST(TracerRaster, GreyBitmapReadsTransparentPartsAsWhite) {
    QImage picture(100, 50, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x)
            picture.setPixelColor(x, y, Qt::black);
    const auto b = Tracer::bitmap(picture);
    ASSERT_TRUE(b);
    ASSERT_EQ(b->gray.size(), std::size_t(400 * 200));
    EXPECT_EQ(b->gray[std::size_t(100) * 400 + 50], 0);    // inside the black half
    EXPECT_EQ(b->gray[std::size_t(100) * 400 + 350], 255); // transparent half
}

TEST(TracerRaster, AlphaBitmapOnlyForPicturesWithTransparency) {
    QImage opaque(40, 40, QImage::Format_ARGB32);
    opaque.fill(QColor(10, 200, 30, 255));
    EXPECT_FALSE(Tracer::alphaBitmap(opaque));

    QImage noAlpha(40, 40, QImage::Format_RGB32);
    noAlpha.fill(Qt::white);
    EXPECT_FALSE(Tracer::alphaBitmap(noAlpha));

    // A transparent top-left corner: the only untraced part at threshold 128.
    QImage corner = opaque;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            corner.setPixelColor(x, y, Qt::transparent);
    const auto b = Tracer::alphaBitmap(corner);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->w, 160);
    const auto rings = Tracer::detail::boundaries(*b, standard);
    ASSERT_EQ(rings.size(), 1u);
    // The opaque L-shape: the whole raster less the 40 × 40 corner.
    EXPECT_NEAR(Tracer::detail::area(rings[0]), 160.0 * 160 - 40 * 40, 4);
}

// The raster of a grey picture as Qt's painter scales it smoothly over
// white, for holding the tracer's own scaler against.
std::vector<int> paintedRaster(const QImage& grey, int w, int h) {
    QImage canvas(w, h, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRectF(0, 0, w, h), grey.convertToFormat(QImage::Format_RGB32));
    painter.end();
    std::vector<int> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.push_back(qGray(canvas.pixel(x, y)));
    return out;
}

TEST(TracerRaster, EnlargingIsSmoothPaintingWithinThreeGreyLevels) {
    // Four times (a small picture) and a third larger (a 1200 px photo).
    for (const QSize size : {QSize(60, 45), QSize(1200, 30)}) {
        QImage picture(size, QImage::Format_Grayscale8);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                picture.scanLine(y)[x] =
                    static_cast<uchar>((x / 7 + y / 5) % 3 == 0 ? 0 : (x * 37 + y * 91) % 256);
        const auto b = Tracer::bitmap(picture);
        ASSERT_TRUE(b);
        const std::vector<int> painted = paintedRaster(picture, b->w, b->h);
        int worst = 0;
        for (std::size_t i = 0; i < painted.size(); ++i)
            worst = std::max(worst, std::abs(int(b->gray[i]) - painted[i]));
        EXPECT_LE(worst, 3) << size.width() << "x" << size.height();
    }
}

TEST(TracerRaster, ReducingKeepsEveryEdgeWhereThePictureHasIt) {
    // 2400 px wide, reduced to 1600: black up to a vertical edge at picture
    // x = e, white after it. Read along a row, the raster crosses the middle
    // grey at e · 2/3 (within a tenth of a raster pixel, as the crossing is
    // read by linear interpolation), whatever e's phase against the raster
    // pixels.
    for (int e = 999; e <= 1002; ++e) {
        std::vector<std::uint8_t> grey(2400 * 6, 255);
        for (int y = 0; y < 6; ++y)
            std::fill_n(grey.begin() + y * 2400, e, 0);
        const auto b = Tracer::bitmap(Tracer::GreyView{grey.data(), 2400, 6, 2400});
        ASSERT_TRUE(b);
        ASSERT_EQ(b->w, 1600);
        const std::uint8_t* row = b->gray.data() + 2 * b->w;
        int x = 0;
        while (row[x + 1] < 127.5)
            ++x;
        // Between the centres of raster pixels x and x + 1.
        const double crossing = x + 0.5 + (127.5 - row[x]) / (row[x + 1] - row[x]);
        EXPECT_NEAR(crossing, e * 2.0 / 3, 0.1) << e;
        EXPECT_EQ(row[0], 0);
        EXPECT_EQ(row[b->w - 1], 255);
    }
}

// --- Threshold and boundary walking ---------------------------------------

TEST(TracerWalk, ThresholdZeroTracesNothingUnlessInverted) {
    const auto b = block(30, 20, 5, 5, 10, 10);
    EXPECT_TRUE(Tracer::detail::boundaries(b, thresholdZero).empty());
    EXPECT_TRUE(Tracer::trace(b, thresholdZero).isEmpty());

    auto inverted = thresholdZero;
    inverted.invert = true;
    const auto rings = Tracer::detail::boundaries(b, inverted);
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_DOUBLE_EQ(Tracer::detail::area(rings[0]), 30.0 * 20);
}

TEST(TracerWalk, ThresholdAbove255ActsAs255) {
    Tracer::Bitmap b{3, 1, 1, {254, 255, 0}};
    auto options = standard;
    options.threshold = 100000;
    const auto rings = Tracer::detail::boundaries(b, options);
    // 254 and 0 are traced, the white middle pixel is not.
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_DOUBLE_EQ(Tracer::detail::area(rings[0]), 1);
    EXPECT_DOUBLE_EQ(Tracer::detail::area(rings[1]), 1);
}

TEST(TracerWalk, PixelsTouchingAtACornerAreSeparateBoundaries) {
    for (const auto& rows :
         {std::vector<std::string>{"#.", ".#"}, std::vector<std::string>{".#", "#."}}) {
        const auto rings = Tracer::detail::boundaries(grid(rows), standard);
        ASSERT_EQ(rings.size(), 2u) << rows[0];
        for (const auto& r : rings) {
            EXPECT_EQ(r.size(), 4u);
            EXPECT_DOUBLE_EQ(Tracer::detail::area(r), 1);
        }
    }
}

TEST(TracerWalk, HolesRunAgainstTheirOuterBoundary) {
    const auto rings = Tracer::detail::boundaries(grid({
                                                      "......",
                                                      ".####.",
                                                      ".#..#.",
                                                      ".#..#.",
                                                      ".####.",
                                                      "......",
                                                  }),
                                                  standard);
    ASSERT_EQ(rings.size(), 2u);
    std::vector<double> areas{Tracer::detail::area(rings[0]), Tracer::detail::area(rings[1])};
    std::sort(areas.begin(), areas.end());
    EXPECT_DOUBLE_EQ(areas[0], -4);
    EXPECT_DOUBLE_EQ(areas[1], 16);
    // Every step of a ring is one pixel edge.
    for (const auto& r : rings)
        for (std::size_t i = 0; i < r.size(); ++i)
            EXPECT_DOUBLE_EQ(distance(r[i], r[(i + 1) % r.size()]), 1);
}

TEST(TracerWalk, SolidRectangleGivesFourCornersAtItsCorners) {
    const auto b = block(60, 50, 10, 8, 30, 20);
    const auto rings = Tracer::detail::boundaries(b, standard);
    ASSERT_EQ(rings.size(), 1u);
    const auto input = Tracer::detail::prepare(rings[0], standard, b);
    ASSERT_TRUE(input);
    ASSERT_EQ(input->corners.size(), 4u);
    for (Point expected : {Point{10, 8}, Point{40, 8}, Point{40, 28}, Point{10, 28}}) {
        double best = 1e9;
        for (int c : input->corners)
            best = std::min(best, distance(input->points[std::size_t(c)], expected));
        EXPECT_LT(best, 0.5) << expected.x << "," << expected.y;
    }
    const auto traced = Tracer::trace(b, standard);
    ASSERT_EQ(traced.size(), 1);
    EXPECT_EQ(traced[0].nodes.size(), 4);
    EXPECT_TRUE(traced[0].closed);
    EXPECT_NEAR(tf::signedArea(traced[0]), 600, 1);
}

// --- Noise -----------------------------------------------------------------

TEST(TracerNoise, SmallestAreaCountsPicturePixels) {
    struct Case {
        int noise;
        double scale;
        int side; // of a square block, raster pixels
        bool kept;
    };
    const Case cases[] = {
        {25, 4, 20, true},  // 400 raster pixels: exactly the smallest area at scale 4
        {25, 4, 19, false}, // 361
        {25, 1, 5, true},   {25, 1, 4, false}, {25, 0.5, 5, true}, // scale below 1 counts as 1
        {1, 1, 1, true},    {0, 0.5, 1, true}, {2, 1, 1, false},   {1, 2, 1, false},
    };
    for (const Case& c : cases) {
        const auto b = block(40, 40, 10, 10, c.side, c.side, c.scale);
        auto options = standard;
        options.noise = c.noise;
        EXPECT_EQ(Tracer::trace(b, options).size(), c.kept ? 1 : 0)
            << "noise " << c.noise << " scale " << c.scale << " side " << c.side;
    }
}

// --- Cancellation and bad input ------------------------------------------

TEST(TracerCancel, CancellationGivesAnEmptyListAndIsAskedPerBoundary) {
    const auto sheet = tf::stickerSheet();
    const auto b = Tracer::bitmap(sheet.image);
    ASSERT_TRUE(b);
    int asked = 0;
    EXPECT_TRUE(Tracer::trace(*b, standard, [&] {
                    ++asked;
                    return true;
                }).isEmpty());
    EXPECT_EQ(asked, 1);

    // Overtaken half way: the boundaries found so far are discarded.
    asked = 0;
    EXPECT_TRUE(Tracer::trace(*b, standard, [&] { return ++asked > 50; }).isEmpty());
    EXPECT_EQ(asked, 51);
}

// The boundaries of a big picture are fitted on several threads; the result
// is what the stages give one boundary after another, in the order found.
TEST(TracerStages, TraceIsTheStagesInTheOrderTheBoundariesWereFound) {
    const auto b = Tracer::bitmap(tf::stickerSheet().image);
    ASSERT_TRUE(b);
    for (const Tracer::Options& options : {standard, lightAreas}) {
        QList<SubPath> expected;
        for (const auto& ring : Tracer::detail::boundaries(*b, options)) {
            if (std::abs(Tracer::detail::area(ring)) <
                options.noise * std::max(b->scale, 1.0) * std::max(b->scale, 1.0))
                continue;
            const auto input = Tracer::detail::prepare(ring, options, *b);
            if (!input) continue;
            if (auto path = PathOps::fitLoop(input->points, input->corners,
                                             input->tolerance * input->tolerance, 3, {}))
                expected.push_back(*path);
        }
        ASSERT_GT(expected.size(), 100);
        EXPECT_EQ(Tracer::trace(*b, options), expected);
    }
}

TEST(TracerCancel, MalformedBitmapsTraceNothing) {
    Tracer::Bitmap shortData{10, 10, 1, Tracer::Bitmap::Values(50, 0)};
    EXPECT_TRUE(Tracer::trace(shortData, standard).isEmpty());
    Tracer::Bitmap zero{0, 10, 1, {}};
    EXPECT_TRUE(Tracer::trace(zero, standard).isEmpty());
    auto nanScale = block(20, 20, 5, 5, 10, 10);
    nanScale.scale = std::nan("");
    EXPECT_TRUE(Tracer::trace(nanScale, standard).isEmpty());
    // Out-of-range settings are clamped rather than trusted.
    auto wild = standard;
    wild.corners = 100000;
    wild.paths = -100000;
    EXPECT_EQ(Tracer::trace(block(40, 40, 5, 5, 20, 20), wild).size(), 1);
}

// --- The developer-check pictures -------------------------------------------

TEST(TracerPictures, CircleIsOneSmoothShapeWithinHalfAPixel) {
    const auto f = tf::circle();
    const auto paths = traceInPicturePixels(f.image, standard);
    ASSERT_EQ(paths.size(), 1);
    EXPECT_LT(paths[0].nodes.size(), 17);
    EXPECT_LT(tf::maxError(paths, f.boundaries), 0.5);
    EXPECT_NEAR(std::abs(tf::signedArea(paths[0])), std::numbers::pi * 300 * 300, 300);
}

TEST(TracerPictures, FrameKeepsOutsideAndHoleWithFourSharpCornersEach) {
    const auto f = tf::frame();
    const auto paths = traceInPicturePixels(f.image, standard);
    ASSERT_EQ(paths.size(), 2); // the speck is gone
    double outer = 0, hole = 0;
    for (const SubPath& s : paths) {
        EXPECT_EQ(s.nodes.size(), 4);
        const double a = tf::signedArea(s);
        (a > 0 ? outer : hole) = a;
    }
    EXPECT_NEAR(outer, 800.0 * 600, 50);
    EXPECT_NEAR(hole, -300.0 * 250, 50);
    const Point corners[] = {{100, 100}, {900, 100}, {900, 700}, {100, 700},
                             {300, 250}, {600, 250}, {600, 500}, {300, 500}};
    for (Point c : corners) {
        double best = 99;
        for (const SubPath& s : paths)
            for (const PathNode& n : s.nodes)
                best = std::min(best, distance(n.p, c));
        EXPECT_LT(best, 0.5) << c.x << "," << c.y;
    }
    EXPECT_LT(tf::maxError(paths, f.boundaries), 0.5);
}

TEST(TracerPictures, ThinLinesKeepTheirWidth) {
    const auto f = tf::lines();
    const auto paths = traceInPicturePixels(f.image, standard);
    ASSERT_EQ(paths.size(), 2);
    std::vector<double> widths;
    for (const SubPath& s : paths)
        widths.push_back(std::abs(tf::signedArea(s)) / 800);
    std::sort(widths.begin(), widths.end());
    EXPECT_LT(std::abs(widths[0] - 1.5), 0.25);
    EXPECT_LT(std::abs(widths[1] - 3), 0.25);
}

// Light gaps narrower than the six samples across an edge: both edges stay
// on their pixel boundaries, so gaps keep their width and slits stay open.
TEST(TracerPictures, NarrowLightGapsKeepTheirWidth) {
    struct Case {
        const char* name;
        int gap; // white columns between two 19 × 16 blocks
    };
    for (const Case c : {Case{"one pixel", 1}, Case{"two pixels", 2}, Case{"three pixels", 3}}) {
        // Blocks at x 4…23 and 23 + gap…, y 4…20, in a 48 × 24 bitmap.
        Tracer::Bitmap b = block(48, 24, 4, 4, 19, 16);
        for (int y = 4; y < 20; ++y)
            for (int x = 23 + c.gap; x < 42 + c.gap; ++x)
                b.gray[std::size_t(y) * 48 + std::size_t(x)] = 0;
        const auto paths = Tracer::trace(b, standard);
        ASSERT_EQ(paths.size(), 2) << c.name;
        double leftMax = -1e9, rightMin = 1e9;
        for (const SubPath& sub : paths) {
            EXPECT_NEAR(std::abs(tf::signedArea(sub)), 19 * 16, 2) << c.name;
            const bool left = sub.nodes[0].p.x < 23;
            tf::forEachSegment(sub, [&](Point p0, Point c1, Point c2, Point p3) {
                for (int s = 0; s <= 16; ++s) {
                    const Point q = tf::cubicPoint(p0, c1, c2, p3, s / 16.0);
                    if (left)
                        leftMax = std::max(leftMax, q.x);
                    else
                        rightMin = std::min(rightMin, q.x);
                }
            });
        }
        EXPECT_NEAR(leftMax, 23, 0.15) << c.name;
        EXPECT_NEAR(rightMin, 23 + c.gap, 0.15) << c.name;
    }

    // A 30 × 1 white slit in a black square stays open: a hole about as
    // large as the slit, one pixel high in its middle.
    Tracer::Bitmap slit = block(48, 24, 4, 4, 40, 16);
    for (int x = 9; x < 39; ++x)
        slit.gray[std::size_t(12) * 48 + std::size_t(x)] = 255;
    const auto paths = Tracer::trace(slit, standard);
    ASSERT_EQ(paths.size(), 2);
    const SubPath& hole = std::abs(tf::signedArea(paths[0])) < std::abs(tf::signedArea(paths[1]))
                              ? paths[0]
                              : paths[1];
    const double area = std::abs(tf::signedArea(hole));
    EXPECT_GT(area, 30 * 0.8);
    EXPECT_LT(area, 30 * 1.5);
    double top = 1e9, bottom = -1e9;
    tf::forEachSegment(hole, [&](Point p0, Point c1, Point c2, Point p3) {
        for (int s = 0; s <= 64; ++s) {
            const Point q = tf::cubicPoint(p0, c1, c2, p3, s / 64.0);
            if (std::abs(q.x - 24) < 0.5) {
                top = std::min(top, q.y);
                bottom = std::max(bottom, q.y);
            }
        }
    });
    // Within the fitting tolerance at paths 50 (0.4 raster pixels).
    EXPECT_NEAR(top, 12, 0.4);
    EXPECT_NEAR(bottom, 13, 0.4);
}

TEST(TracerPictures, LightAreasAndThresholdZero) {
    const auto f = tf::frame();
    EXPECT_EQ(traceInPicturePixels(f.image, lightAreas).size(), 3);
    EXPECT_TRUE(traceInPicturePixels(f.image, thresholdZero).isEmpty());
}

TEST(TracerPictures, StickerSheetTracesEveryShapeAndHole) {
    const auto f = tf::stickerSheet();
    const auto paths = traceInPicturePixels(f.image, standard);
    EXPECT_EQ(paths.size(), qsizetype(f.boundaries.size()));
    // Sharp star tips lose a little to the downscaled raster (1.5 picture
    // pixels per raster pixel).
    EXPECT_LT(tf::maxError(paths, f.boundaries), 2.0);
}
