// Geometry before and after the process made a network access manager the
// way the running program does at start (the font store makes one). Every
// benchmark runs twice, first in a process that has none, then again after
// one was made on this thread; the two should take the same time. Creating
// the manager can leave the upper halves of the vector registers in use on
// some CPUs, after which every SSE-encoded maths call pays a transition
// penalty; this program makes such a slowdown visible.
//
//   trig      2 M tan(atan2(…)) calls, the canary
//   dxf/write 3,000 curved shapes written as DXF (arcs from bulges)
//   dxf/read  the same file read back into items

#include "io/dxf/DXFExport.h"
#include "io/dxf/DXFImport.h"
#include "platform/NetworkManager.h"

#include "support/Scenes.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QNetworkAccessManager>

#include <cmath>
#include <memory>

using namespace kestrova;

namespace {

std::unique_ptr<QNetworkAccessManager> manager;

// Makes the manager on first use when `afterManager` is set; it lives until
// the program ends, as the program's own does.
void prepare(bool afterManager) {
    if (afterManager && !manager) manager.reset(makeNetworkManager(nullptr));
}

void BM_Trig(benchmark::State& state, bool afterManager) {
    prepare(afterManager);
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < 2'000'000; ++i) {
            const double y = 1 + (i % 1000) * 1e-3;
            sum += std::tan(std::atan2(y, 2.0 + (i % 7)));
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_WriteDXF(benchmark::State& state, bool afterManager) {
    prepare(afterManager);
    const QList<Item> items = bench::curvedShapes();
    for (auto _ : state)
        benchmark::DoNotOptimize(Export::dxf(items, Unit::mm));
}

void BM_ReadDXF(benchmark::State& state, bool afterManager) {
    prepare(afterManager);
    const QString text = Export::dxf(bench::curvedShapes(), Unit::mm);
    for (auto _ : state)
        benchmark::DoNotOptimize(DXFImport::parse(text, Unit::mm));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Registration order is running order: every clean run before the
    // manager exists.
    for (const bool after : {false, true}) {
        const std::string when = after ? "/after_manager" : "/clean";
        benchmark::RegisterBenchmark(("BM_Trig" + when).c_str(), BM_Trig, after)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_WriteDXF" + when).c_str(), BM_WriteDXF, after)
            ->MinWarmUpTime(0.5)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_ReadDXF" + when).c_str(), BM_ReadDXF, after)
            ->MinWarmUpTime(0.5)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
