// The SVG writer's text: document size and units, placement, element and
// attribute form, ids, the plain and the print-and-cut forms, text as
// outlines, bad input and locale-free numbers.

#include "io/svg/SVGWriter.h"

#include "ExportFixtures.h"
#include "io/Export.h"
#include "model/SVGPath.h"
#include "platform/Numbers.h"
#include "support/FileHelpers.h"

#include <QLocale>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <locale>

namespace kestrova {
namespace {

using namespace exportfixtures;

// What the writer returns when there is nothing to show and no frame: no XML declaration, no size
// and no final newline.
const QString emptySVG = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\"/>");

// The value of `attribute` in the first path element whose id is `id`.
QString attributeOf(const QString& svg, const QString& id, const QString& attribute) {
    // Relies on the writer's form: one element to a line, with the id first. The closing quote in
    // the prefix keeps Star from matching Star_2, and the space before the attribute name keeps d
    // from matching id, or opacity from matching fill-opacity. The two marker strings tell an
    // attribute that was left out from an element that was not written. Groups are not searched.
    for (const QString& line : elements(svg)) {
        if (!line.startsWith(QStringLiteral("<path id=\"%1\"").arg(id))) continue;
        const QRegularExpression re(QStringLiteral(" %1=\"([^\"]*)\"").arg(attribute));
        const QRegularExpressionMatch m = re.match(line);
        return m.hasMatch() ? m.captured(1) : QStringLiteral("<absent>");
    }
    return QStringLiteral("<no element>");
}

// The attribute names of the first path element whose id is `id`, in order.
QStringList attributeNames(const QString& svg, const QString& id) {
    // Finds the line as attributeOf does. A missing element gives an empty list, which differs
    // from each list the tests expect.
    for (const QString& line : elements(svg)) {
        if (!line.startsWith(QStringLiteral("<path id=\"%1\"").arg(id))) continue;
        QStringList names;
        const QRegularExpression re(QStringLiteral(" ([a-z-]+)=\""));
        for (auto it = re.globalMatch(line); it.hasNext();)
            names.append(it.next().captured(1));
        return names;
    }
    return {};
}

// Each element line cut after its first attribute: the document's outline.
QStringList tags(const QStringList& lines) {
    QStringList out;
    // The cut falls at the second space, so a path keeps its tag and id but loses its data. Lines
    // with fewer than two spaces, such as a closing tag or a group with only an id, stay whole,
    // with their closing bracket.
    for (const QString& line : lines)
        out.append(line.section(u' ', 0, 1));
    return out;
}

// Bounds of the path data as written, so after the move to the page's origin and without the
// stroke's width.
Rect dBounds(const QString& svg, const QString& id) {
    return boundsOf(SVGPath::parse(attributeOf(svg, id, "d")));
}

// Geometry is shared between tests, so it is reset on both sides of each one. Tests with text
// create a RobotoStore in their body, which is gone again before TearDown runs.
class SVGWriterTest : public ::testing::Test {
protected:
    void SetUp() override { Geometry::resetShared(); }
    void TearDown() override { Geometry::resetShared(); }
};

// Four ways to have nothing to show: no items, a hidden item, a transform that is not finite, and
// an empty group. A group without visible members is still written when something else in the
// document shows, as GroupsNestWithIndentationAndOpacity expects.
TEST_F(SVGWriterTest, NothingToShowGivesALoneEmptySvgElement) {
    Item hidden = rect(0, 0, 10, 10);
    hidden.hidden = true;
    Item broken = rect(0, 0, 10, 10);
    broken.transform = AffineTransform::translation(INFINITY, 0);
    for (const QList<Item>& items :
         {QList<Item>{}, QList<Item>{hidden}, QList<Item>{broken}, QList<Item>{group({})}})
        EXPECT_EQ(Export::svg(items, Unit::mm), emptySVG);
}

// The frame alone is enough for a full document: 612 / 72 = 8.5 and 792 / 72 = 11 inches. The
// second call has its frame at (100, 50) and must give the same text, since the view box starts at
// 0 0 wherever the frame lies.
TEST_F(SVGWriterTest, AFrameWithoutItemsIsAWholeDocumentOfItsSize) {
    // Points are written in inches; the view box stays in points.
    const QString expected =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8.5in\" height=\"11in\" "
                       "viewBox=\"0 0 612 792\">\n"
                       "</svg>\n");
    EXPECT_EQ(Export::svg({}, Unit::pt, Rect(0, 0, 612, 792)), expected);
    EXPECT_EQ(Export::svg({}, Unit::inch, Rect(100, 50, 612, 792)), expected);
}

