#include "platform/SharedWork.h"

#include "platform/VectorState.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <memory>

namespace kestrova {

namespace {

// What the calling thread and its helpers share. A helper may start after
// the work is over: it then finds nothing to claim and touches nothing but
// this state, which it keeps alive.
struct Shared {
    std::size_t count = 0;
    std::function<void(std::size_t)> work; // used only under a claim
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> finished{0};
    std::atomic<bool> stop{false};

    // Claims and works on the next item; false when none is left.
    bool runOne() {
        const std::size_t i = next.fetch_add(1);
        if (i >= count) return false;
        if (!stop.load()) work(i);
        if (finished.fetch_add(1) + 1 == count) finished.notify_all();
        return true;
    }
};

} // namespace

std::size_t spareCores() {
    return static_cast<std::size_t>(std::max(QThread::idealThreadCount() - 1, 0));
}

bool shareWork(std::size_t count, std::size_t helpers, const std::function<bool()>& cancelled,
               std::function<void(std::size_t)> work) {
    if (count == 0) return !(cancelled && cancelled());
    auto shared = std::make_shared<Shared>();
    shared->count = count;
    shared->work = std::move(work);
    const std::size_t wanted = std::min({helpers, spareCores(), count - 1});
    for (std::size_t h = 0; h < wanted; ++h)
        if (!QThreadPool::globalInstance()->tryStart([shared] {
                const VectorState::CleanScope clean;
                while (shared->runOne()) {
                }
            }))
            break;
    for (;;) {
        if (cancelled && !shared->stop.load() && cancelled()) shared->stop.store(true);
        if (!shared->runOne()) break;
    }
    for (std::size_t f = shared->finished.load(); f != count; f = shared->finished.load())
        shared->finished.wait(f);
    return !shared->stop.load();
}

} // namespace kestrova
