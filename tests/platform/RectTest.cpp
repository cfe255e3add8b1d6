/*
 * Checks rectangle arithmetic where edge cases matter. A null rectangle means no area at all and
 * differs from a zero-size one, which still has a place; edges count as inside, and negative sizes
 * span the same area as their standardized form. The last test compares two forms of union bit for
 * bit over every pairing of its rectangles and points.
 */
#include "platform/Rect.h"
#include "platform/AffineTransform.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

using namespace kestrova;

TEST(Rect, NullIsIdentityOfUnion) {
    Rect r(1, 2, 3, 4);
    EXPECT_EQ(Rect::null().united(r), r);
    EXPECT_EQ(r.united(Rect::null()), r);
    EXPECT_TRUE(Rect::null().united(Rect::null()).isNull());
}

TEST(Rect, ZeroSizeRectCountsInUnion) {
    // QRectF::united ignores a zero-size rectangle; ours keeps it.
    Rect point(10, 10, 0, 0);
    Rect r(0, 0, 1, 1);
    // The point stretches the far edges from 1 to 10, so a zero-size rectangle must not be skipped
    // as if it were null.
    EXPECT_EQ(r.united(point), Rect(0, 0, 10, 10));
    EXPECT_FALSE(point.isNull());
    EXPECT_TRUE(point.isEmpty());
}

TEST(Rect, TouchingEdgesIntersectInAZeroWidthRect) {
    Rect a(0, 0, 10, 10), b(10, 0, 5, 5);
    EXPECT_TRUE(a.intersects(b));
    // The shared edge x = 10 gives width 0 and the common y range 0 to 5 gives height 5. A gap, as
    // with c below, gives null instead.
    EXPECT_EQ(a.intersected(b), Rect(10, 0, 0, 5));
    Rect c(10.001, 0, 5, 5);
    EXPECT_FALSE(a.intersects(c));
    EXPECT_TRUE(a.intersected(c).isNull());
}

TEST(Rect, NullIntersectsNothing) {
    EXPECT_TRUE(Rect::null().intersected(Rect(0, 0, 1, 1)).isNull());
    EXPECT_FALSE(Rect(0, 0, 1, 1).intersects(Rect::null()));
    EXPECT_FALSE(Rect::null().contains(Point(0, 0)));
}

TEST(Rect, NegativeSizesAreStandardized) {
    // Spans x from 10 - 4 = 6 to 10 and y from 10 - 6 = 4 to 10. The edge accessors and the union
    // below must use these spans without the caller standardizing first.
    Rect r(10, 10, -4, -6);
    EXPECT_EQ(r.standardized(), Rect(6, 4, 4, 6));
    EXPECT_DOUBLE_EQ(r.minX(), 6);
    EXPECT_DOUBLE_EQ(r.maxY(), 10);
    EXPECT_EQ(r.united(Rect(0, 0, 1, 1)), Rect(0, 0, 10, 10));
}

TEST(Rect, InsetAndContainment) {
    Rect r(0, 0, 10, 10);
    // The inset is taken from both sides: 10 - 2 * 2 = 6 wide and 10 - 2 * 3 = 4 high.
    EXPECT_EQ(r.insetBy(2, 3), Rect(2, 3, 6, 4));
    EXPECT_EQ(r.insetBy(-1, -1), Rect(-1, -1, 12, 12));
    // 10 - 2 * 6 = -2: an inset past the middle gives null, not a negative width that would
    // standardize into a real rectangle.
    EXPECT_TRUE(r.insetBy(6, 0).isNull());
    EXPECT_TRUE(r.contains(Point(10, 10))); // edges are inside
    EXPECT_TRUE(r.contains(Rect(0, 0, 10, 10)));
    EXPECT_FALSE(r.contains(Rect(5, 5, 6, 1)));
}

TEST(Rect, ApplyingTransformBoundsTheCorners) {
    Rect r(0, 0, 10, 20);
    // A quarter turn sends (x, y) to (-y, x), so x runs from -20 to 0 and y from 0 to 10. The
    // checks allow a tolerance because M_PI / 2 is itself rounded.
    Rect turned = r.applying(AffineTransform::rotation(M_PI / 2));
    EXPECT_NEAR(turned.minX(), -20, 1e-9);
    EXPECT_NEAR(turned.maxX(), 0, 1e-9);
    EXPECT_NEAR(turned.minY(), 0, 1e-9);
    EXPECT_NEAR(turned.maxY(), 10, 1e-9);
    EXPECT_TRUE(Rect::null().applying(AffineTransform::scale(2, 2)).isNull());
}

// Uniting a point is uniting the zero-size rectangle at it, to the last bit,
// for every kind of rectangle and point.
TEST(Rect, UnitingAPointIsUnitingItsZeroSizeRect) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Rect rects[] = {Rect::null(),
                          Rect(0, 0, 0, 0),
                          Rect(1, 2, 3, 4),
                          Rect(5, 6, -3, -4),
                          Rect(-0.0, -0.0, 0, 0),
                          Rect(0.1, 0.2, 0.3, 1e-17),
                          Rect(nan, 1, 2, 3),
                          Rect(1, 2, nan, 3),
                          Rect(-inf, 0, inf, 1),
                          Rect(inf, 0, 1, 1),
                          Rect(1e300, -1e300, 1e300, 1e300)};
    const Point points[] = {{0, 0},    {-0.0, -0.0}, {10, -10},   {0.3, 0.7},
                            {2.5, 4},  {nan, 1},     {1, nan},    {inf, inf},
                            {-inf, 2}, {inf, -inf},  {1e-320, 3}, {-1e308, 1e308}};
    // Bits are compared because == would call NaN different from itself and -0.0 equal to 0.0,
    // hiding or inventing differences.
    const auto bits = [](const Rect& r) {
        std::array<std::uint64_t, 4> out{};
        const double v[4] = {r.origin.x, r.origin.y, r.size.width, r.size.height};
        for (int i = 0; i < 4; ++i)
            std::memcpy(&out[size_t(i)], &v[i], sizeof(double));
        return out;
    };
    for (const Rect& r : rects)
        for (const Point& p : points)
            EXPECT_EQ(bits(r.united(p)), bits(r.united(Rect(p.x, p.y, 0, 0))))
                << r.origin.x << " " << r.origin.y << " " << r.size.width << " " << r.size.height
                << " with " << p.x << ", " << p.y;
}