// The items span (10, 20) to (60, 80), so the page is 50 × 60 and everything moves by (-10, -20):
// the second rectangle goes from (50, 70) to (40, 50). The move is made in the path data itself.
// An item without a name gets the id layer_.
TEST_F(SVGWriterTest, RealSizeInTheUnitAndArtMovedToTheOrigin) {
    const QList<Item> items{rect(10, 20, 30, 40, RGBA{1, 0, 0, 1}),
                            named(rect(50, 70, 10, 10), "b")};
    const QString mm = Export::svg(items, Unit::mm);
    // 50 × 60 points: 17.6389 × 21.1667 mm.
    EXPECT_EQ(rootAttribute(mm, "width"), "17.6389mm");
    EXPECT_EQ(rootAttribute(mm, "height"), "21.1667mm");
    EXPECT_EQ(rootAttribute(mm, "viewBox"), "0 0 50 60");
    EXPECT_EQ(dBounds(mm, "layer_"), Rect(0, 0, 30, 40));
    EXPECT_EQ(dBounds(mm, "b"), Rect(40, 50, 10, 10));
    EXPECT_EQ(attributeOf(mm, "layer_", "fill"), "#FF0000");
    EXPECT_FALSE(mm.contains(u'\r'));
    EXPECT_TRUE(mm.endsWith(QStringLiteral("</svg>\n")));

    // A frame sets size and origin; nothing is clipped to it.
    const QString framed = Export::svg(items, Unit::inch, Rect(20, 30, 36, 18));
    // 36 / 72 = 0.5 and 18 / 72 = 0.25 inches. The frame's origin replaces that of the items, so b
    // lies at (50 - 20, 70 - 30) = (30, 40). That is wholly below a page 18 points high, and it is
    // still written at full size.
    EXPECT_EQ(rootAttribute(framed, "width"), "0.5in");
    EXPECT_EQ(rootAttribute(framed, "height"), "0.25in");
    EXPECT_EQ(dBounds(framed, "b"), Rect(30, 40, 10, 10));
}

// The page covers the strokes as drawn: viewers clip the drawing to it.
TEST_F(SVGWriterTest, ThePageCoversStrokesAsDrawn) {
    // Each sample carries the size it has when drawn, stroke included. The size is checked twice,
    // in points from the view box and in inches times 72 from the root's width and height, because
    // the two must agree for the drawing to keep its real size.
    for (const StrokedArt& art : strokedArt()) {
        SCOPED_TRACE(art.what);
        const QString svg = Export::svg({art.item}, Unit::inch);
        const QStringList box = rootAttribute(svg, "viewBox").split(u' ');
        ASSERT_EQ(box.size(), 4);
        EXPECT_NEAR(box[2].toDouble(), art.width, 0.01);
        EXPECT_NEAR(box[3].toDouble(), art.height, 0.01);
        EXPECT_NEAR(rootAttribute(svg, "width").chopped(2).toDouble() * 72, art.width, 0.01);
        EXPECT_NEAR(rootAttribute(svg, "height").chopped(2).toDouble() * 72, art.height, 0.01);
    }
}

