/*
 * Runs tasks on a one-thread pool and tells stale ones by comparing each ticket's token with a
 * shared counter. The check is made before the work starts, when it delivers, and again on the
 * main thread.
 */
#include "platform/NewestWorker.h"

#include "platform/VectorState.h"

#include <QCoreApplication>

namespace kestrova {

bool NewestWorker::Ticket::current() const {
    return request_ && request_->isCurrent(token_);
}

void NewestWorker::Ticket::deliver(std::function<void()> f) const {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !current()) return;
    // Held weakly: a worker gone by the time this runs delivers nothing.
    QMetaObject::invokeMethod(
        app,
        [request = std::weak_ptr<NewestRequest>(request_), token = token_, f = std::move(f)] {
            const std::shared_ptr<NewestRequest> held = request.lock();
            if (held && held->isCurrent(token)) f();
        },
        Qt::QueuedConnection);
}

NewestWorker::NewestWorker(const QString& name) {
    pool_.setMaxThreadCount(1);
    pool_.setObjectName(name);
}

NewestWorker::~NewestWorker() {
    // Invalidating first lets the running task see that it is stale and stop early, which shortens
    // the wait below.
    invalidate();
    pool_.clear();
    pool_.waitForDone();
}

void NewestWorker::start(std::function<void(const Ticket&)> work) {
    Ticket ticket;
    ticket.request_ = request_;
    // If the last token was 3, this one is 4 and ticket 3 stops being current.
    ticket.token_ = request_->next();
    pool_.start([ticket = std::move(ticket), work = std::move(work)] {
        const VectorState::CleanScope clean;
        if (ticket.current()) work(ticket);
    });
}

void NewestWorker::invalidate() {
    request_->invalidate();
}

void NewestWorker::waitForIdle() {
    pool_.waitForDone();
}

} // namespace kestrova
