/*
 * Thin wrappers over the POSIX and Linux scheduling calls for the player threads: each acts on the
 * calling thread or on a kernel thread id, and reports failure as false or "unknown" instead of
 * failing loudly.
 */
#include "player/ThreadPriority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

namespace veldo {

bool RequestRealtime(int priority) {
    if (priority <= 0) return false;
    sched_param param{};
    // A priority outside the system's SCHED_FIFO range is moved to the nearest end of that range
    // rather than refused.
    param.sched_priority = std::clamp(priority, sched_get_priority_min(SCHED_FIFO),
                                      sched_get_priority_max(SCHED_FIFO));
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

long CurrentThreadId() { return static_cast<long>(::syscall(SYS_gettid)); }

std::string SchedulingOf(long tid) {
    const int policy = sched_getscheduler(static_cast<pid_t>(tid));
    sched_param param{};
    if (policy < 0 || sched_getparam(static_cast<pid_t>(tid), &param) != 0) return "unknown";
    // The kernel may report SCHED_RESET_ON_FORK or'ed into the policy, so it is masked off and
    // such a thread still reads as its own policy.
    switch (policy & ~SCHED_RESET_ON_FORK) {
        case SCHED_FIFO:
            return "SCHED_FIFO " + std::to_string(param.sched_priority);
        case SCHED_RR:
            return "SCHED_RR " + std::to_string(param.sched_priority);
        case SCHED_OTHER:
            return "SCHED_OTHER";
        default:
            return "other";
    }
}

bool LimitRealtimeCpu(long microseconds) {
    rlimit limit{};
    if (getrlimit(RLIMIT_RTTIME, &limit) != 0) return false;
    // A hard limit that is already set is kept and counts as success; only an unlimited hard limit
    // is replaced, with soft and hard both set to `microseconds`.
    if (limit.rlim_max != RLIM_INFINITY) return true;
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(microseconds);
    return setrlimit(RLIMIT_RTTIME, &limit) == 0;
}

// PR_SET_TIMERSLACK takes nanoseconds, so 1 asks for the smallest slack there is; the result is
// ignored.
void TightenTimerSlack() { prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); }

}  // namespace veldo
