// Text layout with real fonts loaded by file into a font store of its own.
// Expected widths and metrics come from the test fonts' own tables (nominal
// advances, hhea metrics) and outlines from FreeType directly.

#include "text/TextLayout.h"
#include "text/FallbackFonts.h"
#include "text/FontStore.h"

#include "text/FontStoreSupport.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_OUTLINE_H

#include <hb.h>

#include <cmath>
#include <limits>

namespace kestrova {
namespace {

using test::readAll;
using test::robotoRegular;
using test::writeAll;

// The system font paths are absolute, so the tests that read them need these Roboto and DejaVu
// files installed at exactly these places.
const QString robotoBold =
    QStringLiteral("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Bold.ttf");
const QString dejaVuSans = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

class TextLayoutTest : public ::testing::Test {
protected:
    // The catalogue is written before the store that is given its path is built. The font file has
    // to come after, because its path is asked from the store. A failed ASSERT here makes gtest
    // skip the test body, so tests may use the store and the face without checking them.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        FontStore::Config config = test::emptyConfig(dir);
        config.shippedCatalog = dir.filePath("fonts.json");
        ASSERT_TRUE(writeAll(config.shippedCatalog,
                             test::compactCatalog({{"Roboto", "Sans Serif", {"400", "700"}}})));
        store = std::make_unique<FontStore>(config);
        ASSERT_TRUE(writeAll(store->fontFilePath("Roboto", "400"), readAll(robotoRegular)));
        roboto = FontFace::fromFile(robotoRegular);
        ASSERT_TRUE(roboto);
    }

    TextSpec textSpec(const QString& string, double size = 100) const {
        return test::robotoText(string, size);
    }

    TextLayout layout(const TextSpec& s) { return TextLayout(s, *store); }

    // The nominal advance of a character in points, from the font's hmtx.
    static double advance(const FontFace& face, char32_t c, double size) {
        // Font units become points by size / unitsPerEm: with 2048 units to the em, an advance of
        // 1024 is 50 points at size 100. No kerning or shaping enters, so this serves as the
        // reference for widths.
        return face.advance(face.glyphForCodePoint(c)) * size / face.unitsPerEm();
    }
    double advance(char32_t c, double size = 100) const { return advance(*roboto, c, size); }

