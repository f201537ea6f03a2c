#include "Interrupts.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace veldo::cli {

namespace {

// The write end of the live InterruptStop's pipe. A signal handler may do little more than
// write(2): the watcher thread does the rest.
std::atomic<int> gSignalPipe{-1};
static_assert(std::atomic<int>::is_always_lock_free);

constexpr char kSignalled = 's';
constexpr char kDone = 'd';

extern "C" void OnInterruptSignal(int) {
    const int saved = errno;
    const int fd = gSignalPipe.load();
    if (fd >= 0) {
        const char byte = kSignalled;
        [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

InterruptStop::InterruptStop(std::stop_source run) : run_(std::move(run)) {
    if (pipe2(pipe_, O_CLOEXEC) != 0) return;  // then the signals keep their usual effect
    gSignalPipe.store(pipe_[1]);
    watcher_ = std::thread([this] { Watch(); });
    struct sigaction action {};
    action.sa_handler = OnInterruptSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &previousInt_);
    sigaction(SIGTERM, &action, &previousTerm_);
}

InterruptStop::~InterruptStop() {
    if (pipe_[1] < 0) return;
    sigaction(SIGINT, &previousInt_, nullptr);
    sigaction(SIGTERM, &previousTerm_, nullptr);
    gSignalPipe.store(-1);
    const char byte = kDone;
    while (write(pipe_[1], &byte, 1) < 0 && errno == EINTR) {
    }
    watcher_.join();
    close(pipe_[0]);
    close(pipe_[1]);
}

void InterruptStop::Watch() {
    for (;;) {
        char byte = 0;
        const ssize_t got = read(pipe_[0], &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || byte == kDone) return;
        interrupted_.store(true);
        run_.request_stop();
    }
}

}  // namespace veldo::cli
