// A first start on a machine without the network: a fresh home, the font
// store configured exactly as the program configures it, and font service
// addresses that lead nowhere. New text in the default family must still
// be drawn and outlined in Roboto itself, from the files shipped with the
// program, and not in a stand-in.

#include "document/Document.h"
#include "pathops/Geometry.h"
#include "platform/Feedback.h"
#include "text/FontStore.h"
#include "text/TextLayout.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include <map>

using namespace kestrova;

namespace {

// The font file the shipped Roboto Regular was copied from.
const char* robotoFile = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf";

// A glyph as the font file has it: its box in font units and its contours.
struct FileGlyph {
    FT_BBox box{};
    int contours = 0;
};

class OfflineDefaultText : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        for (const char* key : sealed)
            saved[key] = qgetenv(key);
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath(".config").toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath(".local/share").toUtf8());
        qputenv("XDG_CACHE_HOME", home.filePath(".cache").toUtf8());
        QStandardPaths::setTestModeEnabled(false);
        QCoreApplication::setOrganizationName(QStringLiteral("Kestrova"));
        QCoreApplication::setApplicationName(QStringLiteral("Kestrova"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.filePath(".config"));
        QSettings settings;
        // Nothing listens there: every request fails at once.
        settings.setValue(QStringLiteral("fontMetadataBaseURL"), "https://127.0.0.1:1");
        settings.setValue(QStringLiteral("fontCSSBaseURL"), "https://127.0.0.1:1");
        settings.sync();
    }
    void TearDown() override {
        Geometry::resetShared();
        FontStore::setShared(nullptr);
        for (const auto& [key, value] : saved) {
            if (value.isNull())
                qunsetenv(key);
            else
                qputenv(key, value);
        }
    }

    static std::map<char32_t, FileGlyph> fileGlyphs(const QString& letters) {
        std::map<char32_t, FileGlyph> out;
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) != 0) return out;
        FT_Face face = nullptr;
        if (FT_New_Face(library, robotoFile, 0, &face) == 0) {
            for (const QChar letter : letters) {
                const FT_UInt glyph = FT_Get_Char_Index(face, letter.unicode());
                if (FT_Load_Glyph(face, glyph,
                                  FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
                    continue;
                FileGlyph g;
                FT_Outline_Get_BBox(&face->glyph->outline, &g.box);
                g.contours = face->glyph->outline.n_contours;
                out[letter.unicode()] = g;
            }
            unitsPerEm = face->units_per_EM;
            FT_Done_Face(face);
        }
        FT_Done_FreeType(library);
        return out;
    }

    const std::vector<const char*> sealed = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                             "XDG_CACHE_HOME"};
    std::map<const char*, QByteArray> saved;
    QTemporaryDir home;
    static inline int unitsPerEm = 0;
};

} // namespace

TEST_F(OfflineDefaultText, NewTextIsDrawnAndOutlinedInTheShippedRoboto) {
    const FontStore::Config config = FontStore::Config::standard();
    ASSERT_TRUE(config.supportDir.startsWith(home.path()));
    FontStore::setShared(std::make_unique<FontStore>(config));
    Geometry::resetShared();
    RecordingFeedback feedback;

    Document doc;
    TextSpec textSpec = doc.textDefaults;
    EXPECT_EQ(textSpec.family, "Roboto");
    EXPECT_EQ(textSpec.variant, "400");
    textSpec.string = QStringLiteral("Hoi");
    Item item;
    item.name = QStringLiteral("Hoi");
    item.kind = Kind::text(textSpec);
    item.fill = RGBA{0, 0, 0, 1};
    item.transform = AffineTransform::translation(30, 50);
    doc.insert({item}, QStringLiteral("Text"), true);

    // Drawn in the family's own face, not a stand-in.
    EXPECT_TRUE(Geometry::shared().layout(textSpec)->loaded());

    doc.outline();
    EXPECT_EQ(feedback.beeps, 0);
    const Item out = *doc.drawing.find(item.id);
    const QList<Item>* letters = out.kind.asGroup();
    ASSERT_TRUE(letters);
    ASSERT_EQ(letters->size(), 3);

    // Each letter is the font file's own glyph at the text's size.
    const std::map<char32_t, FileGlyph> glyphs = fileGlyphs(QStringLiteral("Hoi"));
    ASSERT_EQ(glyphs.size(), 3u);
    ASSERT_GT(unitsPerEm, 0);
    const double scale = textSpec.size / unitsPerEm;
    for (const Item& letter : *letters) {
        SCOPED_TRACE(letter.name.toStdString());
        ASSERT_EQ(letter.name.size(), 1);
        const FileGlyph& glyph = glyphs.at(letter.name.at(0).unicode());
        ASSERT_TRUE(letter.kind.asPath());
        EXPECT_EQ(letter.kind.asPath()->size(), glyph.contours);
        const Rect box = Geometry::shared().worldBounds(letter);
        EXPECT_NEAR(box.width(), (glyph.box.xMax - glyph.box.xMin) * scale, 0.02);
        EXPECT_NEAR(box.height(), (glyph.box.yMax - glyph.box.yMin) * scale, 0.02);
    }

    // Nothing was fetched and nothing went into the user's font cache.
    FontStore& store = FontStore::shared();
    EXPECT_FALSE(store.pending().contains(QStringLiteral("Roboto|400")));
    EXPECT_FALSE(QFileInfo::exists(store.fontFilePath("Roboto", "400")));
    EXPECT_FALSE(store.lastError());
}
