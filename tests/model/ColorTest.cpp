/*
 * Checks how RGBA colours convert to and from hex text, HSB and QColor. Fixed tables pin chosen
 * results, and a seeded random run sends colours through HSB and back. Comparisons are exact where
 * a value should pass through untouched, as alpha does between RGBA and HSB, and use a tolerance
 * where arithmetic may round. The tests share no state, so their order is free.
 */
#include "model/Color.h"

#include <QColor>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace kestrova;

// A channel is scaled by 255 and a half goes up: 0.5 gives 127.5, hence 128 or 80, and 0.5 / 255
// gives 01. NaN counts as 0.
TEST(Color, HexRoundsHalvesUpAndDropsAlpha) {
    struct Case {
        RGBA colour;
        const char* hex;
    };
    const Case cases[] = {
        {{1, 0.5, 0, 1}, "#FF8000"},
        {{0, 0, 0, 0.2}, "#000000"},
        {{0.5 / 255, 0, 0, 1}, "#010000"},
        {{170 / 255.0, 187 / 255.0, 204 / 255.0, 1}, "#AABBCC"},
        // Outside 0…1 and not finite: clamped, never failing.
        {{2, -1, std::numeric_limits<double>::quiet_NaN(), 1}, "#FF0000"},
        {{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 0, 1},
         "#FF0000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.colour.hex(), QString::fromLatin1(c.hex)) << c.hex;
}

TEST(Color, FromHexAcceptsShortAndLongFormsWithBlanksAround) {
    // A short form doubles each digit, so "a" reads as AA, which is 170.
    const RGBA expected{170 / 255.0, 187 / 255.0, 204 / 255.0, 1};
    for (const char16_t* text :
         {u"abc", u"#abc", u"#aabbcc", u"AABBCC", u"  #abc\t", u"\t aAbBcC ", u"\u00a0abc\u2003"}) {
        const std::optional<RGBA> c = RGBA::fromHex(QString::fromUtf16(text));
        // Stops the test here, as the next line dereferences the optional.
        ASSERT_TRUE(c.has_value()) << QString::fromUtf16(text).toStdString();
        EXPECT_EQ(*c, expected);
    }
}

// Tabs and Unicode spaces around the digits are trimmed, but a newline is not. Full-width digits
// don't count as hex.
TEST(Color, FromHexRejectsEverythingElse) {
    for (const char16_t* text :
         {u"", u"#", u"##abc", u"abcd", u"abcde", u"abcdef0", u"abcdeg", u"aabbcc\n", u"\naabbcc",
          u"a\u0301bc", u"０１２３４５", u"12 456", u"-12345"})
        EXPECT_FALSE(RGBA::fromHex(QString::fromUtf16(text)).has_value())
            << QString::fromUtf16(text).toStdString();
}

// Hue is in degrees within one turn: {1, 0, 0.5} lies 30 below red, so it becomes 330. Greys and
// black, which have no hue, get 0 for hue and saturation.
TEST(Color, HsbFromRgbaFollowsChannelOrder) {
    struct Case {
        RGBA in;
        HSB out;
    };
    const Case cases[] = {
        {{0.5, 0.5, 0.5, 1}, {0, 0, 0.5, 1}}, {{0, 0, 0, 0.3}, {0, 0, 0, 0.3}},
        {{1, 1, 0, 1}, {60, 1, 1, 1}},        {{0, 1, 1, 1}, {180, 1, 1, 1}},
        {{1, 0, 0.5, 1}, {330, 1, 1, 1}},     {{0, 0, 1, 0.5}, {240, 1, 1, 0.5}},
    };
    for (const Case& c : cases) {
        const HSB h = HSB::fromRGBA(c.in);
        EXPECT_DOUBLE_EQ(h.h, c.out.h);
        EXPECT_DOUBLE_EQ(h.s, c.out.s);
        EXPECT_DOUBLE_EQ(h.b, c.out.b);
        EXPECT_DOUBLE_EQ(h.a, c.out.a);
    }
}

TEST(Color, HsbToRgba) {
    auto near = [](RGBA a, RGBA b) {
        return std::abs(a.r - b.r) < 1e-12 && std::abs(a.g - b.g) < 1e-12 &&
               std::abs(a.b - b.b) < 1e-12 && a.a == b.a;
    };
    EXPECT_TRUE(near((HSB{330, 1, 1, 1}).rgba(), RGBA{1, 0, 0.5, 1}));
    EXPECT_TRUE(near((HSB{360, 1, 1, 0.4}).rgba(), (HSB{0, 1, 1, 0.4}).rgba()));
    // Without saturation the hue must not matter.
    for (double h : {0.0, 45.0, 200.0, 359.0})
        EXPECT_TRUE(near((HSB{h, 0, 0.3, 1}).rgba(), RGBA{0.3, 0.3, 0.3, 1}));
}

TEST(Color, RgbaThroughHsbComesBack) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int n = 0; n < 2000; ++n) {
        RGBA c{unit(rng), unit(rng), unit(rng), unit(rng)};
        // Random channels hardly ever tie, so ties are forced; when n is a multiple of 28 both
        // apply and the colour is grey.
        if (n % 4 == 0) c.g = c.r; // ties between channels
        if (n % 7 == 0) c.b = c.r;
        const HSB h = HSB::fromRGBA(c);
        EXPECT_GE(h.h, 0);
        // The bound is strict: a full turn has to come out as 0.
        EXPECT_LT(h.h, 360);
        const RGBA back = h.rgba();
        EXPECT_NEAR(back.r, c.r, 1e-12);
        EXPECT_NEAR(back.g, c.g, 1e-12);
        EXPECT_NEAR(back.b, c.b, 1e-12);
        EXPECT_EQ(back.a, c.a);
    }
}

TEST(Color, FromPlatformColour) {
    // An invalid QColor becomes opaque black.
    EXPECT_EQ(RGBA::fromColor(QColor()), (RGBA{0, 0, 0, 1}));
    // Hue 0.5 is half a turn, cyan. QColor keeps 16-bit components, hence the wider tolerance.
    const RGBA c = RGBA::fromColor(QColor::fromHsvF(0.5f, 1, 1, 0.5f));
    EXPECT_NEAR(c.r, 0, 1e-4);
    EXPECT_NEAR(c.g, 1, 1e-4);
    EXPECT_NEAR(c.b, 1, 1e-4);
    EXPECT_NEAR(c.a, 0.5, 1e-4);
    EXPECT_EQ(RGBA::fromColor(QColor(255, 128, 0)).hex(), QStringLiteral("#FF8000"));
}
