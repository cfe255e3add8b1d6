/*
 * Checks where the program keeps its data and caches, and how files from an earlier layout, with
 * the name folder nested inside itself, are moved up a level. The fixture points the XDG homes at
 * a temporary folder and sets both program names before each test, so the user's real folders stay
 * untouched. Tests then lay out files by relative path, run the adoption and read the contents
 * back.
 */
#include "platform/AppFolders.h"
#include "platform/DocumentController.h"
#include "support/FileHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestrova;
using kestrova::testing::contents;

namespace {

// XDG homes in a temporary folder and the program's own names, put back
// afterwards.
class AppFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME"})
            saved.append({name, qgetenv(name)});
        qputenv("XDG_DATA_HOME", home.filePath("data").toLocal8Bit());
        qputenv("XDG_CACHE_HOME", home.filePath("cache").toLocal8Bit());
        organisation = QCoreApplication::organizationName();
        application = QCoreApplication::applicationName();
        // With both names equal, a path built from organisation and application repeats the
        // folder; that doubled path is the earlier layout recreated below.
        QCoreApplication::setOrganizationName(QStringLiteral("Kestrova"));
        QCoreApplication::setApplicationName(QStringLiteral("Kestrova"));
    }
    void TearDown() override {
        // A null value marks a variable that was unset, so it is removed again rather than left
        // defined as empty.
        for (const auto& [name, value] : saved)
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
        QCoreApplication::setOrganizationName(organisation);
        QCoreApplication::setApplicationName(application);
    }
    QString path(const QString& relative) const { return home.filePath(relative); }
    // Creates the parent folders first, so a test can name a deeply nested file in one call.
    void put(const QString& relative, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path(relative)).path());
        kestrova::testing::put(path(relative), bytes);
    }

    QTemporaryDir home;
    // The names are string literals, so the stored pointers stay valid until TearDown.
    QList<std::pair<const char*, QByteArray>> saved;
    QString organisation, application;
};

} // namespace

TEST_F(AppFoldersTest, DataAndCachesLiveInOneFolderNamedAfterTheProgram) {
    EXPECT_EQ(AppFolders::data(), path("data/Kestrova"));
    EXPECT_EQ(AppFolders::cache(), path("cache/Kestrova"));
    // The document controller's autosaves go there unless told otherwise.
    DocumentController controller([] { return nullptr; });
    EXPECT_EQ(controller.autosaveFolder(), path("data/Kestrova/Autosave"));
}

TEST_F(AppFoldersTest, EarlierDoubledFoldersMoveInOnce) {
    put("data/Kestrova/Kestrova/Autosave/a.kestrova", "autosaved");
    put("data/Kestrova/Kestrova/Fonts/pacifico/400.ttf", "font");
    put("data/Kestrova/Kestrova/catalog.json", "old catalogue");
    put("cache/Kestrova/Kestrova/Previews/p.png", "preview");
    // Already in the new folder: kept, and merged with the earlier folder.
    put("data/Kestrova/catalog.json", "new catalogue");
    // Autosave now exists in both places, so moving the folder as a whole is not enough: its files
    // have to be merged one by one.
    put("data/Kestrova/Autosave/b.kestrova", "newer");

    AppFolders::adoptEarlierFolders();
    EXPECT_EQ(contents(path("data/Kestrova/Autosave/a.kestrova")), "autosaved");
    EXPECT_EQ(contents(path("data/Kestrova/Autosave/b.kestrova")), "newer");
    EXPECT_EQ(contents(path("data/Kestrova/Fonts/pacifico/400.ttf")), "font");
    EXPECT_EQ(contents(path("data/Kestrova/catalog.json")), "new catalogue");
    EXPECT_EQ(contents(path("cache/Kestrova/Previews/p.png")), "preview");
    // Once everything in it has moved, the earlier folder itself is removed.
    EXPECT_FALSE(QFileInfo::exists(path("cache/Kestrova/Kestrova")));
    // The one file both held stays behind in the earlier folder.
    EXPECT_EQ(
        QDir(path("data/Kestrova/Kestrova")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList{"catalog.json"});

    // Later launches find nothing more to move.
    QFile::remove(path("data/Kestrova/Kestrova/catalog.json"));
    // With the conflicting file gone, this call has just the emptied folder to clear away.
    AppFolders::adoptEarlierFolders();
    EXPECT_FALSE(QFileInfo::exists(path("data/Kestrova/Kestrova")));
    EXPECT_EQ(contents(path("data/Kestrova/catalog.json")), "new catalogue");
    // Here no earlier folder exists at all, and the call must leave the adopted files as they are.
    AppFolders::adoptEarlierFolders();
    EXPECT_EQ(contents(path("data/Kestrova/Autosave/a.kestrova")), "autosaved");
}
