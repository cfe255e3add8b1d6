// The web-font files shipped in Resources/WebFonts: each is the face of the
// catalogue family and variant its place names, with its licence beside it,
// and a store configured as the program's finds them without the network.
#include "FontFileHelpers.h"
#include "text/FontFamily.h"
#include "text/FontStore.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

const QString webFonts = QStringLiteral(KESTROVA_SOURCE_DIR "/Resources/WebFonts");

} // namespace

TEST(ShippedWebFonts, EachFileIsTheFaceItsPlaceNamesWithItsLicence) {
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const FontStore store(FontStore::Config::offline(dir.path()));
    const QStringList families = QDir(webFonts).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // The default family of new text is among them.
    ASSERT_TRUE(families.contains("Roboto"));
    int faces = 0;
    for (const QString& family : families) {
        if (family == QLatin1String("licenses")) continue;
        const std::optional<FontFamily> entry = store.family(family);
        ASSERT_TRUE(entry) << family.toStdString();
        for (const QFileInfo& file : QDir(webFonts + u'/' + family).entryInfoList(QDir::Files)) {
            SCOPED_TRACE(file.filePath().toStdString());
            const QString variant = file.completeBaseName();
            EXPECT_EQ(file.suffix(), "ttf");
            EXPECT_TRUE(entry->variants.contains(variant));
            EXPECT_EQ(store.shippedFilePath(family, variant), file.filePath());
            const FontFacePtr face = FontFace::fromData(readFile(file.filePath()));
            ASSERT_TRUE(face);
            EXPECT_EQ(face->familyName(), family);
            EXPECT_EQ(face->styleName(), FontFamily::variantLabel(variant));
            ++faces;
        }
    }
    EXPECT_EQ(faces, 12);
    for (const char* licence :
         {"licenses/Apache-2.0.txt", "licenses/fonts-roboto-unhinted.copyright"})
        EXPECT_TRUE(QFileInfo(webFonts + u'/' + QLatin1String(licence)).isFile()) << licence;
}

TEST(ShippedWebFonts, AStoreConfiguredAsTheProgramsLoadsRobotoWithoutRequests) {
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FontStore store(FontStore::Config::offline(dir.path()));
    const FontFacePtr face = store.cg("Roboto", "400");
    ASSERT_TRUE(face);
    EXPECT_EQ(face->familyName(), "Roboto");
    EXPECT_TRUE(store.isLoaded("Roboto", "400"));
    EXPECT_FALSE(store.hasPendingRequests());
    // Nothing was written to the user's cache.
    EXPECT_FALSE(QFileInfo::exists(store.fontFilePath("Roboto", "400")));
}
