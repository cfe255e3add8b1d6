// Presentation of the SVG reader: declarations, style sheets, colours,
// lengths and the order in which a property is looked up.

#include "io/svg/SVGImport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>

using namespace kestrova;

namespace {

// Takes components from 0 to 255, so 0x80 becomes 128 / 255, about 0.502. The result is optional
// so that it compares directly with an item's fill or stroke.
std::optional<RGBA> rgb(int r, int g, int b, double a = 1) {
    return RGBA{r / 255.0, g / 255.0, b / 255.0, a};
}

// The single item of a document, or a default item when there is not
// exactly one.
Item only(const char* svg) {
    const QList<Item> items = SVGImport::read(QByteArray(svg));
    // ASSERT_EQ cannot be used in a function that returns a value, so a wrong count is reported
    // and the caller goes on with a default item.
    EXPECT_EQ(items.size(), 1) << svg;
    return items.size() == 1 ? items.front() : Item();
}

// Names are trimmed and lower-cased and split from the value at the first colon, so 'url(a:b)'
// stays whole. Empty entries and 'bad', which has no colon, are dropped. The second fill replaces
// the first, leaving two entries.
TEST(SVGStyle, DeclarationListsLowerCaseKeysAndKeepValues) {
    const auto d =
        SVGImport::parseDeclarations(u" FILL : Red ; stroke:url(a:b) ;;bad; fill: blue\n");
    EXPECT_EQ(d.value("fill"), "blue");
    EXPECT_EQ(d.value("stroke"), "url(a:b)");
    EXPECT_FALSE(d.contains("bad"));
    EXPECT_EQ(d.size(), 2);
}

TEST(SVGStyle, StyleSheetsAddClassRulesOnly) {
    SVGImport reader;
    // Of these selectors only plain class names make rules, and a comma list gives its block to
    // each class named. The element selector rect and the id selector #logo leave nothing behind.
    reader.parseCSS(u".st0{fill:#FF0000;} .st1, .st2 {stroke:#000;stroke-width:2}\n"
                    u"rect { fill: red } #logo { fill: red } /* c */ .st3 { fill: red }\n"
                    u".st4 {\n  fill: red;\n  stroke: blue;\n}\n@media x { .st5 { fill: red } }");
    const auto& classes = reader.classes();
    EXPECT_EQ(classes.value("st0").value("fill"), "#FF0000");
    EXPECT_EQ(classes.value("st1").value("stroke-width"), "2");
    EXPECT_EQ(classes.value("st2").value("stroke"), "#000");
    EXPECT_FALSE(classes.contains("st3")); // behind a comment: part of the selector
    EXPECT_EQ(classes.value("st4").size(), 2);
    EXPECT_FALSE(classes.contains("st5")); // nested at-rule
    EXPECT_FALSE(classes.contains("logo"));
    // A second sheet adds to the first: st0 gets its new fill, and st1 keeps the stroke it already
    // had.
    reader.parseCSS(u".st0{fill:blue}");
    EXPECT_EQ(reader.classes().value("st0").value("fill"), "blue");
    EXPECT_EQ(reader.classes().value("st1").value("stroke"), "#000");
}

// No expected value means that the text must be rejected, which is not the same as reading it as
// black.
struct ColorCase {
    const char16_t* text;
    std::optional<RGBA> expected;
};

class SVGColors : public ::testing::TestWithParam<ColorCase> {};

TEST_P(SVGColors, ReadAsTheTableSays) {
    const auto c = SVGImport::color(GetParam().text);
    const auto& e = GetParam().expected;
    // Must stop the test on a mismatch, because the lines below dereference both values.
    ASSERT_EQ(c.has_value(), e.has_value()) << QString::fromUtf16(GetParam().text).toStdString();
    if (!e) return;
    EXPECT_NEAR(c->r, e->r, 1e-12);
    EXPECT_NEAR(c->g, e->g, 1e-12);
    EXPECT_NEAR(c->b, e->b, 1e-12);
    EXPECT_NEAR(c->a, e->a, 1e-12);
    // Every colour read is a valid colour of the drawing.
    EXPECT_TRUE(c->hex().contains(QRegularExpression("^#[0-9A-F]{6}$")));
}

// Blanks around a colour are trimmed, but not after the '#', and eight digits are rejected.
// Functions need commas: 'rgb(255 0 0)' fails, while 'rgb(10, x, 20' passes without its bracket
// and with 0 for the unreadable part. An alpha in percent cannot be read and counts as 1. Clamping
// turns 300 into 1 and -5 into 0, and 127.5 / 255 gives 0.5.
INSTANTIATE_TEST_SUITE_P(
    Texts, SVGColors,
    ::testing::Values(
        ColorCase{u"#abc", rgb(0xaa, 0xbb, 0xcc)}, ColorCase{u" #A0b1C2\t", rgb(0xa0, 0xb1, 0xc2)},
        ColorCase{u"#aabbccdd", std::nullopt}, ColorCase{u"#ggg", std::nullopt},
        ColorCase{u"##abc", std::nullopt}, ColorCase{u"# abc", std::nullopt},
        ColorCase{u"#\tabc", std::nullopt}, ColorCase{u"Silver", rgb(0xc0, 0xc0, 0xc0)},
        ColorCase{u"grey", rgb(0x80, 0x80, 0x80)}, ColorCase{u"currentColor", rgb(0, 0, 0)},
        ColorCase{u"rgb(100%, 0%, 50%)", RGBA{1, 0, 0.5, 1}},
        ColorCase{u"rgba(255, 0, 0, 0.5)", RGBA{1, 0, 0, 0.5}},
        ColorCase{u"rgb(255 0 0)", std::nullopt}, ColorCase{u"rgb(10, x, 20", rgb(10, 0, 20)},
        ColorCase{u"rgba(0,0,0,50%)", RGBA{0, 0, 0, 1}},
        // Out-of-range components are clamped to valid colours.
        ColorCase{u"rgb(300, -5, 127.5)", RGBA{1, 0, 0.5, 1}},
        ColorCase{u"rgb(200%, 0%, -10%)", RGBA{1, 0, 0, 1}},
        ColorCase{u"rgba(0, 0, 0, 7)", RGBA{0, 0, 0, 1}},
        ColorCase{u"rgb(1e308, 0, 0)", RGBA{1, 0, 0, 1}}, ColorCase{u"tomato", std::nullopt},
        ColorCase{u"url(#grad)", std::nullopt}, ColorCase{u"", std::nullopt}));

// No points means that the text is not a length the reader can use.
struct LengthCase {
    const char16_t* text;
    std::optional<double> points;
};

class SVGLengths : public ::testing::TestWithParam<LengthCase> {};

TEST_P(SVGLengths, ConvertUnitsToPoints) {
    const auto v = SVGImport::length(GetParam().text);
    ASSERT_EQ(v.has_value(), GetParam().points.has_value());
    if (v) {
        EXPECT_NEAR(*v, *GetParam().points, 1e-9);
    }
}

// An inch is 72 points, so 25.4mm gives 72, 2pc gives 24 and 1.5 cm gives 1.5 × 720 / 25.4, about
// 42.52. Pixels and bare numbers count as points. A blank may stand before the unit but not inside
// the number. 1e308in is rejected because 72 times that is no longer finite.
INSTANTIATE_TEST_SUITE_P(
    Texts, SVGLengths,
    ::testing::Values(LengthCase{u"25.4mm", 72}, LengthCase{u"1in", 72}, LengthCase{u"2pc", 24},
                      LengthCase{u"10px", 10}, LengthCase{u"10", 10}, LengthCase{u"3PT", 3},
                      LengthCase{u"1.5 cm", 1.5 * 720 / 25.4}, LengthCase{u"-2e1", -20},
                      LengthCase{u"50%", std::nullopt}, LengthCase{u"2em", std::nullopt},
                      LengthCase{u"mm", std::nullopt}, LengthCase{u"1e308in", std::nullopt},
                      LengthCase{u"", std::nullopt}, LengthCase{u"1 0", std::nullopt}));

TEST(SVGStyle, InlineDeclarationsBeatAttributesWhichBeatClassRules) {
    const char* head = "<svg xmlns='http://www.w3.org/2000/svg'><style>.r{fill:red}</style>";
    // Puts one shape behind the shared style sheet and returns its fill, so the cases differ in
    // nothing but where the fill is given.
    auto fillOf = [&](const char* shape) {
        return only((std::string(head) + shape + "</svg>").c_str()).fill;
    };
    EXPECT_EQ(fillOf("<rect class='r' width='1' height='1'/>"), rgb(255, 0, 0));
    // 'none' is a value that was found, not a missing one: it ends the lookup, and the red of the
    // class is not reached.
    EXPECT_EQ(fillOf("<rect class='r' fill='none' width='1' height='1'/>"), std::nullopt);
    EXPECT_EQ(fillOf("<rect class='r' fill='none' style='fill: green' width='1' height='1'/>"),
              rgb(0, 0x80, 0));
    EXPECT_EQ(fillOf("<rect style='fill: red; fill: blue' width='1' height='1'/>"), rgb(0, 0, 255));
    EXPECT_EQ(fillOf("<rect style='FILL: Red' width='1' height='1'/>"), rgb(255, 0, 0));
}

// The order within the class attribute decides, not the order in the sheet. 'a  b' takes blue from
// b and 'b a' takes red from a, although .b comes later in the sheet. Each property is looked up
// on its own, so the second rect still gets its stroke from a. The double blank does no harm.
TEST(SVGStyle, LaterClassesWinAndOnlyLaterElementsSeeTheRules) {
    const QList<Item> items = SVGImport::read(
        "<svg><rect class='a' width='1' height='1'/>"
        "<defs><style><![CDATA[.a{fill:red;stroke:blue} .b{fill:#00f}]]></style></defs>"
        "<rect class='a  b' width='1' height='1'/><rect class='b a' width='1' height='1'/></svg>");
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].fill, rgb(0, 0, 0)); // starts before the style sheet
    EXPECT_EQ(items[1].fill, rgb(0, 0, 255));
    EXPECT_EQ(items[1].stroke, rgb(0, 0, 255));
    EXPECT_EQ(items[2].fill, rgb(255, 0, 0));
}

