// Speed of the shape commands of Document, each as one undo step on a
// document, with the geometry cache emptied before every run (the command
// lays out and flattens everything itself):
// - weld (union) of the 60 texts of the busy scene, "Happy birthday\nlittle
//   one" at 36 pt in Roboto in 10 rows of 6;
// - the busy scene's own preparation: Create Outlines of 40 of the texts,
//   then the weld that replaces each outlined text by its area fitted to
//   curves, in one change;
// - flatten of 3,000 small random shapes, some rotated and stroked;
// - offset (round and sharp) of 2400 × 2400 px pictures traced into layers
//   by Apply Trace: overlapping blobs on a transparent ground, and a sheet
//   of 324 stickers (discs, rings, bars, triangles, stars);
// - Create Outlines of 10,000 small texts and Outline Stroke of 10,000
//   stroked shapes, the whole sheet selected: the cost per item must stay
//   the same however many are selected.

#include "../tests/pathops/TraceFixtures.h"
#include "document/Document.h"
#include "model/PathGeometry.h"
#include "pathops/Geometry.h"
#include "pathops/PathOps.h"
#include "pathops/Tracer.h"
#include "support/BenchSupport.h"
#include "support/Scenes.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <functional>

using namespace kestrova;

namespace {

QList<Uuid> idsOf(const QList<Item>& items) {
    QList<Uuid> ids;
    for (const Item& item : items)
        ids.append(item.id);
    return ids;
}

// Runs `command` on a document holding `items` with `selection` selected,
// set up afresh (untimed) before every run.
void run(benchmark::State& state, const QList<Item>& items, const QList<Uuid>& selection,
         const std::function<void(Document&)>& command) {
    qsizetype count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Document doc;
        doc.drawing.items = items;
        doc.setSelection(selection);
        Geometry::resetShared();
        state.ResumeTiming();
        command(doc);
        state.PauseTiming();
        count = doc.drawing.allItems().size();
        state.ResumeTiming();
    }
    state.counters["items after"] = double(count);
}

// The 40 texts outlined and welded as the busy scene prepares them.
void outlineAndWeld(Document& doc, const QList<Uuid>& forty) {
    doc.setSelection(forty);
    doc.outline();
    QList<Item> replacements;
    for (const Uuid& id : doc.selection()) {
        const std::optional<Item> item = doc.drawing.find(id);
        if (!item) continue;
        Item weld;
        weld.id = item->id;
        weld.name = item->name;
        weld.kind = Kind::path(PathOps::fit(PathOps::area(QList<Item>{*item})));
        weld.transform = AffineTransform::identity();
        weld.stroke = RGBA{0, 0, 0, 1};
        weld.strokeWidth = 1;
        replacements.append(weld);
    }
    doc.change(QStringLiteral("Weld"), [&](Drawing& d) {
        for (const Item& r : replacements)
            d.update(r.id, [&](Item& target) { target = r; });
    });
}

// The picture traced and applied: the picture hidden under a group of black
// and white layers, which is selected.
QList<Item> tracedPicture(const QImage& image, QList<Uuid>& selection) {
    const Item picture = bench::pictureItem(image);
    const std::optional<Tracer::Bitmap> bitmap = Tracer::bitmap(image);
    QList<SubPath> paths;
    if (bitmap) {
        paths = Tracer::trace(*bitmap, Tracer::Options{});
        const ImageSpec& frame = *picture.kind.asImage();
        paths = applying(paths,
                         AffineTransform::scale(frame.width / bitmap->w, frame.height / bitmap->h));
    }
    Document doc;
    doc.drawing.items = {picture};
    doc.applyTrace(picture.id, paths);
    selection = doc.selection();
    return doc.drawing.items;
}

// `count` labels "Sticker" at 12 pt in rows of 100, all in one font and
// size, so that they share one layout.
QList<Item> labels(int count) {
    TextSpec textSpec;
    textSpec.string = QStringLiteral("Sticker");
    textSpec.family = "Roboto";
    textSpec.variant = "400";
    textSpec.size = 12;
    textSpec.lineHeight = 1.2;
    QList<Item> items;
    for (int i = 0; i < count; ++i) {
        Item item;
        item.kind = Kind::text(textSpec);
        item.transform = AffineTransform::translation(60.0 * (i % 100), 20.0 * (i / 100));
        item.fill = RGBA{0, 0, 0, 1};
        item.name = QStringLiteral("L%1").arg(i);
        items.append(item);
    }
    return items;
}

// The random shapes, every one stroked.
QList<Item> strokedShapes(int count) {
    QList<Item> items = bench::randomShapes(count);
    for (Item& item : items) {
        item.stroke = RGBA{0, 0, 0, 1};
        item.strokeWidth = 1.5;
    }
    return items;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    FontStore::setShared(bench::robotoStore(dir));

    const QList<Item> texts = bench::sixtyTexts();
    const QList<Uuid> allTexts = idsOf(texts);
    const QList<Uuid> forty = allTexts.first(40);
    const QList<Item> shapes = bench::randomShapes();
    const QList<Uuid> allShapes = idsOf(shapes);
    QList<Uuid> blobSelection, sheetSelection;
    const QList<Item> blobs = tracedPicture(bench::stickerImage(), blobSelection);
    const QList<Item> sheet = tracedPicture(tracefixtures::stickerSheet().image, sheetSelection);

    const QList<Item> manyLabels = labels(10000);
    const QList<Uuid> allLabels = idsOf(manyLabels);
    const QList<Item> manyStroked = strokedShapes(10000);
    const QList<Uuid> allStroked = idsOf(manyStroked);

    benchmark::RegisterBenchmark("create outlines/10000 texts", [&](benchmark::State& s) {
        run(s, manyLabels, allLabels, [](Document& doc) { doc.outline(); });
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("outline stroke/10000 stroked shapes", [&](benchmark::State& s) {
        run(s, manyStroked, allStroked, [](Document& doc) { doc.outlineStroke(); });
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("weld/60 texts", [&](benchmark::State& s) {
        run(s, texts, allTexts, [](Document& doc) { doc.boolean(BoolOp::union_); });
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("weld/busy scene: outline 40 texts, weld", [&](benchmark::State&
                                                                                    s) {
        run(s, texts, {}, [&](Document& doc) { outlineAndWeld(doc, forty); });
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("flatten/3000 shapes", [&](benchmark::State& s) {
        run(s, shapes, allShapes, [](Document& doc) { doc.flatten(); });
    })->Unit(benchmark::kMillisecond);
    for (const bool round : {true, false}) {
        const std::string corners = round ? ", round" : ", sharp";
        benchmark::RegisterBenchmark(("offset/traced 2400 px blobs" + corners).c_str(),
                                     [&, round](benchmark::State& s) {
                                         run(s, blobs, blobSelection, [round](Document& doc) {
                                             doc.offsetSelection(9, round);
                                         });
                                     })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("offset/traced 2400 px sticker sheet" + corners).c_str(),
                                     [&, round](benchmark::State& s) {
                                         run(s, sheet, sheetSelection, [round](Document& doc) {
                                             doc.offsetSelection(9, round);
                                         });
                                     })
            ->Unit(benchmark::kMillisecond);
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FontStore::setShared(nullptr);
    return 0;
}