    // Declared before the store, so it is destroyed after it: the directory is still there for as
    // long as the store lives.
    QTemporaryDir dir;
    std::unique_ptr<FontStore> store;
    // The same file as the store's 400 variant, but loaded directly, so expected values do not
    // pass through the store under test.
    FontFacePtr roboto;
};

// Checks that a layout has at least one line and that its metrics, carets, outlines, selection and
// hit testing stay finite and in range. The ASSERT only leaves this helper; the calling test goes
// on.
void expectFinite(const TextLayout& l, const QString& what) {
    ASSERT_FALSE(l.lines().empty()) << what.toStdString();
    EXPECT_TRUE(std::isfinite(l.width()) && std::isfinite(l.height()) &&
                std::isfinite(l.lineAdvance()))
        << what.toStdString();
    EXPECT_GE(l.lineAdvance(), 1);
    for (const TextLayout::Line& line : l.lines()) {
        EXPECT_TRUE(std::isfinite(line.x) && std::isfinite(line.top) &&
                    std::isfinite(line.baseline) && std::isfinite(line.width))
            << what.toStdString();
        EXPECT_GE(line.width, 0);
        // The bound is inclusive because a line of n characters has n + 1 caret positions, the
        // last one after its final character.
        for (qsizetype i = 0; i <= line.range.length; ++i)
            EXPECT_TRUE(std::isfinite(line.ctLine->offsetForStringIndex(i)));
    }
    if (!l.path().isEmpty()) {
        EXPECT_TRUE(l.path().boundingBox().isFinite()) << what.toStdString();
    }
    // The selection reaches one past the end of the string, so the clamping of ranges is exercised
    // too.
    const qsizetype n = l.textSpec().string.size();
    for (const Rect& r : l.selectionRects({0, n + 1}))
        EXPECT_TRUE(r.isFinite()) << what.toStdString();
    // Far-away, NaN and infinite points must still give an index from 0 to n, since callers may
    // use the result directly as a position in the string.
    for (Point p : {Point(-1e9, -1e9), Point(1e9, 1e9), Point(nan, nan), Point(inf, -inf)}) {
        const qsizetype i = l.index(p);
        EXPECT_GE(i, 0);
        EXPECT_LE(i, n);
    }
}

// --- Lines -----------------------------------------------------------------

TEST_F(TextLayoutTest, SplitsLinesAtLineFeedsOnly) {
    // Ranges are {start, length} and leave out the line feed, so the next line starts one past the
    // end of the previous one. In "AB\nC\n\nDE" the feeds are at 2, 4 and 5, giving lines that
    // start at 0, 3, 5 and 6. A carriage return is no break and stays in its line, and a trailing
    // feed opens one more empty line.
    const struct {
        QString string;
        QList<TextRange> ranges;
    } cases[] = {
        {"", {{0, 0}}},
        {"A\n", {{0, 1}, {2, 0}}},
        {"\n\n", {{0, 0}, {1, 0}, {2, 0}}},
        {"A\r\nB", {{0, 2}, {3, 1}}},
        {"AB\nC\n\nDE", {{0, 2}, {3, 1}, {5, 0}, {6, 2}}},
    };
    for (const auto& c : cases) {
        const TextLayout l = layout(textSpec(c.string));
        QList<TextRange> ranges;
        for (const TextLayout::Line& line : l.lines())
            ranges.append(line.range);
        EXPECT_EQ(ranges, c.ranges) << c.string.toStdString();
        EXPECT_DOUBLE_EQ(l.height(), c.ranges.size() * l.lineAdvance());
        // The advance is size times line height: 120 at size 100 means the helper's spec has a
        // line height of 1.2. Tests below rely on this when they pick y values.
        EXPECT_DOUBLE_EQ(l.lineAdvance(), 120);
    }
}

TEST_F(TextLayoutTest, EmptyTextIsOneEmptyLineWithoutOutlines) {
    const TextLayout l = layout(textSpec(""));
    ASSERT_EQ(l.lines().size(), 1u);
    EXPECT_EQ(l.width(), 0);
    EXPECT_EQ(l.height(), l.lineAdvance());
    EXPECT_TRUE(l.path().isEmpty());
    EXPECT_TRUE(l.glyphs().isEmpty());
    // loaded() tells whether the requested font was available, not whether there is something to
    // draw.
    EXPECT_TRUE(l.loaded());
}

TEST_F(TextLayoutTest, LineAdvanceIsAtLeastOnePoint) {
    // At size 100 a factor of 0.001 would give 0.1 points; zero, negative and NaN factors have no
    // usable advance either. All four end at the minimum of 1, so three lines are 3 high and still
    // have distinct bands.
    for (double lineHeight : {0.0, -2.0, nan, 0.001}) {
        TextSpec s = textSpec("A\nB\nC");
        s.lineHeight = lineHeight;
        const TextLayout l = layout(s);
        EXPECT_EQ(l.lineAdvance(), 1) << lineHeight;
        EXPECT_EQ(l.height(), 3) << lineHeight;
    }
}

// --- Widths, tracking and kerning ----------------------------------------------

TEST_F(TextLayoutTest, WidthIsTheNominalAdvancesWithoutTheFontsPairKerning) {
    // Roboto kerns A against V: shaping with the font's kerning gives a
    // narrower pair than the advances. The layout must not apply it.
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, "AV", -1, 0, -1);
    // HarfBuzz needs a direction and script before it can shape; guessing takes them from the
    // buffer's text. Passing no feature list to hb_shape leaves its default features on, kerning
    // among them.
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(roboto->hbFont(), buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    ASSERT_EQ(count, 2u);
    // The positions belong to the buffer, so the sum is taken before the buffer is destroyed.
    const double kerned = (pos[0].x_advance + pos[1].x_advance) * 100.0 / roboto->unitsPerEm();
    hb_buffer_destroy(buffer);
    const double nominal = advance(U'A') + advance(U'V');
    // Guards the test itself: if the font did not narrow this pair by more than half a point, the
    // checks below would pass even for a layout that applies the font's kerning.
    ASSERT_LT(kerned, nominal - 0.5);

    const TextLayout l = layout(textSpec("AV"));
    EXPECT_NEAR(l.width(), nominal, 1e-9);
    EXPECT_NEAR(l.lines()[0].width, nominal, 1e-9);
}

TEST_F(TextLayoutTest, TrackingSpacesLettersButNotAfterTheLast) {
    TextSpec one = textSpec("A");
    TextSpec two = textSpec("AV");
    // Tracking counts in hundredths of the size, so 10 at size 100 adds 10 points. One letter has
    // no gap and gains nothing; two letters have one gap and gain it once.
    one.tracking = two.tracking = 10;
    EXPECT_NEAR(layout(one).width(), advance(U'A'), 1e-9);
    EXPECT_NEAR(layout(two).width(), advance(U'A') + advance(U'V') + 10, 1e-9);
}

TEST_F(TextLayoutTest, KerningAppliesOnlyToGapsInsideALine) {
    const double plain = advance(U'A') + advance(U'V');
    // A kerning key is the string index of the character after the gap, and its value counts in
    // thousandths of the size: -40 at size 100 is -4 points. In "AV" only key 1 is a gap; 0 lies
    // before the first letter, 2 after the last, and -1 and 99 outside the text. In "A\nV" keys 1
    // and 2 both touch the line feed, so neither changes a width. In "AVA" the two gaps give +2.5
    // and -1.
    const struct {
        QString string;
        std::map<std::int64_t, double> kerning;
        double tracking;
        double width; // of the widest line
    } cases[] = {
        {"AV", {{1, -40}}, 0, plain - 4},
        {"AV", {{1, -40}}, 10, plain - 4 + 10},
        {"AV", {{0, -40}}, 0, plain},
        {"AV", {{2, -40}}, 0, plain},
        {"AV", {{-1, 500}, {99, 500}}, 0, plain},
        {"A\nV", {{1, 300}, {2, 300}}, 0, std::max(advance(U'A'), advance(U'V'))},
        {"AVA", {{1, 25}, {2, -10}}, 0, plain + advance(U'A') + 2.5 - 1},
    };
    for (const auto& c : cases) {
        TextSpec s = textSpec(c.string);
        s.kerning = c.kerning;
        s.tracking = c.tracking;
        EXPECT_NEAR(layout(s).width(), c.width, 1e-9)
            << c.string.toStdString() << " tracking " << c.tracking;
    }
    // The kern replaces the tracking of its character, so a kerned gap at
    // tracking 10 is as wide as at tracking 0.
    TextSpec tracked = textSpec("AV");
    tracked.tracking = 10;
    tracked.kerning = std::map<std::int64_t, double>{{1, -40}};
    const TextLayout l = layout(tracked);
    // The caret before V lies past A's advance by the kern and the tracking together: -4 + 10 = 6
    // points.
    EXPECT_NEAR(l.lines()[0].ctLine->offsetForStringIndex(1), advance(U'A') - 4 + 10, 1e-9);
}

TEST_F(TextLayoutTest, ClustersCarryKerningWholeAndMarksStayOnTheirLetter) {
    // e + combining acute, then v: both gaps 1 (inside the cluster) and 2
    // (after it) space the cluster, once.
    const QString text = QStringLiteral("e\u0301v");
    const double plain = layout(textSpec(text)).width();
    // A value of 100 is 10 points at size 100. The width must grow by 10 for either key: 0 would
    // mean that a kern inside the cluster was lost.
    for (std::int64_t key : {1, 2}) {
        TextSpec s = textSpec(text);
        s.kerning = std::map<std::int64_t, double>{{key, 100}};
        const TextLayout l = layout(s);
        EXPECT_NEAR(l.width(), plain + 10, 1e-9) << key;
        // The caret after the cluster moved; the one inside it did not split
        // the cluster.
        const ShapedLine& line = *l.lines()[0].ctLine;
        // Index 1 lies between the e and its accent, so its caret falls back to the start of the
        // cluster. Index 2 is the caret before v, exactly one v advance left of the line's end,
        // which shows that the space was added before v and not after it.
        EXPECT_EQ(line.offsetForStringIndex(1), line.offsetForStringIndex(0));
        EXPECT_NEAR(line.offsetForStringIndex(2), line.offsetForStringIndex(3) - advance(U'v'),
                    1e-9);
    }
    // Heavy tracking leaves the accent over its e.
    TextSpec tracked = textSpec(text);
    // Tracking 100 at size 100 is 100 points a gap. Were it put between the letter and its mark,
    // the united box would be far wider than the 1.2 advances allowed below.
    tracked.tracking = 100;
    const TextLayout l = layout(tracked);
    // Letter and accent may be separate outlines that carry the same cluster text, so their boxes
    // are united. The box staying null would mean that no outline matched.
    Rect cluster = Rect::null();
    for (const TextLayout::GlyphOutline& g : l.glyphs())
        if (g.text == QStringLiteral("e\u0301")) cluster = cluster.united(g.path.pathBoundingBox());
    ASSERT_FALSE(cluster.isNull());
    EXPECT_LT(cluster.width(), advance(U'e') * 1.2);
}

TEST_F(TextLayoutTest, ControlCharactersTakeNoSpaceAndDrawNothing) {
    const TextLayout cr = layout(textSpec("A\rB"));
    EXPECT_NEAR(cr.width(), advance(U'A') + advance(U'B'), 1e-9);
    // Three characters give two entries: positions in glyphs() are not string indices, and the
    // text of each entry says what it draws.
    ASSERT_EQ(cr.glyphs().size(), 2);
    EXPECT_EQ(cr.glyphs()[0].text, "A");
    EXPECT_EQ(cr.glyphs()[1].text, "B");
    // Spaces advance but have no outline entry.
    const TextLayout spaced = layout(textSpec("A B"));
    EXPECT_EQ(spaced.glyphs().size(), 2);
    EXPECT_NEAR(spaced.width(), advance(U'A') + advance(U' ') + advance(U'B'), 1e-9);
}

// --- Placement -------------------------------------------------------------------

TEST_F(TextLayoutTest, AlignsLinesWithinTheWidestLine) {
    const QString text = QStringLiteral("WWW\ni");
    for (TextAlign align : {TextAlign::left, TextAlign::center, TextAlign::right}) {
        TextSpec s = textSpec(text);
        s.align = align;
        const TextLayout l = layout(s);
        const double wide = 3 * advance(U'W');
        const double narrow = advance(U'i');
        EXPECT_NEAR(l.width(), wide, 1e-9);
        // The widest line defines the width, so it starts at 0 under each alignment and only the
        // narrower line moves. If the lines were 240 and 20 wide, the second would start at 0, 110
        // or 220.
        EXPECT_EQ(l.lines()[0].x, 0);
        const double expected = align == TextAlign::left     ? 0
                                : align == TextAlign::center ? (wide - narrow) / 2
                                                             : wide - narrow;
        EXPECT_NEAR(l.lines()[1].x, expected, 1e-9);
    }
}

TEST_F(TextLayoutTest, BaselinesCentreTheFontsHeightInEachBand) {
    // Roboto's hhea ascent and descent, read straight from the table.
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, robotoRegular.toLocal8Bit().constData(), 0, &face), 0);
    const double scale = 50.0 / face->units_per_EM;
    const double ascent = face->ascender * scale;
    // FreeType gives the descender as a negative number below the baseline, while the layout's
    // descent is positive, hence the sign.
    const double descent = -face->descender * scale;
    // The metrics have been copied out by now. The face goes before the library, because closing
    // the library frees the faces that it still owns.
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    // The font's height is centred in the band even when the band is smaller. With an ascent of 46
    // and a descent of 12, say, a band of 75 puts the baseline at (75 - 58) / 2 + 46 = 54.5. A
    // band of 25 puts it at -16.5 + 46 = 29.5, below the band itself.
    for (double lineHeight : {1.5, 0.5}) {
        TextSpec s = textSpec("A\nB", 50);
        s.lineHeight = lineHeight;
        const TextLayout l = layout(s);
        EXPECT_NEAR(l.ascent(), ascent, 1e-9);
        EXPECT_NEAR(l.descent(), descent, 1e-9);
        for (std::size_t i = 0; i < 2; ++i) {
            const TextLayout::Line& line = l.lines()[i];
            EXPECT_DOUBLE_EQ(line.top, double(i) * 50 * lineHeight);
            EXPECT_NEAR(line.baseline - line.top, (50 * lineHeight - ascent - descent) / 2 + ascent,
                        1e-9);
        }
    }
}

