/*
 * Checks the code that packs font tables into a single sfnt file, from a list of tables and from
 * an open FreeType face. The first tests use small made-up tables and read the header, directory,
 * padding and checksums back byte by byte. The later ones rewrite real fonts, plain and
 * WOFF-wrapped, then compare tables and glyph outlines with the source.
 */
#include "FontFileHelpers.h"
#include "text/DisplayFonts.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kestrova;
using namespace kestrova::testing;
using DisplayFonts::Table;

namespace {

// Adding i to the packed tag counts up from its last character and carries into the ones before,
// so the tags stay distinct beyond 256 tables.
QList<Table> numberedTables(int n) {
    QList<Table> tables;
    for (int i = 0; i < n; ++i)
        tables.append({tag("t000") + std::uint32_t(i), QByteArray(4, char(i))});
    return tables;
}

} // namespace

// The three fields follow from the largest power of two not above n. For 20 tables that is 16:
// searchRange is 16 * 16 = 256, entrySelector is log2(16) = 4 and rangeShift is 20 * 16 - 256 =
// 64. With 4095 tables n * 16 is 65520, which still fits in 16 bits.
TEST(SfntWriter, DirectoryHeaderFollowsTableCount) {
    struct Case {
        int n, searchRange, entrySelector, rangeShift;
    };
    for (Case c : {Case{1, 16, 0, 0}, Case{2, 32, 1, 0}, Case{3, 32, 1, 16}, Case{16, 256, 4, 0},
                   Case{20, 256, 4, 64}, Case{4095, 32768, 11, 32752}}) {
        SCOPED_TRACE(c.n);
        const auto file = DisplayFonts::sfnt(numberedTables(c.n));
        ASSERT_TRUE(file);
        EXPECT_EQ(be16(*file, 4), c.n);
        EXPECT_EQ(be16(*file, 6), c.searchRange);
        EXPECT_EQ(be16(*file, 8), c.entrySelector);
        EXPECT_EQ(be16(*file, 10), c.rangeShift);
    }
}

TEST(SfntWriter, RefusesNoTablesAndTooManyTables) {
    EXPECT_FALSE(DisplayFonts::sfnt(QList<Table>{}));
    // maxTables itself is already refused, so the largest accepted count is one below it.
    EXPECT_FALSE(DisplayFonts::sfnt(numberedTables(DisplayFonts::maxTables)));
    // The count is stored in 16 bits, where 70000 would be cut to 4464.
    EXPECT_FALSE(DisplayFonts::sfnt(numberedTables(70000)));
}

TEST(SfntWriter, RefusesFilesBeyondTheSizeLimit) {
    // Five tags sharing one block of bytes: the total passes the limit.
    const QByteArray block(DisplayFonts::maxFontBytes / 4, '\0');
    QList<Table> tables;
    for (const char* t : {"aaaa", "bbbb", "cccc", "dddd", "eeee"})
        tables.append({tag(t), block});
    // Each block is a quarter of the limit, so no table is too large alone; the five together come
    // to 1.25 times the limit.
    EXPECT_FALSE(DisplayFonts::sfnt(tables));
}

TEST(SfntWriter, VersionTellsCffFromTrueType) {
    // The contents are no real outlines, so the version must be chosen by the tag alone.
    const QList<Table> cff{{tag("CFF "), "abcd"}, {tag("cmap"), "x"}};
    const QList<Table> glyf{{tag("glyf"), "abcd"}, {tag("cmap"), "x"}};
    EXPECT_EQ(DisplayFonts::sfnt(cff)->left(4), QByteArray("OTTO"));
    // The length is given because the literal begins with a zero byte and would otherwise be taken
    // as empty.
    EXPECT_EQ(DisplayFonts::sfnt(glyf)->left(4), QByteArray("\0\1\0\0", 4));
}

