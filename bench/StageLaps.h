// Laps of a whole run, stage by stage: with `print`, each lap writes to
// standard error the wall and CPU time and the minor page faults since the
// last one (the first lap, since the process started). On a virtual
// machine every first touch of a page costs a trap, so faults are shown.
#pragma once

#include <chrono>
#include <cstdio>
#include <utility>

#include <sys/resource.h>

namespace kestrova::bench {

class StageLaps {
public:
    explicit StageLaps(bool print) : print_(print) {}

    void lap(const char* what) {
        const auto now = std::chrono::steady_clock::now();
        const auto nowUsed = usage();
        if (print_)
            std::fprintf(stderr, "%-7s wall %7.2f  cpu %7.2f  faults %6ld\n", what,
                         std::chrono::duration<double, std::milli>(now - t_).count(),
                         nowUsed.first - used_.first, nowUsed.second - used_.second);
        t_ = now;
        used_ = nowUsed;
    }

private:
    // The process's CPU time in ms and its minor page faults so far.
    static std::pair<double, long> usage() {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        const auto ms = [](timeval v) { return double(v.tv_sec) * 1e3 + double(v.tv_usec) / 1e3; };
        return {ms(u.ru_utime) + ms(u.ru_stime), u.ru_minflt};
    }

    bool print_;
    std::chrono::steady_clock::time_point t_ = std::chrono::steady_clock::now();
    std::pair<double, long> used_{0, 0}; // the first lap reports the process so far
};

} // namespace kestrova::bench
