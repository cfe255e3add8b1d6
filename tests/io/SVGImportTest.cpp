// The SVG reader: the root viewport, shapes, groups, skipped content and
// bad input.

#include "io/svg/SVGImport.h"

#include "model/PathGeometry.h"
#include "pathops/Geometry.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryFile>
#include <QUrl>

#include <cmath>
#include <cstring>
#include <memory>

using namespace kestrova;

namespace {

QList<Item> read(const std::string& svg) {
    return SVGImport::read(QByteArray::fromStdString(svg));
}

// The root has no view box and no size, so the coordinates in the body come out unchanged in the
// items.
QList<Item> readBody(const std::string& body) {
    return read("<svg xmlns='http://www.w3.org/2000/svg'>" + body + "</svg>");
}

// The result refers into the item, so the item must outlive it. An item that is not a path gives
// one shared empty list, and callers that index it rely on the item being a path.
const QList<SubPath>& subs(const Item& item) {
    static const QList<SubPath> none;
    return item.kind.asPath() ? *item.kind.asPath() : none;
}

// The tight bounds of a path item's nodes.
Rect box(const Item& item) {
    // The item's own transform is not applied, so the box is in document coordinates only as long
    // as that transform is the identity, as the shape test checks for what the reader makes.
    Rect r = Rect::null();
    for (const SubPath& s : subs(item))
        for (const PathNode& n : s.nodes)
            r = r.united(n.p);
    return r;
}

// The tolerance covers rounding in scales such as 72 / 25.4, and the item's name tells apart
// failures of calls in the same test.
void expectBox(const Item& item, double x, double y, double w, double h) {
    const Rect r = box(item);
    EXPECT_NEAR(r.minX(), x, 1e-9) << item.name.toStdString();
    EXPECT_NEAR(r.minY(), y, 1e-9) << item.name.toStdString();
    EXPECT_NEAR(r.width(), w, 1e-9) << item.name.toStdString();
    EXPECT_NEAR(r.height(), h, 1e-9) << item.name.toStdString();
}

TEST(SVGImport, RootViewBoxScalesUniformlyToTheSmallerSide) {
    // Points per millimetre, about 2.835. The view box could grow by 2 mm per unit across (200 /
    // 100) but only by 1 mm down (50 / 50), so the smaller factor is used for both sides.
    const double mm = 72 / 25.4;
    QList<Item> items = read("<svg viewBox='0 0 100 50' width='200mm' height='50mm'>"
                             "<rect x='0' y='0' width='100' height='50'/></svg>");
    ASSERT_EQ(items.size(), 1);
    expectBox(items[0], 0, 0, 100 * mm, 50 * mm); // sy wins, no centring

    // Without a width and height the scale stays 1, and only the view box's corner is moved to the
    // origin: (-10, 20) becomes (0, 0). The comma between the first two numbers is accepted.
    items = read("<svg viewBox='-10,20 100 50'><rect x='-10' y='20' width='5' height='5'/></svg>");
    ASSERT_EQ(items.size(), 1);
    expectBox(items[0], 0, 0, 5, 5);

    // A view box of three numbers, or of zero width, is ignored; so is a
    // percentage size.
    for (const char* root :
         {"<svg viewBox='0 0 100' width='10'>", "<svg viewBox='5 5 0 50' width='10'>",
          "<svg viewBox='5 5 10 10' width='50%' height='100%'>"}) {
        items = read(std::string(root) + "<rect x='5' y='5' width='10' height='10'/></svg>");
        ASSERT_EQ(items.size(), 1);
        // The percentage root still has a valid view box, so its corner (5, 5) moves to the
        // origin. In the other two roots the view box itself is dropped and the rect stays where
        // it was.
        if (std::string(root).find('%') != std::string::npos)
            expectBox(items[0], 0, 0, 10, 10);
        else
            expectBox(items[0], 5, 5, 10, 10);
    }
}

TEST(SVGImport, NestedSvgIsAPlainContainer) {
    const QList<Item> items =
        read("<svg viewBox='0 0 10 10' width='20' height='20'><svg viewBox='0 0 1 1' width='100' "
             "height='100' x='3' transform='translate(1 0)' fill='red'>"
             "<rect width='1' height='1'/></svg></svg>");
    ASSERT_EQ(items.size(), 1);
    // The root doubles (20 / 10). Of the inner svg only the transform and the fill count: the rect
    // moves by 1 and is then doubled, giving x = 2 and width 2. Had x='3' counted, it would start
    // at 8.
    expectBox(items[0], 2, 0, 2, 2);
    EXPECT_EQ(items[0].fill, (RGBA{1, 0, 0, 1}));
}

TEST(SVGImport, ShapesBecomePathItemsInDocumentCoordinates) {
    const QList<Item> items =
        readBody("<rect id='r1' x='1' y='2' width='10' height='20' rx='50%' ry='3'/>"
                 "<circle cx='5' cy='6' r='2'/><ellipse cx='5' cy='6' rx='3' ry='1'/>"
                 "<line x1='1' y1='1' x2='4' y2='5'/><polyline points='0,0 10,0 10,10 5'/>"
                 "<polygon points='0 0,10 0 10 10'/><path d='M0 0 L4 4 L0 4 Z'/>"
                 "<circle cx='7' cy='8'/><polygon points='10 10 20'/><path/><rect/>");
    // Eleven elements give nine items. The path without data is left out, and so is the polygon
    // '10 10 20', which holds just one whole point.
    ASSERT_EQ(items.size(), 9);
    const char* names[] = {"r1",      "Circle", "Ellipse", "Line", "Polyline",
                           "Polygon", "Path",   "Circle",  "Rect"};
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(items[k].name, names[k]);
    expectBox(items[0], 1, 2, 10, 20);
    EXPECT_EQ(subs(items[0])[0].nodes.size(), 8); // rounded by ry
    // A percentage radius cannot be read, so ry='3' serves for both directions. Eight nodes are
    // two for each rounded corner.
    EXPECT_EQ(subs(items[0]),
              applying(rectSubPaths(10, 20, 3), AffineTransform::translation(1, 2)));
    expectBox(items[1], 3, 4, 4, 4);
    expectBox(items[2], 2, 5, 6, 2);
    expectBox(items[3], 1, 1, 3, 4);
    EXPECT_FALSE(subs(items[4])[0].closed);
    EXPECT_EQ(subs(items[4])[0].nodes.size(), 3); // the last x without y is dropped
    EXPECT_TRUE(subs(items[5])[0].closed);
    EXPECT_EQ(subs(items[5])[0].nodes.size(), 3);
    expectBox(items[7], 7, 8, 0, 0); // a circle without a radius is still made
    // An empty path makes nothing; an empty rect is still a rect at the origin.
    expectBox(items[8], 0, 0, 0, 0);
    for (const Item& item : items) {
        EXPECT_TRUE(item.transform.isIdentity());
        // The rounding lives in the nodes and the position in the coordinates, so neither may be
        // left in the item's own fields, where it would take effect a second time.
        EXPECT_EQ(item.cornerRadius, std::nullopt);
        EXPECT_FALSE(item.hidden || item.locked);
    }
}

// The rule needs two things at once: no closed sub-path and no stroke given. Even an explicit red
// fill on the line gives way to it, while a blue stroke on the open path switches it off and the
// default black fill returns.
TEST(SVGImport, OpenOutlinesGetABlackStrokeInsteadOfAFill) {
    const QList<Item> items =
        readBody("<line x2='5' y2='5' fill='red'/><path d='M0 0 L5 5' stroke='blue'/>"
                 "<path d='M0 0 L5 5 L0 5 Z'/><path d='M0 0 L5 5 M1 1 L2 2 Z' fill='red'/>");
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0].fill, std::nullopt);
    EXPECT_EQ(items[0].stroke, (RGBA{0, 0, 0, 1}));
    EXPECT_EQ(items[1].fill, (RGBA{0, 0, 0, 1})); // a stroke is set: the table holds
    EXPECT_EQ(items[1].stroke, (RGBA{0, 0, 1, 1}));
    EXPECT_EQ(items[2].fill, (RGBA{0, 0, 0, 1}));
    EXPECT_EQ(items[2].stroke, std::nullopt);
    EXPECT_EQ(items[3].fill, (RGBA{1, 0, 0, 1})); // one closed sub-path is enough
}

