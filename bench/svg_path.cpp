// Path data reading and writing speed, and the evaluator. The reader must
// stay linear in the input: compare the per-byte figures across sizes, and
// for damaged input (overlong numbers, long separator runs) with clean input.

#include "model/Expression.h"
#include "model/SVGPath.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <string>

using namespace kestrova;

namespace {

std::string commands(std::int64_t count) {
    static const char* const pieces[] = {"L10.5 20.25", "c1.5-2 3 4 5.5 6", "h-3",
                                         "v4.75",       "s1 2 3 4",         "q1 1 2 0",
                                         "t3 0",        "a5 5 0 0 1 3 3"};
    std::string s = "M0 0";
    for (std::int64_t k = 0; k < count; ++k)
        s += pieces[k % 8];
    return s;
}

void BM_ParseCommands(benchmark::State& state) {
    const std::string d = commands(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(SVGPath::parse(std::string_view(d)));
    state.SetBytesProcessed(state.iterations() * std::int64_t(d.size()));
    state.counters["commands"] = double(state.range(0));
}
BENCHMARK(BM_ParseCommands)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

// Damaged data that the resume rules read again from one byte further on:
// numbers of the longest accepted length followed by a failing argument,
// separated by long separator runs.
void BM_ParseDamaged(benchmark::State& state) {
    std::string d = "M0 0";
    const std::string number(Scanner::maxNumberBytes, '7');
    while (std::int64_t(d.size()) < state.range(0))
        d += "C" + number + std::string(200, ' ') + "x";
    for (auto _ : state)
        benchmark::DoNotOptimize(SVGPath::parse(std::string_view(d)));
    state.SetBytesProcessed(state.iterations() * std::int64_t(d.size()));
}
BENCHMARK(BM_ParseDamaged)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// One digit run far longer than any number.
void BM_ParseOneHugeNumber(benchmark::State& state) {
    const std::string d = "M0 0L" + std::string(std::size_t(state.range(0)), '1') + " x";
    for (auto _ : state)
        benchmark::DoNotOptimize(SVGPath::parse(std::string_view(d)));
    state.SetBytesProcessed(state.iterations() * std::int64_t(d.size()));
}
BENCHMARK(BM_ParseOneHugeNumber)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_Write(benchmark::State& state) {
    const QList<SubPath> paths = SVGPath::parse(commands(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(SVGPath::write(paths, 3));
}
BENCHMARK(BM_Write)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_Evaluate(benchmark::State& state) {
    const QString text = QStringLiteral("(12.5 + 3) * 2 - 4 / (1 + 1)");
    for (auto _ : state)
        benchmark::DoNotOptimize(evaluate(text));
}
BENCHMARK(BM_Evaluate);

} // namespace

BENCHMARK_MAIN();
