#include "pathops/TraceRunner.h"
#include "pathops/TraceFixtures.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QTest>
#include <QThread>

#include <limits>
#include <memory>
#include <vector>

using namespace kestrova;
namespace tf = kestrova::tracefixtures;

namespace {

QByteArray encode(const QImage& image, const char* format = "PNG") {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A 300 × 200 picture with a black block at (x, 50), 200 × 100 pixels.
QImage blockPicture(int x = 50) {
    return tf::draw(300, 200, [&](QPainter& p) { p.fillRect(QRectF(x, 50, 200, 100), Qt::black); });
}

Item pictureItem(QByteArray data, double width, double height) {
    Item item;
    item.name = QStringLiteral("Image");
    item.kind = Kind::image(ImageSpec{std::move(data), width, height});
    return item;
}

struct Bounds {
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
};
Bounds anchorBounds(const QList<SubPath>& paths) {
    Bounds b;
    for (const SubPath& s : paths)
        for (const PathNode& n : s.nodes) {
            b.minX = std::min(b.minX, n.p.x);
            b.minY = std::min(b.minY, n.p.y);
            b.maxX = std::max(b.maxX, n.p.x);
            b.maxY = std::max(b.maxY, n.p.y);
        }
    return b;
}

// Records every delivery, tagged with the request it answered.
struct Deliveries {
    struct Entry {
        int tag;
        TraceRunner::Result result;
        bool onMainThread;
    };
    std::vector<Entry> entries;

    TraceRunner::Done callback(int tag) {
        return [this, tag](const TraceRunner::Result& r) {
            entries.push_back(
                {tag, r, QThread::currentThread() == QCoreApplication::instance()->thread()});
        };
    }
};

// Lets the worker finish and the main thread take every posted delivery.
void settle(TraceRunner& runner) {
    runner.waitForIdle();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

Tracer::Options withThreshold(int t) {
    Tracer::Options o;
    o.threshold = t;
    return o;
}

} // namespace

TEST(TraceRunner, DeliversOnTheMainThreadInThePicturesLocalSpace) {
    // 1200 × 900 pixels shown at 400 × 300 points: a 1600 × 1200 raster whose
    // paths are scaled by 0.25.
    TraceRunner runner;
    Deliveries got;
    const Item item = pictureItem(encode(tf::frame().image), 400, 300);
    runner.run(item, Tracer::Options{}, got.callback(1));
    EXPECT_TRUE(got.entries.empty()); // never before run() returns for new work
    ASSERT_TRUE(QTest::qWaitFor([&] { return !got.entries.empty(); }, 20000));
    settle(runner);
    ASSERT_EQ(got.entries.size(), 1u);
    const auto& e = got.entries[0];
    EXPECT_TRUE(e.onMainThread);
    EXPECT_EQ(e.result.imageID, item.id);
    EXPECT_EQ(e.result.options, Tracer::Options{});
    ASSERT_EQ(e.result.paths.size(), 2);
    const Bounds b = anchorBounds(e.result.paths);
    EXPECT_NEAR(b.minX, 100.0 / 3, 0.2);
    EXPECT_NEAR(b.minY, 100.0 / 3, 0.2);
    EXPECT_NEAR(b.maxX, 300, 0.2);
    EXPECT_NEAR(b.maxY, 700.0 / 3, 0.2);
}

TEST(TraceRunner, RapidRequestsDeliverOnlyTheNewest) {
    TraceRunner runner;
    Deliveries got;
    const Item item = pictureItem(encode(blockPicture()), 300, 200);
    for (int i = 0; i < 8; ++i)
        runner.run(item, withThreshold(100 + i), got.callback(i));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !got.entries.empty(); }, 20000));
    settle(runner);
    ASSERT_EQ(got.entries.size(), 1u);
    EXPECT_EQ(got.entries[0].tag, 7);
    EXPECT_EQ(got.entries[0].result.options.threshold, 107);
    EXPECT_EQ(runner.rasterisations(), 1); // stale requests never decoded again
}

