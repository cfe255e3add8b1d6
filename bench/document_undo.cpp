// 1,000 undoable changes on a 10,000-item drawing whose undo manager keeps
// 100 levels. Each change moves one node of one path item, as an edit of
// the path tool does: the edited item gets a new path payload, every other
// item keeps its own.
//
// Reported per variant:
//   time per change (the benchmark's own figure): copy, edit, whole-drawing
//     comparison, storage and undo registration;
//   history_MiB: heap held by the kept undo steps (mallinfo2: in use after
//     the run minus in use once the history is forgotten);
//   drawing_MiB: heap of the drawing itself, built from nothing — what 100
//     unshared copies would cost 100 times over;
//   list_KiB: one copy of the item list that holds the edited item: what
//     each step would keep if it held its older drawing whole (an edit
//     detaches the lists along its path), and what a snapshot avoids by
//     keeping only the differing items;
//   payloads_distinct / payloads_referenced: path payload blocks across the
//     live drawing and the 100 kept snapshots, counted by identity, against
//     the references to them: about items + steps distinct blocks show that
//     the snapshots share everything they did not change.
// The flat variant keeps all items at top level; the grouped one holds them
// in 100 groups of 100, so an edit detaches two short lists.
#include "document/Document.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <deque>
#include <unordered_set>

using namespace kestrova;

namespace {

constexpr int itemCount = 10000;
constexpr int groupSize = 100;

std::size_t heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

Item pathItem(int i) {
    Item it;
    it.name = QStringLiteral("Path %1").arg(i);
    it.transform = AffineTransform::translation(i % 100 * 10, i / 100 * 10);
    it.fill = RGBA{0.2, 0.4, 0.6, 1};
    SubPath sp;
    for (int k = 0; k < 40; ++k)
        sp.nodes.append(PathNode::corner({double(k + i % 7), double(k * k % 17)}));
    sp.closed = true;
    it.kind = Kind::path({sp});
    return it;
}

Drawing buildDrawing(bool grouped) {
    Drawing d;
    if (!grouped) {
        for (int i = 0; i < itemCount; ++i)
            d.items.append(pathItem(i));
        return d;
    }
    for (int g = 0; g < itemCount / groupSize; ++g) {
        QList<Item> children;
        for (int k = 0; k < groupSize; ++k)
            children.append(pathItem(g * groupSize + k));
        Item group;
        group.name = QStringLiteral("Group %1").arg(g);
        group.kind = Kind::group(children);
        d.items.append(group);
    }
    d.items.squeeze();
    return d;
}

// Moves the first node of a path by 1 pt.
Item movedNode(const Item& item) {
    Item moved = item;
    QList<SubPath> subs = *item.kind.asPath();
    PathNode& n = subs[0].nodes[0];
    n = PathNode::corner(n.p + Point{1, 0});
    moved.kind = Kind::path(subs);
    return moved;
}

void editItem(Drawing& d, int index, bool grouped) {
    if (!grouped) {
        d.items[index] = movedNode(d.items[index]);
        return;
    }
    Item& group = d.items[index / groupSize];
    QList<Item> children = *group.kind.asGroup();
    children[index % groupSize] = movedNode(children[index % groupSize]);
    group.kind = Kind::group(children);
}

void collectPayloads(const QList<Item>& items, std::unordered_set<const void*>& distinct,
                     std::size_t& references) {
    for (const Item& it : items) {
        if (const QList<Item>* children = it.kind.asGroup()) {
            collectPayloads(*children, distinct, references);
        } else if (const QList<SubPath>* p = it.kind.asPath()) {
            distinct.insert(p);
            ++references;
        }
    }
}

void changes(benchmark::State& state) {
    const bool grouped = state.range(0) != 0;

    const std::size_t empty = heapInUse();
    auto doc = std::make_unique<Document>();
    doc->drawing = buildDrawing(grouped);
    const std::size_t drawingBytes = heapInUse() - empty;

    std::size_t listBytes = 0;
    {
        const std::size_t before = heapInUse();
        QList<Item> copy = grouped ? *doc->drawing.items[0].kind.asGroup() : doc->drawing.items;
        copy.detach();
        listBytes = heapInUse() - before;
    }

    std::deque<Drawing> kept; // the states the history holds, for counting
    int step = 0;
    for (auto _ : state) {
        const int index = (step * 7919) % itemCount;
        doc->change(QStringLiteral("Edit Path"), [&](Drawing& d) { editItem(d, index, grouped); });
        doc->undoManager()->closeGroup(); // one event-loop pass per change
        ++step;
        state.PauseTiming();
        kept.push_back(doc->drawing);
        if (kept.size() > 101) kept.pop_front();
        state.ResumeTiming();
    }
    // The deque shares every list with the history or the live drawing;
    // cleared before measuring, it frees nothing but its own nodes.
    std::unordered_set<const void*> distinct;
    std::size_t references = 0;
    for (const Drawing& d : kept)
        collectPayloads(d.items, distinct, references);
    kept.clear();
    state.counters["undo_levels"] = doc->undoManager()->undoCount();
    // What the history holds is what forgetting it gives back.
    const double withHistory = double(heapInUse());
    doc->undoManager()->removeAllActions();
    const double history = withHistory - double(heapInUse());

    state.counters["history_MiB"] = history / (1 << 20);
    state.counters["drawing_MiB"] = double(drawingBytes) / (1 << 20);
    state.counters["list_KiB"] = double(listBytes) / 1024;
    state.counters["payloads_distinct"] = double(distinct.size());
    state.counters["payloads_referenced"] = double(references);
}

} // namespace

BENCHMARK(changes)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"grouped"})
    ->Iterations(1000)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
