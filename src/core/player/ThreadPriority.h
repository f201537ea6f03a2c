#pragma once
// Scheduling of the players' threads: a player wakes at each message's deadline, so it asks
// for real-time priority and exact wake-ups where the system grants them, and plays as well as
// it can where it does not.

#include <functional>
#include <string>

namespace veldo {

// Another way to real-time priority for thread `tid` of this process when the system refuses
// SCHED_FIFO to the thread itself (an ordinary desktop user): the desktop app asks RealtimeKit
// over D-Bus. True when granted.
using RealtimeBroker = std::function<bool(long tid, int priority)>;

// The calling thread's id as the kernel knows it.
long CurrentThreadId();

// What scheduling thread `tid` of this process has now: "SCHED_FIFO 20", "SCHED_RR 5",
// "SCHED_OTHER" (or "unknown" when it cannot be read).
std::string SchedulingOf(long tid);

// RealtimeKit grants real-time priority only to processes that limit their real-time CPU time
// (RLIMIT_RTTIME): sets a limit of `microseconds` when none is set. True when a limit is set.
bool LimitRealtimeCpu(long microseconds);

// Asks for SCHED_FIFO at `priority` for the calling thread; false when the system refuses (no
// permission, no real-time budget) or `priority` is 0, and the thread stays as it was.
bool RequestRealtime(int priority);

// Asks the kernel to wake the calling thread at its deadlines rather than up to 50 us later,
// as it may for ordinary threads.
void TightenTimerSlack();

}  // namespace veldo
