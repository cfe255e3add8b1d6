// Die-line speed (distance 8.5 pt, smooth 5.7 pt) on three kinds of art:
// - the 60 texts of a busy scene, "Happy birthday\nlittle one" at 36 pt in
//   Roboto (loaded by file into a font store of its own), in 10 rows of 6;
//   cold (empty geometry cache: text laid out again) and as the live preview
//   recomputes it (layouts cached);
// - 3,000 small random rectangles and ellipses, some rotated and stroked,
//   on a 12-inch mat: cold and as the preview recomputes it;
// - a 2400 × 2400 px picture with transparency: cold (its alpha traced) and
//   as the preview recomputes it (outline cached);
// - a traced photo (223 shapes and holes, 10,626 nodes): cold, and as the
//   preview recomputes it;
// - the first preview of the 60 texts, filled and stroked without fill:
//   the time the preview runner holds up the main thread;
// - the 60 texts, one row of 6 of them and the traced photo nudged by 1 pt
//   with the preview on: the time the preview runner holds up the main
//   thread per nudge (an outline made in the background is waited for
//   outside the timing), and for the 60 texts and the photo the time until
//   the preview arrives.
// - the 3,000 shapes nudged by 1 pt with the preview on: the CPU time of
//   all threads until the preview arrives;
// - the common moves of a whole drawing (support/CommonMoves.h): the die
//   line after each move, whether it was the last art moved ("reused", of
//   1) and how far the rings of the last art lie from those made from
//   scratch ("gap", pt);
// - 3,000 and 30,000 random shapes at the density of 3,000 on a 12-inch
//   mat, cold: the work grows tenfold.
// The preview recomputes the line when a setting changes (the last line is
// remembered): in these rows the offset is stepped up and down by 1 pt.
// The die line offsets nearby parts on several cores: the rows that make it
// give the time it takes (wall clock) and the CPU time of all threads.

#include "pathops/DieLine.h"
#include "pathops/DieLineRunner.h"
#include "pathops/Geometry.h"
#include "pathops/ImageArea.h"
#include "support/BenchSupport.h"
#include "support/CommonMoves.h"
#include "support/CurveMeasure.h"
#include "support/Scenes.h"
#include "text/FontStore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>
#include <string>

using namespace kestrova;

namespace {

constexpr double distanceOut = 8.5;
constexpr double smooth = 5.7;

void run(benchmark::State& state, const QList<Item>& items, bool cold, bool tracePictures,
         bool stepOffset = false) {
    // What the preview remembers, kept from one call of the row to the next.
    static PathOps::DieLineCache cache;
    qsizetype shapes = 0;
    int step = 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            Geometry::resetShared();
            if (tracePictures) PathOps::clearPictureOutlines();
            state.ResumeTiming();
        }
        const double distance = stepOffset ? distanceOut + (step++ % 2) : distanceOut;
        const QList<SubPath> line = PathOps::dieLine(cache, items, distance, smooth, false);
        shapes = line.size();
        benchmark::DoNotOptimize(shapes);
    }
    state.counters["outlines"] = double(shapes);
}

// Each iteration nudges the items 1 pt to the right (as the program does,
// by a translation appended to every leaf) and asks the runner for the
// preview; timed: run() on the main thread, or until the preview arrives.
void nudged(benchmark::State& state, QList<Item> items, bool untilShown = false) {
    DieLineRunner runner;
    int delivered = 0;
    const auto done = [&](const QList<SubPath>&) { ++delivered; };
    const auto arrive = [&] {
        runner.waitForIdle();
        QCoreApplication::processEvents();
    };
    runner.run(items, distanceOut, smooth, false, done);
    arrive();
    for (auto _ : state) {
        state.PauseTiming();
        for (Item& item : items)
            item.apply(AffineTransform::translation(1, 0));
        state.ResumeTiming();
        runner.run(items, distanceOut, smooth, false, done);
        if (untilShown) {
            arrive();
        } else {
            state.PauseTiming();
            arrive();
            state.ResumeTiming();
        }
    }
    state.counters["delivered"] = double(delivered);
}

