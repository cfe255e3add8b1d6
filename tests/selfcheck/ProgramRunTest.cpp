// The harness that runs the real program: what it hands back, its watchdog,
// and the home it seals the program in.
#include "support/ProgramRun.h"

#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

using kestrova::test::ProgramRun;

TEST(ProgramRun, HandsBackStatusAndStandardError) {
    ProgramRun run;
    ASSERT_TRUE(run.ready()) << run.error().toStdString();
    ProgramRun::Options options;
    // Nothing creates the "missing" folder in the fresh home, so the command has no fonts to read
    // and must fail. Exit code 1 with a normal exit tells a reported failure from a crash.
    options.arguments = {"--make-display-fonts", run.home() + "/missing", run.home() + "/built"};
    options.seedFontCache = false;
    const ProgramRun::Result result = run.run(options);
    EXPECT_TRUE(result.started);
    EXPECT_FALSE(result.timedOut);
    EXPECT_TRUE(result.exitedNormally);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.standardError.startsWith("Vask Display: ")) << result.standardError.data();
    EXPECT_TRUE(result.lines().isEmpty());
}

TEST(ProgramRun, WatchdogEndsAProgramThatKeepsRunning) {
    ProgramRun run;
    ASSERT_TRUE(run.ready());
    ProgramRun::Options options;
    // The interactive program waits for a person forever.
    options.timeoutMs = 1500;
    // A program ended by the watchdog still counts as started but not as having exited normally,
    // so callers must look at timedOut before they judge the exit.
    const ProgramRun::Result result = run.run(options);
    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.timedOut);
    EXPECT_FALSE(result.exitedNormally);
}

TEST(ProgramRun, TheHomeHoldsTheFontServiceSettingsAndTheCachedFonts) {
    ProgramRun run;
    ASSERT_TRUE(run.ready());
    ProgramRun::Options options;
    options.settings.insert("constrainProportions", true);
    options.timeoutMs = 1;
    // The result is dropped because only the files in the home matter here. One millisecond is
    // enough, since the settings and cached fonts are put in place for the program and not written
    // by it.
    run.run(options);
    // The file is opened by path, so these reads see the program's settings and not those of the
    // test process.
    QSettings settings(run.settingsFile(), QSettings::IniFormat);
    const QString base = run.server().baseUrl().toString();
    EXPECT_TRUE(base.startsWith("https://127.0.0.1:"));
    EXPECT_EQ(settings.value("fontMetadataBaseURL").toString(), base);
    EXPECT_EQ(settings.value("fontCSSBaseURL").toString(), base);
    EXPECT_TRUE(settings.value("constrainProportions").toBool());
    for (const char* font : {"Pacifico", "Bebas Neue", "Lexend", "Playfair Display"})
        EXPECT_TRUE(QFile::exists(run.programDataDir() + "/Fonts/" + font + "/400.ttf")) << font;
    EXPECT_TRUE(QFile::exists(run.programDataDir() + "/catalog.json"));
}
