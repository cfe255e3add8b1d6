// The self-check and the performance run as the real program, in a sealed
// home with the font cache an earlier run would have left: the self-check
// must print every check of the full run in order, each passing, and end
// with exactly "ALL PASSED"; the performance run prints its six lines.
#include "selfcheck/StandInFonts.h"
#include "support/ProgramRun.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "PerfRunLines.h"

#include <gtest/gtest.h>

#include <cstdio>

using kestrova::test::ProgramRun;

namespace {

QStringList expectedNames() {
    QFile file(QStringLiteral(KESTROVA_FIXTURES_DIR "/selfcheck/report-names.txt"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList names;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        names << QString(line).replace(QStringLiteral("{displayFamilyCount}"),
                                       QString::number(kestrova::standin::displayFamilyCount));
    }
    return names;
}

// The program run in the developer scene `scene` ("test" or "perf"), its
// snapshot written into the run's output folder.
ProgramRun::Result runScene(ProgramRun& run, const char* scene) {
    ProgramRun::Options options;
    options.environment.insert("KESTROVA_SNAPSHOT", run.outputDir() + "/shot.png");
    options.environment.insert("KESTROVA_SCENE", scene);
    options.timeoutMs = 300000;
    return run.run(options);
}

// The name of a report line: what follows "PASS " or "FAIL " up to the
// detail's "  (", if any.
QString nameOf(const QString& line) {
    QString name = line.mid(5);
    const qsizetype detail = name.indexOf(QStringLiteral("  ("));
    return detail < 0 ? name : name.left(detail);
}

TEST(SelfCheckProgram, EveryCheckPassesInOrderAndTheLastLineIsAllPassed) {
    const QStringList names = expectedNames();
    ASSERT_EQ(names.size(), 78);

    ProgramRun run;
    ASSERT_TRUE(run.ready()) << run.error().toStdString();
    const ProgramRun::Result result = runScene(run, "test");
    ASSERT_FALSE(result.timedOut);
    EXPECT_TRUE(result.exitedNormally) << result.standardError.toStdString();

    const QStringList lines = result.lines();
    const QString report = lines.join(QLatin1Char('\n'));
    ASSERT_FALSE(lines.isEmpty()) << result.standardError.toStdString();
    // The report goes into the test log, for whoever reads it after a run.
    std::printf("%s\n", qPrintable(report));
    EXPECT_EQ(lines.last(), QStringLiteral("ALL PASSED")) << report.toStdString();

    QStringList reported;
    for (const QString& line : lines.mid(0, lines.size() - 1)) {
        ASSERT_TRUE(line.startsWith(QLatin1String("PASS ")) ||
                    line.startsWith(QLatin1String("FAIL ")))
            << line.toStdString();
        EXPECT_TRUE(line.startsWith(QLatin1String("PASS "))) << line.toStdString();
        reported << nameOf(line);
    }
    EXPECT_EQ(reported, names) << report.toStdString();

    // The files the checks leave in the output folder.
    for (const char* file :
         {"test-in.svg", "test-mm.svg", "test-in.dxf", "test-mm.dxf", "recent-test.kestrova"})
        EXPECT_TRUE(QFile::exists(run.outputDir() + "/" + file)) << file;
}

TEST(SelfCheckProgram, PerformanceRunPrintsItsNineLines) {
    ProgramRun run;
    ASSERT_TRUE(run.ready()) << run.error().toStdString();
    const ProgramRun::Result result = runScene(run, "perf");
    ASSERT_FALSE(result.timedOut);
    EXPECT_TRUE(result.exitedNormally) << result.standardError.toStdString();

    const QStringList lines = result.lines();
    ASSERT_EQ(lines.size(), 9) << lines.join('\n').toStdString();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^canvas \\d+×\\d+ px$")).match(lines[0]).hasMatch())
        << lines[0].toStdString();
    kestrova::testing::expectPerfRunTimingLines(lines);
    // The run's edits are not the user's: nothing of them is autosaved for
    // the next start to bring back.
    const QDir autosaves(run.dataHome() + QStringLiteral("/Kestrova/Autosave"));
    EXPECT_TRUE(autosaves.entryList(QDir::Files).isEmpty())
        << autosaves.entryList(QDir::Files).join(' ').toStdString();
}

} // namespace
