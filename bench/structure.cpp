// The selection queries and structural commands on a 10,000-item drawing,
// each one undoable step of a document with its undo manager. Argument 0:
// all items at top level; argument 1: 100 groups of 100. "all" selects
// every leaf (the worst case of select all followed by a command), "one"
// a single item in the middle.
#include "support/DocumentBench.h"

#include <benchmark/benchmark.h>

using namespace kestrova;

namespace {

using bench::run;

void orderedSelectionAll(benchmark::State& s) {
    run(s, true, [](Document& d) { benchmark::DoNotOptimize(d.orderedSelection()); });
}
void cleanSelectionAll(benchmark::State& s) {
    run(s, true, [](Document& d) { d.cleanSelection(); });
}
void deleteAll(benchmark::State& s) {
    run(s, true, [](Document& d) { d.deleteSelection(); });
}
void deleteOne(benchmark::State& s) {
    run(s, false, [](Document& d) { d.deleteSelection(); });
}
void duplicateAll(benchmark::State& s) {
    run(s, true, [](Document& d) { d.duplicateSelection({10, 10}); });
}
void duplicateOne(benchmark::State& s) {
    run(s, false, [](Document& d) { d.duplicateSelection({10, 10}); });
}
void groupAll(benchmark::State& s) {
    run(s, true, [](Document& d) { d.groupSelection(); });
}
void groupThenUngroupAll(benchmark::State& s) {
    run(s, true, [](Document& d) {
        d.groupSelection();
        d.ungroupSelection();
    });
}
void bringForwardAll(benchmark::State& s) {
    run(s, true, [](Document& d) { d.arrange(Document::Arrange::bringForward); });
}
void bringToFrontOne(benchmark::State& s) {
    run(s, false, [](Document& d) { d.arrange(Document::Arrange::bringToFront); });
}

} // namespace

BENCHMARK(orderedSelectionAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(cleanSelectionAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(deleteAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(deleteOne)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(duplicateAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(duplicateOne)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(groupAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(groupThenUngroupAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(bringForwardAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(bringToFrontOne)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