TEST(SVGImport, StrokeWidthFollowsTheMeanAxisScale) {
    const QList<Item> items = readBody(
        "<g transform='scale(2)'><rect width='1' height='1' stroke='red' stroke-width='3'/></g>"
        "<rect width='1' height='1' stroke='red' stroke-width='3' transform='scale(2 4)'/>"
        "<rect width='1' height='1' stroke='red' stroke-width='2' transform='rotate(33) "
        "scale(5)'/>");
    ASSERT_EQ(items.size(), 3);
    EXPECT_DOUBLE_EQ(items[0].strokeWidth, 6);
    // The plain mean of the axis scales: (2 + 4) / 2 = 3, times the width 3, gives 9. A geometric
    // mean would give about 8.49.
    EXPECT_DOUBLE_EQ(items[1].strokeWidth, 9);
    // Rotation leaves the axis lengths at 5, so the width is 2 × 5 = 10 up to the rounding of sine
    // and cosine.
    EXPECT_NEAR(items[2].strokeWidth, 10, 1e-12);
}

// The root's transform is applied last, outside the view box; inside it, the shift of 100 would be
// doubled to 200. The transform in the style attribute is not read: with its factor 9 in place of
// 3 the box would be 18 wide, not 6.
TEST(SVGImport, TransformsComposeWithTheViewBox) {
    const QList<Item> items =
        read("<svg viewBox='10 10 20 20' width='40' height='40' transform='translate(100 0)'>"
             "<g transform='translate(10 10)'><rect x='0' y='0' width='1' height='1' "
             "transform='scale(3)' style='transform: scale(9)'/></g></svg>");
    ASSERT_EQ(items.size(), 1);
    // rect (0,0)-(3,3) → +10 → −10 → ×2 → +100
    expectBox(items[0], 100, 0, 6, 6);
}

