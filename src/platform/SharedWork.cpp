#include "platform/SharedWork.h"

#include "platform/VectorState.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <sched.h>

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

// The cores this process may run on: those of its affinity mask, or every
// online core where the mask cannot be read.
int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(CPU_COUNT(&set), 1);
    return std::max(static_cast<int>(std::thread::hardware_concurrency()), 1);
}

// The helpers' threads, for shared work only: background jobs that take
// long (file writes, decoding) never hold them, so work is shared whenever
// a core is idle. Threads start when first wanted, up to one per core (one
// more than a single caller asks for, so that a helper still returning from
// the last work does not leave the next without one), wait idle between
// tasks and end when the program exits. A task is only taken when an idle
// thread is there for it; it is never queued behind another.
class HelperThreads {
public:
    // Never destroyed, nor its threads joined: at exit the idle helpers are
    // left waiting and end with the process, rather than the exiting thread
    // waking each and waiting until it has been run, ended and its stack
    // given back (on a busy machine, a wait for a core each).
    static HelperThreads& instance() {
        static HelperThreads* const threads = new HelperThreads;
        return *threads;
    }

    // Runs task on an idle thread, starting one when none is idle and fewer
    // than `limit` run; false (and task not run) otherwise.
    bool tryStart(std::function<void()> task, std::size_t limit) {
        std::unique_lock lock(mutex_);
        if (tasks_.size() >= idle_) {
            if (threads_ >= limit) return false;
            std::thread([this] { serve(); }).detach();
            ++threads_;
            ++idle_;
        }
        tasks_.push_back(std::move(task));
        lock.unlock();
        wake_.notify_one();
        return true;
    }

private:
    HelperThreads() = default;

    void serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return !tasks_.empty(); });
            std::function<void()> task = std::move(tasks_.front());
            tasks_.pop_front();
            --idle_;
            lock.unlock();
            {
                const VectorState::CleanScope clean;
                task();
            }
            task = nullptr;
            lock.lock();
            ++idle_;
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::size_t threads_ = 0;                 // started, all kept till the process ends
    std::deque<std::function<void()>> tasks_; // never more than idle_
    std::size_t idle_ = 0;                    // threads not running a task
};

} // namespace

std::size_t spareCores() {
    return static_cast<std::size_t>(usableCores() - 1);
}

bool shareWork(std::size_t count, std::size_t helpers, const std::function<bool()>& cancelled,
               std::function<void(std::size_t)> work) {
    if (count == 0) return !(cancelled && cancelled());
    auto shared = std::make_shared<Shared>();
    shared->count = count;
    shared->work = std::move(work);
    const std::size_t cores = static_cast<std::size_t>(usableCores());
    const std::size_t wanted = std::min({helpers, cores - 1, count - 1});
    for (std::size_t h = 0; h < wanted; ++h)
        if (!HelperThreads::instance().tryStart(
                [shared] {
                    while (shared->runOne()) {
                    }
                },
                cores))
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