// --- Outlines -------------------------------------------------------------------

TEST_F(TextLayoutTest, GlyphOutlinesAreTheFontsOwnPlacedOnTheBaseline) {
    // FreeType's own decomposition of "g" (it has contours below the
    // baseline) in font units.
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, robotoRegular.toLocal8Bit().constData(), 0, &face), 0);
    const FT_UInt glyph = FT_Get_Char_Index(face, 'g');
    // Loading without scale or hinting keeps the outline in plain font units, so one factor, size
    // / units_per_EM, turns it into points.
    ASSERT_EQ(FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP),
              0);
    FT_BBox bbox;
    // This box is the exact extent of the curves, not of their control points, so it can be
    // compared with pathBoundingBox().
    ASSERT_EQ(FT_Outline_Get_BBox(&face->glyph->outline, &bbox), 0);
    const int contours = face->glyph->outline.n_contours;
    const double scale = 72.0 / face->units_per_EM;
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    TextSpec s = textSpec("Ag", 72);
    s.tracking = 5;
    const TextLayout l = layout(s);
    ASSERT_EQ(l.glyphs().size(), 2);
    const TextLayout::GlyphOutline& g = l.glyphs()[1];
    EXPECT_EQ(g.text, "g");
    // The g starts after A's advance and one tracking gap: 5 hundredths of 72, which is 3.6
    // points.
    const double originX = advance(U'A', 72) + 0.05 * 72;
    const double baseline = l.lines()[0].baseline;
    const Rect box = g.path.pathBoundingBox();
    EXPECT_NEAR(box.minX(), originX + bbox.xMin * scale, 1e-6);
    EXPECT_NEAR(box.maxX(), originX + bbox.xMax * scale, 1e-6);
    // Font coordinates grow upwards and layout coordinates downwards, so the top edge comes from
    // yMax and the bottom edge from yMin, both subtracted from the baseline.
    EXPECT_NEAR(box.minY(), baseline - bbox.yMax * scale, 1e-6);
    EXPECT_NEAR(box.maxY(), baseline - bbox.yMin * scale, 1e-6);
    int moves = 0;
    // Each contour opens with one moveTo, so counting them shows that no contour was dropped or
    // split.
    for (const PathElement& e : g.path.elements())
        if (e.type == PathElement::Type::moveTo) ++moves;
    EXPECT_EQ(moves, contours);

    // The combined path holds every glyph's outline.
    EXPECT_EQ(l.path().elementCount(),
              l.glyphs()[0].path.elementCount() + l.glyphs()[1].path.elementCount());
    EXPECT_EQ(l.path().pathBoundingBox(), l.glyphs()[0].path.pathBoundingBox().united(box));
}

