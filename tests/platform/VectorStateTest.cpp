// The upper halves of the vector registers: the query sees them in use after
// 256-bit code and clearing them works; the program's threads that do
// geometry find them clear: the window's thread once its network managers
// are made, and every background worker and shared-work helper at the start of its
// task, whatever ran on that thread before.

#include "platform/VectorState.h"
#include "platform/NetworkManager.h"
#include "platform/NewestWorker.h"
#include "platform/SharedWork.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QObject>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <semaphore>
#include <vector>

namespace kestrova {
namespace {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Writes all ones to a 256-bit register, as library code built for AVX does
// when it returns without clearing the upper halves. Written in a function the
// compiler builds without AVX, so it adds no clearing of its own.
void useUpperHalves() {
    if (__builtin_cpu_supports("avx"))
        asm volatile("vcmpps $15, %%ymm0, %%ymm0, %%ymm0" ::: "xmm0");
}
#else
void useUpperHalves() {}
#endif

// Skips the test where the processor cannot say whether the upper halves are
// in use (another architecture, or no such query).
#define REQUIRE_STATE_QUERY()                                                                      \
    do {                                                                                           \
        useUpperHalves();                                                                          \
        const std::optional<bool> inUse = VectorState::upperHalvesInUse();                         \
        if (!inUse || !*inUse) GTEST_SKIP() << "the processor does not report the vector state";   \
    } while (false)

TEST(VectorState, ClearingLeavesTheUpperHalvesUnused) {
    REQUIRE_STATE_QUERY();
    VectorState::clearUpperHalves();
    EXPECT_EQ(VectorState::upperHalvesInUse(), false);
    // Clearing what is already clear is harmless.
    VectorState::clearUpperHalves();
    EXPECT_EQ(VectorState::upperHalvesInUse(), false);
}

// Making a network manager leaves the upper halves in use on some processors;
// the program's managers come from one helper that hands the thread back
// clear, even when it was not clear before.
TEST(VectorState, MakingANetworkManagerLeavesTheThreadClear) {
    REQUIRE_STATE_QUERY();
    QObject owner;
    QNetworkAccessManager* manager = makeNetworkManager(&owner);
    EXPECT_EQ(manager->parent(), &owner);
    EXPECT_EQ(VectorState::upperHalvesInUse(), false);
}

// A request on the newest-only worker starts clear although the request
// before it, on the same thread, left the upper halves in use.
TEST(VectorState, AWorkersRequestStartsClear) {
    REQUIRE_STATE_QUERY();
    NewestWorker worker(QStringLiteral("test.vector-state"));
    std::binary_semaphore started{0}, release{0};
    worker.start([&](const NewestWorker::Ticket&) {
        started.release();
        release.acquire();
        useUpperHalves();
    });
    started.acquire();
    // Queued behind the first request, so it runs on the same thread.
    std::optional<bool> inUse;
    worker.start([&](const NewestWorker::Ticket&) { inUse = VectorState::upperHalvesInUse(); });
    release.release();
    worker.waitForIdle();
    EXPECT_EQ(inUse, false);
}

// Shared work: a helper's items start clear although the shared work before
// left the upper halves in use on every thread that ran its items.
TEST(VectorState, SharedWorkHelpersStartClear) {
    REQUIRE_STATE_QUERY();
    if (spareCores() == 0) GTEST_SKIP() << "no helper thread to share work with";
    shareWork(64, spareCores(), {}, [](std::size_t) { useUpperHalves(); });
    VectorState::clearUpperHalves();
    const QThread* caller = QThread::currentThread();
    std::mutex mutex;
    std::condition_variable helped;
    std::vector<std::optional<bool>> helperInUse;
    std::vector<std::optional<bool>> callerInUse;
    shareWork(2, 1, {}, [&](std::size_t) {
        const std::optional<bool> inUse = VectorState::upperHalvesInUse();
        std::unique_lock<std::mutex> hold(mutex);
        if (QThread::currentThread() != caller) {
            helperInUse.push_back(inUse);
            helped.notify_all();
            return;
        }
        callerInUse.push_back(inUse);
        // Leaves the other item to the helper; the limit only guards
        // against a helper that never starts.
        helped.wait_for(hold, std::chrono::seconds(60), [&] { return !helperInUse.empty(); });
    });
    ASSERT_FALSE(helperInUse.empty()) << "no helper took part";
    for (const std::optional<bool>& inUse : helperInUse)
        EXPECT_EQ(inUse, false);
    for (const std::optional<bool>& inUse : callerInUse)
        EXPECT_EQ(inUse, false);
}

} // namespace
} // namespace kestrova
