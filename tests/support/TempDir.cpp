/*
 * Creates each test's folder with mkdtemp under TMPDIR, or under /tmp when that is unset or empty,
 * and removes it with all its contents on destruction; also writes, lists and reads files for the
 * tests.
 */
#include "TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "common/FileIo.h"

namespace veldo::test {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/veldo-test-XXXXXX";
    // mkdtemp replaces the XXXXXX in place and creates the folder, so templ then holds the real
    // name; a failure throws out of the constructor.
    if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    path_ = templ + "/";
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const Bytes& bytes) const {
    // trunc, so writing the same name again replaces the earlier contents.
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return file(name);
}

std::string TempDir::write(const std::string& name, const std::string& text) const {
    return write(name, Bytes(text.begin(), text.end()));
}

std::vector<std::string> FolderContents(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Sorted because directory_iterator gives no set order.
    std::sort(names.begin(), names.end());
    return names;
}

Bytes ReadBytes(const std::string& path) {
    auto data = ReadWholeFile(path);
    // Throws std::runtime_error when ReadWholeFile yields nothing.
    if (!data) throw std::runtime_error("cannot read " + path);
    return *data;
}

}  // namespace veldo::test