// An unreadable value is treated differently by property: a fill falls back to the group's red, a
// stroke disappears, and a width of '2em' falls back to the inherited 3. A readable 'nonzero' does
// override the group's even-odd rule.
TEST(SVGStyle, FillAndStrokeInheritAsThePropertiesSay) {
    const QList<Item> items = SVGImport::read(
        "<svg><g fill='red' stroke='blue' stroke-width='3' fill-rule='evenodd'>"
        "<rect width='1' height='1' fill='url(#gradient)'/>"   // unreadable fill: inherited
        "<rect width='1' height='1' stroke='url(#gradient)'/>" // unreadable stroke: none
        "<rect width='1' height='1' stroke-width='2em' fill-rule='nonzero'/>"
        "</g></svg>");
    ASSERT_EQ(items.size(), 1);
    const QList<Item>& kids = *items[0].kind.asGroup();
    ASSERT_EQ(kids.size(), 3);
    EXPECT_EQ(kids[0].fill, rgb(255, 0, 0));
    EXPECT_EQ(kids[0].stroke, rgb(0, 0, 255));
    EXPECT_TRUE(kids[0].evenOdd);
    EXPECT_EQ(kids[1].stroke, std::nullopt);
    EXPECT_EQ(kids[2].strokeWidth, 3);
    EXPECT_FALSE(kids[2].evenOdd);
}