// --- Fonts ------------------------------------------------------------------------

TEST_F(TextLayoutTest, UnavailableFontUsesTheHelveticaStandInUntilItArrives) {
    const FontFacePtr standIn = FallbackFonts::face(FallbackFonts::helveticaName);
    ASSERT_TRUE(standIn);
    EXPECT_FALSE(FallbackFonts::files("helvetica").isEmpty());

    for (const QString& family : {QStringLiteral("No Such Family"), QStringLiteral("")}) {
        TextSpec s = textSpec("AB", 40);
        s.family = family;
        const TextLayout l = layout(s);
        EXPECT_FALSE(l.loaded());
        EXPECT_NEAR(l.ascent(), standIn->ascent() * 40 / standIn->unitsPerEm(), 1e-9);
        EXPECT_NEAR(l.width(), advance(*standIn, U'A', 40) + advance(*standIn, U'B', 40), 1e-9);
        EXPECT_EQ(l.glyphs().size(), 2);
    }

    // Bold is in the catalogue but not on disk yet; the catalogue's closest
    // variant of "700" is "700" itself.
    TextSpec bold = textSpec("AB", 40);
    bold.variant = "700";
    EXPECT_FALSE(layout(bold).loaded());
    // The file appears after a layout has already failed to find it. A new layout must pick it up,
    // so the earlier miss may not be remembered for good.
    ASSERT_TRUE(writeAll(store->fontFilePath("Roboto", "700"), readAll(robotoBold)));
    const TextLayout arrived = layout(bold);
    EXPECT_TRUE(arrived.loaded());
    const FontFacePtr boldFace = FontFace::fromFile(robotoBold);
    EXPECT_NEAR(arrived.width(), advance(*boldFace, U'A', 40) + advance(*boldFace, U'B', 40), 1e-9);

    // A variant the family lacks takes its closest one.
    TextSpec heavy = textSpec("AB", 40);
    heavy.variant = "900";
    // This depends on the 700 file written above: 900 is not in the catalogue, and of 400 and 700
    // the nearer one is 700.
    EXPECT_NEAR(layout(heavy).width(), arrived.width(), 1e-9);
}

