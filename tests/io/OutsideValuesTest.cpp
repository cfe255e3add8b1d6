// Numbers beyond what an edit may set, read from an SVG or DXF file or
// pasted as our own items: every reader brings them into the editing range
// (coordinates within ±1e7 pt, widths from 0, opacities and colours within
// 0…1), so that later operations and writers never meet them.

#include "document/EditChecks.h"
#include "io/PastedContent.h"
#include "io/dxf/DXFImport.h"
#include "io/svg/SVGImport.h"
#include "model/DocumentFormat.h"

#include "SVGImportSupport.h"
#include "support/FileHelpers.h"

#include <QMimeData>

#include <gtest/gtest.h>

namespace kestrova {
namespace {

using EditChecks::maxCoordinate;

bool inRange(double v, double lo, double hi) {
    return v >= lo && v <= hi;
}

bool colourInRange(const std::optional<RGBA>& c) {
    return !c || (inRange(c->r, 0, 1) && inRange(c->g, 0, 1) && inRange(c->b, 0, 1) &&
                  inRange(c->a, 0, 1));
}

// Every number of the item and its members within the editing range.
void expectInRange(const Item& item) {
    SCOPED_TRACE(item.name.toStdString());
    EXPECT_TRUE(inRange(item.transform.tx, -maxCoordinate, maxCoordinate));
    EXPECT_TRUE(inRange(item.transform.ty, -maxCoordinate, maxCoordinate));
    EXPECT_TRUE(inRange(item.strokeWidth, 0, maxCoordinate));
    EXPECT_TRUE(inRange(item.opacity, 0, 1));
    EXPECT_TRUE(colourInRange(item.fill));
    EXPECT_TRUE(colourInRange(item.stroke));
    if (const QList<SubPath>* subs = item.kind.asPath()) {
        for (const SubPath& sub : *subs)
            for (const PathNode& n : sub.nodes)
                for (Point p : {n.p, n.i, n.o}) {
                    EXPECT_TRUE(inRange(p.x, -maxCoordinate, maxCoordinate)) << p.x;
                    EXPECT_TRUE(inRange(p.y, -maxCoordinate, maxCoordinate)) << p.y;
                }
    }
    if (const TextSpec* t = item.kind.asText()) {
        EXPECT_TRUE(EditChecks::isText(*t)) << t->size;
    }
    if (const QList<Item>* kids = item.kind.asGroup()) {
        for (const Item& kid : *kids)
            expectInRange(kid);
    }
}

class OutsideValues : public test::OfflineFontsTest {};

TEST_F(OutsideValues, SVGReadsIntoTheEditingRange) {
    const QList<Item> items = SVGImport::read(
        testing::contents(KESTROVA_FIXTURES_DIR "/svg/values-beyond-the-editing-range.svg"));
    ASSERT_EQ(items.size(), 3);
    for (const Item& item : items)
        expectInRange(item);
    // Clamped, not dropped: the far corner lies on the edge of the range, a
    // negative width is none and a huge one the largest.
    EXPECT_EQ(items[0].kind.asPath()->first().nodes[1].p, Point(maxCoordinate, 0));
    EXPECT_EQ(items[0].strokeWidth, 0);
    EXPECT_EQ(items[1].strokeWidth, maxCoordinate);
    EXPECT_EQ(items[2].transform.tx, maxCoordinate);
}

TEST_F(OutsideValues, DXFReadsIntoTheEditingRange) {
    const QList<Item> items = DXFImport::parse(
        QString::fromUtf8(testing::contents(KESTROVA_FIXTURES_DIR
                                            "/dxf/coordinates-beyond-the-editing-range.dxf")),
        Unit::mm);
    ASSERT_EQ(items.size(), 1);
    expectInRange(items[0]);
    const QList<PathNode>& nodes = items[0].kind.asPath()->first().nodes;
    ASSERT_EQ(nodes.size(), 2);
    EXPECT_EQ(nodes[0].p, Point(-maxCoordinate, 0));
    EXPECT_EQ(nodes[1].p, Point(0, -maxCoordinate));
}

TEST_F(OutsideValues, PastedItemsComeInClamped) {
    SubPath far;
    far.nodes = {PathNode::corner({0, 0}), PathNode::corner({1e300, -1e300}),
                 PathNode({5, 5}, {-3e7, 5}, {5, 2e7})};
    Item path;
    path.name = "far";
    path.kind = Kind::path({far});
    path.stroke = RGBA{0, 0, 0, 1};
    path.strokeWidth = -3;
    path.opacity = 5;
    Item words;
    words.name = "words";
    words.kind = Kind::text(TextSpec{"Hi", "Roboto", "400", 1e9, -1e9, 1e9, TextAlign::left, {}});
    words.transform = AffineTransform::translation(-1e300, 4e7);
    words.fill = RGBA{2, -1, 0.5, 7};
    Item group;
    group.name = "group";
    group.kind = Kind::group({path, words});
    group.strokeWidth = 1e300;

    QMimeData data;
    data.setData(clipboard::itemsMimeType, DocumentFormat::writeItems({group}));
    const std::optional<clipboard::Pasted> pasted = clipboard::read(data, {0, 0});
    ASSERT_TRUE(pasted);
    ASSERT_EQ(pasted->items.size(), 1);
    expectInRange(pasted->items[0]);
    const QList<Item>& kids = *pasted->items[0].kind.asGroup();
    EXPECT_EQ(kids[0].opacity, 1);
    EXPECT_EQ(kids[0].strokeWidth, 0);
    EXPECT_EQ(kids[0].kind.asPath()->first().nodes[2].i, Point(-maxCoordinate, 5));
    EXPECT_EQ(kids[1].transform.tx, -maxCoordinate);
    EXPECT_EQ(kids[1].fill, (RGBA{1, 0, 0.5, 1}));
    // Values already in range are kept as they were.
    EXPECT_EQ(kids[0].kind.asPath()->first().nodes[2].p, Point(5, 5));
}

// A transform has no nearest usable one: one that an edit could not set
// (not finite, flattening), or that stretches the item beyond the range by
// itself, leaves the item out, counted; the offset alone is clamped.
const char* const transformsBeyondTheRange =
    "<svg><g transform='matrix(1e300 0 0 1e300 0 0)'><text>Huge</text></g>"
    "<g transform='scale(1e150)'><text>Far</text></g>"
    "<g transform='scale(1e-200)'><text>Flat</text></g>"
    "<g transform='matrix(1 0 0 0 0 0)'><text>Line</text></g>"
    "<g transform='translate(1e300 0)'><text x='5' y='20'>Edge</text></g>"
    "<g transform='rotate(30) scale(20)'><text>Kept</text></g></svg>";

TEST_F(OutsideValues, SVGTransformsBeyondTheRangeLeaveTheirItemsOut) {
    SVGImport reader;
    ASSERT_TRUE(reader.run(transformsBeyondTheRange));
    ASSERT_EQ(reader.items().size(), 2);
    EXPECT_EQ(reader.items()[0].name, "Edge");
    EXPECT_EQ(reader.items()[0].transform.tx, maxCoordinate);
    EXPECT_EQ(reader.items()[1].name, "Kept");
    EXPECT_EQ(reader.itemsLeftOut(), 4);
    for (const Item& item : reader.items()) {
        expectInRange(item);
        EXPECT_TRUE(EditChecks::isUsable(item.transform));
    }
}

TEST_F(OutsideValues, PastedTransformsBeyondTheRangeLeaveTheirItemsOut) {
    Item words;
    words.name = "words";
    words.kind = Kind::text(TextSpec{"Hi", "Roboto", "400", 12, 0, 1.2, TextAlign::left, {}});
    Item huge = words, flat = words, square;
    huge.transform = AffineTransform::scale(1e300, 1e300);
    flat.transform = AffineTransform::scale(1, 0);
    square.kind = Kind::rect(10, 10);
    square.transform = AffineTransform::scale(3, 3);
    Item group;
    group.kind = Kind::group({huge, square, flat});
    Item lost;
    lost.kind = Kind::group({huge});

    QMimeData data;
    data.setData(clipboard::itemsMimeType, DocumentFormat::writeItems({huge, words, group, lost}));
    const std::optional<clipboard::Pasted> pasted = clipboard::read(data, {0, 0});
    ASSERT_TRUE(pasted);
    ASSERT_EQ(pasted->items.size(), 2);
    EXPECT_EQ(pasted->items[0].name, "words");
    const QList<Item>* kids = pasted->items[1].kind.asGroup();
    ASSERT_TRUE(kids);
    ASSERT_EQ(kids->size(), 1);
    EXPECT_EQ((*kids)[0].transform, AffineTransform::scale(3, 3));
    EXPECT_EQ(pasted->leftOut, 4);

    // The same through the SVG form of a paste.
    QMimeData svg;
    svg.setData(clipboard::svgMimeType, transformsBeyondTheRange);
    const std::optional<clipboard::Pasted> fromSVG = clipboard::read(svg, {0, 0});
    ASSERT_TRUE(fromSVG);
    EXPECT_EQ(fromSVG->items.size(), 2);
    EXPECT_EQ(fromSVG->leftOut, 4);
}

} // namespace
} // namespace kestrova
