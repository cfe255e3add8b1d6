// Speed of least-squares curve fitting on a long, slightly noisy outline
// with smooth stretches, straight edges and corners.

#include "pathops/CurveFit.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>

using namespace kestrova;

namespace {

// n points round a wavy blob whose lower half is cut off by a straight edge,
// jittered by up to 0.02 as traced or flattened outlines are.
Polygon outline(int n) {
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> jitter(-0.02, 0.02);
    Polygon p;
    for (int k = 0; k < n; ++k) {
        const double a = 2 * std::numbers::pi * k / n;
        const double r = 200 + 25 * std::sin(7 * a) + 10 * std::cos(3 * a);
        const double y = std::min(r * std::sin(a), 120.0);
        p.push_back({r * std::cos(a) + jitter(rng), y + jitter(rng)});
    }
    return p;
}

void BM_FitClosed(benchmark::State& state) {
    const Polygon points = outline(static_cast<int>(state.range(0)));
    qsizetype nodes = 0;
    for (auto _ : state) {
        const auto fit = PathOps::fitClosed(points, PathOps::fitTolerance);
        nodes = fit ? fit->nodes.size() : 0;
        benchmark::DoNotOptimize(nodes);
    }
    state.counters["nodes"] = static_cast<double>(nodes);
    state.counters["points/s"] = benchmark::Counter(static_cast<double>(points.size()),
                                                    benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FitClosed)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_FitOpen(benchmark::State& state) {
    Polygon points = outline(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const auto fit = PathOps::fitOpen(points);
        benchmark::DoNotOptimize(fit);
    }
    state.counters["points/s"] = benchmark::Counter(static_cast<double>(points.size()),
                                                    benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FitOpen)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
