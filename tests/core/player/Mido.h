#pragma once
// python3-mido, an independent reader and writer of MIDI files, for the tests that check ours
// against it.

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace veldo::test {

// The first Python that can import mido: Debian's own first, then the one on the path; empty
// when there is none.
inline std::string PythonWithMido() {
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        const std::string command = std::string(python) + " -c 'import mido' >/dev/null 2>&1";
        if (std::system(command.c_str()) == 0) return python;
    }
    return {};
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace veldo::test
