#pragma once
// A fresh folder per test, removed with everything in it when the test ends.

#include <string>
#include <vector>

#include "common/Bytes.h"

namespace veldo::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder, ending in '/'.
    const std::string& path() const { return path_; }
    // path() + name.
    std::string file(const std::string& name) const { return path_ + name; }
    // Writes a file into the folder and returns its path.
    std::string write(const std::string& name, const Bytes& bytes) const;
    std::string write(const std::string& name, const std::string& text) const;

private:
    std::string path_;
};

// The names of everything in a folder (hidden temporary files included), sorted.
std::vector<std::string> FolderContents(const std::string& folder);

// Reads a whole file; fails the test (and returns nothing) when it cannot.
Bytes ReadBytes(const std::string& path);

}  // namespace veldo::test