TEST_F(TextLayoutTest, CharactersTheFontLacksComeFromTheFallbackFace) {
    const FontFacePtr dejaVu = FontFace::fromFile(dejaVuSans);
    ASSERT_TRUE(dejaVu);
    // Glyph 0 means that a face has no glyph for the character. Both checks guard the premise:
    // Roboto lacks the snowman and DejaVu Sans has it, so its advance can only have come from the
    // fallback.
    ASSERT_EQ(roboto->glyphForCodePoint(U'\u2603'), 0u); // snowman
    ASSERT_NE(dejaVu->glyphForCodePoint(U'\u2603'), 0u);
    const TextLayout l = layout(textSpec(QStringLiteral("A\u2603B")));
    EXPECT_TRUE(l.loaded());
    EXPECT_NEAR(l.width(), advance(U'A') + advance(*dejaVu, U'\u2603', 100) + advance(U'B'), 1e-9);
    ASSERT_EQ(l.glyphs().size(), 3);
    EXPECT_EQ(l.glyphs()[1].text, QStringLiteral("\u2603"));
    const ShapedLine& line = *l.lines()[0].ctLine;
    // The change of face splits the line into three runs, A, snowman and B; only the middle one
    // may leave Roboto.
    ASSERT_EQ(line.runs().size(), 3u);
    EXPECT_EQ(line.runs()[1].font->facePtr()->familyName(), "DejaVu Sans");
}