TEST(SVGImport, GroupsWrapTwoOrMoreProducedItems) {
    QList<Item> items =
        readBody("<g id='Leaf'><path id='a' d='M0 0h1v1z'/><path d='M0 0h2v2z'/></g>"
                 "<g id='Single'><path d='M0 0h1v1z'/></g><g/>"
                 "<g><g><rect width='1' height='1'/><rect width='2' height='2'/></g></g>"
                 "<g opacity='0.5' fill='red'><rect width='1' height='1'/>"
                 "<rect width='1' height='1'/></g>");
    // Five top-level groups give four items, because the empty one leaves nothing behind. The id
    // 'Single' is lost together with its wrapper.
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0].name, "Leaf");
    ASSERT_TRUE(items[0].kind.isGroup());
    EXPECT_EQ(items[0].kind.asGroup()->size(), 2);
    EXPECT_EQ(items[0].kind.asGroup()->at(0).name, "a");
    EXPECT_EQ(items[1].name, "Path");  // a single item keeps its own name
    EXPECT_EQ(items[2].name, "Group"); // the outer g holds only the inner group
    EXPECT_EQ(items[2].kind.asGroup()->size(), 2);
    const Item& g = items[3];
    // The group itself stays neutral because its children already carry its style. Keeping the
    // opacity on both would show the shapes at 0.5 × 0.5 = 0.25.
    EXPECT_EQ(g.fill, std::nullopt);
    EXPECT_EQ(g.stroke, std::nullopt);
    EXPECT_EQ(g.strokeWidth, 1);
    EXPECT_EQ(g.opacity, 1);
    EXPECT_TRUE(g.transform.isIdentity());
    for (const Item& kid : *g.kind.asGroup()) {
        EXPECT_EQ(kid.opacity, 0.5); // the group's opacity went to its children
        EXPECT_EQ(kid.fill, (RGBA{1, 0, 0, 1}));
    }
}

// Content of definitions, masks, markers and metadata is passed over at whatever depth it sits,
// and use and image elements are not followed. A switch is no such container: its rect is the one
// item left, and its class shows that rules from the skipped part were collected.
TEST(SVGImport, SkippedElementsProduceNothingHoweverDeep) {
    const QList<Item> items = readBody(
        "<defs><g><rect id='d' width='1' height='1'/><style>.k{fill:blue}</style></g></defs>"
        "<clipPath><circle r='1'/></clipPath><mask><rect width='1' height='1'/></mask>"
        "<symbol><rect width='1' height='1'/></symbol><marker><path d='M0 0h1v1z'/></marker>"
        "<pattern><rect width='1' height='1'/></pattern><linearGradient><stop/></linearGradient>"
        "<radialGradient/><metadata><rect width='1' height='1'/></metadata><title>t</title>"
        "<desc><text>d</text></desc><use href='#d'/><image href='file:///etc/passwd'/>"
        "<switch><rect class='k' width='1' height='1'/></switch>");
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].fill, (RGBA{0, 0, 1, 1})); // the style sheet inside defs still counts
}