TEST(SVGStyle, OpacityMultipliesAndFillOpacityReplaces) {
    const QList<Item> items = SVGImport::read(
        "<svg><g opacity='0.5' fill-opacity='0.5'><g opacity='0.5' fill-opacity='0.5'>"
        "<rect width='1' height='1' fill='#ff0000'/></g></g>"
        "<g opacity='50%'><rect width='1' height='1' opacity='2' fill-opacity='x'/></g>"
        "<rect width='1' height='1' opacity='3' fill-opacity='4'/></svg>");
    ASSERT_EQ(items.size(), 3);
    // The two nested groups multiply to 0.5 × 0.5 = 0.25, while for the fill the nearest
    // fill-opacity applies alone and gives 0.5 rather than 0.25.
    EXPECT_DOUBLE_EQ(items[0].opacity, 0.25);
    EXPECT_DOUBLE_EQ(items[0].fill->a, 0.5);
    EXPECT_DOUBLE_EQ(items[1].opacity, 1); // 50% unreadable, then doubled and capped
    EXPECT_DOUBLE_EQ(items[1].fill->a, 1);
    // Opacities beyond 1 never reach the drawing.
    EXPECT_DOUBLE_EQ(items[2].opacity, 1);
    EXPECT_DOUBLE_EQ(items[2].fill->a, 1);
}

