// The die line's ink is remembered item by item: moving items reuses it,
// shifted, and any other change to what puts ink on the page gathers that
// item's ink again. The preview runner delivers only the newest request.

#include "pathops/DieLine.h"
#include "pathops/DieLineRunner.h"
#include "pathops/Geometry.h"
#include "pathops/ImageArea.h"

#include "ArtFixtures.h"
#include "support/CommonMoves.h"
#include "support/CurveMeasure.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <thread>

namespace kestrova {
namespace {

using namespace artfixtures;

constexpr double distance = 3;
constexpr double smoothing = 1;

// A rounded, stroked rectangle; a stroked ellipse without fill; a text; a
// square with a square hole under the even-odd rule (the non-zero rule
// fills it); a picture with see-through pixels. Holes are kept, so that
// fills and fill rules show in the die line.
QList<Item> scene() {
    Item rounded = pathItem("M0 0 H60 V40 H0 Z");
    rounded.cornerRadius = 6;
    rounded.stroke = RGBA{0, 0, 0, 1};
    rounded.strokeWidth = 2;
    Item ring = shape(Kind::ellipse(40, 30), AffineTransform::translation(100, 0));
    ring.fill.reset();
    ring.stroke = RGBA{0, 0, 0, 1};
    ring.strokeWidth = 4;
    Item holed = pathItem("M200 0 H260 V60 H200 Z M215 15 H245 V45 H215 Z");
    holed.evenOdd = true;
    return {rounded, ring, text("Hi", 40, AffineTransform::translation(0, 80)), holed,
            picture(seeThroughImage(), 100, 100, AffineTransform::translation(300, 0))};
}

// The die line's rings, asked with the cache.
PolygonList region(PathOps::DieLineCache& cache, const QList<Item>& items) {
    return PathOps::dieLineRegion(*PathOps::dieLineArt(cache, items, true), distance, smoothing);
}

// The die line's rings made from scratch, the geometry cache emptied first.
PolygonList regionFromScratch(const QList<Item>& items) {
    Geometry::resetShared();
    return PathOps::dieLineRegion(items, distance, smoothing, true);
}

// The largest distance from a corner of either region to the other's
// outline; infinite when they have different numbers of rings.
double gap(const PolygonList& a, const PolygonList& b) {
    if (a.size() != b.size() || a.empty()) return std::numeric_limits<double>::infinity();
    double worst = 0;
    for (const auto& [from, to] : {std::pair(&a, &b), std::pair(&b, &a)})
        for (const Polygon& ring : *from)
            for (Point p : ring)
                worst = std::max(worst, distanceToBoundary(p, *to));
    return worst;
}

class DieLineInkTest : public ::testing::Test {
protected:
    RobotoStore fonts;
    PathOps::DieLineCache cache;
};

struct Change {
    const char* name;
    std::function<void(QList<Item>&)> apply;
};

const Change changes[] = {
    {"moved",
     [](QList<Item>& items) {
         for (Item& item : items)
             item.apply(AffineTransform::translation(12.5, -7.25));
     }},
    {"oneMoved", [](QList<Item>& items) { items[1].apply(AffineTransform::translation(0, 40)); }},
    {"nodeMoved", [](QList<Item>& items) { items[0].kind = pathItem("M0 0 H75 V40 H0 Z").kind; }},
    {"scaled", [](QList<Item>& items) { items[0].apply(AffineTransform::scale(1.5, 1)); }},
    {"rotated",
     [](QList<Item>& items) {
         items[1].apply(AffineTransform::rotation(std::numbers::pi / 2) *
                        AffineTransform::translation(150, 0));
     }},
    {"fillRemoved", [](QList<Item>& items) { items[0].fill.reset(); }},
    {"fillAdded", [](QList<Item>& items) { items[1].fill = grey; }},
    {"strokeWidened", [](QList<Item>& items) { items[1].strokeWidth = 10; }},
    {"strokeRemoved", [](QList<Item>& items) { items[0].stroke.reset(); }},
    {"fillRule", [](QList<Item>& items) { items[3].evenOdd = false; }},
    {"cornerRadius", [](QList<Item>& items) { items[0].cornerRadius = 18; }},
    {"textEdited", [](QList<Item>& items) { items[2].kind = text("Ho", 40).kind; }},
    {"textResized", [](QList<Item>& items) { items[2].kind = text("Hi", 60).kind; }},
    {"fontChanged",
     [](QList<Item>& items) {
         TextSpec textSpec = *items[2].kind.asText();
         textSpec.family = "No Such Family";
         items[2].kind = Kind::text(textSpec);
     }},
    {"hidden", [](QList<Item>& items) { items[2].hidden = true; }},
    {"pictureReplaced",
     [](QList<Item>& items) { items[4].kind = picture(opaqueImage(), 100, 100).kind; }},
};

class DieLineAfterAChange : public DieLineInkTest, public ::testing::WithParamInterface<Change> {};

// Computed with the ink of the items before the change remembered, the die
// line is the one made from scratch; and the change shows in it.
TEST_P(DieLineAfterAChange, IsTheOneMadeFromScratch) {
    QList<Item> items = scene();
    const PolygonList before = region(cache, items);
    GetParam().apply(items);
    const PolygonList after = region(cache, items);
    EXPECT_LT(gap(after, regionFromScratch(items)), 1e-3);
    EXPECT_GT(gap(before, after), 0.5);
}

INSTANTIATE_TEST_SUITE_P(Changes, DieLineAfterAChange, ::testing::ValuesIn(changes),
                         [](const auto& info) { return std::string(info.param.name); });

// A move gathers nothing again: every item's ink is the one remembered,
// shifted by the move; a change to one item gathers that item's alone.
TEST_F(DieLineInkTest, MovingItemsReusesTheirInk) {
    QList<Item> items = scene();
    const PathOps::DieLineInk first = PathOps::dieLineInk(cache, items, true);
    ASSERT_EQ(first.pieces.size(), 5);
    for (int step = 0; step < 2; ++step)
        for (Item& item : items)
            item.apply(AffineTransform::translation(5, 3));
    const PathOps::DieLineInk moved = PathOps::dieLineInk(cache, items, true);
    ASSERT_EQ(moved.pieces.size(), 5);
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(moved.pieces[k].ink, first.pieces[k].ink) << k;
        EXPECT_EQ(moved.pieces[k].shift, Point(10, 6)) << k;
    }

