#include "FontFileHelpers.h"
#include "selfcheck/StandInFonts.h"
#include "text/DisplayFonts.h"
#include "text/FontStore.h"
#include "text/TextLayout.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

const QString resources = QStringLiteral(KESTROVA_SOURCE_DIR "/Resources");

QJsonArray shippedCatalog() {
    return QJsonDocument::fromJson(
               readFile(resources + QStringLiteral("/VaskDisplay/catalog.json")))
        .array();
}

} // namespace

// The folder ships the number of families the developer runs count on, a
// wide set, with each family's package copyright file beside the fonts.
TEST(ShippedDisplayFonts, CountAndLicenceFiles) {
    const QJsonArray entries = shippedCatalog();
    EXPECT_EQ(entries.size(), standin::displayFamilyCount);
    EXPECT_GE(entries.size(), 30);
    const QString prefix = QStringLiteral("Debian package ");
    for (const QJsonValue& v : entries) {
        const QString source = v["source"].toString();
        SCOPED_TRACE(source.toStdString());
        ASSERT_TRUE(source.startsWith(prefix));
        const QString package = source.mid(prefix.size()).section(QLatin1Char(' '), 0, 0);
        const QString licence = resources + QStringLiteral("/VaskDisplay/licenses/") + package +
                                QStringLiteral(".copyright");
        EXPECT_TRUE(QFileInfo(licence).isFile()) << licence.toStdString();
        // The licence named after the version.
        EXPECT_FALSE(source.section(QStringLiteral(", "), 1).isEmpty());
    }
    // The stand-ins the developer runs name are shipped families; the
    // display family is laid out in weight 400.
    QStringList names;
    for (const QJsonValue& v : entries) {
        names << v["name"].toString();
        if (names.last() == standin::displayFamily) {
            EXPECT_EQ(v["weight"].toInteger(), 400);
        }
    }
    EXPECT_TRUE(names.contains(standin::displayFamily));
    EXPECT_TRUE(names.contains(standin::clashDisplayFamily));
}

// Every shipped family draws Latin text: each letter of "Hello" has a glyph
// of its own with an outline, and the laid-out word is drawn whole.
TEST(ShippedDisplayFonts, EveryFamilyDrawsHello) {
    const QJsonArray shipped = shippedCatalog();
    ASSERT_FALSE(shipped.isEmpty());
    QTemporaryDir dir;
    FontStore store(FontStore::Config::offline(dir.path()));
    const QString word = QStringLiteral("Hello");
    for (const QJsonValue& v : shipped) {
        const QString name = v["name"].toString();
        const QString variant = QString::number(v["weight"].toInteger());
        SCOPED_TRACE(name.toStdString());
        const SizedFontPtr font = store.font(name, variant, 48);
        ASSERT_TRUE(font);
        for (const QChar c : word) {
            const std::uint32_t glyph = font->face().glyphForCodePoint(c.unicode());
            EXPECT_NE(glyph, 0u) << char(c.unicode());
            EXPECT_FALSE(font->glyphPath(glyph).isEmpty()) << char(c.unicode());
        }

        TextSpec textSpec;
        textSpec.string = word;
        textSpec.family = name;
        textSpec.variant = variant;
        textSpec.size = 48;
        textSpec.lineHeight = 1.2;
        TextLayout layout(textSpec, store);
        EXPECT_TRUE(layout.loaded());
        EXPECT_FALSE(layout.path().isEmpty());
        // Script faces may join "ll" into one glyph; every other letter is
        // drawn by an outline of its own, in order.
        QStringList drawn;
        for (const TextLayout::GlyphOutline& g : layout.glyphs())
            drawn << g.text;
        ASSERT_GE(drawn.size(), 4);
        EXPECT_EQ(drawn.mid(0, 2), (QStringList{"H", "e"}));
        EXPECT_EQ(drawn.last(), QStringLiteral("o"));
        EXPECT_GT(layout.width(), 48 * 0.5);
    }
    EXPECT_FALSE(store.hasPendingRequests());
    EXPECT_FALSE(store.lastError());
}

// The folder that ships with the program: every listed font is a clean sfnt
// file that FreeType loads and that has glyphs, and names are unique.
TEST(ShippedDisplayFonts, EveryListedFontLoads) {
    const QString folder = resources + QStringLiteral("/VaskDisplay");
    const QJsonDocument doc =
        QJsonDocument::fromJson(readFile(folder + QStringLiteral("/catalog.json")));
    ASSERT_TRUE(doc.isArray());
    const QJsonArray entries = doc.array();
    ASSERT_FALSE(entries.isEmpty());
    FreeType ft;
    QSet<QString> names;
    for (const QJsonValue& v : entries) {
        const QJsonObject e = v.toObject();
        const QString name = e.value("name").toString();
        const QString file = e.value("file").toString();
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(names.contains(name.toLower()));
        names.insert(name.toLower());
        EXPECT_TRUE(file.endsWith(QStringLiteral(".ttf")));
        EXPECT_TRUE(e.value("weight").isDouble());
        EXPECT_LE(e.value("weight").toInteger(), 900);
        EXPECT_TRUE(e.value("source").isString());

        const QByteArray bytes = readFile(folder + QLatin1Char('/') + file);
        EXPECT_EQ(DisplayFonts::tableChecksum(bytes), 0xB1B0AFBAu);
        FacePtr face = openFace(ft, bytes);
        ASSERT_TRUE(face);
        EXPECT_TRUE(FT_IS_SFNT(face.get()));
        EXPECT_NE(FT_Get_Char_Index(face.get(), 'A'), 0u);
    }
}

