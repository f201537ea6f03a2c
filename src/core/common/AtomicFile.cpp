#include "common/AtomicFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "common/FileIo.h"

namespace veldo {

namespace {

// A name no other writer uses: process, a counter and the clock. O_EXCL settles the rest.
std::string TempName(const std::string& target, unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".%ld.%u.%u.%llx", static_cast<long>(::getpid()),
                  counter.fetch_add(1), attempt, static_cast<unsigned long long>(ticks));
    return FolderOf(target) + "/." + FileNameOf(target) + suffix + ".part";
}

// The process a temporary file of `target` was made by, from its name; 0 when the name is not
// one of ours for that target.
long WriterOf(const std::string& fileName, const std::string& target) {
    const std::string prefix = "." + FileNameOf(target) + ".";
    const std::string suffix = ".part";
    if (fileName.size() <= prefix.size() + suffix.size() || !fileName.starts_with(prefix) ||
        !fileName.ends_with(suffix))
        return 0;
    char* end = nullptr;
    const long pid = std::strtol(fileName.c_str() + prefix.size(), &end, 10);
    return end && *end == '.' && pid > 0 ? pid : 0;
}

}  // namespace

void SweepStaleTempFiles(const std::string& targetPath, std::chrono::seconds minAge) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto now = fs::file_time_type::clock::now();
    for (fs::directory_iterator it(FolderOf(targetPath), ec), end; !ec && it != end;
         it.increment(ec)) {
        const long pid = WriterOf(it->path().filename().string(), targetPath);
        if (pid == 0 || pid == static_cast<long>(::getpid())) continue;
        // A writer still alive is still writing; so may be one on another machine sharing the
        // folder, which is why only files untouched for a while go.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code timeError;
        const auto written = fs::last_write_time(it->path(), timeError);
        if (timeError || now - written < minAge) continue;
        fs::remove(it->path(), timeError);
    }
}

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Create(const std::string& targetPath) {
    Discard();
    if (targetPath.empty() || targetPath.back() == '/') return false;
    // Created with the mode a plain create would give (the kernel applies the umask).
    for (unsigned attempt = 0; attempt < 16; ++attempt) {
        std::string temp = TempName(targetPath, attempt);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            fd_ = fd;
            size_ = 0;
            target_ = targetPath;
            temp_ = std::move(temp);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

bool AtomicFile::Append(std::span<const std::uint8_t> data) {
    if (fd_ < 0) return false;
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    size_ += data.size();
    return true;
}

bool AtomicFile::Commit() {
    if (fd_ < 0) return false;
    // A file that replaces another keeps the other's permissions.
    struct stat existing {};
    bool ok = true;
    if (::stat(target_.c_str(), &existing) == 0) ok = ::fchmod(fd_, existing.st_mode & 07777) == 0;
    ok = ok && ::fsync(fd_) == 0;
    ok = (::close(fd_) == 0) && ok;
    fd_ = -1;
    if (ok) ok = ::rename(temp_.c_str(), target_.c_str()) == 0;
    if (!ok) {
        ::unlink(temp_.c_str());
    } else {
        // Make the rename itself durable.
        const int dir = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
        // A writer killed half-way leaves its temporary file behind; the next save of the same
        // file clears it away.
        SweepStaleTempFiles(target_);
    }
    temp_.clear();
    return ok;
}

void AtomicFile::Discard() {
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(temp_.c_str());
    fd_ = -1;
    temp_.clear();
}

}  // namespace veldo
