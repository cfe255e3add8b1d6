// Flattening speed: 100,000 cubic segments of a chained sub-path, shaped like
// the outlines of glyphs and drawn shapes (anchors tens of points apart), at
// the tolerance every caller uses and at a coarse one.

#include "model/PathGeometry.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace kestrova;

namespace {

constexpr int segmentCount = 100'000;

SubPath chainedCubics() {
    std::mt19937 rng(20240611);
    std::uniform_real_distribution<double> step(-20, 20);
    std::uniform_real_distribution<double> handle(-15, 15);
    SubPath sub;
    sub.nodes.reserve(segmentCount + 1);
    Point p{300, 300};
    for (int k = 0; k <= segmentCount; ++k) {
        const Point h{handle(rng), handle(rng)};
        sub.nodes.append({p, p - h, p + h});
        p += Point(step(rng), step(rng));
    }
    return sub;
}

void BM_FlattenSubPath(benchmark::State& state) {
    const SubPath sub = chainedCubics();
    const double tol = double(state.range(0)) / 1000;
    size_t points = 0;
    for (auto _ : state) {
        const Polygon pts = flattened(sub, tol);
        points += pts.size();
        benchmark::DoNotOptimize(pts.data());
    }
    state.counters["points/s"] = benchmark::Counter(double(points), benchmark::Counter::kIsRate);
    state.counters["segments/s"] =
        benchmark::Counter(double(segmentCount) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["points/segment"] = double(points) / state.iterations() / segmentCount;
}

// The same segments appended into one reused buffer, as a caller flattening
// many paths would.
void BM_AppendFlattened(benchmark::State& state) {
    const QList<PathSegment> segs = segments(chainedCubics());
    const double tol = double(state.range(0)) / 1000;
    Polygon buffer;
    size_t points = 0;
    for (auto _ : state) {
        buffer.clear();
        for (const PathSegment& seg : segs)
            appendFlattened(seg, tol, buffer);
        points += buffer.size();
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["points/s"] = benchmark::Counter(double(points), benchmark::Counter::kIsRate);
}

} // namespace

// Tolerance in thousandths of a point: 0.01 and 0.25.
BENCHMARK(BM_FlattenSubPath)->Arg(10)->Arg(250)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendFlattened)->Arg(10)->Arg(250)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
