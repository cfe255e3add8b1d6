// Transform lists of the SVG reader.

#include "io/svg/SVGImport.h"

#include <gtest/gtest.h>

using namespace kestrova;

namespace {

struct MapCase {
    const char* text;
    Point from;
    Point to;
};

class SVGTransformMaps : public ::testing::TestWithParam<MapCase> {};

TEST_P(SVGTransformMaps, MapsThePointAsTheListSays) {
    const MapCase& c = GetParam();
    const Point p = SVGImport::transform(QString::fromUtf8(c.text)).map(c.from);
    EXPECT_NEAR(p.x, c.to.x, 1e-9) << c.text;
    EXPECT_NEAR(p.y, c.to.y, 1e-9) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Lists, SVGTransformMaps,
    ::testing::Values(
        // The right-most function applies first.
        MapCase{"translate(10,20) scale(2)", {1, 1}, {12, 22}},
        MapCase{"scale(2) translate(10,20)", {1, 1}, {22, 42}},
        MapCase{"rotate(90 50 50)", {100, 50}, {50, 100}}, MapCase{"rotate(90)", {1, 0}, {0, 1}},
        // Two or four numbers rotate about the origin.
        MapCase{"rotate(90 50)", {1, 0}, {0, 1}}, MapCase{"rotate(90 50 50 1)", {1, 0}, {0, 1}},
        MapCase{"matrix(1 0 0 1 5)", {3, 4}, {3, 4}},
        MapCase{"matrix(2,0,0,3,5,6)", {1, 1}, {7, 9}}, MapCase{"translate(10)", {0, 0}, {10, 0}},
        MapCase{"translate()", {1, 2}, {1, 2}}, MapCase{"scale(3)", {1, 2}, {3, 6}},
        MapCase{"scale(2 3 4)", {1, 1}, {2, 3}}, MapCase{"translate(10px, 20)", {0, 0}, {20, 0}},
        MapCase{"skewX(45)", {0, 10}, {10, 10}}, MapCase{"skewY(45)", {10, 0}, {10, 10}},
        // Unknown or misspelt functions are skipped, the rest still apply.
        MapCase{"Rotate(90) translate(5 0)", {0, 0}, {5, 0}},
        MapCase{"foo(1) scale(2)", {1, 1}, {2, 2}}, MapCase{"scale(2) rotate(45", {1, 1}, {2, 2}},
        MapCase{"", {3, 4}, {3, 4}}, MapCase{"no functions here", {3, 4}, {3, 4}},
        MapCase{"  translate ( 1e1 , -2.5e0 )  ", {0, 0}, {10, -2.5}},
        // Arguments that are not whole numbers are dropped.
        MapCase{"translate(1,nan) scale(inf)", {0, 0}, {1, 0}},
        // A sign or a second decimal point starts a new number, as
        // optimisers write them.
        MapCase{"translate(0-1036.36)", {0, 0}, {0, -1036.36}},
        MapCase{"translate(-384.57-515.8)", {0, 0}, {-384.57, -515.8}},
        MapCase{"translate(1.5.5)", {0, 0}, {1.5, 0.5}},
        MapCase{"matrix(1 0 0 1-5-6)", {1, 1}, {-4, -5}},
        MapCase{"matrix(2,0,0,2,.5.5)", {1, 1}, {2.5, 2.5}},
        MapCase{"rotate(90-10+10)", {-10, 0}, {0, 10}},
        MapCase{"translate(1e-1-2E+1)", {0, 0}, {0.1, -20}},
        // Any white space separates numbers.
        MapCase{"translate(3\n4)", {0, 0}, {3, 4}}, MapCase{"translate(3\t-4)", {0, 0}, {3, -4}}));

TEST(SVGTransform, FunctionsComposeInTheStandardOrder) {
    const AffineTransform t = SVGImport::transform(u"translate(5 6) rotate(30) scale(2 3)");
    const AffineTransform expected = AffineTransform::scale(2, 3) *
                                     SVGImport::transform(u"rotate(30)") *
                                     AffineTransform::translation(5, 6);
    for (Point p : {Point{0, 0}, Point{1, 0}, Point{-3, 7}}) {
        EXPECT_NEAR(t.map(p).x, expected.map(p).x, 1e-12);
        EXPECT_NEAR(t.map(p).y, expected.map(p).y, 1e-12);
    }
}

} // namespace