TEST(SVGImport, FlowedTextRegionsDrawNothing) {
    // A flowed text's region rectangle is its frame, not a shape; the shape
    // beside it still comes in.
    const QList<Item> items = readBody(
        "<flowRoot xml:space='preserve'><flowRegion><rect width='100' height='50'/></flowRegion>"
        "<flowRegionExclude><rect width='10' height='10'/></flowRegionExclude>"
        "<flowPara>Hello</flowPara></flowRoot><circle cx='5' cy='5' r='2'/>");
    // The paragraph's text makes no item either, so the circle stands alone.
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].name, "Circle");
}

TEST(SVGImport, ViewBoxNumbersSeparatedBySignsOrPoints) {
    // The four numbers are -10, -20, 100.5 and .5: a sign or a second decimal point starts a new
    // number. Both sides then scale by 2 (201 / 100.5 and 1 / 0.5).
    const QList<Item> items = read("<svg viewBox='-10-20 100.5.5' width='201' height='1'>"
                                   "<rect x='-10' y='-20' width='100.5' height='0.5'/></svg>");
    ASSERT_EQ(items.size(), 1);
    expectBox(items[0], 0, 0, 201, 1);
}

// Elements are matched by local name alone. The Defs in the foreign namespace 'u' therefore still
// hides its rect, and RECT still gets the default name "Rect".
TEST(SVGImport, ElementNamesIgnoreCaseAndPrefixes) {
    const QList<Item> items =
        read("<svg:svg xmlns:svg='http://www.w3.org/2000/svg'><svg:RECT width='1' height='2'/>"
             "<x:Defs xmlns:x='u'><rect width='1' height='1'/></x:Defs>"
             "<svg:G><svg:circle r='1'/><svg:Circle r='2'/></svg:G></svg:svg>");
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].name, "Rect");
    EXPECT_TRUE(items[1].kind.isGroup());
}

// A syntax error differs from a refusal: run() returns false and sets an error text in both cases,
// but here refused() stays false and the items made so far are kept. The refusal tests below
// expect an empty list.
TEST(SVGImport, MalformedXmlKeepsWhatWasRead) {
    SVGImport reader;
    EXPECT_FALSE(reader.run("<svg><rect width='1' height='1'/><g><circle r='2'/><circle r='3'/>"
                            "<rect width='1' height='1'></svg>"));
    EXPECT_FALSE(reader.errorString().isEmpty());
    EXPECT_FALSE(reader.refused());
    // The open g is never turned into a group; the unclosed rect was made
    // at its start tag.
    ASSERT_EQ(reader.items().size(), 4);
    EXPECT_EQ(reader.items()[2].name, "Circle");
    EXPECT_TRUE(SVGImport::read("").isEmpty());
    EXPECT_TRUE(SVGImport::read("not xml at all").isEmpty());
    EXPECT_EQ(SVGImport::read("<svg><rect width='1' height='1'/><rect/>").size(), 2); // truncated
}

// The handlers are called directly, since an XML parser would stop at an unmatched end tag before
// passing it on. Surplus end tags, before the first element and after the last, must neither undo
// the root's state nor lose the finished rect.
TEST(SVGImport, StrayEndTagsChangeNothing) {
    SVGImport reader;
    reader.endElement(u"g");
    reader.endElement(u"svg");
    reader.startElement(u"rect", {{"width", "2"}, {"height", "2"}});
    reader.endElement(u"rect");
    reader.endElement(u"g");
    ASSERT_EQ(reader.items().size(), 1);
    EXPECT_EQ(reader.items()[0].name, "Rect");
}

TEST(SVGImport, NumbersTooLargeForADoubleLeaveTheShapeOut) {
    // The scaled width would be 1e200 × 1e200 = 1e400 and the scaled stroke 1e300 × 1e10 = 1e310,
    // both past the largest double of about 1.8e308. Two of the three rects remain, and neither
    // may carry an infinite stroke width.
    const QList<Item> items =
        readBody("<g transform='scale(1e200)'><rect width='1e200' height='1'/></g>"
                 "<rect width='1' height='1' stroke='red' stroke-width='1e300' "
                 "transform='scale(1e10)'/><rect width='2' height='2'/>");
    ASSERT_EQ(items.size(), 2);
    for (const Item& item : items)
        EXPECT_TRUE(std::isfinite(item.strokeWidth));
    EXPECT_EQ(items[1].name, "Rect");
}

