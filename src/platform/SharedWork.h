#pragma once
// Work split into items that the calling thread shares with idle helper
// threads. The helpers are threads of their own, kept for this work alone
// (not Qt's global pool, whose long background jobs would starve it); they
// start when first wanted and end when the program exits.
//
// The calling thread always takes part, so the work gets done even when the
// helpers are busy (or the caller is itself a helper): helpers that start
// late find nothing left to claim and return at once. Each item is claimed
// exactly once; results belong in storage indexed by the item.

#include <cstddef>
#include <functional>

namespace kestrova {

// Calls work(i) for every i < count, on the calling thread and on at most
// `helpers` helper threads (no more than the process has cores to spare, by
// its affinity mask, and never more than items left for them). `cancelled`, when
// given, is asked on the calling thread before each item it takes; once it
// said yes no further item is worked on and the result is false.
bool shareWork(std::size_t count, std::size_t helpers, const std::function<bool()>& cancelled,
               std::function<void(std::size_t)> work);

// The helpers worth asking for: the cores beside the calling thread's.
std::size_t spareCores();

} // namespace kestrova
