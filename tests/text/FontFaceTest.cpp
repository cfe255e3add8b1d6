#include "text/FontFace.h"

#include <gtest/gtest.h>

#include <QFile>

namespace kestrova {
namespace {

const QString roboto =
    QStringLiteral("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf");
const QString dejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");

TEST(FontFace, LoadsARealFontWithItsNamesAndMetrics) {
    FontFacePtr face = FontFace::fromFile(roboto);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->familyName(), "Roboto");
    EXPECT_EQ(face->unitsPerEm(), 2048);
    EXPECT_GT(face->glyphCount(), 100);
    EXPECT_GT(face->ascent(), 0);
    EXPECT_GT(face->descent(), 0);
    EXPECT_GE(face->leading(), 0);
    // Line height of Roboto lies between 1 and 1.5 em.
    const double lineHeight = (face->ascent() + face->descent()) / face->unitsPerEm();
    EXPECT_GT(lineHeight, 1.0);
    EXPECT_LT(lineHeight, 1.5);
}

TEST(FontFace, RejectsBytesThatAreNoFont) {
    const QList<QByteArray> cases = {
        {},
        QByteArray("not a font at all"),
        QByteArray(5000, '\0'),
        QByteArray("\x00\x01\x00\x00\x00\x10garbage", 14),
    };
    for (const QByteArray& bytes : cases)
        EXPECT_FALSE(FontFace::fromData(bytes)) << bytes.size();
    EXPECT_FALSE(FontFace::fromFile(QStringLiteral("/nonexistent/font.ttf")));

    // A real font cut short is no font either (or at least never crashes).
    QFile file(roboto);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    for (qsizetype cut : {qsizetype(12), qsizetype(400), whole.size() / 2}) {
        FontFacePtr face = FontFace::fromData(whole.left(cut));
        if (face) (void)face->glyphPath(face->glyphForCodePoint(U'A'), 0.01);
    }
}

TEST(FontFace, OutlinesAreUnhintedAndYDown) {
    FontFacePtr face = FontFace::fromFile(roboto);
    ASSERT_TRUE(face);
    const std::uint32_t glyph = face->glyphForCodePoint(U'H');
    ASSERT_NE(glyph, 0u);
    const double size = 100;
    const Path path = face->glyphPath(glyph, size / face->unitsPerEm());
    ASSERT_FALSE(path.isEmpty());
    const Rect box = path.pathBoundingBox();
    // An upper-case H stands on the baseline and reaches up to the cap
    // height, which is negative y in the y-down world.
    EXPECT_NEAR(box.maxY(), 0, 0.01);
    EXPECT_NEAR(-box.minY(), face->capHeight() * size / face->unitsPerEm(), 0.5);
    EXPECT_GT(box.width(), 0);
    EXPECT_LT(box.maxX(), face->advance(glyph) * size / face->unitsPerEm());
    // The crossbar leaves the space between the stems empty above and below.
    EXPECT_TRUE(path.contains({box.midX(), box.midY()}));
    EXPECT_FALSE(path.contains({box.midX(), box.minY() + 1}));

    // A space has an advance but no outline; ids out of range give nothing.
    const std::uint32_t space = face->glyphForCodePoint(U' ');
    EXPECT_TRUE(face->glyphPath(space, 1).isEmpty());
    EXPECT_GT(face->advance(space), 0);
    EXPECT_TRUE(face->glyphPath(std::uint32_t(face->glyphCount()) + 5, 1).isEmpty());
    EXPECT_EQ(face->advance(std::uint32_t(face->glyphCount()) + 5), 0);
    EXPECT_EQ(face->glyphForCodePoint(char32_t(0x10FFFF)), 0u);
}

TEST(FontFace, GivesRawTablesAndGlyphNames) {
    FontFacePtr face = FontFace::fromFile(dejaVu);
    ASSERT_TRUE(face);
    const QByteArray head = face->table(FontFace::tag("head"));
    ASSERT_EQ(head.size(), 54);
    // unitsPerEm sits at offset 18 of the head table, big-endian.
    const int upem = (std::uint8_t(head[18]) << 8) | std::uint8_t(head[19]);
    EXPECT_EQ(upem, face->unitsPerEm());
    EXPECT_TRUE(face->table(FontFace::tag("zzzz")).isEmpty());
    EXPECT_EQ(face->glyphName(face->glyphForCodePoint(U'A')), "A");
}

TEST(SizedFont, ScalesFontUnitsToPoints) {
    FontFacePtr face = FontFace::fromFile(roboto);
    ASSERT_TRUE(face);
    SizedFont font(face, 24);
    EXPECT_DOUBLE_EQ(font.scale(), 24.0 / 2048);
    EXPECT_DOUBLE_EQ(font.ascent(), face->ascent() * 24 / 2048);
    const std::uint32_t glyph = face->glyphForCodePoint(U'o');
    EXPECT_DOUBLE_EQ(font.advance(glyph), face->advance(glyph) * 24 / 2048);
    const Rect box = font.glyphPath(glyph).pathBoundingBox();
    // A lower-case o of a 24 pt font is roughly half an em high.
    EXPECT_GT(box.height(), 24 * 0.4);
    EXPECT_LT(box.height(), 24 * 0.65);
}

} // namespace
} // namespace kestrova
