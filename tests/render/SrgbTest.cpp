#include "render/Srgb.h"

#include <QColor>

#include <gtest/gtest.h>

#include <limits>

using namespace kestrova;

// Colours read from a file may hold any number; each paints as a valid
// colour with its components clamped to 0…1 and a NaN taken as 0.
TEST(Srgb, ClampsEveryComponentToAValidColour) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        RGBA colour;
        double alphaFactor;
        RGBA painted;
    };
    const Case cases[] = {
        {{0.25, 0.5, 0.75, 1}, 1, {0.25, 0.5, 0.75, 1}}, {{1.5, -0.5, 2, 3}, 1, {1, 0, 1, 1}},
        {{nan, inf, -inf, nan}, 1, {0, 0, 0, 0}},        {{0, 1, 0, 0.5}, 0.5, {0, 1, 0, 0.25}},
        {{0, 0, 1, 7}, 0.35, {0, 0, 1, 0.35}},
    };
    // QColor keeps 16 bits a component.
    for (const Case& c : cases) {
        const QColor color = srgb(c.colour, c.alphaFactor);
        ASSERT_TRUE(color.isValid());
        EXPECT_EQ(color.spec(), QColor::Rgb);
        EXPECT_NEAR(color.redF(), c.painted.r, 1.0 / 65535);
        EXPECT_NEAR(color.greenF(), c.painted.g, 1.0 / 65535);
        EXPECT_NEAR(color.blueF(), c.painted.b, 1.0 / 65535);
        EXPECT_NEAR(color.alphaF(), c.painted.a, 1.0 / 65535);
    }
}
