#pragma once
// Helpers shared by the benchmark programs.

#include "text/FontStore.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace kestrova::bench {

// An offline font store in `dir` whose catalogue holds Roboto 400 alone,
// with the font already in its cache (from Debian's fonts-roboto-unhinted).
inline std::unique_ptr<FontStore> robotoStore(const QTemporaryDir& dir) {
    FontStore::Config config;
    config.supportDir = dir.filePath("Support");
    config.previewDir = dir.filePath("Previews");
    config.refreshCatalog = false;
    config.shippedCatalog = dir.filePath("fonts.json");
    QFile catalog(config.shippedCatalog);
    if (catalog.open(QIODevice::WriteOnly))
        catalog.write(R"([{"f":"Roboto","c":"Sans Serif","v":["400"]}])");
    catalog.close();
    auto store = std::make_unique<FontStore>(config);
    const QString target = store->fontFilePath("Roboto", "400");
    QDir().mkpath(QFileInfo(target).path());
    QFile::copy("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf", target);
    return store;
}

// Runs the registered benchmarks; the font store and networking need an
// application object.
inline int runBenchmarks(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The same for benchmarks of views: a widget application, on the offscreen
// platform unless the environment names another.
inline int runViewBenchmarks(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace kestrova::bench
