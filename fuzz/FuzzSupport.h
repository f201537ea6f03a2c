#pragma once
// What the fuzz targets share: a check that ends the run with a finding, dialogs that answer
// nothing, and a scratch folder for the readers that take a path.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "common/UserDialogs.h"

// A property the code under test must keep; a break is a finding like a sanitizer report.
#define VELDO_FUZZ_CHECK(condition)                                                            \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)

// Files the code under test writes are not flushed to the disk: durability is not under test,
// and a flush for every input would take most of the run's time. Each target is one source
// file, so this definition replaces the C library's in that program only.
extern "C" int fsync(int) { return 0; }

namespace veldo::fuzz {

// VELDO_FUZZ_TRACE=1 makes the targets tell what they see, for running one input by hand.
inline bool Tracing() {
    static const bool tracing = std::getenv("VELDO_FUZZ_TRACE") != nullptr;
    return tracing;
}

// Every message goes nowhere (unless traced); questions are answered No and file dialogs are
// cancelled, so no path the fuzzer does not choose is ever written.
class SilentDialogs : public UserDialogs {
public:
    void ShowMessage(std::string_view text, MessageKind, std::string_view) override {
        ++shown_;
        if (Tracing())
            std::fprintf(stderr, "message: %.*s\n", static_cast<int>(text.size()), text.data());
    }
    bool AskYesNo(std::string_view, std::string_view) override { return false; }
    std::optional<std::string> ChooseOpenFile(std::string_view, std::string_view) override {
        return std::nullopt;
    }
    std::optional<std::string> ChooseSaveFile(std::string_view, std::string_view) override {
        return std::nullopt;
    }
    std::optional<std::string> ChooseFolder(std::string_view, std::string_view) override {
        return std::nullopt;
    }
    int Shown() const { return shown_; }

private:
    int shown_ = 0;
};

// A folder of this process's own below $TMPDIR (else /tmp), ending in '/', removed with
// everything in it when the process exits normally.
inline const std::string& ScratchFolder() {
    struct Folder {
        std::string path;
        Folder() {
            const char* tmp = std::getenv("TMPDIR");
            std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/veldo-fuzz-XXXXXX";
            if (!mkdtemp(pattern.data())) {
                std::perror("mkdtemp");
                std::abort();
            }
            path = pattern + "/";
        }
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Folder folder;
    return folder.path;
}

// A sub-folder of the scratch folder, made when missing.
inline std::string ScratchSubfolder(std::string_view name) {
    const std::string path = ScratchFolder() + std::string(name) + "/";
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return path;
}

// Removes what is in `folder`, keeping the folder.
inline void EmptyFolder(const std::string& folder) {
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(folder, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        std::filesystem::remove_all(it->path(), ec);
}

// Writes the bytes to `path` (a plain write: the readers are under test, not the writer).
inline void WriteScratchFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        std::abort();
    }
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        std::perror(path.c_str());
        std::abort();
    }
    std::fclose(f);
}

}  // namespace veldo::fuzz
