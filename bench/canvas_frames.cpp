// Frames of the canvas on a busy scene: 60 texts in Roboto, 40 of them
// turned into stroked outlines, and a 4000 × 3000 px picture at 0.6
// opacity, fitted to the artboard of a 700 × 500 point canvas and drawn
// into a bitmap of 2 pixels per point.
//   full redraw after an edit: every item rendered again;
//   cached redraw: the scene bitmap copied;
//   pan/zoom frame: the scene bitmap scaled by a zoom step;
//   settle after a pan / after a zoom: the redraws from the firing of the
//   settle timer to the sharp picture, after the view was moved by a pan
//   of 60 × 40 points or zoomed by a factor of 1.25 (the interim frame
//   before is not timed); "longest ms" is the CPU time of the longest of
//   those redraws, for a settle drawn in pieces;
//   hover hit test: the pointer moving over the scene with no button held;
//   drag frame: one step of moving an outlined text, model update and
//   redraw through the drag bitmaps;
//   first drag frame: the first step of that drag, which makes the bitmaps.
// And on a mat of small shapes, all selected (Select All on a busy mat):
//   large-selection drag: one step of moving the whole selection and its
//   redraw, for 500 to 8,000 selected shapes.

#include "canvas/CanvasView.h"
#include "document/Document.h"
#include "pathops/Geometry.h"
#include "pathops/PathOps.h"

#include "support/BenchSupport.h"
#include "support/Scenes.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>

#include <algorithm>
#include <ctime>

namespace kestrova::bench {
namespace {

struct Scene {
    QTemporaryDir dir;
    std::unique_ptr<Document> doc;
    std::unique_ptr<CanvasView> canvas;
    QImage target;

    Scene() {
        FontStore::setShared(robotoStore(dir));
        Geometry::resetShared();
        doc = std::make_unique<Document>();
        canvas = std::make_unique<CanvasView>(doc.get());
        canvas->resize(700, 500);

        const QList<Item> texts = sixtyTexts();
        QList<Uuid> ids;
        for (const Item& item : texts)
            ids.append(item.id);
        doc->insert(texts, "Perf", true);
        doc->setSelection(ids.mid(0, 40));
        doc->outline();
        // Each outlined text becomes its filled area as smooth stroked
        // curves.
        QList<Item> outlines;
        for (const Uuid& id : doc->selection()) {
            const std::optional<Item> item = doc->drawing.find(id);
            if (!item) continue;
            Item path;
            path.id = id;
            path.name = item->name;
            path.kind = Kind::path(PathOps::fit(PathOps::area(QList<Item>{*item})));
            path.stroke = RGBA{0, 0, 0, 1};
            path.strokeWidth = 1;
            outlines.append(path);
        }
        doc->change("Weld", [&](Drawing& d) {
            for (const Item& path : outlines)
                d.update(path.id, [&](Item& i) { i = path; });
        });

        QImage teal(4000, 3000, QImage::Format_RGB32);
        teal.fill(QColor(48, 176, 199));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        teal.save(&buffer, "JPEG");
        Item picture;
        picture.name = "Image";
        picture.kind = Kind::image(ImageSpec{bytes, 432, 324});
        picture.transform = AffineTransform::translation(20, 20);
        picture.strokeWidth = 1;
        picture.opacity = 0.6;
        doc->insert({picture}, "Place Image", true);
        doc->setSelection({});
        canvas->fitSheet();

        target =
            QImage(canvas->width() * 2, canvas->height() * 2, QImage::Format_ARGB32_Premultiplied);
        target.setDevicePixelRatio(2);
        frame();
    }
    ~Scene() {
        canvas.reset();
        doc.reset();
        Geometry::resetShared();
        FontStore::setShared(nullptr);
    }

