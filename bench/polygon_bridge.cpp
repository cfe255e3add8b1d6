// Speed of the polygon bridge: unions of many overlapping circles, the
// intersection of two random self-crossing polygons, and a round offset of a
// large union.

#include "pathops/PolygonBridge.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>

using namespace kestrova;

namespace {

// n 64-gons of radius 10 scattered so that most overlap their neighbours.
PolygonList circles(int n) {
    // The fixed seed gives the same circles on each run, which keeps timings comparable.
    std::mt19937 rng(1234);
    // The side grows with the square root of n, so the density is the same at any size: 144 square
    // units per circle of about 314, or roughly two circles over each spot. The side is about 268
    // for 500 circles and 537 for 2000.
    const double side = 12 * std::sqrt(static_cast<double>(n));
    std::uniform_real_distribution<double> at(0, side);
    PolygonList out;
    for (int i = 0; i < n; ++i) {
        const Point c{at(rng), at(rng)};
        Polygon p;
        // The first corner is not repeated at the end; the closing edge is implied.
        for (int k = 0; k < 64; ++k) {
            const double a = 2 * std::numbers::pi * k / 64;
            p.push_back({c.x + 10 * std::cos(a), c.y + 10 * std::sin(a)});
        }
        out.push_back(std::move(p));
    }
    return out;
}

// Corners are drawn independently over the whole square, so the edges are long and cross one
// another many times. The braces fix the order of the two draws, x before y.
Polygon randomPolygon(int edges, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> at(0, 1000);
    Polygon p;
    for (int k = 0; k < edges; ++k)
        p.push_back({at(rng), at(rng)});
    return p;
}

std::size_t pointCount(const PolygonList& set) {
    std::size_t n = 0;
    for (const Polygon& p : set)
        n += p.size();
    return n;
}

// There is no second set: null pointers with a count of 0, so the polygons of s are united among
// themselves.
PolygonList unite(const PathOps::PackedPolygons& s) {
    return PathOps::unpack(
        cc_boolean(1, 1, s.coords.data(), s.counts.data(), s.number(), nullptr, nullptr, 0));
}

// Takes the points of one iteration, not the total, since this counter kind multiplies by the
// iteration count itself. For 500 circles that is 32,000 points.
void setRate(benchmark::State& state, std::size_t points) {
    state.counters["points/s"] = benchmark::Counter(static_cast<double>(points),
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

void BM_UnionOfCircles(benchmark::State& state) {
    const PolygonList set = circles(static_cast<int>(state.range(0)));
    // Packing is done once, outside the timing; unpacking the result is part of each iteration.
    const auto packed = PathOps::pack(set);
    std::size_t out = 0;
    for (auto _ : state) {
        const PolygonList r = unite(packed);
        out = pointCount(r);
        benchmark::DoNotOptimize(out);
    }
    state.counters["result points"] = static_cast<double>(out);
    setRate(state, pointCount(set));
}
BENCHMARK(BM_UnionOfCircles)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_IntersectRandomPolygons(benchmark::State& state) {
    // The seeds must differ, or the polygon would be intersected with itself.
    const auto a = PathOps::pack({randomPolygon(1000, 1)});
    const auto b = PathOps::pack({randomPolygon(1000, 2)});
    std::size_t out = 0;
    for (auto _ : state) {
        const PolygonList r =
            PathOps::unpack(cc_boolean(0, 0, a.coords.data(), a.counts.data(), a.number(),
                                       b.coords.data(), b.counts.data(), b.number()));
        out = pointCount(r);
        benchmark::DoNotOptimize(out);
    }
    state.counters["result points"] = static_cast<double>(out);
    // The corners of both inputs, 1000 each; this has to follow the edge counts above.
    setRate(state, 2000);
}
BENCHMARK(BM_IntersectRandomPolygons)->Unit(benchmark::kMillisecond);

void BM_RoundOffsetOfUnion(benchmark::State& state) {
    // The union is setup and not timed. The rate below counts the points of the merged outlines,
    // which are the input of the offset, and not those of the circles.
    const PolygonList merged = unite(PathOps::pack(circles(static_cast<int>(state.range(0)))));
    const auto packed = PathOps::pack(merged);
    std::size_t out = 0;
    for (auto _ : state) {
        const PolygonList r = PathOps::unpack(
            cc_offset(2, 0, packed.coords.data(), packed.counts.data(), packed.number(), 2, 2));
        out = pointCount(r);
        benchmark::DoNotOptimize(out);
    }
    state.counters["result points"] = static_cast<double>(out);
    setRate(state, pointCount(merged));
}
BENCHMARK(BM_RoundOffsetOfUnion)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

// The same input and call as BM_RoundOffsetOfUnion except for the first argument of cc_offset, 1
// instead of 2, so the two results at 2000 circles can be compared directly.
void BM_BevelOffsetOfUnion(benchmark::State& state) {
    const PolygonList merged = unite(PathOps::pack(circles(static_cast<int>(state.range(0)))));
    const auto packed = PathOps::pack(merged);
    for (auto _ : state) {
        const PolygonList r = PathOps::unpack(
            cc_offset(1, 0, packed.coords.data(), packed.counts.data(), packed.number(), 2, 2));
        benchmark::DoNotOptimize(r.size());
    }
    setRate(state, pointCount(merged));
}
BENCHMARK(BM_BevelOffsetOfUnion)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
