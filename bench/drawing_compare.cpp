// Comparing a drawing with a copy edited in one item: the copy shares the
// untouched items' payloads, so the comparison settles them by identity and
// never walks their contents. The deep variant compares against a drawing
// rebuilt with fresh storage everywhere, which must visit every payload.
// The ratio deep/shared shows what sharing saves.
#include "model/Drawing.h"

#include <benchmark/benchmark.h>

using namespace kestrova;

namespace {

Item makeItem(int i) {
    Item it;
    it.name = QStringLiteral("Item %1").arg(i);
    it.transform = AffineTransform::translation(i % 100, i / 100);
    it.fill = RGBA{0.2, 0.4, 0.6, 1};
    switch (i % 3) {
    case 0: {
        SubPath sp;
        for (int k = 0; k < 40; ++k)
            sp.nodes.append(PathNode::corner({double(k), double(k * k % 17)}));
        sp.closed = true;
        it.kind = Kind::path({sp});
        break;
    }
    case 1: {
        TextSpec t;
        t.string = QStringLiteral("Happy birthday\nlittle one %1").arg(i);
        t.family = QStringLiteral("Roboto");
        t.variant = QStringLiteral("400");
        t.size = 36;
        t.lineHeight = 1.2;
        t.kerning = std::map<std::int64_t, double>{{1, 20}, {4, -10}};
        it.kind = Kind::text(t);
        break;
    }
    default:
        it.kind = Kind::image(ImageSpec{QByteArray(4096, char(i)), 100, 100});
        break;
    }
    return it;
}

// A copy with no shared storage at all.
Item deepCopy(const Item& it) {
    Item c = it;
    if (auto p = it.kind.asPath()) {
        QList<SubPath> subs;
        for (const SubPath& s : *p) {
            SubPath n;
            n.closed = s.closed;
            for (const PathNode& node : s.nodes)
                n.nodes.append(node);
            subs.append(n);
        }
        c.kind = Kind::path(subs);
    } else if (auto t = it.kind.asText()) {
        TextSpec n = *t;
        n.string = QString(t->string.constData(), t->string.size());
        c.kind = Kind::text(n);
    } else if (auto im = it.kind.asImage()) {
        c.kind = Kind::image(
            ImageSpec{QByteArray(im->data.constData(), im->data.size()), im->width, im->height});
    }
    return c;
}

Drawing makeDrawing() {
    Drawing d;
    for (int i = 0; i < 10000; ++i)
        d.items.append(makeItem(i));
    return d;
}

Item edited(const Item& it) {
    Item e = it;
    e.fill = RGBA{1, 0, 0, 1};
    return e;
}

void BM_CompareSharedAfterOneEdit(benchmark::State& state) {
    Drawing d = makeDrawing();
    Drawing copy = d;
    copy.items[5000] = edited(copy.items[5000]);
    for (auto _ : state)
        benchmark::DoNotOptimize(d == copy);
    state.SetItemsProcessed(state.iterations() * d.items.size());
}
BENCHMARK(BM_CompareSharedAfterOneEdit)->Unit(benchmark::kMicrosecond);

void BM_CompareDeepAfterOneEdit(benchmark::State& state) {
    Drawing d = makeDrawing();
    Drawing copy = d;
    QList<Item> items;
    for (const Item& it : d.items)
        items.append(deepCopy(it));
    copy.items = items;
    copy.items[5000] = edited(copy.items[5000]);
    for (auto _ : state)
        benchmark::DoNotOptimize(d == copy);
    state.SetItemsProcessed(state.iterations() * d.items.size());
}
BENCHMARK(BM_CompareDeepAfterOneEdit)->Unit(benchmark::kMicrosecond);

void BM_CopyDrawing(benchmark::State& state) {
    Drawing d = makeDrawing();
    for (auto _ : state) {
        Drawing copy = d;
        copy.items[5000] = edited(copy.items[5000]); // detaches the item list only
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyDrawing)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
