// The calling thread's own CPU time. Work spread over the window's turns
// (settle pieces, outline pieces, bands) is budgeted on it, as on a loaded
// machine the wall clock would cut pieces short for work that is not ours.

#pragma once

#include <QtGlobal>

#include <ctime>

namespace kestrova {

// CPU time of the calling thread, in ns.
inline qint64 threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

} // namespace kestrova
