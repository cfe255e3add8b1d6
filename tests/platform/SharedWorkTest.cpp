// Shared work: every item is worked on once, also when work is shared from
// within an item; helpers take part while Qt's global pool is busy with
// long background jobs; a program that shared work exits cleanly, its
// helper threads ended.

#include "platform/SharedWork.h"

#include <gtest/gtest.h>

#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

namespace kestrova {
namespace {

// Two items, each waiting until both have started: only two threads working
// at once finish them without the limit (which only guards against a helper
// that never starts). True when both items found the other running.
bool itemsRanSideBySide() {
    std::mutex mutex;
    std::condition_variable started;
    int running = 0;
    std::atomic<int> metOther{0};
    shareWork(2, 1, {}, [&](std::size_t) {
        std::unique_lock hold(mutex);
        ++running;
        started.notify_all();
        if (started.wait_for(hold, std::chrono::seconds(30), [&] { return running == 2; }))
            ++metOther;
    });
    return metOther == 2;
}

TEST(SharedWork, EveryItemOnceAlsoWhenSharedFromAnItem) {
    constexpr std::size_t outer = 6, inner = 500;
    std::vector<std::atomic<int>> calls(outer * inner);
    EXPECT_TRUE(shareWork(outer, outer, {}, [&](std::size_t i) {
        EXPECT_TRUE(shareWork(inner, inner, {}, [&](std::size_t j) { ++calls[i * inner + j]; }));
    }));
    for (std::size_t k = 0; k < calls.size(); ++k)
        ASSERT_EQ(calls[k].load(), 1) << "item " << k;
}

// Helpers may have worked on items before the caller first asks; the caller
// itself works on none once told to stop, and the work reports it.
TEST(SharedWork, CancelledBeforeTheCallersFirstItemIsReported) {
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> callerCalls{0};
    EXPECT_FALSE(shareWork(
        100, 4, [] { return true; },
        [&](std::size_t) {
            if (std::this_thread::get_id() == caller) ++callerCalls;
        }));
    EXPECT_EQ(callerCalls.load(), 0);
    EXPECT_FALSE(shareWork(
        0, 4, [] { return true; }, [](std::size_t) {}));
    EXPECT_TRUE(shareWork(0, 4, {}, [](std::size_t) {}));
}

// Every thread of Qt's global pool runs a long job (as font files and
// picture memory are written there): the work is still shared.
TEST(SharedWork, HelpersTakePartWhileQtsGlobalPoolIsBusy) {
    if (spareCores() == 0) GTEST_SKIP() << "no helper thread to share work with";
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    std::latch busy(threads), release(1);
    for (int t = 0; t < threads; ++t)
        pool->start([&] {
            busy.count_down();
            release.wait();
        });
    busy.wait();
    EXPECT_TRUE(itemsRanSideBySide());
    release.count_down();
    pool->waitForDone();
}

// A program that shared work and leaves main with its helper threads idle
// exits with its own status; run in a fresh process.
TEST(SharedWorkDeathTest, ProgramExitsWithHelpersIdle) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (spareCores() == 0) GTEST_SKIP() << "no helper thread to share work with";
    EXPECT_EXIT(
        {
            if (!itemsRanSideBySide()) std::exit(1);
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
}

} // namespace
} // namespace kestrova
