// Die-line speed (distance 8.5 pt, smooth 5.7 pt) on three kinds of art:
// - the 60 texts of a busy scene, "Happy birthday\nlittle one" at 36 pt in
//   Roboto (loaded by file into a font store of its own), in 10 rows of 6;
//   cold (empty geometry cache: text laid out again) and as the live preview
//   recomputes it (layouts cached);
// - 3,000 small random rectangles and ellipses, some rotated and stroked,
//   on a 12-inch mat: cold and as the preview recomputes it;
// - a 2400 × 2400 px picture with transparency: cold (its alpha traced) and
//   as the preview recomputes it (outline cached).

#include "pathops/DieLine.h"
#include "pathops/Geometry.h"
#include "pathops/ImageArea.h"
#include "support/BenchSupport.h"
#include "text/FontStore.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <memory>
#include <random>

using namespace kestrova;

namespace {

constexpr double distanceOut = 8.5;
constexpr double smooth = 5.7;

Item filled(Kind kind, AffineTransform t) {
    Item item;
    item.kind = std::move(kind);
    item.transform = t;
    item.fill = RGBA{0.78, 0.78, 0.78, 1};
    item.strokeWidth = 1;
    return item;
}

QList<Item> texts() {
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

QList<Item> randomShapes() {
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

Item bigPicture() {
    QImage image(2400, 2400, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 40, 30));
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> pos(300, 2100), radius(40, 260);
    for (int i = 0; i < 40; ++i) {
        const double r = radius(rng);
        painter.drawEllipse(QPointF(pos(rng), pos(rng)), r, r * 0.7);
    }
    painter.setBrush(QColor(20, 90, 200));
    for (int i = 0; i < 12; ++i)
        painter.drawRect(QRectF(pos(rng), pos(rng), 180, 60));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    Item item;
    item.kind = Kind::image(ImageSpec{bytes, 576, 576});
    item.transform = AffineTransform::translation(40, 40);
    item.strokeWidth = 1;
    return item;
}

void run(benchmark::State& state, const QList<Item>& items, bool cold, bool tracePictures) {
    qsizetype shapes = 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            Geometry::resetShared();
            if (tracePictures) PathOps::clearPictureOutlines();
            state.ResumeTiming();
        }
        const QList<SubPath> line = PathOps::dieLine(items, distanceOut, smooth, false);
        shapes = line.size();
        benchmark::DoNotOptimize(shapes);
    }
    state.counters["outlines"] = double(shapes);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    FontStore::setShared(bench::makeRobotoStore(dir));
    const QList<Item> scene = texts();
    const QList<Item> shapes = randomShapes();
    const QList<Item> picture{bigPicture()};

    benchmark::RegisterBenchmark("dieLine/60 texts, cold", [&](benchmark::State& s) {
        run(s, scene, true, false);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("dieLine/60 texts, preview", [&](benchmark::State& s) {
        run(s, scene, false, false);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("dieLine/3000 shapes", [&](benchmark::State& s) {
        run(s, shapes, true, false);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("dieLine/3000 shapes, preview", [&](benchmark::State& s) {
        run(s, shapes, false, false);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("dieLine/2400 px picture, cold", [&](benchmark::State& s) {
        run(s, picture, true, true);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("dieLine/2400 px picture, preview", [&](benchmark::State& s) {
        run(s, picture, false, false);
    })->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FontStore::setShared(nullptr);
    return 0;
}