TEST(SfntWriter, TablesSortedAsUnsignedTagsAndPaddedToFourBytes) {
    // Upper case sorts before lower case, a high first byte sorts last, and a
    // zero-length table takes the current offset without padding.
    const QList<Table> tables{{0xFF000000u, "last"},
                              {tag("name"), "12345"},
                              {tag("OS/2"), ""},
                              {tag("cmap"), "abcdefgh"}};
    const auto file = DisplayFonts::sfnt(tables);
    ASSERT_TRUE(file);
    const auto recs = records(*file);
    ASSERT_EQ(recs.size(), 4u);
    EXPECT_EQ(recs[0].tag, tag("OS/2"));
    EXPECT_EQ(recs[1].tag, tag("cmap"));
    EXPECT_EQ(recs[2].tag, tag("name"));
    EXPECT_EQ(recs[3].tag, 0xFF000000u);

    // The header takes 12 bytes and each of the four records 16, so data starts at 76. The empty
    // table and cmap both sit there, name follows at 84 and the last table at 92, which ends the
    // file at 96.
    EXPECT_EQ(recs[0].offset, 12u + 16 * 4);
    EXPECT_EQ(recs[0].length, 0u);
    EXPECT_EQ(recs[0].checksum, 0u);
    EXPECT_EQ(recs[1].offset, recs[0].offset);
    EXPECT_EQ(recs[2].offset, recs[1].offset + 8);
    EXPECT_EQ(recs[2].length, 5u);
    EXPECT_EQ(recs[3].offset, recs[2].offset + 8); // 5 bytes + 3 of padding
    EXPECT_EQ(file->mid(recs[2].offset + 5, 3), QByteArray(3, '\0'));
    EXPECT_EQ(file->size(), qsizetype(recs[3].offset) + 4);
    for (const Record& r : recs) {
        // Writing has reordered the tables, so the source bytes are looked up by tag and not by
        // index.
        EXPECT_EQ(file->mid(r.offset, r.length), [&] {
            for (const Table& t : tables)
                if (t.tag == r.tag) return t.bytes;
            return QByteArray();
        }());
        EXPECT_EQ(r.checksum, DisplayFonts::tableChecksum(file->mid(r.offset, r.length)));
    }
}

TEST(SfntWriter, TableChecksumPadsWithZeros) {
    EXPECT_EQ(DisplayFonts::tableChecksum(""), 0u);
    // The fifth byte starts a second word that is filled up with zeros to 05000000.
    EXPECT_EQ(DisplayFonts::tableChecksum(QByteArray("\x01\x02\x03\x04\x05", 5)),
              0x01020304u + 0x05000000u);
    // Sums wrap modulo 2^32.
    EXPECT_EQ(DisplayFonts::tableChecksum(QByteArray(8, '\xFF')), 0xFFFFFFFEu);
}

TEST(SfntWriter, HeadAdjustmentMakesTheFileSumMagic) {
    // The filler leaves a nonzero value in bytes 8 to 11, where the adjustment goes, so the writer
    // has to replace it and cannot rely on finding zeros.
    QByteArray head(54, '\x5A');
    const auto file = DisplayFonts::sfnt({{tag("head"), head}, {tag("maxp"), "123456"}});
    ASSERT_TRUE(file);
    EXPECT_EQ(DisplayFonts::tableChecksum(*file), 0xB1B0AFBAu);
    const Record headRecord = records(*file)[0];
    ASSERT_EQ(headRecord.tag, tag("head"));
    QByteArray zeroed = head;
    zeroed.replace(8, 4, QByteArray(4, '\0'));
    // The directory records the checksum of head with its adjustment zeroed, since the adjustment
    // depends on the sum of the whole file, the directory included.
    EXPECT_EQ(headRecord.checksum, DisplayFonts::tableChecksum(zeroed));
    EXPECT_EQ(file->mid(headRecord.offset, 8), head.left(8));
    EXPECT_EQ(file->mid(headRecord.offset + 12, 42), head.mid(12));
}