// A lone node draws nothing: the page is the rectangle's, not stretched to
// where the node lies.
TEST_F(SVGWriterTest, ContoursThatDrawNothingDoNotStretchThePage) {
    // If the lone node counted, the page would be millions of points wide. The rectangle at (10,
    // 20) alone decides both the size and the origin.
    const QString svg =
        Export::svg({rect(10, 20, 30, 40), pathItem("M 8500000 -3000000")}, Unit::inch);
    EXPECT_EQ(rootAttribute(svg, "viewBox"), "0 0 30 40");
}

// Every optional attribute is provoked here: translucent paints, the even-odd rule and a stroke.
// Neither a transform nor an opacity is in the list, because the transform goes into the path data
// and the stroke width, and the opacity into the two paints.
TEST_F(SVGWriterTest, PathAttributesComeInTheirOrder) {
    Item item = named(pathItem("M0 0 H100 V100 H0 Z M30 30 H70 V70 H30 Z"), "Star");
    item.fill = RGBA{1, 0.5, 0, 0.5};
    item.evenOdd = true;
    item.stroke = RGBA{0, 0, 0, 0.3};
    item.strokeWidth = 2;
    item.transform = AffineTransform::scale(2, 3);
    item.opacity = 0.25;
    const QString svg = Export::svg({item}, Unit::mm);
    EXPECT_EQ(attributeNames(svg, "Star"),
              QStringList({"id", "d", "fill", "fill-opacity", "fill-rule", "stroke",
                           "stroke-opacity", "stroke-width", "stroke-miterlimit"}));
    // 0.5 × 255 = 127.5, which is rounded up to 128, or 80 in hexadecimal.
    EXPECT_EQ(attributeOf(svg, "Star", "fill"), "#FF8000");
    EXPECT_EQ(attributeOf(svg, "Star", "stroke"), "#000000");
    EXPECT_EQ(attributeOf(svg, "Star", "stroke-width"), "5"); // 2 × mean scale 2.5
    // Corners are mitred as far as they are drawn, not as far as the
    // readers' default limit of 4.
    EXPECT_EQ(attributeOf(svg, "Star", "stroke-miterlimit"), "10");

    Item plain = named(rect(0, 0, 10, 10), "Plain");
    plain.fill.reset();
    plain.stroke = RGBA{0, 0, 1, 1};
    plain.strokeWidth = 0; // a zero-width stroke is not written
    // An SVG path without a fill attribute is painted black, so a missing fill has to be written
    // as none. The stroke's other attributes go together with the stroke.
    EXPECT_EQ(attributeNames(Export::svg({plain}, Unit::mm), "Plain"),
              QStringList({"id", "d", "fill"}));
    EXPECT_EQ(attributeOf(Export::svg({plain}, Unit::mm), "Plain", "fill"), "none");
}

// The fill and the stroke are drawn one over the other, each at the item's
// opacity: each paint's opacity is its colour's alpha times the item's, and
// the element itself has none (that would blend fill and stroke as one).
TEST_F(SVGWriterTest, OpacityGoesIntoTheFillAndTheStroke) {
    struct Case {
        double fillAlpha;
        std::optional<double> strokeAlpha;
        double opacity;
        const char *fillOpacity, *strokeOpacity;
    };
    // The products, in order: 1 × 0.5, 0.4 × 1, then 0.5 × 0.25 = 0.125 with 0.3 × 0.25 = 0.075,
    // then 0.5 × 0.5. A product of 1 is the reader's default and is left out, and an item without
    // a stroke has no stroke opacity at all.
    const Case cases[] = {
        {1, 1, 0.5, "0.5", "0.5"},          {1, 0.4, 1, "<absent>", "0.4"},
        {0.5, 0.3, 0.25, "0.125", "0.075"}, {0.5, std::nullopt, 0.5, "0.25", "<absent>"},
        {1, 1, 1, "<absent>", "<absent>"},
    };
    for (const Case& c : cases) {
        Item item = named(rect(0, 0, 60, 40, RGBA{1, 0.5, 0, c.fillAlpha}), "Item");
        if (c.strokeAlpha) item.stroke = RGBA{0, 0, 1, *c.strokeAlpha};
        item.strokeWidth = 12;
        item.opacity = c.opacity;
        const QString svg = Export::svg({item}, Unit::mm);
        SCOPED_TRACE(svg.toStdString());
        EXPECT_EQ(attributeOf(svg, "Item", "fill-opacity"), c.fillOpacity);
        EXPECT_EQ(attributeOf(svg, "Item", "stroke-opacity"), c.strokeOpacity);
        EXPECT_EQ(attributeOf(svg, "Item", "opacity"), "<absent>");
    }
}

