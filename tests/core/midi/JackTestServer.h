#pragma once
// A JACK server of the test's own, with the dummy driver, for tests of the RtMidi backend.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veldo::test {

inline bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        if (::access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Starts a program with its output thrown away. It is stopped with SIGTERM should this test
// program die first, so a crashed test leaves no server behind holding a name of the pool.
inline pid_t Spawn(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0) return pid;  // the child's id, or -1
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

// Stops a program Spawn started (SIGTERM) and waits until it has ended; `pid` becomes 0.
inline void Stop(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = 0;
}

// Runs a program to its end; its exit status, or -1.
inline int Run(std::vector<std::string> args) {
    const pid_t pid = Spawn(std::move(args));
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether a JACK server of that name answers (`jack_wait -c` says so, with exit status 0
// either way).
inline bool Running(const std::string& name) {
    const std::string command = "jack_wait -c -s " + name + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return false;
    char line[64] = {};
    const bool running = std::fgets(line, sizeof line, pipe) && std::string(line) == "running\n";
    ::pclose(pipe);
    return running;
}

// A JACK server of the test's own with the dummy driver. Names come from a small fixed pool:
// jackd keeps few named servers, and one stopped uncleanly holds its name until it runs again.
class JackServer {
public:
    static std::unique_ptr<JackServer> Start() {
        for (int n = 0; n < 4; ++n) {
            const std::string name = "veldo-test-" + std::to_string(n);
            if (Running(name)) continue;  // someone else's
            for (const char* mode : {"-R", "--no-realtime"}) {
                std::vector<std::string> args = {"jackd", "-n", name, mode};
                if (std::string(mode) == "-R") args.insert(args.end(), {"-P", "70"});
                args.insert(args.end(), {"-d", "dummy", "-r", "48000", "-p", "128"});
                const pid_t pid = Spawn(args);
                if (pid < 0) continue;
                const bool up = Run({"jack_wait", "-s", name, "-w", "-t", "10"}) == 0;
                int status = 0;
                if (up && ::waitpid(pid, &status, WNOHANG) == 0)
                    return std::unique_ptr<JackServer>(new JackServer(name, pid));
                ::kill(pid, SIGTERM);
                ::waitpid(pid, &status, 0);
            }
        }
        return nullptr;
    }
    ~JackServer() { Stop(); }
    // Stops the server and waits until it has ended.
    void Stop() { test::Stop(pid_); }
    const std::string& name() const { return name_; }

private:
    JackServer(std::string name, pid_t pid) : name_(std::move(name)), pid_(pid) {}
    std::string name_;
    pid_t pid_;
};

}  // namespace veldo::test
