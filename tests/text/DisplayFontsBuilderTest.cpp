/*
 * Tests the build that turns a source folder, with a catalog.json and a fonts folder, into an
 * output folder of .ttf files and a new catalogue. Each test fills a Build, which owns a temporary
 * directory, calls run(), and then looks at the returned error and at what is on disk. Bad
 * catalogues and bad file names must leave no output folder at all, while a font that fails to
 * convert may leave the fonts written before it, but no catalogue. Broken fonts are made by
 * changing a few bytes of a good fixture or by adding thousands of tables to it.
 */
#include "FontFileHelpers.h"
#include "text/DisplayFonts.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// A source folder in a temporary directory, and the output folder beside it.
struct Build {
    // Must stay the first member: the two paths below are initialised from it, and members are
    // initialised in the order of their declaration.
    QTemporaryDir dir;
    QString from = dir.filePath(QStringLiteral("source"));
    QString to = dir.filePath(QStringLiteral("out/VaskDisplay"));

    Build() { QDir().mkpath(from + QStringLiteral("/fonts")); }

    // A failed ASSERT in a helper like this one leaves only the helper; the test is marked as
    // failed but goes on. Opening with WriteOnly empties an existing file, which the rebuild test
    // uses to swap a font under the same name.
    void addFont(const QString& file, const QByteArray& bytes) const {
        QFile f(from + QStringLiteral("/fonts/") + file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    void setCatalog(const QByteArray& json) const {
        QFile f(from + QStringLiteral("/catalog.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json);
    }

    // A catalogue of (name, file, weight) entries, each with source "test".
    void setFamilies(const std::vector<std::tuple<QString, QString, int>>& families) const {
        QJsonArray array;
        for (const auto& [name, file, weight] : families)
            array.append(QJsonObject{{"name", name},
                                     {"file", file},
                                     {"weight", weight},
                                     {"source", QStringLiteral("test")}});
        setCatalog(QJsonDocument(QJsonObject{{"families", array}}).toJson());
    }

    // An empty optional means success, which is why the tests expect success with
    // ASSERT_FALSE(b.run()).
    std::optional<DisplayFonts::Error> run(const QStringList& web = {}) const {
        return DisplayFonts::make(from, to, web);
    }

    QString out(const QString& name) const { return to + QLatin1Char('/') + name; }
    bool hasCatalog() const { return QFileInfo::exists(out(QStringLiteral("catalog.json"))); }
    QStringList outputFiles() const { return QDir(to).entryList(QDir::Files, QDir::Name); }
};

const QByteArray& ttf() {
    static const QByteArray bytes = readFile(fixture("Humor-Sans.ttf"));
    return bytes;
}

const QByteArray& otf() {
    static const QByteArray bytes = readFile(fixture("Havana-Regular.otf"));
    return bytes;
}

// Overwrites one field of a table's record in the font's directory. The records follow a 12-byte
// header and are 16 bytes each, holding tag, checksum, offset and length as fields 0 to 3. For the
// third record (i = 2) and field 3, at is 12 + 32 = 44 and the four bytes from 56 are replaced.
// The table data and the checksums stay as they were, and a font without the wanted table comes
// back unchanged.
QByteArray withRecord(QByteArray font, std::uint32_t wanted, int field, std::uint32_t value) {
    for (int i = 0; i < be16(font, 4); ++i) {
        const qsizetype at = 12 + 16 * i;
        if (be32(font, at) != wanted) continue;
        QByteArray v;
        put32(v, value);
        font.replace(at + 4 * field, 4, v);
    }
    return font;
}

// The font with the glyph count of its maxp table replaced.
QByteArray withGlyphCount(QByteArray font, std::uint16_t count) {
    // The table's offset is read from its record, 8 bytes in, and the count sits 4 bytes into the
    // table, after the version. Only those two bytes change.
    for (int i = 0; i < be16(font, 4); ++i) {
        const qsizetype at = 12 + 16 * i;
        if (be32(font, at) != tag("maxp")) continue;
        QByteArray v;
        put16(v, count);
        font.replace(be32(font, at + 8) + 4, 2, v);
    }
    return font;
}

} // namespace

TEST(DisplayFontsBuilder, BuildsFontsAndSortedPrettyCatalogue) {
    Build b;
    b.addFont(QStringLiteral("Humor-Sans.ttf"), ttf());
    b.addFont(QStringLiteral("Havana-Regular.otf"), otf());
    b.addFont(QStringLiteral("second.otf"), otf());
    // Every entry tests something: weight 950 must come out as 900 while 50 stays, 400.0 counts as
    // a whole number, the unknown key "x" is dropped, and the last name holds quotes and letters
    // outside ASCII.
    b.setCatalog(R"({"families": [
        {"name": "lobster", "file": "Humor-Sans.ttf", "weight": 950, "source": "pkg/a", "x": 1},
        {"name": "Havana", "file": "Havana-Regular.otf", "weight": 50, "source": "b"},
        {"name": "Ünïcode \"Fun\"", "file": "second.otf", "weight": 400.0, "source": ""}]})");
    // The web family LOBSTER differs from "lobster" only in case and must still count as a clash,
    // so that entry is renamed "lobster Display". Roboto matches nothing and changes nothing.
    ASSERT_FALSE(b.run({QStringLiteral("Roboto"), QStringLiteral("LOBSTER")}));

    // The names are sorted by character code, so capitals come before "catalog.json". Both .otf
    // sources are expected under a .ttf name.
    EXPECT_EQ(b.outputFiles(),
              (QStringList{"Havana-Regular.ttf", "Humor-Sans.ttf", "catalog.json", "second.ttf"}));
    const QByteArray catalog = readFile(b.out(QStringLiteral("catalog.json")));
    const QJsonArray entries = QJsonDocument::fromJson(catalog).array();
    // The entries are expected in the order of the source catalogue; it is the keys inside an
    // entry that are sorted.
    ASSERT_EQ(entries.size(), 3);
    const QJsonObject first = entries[0].toObject();
    EXPECT_EQ(first.value("name").toString(), QStringLiteral("lobster Display"));
    EXPECT_EQ(first.value("file").toString(), QStringLiteral("Humor-Sans.ttf"));
    EXPECT_EQ(first.value("weight").toInteger(), 900);
    EXPECT_EQ(first.value("source").toString(), QStringLiteral("pkg/a"));
    EXPECT_EQ(first.keys(), (QStringList{"file", "name", "source", "weight"}));
    const QJsonObject second = entries[1].toObject();
    EXPECT_EQ(second.value("name").toString(), QStringLiteral("Havana"));
    EXPECT_EQ(second.value("file").toString(), QStringLiteral("Havana-Regular.ttf"));
    EXPECT_EQ(second.value("weight").toInteger(), 50);
    EXPECT_EQ(entries[2].toObject().value("name").toString(), QStringLiteral("Ünïcode \"Fun\""));
    EXPECT_EQ(entries[2].toObject().value("weight").toInteger(), 400);

    // Pretty-printed: one key per line, in alphabetical order.
    const QList<QByteArray> lines = catalog.split('\n');
    // The raw lines are compared because parsing would hide the layout: the indent, the space
    // before the colon and the slash written as \/.
    EXPECT_EQ(lines[0], "[");
    EXPECT_EQ(lines[1], "  {");
    EXPECT_EQ(lines[2], R"(    "file" : "Humor-Sans.ttf",)");
    EXPECT_EQ(lines[3], R"(    "name" : "lobster Display",)");
    EXPECT_EQ(lines[4], R"(    "source" : "pkg\/a",)");
    EXPECT_EQ(lines[5], R"(    "weight" : 900)");

    // The CFF font keeps its outlines under the .ttf name.
    EXPECT_EQ(readFile(b.out(QStringLiteral("Havana-Regular.ttf"))).left(4), QByteArray("OTTO"));
    FreeType ft;
    for (const char* file : {"Havana-Regular.ttf", "Humor-Sans.ttf"}) {
        const QByteArray bytes = readFile(b.out(QLatin1String(file)));
        FacePtr face = openFace(ft, bytes);
        EXPECT_TRUE(face) << file;
        // A whole sfnt file sums to this constant when the adjustment value in its head table is
        // right, so one comparison covers all the bytes of the font.
        EXPECT_EQ(DisplayFonts::tableChecksum(bytes), 0xB1B0AFBAu);
    }
}

TEST(DisplayFontsBuilder, RebuildReplacesEarlierOutput) {
    Build b;
    b.addFont(QStringLiteral("a.ttf"), ttf());
    b.setFamilies({{"A", "a.ttf", 400}});
    ASSERT_FALSE(b.run());
    b.addFont(QStringLiteral("a.ttf"), otf());
    b.setFamilies({{"B", "a.ttf", 700}});
    ASSERT_FALSE(b.run());
    // The first build wrote a TrueType font under this name, so "OTTO" at the start proves that
    // the second build replaced the file.
    EXPECT_EQ(readFile(b.out(QStringLiteral("a.ttf"))).left(4), QByteArray("OTTO"));
    const QJsonArray entries =
        QJsonDocument::fromJson(readFile(b.out(QStringLiteral("catalog.json")))).array();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].toObject().value("name").toString(), QStringLiteral("B"));
}