TEST(TraceRunner, RepeatedRequestIsAnsweredAtOnceAndOvertakesWorkInFlight) {
    TraceRunner runner;
    Deliveries got;
    const Item item = pictureItem(encode(blockPicture()), 300, 200);
    runner.run(item, withThreshold(128), got.callback(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !got.entries.empty(); }, 20000));

    runner.run(item, withThreshold(128), got.callback(2));
    ASSERT_EQ(got.entries.size(), 2u); // before run() returned
    EXPECT_EQ(got.entries[1].tag, 2);
    EXPECT_EQ(got.entries[1].result.paths, got.entries[0].result.paths);

    // Moving a slider away and back: the answer for the old value is the
    // newest, so the trace for the value in between must not arrive later.
    runner.run(item, withThreshold(200), got.callback(3));
    runner.run(item, withThreshold(128), got.callback(4));
    ASSERT_EQ(got.entries.size(), 3u);
    EXPECT_EQ(got.entries[2].tag, 4);
    settle(runner);
    EXPECT_EQ(got.entries.size(), 3u);

    // A picture whose bytes changed is traced again, id notwithstanding.
    Item changed = item;
    changed.kind = Kind::image(ImageSpec{encode(blockPicture(80)), 300, 200});
    runner.run(changed, withThreshold(128), got.callback(5));
    EXPECT_EQ(got.entries.size(), 3u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.entries.size() == 4; }, 20000));
    EXPECT_NEAR(anchorBounds(got.entries[3].result.paths).minX, 80, 0.2);
}

TEST(TraceRunner, RasterIsReusedForNewOptionsAndRedoneForNewBytes) {
    TraceRunner runner;
    Deliveries got;
    // Uncompressed pictures of one size have equal byte counts whatever they
    // show; only the bytes tell them apart.
    const QByteArray first = encode(blockPicture(50), "BMP");
    const QByteArray second = encode(blockPicture(90), "BMP");
    ASSERT_EQ(first.size(), second.size());
    ASSERT_NE(first, second);

    Item item = pictureItem(first, 300, 200);
    runner.run(item, withThreshold(128), got.callback(1));
    settle(runner);
    runner.run(item, withThreshold(60), got.callback(2));
    settle(runner);
    ASSERT_EQ(got.entries.size(), 2u);
    EXPECT_EQ(runner.rasterisations(), 1);

    item.kind = Kind::image(ImageSpec{second, 300, 200});
    runner.run(item, withThreshold(128), got.callback(3));
    settle(runner);
    ASSERT_EQ(got.entries.size(), 3u);
    EXPECT_EQ(runner.rasterisations(), 2);
    EXPECT_NEAR(anchorBounds(got.entries[2].result.paths).minX, 90, 0.2);
}

TEST(TraceRunner, InvalidationDropsEverythingInFlight) {
    TraceRunner runner;
    Deliveries got;
    const Item item = pictureItem(encode(blockPicture()), 300, 200);
    runner.run(item, withThreshold(128), got.callback(1));
    runner.invalidate();
    settle(runner);
    EXPECT_TRUE(got.entries.empty());

    // Also when the trace already finished and only waits for the main thread.
    runner.run(item, withThreshold(140), got.callback(2));
    runner.waitForIdle();
    runner.invalidate();
    QCoreApplication::processEvents();
    EXPECT_TRUE(got.entries.empty());
}

TEST(TraceRunner, NothingIsDeliveredAfterTheRunnerIsGone) {
    Deliveries got;
    const Item item = pictureItem(encode(blockPicture()), 300, 200);
    {
        auto runner = std::make_unique<TraceRunner>();
        runner->run(item, withThreshold(128), got.callback(1));
        runner.reset(); // while decoding or tracing
    }
    {
        auto runner = std::make_unique<TraceRunner>();
        runner->run(item, withThreshold(128), got.callback(2));
        runner->waitForIdle(); // the result is posted to the main thread
        runner.reset();
    }
    QTest::qWait(50);
    QCoreApplication::processEvents();
    EXPECT_TRUE(got.entries.empty());
}

TEST(TraceRunner, NonPicturesAndUndecodablePicturesEndSilently) {
    TraceRunner runner;
    Deliveries got;
    Item shape;
    shape.kind = Kind::rect(100, 100);
    runner.run(shape, Tracer::Options{}, got.callback(1));
    runner.run(pictureItem(QByteArray("\x89PNG\r\n\x1a\nnot really", 18), 100, 100),
               Tracer::Options{}, got.callback(2));
    runner.run(pictureItem(QByteArray(), 100, 100), Tracer::Options{}, got.callback(3));
    settle(runner);
    EXPECT_TRUE(got.entries.empty());

    // The runner still works afterwards; a trace that finds nothing still
    // delivers, with no paths.
    runner.run(pictureItem(encode(blockPicture()), 300, 200), withThreshold(0), got.callback(4));
    settle(runner);
    ASSERT_EQ(got.entries.size(), 1u);
    EXPECT_TRUE(got.entries[0].result.paths.isEmpty());
}
