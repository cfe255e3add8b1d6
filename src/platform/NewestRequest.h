#pragma once
// Tokens for background work of which only the newest request counts: each
// new token makes every earlier one stale, so work holding a stale token can
// stop and its result be dropped. Safe on any thread.

#include <atomic>
#include <cstdint>

namespace kestrova {

class NewestRequest {
public:
    // A token for a new request; every earlier token is stale from now on.
    std::uint64_t next() { return latest_.fetch_add(1) + 1; }
    // Makes every token handed out so far stale.
    void invalidate() { next(); }
    bool isCurrent(std::uint64_t token) const { return latest_.load() == token; }

private:
    std::atomic<std::uint64_t> latest_{0};
};

} // namespace kestrova
