#pragma once
// Whole-file reading and crash-safe writing. A file we write is built in memory, written to a
// temporary file in the target's folder and renamed over the target, so that a crash or a full
// disk leaves either the old or the new content, never a partial file.

#include <optional>
#include <string>
#include <string_view>

#include "common/Bytes.h"

namespace veldo {

// The whole file, or nothing when it is not a readable regular file.
std::optional<Bytes> ReadWholeFile(const std::string& path);
// The first `count` bytes of the file (fewer when it is shorter).
std::optional<Bytes> ReadFileHead(const std::string& path, std::size_t count);
// True when the file begins with `mark` (the four-character mark of a chunk file).
bool FileStartsWith(const std::string& path, std::string_view mark);

// Replaces `path` atomically with `data`. False when any step fails; the target is then as it
// was and no temporary file is left behind.
bool WriteFileAtomic(const std::string& path, std::span<const std::uint8_t> data);

// The folder part of a path, without its trailing '/' ("." for a bare name).
std::string FolderOf(const std::string& path);

// The last component of a path (what the editors call the file name).
std::string FileNameOf(const std::string& path);

bool PathExists(const std::string& path);
bool IsDirectory(const std::string& path);

}  // namespace veldo
