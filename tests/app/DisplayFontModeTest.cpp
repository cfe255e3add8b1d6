/*
 * Checks the display-font conversion at two levels: in process through runMakeDisplayFonts, and as
 * a child process started with --make-display-fonts. The in-process cases build a source folder in
 * a temporary directory, with catalog.json at its top and the font files under fonts/, then run
 * the conversion with standard error redirected. A successful run must be silent and return 0. A
 * failed one must return 1 and write exactly one line that ends in a newline.
 */
#include "app/CommandLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

using namespace kestrova;

namespace {

// Runs the display-font mode with standard error sent to a file; gives the
// exit status and what was written there.
std::pair<int, QByteArray> runCapturingStderr(const QString& from, const QString& to) {
    QTemporaryFile capture;
    if (!capture.open()) return {-1, {}};
    // Text already buffered in stderr has to reach the real stream first, or it would end up in
    // the captured output.
    std::fflush(stderr);
    // dup2 closes the old descriptor 2, so this duplicate is the only way back to the original
    // standard error.
    const int saved = dup(STDERR_FILENO);
    dup2(capture.handle(), STDERR_FILENO);
    const int status = runMakeDisplayFonts(from, to);
    // Must happen before descriptor 2 is restored, or buffered messages would miss the capture
    // file.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    // The redirected descriptor shares its file offset with the capture handle, so writing has
    // left that offset at the end; reading starts from the beginning again.
    capture.seek(0);
    return {status, capture.readAll()};
}

} // namespace

TEST(DisplayFontMode, SuccessPrintsNothingAndExitsZero) {
    QTemporaryDir dir;
    const QString from = dir.filePath(QStringLiteral("source"));
    QDir().mkpath(from + QStringLiteral("/fonts"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KESTROVA_FIXTURES_DIR "/fonts/Humor-Sans.ttf"),
                            from + QStringLiteral("/fonts/Humor-Sans.ttf")));
    QFile catalog(from + QStringLiteral("/catalog.json"));
    ASSERT_TRUE(catalog.open(QIODevice::WriteOnly));
    catalog.write(R"({"families": [{"name": "Humor Sans", "file": "Humor-Sans.ttf",
                                    "weight": 400, "source": "test"}]})");
    catalog.close();

    const QString to = dir.filePath(QStringLiteral("out"));
    const auto [status, err] = runCapturingStderr(from, to);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(err, QByteArray());
    EXPECT_TRUE(QFileInfo::exists(to + QStringLiteral("/catalog.json")));
    EXPECT_TRUE(QFileInfo::exists(to + QStringLiteral("/Humor-Sans.ttf")));
}

TEST(DisplayFontMode, FailurePrintsOneLineAndExitsOne) {
    QTemporaryDir dir;
    const QString from = dir.filePath(QStringLiteral("source"));
    QDir().mkpath(from + QStringLiteral("/fonts"));
    QFile bad(from + QStringLiteral("/fonts/bad.ttf"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a font");
    bad.close();
    QFile catalog(from + QStringLiteral("/catalog.json"));
    ASSERT_TRUE(catalog.open(QIODevice::WriteOnly));
    catalog.write(
        R"({"families": [{"name": "Bad", "file": "bad.ttf", "weight": 400, "source": "x"}]})");
    catalog.close();

    const auto [status, err] = runCapturingStderr(from, dir.filePath(QStringLiteral("out")));
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, QByteArray("Vask Display: cannot convert bad.ttf\n"));

    // A source folder that does not exist is checked for the prefix and the one-line shape only,
    // not for the exact wording.
    const auto [missingStatus, missingErr] =
        runCapturingStderr(dir.filePath(QStringLiteral("nowhere")), dir.filePath("out2"));
    EXPECT_EQ(missingStatus, 1);
    EXPECT_TRUE(missingErr.startsWith("Vask Display: "));
    EXPECT_EQ(missingErr.count('\n'), 1);
    EXPECT_TRUE(missingErr.endsWith('\n'));
}

TEST(DisplayFontMode, ProgramReportsFailureOnStandardError) {
    QTemporaryDir dir;
    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.path());
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.path());
    proc.setProcessEnvironment(env);
    proc.start(QStringLiteral(KESTROVA_BINARY_DIR "/kestrova"),
               {QStringLiteral("--make-display-fonts"), dir.filePath(QStringLiteral("none")),
                dir.filePath(QStringLiteral("out"))});
    ASSERT_TRUE(proc.waitForFinished(20000));
    // The exit code means nothing after a crash, so a normal exit is established first.
    EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(proc.exitCode(), 1);
    EXPECT_EQ(proc.readAllStandardOutput(), QByteArray());
    const QByteArray err = proc.readAllStandardError();
    EXPECT_TRUE(err.startsWith("Vask Display: cannot read ")) << err.constData();
    EXPECT_EQ(err.count('\n'), 1);
    EXPECT_TRUE(err.endsWith('\n'));
}
