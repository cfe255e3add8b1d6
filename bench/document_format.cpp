// Throughput of the document writer and reader on a drawing of 10,000
// items of every kind and on a drawing holding one 5 MB picture.

#include "model/DocumentFormat.h"

#include <benchmark/benchmark.h>

#include <cstdint>

using namespace kestrova;

namespace {

// The five kinds take turns by k % 5, giving 2,000 of each. Every group adds two children, so the
// drawing has 10,000 top-level items but 14,000 in all.
Drawing manyItems() {
    Drawing d;
    QList<Item> items;
    for (int k = 0; k < 10000; ++k) {
        Item it;
        it.name = QStringLiteral("Item %1").arg(k);
        // Quarters are exact in binary while most thirds are not, so short and long decimals both
        // occur: item 1 is at 0.25, 0.333…
        it.transform = AffineTransform(1, 0, 0, 1, k * 0.25, k / 3.0);
        it.fill = RGBA{0.1, 0.5, k / 10000.0, 1};
        switch (k % 5) {
        case 0:
            it.kind = Kind::rect(72, 36.5, 4);
            break;
        case 1:
            it.kind = Kind::ellipse(20, 30);
            break;
        case 2: {
            QList<PathNode> nodes;
            for (int n = 0; n < 8; ++n)
                nodes.append(PathNode({n * 1.5, n * 0.75}, {n * 1.5 - 0.3, n * 0.7},
                                      {n * 1.5 + 0.3, n * 0.8}));
            it.kind = Kind::path({SubPath{nodes, true}});
            break;
        }
        case 3:
            // Filled by position, so this depends on the field order of TextSpec; the map at the
            // end is the kerning.
            it.kind = Kind::text(TextSpec{QStringLiteral("Sticker text"), QStringLiteral("Roboto"),
                                          QStringLiteral("400"), 24, 0, 1.2, TextAlign::left,
                                          std::map<std::int64_t, double>{{1, -40}, {4, 10}}});
            break;
        default: {
            Item a;
            a.kind = Kind::rect(1, 2);
            Item b;
            b.kind = Kind::ellipse(3, 4);
            it.kind = Kind::group({a, b});
        }
        }
        items.append(it);
    }
    d.items = items;
    return d;
}

Drawing bigPicture() {
    // Left uninitialized because the loop below overwrites every byte.
    QByteArray bytes(5 * 1024 * 1024, Qt::Uninitialized);
    std::uint32_t x = 12345;
    for (char& c : bytes) {
        // Unsigned arithmetic wraps modulo 2^32, and the fixed seed yields the same bytes on every
        // run. The top byte is taken because the low bits of such a generator repeat after short
        // periods.
        x = x * 1664525u + 1013904223u;
        c = char(x >> 24);
    }
    Item it;
    it.kind = Kind::image(ImageSpec{bytes, 2000, 1500});
    Drawing d;
    d.items = {it};
    return d;
}

void write(benchmark::State& state, const Drawing& d) {
    qsizetype size = 0;
    for (auto _ : state) {
        QByteArray text = DocumentFormat::writeDrawing(d);
        // Overwritten rather than summed: each run writes the same drawing, so the total below is
        // this size times the iterations.
        size = text.size();
        benchmark::DoNotOptimize(text.constData());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * size);
    state.counters["text_MB"] = double(size) / 1e6;
}

void read(benchmark::State& state, const Drawing& d) {
    // Written once before the loop, so that only reading is timed. Destroying each drawing read
    // back falls inside the timing.
    const QByteArray text = DocumentFormat::writeDrawing(d);
    for (auto _ : state) {
        Drawing back = DocumentFormat::readDrawing(text);
        benchmark::DoNotOptimize(back.items.constData());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * text.size());
    state.counters["text_MB"] = double(text.size()) / 1e6;
}

void BM_Write10000Items(benchmark::State& state) {
    // Static because the library may call this function several times while it settles the
    // iteration count; the drawing is built on the first call only.
    static const Drawing d = manyItems();
    write(state, d);
}
void BM_Read10000Items(benchmark::State& state) {
    static const Drawing d = manyItems();
    read(state, d);
}
void BM_Write5MBPicture(benchmark::State& state) {
    static const Drawing d = bigPicture();
    write(state, d);
}
void BM_Read5MBPicture(benchmark::State& state) {
    static const Drawing d = bigPicture();
    read(state, d);
}

} // namespace

BENCHMARK(BM_Write10000Items)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read10000Items)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write5MBPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read5MBPicture)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