// An empty list is a valid catalogue and gives a catalogue without entries, whereas a missing
// "families" key is an error, as a later test checks.
TEST(DisplayFontsBuilder, EmptyCatalogueWritesEmptyArray) {
    Build b;
    b.setCatalog(R"({"families": []})");
    ASSERT_FALSE(b.run());
    EXPECT_TRUE(QJsonDocument::fromJson(readFile(b.out("catalog.json"))).array().isEmpty());
}

// A font that fails stops the build: fonts written before it stay, and no
// catalogue is written.
TEST(DisplayFontsBuilder, BadFontStopsWithConversionError) {
    QByteArray truncated = ttf().left(ttf().size() / 2);
    // Adding i to the tag's 32-bit number gives 5000 different tags, so the font has that many
    // small tables on top of its real ones.
    QByteArray manyTables = rawSfnt(
        tablesOf(ttf()) +
            [] {
                QList<DisplayFonts::Table> extra;
                for (int i = 0; i < 5000; ++i)
                    extra.append({tag("z000") + std::uint32_t(i), "pad"});
                return extra;
            }(),
        0x00010000);
    struct Case {
        const char* file;
        QByteArray bytes;
    };
    // The cases run from files that are no font at all to fonts with a single bad value. The two
    // glyf cases claim a length or an offset far beyond the end of the file, which must lead to an
    // error rather than a read out of bounds.
    const std::vector<Case> cases{
        {"notes.txt", "these are not the fonts you are looking for"},
        {"empty.ttf", ""},
        {"bitmap.bdf", bitmapFont()},
        {"truncated.ttf", truncated},
        {"huge-glyf.ttf", withRecord(ttf(), tag("glyf"), 3, 0xFFFFFF00u)},
        {"far-glyf.ttf", withRecord(ttf(), tag("glyf"), 2, 0x7FFFFFF0u)},
        {"many-tables.ttf", manyTables},
        // FreeType opens it, the font store's loader does not.
        {"no-glyphs.ttf", withGlyphCount(ttf(), 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Build b;
        b.addFont(QStringLiteral("good.otf"), otf());
        b.addFont(QString::fromLatin1(c.file), c.bytes);
        // The good font is listed first so that it is already written when the bad one fails.
        b.setFamilies({{"Good", "good.otf", 400}, {"Bad", c.file, 400}});
        const auto error = b.run();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->description, QStringLiteral("cannot convert ") + c.file);
        EXPECT_EQ(error->domain, QStringLiteral("Kestrova"));
        EXPECT_EQ(error->code, 1);
        // The list must match exactly, so it also rules out a catalogue and a partly written file
        // for the bad font.
        EXPECT_EQ(b.outputFiles(), QStringList{"good.ttf"});
    }
}

TEST(DisplayFontsBuilder, MissingFontFileFailsWithoutCatalogue) {
    Build b;
    b.addFont(QStringLiteral("good.ttf"), ttf());
    b.setFamilies({{"Good", "good.ttf", 400}, {"Gone", "gone.ttf", 400}});
    const auto error = b.run();
    ASSERT_TRUE(error);
    // Only the file name is looked for, as the rest of the message is not fixed by this test.
    EXPECT_TRUE(error->description.contains(QStringLiteral("gone.ttf")));
    EXPECT_FALSE(b.hasCatalog());
}

TEST(DisplayFontsBuilder, EndlessFontFileIsRefused) {
    Build b;
    // The link has a plain name inside the fonts folder, so the name check lets it through.
    // Reading it never reaches an end and the device reports no size, so the limit has to apply to
    // the bytes actually read.
    ASSERT_TRUE(
        QFile::link(QStringLiteral("/dev/zero"), b.from + QStringLiteral("/fonts/zero.ttf")));
    b.setFamilies({{"Zero", "zero.ttf", 400}});
    const auto error = b.run();
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->description.contains(QStringLiteral("too large")));
    EXPECT_FALSE(b.hasCatalog());
}