// Ids are handed out in document order, and the first to ask for a name keeps it. The second Star
// takes Star_2, so the item really named Star_2 becomes Star_2_2.
TEST_F(SVGWriterTest, IdsAreMadeUniqueFromNames) {
    const QList<Item> items{
        named(rect(0, 0, 1, 1), "Star"),    named(rect(0, 0, 1, 1), "Star"),
        named(rect(0, 0, 1, 1), "1 Star"),  named(rect(0, 0, 1, 1), ""),
        named(rect(0, 0, 1, 1), ""),        named(rect(0, 0, 1, 1), "Star_2"),
        named(rect(0, 0, 1, 1), "Café ★<"), named(rect(0, 0, 1, 1), "٣ Arabic digit"),
    };
    QStringList ids;
    const QRegularExpression re(QStringLiteral(" id=\"([^\"]*)\""));
    const QString svg = Export::svg(items, Unit::mm);
    for (auto it = re.globalMatch(svg); it.hasNext();)
        ids.append(it.next().captured(1));
    // A name that is empty or starts with a digit gets layer_ in front, and the Arabic digit
    // counts as one. Letters outside ASCII stay, so é is kept, while the space, the star and the
    // angle bracket each become an underscore.
    EXPECT_EQ(ids, QStringList({"Star", "Star_2", "layer_1_Star", "layer_", "layer__2", "Star_2_2",
                                "Café___", "layer_٣_Arabic_digit"}));
}

TEST_F(SVGWriterTest, GroupsNestWithIndentationAndOpacity) {
    Item hiddenChild = named(rect(0, 0, 5, 5), "hidden");
    hiddenChild.hidden = true;
    Item inner = group({hiddenChild}, "Inner");
    Item outer = group({named(rect(0, 0, 5, 5), "a"), inner}, "Outer");
    outer.opacity = 0.5;
    const QList<Item> items{outer, named(solidPicture(Qt::red, 5, 5), "Picture")};
    const QStringList lines = Export::svg(items, Unit::mm).split(u'\n');
    ASSERT_GE(lines.size(), 8);
    // A group keeps its opacity on its own element, unlike a path: its members are blended as one
    // picture, so the value cannot be passed down to their paints.
    EXPECT_EQ(lines[2], "  <g id=\"Outer\" opacity=\"0.5\">");
    EXPECT_TRUE(lines[3].startsWith("    <path id=\"a\" d=\""));
    EXPECT_EQ(lines[4], "    <g id=\"Inner\">"); // written although nothing in it shows
    EXPECT_EQ(lines[5], "    </g>");
    EXPECT_EQ(lines[6], "  </g>");
    EXPECT_EQ(lines[7], "</svg>"); // pictures are never written
}

TEST_F(SVGWriterTest, DieLinesThatOverlapNothingExportPlainly) {
    const Item art = rect(0, 0, 10, 10, RGBA{0, 0, 1, 1});
    const Item die = dieLineAround({rect(100, 0, 10, 10)});
    for (const QList<Item>& items : {QList<Item>{die, art}, QList<Item>{die}}) {
        const QString svg = Export::svg(items, Unit::mm);
        EXPECT_FALSE(svg.contains("id=\"Print\""));
        EXPECT_FALSE(svg.contains("id=\"Cut\""));
        EXPECT_EQ(attributeOf(svg, "Die_line", "fill"), "#FFFFFF");
        EXPECT_EQ(attributeOf(svg, "Die_line", "stroke"), "#ED008C");
        EXPECT_EQ(attributeOf(svg, "Die_line", "stroke-width"), "0.5");
    }
}