// The adjustment takes bytes 8 to 11, so head needs at least 12 bytes. This one has 11 and must be
// copied unchanged.
TEST(SfntWriter, ShortHeadGetsNoAdjustment) {
    const QByteArray head("0123456789A");
    const auto file = DisplayFonts::sfnt({{tag("head"), head}});
    ASSERT_TRUE(file);
    EXPECT_EQ(file->mid(records(*file)[0].offset, 11), head);
}

// Real fonts in every container FreeType reads come out as plain files whose
// tables equal the source's (bar the head adjustment) and whose glyphs have
// the same outlines.
TEST(SfntWriter, RewrittenFontsDrawTheSameOutlines) {
    const QByteArray ttf = readFile(fixture("Humor-Sans.ttf"));
    const QByteArray otf = readFile(fixture("Havana-Regular.otf"));
    ASSERT_FALSE(ttf.isEmpty());
    ASSERT_FALSE(otf.isEmpty());
    struct Case {
        const char* name;
        QByteArray bytes, plain;
        bool cff;
    };
    const std::vector<Case> cases{{"ttf", ttf, ttf, false},
                                  {"otf", otf, otf, true},
                                  {"woff", woffOf(ttf), ttf, false},
                                  {"woff around cff", woffOf(otf), otf, true}};
    // Declared before the faces so that it is destroyed after them, as a FreeType face must not
    // outlive its library.
    FreeType ft;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FacePtr source = openFace(ft, c.bytes);
        ASSERT_TRUE(source);
        const auto written = DisplayFonts::sfnt(source.get());
        ASSERT_TRUE(written);
        EXPECT_EQ(written->left(4), c.cff ? QByteArray("OTTO") : QByteArray("\0\1\0\0", 4));
        EXPECT_EQ(DisplayFonts::tableChecksum(*written), 0xB1B0AFBAu);

        auto expected = tablesOf(c.plain);
        auto actual = tablesOf(*written);
        ASSERT_EQ(actual.size(), expected.size());
        // The writer sorts by tag, so the source tables are put in the same order to be compared
        // pair by pair.
        std::sort(expected.begin(), expected.end(),
                  [](const Table& a, const Table& b) { return a.tag < b.tag; });
        for (qsizetype i = 0; i < actual.size(); ++i) {
            EXPECT_EQ(actual[i].tag, expected[i].tag);
            if (actual[i].tag == tag("head")) {
                // The adjustment depends on the layout of the whole file, so it may differ from
                // the source and is zeroed on both sides.
                actual[i].bytes.replace(8, 4, QByteArray(4, '\0'));
                expected[i].bytes.replace(8, 4, QByteArray(4, '\0'));
            }
            EXPECT_EQ(actual[i].bytes, expected[i].bytes);
        }

        FacePtr reloaded = openFace(ft, *written);
        ASSERT_TRUE(reloaded);
        ASSERT_EQ(reloaded->num_glyphs, source->num_glyphs);
        int drawn = 0;
        for (FT_UInt g = 0; g < FT_UInt(source->num_glyphs); ++g) {
            const auto a = outline(source.get(), g);
            const auto b = outline(reloaded.get(), g);
            // A glyph without an outline must lack one in both fonts; such glyphs are then
            // skipped.
            ASSERT_EQ(a.has_value(), b.has_value()) << "glyph " << g;
            if (!a) continue;
            EXPECT_TRUE(*a == *b) << "glyph " << g;
            drawn += a->points.empty() ? 0 : 1;
        }
        // Guards against a pass in which empty outlines were merely compared with empty ones.
        EXPECT_GT(drawn, 50);
    }
}

TEST(SfntWriter, FontsWithoutTablesGiveNothing) {
    FreeType ft;
    const QByteArray bdf = bitmapFont();
    FacePtr face = openFace(ft, bdf);
    ASSERT_TRUE(face); // FreeType reads it, but it has no sfnt tables
    EXPECT_FALSE(DisplayFonts::sfnt(face.get()));
    // The cast selects the overload that takes a face; a null face gives no file.
    EXPECT_FALSE(DisplayFonts::sfnt(FT_Face(nullptr)));
}