// ---- Outside input

TEST(SVGImport, EntityBombsAreRefusedBeforeExpanding) {
    std::string laughs = "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY a 'lol'>";
    // Each entity from b to j holds ten references to the one before it. Nine levels over the
    // three letters of 'lol' make 3 × 10^9 characters for a single &j;.
    for (char c = 'b'; c <= 'j'; ++c) {
        laughs += std::string("<!ENTITY ") + c + " '";
        for (int k = 0; k < 10; ++k)
            laughs += std::string("&") + char(c - 1) + ";";
        laughs += "'>";
    }
    laughs += "]><svg><rect width='1' height='1'/><text>&j;</text><rect id='&j;'/></svg>";
    // Many references to one modest entity.
    std::string wide = "<!DOCTYPE svg [<!ENTITY w '" + std::string(1000, 'x') + "'>]><svg><text>";
    // There is no nesting here, so a limit on depth alone would not catch it: 100,000 references
    // of three characters each stand for 100 million characters.
    for (int k = 0; k < 100000; ++k)
        wide += "&w;";
    wide += "</text></svg>";
    for (const std::string& doc : {laughs, wide}) {
        SVGImport reader;
        EXPECT_FALSE(reader.run(QByteArray::fromStdString(doc)));
        // The rect in the first document comes before any reference and is still not returned,
        // because a refused document gives no items at all.
        EXPECT_TRUE(reader.items().isEmpty());
        EXPECT_TRUE(reader.refused());
    }
}

// The counterpart to the refusals above: entities of modest size must keep working, both in the
// namespace declaration and in an attribute, where '&red;' becomes #ff0000.
TEST(SVGImport, ShortInternalEntitiesAreExpanded) {
    const QList<Item> items =
        read("<?xml version='1.0'?><!DOCTYPE svg PUBLIC '-//W3C//DTD SVG 1.1//EN' "
             "'http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd' [<!ENTITY ns_svg "
             "'http://www.w3.org/2000/svg'><!ENTITY red '#ff0000'>]>"
             "<svg xmlns='&ns_svg;'><rect width='1' height='1' fill='&red;'/></svg>");
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].fill, (RGBA{1, 0, 0, 1}));
}

TEST(SVGImport, ExternalEntitiesAreNeverRead) {
    QTemporaryFile secret;
    ASSERT_TRUE(secret.open());
    secret.write("SECRET");
    // The text has to be in the file before the read. With an unflushed, empty file the test would
    // pass whether or not the entity was followed.
    secret.flush();
    const std::string url = QUrl::fromLocalFile(secret.fileName()).toString().toStdString();
    const QList<Item> items = read("<!DOCTYPE svg [<!ENTITY ext SYSTEM '" + url +
                                   "'>]><svg>"
                                   "<rect width='1' height='1' id='x&ext;y'/><text>&ext;</text>"
                                   "<rect width='2' height='2'/></svg>");
    // An expanded entity would show up in the id as 'xSECRETy'. The number of items is left open,
    // because XML forbids external entities in attribute values and a parser may stop there.
    for (const Item& item : items)
        EXPECT_FALSE(item.name.contains("SECRET"));
}

TEST(SVGImport, DeepNestingEndsTheRead) {
    std::string doc = "<svg><rect width='1' height='1'/>";
    // None of these groups is ever closed. Depth therefore has to be checked as elements open, not
    // once the document is complete.
    for (int k = 0; k < 100000; ++k)
        doc += "<g>";
    doc += "<rect width='1' height='1'/>";
    SVGImport reader;
    EXPECT_FALSE(reader.run(QByteArray::fromStdString(doc)));
    // Refused whole: the shape before the deep part is not kept either.
    EXPECT_TRUE(reader.refused());
    EXPECT_EQ(reader.errorString(), "it nests elements more than 512 deep");
    EXPECT_TRUE(reader.items().isEmpty());

    std::string ok = "<svg>";
    // The svg and the rect take two levels, so the document is exactly maxDepth elements deep:
    // with a limit of 512 that is 510 groups. This is the deepest document that must still be
    // read.
    for (int k = 0; k < SVGImport::maxDepth - 2; ++k)
        ok += "<g>";
    ok += "<rect width='1' height='1'/>";
    for (int k = 0; k < SVGImport::maxDepth - 2; ++k)
        ok += "</g>";
    EXPECT_EQ(read(ok + "</svg>").size(), 1);
}

