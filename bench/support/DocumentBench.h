#pragma once
// Documents of 10,000 items for the benchmarks of the document's commands.
// Argument 0 of a benchmark: all items at top level; argument 1: 100 groups
// of 100. run() times one command, as one undoable step of a document with
// its undo manager, on every leaf ("all", the worst case of select all
// followed by a command) or on one item in the middle.

#include "document/Document.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace kestrova::bench {

inline constexpr int itemCount = 10000;
inline constexpr int groupSize = 100;

inline Item leafItem(int i) {
    Item it;
    it.name = QStringLiteral("Rect %1").arg(i);
    it.kind = Kind::rect(20, 10);
    it.transform = AffineTransform::translation(i % 100 * 30, i / 100 * 20);
    it.fill = RGBA{0.2, 0.4, 0.6, 1};
    return it;
}

inline Drawing makeDrawing(bool grouped) {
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

inline QList<Uuid> leafIds(const Drawing& d) {
    QList<Uuid> ids;
    for (const Item& item : d.allItems())
        if (!item.kind.isGroup()) ids.append(item.id);
    return ids;
}

inline void run(benchmark::State& state, bool all, const std::function<void(Document&)>& command) {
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

} // namespace kestrova::bench
