// The layers panel on a 10,000-item drawing (100 groups of 99 items):
// reloading after a change of what rows show, the check that finds nothing
// to reload, and following a selection change in either direction.
// Argument 0: groups collapsed; 1: every group expanded.
#include "ui/LayersPanel.h"
#include "support/BenchSupport.h"

#include "document/Document.h"

#include <QApplication>
#include <QItemSelectionModel>

#include <benchmark/benchmark.h>

using namespace kestrova;

namespace {

// 100 groups and their 9,900 children make the 10,000 items.
constexpr int groupCount = 100;
constexpr int groupSize = 99;

Drawing makeDrawing() {
    Drawing d;
    for (int g = 0; g < groupCount; ++g) {
        QList<Item> children;
        for (int i = 0; i < groupSize; ++i) {
            Item it;
            // Numbering runs on across groups, so leaf names are unique: child 5 of group 2 is
            // "Shape 203".
            it.name = QStringLiteral("Shape %1").arg(g * groupSize + i);
            it.kind = Kind::rect(20, 10);
            it.transform = AffineTransform::translation(i * 30, g * 20);
            children.append(it);
        }
        Item group;
        group.name = QStringLiteral("Group %1").arg(g);
        group.kind = Kind::group(children);
        d.items.append(group);
    }
    return d;
}

// The drawing is assigned before the panel is made, so the panel starts with all the items. The
// panel is declared after doc and is therefore destroyed before it.
struct Scene {
    Document doc;
    std::unique_ptr<LayersPanel> panel;

    explicit Scene(bool expanded) {
        doc.drawing = makeDrawing();
        panel = std::make_unique<LayersPanel>(&doc);
        panel->resize(260, 800);
        panel->show();
        // Expanding and the event handling that follows belong to the setup; done later, their
        // cost would fall into the timed loops.
        if (expanded) panel->outline()->expandAll();
        QApplication::processEvents();
    }
    // Indices count from 0 and are not checked here. The top-level item must be a group, as the
    // result of asGroup() is dereferenced directly.
    Uuid leaf(int group, int index) const {
        return doc.drawing.items[group].kind.asGroup()->at(index).id;
    }
};

void BM_Reload(benchmark::State& state) {
    Scene scene(state.range(0) != 0);
    // Two drawings that differ in one name; each reload swaps them.
    Drawing a = scene.doc.drawing;
    Drawing b = a;
    // The leaf is the one named "Shape 5000" (50 × 99 + 50). One differing name is enough to
    // require a reload while the size and structure of the tree stay equal.
    b.update(scene.leaf(50, 50), [](Item& it) { it.name = QStringLiteral("Renamed"); });
    scene.doc.setSelection({scene.leaf(10, 10)});
    // Starts false so that the first pass installs b. The scene already holds a, and assigning
    // that first would leave nothing to reload.
    bool flip = false;
    const int before = scene.panel->reloadCount();
    for (auto _ : state) {
        scene.doc.drawing = flip ? a : b;
        flip = !flip;
        scene.panel->reloadIfNeeded();
    }
    // Each iteration must have reloaded exactly once; otherwise the mean would mix real reloads
    // with skipped ones.
    if (scene.panel->reloadCount() - before != int(state.iterations()))
        state.SkipWithError("a reload was skipped");
}
BENCHMARK(BM_Reload)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_UnchangedSignature(benchmark::State& state) {
    Scene scene(state.range(0) != 0);
    Drawing moved = scene.doc.drawing;
    // Only the position changes, which the rows do not show, so the reload count has to stay as it
    // was.
    moved.update(scene.leaf(50, 50),
                 [](Item& it) { it.apply(AffineTransform::translation(3, 0)); });
    const int before = scene.panel->reloadCount();
    for (auto _ : state) {
        scene.doc.drawing = moved;
        scene.panel->reloadIfNeeded();
    }
    if (scene.panel->reloadCount() != before) state.SkipWithError("a move reloaded the list");
}
BENCHMARK(BM_UnchangedSignature)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SelectionFromDocument(benchmark::State& state) {
    Scene scene(state.range(0) != 0);
    const QList<Uuid> first{scene.leaf(3, 7)};
    const QList<Uuid> second{scene.leaf(96, 40)};
    bool flip = false;
    for (auto _ : state) {
        // The two leaves are in distant groups and take turns, so each call really changes the
        // selection, the first one from whatever the new scene starts with.
        scene.doc.setSelection(flip ? first : second);
        flip = !flip;
    }
}
BENCHMARK(BM_SelectionFromDocument)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SelectionFromRows(benchmark::State& state) {
    Scene scene(true);
    QItemSelectionModel* rows = scene.panel->outline()->selectionModel();
    // Plain model indexes are valid only while the model keeps its structure, so nothing inside
    // the loop may reload the list.
    const QModelIndex first = scene.panel->model()->indexOf(scene.leaf(3, 7));
    const QModelIndex second = scene.panel->model()->indexOf(scene.leaf(96, 40));
    bool flip = false;
    for (auto _ : state) {
        // ClearAndSelect replaces the previous row instead of adding to it, which keeps the
        // selection at one item however long the loop runs.
        rows->select(flip ? first : second,
                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        flip = !flip;
    }
}
BENCHMARK(BM_SelectionFromRows)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return kestrova::bench::runViewBenchmarks(argc, argv);
}
