#pragma once
// Tokens for background work of which only the newest request counts: each
// new token makes every earlier one stale, so work holding a stale token can
// stop and its result be dropped. Safe on any thread.

#include <QMutex>
#include <QMutexLocker>

#include <cstdint>

namespace kestrova {

class NewestRequest {
public:
    // A token for a new request; every earlier token is stale from now on.
    std::uint64_t next() {
        QMutexLocker locker(&lock_);
        return ++latest_;
    }
    // Makes every token handed out so far stale.
    void invalidate() { next(); }
    bool isCurrent(std::uint64_t token) {
        QMutexLocker locker(&lock_);
        return latest_ == token;
    }

private:
    QMutex lock_;
    std::uint64_t latest_ = 0; // guarded by lock_
};

} // namespace kestrova