// Each iteration asks the runner for the preview of items it has not met
// yet (the items with new ids, as pasted copies would be; their text
// layouts stay cached); only run() on the main thread is timed.
void firstPreview(benchmark::State& state, const QList<Item>& items) {
    DieLineRunner runner;
    int delivered = 0;
    const auto done = [&](const QList<SubPath>&) { ++delivered; };
    for (auto _ : state) {
        state.PauseTiming();
        QList<Item> fresh = items;
        for (Item& item : fresh)
            item.renewIDs();
        state.ResumeTiming();
        runner.run(fresh, distanceOut, smooth, false, done);
        state.PauseTiming();
        runner.waitForIdle();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["delivered"] = double(delivered);
}

// Each iteration moves the items by the common move and makes their die
// line as the preview does (the items' ink gathered, the art, the line).
void commonMove(benchmark::State& state, const commonmoves::CommonMove& move) {
    QList<Item> items = move.items();
    Geometry::resetShared();
    PathOps::DieLineCache cache;
    std::shared_ptr<const PathOps::DieLineArt> art = PathOps::dieLineArt(cache, items, false);
    PathOps::dieLine(cache, *art, distanceOut, smooth);
    std::uint64_t shape = art->shape;
    int reused = 0, steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (Item& item : items)
            item.apply(AffineTransform::translation(move.move.x, move.move.y));
        state.ResumeTiming();
        art = PathOps::dieLineArt(cache, items, false);
        benchmark::DoNotOptimize(PathOps::dieLine(cache, *art, distanceOut, smooth));
        reused += art->shape == shape;
        shape = art->shape;
        ++steps;
    }
    Geometry::resetShared();
    state.counters["reused"] = steps ? double(reused) / steps : 0;
    state.counters["gap"] =
        testing::ringGap(PathOps::dieLineRegion(*art, distanceOut, smooth),
                         PathOps::dieLineRegion(items, distanceOut, smooth, false));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    FontStore::setShared(bench::robotoStore(dir));
    const QList<Item> scene = bench::sixtyTexts();
    const QList<Item> shapes = bench::randomShapes();
    const QList<Item> picture{bench::stickerPicture()};
    const QList<Item> traced{bench::tracedPhoto()};

    benchmark::RegisterBenchmark("dieLine/60 texts, cold",
                                 [&](benchmark::State& s) { run(s, scene, true, false); })
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
    benchmark::RegisterBenchmark("dieLine/60 texts, preview",
                                 [&](benchmark::State& s) { run(s, scene, false, false, true); })
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
    benchmark::RegisterBenchmark("dieLine/3000 shapes",
                                 [&](benchmark::State& s) { run(s, shapes, true, false); })
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
    benchmark::RegisterBenchmark("dieLine/3000 shapes, preview",
                                 [&](benchmark::State& s) { run(s, shapes, false, false, true); })
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
    benchmark::RegisterBenchmark("dieLine/2400 px picture, cold",
                                 [&](benchmark::State& s) { run(s, picture, true, true); })
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
    benchmark::RegisterBenchmark("dieLine/2400 px picture, preview",
                                 [&](benchmark::State& s) { run(s, picture, false, false, true); })
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
    benchmark::RegisterBenchmark("dieLine/traced photo, cold",
                                 [&](benchmark::State& s) { run(s, traced, true, false); })
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
    benchmark::RegisterBenchmark("dieLine/traced photo, preview, offset stepped",
                                 [&](benchmark::State& s) { run(s, traced, false, false, true); })
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();

    for (const commonmoves::CommonMove& move : commonmoves::commonMoves())
        benchmark::RegisterBenchmark((std::string("dieLine/common move/") + move.name).c_str(),
                                     [&move](benchmark::State& s) { commonMove(s, move); })
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime();
    for (const int count : {3000, 30000})
        benchmark::RegisterBenchmark(
            ("dieLine/" + std::to_string(count) + " shapes, constant density, cold").c_str(),
            [count](benchmark::State& s) { run(s, bench::randomShapes(count, 0), true, false); })
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime();

    QList<Item> strokedTexts = scene;
    for (Item& item : strokedTexts) {
        item.fill.reset();
        item.stroke = RGBA{0, 0, 0, 1};
        item.strokeWidth = 1;
    }
    benchmark::RegisterBenchmark("dieLine/60 texts, first preview, main thread",
                                 [&](benchmark::State& s) { firstPreview(s, scene); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(8);
    benchmark::RegisterBenchmark("dieLine/60 stroked texts, first preview, main thread",
                                 [&](benchmark::State& s) { firstPreview(s, strokedTexts); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(8);
    benchmark::RegisterBenchmark("dieLine/60 texts, nudged, main thread",
                                 [&](benchmark::State& s) { nudged(s, scene); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
    benchmark::RegisterBenchmark("dieLine/6 texts, nudged, main thread",
                                 [&](benchmark::State& s) { nudged(s, scene.mid(0, 6)); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
    benchmark::RegisterBenchmark("dieLine/60 texts, nudged, until shown",
                                 [&](benchmark::State& s) { nudged(s, scene, true); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
    benchmark::RegisterBenchmark("dieLine/3000 shapes, nudged, until shown",
                                 [&](benchmark::State& s) { nudged(s, shapes, true); })
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime()
        ->Iterations(10);
    benchmark::RegisterBenchmark("dieLine/traced photo, nudged, until shown",
                                 [&](benchmark::State& s) { nudged(s, traced, true); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(8);
    benchmark::RegisterBenchmark("dieLine/traced photo, nudged, main thread",
                                 [&](benchmark::State& s) { nudged(s, traced); })
        ->Unit(benchmark::kMillisecond)
        // The outline, waited for outside the timing, takes far longer.
        ->Iterations(8);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FontStore::setShared(nullptr);
    return 0;
}
