/*
 * Converts between the module's wire names and the store's file names, and lists the store. KindOf
 * accepts a stem only when it is one of kFileKinds' module prefixes followed by exactly three
 * digits, and NumberOf reads those digits. The two conversions add the number-range and extension
 * checks before ModuleToLocalName or LocalToModuleName renumbers. ListStore keeps only names that
 * convert and sorts them by table position, then by number.
 */
#include "sim/ModuleStore.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "midi/FileDumpMessages.h"
#include "midi/FileDumpNames.h"
#include "settings/FileKinds.h"

namespace veldo {

namespace {

bool IsDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The kind's position and the three digits of `stem` (prefix + number), when it has both.
std::optional<std::size_t> KindOf(std::string_view stem) {
    // The table is in the module's listing order.
    for (std::size_t i = 0; i < kFileKinds.size(); ++i) {
        const auto prefix = kFileKinds[i].modulePrefix;
        if (stem.size() == prefix.size() + 3 && stem.substr(0, prefix.size()) == prefix &&
            IsDigits(stem.substr(prefix.size())))
            return i;
    }
    return std::nullopt;
}

// Needs a stem KindOf has already accepted: "Kit042" gives 42.
int NumberOf(std::string_view stem) {
    const auto digits = stem.substr(stem.size() - 3);
    return (digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0');
}

}  // namespace

std::optional<std::string> StoreNameOfWire(std::string_view wireName) {
    // 999 is refused because the store name is one higher (Kit000 becomes Kit001.kit) and has only
    // three digits.
    if (!KindOf(wireName) || NumberOf(wireName) > 998) return std::nullopt;
    return ModuleToLocalName(wireName);
}

std::optional<std::string> WireNameOfStore(std::string_view localName) {
    // The first dot splits the stem from the extension, so "Kit001.kit.bak" fails the extension
    // check.
    const std::size_t dot = localName.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string_view stem = localName.substr(0, dot);
    const auto kind = KindOf(stem);
    // Number 000 is refused: Kit000.kit has no wire name.
    if (!kind || NumberOf(stem) < 1 || localName.substr(dot) != DottedExtension(kFileKinds[*kind]))
        return std::nullopt;
    return WireName(LocalToModuleName(localName));
}

std::vector<StoreFile> ListStore(const std::string& folder) {
    struct Entry {
        std::size_t kind;
        int number;
        StoreFile file;
    };
    std::vector<Entry> entries;
    std::error_code ec;
    // A folder that cannot be read or does not exist ends the loop and yields an empty list, which
    // DemoModule takes as an empty store.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        const std::string name = it->path().filename().string();
        const auto wire = WireNameOfStore(name);
        if (!wire) continue;
        std::error_code sizeError;
        const auto size = it->file_size(sizeError);
        if (sizeError) continue;
        entries.push_back({*KindOf(*wire), NumberOf(*wire), {name, *wire, size}});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.kind != b.kind ? a.kind < b.kind : a.number < b.number;
    });
    std::vector<StoreFile> files;
    files.reserve(entries.size());
    for (auto& e : entries) files.push_back(std::move(e.file));
    return files;
}

}  // namespace veldo
