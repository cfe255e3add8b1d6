// Written SVG read back by our own reader: the application's round trips in
// inches and millimetres keep the art's size, text included (as outlines).

#include "io/Export.h"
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
        // The written art, as drawn (the wave's stroke included), starts
        // at the document's origin.
        const Rect drawn = Export::paintBounds(back);
        EXPECT_NEAR(drawn.minX(), 0, 0.05);
        EXPECT_NEAR(drawn.minY(), 0, 0.05);
    }
}

// Art whose sides differ greatly, or with a side of almost nothing: the
// physical size is written precisely enough that the drawing reads back at
// its size within 0.001 pt, and never as zero.
TEST_F(SVGRoundTrip, ThinAndLongArtKeepsItsSize) {
    struct Case {
        const char* d;
        Unit unit;
    };
    const Case cases[] = {
        {"M0 0 H2.5 V800 H0 Z", Unit::inch}, {"M0 0 H2.5 V800 H0 Z", Unit::mm},
        {"M0 0 H800 V2.5 H0 Z", Unit::pt},   {"M0 0 L100 0.001", Unit::inch},
        {"M0 0 L100 0.001", Unit::mm},       {"M0 0 L0.004 300", Unit::inch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.d) + " " + unitRawValue(c.unit).toStdString());
        const QList<Item> items{pathItem(c.d)};
        const Rect noted = boundsOf(items);
        const QString svg = Export::svg(items, c.unit);
        for (const char* side : {"width", "height"}) {
            const QString attribute = QStringLiteral(" %1=\"").arg(QLatin1String(side));
            const qsizetype at = svg.indexOf(attribute) + attribute.size();
            EXPECT_GT(QStringView(svg).mid(at).toString().section(u'"', 0, 0).chopped(2).toDouble(),
                      0)
                << side;
        }
        const QList<Item> back = SVGImport::parse(svg.toUtf8());
        ASSERT_EQ(back.size(), 1);
        const Rect imported = boundsOf(back);
        EXPECT_NEAR(imported.width(), noted.width(), 0.001);
        EXPECT_NEAR(imported.height(), noted.height(), 0.001);
    }
}

} // namespace
} // namespace kestrova
