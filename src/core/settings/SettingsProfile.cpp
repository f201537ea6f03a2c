/*
 * Reads and writes one INI file by path through IniDocument. Each read reparses the whole file via
 * Load, unless a rebuild is active, in which case the rebuild's in-memory document answers
 * instead. Outside a rebuild, each write loads the file, sets one value and replaces the whole
 * file with WriteFileAtomic. BeginRebuild starts an empty document that collects writes until
 * CommitRebuild writes it out once. Numbers and booleans are parsed from the stored text by
 * GetUInt and GetBool.
 */
#include "settings/SettingsProfile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <utility>

#include "common/FileIo.h"
#include "common/Text.h"

namespace veldo {

namespace {

// Only the first 64 characters of a stored number are parsed.
constexpr std::size_t kMaxNumberChars = 64;

// word must be lowercase, since only ASCII 'A' to 'Z' are folded; "TRUE" and "Yes" match, while
// "yes " with a trailing space does not.
bool IsWordNoCase(const std::string& text, std::string_view word) {
    if (text.size() != word.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return true;
}

// strtoul as a 32-bit unsigned long gives it: a leading '-' negates modulo 2^32 and anything
// out of range saturates, so a stored "-1" still reads as 0xFFFFFFFF.
std::uint32_t StrToUInt32(const std::string& text, int base) {
    const char* s = text.c_str();
    while (*s == ' ' || *s == '\t') ++s;
    // The sign is checked after skipping spaces and tabs only.
    const bool negative = *s == '-';
    // errno is cleared so that an ERANGE left over from an earlier call is not mistaken for this
    // one.
    errno = 0;
    char* end = nullptr;
    const unsigned long long raw = std::strtoull(s, &end, base);
    if (errno == ERANGE) return 0xFFFFFFFFu;
    const unsigned long long magnitude = negative ? 0ULL - raw : raw;
    // For example, "4294967296" or "-4294967297" both saturate to 0xFFFFFFFF.
    if (magnitude > 0xFFFFFFFFULL) return 0xFFFFFFFFu;
    const auto low = static_cast<std::uint32_t>(magnitude);
    return negative ? static_cast<std::uint32_t>(0u - low) : low;
}

}  // namespace

void SettingsProfile::SetPathName(const char* path) { path_ = path ? path : ""; }

std::optional<IniDocument> SettingsProfile::Load() const {
    // A copy of the rebuild is returned, so reads during a rebuild see only what was written since
    // BeginRebuild, never the file on disk.
    if (rebuild_) return *rebuild_;
    // A missing file reads as an empty document, so reads return their defaults and the first
    // write creates the file.
    if (path_.empty() || !PathExists(path_)) return IniDocument();
    // A folder in the file's place cannot be read (and the reader must not be asked to).
    if (IsDirectory(path_)) return std::nullopt;
    const auto bytes = ReadWholeFile(path_);
    // A file that cannot be read gives nullopt, so reads fall back to their defaults and
    // WriteString refuses to write.
    if (!bytes) return std::nullopt;
    return IniDocument::Parse(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

std::optional<std::string> SettingsProfile::ReadValue(const char* section, const char* key) const {
    if (!section || !key) return std::nullopt;
    const auto doc = Load();
    if (!doc) return std::nullopt;
    return doc->Value(section, key);
}

std::string SettingsProfile::GetString(const char* section, const char* key,
                                       const char* defaultText) const {
    auto value = ReadValue(section, key);
    if (value) return std::move(*value);
    return defaultText ? defaultText : "";
}

std::size_t SettingsProfile::GetString(const char* section, const char* key, char* buffer,
                                       std::size_t size) const {
    if (!section || !key || !buffer || size == 0) return 0;
    const std::string value = GetString(section, key, "");
    // At most size bytes are copied, and the terminator is added only when there is room. For
    // "abcd", size 5 gives "abcd\0" and returns 4, while size 4 copies four bytes with no
    // terminator.
    const std::size_t count = value.size() < size ? value.size() : size;
    std::memcpy(buffer, value.data(), count);
    if (count < size) buffer[count] = '\0';
    return count;
}

std::uint32_t SettingsProfile::GetUInt(const char* section, const char* key,
                                       std::uint32_t defaultValue, int base) const {
    const auto value = ReadValue(section, key);
    if (!value || value->empty()) return defaultValue;
    // Any base other than 2, 8 or 16, such as 0, is treated as 10.
    if (base != 2 && base != 8 && base != 16) base = 10;
    return StrToUInt32(value->substr(0, kMaxNumberChars), base);
}

bool SettingsProfile::GetBool(const char* section, const char* key, bool defaultValue) const {
    const auto value = ReadValue(section, key);
    if (!value || value->empty()) return defaultValue;
    if (IsWordNoCase(*value, "true") || IsWordNoCase(*value, "yes")) return true;
    return NumberValue(*value) != 0;
}

bool SettingsProfile::WriteString(const char* section, const char* key, const char* value) {
    if (!section || !key) return false;
    if (!value) value = "";
    // During a rebuild nothing touches the disk, so this write cannot fail.
    if (rebuild_) {
        rebuild_->SetValue(section, key, value);
        return true;
    }
    // A file that is there but cannot be read is not replaced by one holding a single key.
    auto doc = Load();
    if (!doc) return false;
    doc->SetValue(section, key, value);
    const std::string text = doc->Text();
    // Outside a rebuild, every single key costs a full read, parse and replace of the file.
    return WriteFileAtomic(
        path_, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

bool SettingsProfile::WriteInt(const char* section, const char* key, int value, int base) {
    if (!section || !key) return false;
    // Bases 2, 8 and 16 print the two's-complement bits, so -1 in base 16 becomes "FFFFFFFF",
    // while base 10 prints "-1" from value.
    const auto bits = static_cast<std::uint32_t>(value);
    char text[72];
    if (base == 2) {
        std::size_t n = 0;
        int top = 31;
        while (top > 0 && !(bits >> top & 1u)) --top;
        for (int i = top; i >= 0; --i) text[n++] = (bits >> i & 1u) ? '1' : '0';
        text[n] = '\0';
    } else if (base == 8) {
        std::snprintf(text, sizeof text, "%o", bits);
    } else if (base == 16) {
        std::snprintf(text, sizeof text, "%X", bits);
    } else {
        std::snprintf(text, sizeof text, "%d", value);
    }
    return WriteString(section, key, text);
}

bool SettingsProfile::WriteBool(const char* section, const char* key, bool value) {
    // A bool is stored as "1" or "0".
    return WriteInt(section, key, value ? 1 : 0, 10);
}

std::vector<std::string> SettingsProfile::GetKeyNames(const char* section) const {
    std::vector<std::string> names;
    // Repeated keys appear once for each line they have.
    for (auto& [key, value] : GetKeyValues(section)) names.push_back(std::move(key));
    return names;
}

std::vector<std::pair<std::string, std::string>> SettingsProfile::GetKeyValues(
    const char* section) const {
    if (!section) return {};
    const auto doc = Load();
    if (!doc) return {};
    auto entries = doc->Entries(section);
    // A key's later lines read as its first, as they do one key at a time.
    for (std::size_t i = 1; i < entries.size(); ++i) {
        for (std::size_t first = 0; first < i; ++first) {
            if (EqualsIgnoreCase(entries[first].first, entries[i].first)) {
                entries[i].second = entries[first].second;
                break;
            }
        }
    }
    return entries;
}

// Calling this again discards any earlier uncommitted rebuild and starts empty.
void SettingsProfile::BeginRebuild() { rebuild_.emplace(); }

bool SettingsProfile::CommitRebuild() {
    // Without an earlier BeginRebuild nothing is written and the result is false.
    if (!rebuild_) return false;
    const std::string text = rebuild_->Text();
    // The rebuild ends before the write, so even after a failed replace, later writes go straight
    // to the file.
    rebuild_.reset();
    return WriteFileAtomic(
        path_, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace veldo
