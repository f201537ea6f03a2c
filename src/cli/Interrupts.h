#pragma once
// Ctrl-C (SIGINT) and SIGTERM during a transfer: while an InterruptStop lives, either signal
// stops a run's token instead of ending the program, so that the engine cancels what is going
// on as the desktop's Cancel does (CANCEL to the module, nothing partial kept) and the command
// ends with kExitInterrupted.

#include <atomic>
#include <csignal>
#include <stop_token>
#include <thread>

namespace veldo::cli {

inline constexpr int kExitInterrupted = 130;

class InterruptStop {
public:
    explicit InterruptStop(std::stop_source run);
    ~InterruptStop();
    InterruptStop(const InterruptStop&) = delete;
    InterruptStop& operator=(const InterruptStop&) = delete;

    bool Interrupted() const { return interrupted_.load(); }

private:
    void Watch();

    std::stop_source run_;
    std::atomic<bool> interrupted_{false};
    int pipe_[2] = {-1, -1};
    struct sigaction previousInt_ {};
    struct sigaction previousTerm_ {};
    std::thread watcher_;
};

}  // namespace veldo::cli
