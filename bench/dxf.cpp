// DXF speed: writing 3,000 curved shapes (circles, ellipses, rounded
// rectangles and closed wavy paths, every curve replaced by arcs) and
// reading the file back into items.

#include "io/dxf/DXFExport.h"
#include "io/dxf/DXFImport.h"
#include "pathops/Geometry.h"

#include "support/BenchSupport.h"
#include "support/Scenes.h"

#include <benchmark/benchmark.h>

using namespace kestrova;
using kestrova::bench::curvedShapes;

namespace {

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
