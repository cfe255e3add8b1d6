// The selection queries and structural commands on a 10,000-item drawing,
// each one undoable step of a document with its undo manager. Argument 0:
// all items at top level; argument 1: 100 groups of 100. "all" selects
// every leaf (the worst case of select all followed by a command), "one"
// a single item in the middle.
#include "document/Document.h"

#include <benchmark/benchmark.h>

#include <functional>

using namespace kestrova;

namespace {

constexpr int itemCount = 10000;
constexpr int groupSize = 100;

Item leafItem(int i) {
    Item it;
    it.name = QStringLiteral("Rect %1").arg(i);
    it.kind = Kind::rect(20, 10);
    it.transform = AffineTransform::translation(i % 100 * 30, i / 100 * 20);
    it.fill = RGBA{0.2, 0.4, 0.6, 1};
    return it;
}

Drawing makeDrawing(bool grouped) {
    Drawing d;
    QList<Item> group;
    for (int i = 0; i < itemCount; ++i) {
        Item leaf = leafItem(i);
        if (!grouped) {
            d.items.append(leaf);
            continue;
        }
        group.append(leaf);
        if (group.size() == groupSize) {
            Item g;
            g.name = QStringLiteral("Group");
            g.kind = Kind::group(group);
            d.items.append(g);
            group.clear();
        }
    }
    return d;
}

QList<Uuid> leafIds(const Drawing& d) {
    QList<Uuid> ids;
    for (const Item& item : d.allItems())
        if (!item.kind.isGroup()) ids.append(item.id);
    return ids;
}

void run(benchmark::State& state, bool all, const std::function<void(Document&)>& command) {
    const Drawing drawing = makeDrawing(state.range(0) != 0);
    const QList<Uuid> leaves = leafIds(drawing);
    const QList<Uuid> selection = all ? leaves : QList<Uuid>{leaves[leaves.size() / 2]};
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<Document>();
        doc->drawing = drawing;
        doc->setSelection(selection);
        state.ResumeTiming();
        command(*doc);
        doc->undoManager()->closeGroup();
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
}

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
