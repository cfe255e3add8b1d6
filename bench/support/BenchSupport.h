#pragma once
// Helpers shared by the benchmark programs.

#include "model/Item.h"
#include "text/FontStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace kestrova::bench {

// An offline font store in `dir` whose catalogue holds Roboto 400 alone,
// with the font already in its cache (from Debian's fonts-roboto-unhinted).
inline std::unique_ptr<FontStore> makeRobotoStore(const QTemporaryDir& dir) {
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

// A grey-filled item of the busy scenes.
inline Item filled(Kind kind, AffineTransform t) {
    Item item;
    item.kind = std::move(kind);
    item.transform = t;
    item.fill = RGBA{0.78, 0.78, 0.78, 1};
    item.strokeWidth = 1;
    return item;
}

// The 60 texts of the busy scene: "Happy birthday\nlittle one" at 36 pt in
// Roboto (see makeRobotoStore), in 10 rows of 6.
inline QList<Item> sixtyTexts() {
    TextSpec textSpec;
    textSpec.string = QStringLiteral("Happy birthday\nlittle one");
    textSpec.family = "Roboto";
    textSpec.variant = "400";
    textSpec.size = 36;
    textSpec.lineHeight = 1.2;
    QList<Item> items;
    for (int i = 0; i < 60; ++i)
        items.append(filled(Kind::text(textSpec),
                            AffineTransform::translation(140.0 * (i % 6), 85.0 * (i / 6))));
    return items;
}

// 3,000 small random rectangles and ellipses on a 12-inch mat, some rotated,
// a fifth of them stroked without fill.
inline QList<Item> matShapes() {
    std::mt19937 rng(12);
    std::uniform_real_distribution<double> pos(0, 864), size(2, 14), angle(0, 6.283), unit(0, 1);
    QList<Item> items;
    for (int i = 0; i < 3000; ++i) {
        const AffineTransform t = AffineTransform::rotation(angle(rng)) *
                                  AffineTransform::translation(pos(rng), pos(rng));
        Item item = unit(rng) < 0.5 ? filled(Kind::ellipse(size(rng), size(rng)), t)
                                    : filled(Kind::rect(size(rng), size(rng)), t);
        if (unit(rng) < 0.2) {
            item.fill.reset();
            item.stroke = RGBA{0, 0, 0, 1};
            item.strokeWidth = 1.5;
        }
        items.append(item);
    }
    return items;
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

// An application object and an offline Roboto font store installed as
// FontStore::shared() for a benchmark program that lays out text: create it
// first in main, register the benchmarks, then return run().
class RobotoSession {
public:
    RobotoSession(int& argc, char** argv) : app_(argc, argv) {
        FontStore::setShared(makeRobotoStore(dir_));
    }
    ~RobotoSession() { FontStore::setShared(nullptr); }
    RobotoSession(const RobotoSession&) = delete;
    RobotoSession& operator=(const RobotoSession&) = delete;

    int run(int argc, char** argv) {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    }

private:
    QCoreApplication app_;
    QTemporaryDir dir_;
};

} // namespace kestrova::bench
