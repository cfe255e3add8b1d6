#pragma once
// One background thread for work of which only the newest request counts,
// such as a live preview: every request, and every invalidate(), makes all
// earlier ones stale. Stale work is dropped before it starts; running work
// asks its ticket whether it is still current, to stop early; its result is
// delivered through the ticket on the main thread, only while the request
// is still the newest and the worker still exists. Tasks run one at a time,
// in the order they were started.

#include "platform/NewestRequest.h"

#include <QString>
#include <QThreadPool>

#include <cstdint>
#include <functional>
#include <memory>

namespace kestrova {

class NewestWorker {
public:
    // A request's hold on the worker, handed to its work.
    class Ticket {
    public:
        // Whether no newer request or invalidation came since.
        bool current() const;
        // Calls f later on the main thread (never before this returns), if
        // by then the request is still the newest and the worker still
        // exists. Any thread.
        void deliver(std::function<void()> f) const;

    private:
        friend class NewestWorker;
        std::shared_ptr<NewestRequest> request_;
        std::uint64_t token_ = 0;
    };

    explicit NewestWorker(const QString& name);
    // Makes every request stale, drops work not started and waits for the
    // task in hand; nothing is delivered afterwards.
    ~NewestWorker();
    NewestWorker(const NewestWorker&) = delete;
    NewestWorker& operator=(const NewestWorker&) = delete;

    // A new request, on the main thread: every earlier one is stale from
    // now on, and `work` runs on the worker thread unless this one is stale
    // by then.
    void start(std::function<void(const Ticket&)> work);

    // Makes every request in flight stale. Safe on any thread.
    void invalidate();

    // Blocks until the worker has no work left. Results it delivered run
    // once the main thread's event loop does.
    void waitForIdle();

private:
    std::shared_ptr<NewestRequest> request_ = std::make_shared<NewestRequest>();
    QThreadPool pool_;
};

} // namespace kestrova