TEST_F(SVGWriterTest, PrintAndCutLayersAroundOverlappingArt) {
    Item art = named(rect(0, 0, 50, 30, RGBA{0, 0.5, 0, 0.4}), "Print");
    art.stroke = RGBA{0, 0, 0, 1};
    art.strokeWidth = 2;
    art.opacity = 0.5;
    const Item die = dieLineAround({art});
    const QString svg = Export::svg({die, art}, Unit::mm);
    const QStringList lines = elements(svg);
    // Declaration, root, the Print group with the white die, the art's fill, the art's stroke and
    // its end tag, then the Cut group with the die's outline and its end tag, and the root's end
    // tag: eleven lines. The indices below count on this order.
    ASSERT_EQ(lines.size(), 11) << svg.toStdString();
    EXPECT_EQ(lines[2], "<g id=\"Print\">");
    EXPECT_TRUE(lines[3].startsWith("<path id=\"Die_line\" d=\""));
    EXPECT_TRUE(lines[3].endsWith("fill=\"#FFFFFF\" fill-rule=\"evenodd\"/>"))
        << lines[3].toStdString();
    // The art's fill and its stroke as a filled outline, each at the
    // item's opacity as they are drawn. An item named "Print" keeps that id.
    EXPECT_EQ(attributeNames(svg, "Print"), QStringList({"id", "d", "fill", "fill-opacity"}));
    // The fill's alpha times the item's opacity, 0.4 × 0.5 = 0.2. The opaque stroke gives 1 × 0.5
    // = 0.5 below.
    EXPECT_EQ(attributeOf(svg, "Print", "fill-opacity"), "0.2");
    EXPECT_EQ(attributeNames(svg, "Print_stroke"),
              QStringList({"id", "d", "fill", "fill-opacity", "fill-rule"}));
    EXPECT_EQ(attributeOf(svg, "Print_stroke", "fill"), "#000000");
    EXPECT_EQ(attributeOf(svg, "Print_stroke", "fill-opacity"), "0.5");
    const Rect outline = dBounds(svg, "Print_stroke");
    const Rect bounds = Export::paintBounds({die, art});
    // Half of the 2-point stroke lies outside the 50 × 30 rectangle, so its outline spans -1 to 51
    // and -1 to 31. The page begins at the corner of the die's painted bounds, hence the offset.
    EXPECT_TRUE(near(outline, Rect(-1, -1, 52, 32).offsetBy(-bounds.minX(), -bounds.minY()), 0.1));
    EXPECT_EQ(lines[6], "</g>");
    EXPECT_EQ(lines[7], "<g id=\"Cut\">");
    // The die is written once in each layer. Ids stay unique across both, so the second copy gets
    // _2.
    EXPECT_TRUE(lines[8].startsWith("<path id=\"Die_line_2\" d=\""));
    EXPECT_TRUE(lines[8].endsWith(
        "fill=\"none\" fill-rule=\"evenodd\" stroke=\"#ED008C\" stroke-width=\"1\" "
        "stroke-miterlimit=\"10\"/>"));
    EXPECT_EQ(lines[9], "</g>");
    EXPECT_EQ(lines[1].count("<svg"), 1);
}

// The die comes last in its group, above the art, yet in the Print layer its white shape must lie
// below everything it backs. It is taken out of the group and written first, and written again in
// the Cut layer. The group stays in Print with the art that remains.
TEST_F(SVGWriterTest, ADieInsideAnArtGroupLeavesTheGroupForBothLayers) {
    const Item a = named(rect(0, 0, 40, 40), "a");
    const Item die = dieLineAround({a});
    const QStringList lines = elements(Export::svg({group({a, die}, "Sticker")}, Unit::mm));
    EXPECT_EQ(tags(lines),
              QStringList({"<?xml version=\"1.0\"", "<svg xmlns=\"http://www.w3.org/2000/svg\"",
                           "<g id=\"Print\">", "<path id=\"Die_line\"", "<g id=\"Sticker\">",
                           "<path id=\"a\"", "</g>", "</g>", "<g id=\"Cut\">",
                           "<path id=\"Die_line_2\"", "</g>", "</svg>"}));
}

