#pragma once
// Work split into items that the calling thread shares with idle threads of
// the global pool.
//
// The calling thread always takes part, so the work gets done even when the
// pool is busy (or the caller is itself a pool thread): helpers that start
// late find nothing left to claim and return at once. Each item is claimed
// exactly once; results belong in storage indexed by the item.

#include <cstddef>
#include <functional>

namespace kestrova {

// Calls work(i) for every i < count, on the calling thread and on at most
// `helpers` threads of the global pool (no more than the machine has cores
// to spare and never more than items left for them). `cancelled`, when
// given, is asked on the calling thread before each item it takes; once it
// said yes no further item is worked on and the result is false.
bool shareWork(std::size_t count, std::size_t helpers, const std::function<bool()>& cancelled,
               std::function<void(std::size_t)> work);

// The helpers worth asking for: the cores beside the calling thread's.
std::size_t spareCores();

} // namespace kestrova
