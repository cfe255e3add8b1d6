// Export speed:
// - SVG text of the 60 texts of the busy scene (glyph outlines written as
//   path data), with text layouts cached as after the first export;
// - print PNG at 300 dpi of a 12 × 12 inch mat of 3,000 small shapes in
//   colour: about 3,600 × 3,600 pixels rendered and encoded.
// Bytes per second count the written file; the print image also counts
// its rendered pixels.

#include "io/png/PrintPNG.h"
#include "io/svg/SVGWriter.h"
#include "support/BenchSupport.h"
#include "support/Scenes.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace kestrova;

namespace {

QList<Item> colouredMat() {
    QList<Item> items = bench::randomShapes();
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> unit(0, 1);
    for (Item& item : items)
        if (item.fill) item.fill = RGBA{unit(rng), unit(rng), unit(rng), 1};
    return items;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    FontStore::setShared(bench::robotoStore(dir));
    const QList<Item> texts = bench::sixtyTexts();
    const QList<Item> mat = colouredMat();

    benchmark::RegisterBenchmark("svg/60 texts", [&](benchmark::State& state) {
        qsizetype bytes = 0;
        for (auto _ : state) {
            const QByteArray svg = Export::svg(texts, Unit::mm).toUtf8();
            bytes = svg.size();
            benchmark::DoNotOptimize(svg.data());
        }
        state.SetBytesProcessed(state.iterations() * bytes);
        state.counters["KB"] = double(bytes) / 1024;
    })->Unit(benchmark::kMillisecond);

    benchmark::RegisterBenchmark("printPNG/12 x 12 in mat, 300 dpi", [&](benchmark::State& state) {
        qsizetype bytes = 0;
        QSize pixels;
        for (auto _ : state) {
            const std::optional<Export::PrintImage> image = Export::printPNG(mat, 300);
            if (!image) {
                state.SkipWithError("no image");
                break;
            }
            bytes = image->png.size();
            pixels = image->pixels;
        }
        state.SetBytesProcessed(state.iterations() * bytes);
        state.counters["KB"] = double(bytes) / 1024;
        state.counters["px"] = pixels.width();
        // Rendered pixels, four bytes each, per second.
        state.counters["pixel bytes"] =
            benchmark::Counter(double(state.iterations()) * pixels.width() * pixels.height() * 4,
                               benchmark::Counter::kIsRate, benchmark::Counter::kIs1024);
    })->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FontStore::setShared(nullptr);
    return 0;
}
