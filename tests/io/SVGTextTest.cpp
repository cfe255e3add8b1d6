// Text elements of the SVG reader: capture, font matching, weights, anchors,
// lines and placement, with Roboto loaded by file into a store of the
// test's own (nothing is fetched).

#include "io/svg/SVGImport.h"

#include "pathops/Geometry.h"
#include "text/FontStoreSupport.h"
#include "text/TextLayout.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

namespace kestrova {
namespace {

// Every test here sees the same small catalogue: Roboto in 400 and 700, and one 400 face each of a
// serif, a monospace and a display family. The expected families below depend on this list, so a
// family added here can change what a generic name such as serif or cursive resolves to.
class SVGTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The store is written into this directory, so it must exist first. A fatal failure in
        // SetUp keeps the test body from running, though TearDown still runs.
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(test::installRobotoStore(dir, {{"Roboto", "Sans Serif", {"400", "700"}},
                                                   {"Roboto Serif", "Serif", {"400"}},
                                                   {"Roboto Mono", "Monospace", {"400"}},
                                                   {"Lobster", "Display", {"400"}}}));
        // Reset only once the store is in place, so that layouts are made with these fonts and not
        // kept from an earlier test.
        Geometry::resetShared();
    }
    void TearDown() override {
        // Both shared objects outlive the fixture, while the font files go with dir when the
        // fixture is destroyed. They are let go here, before that happens.
        Geometry::resetShared();
        FontStore::setShared(nullptr);
    }

    // The wrapper has no width, height or viewBox, so a coordinate in the body comes out as the
    // same number in the item. Tests that need the reader's flags or error text use an SVGImport
    // object and run() instead.
    static QList<Item> read(const std::string& body) {
        return SVGImport::read(QByteArray::fromStdString("<svg>" + body + "</svg>"));
    }
    // The one text item of a document body.
    static Item text(const std::string& body) {
        const QList<Item> items = read(body);
        // An EXPECT and not an ASSERT, because ASSERT macros return without a value and this
        // function returns an Item. The default Item below lets the caller's checks go on.
        EXPECT_EQ(items.size(), 1) << body;
        if (items.size() != 1 || !items[0].kind.isText()) return Item();
        return items[0];
    }
    // Returns a reference into the item, so the result for a temporary item may be used only
    // within the same full expression, as in textOf(text(...)).string. An item that is not text
    // yields the shared empty spec, never a null dereference.
    static const TextSpec& textOf(const Item& item) {
        static const TextSpec none;
        return item.kind.asText() ? *item.kind.asText() : none;
    }

    QTemporaryDir dir;
};

// The item's transform places the top left of the text's box, while SVG's x and y name the start
// of the first baseline. The reader therefore has to move the box up by the baseline's depth:
// mapping (0, baseline) must give (10, 20). The text names no font, so this also fixes the
// defaults: Roboto, 400, line height 1.2 and no kerning setting.
TEST_F(SVGTextTest, PlacesTheFirstBaselineAtXY) {
    const Item item = text("<text x='10' y='20' font-size='10' fill='red'>Hello</text>");
    EXPECT_EQ(item.name, "Hello");
    EXPECT_EQ(textOf(item).string, "Hello");
    EXPECT_EQ(textOf(item).family, "Roboto");
    EXPECT_EQ(textOf(item).variant, "400");
    EXPECT_EQ(textOf(item).size, 10);
    EXPECT_EQ(textOf(item).lineHeight, 1.2);
    EXPECT_EQ(textOf(item).kerning, std::nullopt);
    EXPECT_EQ(item.fill, (RGBA{1, 0, 0, 1}));
    EXPECT_FALSE(item.evenOdd);
    const TextLayoutPtr layout = Geometry::shared().layout(textOf(item));
    ASSERT_TRUE(layout->loaded());
    const double baseline = layout->lines().front().baseline;
    EXPECT_GT(baseline, 5);
    const Point p = item.transform.map({0, baseline});
    EXPECT_NEAR(p.x, 10, 1e-9);
    EXPECT_NEAR(p.y, 20, 1e-9);
}

