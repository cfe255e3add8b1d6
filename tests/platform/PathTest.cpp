/*
 * Checks a path as a value: copies share their elements until one is written, and equality
 * compares contents. Further tests cover bounds, containment, conversion to and from QPainterPath
 * and mapping by a transform. Most build a small path whose expected answer can be worked out by
 * hand.
 */
#include "platform/Path.h"

#include <gtest/gtest.h>

using namespace kestrova;

TEST(Path, CopiesShareStorageUntilWritten) {
    Path a;
    a.moveTo({0, 0});
    a.lineTo({10, 0});
    Path b = a;
    EXPECT_TRUE(a.sharesStorage(b));
    // The first write gives b its own storage, so a must still have its two elements.
    b.lineTo({10, 10});
    EXPECT_FALSE(a.sharesStorage(b));
    EXPECT_EQ(a.elementCount(), 2);
    EXPECT_EQ(b.elementCount(), 3);
}

TEST(Path, EqualPathsNeedNotShareStorage) {
    Path a, b;
    for (Path* p : {&a, &b}) {
        p->moveTo({1, 2});
        p->cubicTo({3, 4}, {5, 6}, {7, 8});
        p->close();
    }
    EXPECT_FALSE(a.sharesStorage(b));
    EXPECT_EQ(a, b);
}

TEST(Path, TightBoundsFollowTheCurveNotItsControlPoints) {
    Path p;
    p.moveTo({0, 0});
    // At t = 0.5 each handle weighs 3/8, so y = 2 * 3/8 * -40 = -30, while the loose box reaches
    // the handles at -40.
    p.cubicTo({0, -40}, {100, -40}, {100, 0}); // peaks at y = -30
    Rect loose = p.boundingBox();
    Rect tight = p.pathBoundingBox();
    EXPECT_DOUBLE_EQ(loose.minY(), -40);
    EXPECT_NEAR(tight.minY(), -30, 1e-9);
    EXPECT_NEAR(tight.minX(), 0, 1e-9);
    EXPECT_NEAR(tight.maxX(), 100, 1e-9);
    EXPECT_TRUE(Path().boundingBox().isNull());
}

// Handles far from the ends (a shape read with coordinates at the edge of
// the editing range): the derivative's leading coefficient is mere rounding
// and must not hide the extremum halfway.
TEST(Path, TightBoundsOfACurveWithFarHandles) {
    Path p;
    p.moveTo({113.38582677165356, 0});
    // In x the ends are equal and so are the handles, so x3 - 3*x2 + 3*x1 - x0 is zero in exact
    // arithmetic. The maximum lies at t = 0.5, where the handles together weigh 0.75, as the
    // expected value below has it.
    p.cubicTo({1e7, -1e7}, {1e7, -1e7}, {113.38582677165356, -1e7});
    const Rect tight = p.pathBoundingBox();
    EXPECT_NEAR(tight.maxX(), 113.38582677165356 + 0.75 * (1e7 - 113.38582677165356), 1e-3);
    EXPECT_NEAR(tight.minY(), -1e7, 1e-3);
}

TEST(Path, ContainmentHonoursTheFillRule) {
    Path p;
    p.addRect(Rect(0, 0, 10, 10));
    p.addRect(Rect(2, 2, 6, 6)); // same direction: a hole only under even-odd
    // The second argument selects even-odd. Both rectangles wind around (5, 5), a count of 2:
    // nonzero, so inside by winding, but even, so outside by even-odd. (1, 1) is within the outer
    // one only.
    EXPECT_TRUE(p.contains({5, 5}, false));
    EXPECT_FALSE(p.contains({5, 5}, true));
    EXPECT_TRUE(p.contains({1, 1}, true));
}

TEST(Path, SurvivesARoundTripThroughQPainterPath) {
    Path p;
    p.moveTo({0, 0});
    p.lineTo({10, 0});
    // Ends away from the start (0, 0), so the conversion back adds no close and the elements can
    // compare equal.
    p.cubicTo({10, 5}, {5, 10}, {0, 10});
    Path back = Path::fromQPainterPath(p.toQPainterPath());
    EXPECT_EQ(back, p);
}

TEST(Path, SubPathsEndingAtTheirStartComeBackClosed) {
    QPainterPath qp;
    qp.addRect(0, 0, 10, 5);
    qp.moveTo(20, 0);
    qp.lineTo(30, 0); // open
    qp.addEllipse(QRectF(40, 0, 10, 10));
    Path p = Path::fromQPainterPath(qp);
    int closes = 0, moves = 0;
    for (const PathElement& e : p.elements()) {
        closes += e.type == PathElement::Type::close;
        moves += e.type == PathElement::Type::moveTo;
    }
    EXPECT_EQ(moves, 3);
    EXPECT_EQ(closes, 2); // the rectangle and the ellipse, not the open line
    EXPECT_TRUE(p.contains({5, 2.5}));
    EXPECT_TRUE(p.contains({45, 5}));
}

TEST(Path, CurrentPointReturnsToSubPathStartAfterClose) {
    Path p;
    p.moveTo({1, 1});
    p.lineTo({5, 1});
    EXPECT_EQ(p.currentPoint(), Point(5, 1));
    p.close();
    EXPECT_EQ(p.currentPoint(), Point(1, 1));
}

TEST(Path, ApplyingMapsEveryPoint) {
    Path p;
    p.moveTo({1, 0});
    p.quadTo({2, 0}, {2, 1});
    Path q = p.applying(AffineTransform::translation(10, 20));
    EXPECT_EQ(q.elements()[0].pts[0], Point(11, 20));
    // A quadratic element keeps its control point in pts[0] and its end in pts[1], so the end (2,
    // 1) moves to (12, 21).
    EXPECT_EQ(q.elements()[1].pts[1], Point(12, 21));
}