// Shipped names never equal a web family's: a clashing family carries
// " Display", and at least one does, so the renaming is in real use.
TEST(ShippedDisplayFonts, NamesDoNotClashWithWebFamilies) {
    const QJsonDocument web = QJsonDocument::fromJson(readFile(resources + "/fonts.json"));
    if (!web.isArray()) GTEST_SKIP() << "no shipped web catalogue";
    QSet<QString> webNames;
    for (const QJsonValue& v : web.array())
        webNames.insert(v["f"].toString().toLower());
    const QJsonArray shipped = shippedCatalog();
    int renamed = 0;
    for (const QJsonValue& v : shipped) {
        const QString name = v["name"].toString();
        EXPECT_FALSE(webNames.contains(name.toLower())) << name.toStdString();
        if (name.endsWith(QStringLiteral(" Display")) &&
            webNames.contains(name.chopped(8).toLower()))
            ++renamed;
    }
    EXPECT_GE(renamed, 1);
}

// With no network and an empty font cache, the store lists the shipped
// display families first, in catalogue order, and has their fonts at once.
TEST(ShippedDisplayFonts, ComeFirstInTheStoreAndLoadOffline) {
    const QJsonArray shipped = shippedCatalog();
    ASSERT_FALSE(shipped.isEmpty());
    QTemporaryDir dir;
    FontStore store(FontStore::Config::offline(dir.path()));
    ASSERT_GT(store.families().size(), shipped.size());
    for (qsizetype i = 0; i < shipped.size(); ++i) {
        const QString name = shipped[i]["name"].toString();
        SCOPED_TRACE(name.toStdString());
        const FontFamily& family = store.families()[i];
        EXPECT_EQ(family.name, name);
        EXPECT_EQ(family.category, displayFamilyCategory);
        const QString variant = QString::number(shipped[i]["weight"].toInteger());
        EXPECT_EQ(family.variants, QStringList{variant});

        const SizedFontPtr font = store.font(name, variant, 24);
        ASSERT_TRUE(font);
        EXPECT_TRUE(store.isLoaded(name, variant));
        const std::uint32_t glyph = font->face().glyphForCodePoint(U'S');
        EXPECT_NE(glyph, 0u);
        EXPECT_FALSE(font->glyphPath(glyph).isEmpty());
    }
    EXPECT_NE(store.families()[shipped.size()].category, displayFamilyCategory);
    EXPECT_FALSE(store.hasPendingRequests());
    EXPECT_FALSE(store.lastError());
}

// Text set in a shipped display family lays out from the shipped file at
// once: loaded, with outlines, and without asking the network for anything.
TEST(ShippedDisplayFonts, TextLaysOutOfflineWithoutADownload) {
    const QJsonArray shipped = shippedCatalog();
    ASSERT_FALSE(shipped.isEmpty());
    QTemporaryDir dir;
    FontStore store(FontStore::Config::offline(dir.path()));
    for (const QJsonValue& v : shipped) {
        TextSpec textSpec;
        textSpec.string = QStringLiteral("Sticker\nfun");
        textSpec.family = v["name"].toString();
        textSpec.variant = QString::number(v["weight"].toInteger());
        textSpec.size = 36;
        textSpec.lineHeight = 1.2;
        SCOPED_TRACE(textSpec.family.toStdString());
        TextLayout layout(textSpec, store);
        EXPECT_TRUE(layout.loaded());
        EXPECT_EQ(layout.lines().size(), 2u);
        EXPECT_FALSE(layout.path().isEmpty());
        EXPECT_GT(layout.width(), 0);
    }
    EXPECT_FALSE(store.hasPendingRequests());
    EXPECT_FALSE(store.lastError());
}

// Without a list of names the builder asks the shared store for its web
// families.
TEST(ShippedDisplayFonts, BuilderTakesClashesFromTheStore) {
    QTemporaryDir dir;
    FontStore::setShared(
        std::make_unique<FontStore>(FontStore::Config::offline(dir.filePath("store"))));
    const QString from = dir.filePath(QStringLiteral("source"));
    QDir().mkpath(from + QStringLiteral("/fonts"));
    QFile::copy(fixture("Humor-Sans.ttf"), from + QStringLiteral("/fonts/a.ttf"));
    QFile::copy(fixture("Havana-Regular.otf"), from + QStringLiteral("/fonts/b.otf"));
    QFile catalog(from + QStringLiteral("/catalog.json"));
    ASSERT_TRUE(catalog.open(QIODevice::WriteOnly));
    catalog.write(R"({"families": [
        {"name": "ROBOTO", "file": "a.ttf", "weight": 400, "source": ""},
        {"name": "Not A Web Family At All", "file": "b.otf", "weight": 400, "source": ""}]})");
    catalog.close();
    const auto error = DisplayFonts::make(from, dir.filePath(QStringLiteral("out")));
    FontStore::setShared(nullptr);
    ASSERT_FALSE(error) << error->description.toStdString();
    const QJsonArray out =
        QJsonDocument::fromJson(readFile(dir.filePath(QStringLiteral("out/catalog.json")))).array();
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out[0]["name"].toString(), QStringLiteral("ROBOTO Display"));
    EXPECT_EQ(out[1]["name"].toString(), QStringLiteral("Not A Web Family At All"));
}
