// Speed of the font picker on the full shipped catalogue (about 1,900
// families): opening it (building the view, the rows and the first paint)
// and scrolling through the list, every row drawn with a preview face that
// is already loaded.
#include "text/FontStore.h"
#include "support/BenchSupport.h"
#include "ui/FontPicker.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

using namespace kestrova;

namespace {

// An offline store with the shipped catalogue whose every family has a
// preview face on disk (small display fonts of the source tree, in turn),
// loaded once before timing as after a browsing session.
struct Setup {
    QTemporaryDir dir;
    std::unique_ptr<FontStore> store;

    Setup() {
        store = std::make_unique<FontStore>(FontStore::Config::offline(dir.path()));
        const QDir display(QStringLiteral(KESTROVA_SOURCE_DIR "/Resources/VaskDisplay"));
        const QStringList faces = display.entryList({QStringLiteral("*.ttf")}, QDir::Files);
        int i = 0;
        for (const FontFamily& family : store->families()) {
            const QString target = store->previewFilePath(family.name);
            if (target.isEmpty() || faces.isEmpty()) continue;
            QDir().mkpath(QFileInfo(target).path());
            QFile::copy(display.filePath(faces[i++ % faces.size()]), target);
        }
        for (const FontFamily& family : store->families())
            store->preview(family.name);
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

QImage paint(QWidget* view) {
    QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view->render(&image);
    return image;
}

void openAndFirstPaint(benchmark::State& state) {
    FontStore& store = *setup().store;
    for (auto _ : state) {
        FontPicker picker(&store);
        picker.filter();
        benchmark::DoNotOptimize(paint(picker.view()));
    }
    state.counters["families"] = double(store.families().size());
}
BENCHMARK(openAndFirstPaint)->Unit(benchmark::kMillisecond);

void scrollOnePage(benchmark::State& state) {
    FontPicker picker(setup().store.get());
    picker.filter();
    paint(picker.view());
    QScrollBar* bar = picker.table()->verticalScrollBar();
    for (auto _ : state) {
        const int next = bar->value() + bar->pageStep();
        bar->setValue(next > bar->maximum() ? 0 : next);
        benchmark::DoNotOptimize(paint(picker.table()->viewport()));
    }
}
BENCHMARK(scrollOnePage)->Unit(benchmark::kMicrosecond);

// Every page of the list from top to bottom. First drawing: a new picker
// per pass, so each row makes its name outlines; cached: the same picker
// again, as when the user scrolls back.
void scrollWholeList(benchmark::State& state, bool cached) {
    std::unique_ptr<FontPicker> picker;
    const auto fresh = [&] {
        picker = std::make_unique<FontPicker>(setup().store.get());
        picker->filter();
        paint(picker->view());
    };
    const auto pass = [&] {
        QScrollBar* bar = picker->table()->verticalScrollBar();
        int pages = 0;
        for (int v = 0; v <= bar->maximum(); v += bar->pageStep(), ++pages) {
            bar->setValue(v);
            benchmark::DoNotOptimize(paint(picker->table()->viewport()));
        }
        return pages;
    };
    fresh();
    if (cached) pass();
    int pages = 0;
    for (auto _ : state) {
        if (!cached) {
            state.PauseTiming();
            fresh();
            state.ResumeTiming();
        }
        pages = pass();
    }
    state.counters["pages"] = pages;
    state.counters["rows"] = double(picker->rows().size());
}
BENCHMARK_CAPTURE(scrollWholeList, firstDrawing, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scrollWholeList, cached, true)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return kestrova::bench::runViewBenchmarks(argc, argv);
}
