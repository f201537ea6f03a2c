#pragma once
// Real-time priority for an ordinary desktop user: RealtimeKit (the system's rtkit daemon,
// reached over D-Bus) raises a thread of ours to SCHED_FIFO when the system refuses it to the
// thread itself. Where RealtimeKit is not there, or says no, the answer is false and the
// thread goes on as it was, quietly.

namespace veldo::gui {

// Asks RealtimeKit for SCHED_FIFO at `priority` (held to what it allows) for thread `tid` of
// this process. May be called from any thread; blocks for at most a second.
bool MakeThreadRealtime(long tid, int priority);

}  // namespace veldo::gui
