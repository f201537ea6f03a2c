/*
 * Small POSIX file helpers. Whole-file and head reads share one bounded read loop, paths are split
 * at the last slash, and existence is tested with stat. Writes go through AtomicFile, so the
 * target is replaced only after a complete write.
 */
#include "common/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>

#include "common/AtomicFile.h"

namespace veldo {

namespace {

// Reads at most `limit` bytes of a regular file; nothing for folders and unreadable files.
std::optional<Bytes> ReadUpTo(const std::string& path, std::size_t limit) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    // Only regular files are read; for a folder or device the descriptor is closed and nothing is
    // returned.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    Bytes data;
    // The reservation is capped by the limit, so a head read of a large file reserves little.
    data.reserve(std::min<std::size_t>(limit, static_cast<std::size_t>(st.st_size)));
    std::uint8_t chunk[65536];
    while (data.size() < limit) {
        // Each read asks for at most what the limit leaves: ReadFileHead(path, 4) asks for 4
        // bytes. A short read just loops again.
        const ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, limit - data.size()));
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        // End of file: a file shorter than the limit yields fewer bytes, which FileStartsWith
        // catches by comparing sizes.
        if (n == 0) break;
        data.insert(data.end(), chunk, chunk + n);
    }
    ::close(fd);
    return data;
}

}  // namespace

std::optional<Bytes> ReadWholeFile(const std::string& path) {
    return ReadUpTo(path, std::numeric_limits<std::size_t>::max());
}

std::optional<Bytes> ReadFileHead(const std::string& path, std::size_t count) {
    return ReadUpTo(path, count);
}

bool FileStartsWith(const std::string& path, std::string_view mark) {
    const auto head = ReadFileHead(path, mark.size());
    return head && head->size() == mark.size() &&
           std::equal(mark.begin(), mark.end(), head->begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

std::string FolderOf(const std::string& path) {
    // For example, "x/y/z" gives "x/y", "/a" gives "/", and a bare "a.txt" gives ".".
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool WriteFileAtomic(const std::string& path, std::span<const std::uint8_t> data) {
    AtomicFile file;
    // Stops at the first failing step; the AtomicFile destructor then discards the temporary file
    // and leaves the target as it was.
    return file.Create(path) && file.Append(data) && file.Commit();
}

std::string FileNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool PathExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace veldo
