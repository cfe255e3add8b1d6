// The newest-only worker runs requests one at a time, drops requests made
// stale before they start, and delivers on the main thread only for the
// newest request while the worker exists.

#include "platform/NewestWorker.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <memory>
#include <semaphore>
#include <vector>

namespace kestrova {
namespace {

// Requests 1, 2 and 3 made while request 1 is held on the worker: request 2
// never starts, request 1 finds itself stale, and only 3 is delivered, on
// the main thread and not before the event loop runs.
TEST(NewestWorker, DeliversTheNewestRequestOnly) {
    NewestWorker worker(QStringLiteral("test.newest"));
    std::binary_semaphore started{0}, release{0};
    std::vector<int> ran;
    std::vector<int> delivered;
    std::atomic<bool> firstWasStale{false};
    worker.start([&](const NewestWorker::Ticket& ticket) {
        ran.push_back(1);
        started.release();
        release.acquire();
        firstWasStale = !ticket.current();
        ticket.deliver([&] { delivered.push_back(1); });
    });
    started.acquire();
    for (int request : {2, 3})
        worker.start([&, request](const NewestWorker::Ticket& ticket) {
            ran.push_back(request);
            ticket.deliver([&, request] { delivered.push_back(request); });
        });
    release.release();
    worker.waitForIdle();
    EXPECT_TRUE(delivered.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
    EXPECT_TRUE(firstWasStale);
    EXPECT_EQ(delivered, std::vector<int>{3});
}

// Invalidating after the work posted its result, or destroying the worker,
// drops the result.
TEST(NewestWorker, InvalidatedOrDestroyedDeliversNothing) {
    int delivered = 0;
    {
        NewestWorker worker(QStringLiteral("test.newest"));
        worker.start(
            [&](const NewestWorker::Ticket& ticket) { ticket.deliver([&] { ++delivered; }); });
        worker.waitForIdle();
        worker.invalidate();
        QCoreApplication::processEvents();
        EXPECT_EQ(delivered, 0);

        worker.start(
            [&](const NewestWorker::Ticket& ticket) { ticket.deliver([&] { ++delivered; }); });
        worker.waitForIdle();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 0);
}

} // namespace
} // namespace kestrova