// A tspan with a position of its own starts a new line; one without continues the line, so One and
// Two join as OneTwo with no space added. A position on the very first tspan adds no empty line
// before it.
TEST_F(SVGTextTest, PositionedTspansStartLinesAndWhiteSpaceCollapses) {
    EXPECT_EQ(textOf(text("<text><tspan x='0' y='0'>One</tspan><tspan x='0' y='20'>Two</tspan>"
                          "</text>"))
                  .string,
              "One\nTwo");
    EXPECT_EQ(textOf(text("<text><tspan>One</tspan><tspan>Two</tspan></text>")).string, "OneTwo");
    EXPECT_EQ(textOf(text("<text>One\nTwo</text>")).string, "One Two");
    // Here dy alone starts the line. Runs of spaces, tabs and newlines shrink to one space, and
    // the white space at either side of the line break and at both ends of the text disappears.
    EXPECT_EQ(textOf(text("<text>\n   <tspan dy='1em'>  Happy\n\t birthday  </tspan>\n\n"
                          "<tspan dy='1.2em'>little   one</tspan>\n</text>"))
                  .string,
              "Happy birthday\nlittle one");
    // Nested elements count depth only; the text's own end tag finishes it.
    const QList<Item> items =
        read("<text>A<a><tspan>B</tspan><rect width='1' height='1'/></a>C<text>D</text></text>"
             "<rect width='1' height='1'/>");
    // The rectangle inside the link and the inner text element make no items of their own. The
    // second item is the rectangle after the outer end tag, which proves that the reader left the
    // text at the right depth.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(textOf(items[0]).string, "ABCD");
    EXPECT_TRUE(items[1].kind.isPath());
}

// The attributes are pasted into the start tag as they stand, so each case brings its own quotes.
struct FontCase {
    const char* attributes;
    const char* family;
    const char* variant;
};

// Deriving from SVGTextTest gives each case its own font store. WithParamInterface adds the
// parameter without a second ::testing::Test base.
class SVGTextFonts : public SVGTextTest, public ::testing::WithParamInterface<FontCase> {};

TEST_P(SVGTextFonts, MatchCatalogueFamiliesAndVariants) {
    const Item item = text(std::string("<text ") + GetParam().attributes + ">Aa</text>");
    EXPECT_EQ(textOf(item).family, GetParam().family) << GetParam().attributes;
    EXPECT_EQ(textOf(item).variant, GetParam().variant) << GetParam().attributes;
}

// Families are tried in order, ignoring case: 'Foo Sans' is unknown, so serif decides. The variant
// is what the document asks for, not what the store holds, hence 300 and 900i although only 400
// and 700 are installed. Oblique does not count as italic, 600px is not a weight and falls back to
// 400, and the style attribute wins over font-weight='100'.
INSTANTIATE_TEST_SUITE_P(
    Attributes, SVGTextFonts,
    ::testing::Values(FontCase{"font-family=\"'Foo Sans', serif\"", "Roboto Serif", "400"},
                      FontCase{"font-family='sans-serif'", "Roboto", "400"},
                      FontCase{"font-family='roboto mono'", "Roboto Mono", "400"},
                      FontCase{"style='font-family: \"LOBSTER\", cursive'", "Lobster", "400"},
                      FontCase{"font-family='cursive'", "Roboto",
                               "400"}, // Pacifico not in this catalogue
                      FontCase{"font-family='monospace, serif'", "Roboto Mono", "400"},
                      FontCase{"font-weight='bold' font-style='italic'", "Roboto", "700i"},
                      FontCase{"font-weight='bolder'", "Roboto", "700"},
                      FontCase{"font-weight='300'", "Roboto", "300"},
                      FontCase{"font-weight='normal' font-style='oblique'", "Roboto", "400"},
                      FontCase{"font-weight='600px'", "Roboto", "400"},
                      FontCase{"style='font-weight: 900; font-style: italic' font-weight='100'",
                               "Roboto", "900i"}));

