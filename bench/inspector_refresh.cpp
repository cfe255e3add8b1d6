// The inspector's refresh with 1,000 selected items (rectangles with fill,
// stroke and corner radius): the full refresh after a change, and the
// layout-only refresh that runs for every step of a drag.
#include "inspector/Inspector.h"
#include "support/BenchSupport.h"

#include "canvas/CanvasView.h"
#include "document/Document.h"

#include <QApplication>

#include <benchmark/benchmark.h>

using namespace kestrova;

namespace {

// The canvas and the panel are given pointers to doc, so doc is declared first: members are
// destroyed in reverse order, and it outlives both.
struct Scene {
    Document doc;
    std::unique_ptr<CanvasView> canvas;
    std::unique_ptr<Inspector> panel;

    Scene() {
        QList<Item> items;
        for (int i = 0; i < 1000; ++i) {
            Item it;
            it.name = QStringLiteral("Shape %1").arg(i);
            // Radii alternate between 0 and 3, so the items do not share one value.
            it.kind = Kind::rect(20, 10, i % 2 ? 3 : 0);
            // Rows of 40: item 85 is in column 5 of row 2, at (150, 40).
            it.transform = AffineTransform::translation((i % 40) * 30, (i / 40) * 20);
            it.fill = RGBA{1, 0, 0, 1};
            it.stroke = RGBA{0, 0, 0, 1};
            it.strokeWidth = 1;
            items.append(it);
        }
        doc.insert(items, QStringLiteral("Add"), true);
        canvas = std::make_unique<CanvasView>(&doc);
        panel = std::make_unique<Inspector>(&doc, canvas.get());
        panel->resize(280, 900);
        panel->show();
        // Handles the events pending after show() here, so that they do not fall into the first
        // timed refresh.
        QApplication::processEvents();
    }
};

void BM_Refresh(benchmark::State& state) {
    Scene scene;
    for (auto _ : state)
        scene.panel->refresh();
    // Taken from the selection itself, so the report shows how many items the refresh really
    // covered.
    state.counters["items"] = double(scene.doc.selection().size());
}
BENCHMARK(BM_Refresh)->Unit(benchmark::kMillisecond);

// Nothing changes between iterations, so this is the cost of a layout refresh whose values stay
// the same.
void BM_RefreshLayout(benchmark::State& state) {
    Scene scene;
    for (auto _ : state)
        scene.panel->refreshLayout();
}
BENCHMARK(BM_RefreshLayout)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return kestrova::bench::runViewBenchmarks(argc, argv);
}
