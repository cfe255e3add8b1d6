#include "FontFileHelpers.h"
#include "text/DisplayFonts.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <gtest/gtest.h>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

const QString resources = QStringLiteral(KESTROVA_SOURCE_DIR "/Resources");

} // namespace

// The folder that ships with the program: every listed font is a clean sfnt
// file that FreeType loads and that has glyphs, and names are unique.
TEST(ShippedDisplayFonts, EveryListedFontLoads) {
    const QString folder = resources + QStringLiteral("/VaskDisplay");
    const QJsonDocument doc =
        QJsonDocument::fromJson(readFile(folder + QStringLiteral("/catalog.json")));
    ASSERT_TRUE(doc.isArray());
    const QJsonArray entries = doc.array();
    ASSERT_GE(entries.size(), 3);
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
    const QJsonArray shipped =
        QJsonDocument::fromJson(readFile(resources + "/VaskDisplay/catalog.json")).array();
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