// A picture is never written to the SVG, but it still counts as art under the die. The Print layer
// then holds the white backing alone, which gives nine lines.
TEST_F(SVGWriterTest, ADieOverAPictureAloneStillSplitsTheLayers) {
    const Item picture = solidPicture(Qt::red, 40, 40);
    const Item die = dieLineAround({rect(0, 0, 40, 40)});
    const QStringList lines = elements(Export::svg({die, picture}, Unit::mm));
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines[2], "<g id=\"Print\">");
    EXPECT_TRUE(lines[3].startsWith("<path id=\"Die_line\""));
    EXPECT_EQ(lines[4], "</g>");
    EXPECT_EQ(lines[5], "<g id=\"Cut\">");
}

// The members are plain rectangles, so only names mark this as a die. The whole group is treated
// as one: each member is filled white in Print and outlined in magenta in Cut, whatever its own
// name. The leading space of the group's name becomes an underscore in the id.
TEST_F(SVGWriterTest, ADieGroupIsPaintedWholeInBothLayers) {
    Item innerDie = named(rect(0, 0, 20, 20), "die");
    const Item dieGroup = group({named(rect(-5, -5, 60, 60), "outer"), innerDie}, " Cut line");
    const Item art = named(rect(0, 0, 50, 50), "art");
    const QStringList lines = elements(Export::svg({dieGroup, art}, Unit::mm));
    EXPECT_EQ(tags(lines),
              QStringList({"<?xml version=\"1.0\"", "<svg xmlns=\"http://www.w3.org/2000/svg\"",
                           "<g id=\"Print\">", "<g id=\"_Cut_line\">", "<path id=\"outer\"",
                           "<path id=\"die\"", "</g>", "<path id=\"art\"", "</g>", "<g id=\"Cut\">",
                           "<g id=\"_Cut_line_2\">", "<path id=\"outer_2\"", "<path id=\"die_2\"",
                           "</g>", "</g>", "</svg>"}));
    EXPECT_TRUE(lines[4].endsWith("fill=\"#FFFFFF\"/>"));
    EXPECT_TRUE(lines[11].endsWith(
        "fill=\"none\" stroke=\"#ED008C\" stroke-width=\"1\" stroke-miterlimit=\"10\"/>"));
}

TEST_F(SVGWriterTest, ItemsWithNonFiniteGeometryAreLeftOut) {
    Item nanNodes = named(pathItem("M0 0 L10 0 L10 10 Z"), "broken");
    // The item gives out its contours read-only, so the broken node is set in a copy and a new
    // kind is built from it.
    QList<SubPath> subs = *nanNodes.kind.asPath();
    subs[0].nodes[1].p.x = std::nan("");
    nanNodes.kind = Kind::path(subs);
    Item badTransform = named(rect(0, 0, 10, 10), "bad");
    badTransform.transform.a = INFINITY;
    const QString svg =
        Export::svg({nanNodes, badTransform, named(rect(5, 5, 10, 10), "ok")}, Unit::inch);
    EXPECT_FALSE(svg.contains("broken"));
    EXPECT_FALSE(svg.contains("bad"));
    EXPECT_TRUE(svg.contains("id=\"ok\""));
    // These look through the whole document, page size included, so a bad number that leaked into
    // the view box would show too. Names in this test must not contain nan or inf themselves.
    EXPECT_FALSE(svg.contains("nan", Qt::CaseInsensitive));
    EXPECT_FALSE(svg.contains("inf", Qt::CaseInsensitive));
}

