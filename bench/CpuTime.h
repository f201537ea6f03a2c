#pragma once
// CPU time for the benchmarks: of the calling thread (RUSAGE_THREAD) or of the whole process
// (RUSAGE_SELF), user and system together, in seconds.

#include <sys/resource.h>

namespace veldo::bench {

inline double CpuSeconds(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace veldo::bench
