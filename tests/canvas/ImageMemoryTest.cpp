// The memory of the canvas's large bitmaps is kept when they go and taken
// by the next one of about its size; a bitmap still held never shares it.
// A pan's settle moves the scene's pixels within the scene's own memory,
// with the same pixels as a move into a fresh bitmap.

#include "canvas/ImageMemory.h"
#include "canvas/MemoryAhead.h"
#include "canvas/SceneReuse.h"

#include <QObject>
#include <QPainter>
#include <QTest>

#include <cstdint>

#include <gtest/gtest.h>

namespace kestrova::test {
namespace {

// The memory a fresh bitmap of `bytes` takes: an eighth more, for one that
// grows a little to take it again.
std::size_t withRoom(std::size_t bytes) {
    return bytes + bytes / 8;
}

class ImageMemoryTest : public testing::Test {
protected:
    void SetUp() override { dropKeptImageMemory(); }
    void TearDown() override { dropKeptImageMemory(); }
};

TEST_F(ImageMemoryTest, ABitmapTakesTheMemoryOfOneOfAboutItsSizeThatWent) {
    const QSize size(800, 600);
    const std::size_t bytes = withRoom(std::size_t(size.width()) * size.height() * 4);
    struct Case {
        QSize size;
        bool takesIt;
    };
    const Case cases[] = {
        {{800, 600}, true},  {{799, 600}, true},  {{800, 545}, true},
        {{800, 675}, true},  {{800, 676}, false}, {{800, 535}, false},
        {{400, 600}, false}, {{300, 200}, false}, // small: not kept at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << " × " << c.size.height());
        dropKeptImageMemory(); // what the last case's bitmaps returned
        QImage went = reusedImage(size);
        ASSERT_FALSE(went.isNull());
        const uchar* memory = went.constBits();
        went = QImage();
        EXPECT_EQ(keptImageBytes(), bytes);
        {
            // Taken once; while it is held, the next bitmap has memory of
            // its own.
            const QImage held = reusedImage(size);
            EXPECT_EQ(held.constBits(), memory);
            EXPECT_EQ(keptImageBytes(), std::size_t(0));
            const QImage other = reusedImage(size);
            EXPECT_NE(other.constBits(), memory);
        }
        dropKeptImageMemory();

        went = reusedImage(size);
        memory = went.constBits();
        went = QImage();
        const QImage next = reusedImage(c.size);
        ASSERT_FALSE(next.isNull());
        EXPECT_EQ(next.size(), c.size);
        EXPECT_EQ(next.format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(next.bytesPerLine(), c.size.width() * 4);
        EXPECT_EQ(next.constBits() == memory, c.takesIt);
        EXPECT_EQ(keptImageBytes(), c.takesIt ? std::size_t(0) : bytes);
        dropKeptImageMemory();
    }
}

TEST_F(ImageMemoryTest, AFewBitmapsWorthAreKeptTheOldestGivenBackFirst) {
    std::vector<QImage> images;
    std::vector<const uchar*> memory;
    for (int i = 0; i < 5; ++i) {
        images.push_back(reusedImage(QSize(700 + 10 * i, 500)));
        memory.push_back(images.back().constBits());
    }
    images.clear(); // returned in order, the first first
    EXPECT_EQ(keptImageBytes(), withRoom(std::size_t(4 * 500) * 720) +
                                    withRoom(std::size_t(4 * 500) * 730) +
                                    withRoom(std::size_t(4 * 500) * 740));
    // The newest blocks are there: a bitmap only the largest holds takes it.
    EXPECT_EQ(reusedImage(QSize(830, 500)).constBits(), memory[4]);
}

// Memory asked for several bitmaps at once is touched for all of them
// before the caller hears of it: made one after another, none takes fresh
// memory on the calling thread. No more than the blocks kept are touched.
TEST_F(ImageMemoryTest, MemoryForSeveralBitmapsIsTouchedForAllAtOnce) {
    const QSize size(900, 700);
    struct Case {
        int asked;
        int ready; // bitmaps that find touched memory then
    };
    const Case cases[] = {{1, 1}, {2, 2}, {3, 3}, {5, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        dropKeptImageMemory();
        QObject context;
        int told = 0;
        bool touched = false;
        const auto ready = [&](bool memory) {
            ++told;
            touched = memory;
        };
        ASSERT_FALSE(imageMemoryReady(size, &context, ready, c.asked));
        ASSERT_TRUE(QTest::qWaitFor([&] { return told == 1; }, 10000));
        EXPECT_TRUE(touched);
        EXPECT_TRUE(imageMemoryReady(size, &context, ready, c.ready));
        const int fresh = freshImageBlocks();
        std::vector<QImage> made;
        for (int i = 0; i < c.ready; ++i)
            made.push_back(reusedImage(size));
        EXPECT_EQ(freshImageBlocks(), fresh);
        made.push_back(reusedImage(size));
        EXPECT_EQ(freshImageBlocks(), fresh + 1);
    }
}

#if defined(__linux__)
// A canvas-sized bitmap at two pixels per point starts on a 2 MiB boundary,
// where the system can map it a huge page at a time; its memory is kept
// and taken again as any other's.
TEST_F(ImageMemoryTest, ALargeFreshBitmapStartsOnAHugePage) {
    const QSize size(3200, 2000);
    QImage went = reusedImage(size);
    ASSERT_FALSE(went.isNull());
    const uchar* memory = went.constBits();
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % (std::uintptr_t(2) << 20), 0u);
    went.fill(Qt::transparent);
    went = QImage();
    EXPECT_EQ(keptImageBytes(), withRoom(std::size_t(size.width()) * size.height() * 4));
    EXPECT_EQ(reusedImage(size).constBits(), memory);
}
#endif

// A picture of distinct pixels, shifted by each of a table of moves with
// the uncovered parts painted green (in pixels, at either pixel density):
// the same in the bitmap's own memory as in a fresh one, and the same as
// each pixel moved one by one.
TEST(ShiftedBitmap, MovesInItsOwnMemoryAsIntoAFreshBitmap) {
    QImage source(37, 23, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(x, y, qRgba(x * 6, y * 11, (x * y) % 256, 255));
    const QPoint shifts[] = {{0, 0},  {5, 0}, {-5, 0},  {0, 4},  {0, -4},  {3, -2},
                             {-3, 2}, {7, 9}, {-7, -9}, {36, 0}, {-37, 0}, {0, 23}};
    const QRgb green = qRgba(0, 255, 0, 255);
    auto paintGreen = [&](QPainter& painter, const QRect& part) {
        painter.fillRect(part, QColor::fromRgba(green));
    };
    for (const double density : {1.0, 2.0})
        for (const QPoint& shift : shifts) {
            SCOPED_TRACE(testing::Message()
                         << "density " << density << ", shift " << shift.x() << ", " << shift.y());
            source.setDevicePixelRatio(density);
            const QImage shared = source; // held here too: moved into a fresh bitmap
            const QImage fresh = shiftedBitmap(shared, shift, paintGreen);
            QImage own = source.copy();
            const uchar* memory = own.constBits();
            const QImage moved = shiftedBitmap(std::move(own), shift, paintGreen);
            EXPECT_EQ(moved.constBits(), memory);
            EXPECT_NE(fresh.constBits(), source.constBits());
            EXPECT_EQ(shared, source);
            EXPECT_EQ(moved.devicePixelRatio(), density);
            EXPECT_EQ(fresh.devicePixelRatio(), density);
            for (int y = 0; y < source.height(); ++y)
                for (int x = 0; x < source.width(); ++x) {
                    const QPoint from = QPoint(x, y) - shift;
                    const QRgb want = source.rect().contains(from) ? source.pixel(from) : green;
                    ASSERT_EQ(moved.pixel(x, y), want) << x << ", " << y;
                    ASSERT_EQ(fresh.pixel(x, y), want) << x << ", " << y;
                }
        }
}

} // namespace
} // namespace kestrova::test
