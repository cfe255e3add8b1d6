// The program's own performance run, in a real document window with its
// layers panel and inspector, on the offscreen platform: the busy drawing
// of 60 texts in Pacifico (40 of them stroked outlines) and a 4000 × 3000 px
// picture, drawn into a bitmap of twice the canvas's size. Each iteration
// is one whole run in a fresh window; the counters are its five figures in
// milliseconds (run with --benchmark_repetitions=N for medians):
//   full      full redraw after an edit
//   cached    redraw for hover or selection (cached)
//   zoom      pan/zoom frame (scaled picture)
//   hover     hover hit test
//   drag      drag frame (model + panels + redraw)
// BM_PerfRun uses the window at its first size; BM_PerfRunSmallWindow sizes
// the window for a canvas of 700 × 500 points, as far as the window's
// minimum size allows (700 × 541).

#include "app/WindowController.h"
#include "canvas/CanvasView.h"
#include "document/Document.h"
#include "pathops/Geometry.h"
#include "platform/DocumentController.h"
#include "platform/UndoManager.h"
#include "selfcheck/SelfTest.h"

#include "selfcheck/SelfCheckSupport.h"
#include "support/BenchSupport.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <optional>

namespace kestrova::bench {
namespace {

// The figure of a timing line, NaN when the line has another form.
double figure(const QString& line) {
    static const QRegularExpression number(QStringLiteral(": ([0-9.]+) ms each$"));
    const QRegularExpressionMatch match = number.match(line);
    return match.hasMatch() ? match.captured(1).toDouble() : std::nan("");
}

void perfRuns(benchmark::State& state, std::optional<QSize> canvasSize) {
    QTemporaryDir dir;
    if (!testing::installSelfCheckFonts(dir, "PerfRunBench")) {
        state.SkipWithError("the fixture fonts could not be installed");
        return;
    }
    const char* keys[] = {"full", "cached", "zoom", "hover", "drag"};
    double sums[5] = {};
    for (auto _ : state) {
        Geometry::resetShared();
        DocumentController::Options options;
        options.dataFolder = dir.filePath("data");
        options.settingsFile = dir.filePath("recent.ini");
        options.autosaveIntervalMs = 0;
        DocumentController controller([] { return std::make_unique<Document>(); }, options);
        Document::setWindowControllerFactory([&](Document& document) {
            return std::make_unique<WindowController>(document, controller, nullptr);
        });
        auto* doc = static_cast<Document*>(controller.newDocument());
        auto* win = static_cast<WindowController*>(doc->windowControllers().front().get());
        win->window()->show();
        QCoreApplication::processEvents();
        if (canvasSize) {
            const QSize now = win->canvas()->size();
            win->window()->resize(win->window()->size() + (*canvasSize - now));
            QCoreApplication::processEvents();
        }

        QStringList lines;
        selfcheck::perfRun(*doc, *win->canvas(), [&](const QString& line) { lines << line; });
        if (lines.size() != 6) {
            state.SkipWithError("the run did not print six lines");
            break;
        }
        for (int i = 0; i < 5; ++i)
            sums[i] += figure(lines[i + 1]);
        state.SetLabel(lines[0].toStdString());
        doc->undoManager()->markSaved();
        Document::setWindowControllerFactory({});
    }
    for (int i = 0; i < 5; ++i)
        state.counters[keys[i]] = sums[i] / double(state.iterations());
    Geometry::resetShared();
    FontStore::setShared(nullptr);
}
void BM_PerfRun(benchmark::State& state) {
    perfRuns(state, std::nullopt);
}
BENCHMARK(BM_PerfRun)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PerfRunSmallWindow(benchmark::State& state) {
    perfRuns(state, QSize(700, 500));
}
BENCHMARK(BM_PerfRunSmallWindow)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace kestrova::bench

int main(int argc, char** argv) {
    return kestrova::bench::runViewBenchmarks(argc, argv);
}