// Names that would leave the "fonts" folder, and two entries that would
// write the same file, are refused before anything is written.
TEST(DisplayFontsBuilder, FileNamesMustStayInTheFontsFolder) {
    // Covers parent and current folder, the empty name, both kinds of slash and an absolute path.
    // The name with a null character is joined from parts because a plain C string would end at
    // that character.
    const QStringList names{"../outside.ttf",
                            "..",
                            ".",
                            "",
                            "sub/a.ttf",
                            "/etc/passwd",
                            "..\\a.ttf",
                            QStringLiteral("a") + QChar(0) + QStringLiteral("b.ttf")};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        Build b;
        b.addFont(QStringLiteral("good.ttf"), ttf());
        QFile::copy(fixture("Humor-Sans.ttf"), b.dir.filePath(QStringLiteral("outside.ttf")));
        b.setFamilies({{"Good", "good.ttf", 400}, {"Bad", name, 400}});
        const auto error = b.run();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->description, QStringLiteral("cannot convert ") + name);
        // The good entry comes first, so a missing output folder shows that all names are checked
        // before the first font is written.
        EXPECT_FALSE(QFileInfo::exists(b.to));
    }
    Build b;
    b.addFont(QStringLiteral("a.ttf"), ttf());
    b.addFont(QStringLiteral("a.otf"), otf());
    // The sources differ, but both would be written as a.ttf. The error names the second entry,
    // the one that finds the name taken.
    b.setFamilies({{"A", "a.ttf", 400}, {"B", "a.otf", 400}});
    const auto error = b.run();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description, QStringLiteral("cannot convert a.otf"));
    EXPECT_FALSE(QFileInfo::exists(b.to));
}