    items[1].strokeWidth = 6;
    const PathOps::DieLineInk changed = PathOps::dieLineInk(cache, items, true);
    for (std::size_t k = 0; k < 5; ++k)
        EXPECT_EQ(changed.pieces[k].ink == first.pieces[k].ink, k != 1) << k;
    EXPECT_EQ(changed.pieces[1].shift, Point());
}

// Items all moved alike (the selection nudged) have the last die line,
// moved: the line made from scratch at the new place; moving one item of
// them alone, or changing a setting, makes the line anew.
TEST_F(DieLineInkTest, MovingAllItemsAlikeMovesTheLastLine) {
    QList<Item> items = scene();
    const auto line = [&] { return PathOps::dieLine(cache, items, distance, smoothing, true); };
    const QList<SubPath> first = line();
    for (Item& item : items)
        item.apply(AffineTransform::translation(7.5, -3.25));
    const QList<SubPath> moved = line();
    ASSERT_EQ(moved.size(), first.size());
    for (qsizetype k = 0; k < moved.size(); ++k) {
        ASSERT_EQ(moved[k].nodes.size(), first[k].nodes.size()) << k;
        for (qsizetype n = 0; n < moved[k].nodes.size(); ++n)
            EXPECT_EQ(moved[k].nodes[n].p, first[k].nodes[n].p + Point(7.5, -3.25)) << k;
    }
    Geometry::resetShared();
    const QList<SubPath> scratch = line();
    ASSERT_EQ(scratch.size(), moved.size());
    EXPECT_TRUE(near(boundsOf(scratch), boundsOf(moved), 1e-3));

    items[0].apply(AffineTransform::translation(0, -30));
    const QList<SubPath> oneMoved = line();
    EXPECT_GT(boundsOf(oneMoved).height(), boundsOf(moved).height() + 20);
    Geometry::resetShared();
    EXPECT_TRUE(near(boundsOf(line()), boundsOf(oneMoved), 1e-3));

    const QList<SubPath> wider = PathOps::dieLine(cache, items, distance + 2, smoothing, true);
    EXPECT_NEAR(boundsOf(wider).width(), boundsOf(oneMoved).width() + 4, 0.05);
}

class DieLineAfterACommonMove : public DieLineInkTest,
                                public ::testing::WithParamInterface<commonmoves::CommonMove> {};

// Whatever rounding adding the move to each item's place brings, art moved
// as a whole is the last art, moved (its rings those made from scratch at
// the new place), and its die line the last line, moved. Curve fitting
// places nodes differently for rings a rounding apart (the library rounds
// to 1e-4): the line from scratch lies within a fraction of the fitting
// tolerance.
TEST_P(DieLineAfterACommonMove, ReusesTheLastArt) {
    QList<Item> items = GetParam().items();
    Geometry::resetShared();
    const auto before = PathOps::dieLineArt(cache, items, false);
    const QList<SubPath> first = PathOps::dieLine(cache, *before, distance, smoothing);
    ASSERT_FALSE(first.isEmpty());
    const Point d = GetParam().move;
    for (Item& item : items)
        item.apply(AffineTransform::translation(d.x, d.y));
    const auto after = PathOps::dieLineArt(cache, items, false);
    EXPECT_EQ(after->shape, before->shape);
    const QList<SubPath> moved = PathOps::dieLine(cache, *after, distance, smoothing);
    ASSERT_EQ(moved.size(), first.size());
    for (qsizetype k = 0; k < moved.size(); ++k)
        for (qsizetype n = 0; n < moved[k].nodes.size(); ++n) {
            const Point e = moved[k].nodes[n].p - first[k].nodes[n].p - d;
            ASSERT_LT(std::hypot(e.x, e.y), 1e-9) << k << " " << n;
        }

    Geometry::resetShared();
    PathOps::DieLineCache scratch;
    const auto fresh = PathOps::dieLineArt(scratch, items, false);
    ASSERT_NE(fresh->shape, before->shape);
    EXPECT_LT(testing::ringGap(PathOps::dieLineRegion(*after, distance, smoothing),
                               PathOps::dieLineRegion(*fresh, distance, smoothing)),
              1e-3);
    EXPECT_LT(testing::ringGap(PathOps::flattenedPolygons(moved),
                               PathOps::flattenedPolygons(
                                   PathOps::dieLine(scratch, *fresh, distance, smoothing))),
              0.25 * PathOps::dieLineTolerance(smoothing));
}

INSTANTIATE_TEST_SUITE_P(Moves, DieLineAfterACommonMove,
                         ::testing::ValuesIn(commonmoves::commonMoves()),
                         [](const auto& info) { return std::string(info.param.name); });

// A font arriving changes text layouts: every item's ink is gathered again.
TEST_F(DieLineInkTest, FontsArrivingGatherTheInkAgain) {
    const QList<Item> items = scene();
    const PathOps::DieLineInk first = PathOps::dieLineInk(cache, items, true);
    NotificationCenter::shared().post(Notifications::fontsChanged);
    const PathOps::DieLineInk again = PathOps::dieLineInk(cache, items, true);
    ASSERT_EQ(again.pieces.size(), first.pieces.size());
    for (std::size_t k = 0; k < first.pieces.size(); ++k)
        EXPECT_NE(again.pieces[k].ink, first.pieces[k].ink) << k;
}

// A filled path of 30,000 corners wobbling round a circle of radius 100 at
// (150, 150): more than the runner outlines at once.
Item wobblyRing() {
    SubPath ring;
    ring.closed = true;
    constexpr int corners = 30000;
    for (int i = 0; i < corners; ++i) {
        const double a = 2 * std::numbers::pi * i / corners, r = 100 + 0.3 * std::sin(600 * a);
        const Point p{150 + r * std::cos(a), 150 + r * std::sin(a)};
        ring.nodes.append(PathNode(p, p, p));
    }
    return shape(Kind::path({ring}));
}

// Art moved while its preview is made in the background, large or as small
// as one square: nothing is outlined before run() returns, and only the
// outline for the last place arrives, the one made from scratch.
TEST_F(DieLineInkTest, RunnerDeliversTheNewestPlaceOnly) {
    const QList<Item> arts[] = {
        {wobblyRing()},
        {shape(Kind::rect(20, 20), AffineTransform::translation(140, 140))},
    };
    for (QList<Item> items : arts) {
        SCOPED_TRACE(items[0].kind.isPath() ? "ring" : "square");
        DieLineRunner runner;
        QList<QList<SubPath>> delivered;
        const auto done = [&](const QList<SubPath>& line) { delivered.append(line); };
        runner.run(items, 8, 2, false, done);
        EXPECT_TRUE(delivered.isEmpty()); // in the background
        for (int step = 0; step < 3; ++step) {
            items[0].apply(AffineTransform::translation(20, -10));
            runner.run(items, 8, 2, false, done);
        }
        EXPECT_TRUE(delivered.isEmpty());
        runner.waitForIdle();
        QCoreApplication::processEvents();
        ASSERT_EQ(delivered.size(), 1);
        Geometry::resetShared();
        const QList<SubPath> expected = PathOps::dieLine(items, 8, 2, false);
        ASSERT_EQ(delivered[0].size(), expected.size());
        EXPECT_TRUE(near(boundsOf(delivered[0]), boundsOf(expected), 1e-3));
        // Centred on the art's last place, (210, 120).
        EXPECT_NEAR(boundsOf(delivered[0]).midX(), 210, 0.05);
        EXPECT_NEAR(boundsOf(delivered[0]).midY(), 120, 0.05);
    }
}

// The ink of items the preview has not met yet is made on the runner's
// thread; the main thread, asking for the same items' die line meanwhile
// with the runner's cache (the die-line command), shares that ink. Both give the line made from
// scratch, strokes, text, fill rule and picture included.
TEST_F(DieLineInkTest, NewInkMadeInTheBackgroundIsTheInkOfTheMainThread) {
    QList<Item> items = scene();
    Geometry::resetShared();
    const QList<SubPath> expected = PathOps::dieLine(items, distance, smoothing, true);
    ASSERT_FALSE(expected.isEmpty());
    Geometry::resetShared();
    DieLineRunner runner;
    QList<QList<SubPath>> delivered;
    runner.run(items, distance, smoothing, true,
               [&](const QList<SubPath>& line) { delivered.append(line); });
    const QList<SubPath> command =
        PathOps::dieLine(runner.cache(), items, distance, smoothing, true);
    runner.waitForIdle();
    QCoreApplication::processEvents();
    ASSERT_EQ(delivered.size(), 1);
    const QList<SubPath>& preview = delivered[0];
    for (const QList<SubPath>* line : {&preview, &command}) {
        ASSERT_EQ(line->size(), expected.size());
        EXPECT_TRUE(near(boundsOf(*line), boundsOf(expected), 1e-3));
    }
    EXPECT_EQ(preview, command);
}

// Gathering is all the main thread does when a preview starts: a picture
// met for the first time is outlined (decoded and traced) on the thread that
// makes the art, and gives the line made from scratch.
TEST_F(DieLineInkTest, APictureIsOutlinedWhereTheArtIsMadeNotWhereItIsGathered) {
    const QList<Item> items = scene();
    const PolygonList expected = regionFromScratch(items);
    PathOps::clearPictureOutlines();
    const PathOps::DieLineInk ink = PathOps::dieLineInk(cache, items, true);
    EXPECT_EQ(PathOps::pictureOutlineCount(), 0);
    std::shared_ptr<const PathOps::DieLineArt> art;
    std::thread worker([&] { art = PathOps::dieLineArt(cache, ink); });
    worker.join();
    EXPECT_EQ(PathOps::pictureOutlineCount(), 1);
    ASSERT_TRUE(art);
    EXPECT_LT(gap(PathOps::dieLineRegion(*art, distance, smoothing), expected), 1e-6);
}

} // namespace
} // namespace kestrova