TEST_F(SVGTextTest, SizeTrackingAndAnchor) {
    const Item spaced = text("<text font-size='20' letter-spacing='2'>Aa</text>");
    EXPECT_DOUBLE_EQ(textOf(spaced).size, 20);
    // Tracking is relative to the size: 2 / 20 × 100 = 10. A size of 0 would make that a division
    // by zero, so the last of these checks expects 0 there.
    EXPECT_DOUBLE_EQ(textOf(spaced).tracking, 10);
    EXPECT_DOUBLE_EQ(textOf(text("<text letter-spacing='normal'>Aa</text>")).tracking, 0);
    // 12pt stays 12, where a count of CSS pixels would be 16. A size given as a word comes out as
    // 16.
    EXPECT_DOUBLE_EQ(textOf(text("<text font-size='12pt'>Aa</text>")).size, 12);
    EXPECT_DOUBLE_EQ(textOf(text("<text font-size='large'>Aa</text>")).size, 16);
    EXPECT_DOUBLE_EQ(textOf(text("<text font-size='0' letter-spacing='3'>Aa</text>")).tracking, 0);

    // The anchor sets the alignment and also moves the box, so that the anchored point stays at x
    // = 100. For a width of 60 the left edges would lie at 100, 70 and 40.
    const Item left = text("<text x='100' y='50'>Wide text</text>");
    const Item middle = text("<text x='100' y='50' text-anchor='middle'>Wide text</text>");
    const Item end = text("<text x='100' y='50' style='text-anchor:end'>Wide text</text>");
    EXPECT_EQ(textOf(middle).align, TextAlign::center);
    EXPECT_EQ(textOf(end).align, TextAlign::right);
    const double width = Geometry::shared().layout(textOf(left))->width();
    // Without a real width the two differences below would both be near zero and prove little.
    ASSERT_GT(width, 20);
    EXPECT_NEAR(left.transform.tx - middle.transform.tx, width / 2, 1e-6);
    EXPECT_NEAR(left.transform.tx - end.transform.tx, width, 1e-6);
}

// text() accepts only a single text item, so the g must leave no group behind and its properties
// must land on the text. Opacity and fill-opacity stay apart, one on the item and one in the
// fill's alpha. The matrix is the scale inside the rotation: a = 2 cos 30° ≈ 1.732 and b = 2 sin
// 30° = 1; x='5' changes only the translation.
TEST_F(SVGTextTest, InheritedTransformAndStyleStayOnTheItem) {
    const Item item = text("<g transform='rotate(30)' opacity='0.5' fill-opacity='0.5' "
                           "stroke='blue' stroke-width='2'><text transform='scale(2)' "
                           "x='5'>Turn</text></g>");
    EXPECT_TRUE(item.kind.isText());
    EXPECT_NEAR(item.transform.b, 2 * std::sin(M_PI / 6), 1e-12);
    EXPECT_NEAR(item.transform.a, 2 * std::cos(M_PI / 6), 1e-12);
    EXPECT_DOUBLE_EQ(item.opacity, 0.5);
    EXPECT_DOUBLE_EQ(item.fill->a, 0.5);
    EXPECT_EQ(item.stroke, (RGBA{0, 0, 1, 1}));
    EXPECT_DOUBLE_EQ(item.strokeWidth, 2); // the transform carries the scale
    // A text without fill keeps no fill (no open-outline rule for text).
    EXPECT_EQ(text("<text fill='none'>Clear</text>").fill, std::nullopt);
}

TEST_F(SVGTextTest, VeryLongTextIsCutAtTheLimit) {
    // 360,000 characters in pieces (the parser reports them in several
    // runs), as a text element of a generated file can hold: only the first
    // maxTextCharacters are kept, so laying the text out stays small.
    std::string words;
    while (words.size() < 360'000)
        words += "lorem ipsum dolor sit amet ";
    SVGImport reader;
    ASSERT_TRUE(reader.run(QByteArray::fromStdString("<svg><text>" + words + "<tspan>" + words +
                                                     "</tspan></text><rect width='1' "
                                                     "height='1'/></svg>")));
    // Passing the limit is reported by a flag and is not an error: run() still succeeds, and the
    // rectangle after the text is still read as the second item.
    EXPECT_TRUE(reader.textShortened());
    ASSERT_EQ(reader.items().size(), 2);
    const QString& kept = textOf(reader.items()[0]).string;
    // The kept text is a prefix of the first copy, so nothing of the tspan gets in. The words are
    // plain ASCII, which makes bytes in substr equal to UTF-16 units in the QString. The cut can
    // fall just after a space, and trailing white space is dropped, hence trimmed().
    EXPECT_EQ(kept,
              QString::fromStdString(words.substr(0, SVGImport::maxTextCharacters)).trimmed());

    // A text of exactly the limit, or shorter, is kept whole; a cut never
    // splits a character outside the basic plane.
    SVGImport fits;
    const std::string exact(std::size_t(SVGImport::maxTextCharacters), 'x');
    ASSERT_TRUE(fits.run(QByteArray::fromStdString("<svg><text>" + exact + "</text></svg>")));
    EXPECT_FALSE(fits.textShortened());
    EXPECT_EQ(textOf(fits.items()[0]).string.size(), SVGImport::maxTextCharacters);
    // With limit - 1 letters there is room for one more unit, but the last character needs two.
    // Keeping half of it would leave a lone surrogate, so the whole character goes and the length
    // ends one below the limit.
    std::string astral(std::size_t(SVGImport::maxTextCharacters - 1), 'x');
    astral += "\xF0\x9F\x98\x80"; // one character, two UTF-16 units
    EXPECT_EQ(textOf(text("<text>" + astral + "</text>")).string.size(),
              SVGImport::maxTextCharacters - 1);
}

// All the cases share one body, so a single item from any of them fails the check. Visibility is
// inherited from the g, and white space alone counts as no text.
TEST_F(SVGTextTest, HiddenOrBlankTextMakesNothing) {
    EXPECT_TRUE(read("<text display='none'>Gone</text><text> \n\t </text><text/>"
                     "<g visibility='hidden'><text>Gone</text></g>")
                    .isEmpty());
    // CDATA inside text is not collected.
    EXPECT_TRUE(read("<text><![CDATA[Hidden]]></text>").isEmpty());
}

} // namespace
} // namespace kestrova