TEST_F(SVGWriterTest, TextIsWrittenAsItsGlyphOutlines) {
    RobotoStore fonts;
    const Item hello = named(text("Hello", 40, AffineTransform::translation(20, 30)), "Greeting");
    const QString svg = Export::svg({hello}, Unit::mm);
    EXPECT_FALSE(svg.contains("<text"));
    const QList<SubPath> glyphs = SVGPath::parse(attributeOf(svg, "Greeting", "d"));
    // The five letters have 1 + 2 + 1 + 1 + 2 = 7 contours, so the bound allows for one fewer.
    EXPECT_GE(glyphs.size(), 6); // H, e (2), l, l, o (2)
    const Rect world = Geometry::shared().worldBounds(hello);
    // The document is the text's box; the glyphs lie inside it.
    EXPECT_EQ(rootAttribute(svg, "viewBox"),
              QStringLiteral("0 0 %1 %2")
                  .arg(formatFixed(world.width(), 4), formatFixed(world.height(), 4)));
    const Rect inside = boundsOf(glyphs);
    EXPECT_GE(inside.minX(), -0.01);
    EXPECT_LE(inside.maxX(), world.width() + 0.01);
    // Guards against outlines that collapsed or lost letters, which would also lie inside the box.
    EXPECT_GT(inside.width(), world.width() * 0.8);
}

// Lines set closer than the glyphs are tall: the glyphs reach past the
// text's box, and the page covers them.
TEST_F(SVGWriterTest, ThePageCoversGlyphsPastTheTextsBox) {
    RobotoStore fonts;
    Item tight = named(text("Hello", 40, AffineTransform::translation(20, 30)), "Tight");
    TextSpec textSpec = *tight.kind.asText();
    textSpec.lineHeight = 0.3;
    tight.kind = Kind::text(textSpec);
    const Rect box = Geometry::shared().worldBounds(tight);
    const QString svg = Export::svg({tight}, Unit::pt);
    const Rect glyphs = dBounds(svg, "Tight");
    const QStringList page = rootAttribute(svg, "viewBox").split(u' ');
    ASSERT_EQ(page.size(), 4);
    EXPECT_GT(glyphs.height(), box.height() + 5);
    // The glyphs touch the top and the bottom of the page, so its height comes from them. Sideways
    // the text's box may reach further than the ink, so there they only have to fit.
    EXPECT_NEAR(glyphs.minY(), 0, 0.01);
    EXPECT_NEAR(glyphs.maxY(), page[3].toDouble(), 0.01);
    EXPECT_GE(glyphs.minX(), -0.01);
    EXPECT_LE(glyphs.maxX(), page[2].toDouble() + 0.01);
}

TEST_F(SVGWriterTest, TextInAFontThatIsNotLoadedStillExports) {
    RobotoStore fonts;
    Item missing = named(text("Hello", 40), "Missing");
    TextSpec textSpec = *missing.kind.asText();
    textSpec.family = "No Such Family";
    missing.kind = Kind::text(textSpec);
    // Confirms that the family really is missing. Otherwise the outlines found below would say
    // nothing about the fallback.
    EXPECT_FALSE(Geometry::shared().layout(textSpec)->loaded());
    const QString svg = Export::svg({missing}, Unit::mm);
    EXPECT_GE(SVGPath::parse(attributeOf(svg, "Missing", "d")).size(), 6); // fallback outlines
}

// A C++ locale facet that changes only the decimal point. Unlike a named locale, it does not
// depend on what is installed on the machine.
struct CommaDecimals : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST_F(SVGWriterTest, NumbersIgnoreACommaDecimalLocale) {
    Item item = rect(0.5, 0.25, 100.125, 20.75, RGBA{1, 0, 0, 0.5});
    item.stroke = RGBA{0, 0, 0, 1};
    item.strokeWidth = 1.5;
    item.opacity = 0.75;
    const QString before = Export::svg({item}, Unit::mm);
    // Numbers can take their decimal point from three places: the C++ global locale, Qt's default
    // locale and the C library's. Each is changed in turn. The C++ locale made here has no name,
    // so setting it leaves the C library's alone, and it owns the new facet and deletes it.
    const std::locale previous =
        std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
    const QLocale previousQt;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Where this locale is not installed the call changes nothing, and the other two settings
    // still test the writer.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    const QString during = Export::svg({item}, Unit::mm);
    // All three are restored before any check, so later tests do not run with a decimal comma.
    std::locale::global(previous);
    QLocale::setDefault(previousQt);
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(during, before);
    // 100.125 points and half the stroke on either side.
    EXPECT_EQ(rootAttribute(during, "width"), "35.851mm");
    EXPECT_EQ(attributeOf(during, "layer_", "stroke-width"), "1.5");
}

