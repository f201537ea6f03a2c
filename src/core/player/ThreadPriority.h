#pragma once
// Scheduling of the players' threads: a player wakes at each message's deadline, so it asks
// for real-time priority and exact wake-ups where the system grants them, and plays as well as
// it can where it does not.

namespace veldo {

// Asks for SCHED_FIFO at `priority` for the calling thread; false when the system refuses (no
// permission, no real-time budget) or `priority` is 0, and the thread stays as it was.
bool RequestRealtime(int priority);

// Asks the kernel to wake the calling thread at its deadlines rather than up to 50 us later,
// as it may for ordinary threads.
void TightenTimerSlack();

}  // namespace veldo
