// Text layout speed with a real font (Roboto, loaded by file into a font
// store of its own):
// - the 60 texts of a busy scene, "Happy birthday\nlittle one" at 36 pt, laid
//   out (shaping and glyph outlines) and their outlines turned into
//   sub-paths, as the geometry cache and Create Outlines do;
// - one 10,000-character paragraph;
// - the caret queries on that paragraph.

#include "model/PathGeometry.h"
#include "support/BenchSupport.h"
#include "text/FontStore.h"
#include "text/TextLayout.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

using namespace kestrova;

namespace {

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<FontStore> store = bench::robotoStore(dir);
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

TextSpec textSpec(const QString& string, double size) {
    TextSpec s;
    s.string = string;
    s.family = "Roboto";
    s.variant = "400";
    s.size = size;
    s.lineHeight = 1.2;
    s.tracking = 2;
    s.align = TextAlign::center;
    return s;
}

QString paragraph() {
    const QString words = QStringLiteral("The quick brown fox jumps over the lazy dog. ");
    QString text;
    while (text.size() < 10000)
        text += words;
    text.truncate(10000);
    return text;
}

void BM_SixtyBirthdayTexts(benchmark::State& state) {
    FontStore& store = *fixture().store;
    const bool outline = state.range(0) != 0;
    // Sixty distinct specs (different kerning), so no two layouts could be
    // shared.
    std::vector<TextSpec> specs;
    for (int i = 0; i < 60; ++i) {
        TextSpec s = textSpec(QStringLiteral("Happy birthday\nlittle one"), 36);
        s.kerning = std::map<std::int64_t, double>{{1 + i % 10, double(i)}};
        specs.push_back(s);
    }
    for (auto _ : state) {
        qsizetype nodes = 0;
        for (const TextSpec& s : specs) {
            const TextLayout layout(s, store);
            if (outline)
                nodes += nodeCount(subPaths(layout.path()));
            else
                nodes += layout.path().elementCount();
        }
        benchmark::DoNotOptimize(nodes);
    }
}
BENCHMARK(BM_SixtyBirthdayTexts)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("toSubPaths")
    ->Unit(benchmark::kMillisecond);

void BM_Paragraph10k(benchmark::State& state) {
    FontStore& store = *fixture().store;
    const TextSpec s = textSpec(paragraph(), 12);
    for (auto _ : state) {
        const TextLayout layout(s, store);
        benchmark::DoNotOptimize(layout.path().elementCount());
    }
}
BENCHMARK(BM_Paragraph10k)->Unit(benchmark::kMillisecond);

void BM_Paragraph10kCaretQueries(benchmark::State& state) {
    FontStore& store = *fixture().store;
    const TextLayout layout(textSpec(paragraph(), 12), store);
    double x = 0;
    for (auto _ : state) {
        x = x > layout.width() ? 0 : x + 37.5;
        benchmark::DoNotOptimize(layout.index({x, 5}));
        benchmark::DoNotOptimize(layout.caretOffset(qsizetype(x) % 10000));
        benchmark::DoNotOptimize(layout.selectionRects({100, 5000}));
    }
}
BENCHMARK(BM_Paragraph10kCaretQueries)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return kestrova::bench::runBenchmarks(argc, argv);
}
