// Written SVG read back by our own reader: the application's round trips in
// inches and millimetres keep the art's size, text included (as outlines).

#include "io/svg/SVGImport.h"
#include "io/svg/SVGWriter.h"

#include "DXFFixtures.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

using namespace dxftest;

class SVGRoundTrip : public WithRoboto {};

TEST_F(SVGRoundTrip, KeepsTheSizeInInchesAndMillimetres) {
    const QList<Item> items = roundTripItems();
    const Rect noted = boundsOf(items);
    ASSERT_GT(noted.width(), 200);
    for (Unit unit : {Unit::inch, Unit::mm}) {
        SCOPED_TRACE(unitRawValue(unit).toStdString());
        const QString svg = Export::svg(items, unit);
        const QList<Item> back = SVGImport::parse(svg.toUtf8());
        ASSERT_FALSE(back.isEmpty());
        const Rect imported = boundsOf(back);
        EXPECT_TRUE(closeSize(imported, noted, 0.05))
            << imported.width() << " x " << imported.height() << " vs " << noted.width() << " x "
            << noted.height();
        // The written art starts at the document's origin.
        EXPECT_NEAR(imported.minX(), 0, 0.05);
        EXPECT_NEAR(imported.minY(), 0, 0.05);
    }
}

} // namespace
} // namespace kestrova
