// What the autosave timer's tick costs the window's thread on a large
// document: a traced-photo-like drawing of 950 path items (about 3.5 MB of
// file) and one of 12,400 (about 48 MB), autosaved into its own file.
//
// Reported per size, as window-thread CPU time (CLOCK_THREAD_CPUTIME_ID,
// so the worker's and other processes' work is not counted):
//   Tick/<items>: startAutosaves(), the timer's tick: a snapshot on the
//     window's thread, encoded and written on the worker (the wait for the
//     worker is outside the timing);
//   AutosaveAll/<items>: autosaveAll(), everything on the calling thread,
//     as the tick did before it wrote on a worker;
//   Encode/<items>: Document::data() alone, the lower bound of a tick that
//     encodes on the window's thread.
// file_MB: size of the written file.
#include "document/Document.h"
#include "platform/DocumentController.h"
#include "platform/Feedback.h"
#include "platform/UndoManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>

using namespace kestrova;

namespace {

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Path items of 40 curve nodes each, like the shapes of a traced photo.
Drawing tracedLike(int items) {
    Drawing d;
    QList<Item> list;
    for (int k = 0; k < items; ++k) {
        QList<PathNode> nodes;
        for (int n = 0; n < 40; ++n) {
            const double x = k * 0.37 + n * 1.131;
            const double y = k * 0.213 + n * 0.917;
            nodes.append(PathNode({x, y}, {x - 0.311, y + 0.127}, {x + 0.291, y - 0.143}));
        }
        Item it;
        it.kind = Kind::path({SubPath{nodes, true}});
        it.fill = RGBA{0.2, 0.3, 0.4, 1};
        list.append(it);
    }
    d.items = list;
    return d;
}

struct Setup {
    QTemporaryDir dir;
    RecordingFeedback feedback;
    std::unique_ptr<DocumentController> controller;
    Document* doc = nullptr;
    QString path;

    explicit Setup(int items) {
        DocumentControllerOptions options;
        options.dataFolder = dir.filePath("data");
        options.settingsFile = dir.filePath("settings.ini");
        options.autosaveIntervalMs = 0;
        controller = std::make_unique<DocumentController>(
            [] { return std::make_unique<Document>(); }, options);
        Document seed(DocumentBase::Undo::none);
        seed.drawing = tracedLike(items);
        path = dir.filePath("photo.kestrova");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write(seed.data(QStringLiteral("kestrova")));
        file.close();
        doc = static_cast<Document*>(controller->openDocument(path));
    }
    // One undoable edit, as a nudge of the grid size.
    void edit() {
        doc->change(QStringLiteral("Grid"),
                    [](Drawing& d) { d.gridSize = d.gridSize == 9 ? 18 : 9; });
        doc->undoManager()->closeGroup();
    }
};

void Tick(benchmark::State& state) {
    Setup s(int(state.range(0)));
    for (auto _ : state) {
        s.edit();
        const double start = threadSeconds();
        s.controller->startAutosaves();
        state.SetIterationTime(threadSeconds() - start);
        s.controller->finishWrites();
    }
    state.counters["file_MB"] = double(QFile(s.path).size()) / 1e6;
    if (s.doc->isEdited()) state.SkipWithError("the tick wrote nothing");
}

void AutosaveAll(benchmark::State& state) {
    Setup s(int(state.range(0)));
    for (auto _ : state) {
        s.edit();
        const double start = threadSeconds();
        s.controller->autosaveAll();
        state.SetIterationTime(threadSeconds() - start);
    }
    state.counters["file_MB"] = double(QFile(s.path).size()) / 1e6;
}

void Encode(benchmark::State& state) {
    Setup s(int(state.range(0)));
    for (auto _ : state) {
        s.edit();
        const double start = threadSeconds();
        benchmark::DoNotOptimize(s.doc->data(QStringLiteral("kestrova")));
        state.SetIterationTime(threadSeconds() - start);
    }
}

} // namespace

BENCHMARK(Tick)->Arg(950)->Arg(12400)->Iterations(15)->UseManualTime()->Unit(
    benchmark::kMillisecond);
BENCHMARK(AutosaveAll)
    ->Arg(950)
    ->Arg(12400)
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Encode)->Arg(950)->Arg(12400)->Iterations(15)->UseManualTime()->Unit(
    benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
