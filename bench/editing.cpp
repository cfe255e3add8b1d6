// Restyling and moving a 10,000-item drawing: nudge, flip, align and paste
// style of every leaf or of one item, each one undoable step. Argument 0:
// all items at top level; argument 1: 100 groups of 100. The "search per
// item" case edits the same items with one tree search per id, as a
// reference for the single walk the commands make.
#include "support/DocumentBench.h"

#include <benchmark/benchmark.h>

using namespace kestrova;

namespace {

using bench::run;

void nudgeAll(benchmark::State& s) {
    run(s, true, [](Document& d) { d.nudge(1, 0); });
}
void nudgeOne(benchmark::State& s) {
    run(s, false, [](Document& d) { d.nudge(1, 0); });
}
void flipAll(benchmark::State& s) {
    run(s, true, [](Document& d) { d.flip(true); });
}
void alignAll(benchmark::State& s) {
    run(s, true, [](Document& d) { d.align(AlignEdge::left); });
}
void pasteStyleAll(benchmark::State& s) {
    Document::copiedStyle() = Document::Style{RGBA{1, 0, 0, 1}, std::nullopt, 2, 0.5, {}};
    run(s, true, [](Document& d) { d.pasteStyle(); });
}
void movedBySearchPerItemAll(benchmark::State& s) {
    run(s, true, [](Document& d) {
        const QList<Uuid> ids = d.selection();
        d.change("Nudge", [&](Drawing& drawing) {
            for (const Uuid& id : ids)
                drawing.update(id,
                               [](Item& item) { item.apply(AffineTransform::translation(1, 0)); });
        });
    });
}

} // namespace

BENCHMARK(nudgeAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(nudgeOne)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(flipAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(alignAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(pasteStyleAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(movedBySearchPerItemAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
