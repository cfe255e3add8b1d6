// DXF speed: writing 3,000 curved shapes (circles, ellipses, rounded
// rectangles and closed wavy paths, every curve replaced by arcs) and
// reading the file back into items.

#include "io/dxf/DXFExport.h"
#include "io/dxf/DXFImport.h"
#include "pathops/Geometry.h"

#include "support/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace kestrova;

namespace {

constexpr int shapeCount = 3000;

QList<Item> curvedShapes() {
    std::mt19937 rng(3000);
    std::uniform_real_distribution<double> size(20, 90);
    std::uniform_real_distribution<double> wobble(-12, 12);
    QList<Item> items;
    for (int k = 0; k < shapeCount; ++k) {
        Item item;
        item.fill = RGBA{0.8, 0.8, 0.8, 1};
        item.transform = AffineTransform::translation(100 * (k % 60), 100 * (k / 60));
        const double w = size(rng), h = size(rng);
        switch (k % 4) {
        case 0:
            item.kind = Kind::ellipse(w, w);
            break;
        case 1:
            item.kind = Kind::ellipse(w, h);
            break;
        case 2:
            item.kind = Kind::rect(w, h, 8);
            break;
        default: {
            SubPath sub;
            sub.closed = true;
            const Point c{45, 45};
            for (int j = 0; j < 5; ++j) {
                const double a = j * 2 * 3.141592653589793 / 5;
                const Point p = c + Point(std::cos(a), std::sin(a)) * (w / 2);
                const Point t =
                    Point(-std::sin(a), std::cos(a)) * 12 + Point(wobble(rng), wobble(rng));
                sub.nodes.append({p, p - t, p + t});
            }
            item.kind = Kind::path({sub});
        }
        }
        items.append(item);
    }
    return items;
}

void BM_WriteDXF(benchmark::State& state) {
    const QList<Item> items = curvedShapes();
    const Unit unit = state.range(0) ? Unit::mm : Unit::inch;
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QString text = Export::dxf(items, unit);
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["MB/s"] = benchmark::Counter(double(bytes) / 1e6, benchmark::Counter::kIsRate);
    state.counters["file MB"] = double(bytes) / state.iterations() / 1e6;
}

void BM_ReadDXF(benchmark::State& state) {
    const QString text = Export::dxf(curvedShapes(), Unit::mm);
    qsizetype items = 0;
    for (auto _ : state) {
        const QList<Item> read = DXFImport::parse(text, Unit::mm);
        items += read.size();
        benchmark::DoNotOptimize(read.data());
    }
    state.counters["MB/s"] = benchmark::Counter(double(text.size()) * state.iterations() / 1e6,
                                                benchmark::Counter::kIsRate);
    state.counters["items"] = double(items) / state.iterations();
}

// A warm-up run first: the first multi-megabyte buffers of a process come
// from fresh pages, which costs more than the work itself on some machines.
BENCHMARK(BM_WriteDXF)->Arg(0)->Arg(1)->MinWarmUpTime(0.5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDXF)->MinWarmUpTime(0.5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks(argc, argv);
}