TEST_F(TextLayoutTest, RightToLeftRunsReadFromTheRight) {
    // Alef then bet: alef is drawn right of bet.
    const TextLayout l = layout(textSpec(QStringLiteral("\u05d0\u05d1")));
    ASSERT_EQ(l.glyphs().size(), 2);
    Rect alef, bet;
    for (const TextLayout::GlyphOutline& g : l.glyphs())
        (g.text == QStringLiteral("\u05d0") ? alef : bet) = g.path.pathBoundingBox();
    // The middle of alef is compared instead of its left edge, which leaves room for outlines that
    // reach a little past their advances.
    EXPECT_GT(alef.midX(), bet.maxX());
    const ShapedLine& line = *l.lines()[0].ctLine;
    EXPECT_TRUE(line.runs()[0].rightToLeft);
    // In a right-to-left line the caret of index 0 is at the right edge and offsets fall as the
    // index grows. A click right of the text therefore gives 0 and one left of it gives 2, the
    // end.
    EXPECT_NEAR(line.offsetForStringIndex(0), l.width(), 1e-9);
    EXPECT_LT(line.offsetForStringIndex(1), line.offsetForStringIndex(0));
    EXPECT_EQ(l.index({l.width() + 50, 10}), 0);
    EXPECT_EQ(l.index({-50, 10}), 2);
}

// Bidirectional text: numbers and left-to-right words inside right-to-left
// text keep their reading order, and neutral characters between runs of
// different directions take the direction around them.
TEST_F(TextLayoutTest, NumbersAfterRightToLeftWordsKeepTheirOrder) {
    const TextLayout l = layout(textSpec(QStringLiteral("\u05e9\u05dc\u05d5\u05dd 123")));
    // Outlines are looked up by their text, as the order of glyphs() need not be the reading order
    // here. This works because no character occurs twice.
    std::map<QString, Rect> boxes;
    for (const TextLayout::GlyphOutline& g : l.glyphs())
        boxes[g.text] = g.path.pathBoundingBox();
    ASSERT_EQ(boxes.count("1") + boxes.count("2") + boxes.count("3"), 3u);
    EXPECT_LT(boxes["1"].maxX(), boxes["2"].minX());
    EXPECT_LT(boxes["2"].maxX(), boxes["3"].minX());
    // The digits stand left of the Hebrew word, read from the right.
    EXPECT_LT(boxes["3"].maxX(), boxes[QStringLiteral("\u05dd")].minX());
    const ShapedLine& line = *l.lines()[0].ctLine;
    // The word takes indices 0 to 3, the space 4 and the digits 5 to 7, so carets rise again
    // inside the number although the text around it runs the other way.
    EXPECT_LT(line.offsetForStringIndex(5), line.offsetForStringIndex(6));
    EXPECT_LT(line.offsetForStringIndex(6), line.offsetForStringIndex(7));
}

TEST_F(TextLayoutTest, SpacesBetweenDirectionsStayOnTheirSide) {
    // a b c _ shin lamed vav mem _ d e f, drawn "abc " + the Hebrew word
    // read from the right + " def".
    const TextLayout l = layout(textSpec(QStringLiteral("abc \u05e9\u05dc\u05d5\u05dd def")));
    // Indices in this string: abc is 0 to 2, the first space 3, shin to mem 4 to 7, the second
    // space 8, and def 9 to 11.
    const ShapedLine& line = *l.lines()[0].ctLine;
    auto caret = [&](int i) { return line.offsetForStringIndex(i); };
    const double abc = advance(U'a') + advance(U'b') + advance(U'c');
    const double space = advance(U' ');
    EXPECT_NEAR(caret(3), abc, 1e-9);
    // The Hebrew word starts (on its right) where the second space begins,
    // and ends (mem, on its left) one space after "abc".
    EXPECT_NEAR(caret(4), caret(8), 1e-9);
    EXPECT_GT(caret(5), caret(6));
    EXPECT_NEAR(caret(9) - caret(8), space, 1e-9);
    double hebrewLeft = inf, hebrewRight = -inf;
    for (const TextLayout::GlyphOutline& g : l.glyphs())
        if (g.text.at(0).unicode() >= 0x5d0 && g.text.at(0).unicode() <= 0x5ea) {
            hebrewLeft = std::min(hebrewLeft, g.path.pathBoundingBox().minX());
            hebrewRight = std::max(hebrewRight, g.path.pathBoundingBox().maxX());
        }
    // The half space leaves room for side bearings. A space drawn on the wrong side would let the
    // Hebrew outlines touch abc or def and break one of the two limits.
    EXPECT_GT(hebrewLeft, abc + space / 2);
    EXPECT_LT(hebrewRight, caret(9) - space / 2);

    // Hit testing reads the visual order: the right half of shin is its
    // start, its left half past it; the left half of the second space is
    // before it.
    const double shinLeft = caret(5);
    EXPECT_EQ(l.index({caret(4) - 0.2 * (caret(4) - shinLeft), 10}), 4);
    EXPECT_EQ(l.index({caret(4) - 0.8 * (caret(4) - shinLeft), 10}), 5);
    // Carets 4 and 8 share one x, so the side of the point decides: left of it lies shin, right of
    // it the second space, which is split at its middle between 8 and 9.
    EXPECT_EQ(l.index({caret(8) + space * 0.3, 10}), 8);
    EXPECT_EQ(l.index({caret(8) + space * 0.7, 10}), 9);

    // Selecting mem, the space and d: mem is drawn left of the Hebrew word,
    // the space and d right of it, so two rectangles.
    const QList<Rect> rects = l.selectionRects({7, 3});
    ASSERT_EQ(rects.size(), 2);
    EXPECT_NEAR(rects[0].minX(), abc + space, 1e-9);
    EXPECT_NEAR(rects[0].maxX(), caret(7), 1e-9);
    EXPECT_NEAR(rects[1].minX(), caret(8), 1e-9);
    EXPECT_NEAR(rects[1].maxX(), caret(10), 1e-9);
}

