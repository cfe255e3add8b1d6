// One step of dragging a large selection on the canvas, without redraws:
// the model update of a move, a resize by the frame's corner handle and a
// rotation by the ring outside it, with 500 to 8,000 shapes selected, and
// the move of an artboard carrying that many shapes. Each step edits every
// selected item, so the time per item should stay flat as the count grows.

#include "canvas/CanvasView.h"
#include "document/Document.h"
#include "pathops/Geometry.h"

#include "support/BenchSupport.h"
#include "support/Scenes.h"

#include <benchmark/benchmark.h>

namespace kestrova::bench {
namespace {

enum class Gesture { move, resize, rotate, board };

void step(benchmark::State& state, Gesture gesture) {
    Geometry::resetShared();
    Document doc;
    CanvasView canvas(&doc);
    canvas.resize(700, 500);
    const QList<Item> shapes = randomShapes(int(state.range(0)));
    QList<Uuid> ids;
    for (const Item& item : shapes)
        ids.append(item.id);
    doc.insert(shapes, "Shapes", true);
    doc.change("Mat", [](Drawing& d) { d.boards[0].rect = Rect(0, 0, 864, 864); });
    doc.setSelection(gesture == Gesture::board ? QList<Uuid>() : ids);
    canvas.fitSheet();
    doc.undoManager()->closeGroup();

    Point start;
    if (gesture == Gesture::move) {
        start = canvas.toView(Geometry::shared().worldBounds(shapes.first()).center());
    } else if (gesture == Gesture::board) {
        const QRectF label = canvas.boardLabelRect(doc.drawing.boards.first());
        start = {label.center().x(), label.center().y()};
    } else {
        const SelFrame f = CanvasView::frame(doc.drawing.findAll(ids));
        start = canvas.toView(f.transform.map(f.handleLocal(4)));
        if (gesture == Gesture::rotate) start = start + Point(10, 10);
    }
    canvas.pointerEvent(PointerEvent::hover({start.x, start.y}));
    canvas.pointerEvent(PointerEvent::press({start.x, start.y}));
    int k = 0;
    for (auto _ : state) {
        k = (k + 1) % 40;
        const QPointF to(start.x - 10 - k, start.y - 5 - k / 2);
        canvas.pointerEvent(PointerEvent::drag(to, {1, 0.5}));
    }
    canvas.pointerEvent(PointerEvent::release({start.x, start.y}));
    doc.undoManager()->closeGroup();
    static const char* const names[] = {"Move", "Resize", "Rotate", "Move Artboard"};
    if (doc.undoManager()->undoActionName() != names[int(gesture)])
        state.SkipWithError("the gesture did not take place");
    state.counters["per item"] =
        benchmark::Counter(double(state.range(0)) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Geometry::resetShared();
}

void BM_MoveStep(benchmark::State& state) {
    step(state, Gesture::move);
}
void BM_ResizeStep(benchmark::State& state) {
    step(state, Gesture::resize);
}
void BM_RotateStep(benchmark::State& state) {
    step(state, Gesture::rotate);
}
void BM_BoardMoveStep(benchmark::State& state) {
    step(state, Gesture::board);
}

BENCHMARK(BM_MoveStep)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeStep)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotateStep)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoardMoveStep)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kestrova::bench

int main(int argc, char** argv) {
    return kestrova::bench::runViewBenchmarks(argc, argv);
}