TEST_F(SVGWriterTest, WritingAFileIsAllOrNothing) {
    QTemporaryDir dir;
    const QList<Item> items{rect(0, 0, 10, 10)};
    QString why;
    const QString target = dir.filePath("out.svg");
    ASSERT_TRUE(Export::writeSVG(target, items, Unit::mm, std::nullopt, why)) << why.toStdString();
    EXPECT_EQ(testing::contents(target), Export::svg(items, Unit::mm).toUtf8());

    // The folder does not exist and is not created for the caller: the call returns false and puts
    // the reason into why. The one file counted afterwards is out.svg from the first call.
    const QString missingFolder = dir.filePath("no/such/folder/out.svg");
    EXPECT_FALSE(Export::writeSVG(missingFolder, items, Unit::mm, std::nullopt, why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).size() == 1); // no temporary left behind
}

// The sticker of the die-line checks: the bar far from the origin and the
// die line the die-line command makes around it (distance 9, smoothing 2).
class StickerExportTest : public SVGWriterTest {
protected:
    Item art = stickerArt();
    // Built from art, so it must be declared after it: members are initialised in the order of
    // their declaration.
    Item dieLine = dieLineAround({art});
};

TEST_F(StickerExportTest, PrintComesBeforeCut) {
    const QString svg = Export::svg({dieLine, art}, Unit::mm);
    const qsizetype print = svg.indexOf("<g id=\"Print\">");
    const qsizetype cut = svg.indexOf("<g id=\"Cut\">");
    // indexOf gives -1 for a missing layer, and -1 would pass as being before the cut.
    ASSERT_GE(print, 0);
    ASSERT_GE(cut, 0);
    EXPECT_LT(print, cut);
}

TEST_F(StickerExportTest, WhiteBackingInPrintMagentaOutlineInCut) {
    const QString svg = Export::svg({dieLine, art}, Unit::mm);
    const qsizetype cut = svg.indexOf("<g id=\"Cut\">");
    ASSERT_GE(cut, 0);
    const qsizetype white = svg.indexOf("fill=\"#FFFFFF\"");
    EXPECT_GE(white, 0);
    // Only the first white fill is looked at, and it must come before the Cut group. In the same
    // way the first magenta outline must come after it, so none can be in Print.
    EXPECT_LT(white, cut) << svg.left(900).toStdString();
    EXPECT_GT(svg.indexOf("fill=\"none\" fill-rule=\"evenodd\" stroke=\"#ED008C\""), cut);
}

// With no art to back, the same die line as above stays a single path and no layers are made.
TEST_F(StickerExportTest, ADieLineAloneExportsPlainly) {
    EXPECT_FALSE(Export::svg({dieLine}, Unit::mm).contains("id=\"Cut\""));
}

TEST_F(StickerExportTest, StrokesInThePrintArtBecomeOutlines) {
    Item stroked = art;
    stroked.stroke = RGBA{0, 0, 0, 1};
    stroked.strokeWidth = 2;
    const QString svg = Export::svg({dieLine, stroked}, Unit::mm);
    const qsizetype cut = svg.indexOf("<g id=\"Cut\">");
    // The Cut layer has a stroke of its own, so only the text before it is searched. In Print the
    // stroke must have become a filled path, known by the _stroke at the end of its id.
    const QString print = cut >= 0 ? svg.left(cut) : svg;
    EXPECT_FALSE(print.contains("stroke="));
    EXPECT_TRUE(print.contains("_stroke"));
}

} // namespace
} // namespace kestrova