TEST(DisplayFontsBuilder, MalformedSourceCatalogueFailsBeforeWriting) {
    // The first entries fail as JSON or in their outer shape, the others through a missing key or
    // a value of the wrong type. Weight 400.5 is refused although 400.0 passes in the first test,
    // and 1e300 is whole but far too large for an integer.
    const std::vector<QByteArray> catalogs{
        "",
        "{",
        "[]",
        R"({"fonts": []})",
        R"({"families": {}})",
        R"({"families": [1]})",
        R"({"families": [{"name": "A", "file": "a.ttf", "weight": 400}]})",
        R"({"families": [{"name": "A", "file": "a.ttf", "source": "s"}]})",
        R"({"families": [{"file": "a.ttf", "weight": 400, "source": "s"}]})",
        R"({"families": [{"name": "A", "file": 3, "weight": 400, "source": "s"}]})",
        R"({"families": [{"name": "A", "file": "a.ttf", "weight": "400", "source": "s"}]})",
        R"({"families": [{"name": "A", "file": "a.ttf", "weight": 400.5, "source": "s"}]})",
        R"({"families": [{"name": "A", "file": "a.ttf", "weight": 1e300, "source": "s"}]})",
        R"({"families": [{"name": "A", "file": "a.ttf", "weight": null, "source": "s"}]})",
    };
    for (const QByteArray& json : catalogs) {
        SCOPED_TRACE(json.toStdString());
        Build b;
        // The font exists and is good, so the catalogue is the only thing that can make the build
        // fail.
        b.addFont(QStringLiteral("a.ttf"), ttf());
        b.setCatalog(json);
        EXPECT_TRUE(b.run());
        EXPECT_FALSE(QFileInfo::exists(b.to));
    }
    Build b;
    EXPECT_TRUE(b.run()); // no catalogue at all
    EXPECT_FALSE(QFileInfo::exists(b.to));
}

TEST(DisplayFontsBuilder, OutputFolderThatCannotBeMadeFails) {
    Build b;
    b.addFont(QStringLiteral("a.ttf"), ttf());
    b.setFamilies({{"A", "a.ttf", 400}});
    // The output path is out/VaskDisplay, so a plain file called "out" stops the folder from being
    // made.
    QFile blocker(b.dir.filePath(QStringLiteral("out")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where a folder should go
    blocker.close();
    const auto error = b.run();
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->description.startsWith(QStringLiteral("cannot create folder")));
}

// Calls sfnt() directly on an open face, where the many-tables case above goes through the whole
// build. It needs FreeType to open the font first; if it does not, there is no face to hand over
// and the test is skipped.
TEST(DisplayFontsBuilder, ThousandsOfTablesAreRefusedByTheWriter) {
    QList<DisplayFonts::Table> tables = tablesOf(ttf());
    for (int i = 0; i < 5000; ++i)
        tables.append({tag("z000") + std::uint32_t(i), "pad"});
    const QByteArray font = rawSfnt(tables, 0x00010000);
    // Declared before the face, so that the face is released first and the library after it.
    FreeType ft;
    FacePtr face = openFace(ft, font);
    if (!face) GTEST_SKIP() << "FreeType does not load the font itself";
    EXPECT_FALSE(DisplayFonts::sfnt(face.get()));
}
