#pragma once
// A file on its way to disk (a file arriving from the module, or one an editor saves). Its bytes
// go to a hidden temporary file beside the target, which replaces the target only once the
// whole file is there: a write that fails half-way leaves no partial file, and a file of the
// same name that was there before stays as it was.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace veldo {

class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Starts a new file for `targetPath`, dropping one still in progress. False when the
    // temporary file cannot be created (no such folder, no permission).
    bool Create(const std::string& targetPath);
    // Appends bytes; false when nothing is open or the write fails.
    bool Append(std::span<const std::uint8_t> data);
    // Puts the finished file in place of the target. False when nothing is open or any step
    // fails; the temporary file is gone either way and on failure the target is untouched.
    bool Commit();
    // Drops the file in progress, if any.
    void Discard();

    bool IsOpen() const { return fd_ >= 0; }
    // The temporary file's descriptor (-1 when none is open), for a writer that must seek, as a
    // sound file's header is written last; Size() does not count what it writes. The descriptor
    // stays ours: Commit and Discard close it.
    int Descriptor() const { return fd_; }
    // Bytes appended since Create.
    std::size_t Size() const { return size_; }
    const std::string& TargetPath() const { return target_; }

private:
    int fd_ = -1;
    std::size_t size_ = 0;
    std::string target_;
    std::string temp_;
};

// Removes the temporary files of `targetPath` that writers which no longer run left behind (a
// program killed while saving), once they are `minAge` old. Commit does this after each save.
void SweepStaleTempFiles(const std::string& targetPath,
                         std::chrono::seconds minAge = std::chrono::minutes(10));

}  // namespace veldo