namespace kestrova {
namespace {

TEST_F(SVGTextTest, EditorDocumentWithLayersAndText) {
    QFile file(QStringLiteral(KESTROVA_FIXTURES_DIR "/svg/editor-layers.svg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    SVGImport reader;
    EXPECT_TRUE(reader.run(file.readAll())) << reader.errorString().toStdString();
    const QList<Item>& items = reader.items();
    ASSERT_EQ(items.size(), 2);
    // Points per millimetre, about 2.835. The expected positions are millimetres times this
    // factor, so 10 mm is about 28.35 points.
    const double mm = 72 / 25.4;
    ASSERT_TRUE(items[0].kind.isGroup());
    EXPECT_EQ(items[0].name, "layer1");
    const QList<Item>& layer1 = *items[0].kind.asGroup();
    ASSERT_EQ(layer1.size(), 3);
    EXPECT_EQ(layer1[0].name, "path10");
    EXPECT_DOUBLE_EQ(layer1[0].fill->a, 0.5);
    // A path is converted to points, its stroke width included: 0.26458332 mm becomes about 0.75
    // points. The text further down instead keeps its size of 8 and carries the same factor in its
    // transform.
    EXPECT_NEAR(layer1[0].strokeWidth, 0.26458332 * mm, 1e-9);
    const PathNode first = layer1[0].kind.asPath()->front().nodes.front();
    EXPECT_NEAR(first.p.x, 10 * mm, 1e-9);
    EXPECT_NEAR(first.p.y, 10 * mm, 1e-9);
    EXPECT_EQ(layer1[1].fill, (RGBA{0, 0, 0, 1})); // a gradient reference keeps the inherited fill
    const TextSpec& t = *layer1[2].kind.asText();
    EXPECT_EQ(t.string, "Happy\nbirthday");
    EXPECT_EQ(t.family, "Roboto");
    EXPECT_DOUBLE_EQ(t.size, 8);
    EXPECT_NEAR(layer1[2].transform.a, mm, 1e-9); // the text keeps the document scale
    const double baseline = Geometry::shared().layout(t)->lines().front().baseline;
    // As in the first test, the baseline's start is what the document positions, here at 70 mm and
    // 15 mm, and not the corner of the text's box.
    const Point origin = layer1[2].transform.map({0, baseline});
    EXPECT_NEAR(origin.x, 70 * mm, 1e-9);
    EXPECT_NEAR(origin.y, 15 * mm, 1e-9);
    const QList<Item>& layer2 = *items[1].kind.asGroup();
    ASSERT_EQ(layer2.size(), 2);
    EXPECT_EQ(layer2[0].stroke, (RGBA{1, 0, 0, 1}));
    EXPECT_EQ(layer2[1].fill, std::nullopt);
    EXPECT_EQ(layer2[1].stroke, (RGBA{0, 0, 0, 1}));
    EXPECT_DOUBLE_EQ(layer2[1].opacity, 0.75);
}

} // namespace
} // namespace kestrova
