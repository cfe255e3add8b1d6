// The canvas's viewport: the world/view mapping, zoom about a point and its
// limits, the fit commands, real size and scrolling.

#include "CanvasSupport.h"

#include <cmath>
#include <limits>

namespace kestrova::test {
namespace {

// Drives a CanvasView through its mapping, zoom, fit and scroll calls and checks the zoom, origin
// and mapped points that come out. A view coordinate is the world coordinate times the zoom plus
// the origin, and the expected numbers follow from that. A fit takes its zoom from the view size
// less 128 in each direction, so the resize has to come before the fit it is meant for. The screen
// info provider is shared by the whole CanvasView class, so tests that depend on it install it
// before building a view of their own.
class ViewportTest : public CanvasTest {};

TEST_F(ViewportTest, ZoomKeepsTheWorldPointUnderThePointerWithinTheLimits) {
    struct Case {
        double request;
        double expected;
    };
    // Requests are held between 0.02 and 256. A negative request ends at the lower limit, a NaN at
    // the upper one.
    const Case cases[] = {
        {2, 2},     {0.5, 0.5},   {1000, 256}, {0.001, 0.02},
        {256, 256}, {0.02, 0.02}, {-3, 0.02},  {std::numeric_limits<double>::quiet_NaN(), 256}};
    for (const Case& c : cases) {
        // Every case starts from the same viewport, with the pointer over world x (123.5 + 40) /
        // 1.7, about 96.18. The origin has to move with the zoom to hold that point, also when the
        // request is clamped.
        canvas->setViewport(1.7, {-40, 25});
        const Point pointer{123.5, 321.25};
        const Point before = canvas->toWorld(pointer);
        canvas->setZoom(c.request, pointer);
        EXPECT_DOUBLE_EQ(canvas->zoom(), c.expected) << c.request;
        const Point after = canvas->toWorld(pointer);
        EXPECT_NEAR(after.x, before.x, 1e-9) << c.request;
        EXPECT_NEAR(after.y, before.y, 1e-9) << c.request;
    }
}

TEST_F(ViewportTest, MappingAndVisibleWorldFollowZoomAndOrigin) {
    // At zoom 4 the point (10, 10) goes to (40 + 100, 40 - 20) = (140, 20).
    canvas->setViewport(4, {100, -20});
    EXPECT_EQ(canvas->toView({10, 10}), Point(140, 20));
    EXPECT_EQ(canvas->toWorld({140, 20}), Point(10, 10));
    EXPECT_EQ(canvas->worldToView().map({10, 10}), Point(140, 20));
    // The view's corner (0, 0) maps back to (-100 / 4, 20 / 4), and 175 × 125 is a 700 × 500 view
    // divided by 4.
    EXPECT_EQ(canvas->visibleWorld(), Rect(-25, 5, 175, 125));
}

TEST_F(ViewportTest, ZoomChangesReportZoomOverRealSize) {
    CanvasView::setScreenInfoProvider([] { return std::optional<ScreenInfo>({1440, 286}); });
    CanvasView fresh(doc.get());
    fresh.resize(700, 500);
    QList<double> reported;
    fresh.onZoomChange = [&](double z) { reported.append(z); };
    fresh.setZoom(3, {0, 0});
    // The margin leaves 572 × 372, so the fit zooms to 3.72 and reports about 2.09, once.
    fresh.zoomToFit(Rect(0, 0, 100, 100));
    ASSERT_EQ(reported.size(), 2);
    EXPECT_NEAR(reported[0], 3 / 1.7762, 1e-3);
    EXPECT_NEAR(reported[1], fresh.zoom() / fresh.realScale(), 1e-12);
}

TEST_F(ViewportTest, RealSizeComesFromTheDisplayAndIsKeptOnceComputed) {
    // Width over physical width in inches gives dots per inch, here about 127.9; dividing by 72
    // gives 1.776.
    EXPECT_NEAR(realScaleFor(ScreenInfo{1440, 286}), 1440 / (286 / 25.4) / 72, 1e-12);
    EXPECT_NEAR(realScaleFor(ScreenInfo{1440, 286}), 1.776, 1e-3);
    // 30 mm would work out at about 16.9, yet the answer is 1: so narrow a width counts as
    // unknown, like 0 or no screen at all.
    EXPECT_EQ(realScaleFor(ScreenInfo{1440, 30}), 1);
    EXPECT_EQ(realScaleFor(ScreenInfo{1440, 0}), 1);
    EXPECT_EQ(realScaleFor(std::nullopt), 1);
    // The raw quotient is about 0.018 here and about 118 in the next line; results are held
    // between 0.5 and 3.
    EXPECT_EQ(realScaleFor(ScreenInfo{100, 2000}), 0.5);
    EXPECT_EQ(realScaleFor(ScreenInfo{20000, 60}), 3);
    EXPECT_EQ(realScaleFor(ScreenInfo{std::numeric_limits<double>::quiet_NaN(), 300}), 0.5);

    int asked = 0;
    CanvasView::setScreenInfoProvider([&] {
        ++asked;
        return std::optional<ScreenInfo>({1440, 286});
    });
    CanvasView fresh(doc.get());
    EXPECT_NEAR(fresh.realScale(), 1.776, 1e-3);
    // This provider would give 1 if it were asked. The view keeps its first answer, so the count
    // stays at 1.
    CanvasView::setScreenInfoProvider([&] {
        ++asked;
        return std::optional<ScreenInfo>({1440, 30});
    });
    EXPECT_NEAR(fresh.realScale(), 1.776, 1e-3);
    EXPECT_EQ(asked, 1);
}

TEST_F(ViewportTest, FittingARectangleCentresItWithAMargin) {
    canvas->resize(1000, 700);
    canvas->zoomToFit(Rect(0, 0, 436, 286)); // 872/436 = 2, 572/286 = 2
    EXPECT_DOUBLE_EQ(canvas->zoom(), 2);
    // The rectangle's centre lands on the centre of the view.
    EXPECT_EQ(canvas->toView({218, 143}), Point(500, 350));

    // A single point counts as 1 × 1: min(572, 872), capped at 64.
    canvas->zoomToFit(Rect(10, 20, 0, 0));
    EXPECT_DOUBLE_EQ(canvas->zoom(), 64);
    EXPECT_EQ(canvas->toView({10, 20}), Point(500, 350));

    // A width of 100 is less than the margin and leaves -28, so the zoom falls to its lower limit
    // instead of turning negative.
    canvas->resize(100, 300);
    canvas->zoomToFit(Rect(0, 0, 50, 50));
    EXPECT_DOUBLE_EQ(canvas->zoom(), 0.02);
}

TEST_F(ViewportTest, RectanglesThatCannotBeFittedChangeNothing) {
    canvas->setViewport(3, {7, 8});
    canvas->zoomToFit(Rect::null());
    canvas->zoomToFit(Rect(0, 0, std::numeric_limits<double>::quiet_NaN(), 10));
    // A view without width refuses the fit, unlike one that is merely narrower than the margin.
    canvas->resize(0, 500);
    canvas->zoomToFit(Rect(0, 0, 10, 10));
    EXPECT_EQ(canvas->zoom(), 3);
    EXPECT_EQ(canvas->origin(), Point(7, 8));
}

TEST_F(ViewportTest, FitAllCountsVisibleItemsAndEveryArtboard) {
    canvas->resize(1000, 700);
    // The fixture's own artboard has to go, or it would be fitted and the fallback not reached.
    doc->drawing.boards.clear();
    canvas->fitAll();
    // Nothing at all: the letter page at the origin.
    EXPECT_DOUBLE_EQ(canvas->zoom(), std::min(572.0 / 792, 872.0 / 612));
    EXPECT_NEAR(canvas->toView({306, 396}).x, 500, 1e-9);

    // Far outside the rest, so counting it would enlarge the union and shrink the zoom.
    Item hidden = rect(-5000, -5000, 10, 10, red);
    hidden.hidden = true;
    add({rect(100, 100, 200, 100, red), hidden});
    doc->drawing.boards.append(Board{Uuid::create(), "B", Rect(0, 0, 100, 50), {1, 1, 1, 1}});
    canvas->fitAll();
    // Union (0, 0)-(300, 200): min(572 / 200, 872 / 300).
    EXPECT_DOUBLE_EQ(canvas->zoom(), 572.0 / 200);
    EXPECT_NEAR(canvas->toView({150, 100}).y, 350, 1e-9);
}

TEST_F(ViewportTest, FitSelectionAndFitSheetFallBackInTurn) {
    canvas->resize(1000, 700);
    const Item a = rect(1000, 1000, 100, 100, red);
    add({a, rect(0, 0, 10, 10, red)});

    // With no selection the fit must end at the same zoom as fitAll, which runs second for
    // comparison.
    doc->setSelection({});
    canvas->fitSelection(); // like fitAll
    const double allZoom = canvas->zoom();
    canvas->fitAll();
    EXPECT_EQ(canvas->zoom(), allZoom);

    // The second id matches no item and is passed over; the fit covers a alone.
    doc->setSelection({a.id, Uuid::create()});
    canvas->fitSelection();
    EXPECT_DOUBLE_EQ(canvas->zoom(), 572.0 / 100);
    EXPECT_NEAR(canvas->toView({1050, 1050}).x, 500, 1e-9);

    const Board second{Uuid::create(), "Second", Rect(2000, 0, 200, 100), {1, 1, 1, 1}};
    doc->drawing.boards.append(second);
    canvas->fitSheet(); // every artboard: (0, 0)-(2200, 792)
    EXPECT_DOUBLE_EQ(canvas->zoom(), 872.0 / 2200);
    doc->setSelectedBoard(second.id);
    canvas->fitSheet(); // only the selected one
    EXPECT_DOUBLE_EQ(canvas->zoom(), 872.0 / 200);
    EXPECT_NEAR(canvas->toView({2100, 50}).x, 500, 1e-9);
}

TEST_F(ViewportTest, ScrollingZoomsWithTheCommandKeyAndPansOtherwise) {
    canvas->setViewport(1, canvas->origin());
    canvas->setZoom(1, {0, 0});
    // The flags after the scroll amount stand for trackpad, Command and Shift. One notch
    // multiplies the zoom by exp(0.08), so a notch back undoes it exactly.
    canvas->scrollWheel({50, 60}, {0, 1}, false, true, false); // one wheel notch
    EXPECT_NEAR(canvas->zoom(), std::exp(0.08), 1e-12);
    canvas->scrollWheel({50, 60}, {0, -1}, false, true, false);
    EXPECT_NEAR(canvas->zoom(), 1, 1e-12);
    canvas->scrollWheel({50, 60}, {0, 1}, true, true, false); // trackpad
    EXPECT_NEAR(canvas->zoom(), std::exp(0.01), 1e-12);

    const double zoom = canvas->zoom();
    canvas->setOrigin({0, 0});
    // A wheel notch pans by 10, so 2 notches move the origin by 20.
    canvas->scrollWheel({0, 0}, {0, 2}, false, false, false);
    EXPECT_EQ(canvas->origin(), Point(0, 20));
    canvas->scrollWheel({0, 0}, {0, 2}, false, false, true); // Shift: sideways
    EXPECT_EQ(canvas->origin(), Point(20, 20));
    // Trackpad amounts are added unscaled, and Shift does not swap the axes since both are given:
    // (20 + 3, 20 + 4).
    canvas->scrollWheel({0, 0}, {3, 4}, true, false, true); // Shift on a trackpad
    EXPECT_EQ(canvas->origin(), Point(23, 24));
    EXPECT_EQ(canvas->zoom(), zoom);

    // The amount is relative: 0.5 multiplies the current zoom by 1 + 0.5.
    canvas->magnify({10, 10}, 0.5);
    EXPECT_NEAR(canvas->zoom(), zoom * 1.5, 1e-12);
}

} // namespace
} // namespace kestrova::test