// --- Caret queries -----------------------------------------------------------------

TEST_F(TextLayoutTest, IndexAtPointFindsTheNearestCaret) {
    TextSpec s = textSpec("AB\nCD");
    s.align = TextAlign::right;
    const TextLayout l = layout(s);
    // With right alignment the narrower line is shifted, so expected x values start from each
    // line's own x and not from 0.
    const double first = l.lines()[0].x;
    const TextLayout::Line& second = l.lines()[1];
    const double a = advance(U'A');
    const struct {
        Point p;
        qsizetype index;
    } cases[] = {
        {{first + a * 0.4, 10}, 0},
        {{first + a * 0.6, 10}, 1},
        {{1e6, 10}, 2},
        {{-1e6, 10}, 0},
        {{10, -500}, 0},
        {{second.x - 50, 121}, 3},
        {{second.x + advance(U'C') * 0.9, 200}, 4},
        {{1e6, 1e6}, 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(l.index(c.p), c.index) << c.p.x << "," << c.p.y;
    EXPECT_EQ(l.indexOnLine(1, 1e6), 5);
    // caretOffset() includes the alignment shift of its line, while offsetForStringIndex() counts
    // from the start of the line.
    EXPECT_NEAR(l.caretOffset(4), second.x + advance(U'C'), 1e-9);
    EXPECT_NEAR(l.caretOffset(1), advance(U'A') + l.lines()[0].x, 1e-9);
}

TEST_F(TextLayoutTest, CaretsNeverSplitASurrogatePair) {
    const QString text = QStringLiteral("a\U0001F600b");
    const TextLayout l = layout(textSpec(text));
    const ShapedLine& line = *l.lines()[0].ctLine;
    // The emoji takes two UTF-16 units, 1 and 2, so index 2 falls between its halves and shares
    // the caret of index 1. The sweep below goes past both ends of the line to show that no point
    // gives index 2.
    EXPECT_EQ(line.offsetForStringIndex(2), line.offsetForStringIndex(1));
    for (double x = -10; x < l.width() + 10; x += 3)
        EXPECT_NE(l.index({x, 5}), 2);
}

TEST_F(TextLayoutTest, LineIndexOfAnIndex) {
    const TextLayout l = layout(textSpec("AB\n\nC"));
    const struct {
        qsizetype index;
        int line;
    } cases[] = {{-5, 0}, {0, 0}, {2, 0}, {3, 1}, {4, 2}, {5, 2}, {999, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(l.lineIndex(c.index), c.line) << c.index;
}

TEST_F(TextLayoutTest, SelectionRectanglesCoverEachLineOfTheRange) {
    const TextLayout l = layout(textSpec("AB\nCD"));
    const double ab = advance(U'A') + advance(U'B');

    // The first line with its line feed, into the second line.
    QList<Rect> rects = l.selectionRects({0, 4});
    ASSERT_EQ(rects.size(), 2);
    // A selected line feed shows as an extra 30 points at this size, so that selecting a line
    // break is visible even where there is no letter.
    EXPECT_NEAR(rects[0].width(), ab + 30, 1e-9);
    EXPECT_EQ(rects[0].minY(), 0);
    EXPECT_EQ(rects[0].height(), l.lineAdvance());
    EXPECT_NEAR(rects[1].width(), advance(U'C'), 1e-9);
    EXPECT_EQ(rects[1].minY(), l.lineAdvance());

    // Starting exactly at the end of the first line.
    rects = l.selectionRects({2, 2});
    ASSERT_EQ(rects.size(), 2);
    EXPECT_NEAR(rects[0].minX(), ab, 1e-9);
    EXPECT_NEAR(rects[0].width(), 30, 1e-9);

    // Inside one line; empty, negative and far-away ranges.
    rects = l.selectionRects({1, 1});
    ASSERT_EQ(rects.size(), 1);
    EXPECT_NEAR(rects[0].minX(), advance(U'A'), 1e-9);
    EXPECT_TRUE(l.selectionRects({1, 0}).isEmpty());
    EXPECT_TRUE(l.selectionRects({3, -2}).isEmpty());
    EXPECT_TRUE(l.selectionRects({100, 5}).isEmpty());
    // Start plus length would overflow here, so the end of the range cannot be computed by plain
    // addition.
    EXPECT_EQ(l.selectionRects(
                   {std::numeric_limits<qsizetype>::max(), std::numeric_limits<qsizetype>::max()})
                  .size(),
              0);
    // The part before index 0 is cut off and the length is limited to the text, which leaves both
    // lines selected.
    EXPECT_EQ(l.selectionRects({-10, std::numeric_limits<qsizetype>::max()}).size(), 2);

    // A tiny size still gives rectangles at least 1 wide.
    const TextLayout small = layout(textSpec("\nx", 0.5));
    rects = small.selectionRects({0, 2});
    ASSERT_EQ(rects.size(), 2);
    EXPECT_EQ(rects[0].width(), 1);
}

// --- Bad input -------------------------------------------------------------------

TEST_F(TextLayoutTest, BadInputGivesAValidFiniteLayout) {
    const QString strings[] = {
        "",
        "\n\n\n",
        "\r",
        "\r\r\n\t",
        QStringLiteral("e\u0301\u0301\u0301\u0308"),
        QStringLiteral("\u0301 leading mark"),
        QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467 \U0001F1E9\U0001F1EA"),
        QStringLiteral("\u05e9\u05dc\u05d5\u05dd 123 abc"),
        QStringLiteral("\u0645\u0631\u062d\u0628\u0627"),
        QString(QChar(0xD800)) + "x" + QChar(0xDC00),
        QStringLiteral("fi ffl \uFB01"),
    };
    // The lists combine to 11 × 6 × 4 = 264 layouts, so bad values also meet each other and not
    // only ordinary ones.
    const double sizes[] = {36, 0, -5, nan, inf, 1e300};
    const double trackings[] = {0, nan, inf, -1e300};
    for (const QString& string : strings)
        for (double size : sizes)
            for (double tracking : trackings) {
                TextSpec s = textSpec(string, size);
                s.tracking = tracking;
                // The huge line height goes with the one ordinary size, where the product,
                // 3.6e301, is still finite; the other sizes get NaN.
                s.lineHeight = size == 36 ? 1e300 : nan;
                // The smallest 64-bit key would overflow if one were subtracted from it. The other
                // keys put NaN, infinite and huge kerns on gaps that several of the strings really
                // have.
                s.kerning = std::map<std::int64_t, double>{
                    {std::numeric_limits<std::int64_t>::min(), 5}, {1, nan}, {2, inf}, {3, -1e308}};
                s.align = TextAlign::center;
                expectFinite(layout(s), string);
            }
}

TEST_F(TextLayoutTest, LongTextsLayOutWhole) {
    QString paragraph;
    for (int i = 0; i < 10000; ++i)
        paragraph += QStringLiteral("lorem ipsum ");
    // 10,000 repeats of 12 characters are 120,000, cut here to 100,000.
    paragraph.truncate(100000);
    TextSpec s = textSpec(paragraph, 12);
    s.tracking = 3;
    const TextLayout l = layout(s);
    // Only line feeds break lines, so a text of this length stays on one line.
    ASSERT_EQ(l.lines().size(), 1u);
    // This asks for the caret of all 100,001 indices, so a caret lookup that walked the whole line
    // each time would make the test very slow.
    expectFinite(l, "long");
    // 8,333 whole repeats of "lorem ipsum " and "lore": every letter has an
    // outline, no space has.
    EXPECT_EQ(l.glyphs().size(), 100000 - 2 * 8333);
    EXPECT_EQ(l.index({l.width() + 10, 5}), 100000);

    const TextLayout feeds = layout(textSpec(QString(100000, QChar(u'\n')), 12));
    EXPECT_EQ(feeds.lines().size(), 100001u);
    EXPECT_EQ(feeds.lineIndex(50000), 50000);
    EXPECT_EQ(feeds.width(), 0);
}

} // namespace
} // namespace kestrova