TEST(SVGImport, TagsWithTooManyAttributesAreRefusedBeforeParsing) {
    // Builds a rect with the given number of attributes, at least two: width and height come first
    // and a2, a3 and so on fill up the rest. tag(5) ends at a4.
    auto tag = [](int attributes) {
        std::string s = "<rect width='1' height='1'";
        for (int k = 2; k < attributes; ++k)
            s += " a" + std::to_string(k) + "='x=y'";
        return s + "/>";
    };
    // Quoted "=" signs, comments and CDATA do not count.
    const std::string fine = "<svg><!-- a=b c=d --><style><![CDATA[.a{x:1} " +
                             std::string(500, '=') + "]]></style>" + tag(SVGImport::maxAttributes) +
                             "</svg>";
    // A tag with exactly maxAttributes passes; the limit itself is still allowed.
    EXPECT_EQ(read(fine).size(), 1);
    SVGImport reader;
    EXPECT_FALSE(reader.run(QByteArray::fromStdString("<svg>" + tag(SVGImport::maxAttributes) +
                                                      tag(100000) + "</svg>")));
    // The first rect is within the limit and would have made an item. The empty list shows that
    // the tags were checked before any element was handled.
    EXPECT_TRUE(reader.items().isEmpty());
    EXPECT_FALSE(reader.errorString().isEmpty());
}

TEST(SVGImport, OversizedInputIsRefused) {
    // Refused by its size before a byte is read, so the pages are never
    // touched.
    const std::unique_ptr<char[]> memory(new char[SVGImport::maxInputBytes + 1]);
    // Five bytes are written and the rest of the buffer stays uninitialised, which is fine only as
    // long as the size is checked before the content.
    std::memcpy(memory.get(), "<svg>", 5);
    // fromRawData() does not copy, so the buffer must outlive the array; being declared first, it
    // is destroyed last. One byte over maxInputBytes is the smallest size to be refused.
    const QByteArray big = QByteArray::fromRawData(memory.get(), SVGImport::maxInputBytes + 1);
    SVGImport reader;
    EXPECT_FALSE(reader.run(big));
    EXPECT_TRUE(reader.items().isEmpty());
    EXPECT_FALSE(reader.errorString().isEmpty());
}

} // namespace

namespace {

// A fixture that cannot be opened comes back as an empty array, so the caller has to check for
// that before reading it as SVG.
QByteArray fixture(const char* name) {
    QFile file(QStringLiteral(KESTROVA_FIXTURES_DIR "/svg/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(SVGImportFiles, ExportWithEntitiesAndClassRules) {
    const QByteArray bytes = fixture("exported-classes.svg");
    ASSERT_FALSE(bytes.isEmpty());
    SVGImport reader;
    EXPECT_TRUE(reader.run(bytes)) << reader.errorString().toStdString();
    const QList<Item>& items = reader.items();
    ASSERT_EQ(items.size(), 1); // the hidden notes layer makes nothing
    EXPECT_EQ(items[0].name, "Artwork");
    const QList<Item>& art = *items[0].kind.asGroup();
    ASSERT_EQ(art.size(), 3);
    // Colours are compared as hex text, which sets aside the rounding in components stored as
    // fractions.
    EXPECT_EQ(art[0].fill->hex(), "#ED008C");
    expectBox(art[0], 10, 10, 80, 80); // view box 400 × 200 into 200 × 100
    // A shape with a stroke and no fill: the missing fill must come through as absent, not as the
    // default black.
    EXPECT_EQ(art[1].fill, std::nullopt);
    EXPECT_EQ(art[1].stroke->hex(), "#231F20");
    EXPECT_DOUBLE_EQ(art[1].strokeWidth, 2);
    EXPECT_EQ(art[2].fill->hex(), "#FFFFFF");
    EXPECT_TRUE(subs(art[2])[0].closed);
}

} // namespace
