#pragma once
// The settings store over one INI file (the program's Cnfg_Pro.ini). Every read looks at the
// file as it is now; every write reads it, changes one value and replaces the whole file in one
// atomic step. A missing file reads as empty and the first write creates it.
//
// Section, key, default and value texts are plain C strings so that "no name" can be said: a
// null section or key makes every operation give its failure value (the default of a read,
// false for a write, nothing for a listing) without touching the file.
//
// At exit the file is rebuilt from the live values: between BeginRebuild and CommitRebuild
// reads and writes go to a fresh, empty document in memory, and the commit replaces the file
// with it in one step, so a run that stops half-way leaves the previous file as it was.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "settings/IniDocument.h"

namespace veldo {

class SettingsProfile {
public:
    SettingsProfile() = default;
    explicit SettingsProfile(const std::string& path) : path_(path) {}

    // A null path empties the stored path (reads then see an empty file, writes fail).
    void SetPathName(const char* path);
    const std::string& PathName() const { return path_; }

    // The value, whatever its length; `defaultText` (null reads as "") when the key is missing.
    std::string GetString(const char* section, const char* key, const char* defaultText) const;
    // Copies at most `size` bytes of the value into `buffer`, with a terminating zero when
    // there is room for it; returns the number of value bytes copied.
    std::size_t GetString(const char* section, const char* key, char* buffer,
                          std::size_t size) const;
    // At most 64 characters of the value, read by strtoul in `base` (2, 8 or 16; any other
    // base means 10) as the 32-bit platform does: a leading '-' negates, too large a number
    // gives 0xFFFFFFFF. An empty value gives the default.
    std::uint32_t GetUInt(const char* section, const char* key, std::uint32_t defaultValue,
                          int base) const;
    // Empty: the default; "true" or "yes" in any letter case: true; otherwise the decimal
    // integer at its start, true when non-zero.
    bool GetBool(const char* section, const char* key, bool defaultValue) const;

    // A null value writes the empty string.
    bool WriteString(const char* section, const char* key, const char* value);
    // Base 2 as binary digits (most significant first), 8 as "%o", 16 as "%X", else "%d".
    bool WriteInt(const char* section, const char* key, int value, int base);
    // "1" or "0".
    bool WriteBool(const char* section, const char* key, bool value);

    // The keys of `section` in file order: the text before the first '=' of each line, trimmed.
    // Lines without '=' or starting with '=' name no key.
    std::vector<std::string> GetKeyNames(const char* section) const;
    // Each of those keys with the value GetString gives for it (the first line of that key),
    // from one reading of the file.
    std::vector<std::pair<std::string, std::string>> GetKeyValues(const char* section) const;

    // Starts a rebuild: from now on reads and writes see only a fresh, empty document in
    // memory; the file stays as it is.
    void BeginRebuild();
    // Replaces the file with the rebuilt document in one atomic step and ends the rebuild.
    // False (the file as it was) when the file cannot be written.
    bool CommitRebuild();
    bool IsRebuilding() const { return rebuild_.has_value(); }

private:
    // The document reads see: the rebuild in memory, else the file (empty when missing).
    std::optional<IniDocument> Load() const;
    std::optional<std::string> ReadValue(const char* section, const char* key) const;

    std::string path_;
    std::optional<IniDocument> rebuild_;
};

}  // namespace veldo
