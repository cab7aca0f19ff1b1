#pragma once

// A point in time on both clocks the benchmarks report: this thread's CPU time and the wall
// clock.

#include <chrono>
#include <ctime>

namespace bench {

struct Stamp {
    double cpuMs = 0;
    double wallMs = 0;

    static Stamp Now() {
        timespec cpu{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        const auto wall = std::chrono::steady_clock::now().time_since_epoch();
        return {cpu.tv_sec * 1e3 + cpu.tv_nsec / 1e6,
                std::chrono::duration<double, std::milli>(wall).count()};
    }

    // The time from `since` to this point.
    Stamp operator-(const Stamp& since) const {
        return {cpuMs - since.cpuMs, wallMs - since.wallMs};
    }
};

} // namespace bench