// The stroke's opacity, as the writer puts an item's opacity into it:
// inherited, replaced by the nearest value and multiplied into the stroke's
// alpha, for shapes and texts alike.
TEST(SVGStyle, StrokeOpacityMultipliesTheStrokesAlpha) {
    const QList<Item> items = SVGImport::read(
        "<svg><g stroke-opacity='0.5'><rect width='1' height='1' stroke='#0000ff'/>"
        "<rect width='1' height='1' stroke='#0000ff' stroke-opacity='0.2' fill-opacity='0.4'/>"
        "<text stroke='#0000ff'>Hi</text></g>"
        "<rect width='1' height='1' stroke='#0000ff' stroke-opacity='3'/></svg>");
    ASSERT_EQ(items.size(), 2);
    // The first group comes back as one item with three children, the text among them. They are
    // joined with the last rect into one list, so the checks below go by the order in the
    // document.
    ASSERT_TRUE(items[0].kind.isGroup());
    QList<Item> read = *items[0].kind.asGroup();
    read.append(items[1]);
    ASSERT_EQ(read.size(), 4);
    EXPECT_DOUBLE_EQ(read[0].stroke->a, 0.5);
    // The rect's own 0.2 replaces the inherited 0.5; multiplying them would give 0.1. Its
    // fill-opacity goes to the fill and leaves the stroke alone.
    EXPECT_DOUBLE_EQ(read[1].stroke->a, 0.2);
    EXPECT_DOUBLE_EQ(read[1].fill->a, 0.4);
    EXPECT_TRUE(read[2].kind.isText());
    EXPECT_DOUBLE_EQ(read[2].stroke->a, 0.5);
    EXPECT_DOUBLE_EQ(read[3].stroke->a, 1);
    // The item's opacity must stay 1. If the stroke's opacity were put there as well, it would dim
    // the fill and count twice for the stroke.
    for (const Item& item : read)
        EXPECT_DOUBLE_EQ(item.opacity, 1);
}

// A child cannot bring itself back: neither 'inline' nor 'visible' has an effect inside a hidden
// group. Other display values such as 'block' hide nothing, and neither does a class without a
// rule.
TEST(SVGStyle, DisplayNoneAndHiddenVisibilityHideTheSubtree) {
    const QList<Item> items = SVGImport::read(
        "<svg><g display='none'><rect width='1' height='1' display='inline'/></g>"
        "<g style='visibility:hidden'><rect width='1' height='1' visibility='visible'/></g>"
        "<rect width='1' height='1' class='x' display='block'/></svg>");
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].name, "Rect");
}

} // namespace

namespace {

// Large class rules used many times stay linear: each element looks its
// properties up in its classes' rules instead of merging them, and merging
// rules into existing classes has a budget per document.
TEST(SVGStyle, LargeRulesAndClassListsStayLinear) {
    std::string block = "{fill:red;";
    // One block of 20,001 declarations: the fill and 20,000 made-up properties.
    for (int k = 0; k < 20000; ++k)
        block += "p" + std::to_string(k) + ":1;";
    block += "}";
    std::string selectors;
    for (int k = 0; k < 20000; ++k)
        selectors += ".c" + std::to_string(k) + ",";
    // Every class is made cheaply (its rule shares the block), then the
    // large block is merged into all of them: 400 million values, far past
    // the budget, so the rest of the sheet adds nothing.
    const std::string sheet = ".a" + block + selectors + ".a{stroke:blue}" + selectors + ".a" +
                              block + ".late{fill:green}";
    std::string body;
    // Class a is listed four times. Merging its rule anew at each mention would copy about 80,000
    // values per element, or 1.6 billion for the document. 'late' stands last, so its green would
    // win if the rule had been stored.
    for (int k = 0; k < 20000; ++k)
        body += "<rect class='a a a c1 c2 a late' width='1' height='1'/>";
    SVGImport reader;
    // Running out of budget is no error: the read succeeds, and the rest of the sheet is passed
    // over.
    EXPECT_TRUE(reader.run(
        QByteArray::fromStdString("<svg><style>" + sheet + "</style>" + body + "</svg>")));
    EXPECT_FALSE(reader.classes().contains("late"));
    // One entry, the blue stroke from the cheap second rule; the large block never reached this
    // class.
    EXPECT_EQ(reader.classes().value("c19999").size(), 1);
    const QList<Item>& items = reader.items();
    ASSERT_EQ(items.size(), 20000);
    // Fill and stroke come from different rules for a, so the rules stored before the budget ran
    // out still work in full.
    EXPECT_EQ(items.back().fill, (RGBA{1, 0, 0, 1}));
    EXPECT_EQ(items.back().stroke, (RGBA{0, 0, 1, 1}));
}

} // namespace
