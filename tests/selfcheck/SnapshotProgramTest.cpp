// The snapshot mode run as the real program, in a sealed home: every run
// must end by itself, write the window at 1280 × 800 points times the
// pixel density, write a popover file exactly when a popover is open, and
// name it without touching the folders of the output path.
#include "support/ProgramRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <memory>

using kestrova::test::ProgramRun;

namespace {

struct SceneRun {
    const char* scene;   // null: KESTROVA_SCENE absent
    const char* output;  // relative to the run's output folder
    QSize expectedSize;  // of the window PNG
    const char* popover; // the popover file expected, or null for none
    QMap<QString, QString> extraEnvironment = {};
    int exitCode = 0;
};

const QSize pointSize(1280, 800);

QSize imageSize(const QString& path) {
    return QImageReader(path).size();
}

// The brightness (0…1) of a pixel deep inside the layers panel's empty list.
double panelBrightness(const QString& path) {
    const QImage image(path);
    if (image.isNull()) return -1;
    const double scale = image.width() / double(pointSize.width());
    const QColor colour = image.pixelColor(int(120 * scale), int(700 * scale));
    return colour.lightnessF();
}

} // namespace

TEST(SnapshotProgram, ScenesEndByThemselvesWithTheirPictures) {
    const QList<SceneRun> cases = {
        {nullptr, "absent.png", pointSize, nullptr},
        {"demo", "demo.png", pointSize, nullptr},
        {"boards", "boards.png", pointSize, nullptr},
        {"points", "points.png", pointSize, nullptr},
        {"picker", "picker.png", pointSize, "picker-popover.png"},
        {"trace", "trace.png", pointSize, nullptr},
        {"dieline", "dieline.png", pointSize, nullptr},
        {"text", "text.png", pointSize, nullptr},
        {"fonts", "fonts.png", pointSize, "fonts-popover.png"},
        // Twice the pixels on a display of density 2.
        {"demo", "dense.png", pointSize * 2, nullptr, {{"QT_SCALE_FACTOR", "2"}}},
        // An empty value still asks for the dark appearance.
        {"demo", "dark.png", pointSize, nullptr, {{"KESTROVA_DARK", ""}}},
        // A folder whose name holds ".png" and a file name without it: the
        // popover goes beside the window picture instead of replacing it.
        {"picker", "shots.png/window", pointSize, "shots.png/window-popover.png"},
        // A picture that cannot be written ends the run with a failure.
        {"demo", "missing/folder/shot.png", QSize(), nullptr, {}, 1},
    };
    std::vector<std::unique_ptr<ProgramRun>> runs;
    QList<ProgramRun*> started;
    for (const SceneRun& c : cases) {
        auto run = std::make_unique<ProgramRun>();
        ASSERT_TRUE(run->ready()) << run->error().toStdString();
        const QString output = run->outputDir() + QLatin1Char('/') + QLatin1String(c.output);
        if (c.exitCode == 0) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(output).path()));
        }
        ProgramRun::Options options;
        options.environment = c.extraEnvironment;
        options.environment.insert("KESTROVA_SNAPSHOT", output);
        if (c.scene) options.environment.insert("KESTROVA_SCENE", QString::fromUtf8(c.scene));
        run->start(options);
        started.append(run.get());
        runs.push_back(std::move(run));
    }
    const QList<ProgramRun::Result> results = ProgramRun::waitAll(started);

    for (qsizetype i = 0; i < cases.size(); ++i) {
        const SceneRun& c = cases[i];
        const ProgramRun::Result& result = results[i];
        SCOPED_TRACE(c.output);
        EXPECT_TRUE(result.started) << runs[i]->error().toStdString();
        EXPECT_FALSE(result.timedOut);
        EXPECT_TRUE(result.exitedNormally);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.standardError.toStdString();
        const QDir out(runs[i]->outputDir());
        EXPECT_EQ(imageSize(out.filePath(QLatin1String(c.output))), c.expectedSize);
        QStringList written = out.entryList(QDir::Files);
        if (QFileInfo(out.filePath(QLatin1String(c.output))).path() != out.path())
            written = QDir(QFileInfo(out.filePath(QLatin1String(c.output))).path())
                          .entryList(QDir::Files);
        if (c.exitCode != 0) {
            EXPECT_TRUE(written.isEmpty());
        } else if (c.popover) {
            EXPECT_EQ(written.size(), 2) << written.join(", ").toStdString();
            EXPECT_TRUE(imageSize(out.filePath(QLatin1String(c.popover))).isValid());
        } else {
            EXPECT_EQ(written.size(), 1) << written.join(", ").toStdString();
        }
    }
    // The dark run's panel is dark where the light run's is light.
    const QDir light(runs[1]->outputDir()), dark(runs[10]->outputDir());
    EXPECT_GT(panelBrightness(light.filePath("demo.png")), 0.6);
    EXPECT_LT(panelBrightness(dark.filePath("dark.png")), 0.4);
}

// The scenes that hand the window to the self-check and the performance
// run: those print their report and end the process; no picture is taken.
TEST(SnapshotProgram, DeveloperRunsReportAndEnd) {
    ProgramRun test, perf;
    ASSERT_TRUE(test.ready() && perf.ready());
    for (auto [run, scene] : {std::pair{&test, "test"}, std::pair{&perf, "perf"}}) {
        ProgramRun::Options options;
        options.environment.insert("KESTROVA_SNAPSHOT", run->outputDir() + "/shot.png");
        options.environment.insert("KESTROVA_SCENE", QString::fromUtf8(scene));
        options.timeoutMs = 180000;
        run->start(options);
    }
    const QList<ProgramRun::Result> results = ProgramRun::waitAll({&test, &perf});
    for (const ProgramRun::Result& result : results) {
        EXPECT_FALSE(result.timedOut);
        EXPECT_TRUE(result.exitedNormally);
    }
    const QStringList lines = results[0].lines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last() == "ALL PASSED" || lines.last().endsWith(" FAILED"))
        << lines.last().toStdString();
    for (ProgramRun* run : {&test, &perf})
        EXPECT_FALSE(QFile::exists(run->outputDir() + "/shot.png"));
}