    void frame() {
        QPainter painter(&target);
        canvas->draw(painter, canvas->rect());
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

void BM_FullRedrawAfterEdit(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        s.canvas->invalidateScene();
        s.frame();
    }
    state.counters["renders"] = s.canvas->renderCount();
}
BENCHMARK(BM_FullRedrawAfterEdit)->Unit(benchmark::kMillisecond);

void BM_CachedRedraw(benchmark::State& state) {
    Scene& s = scene();
    s.frame();
    const int renders = s.canvas->renderCount();
    for (auto _ : state)
        s.frame();
    if (s.canvas->renderCount() != renders) state.SkipWithError("the cached redraw rendered");
}
BENCHMARK(BM_CachedRedraw)->Unit(benchmark::kMillisecond);

void BM_PanZoomFrame(benchmark::State& state) {
    Scene& s = scene();
    s.frame();
    const double zoom = s.canvas->zoom();
    const Point centre(s.canvas->width() / 2.0, s.canvas->height() / 2.0);
    bool in = true;
    for (auto _ : state) {
        s.canvas->setZoom(in ? s.canvas->zoom() * 1.01 : s.canvas->zoom() / 1.01, centre);
        in = !in;
        s.frame();
    }
    s.canvas->setZoom(zoom, centre);
}
BENCHMARK(BM_PanZoomFrame)->Unit(benchmark::kMillisecond);

// Pans bounce between the edges of a 600 × 400 point range, so that each
// one uncovers a strip not seen the step before.
void BM_SettleAfterPan(benchmark::State& state) {
    Scene& s = scene();
    s.frame();
    const Point start = s.canvas->origin();
    Point step(60, 40);
    Point offset(0, 0);
    const int renders = s.canvas->renderCount();
    for (auto _ : state) {
        state.PauseTiming();
        if (std::abs(offset.x + step.x) > 300) step.x = -step.x;
        if (std::abs(offset.y + step.y) > 200) step.y = -step.y;
        offset += step;
        s.canvas->setOrigin(start + offset);
        s.frame(); // the interim frame
        state.ResumeTiming();
        s.canvas->settle();
        s.frame();
    }
    state.counters["renders"] = double(s.canvas->renderCount() - renders) / state.iterations();
    s.canvas->setOrigin(start);
    s.canvas->settle();
    s.frame();
}
BENCHMARK(BM_SettleAfterPan)->Unit(benchmark::kMillisecond);

// CPU time of this thread so far, in ms.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void BM_SettleAfterZoom(benchmark::State& state) {
    Scene& s = scene();
    s.frame();
    const double zoom = s.canvas->zoom();
    const Point centre(s.canvas->width() / 2.0, s.canvas->height() / 2.0);
    bool in = true;
    double longest = 0;
    qint64 frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.canvas->setZoom(in ? zoom * 1.25 : zoom, centre);
        in = !in;
        s.frame(); // the interim frame
        state.ResumeTiming();
        s.canvas->settle();
        // Redraws until the sharp picture is complete; the longest one is
        // how long the settle keeps input waiting.
        do {
            const double start = threadCpuMs();
            s.frame();
            longest = std::max(longest, threadCpuMs() - start);
            ++frames;
        } while (s.canvas->settling());
    }
    state.counters["redraws"] = double(frames) / double(state.iterations());
    state.counters["longest ms"] = longest;
    s.canvas->setZoom(zoom, centre);
    s.canvas->settle();
    do
        s.frame();
    while (s.canvas->settling());
}
BENCHMARK(BM_SettleAfterZoom)->Unit(benchmark::kMillisecond);

// View points along the canvas's diagonal, over items and empty space.
QList<QPointF> sweep() {
    QList<QPointF> points;
    for (int i = 0; i < 64; ++i)
        points.append(QPointF(10 + i * 10.5, 10 + i * 7.5));
    return points;
}

void BM_HoverHitTest(benchmark::State& state) {
    Scene& s = scene();
    const QList<QPointF> points = sweep();
    qsizetype i = 0;
    int hits = 0;
    for (auto _ : state) {
        s.canvas->pointerEvent(PointerEvent::hover(points[i]));
        if (s.canvas->hoverID) ++hits;
        i = (i + 1) % points.size();
    }
    state.counters["hit share"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_HoverHitTest)->Unit(benchmark::kMillisecond);

// Over empty canvas: every item is tested.
void BM_HoverHitTestMiss(benchmark::State& state) {
    Scene& s = scene();
    const QPointF empty(s.canvas->width() - 2.0, s.canvas->height() - 2.0);
    for (auto _ : state)
        s.canvas->pointerEvent(PointerEvent::hover(empty));
    if (s.canvas->hoverID) state.SkipWithError("the point is not empty");
}
BENCHMARK(BM_HoverHitTestMiss)->Unit(benchmark::kMillisecond);

// A view point on a glyph of an outlined text outside the picture; none,
// skipping the benchmark, when no point hits it.
std::optional<Point> gripPoint(Scene& s, benchmark::State& state) {
    const Item& item = s.doc->drawing.items[39];
    const Rect bounds = Geometry::shared().worldBounds(item);
    for (double y = bounds.minY(); y < bounds.maxY(); y += 1)
        for (double x = bounds.minX(); x < bounds.maxX(); x += 1)
            if (s.canvas->hitTest({x, y}, false) == item.id) return s.canvas->toView({x, y});
    state.SkipWithError("no point hits the item");
    return std::nullopt;
}

void BM_DragFrame(benchmark::State& state) {
    Scene& s = scene();
    const std::optional<Point> grip = gripPoint(s, state);
    if (!grip) return;
    const Point start = *grip;
    s.doc->undoManager()->closeGroup(); // the move gets an undo step of its own
    s.canvas->pointerEvent(PointerEvent::press({start.x, start.y}));
    int step = 0;
    for (auto _ : state) {
        step = (step + 1) % 40;
        const QPointF to(start.x + 10 + step, start.y + 5 + step / 2);
        s.canvas->pointerEvent(PointerEvent::drag(to, {1, 0.5}));
        s.frame();
    }
    s.canvas->pointerEvent(PointerEvent::release({start.x, start.y}));
    s.doc->undoManager()->closeGroup();
    if (s.doc->undoManager()->undoActionName() == "Move") s.doc->undoManager()->undo();
    s.doc->setSelection({});
}
BENCHMARK(BM_DragFrame)->Unit(benchmark::kMillisecond);

// The first frame of a drag: the first step past the drag threshold after
// a press on the outlined text, and its redraw, which makes the bitmaps the
// later steps are drawn from. Each run starts from the settled scene.
void BM_DragFirstFrame(benchmark::State& state) {
    Scene& s = scene();
    const std::optional<Point> grip = gripPoint(s, state);
    if (!grip) return;
    const Point start = *grip;
    for (auto _ : state) {
        state.PauseTiming();
        s.doc->undoManager()->closeGroup();
        s.canvas->pointerEvent(PointerEvent::press({start.x, start.y}));
        s.frame();
        state.ResumeTiming();
        s.canvas->pointerEvent(PointerEvent::drag({start.x + 10, start.y + 5}, {10, 5}));
        s.frame();
        state.PauseTiming();
        s.canvas->pointerEvent(PointerEvent::release({start.x + 10, start.y + 5}));
        s.doc->undoManager()->closeGroup();
        if (s.doc->undoManager()->undoActionName() == "Move") s.doc->undoManager()->undo();
        s.doc->setSelection({});
        s.frame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DragFirstFrame)->Unit(benchmark::kMillisecond);

void BM_DragLargeSelection(benchmark::State& state) {
    QTemporaryDir dir;
    FontStore::setShared(robotoStore(dir));
    Geometry::resetShared();
    {
        Document doc;
        CanvasView canvas(&doc);
        canvas.resize(700, 500);
        const QList<Item> shapes = randomShapes(int(state.range(0)));
        QList<Uuid> ids;
        for (const Item& item : shapes)
            ids.append(item.id);
        doc.insert(shapes, "Shapes", true);
        doc.setSelection(ids);
        canvas.fitSheet();
        doc.undoManager()->closeGroup();
        QImage target(canvas.width() * 2, canvas.height() * 2, QImage::Format_ARGB32_Premultiplied);
        target.setDevicePixelRatio(2);
        const auto frame = [&] {
            QPainter painter(&target);
            canvas.draw(painter, canvas.rect());
        };
        frame();
        // Pressed on one of the selected shapes: the whole selection moves.
        const Point start = canvas.toView(Geometry::shared().worldBounds(shapes.first()).center());
        canvas.pointerEvent(PointerEvent::press({start.x, start.y}));
        int step = 0;
        for (auto _ : state) {
            step = (step + 1) % 40;
            const QPointF to(start.x + 10 + step, start.y + 5 + step / 2);
            canvas.pointerEvent(PointerEvent::drag(to, {1, 0.5}));
            frame();
        }
        canvas.pointerEvent(PointerEvent::release({start.x, start.y}));
        state.counters["selected"] = double(doc.selection().size());
        state.counters["bitmaps"] = canvas.movingRenderCount();
    }
    Geometry::resetShared();
    FontStore::setShared(nullptr);
}
BENCHMARK(BM_DragLargeSelection)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(3000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kestrova::bench

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
