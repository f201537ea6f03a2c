#pragma once
// The simulated module keeps its files in a folder, under the names the program gives them:
// the module's Kit000 is Kit001.kit there. Only the four kinds with a three-digit number are
// the module's files; anything else in the folder is left alone.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veldo {

struct StoreFile {
    std::string localName;  // Kit001.kit
    std::string wireName;   // Kit000
    std::uint64_t size = 0;
};

// Kit000 -> Kit001.kit; nothing for a name that is not one of the module's files (prefix
// "Kit", "Ptn", "Song" or "Config" and a number 000 to 998).
std::optional<std::string> StoreNameOfWire(std::string_view wireName);

// Kit001.kit -> Kit000; nothing unless the name is a module file's (number 001 to 999 and the
// extension of its kind).
std::optional<std::string> WireNameOfStore(std::string_view localName);

// The module's files in the folder, in the order the module lists them: kits, patterns,
// songs, configurations, each by number.
std::vector<StoreFile> ListStore(const std::string& folder);

}  // namespace veldo
