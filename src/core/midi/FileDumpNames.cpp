/*
 * Converts file names between the module's numbering and the PC's, and screens names the module
 * sends. Each converter cuts the name at its first '.' into a stem and the rest, moves the stem's
 * last three characters up or down through ShiftNumber or WithNumber, and rebuilds the extension
 * from the stem's kind, the header's type number or the original rest.
 */
#include "midi/FileDumpNames.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "common/Text.h"
#include "midi/FileDumpMessages.h"
#include "settings/FileKinds.h"

namespace veldo {

namespace {

constexpr std::size_t kNumberWidth = 3;
constexpr std::size_t kMaxModuleNameLength = 64;

// ".kit" for a name of a known kind (its prefix in any letter case).
std::optional<std::string> ExtensionOfKind(std::string_view name) {
    if (const FileKind* kind = FileKindForModuleName(name)) return DottedExtension(*kind);
    return std::nullopt;
}

std::string_view StemOf(std::string_view name) { return name.substr(0, name.find('.')); }
std::string_view RestOf(std::string_view name) {
    const std::size_t dot = name.find('.');
    return dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
}

// Callers check that the stem has at least three characters first; a shorter stem would make the
// subtraction wrap.
std::string_view NumberOf(std::string_view stem) { return stem.substr(stem.size() - kNumberWidth); }

std::string WithNumber(std::string_view stem, int number) {
    char digits[16];
    // The precision pads to at least three digits, so 5 gives "005", while 1000 gives "1000" and
    // the stem grows by one character.
    std::snprintf(digits, sizeof digits, "%.3d", number);
    return std::string(stem.substr(0, stem.size() - kNumberWidth)) + digits;
}

// Lowers (never below 0) or raises the number when its three characters all count as digits.
std::string ShiftNumber(std::string_view stem, int by) {
    if (stem.size() < kNumberWidth || !IsNumberText(NumberOf(stem))) return std::string(stem);
    int number = NumberValue(NumberOf(stem)) + by;
    if (by < 0) number = std::max(number, 0);
    return WithNumber(stem, number);
}

}  // namespace

std::string LocalToModuleName(std::string_view localName) {
    return ShiftNumber(StemOf(localName), -1) + std::string(RestOf(localName));
}

std::string LocalToModuleNameForSend(std::string_view localName) {
    const std::string_view stem = StemOf(localName);
    if (stem.size() < kNumberWidth) return std::string(localName);
    // Clamping to 1 before subtracting keeps the result at 0 or above: Kit001 gives 0, and Kit000
    // also gives 0.
    const int number = std::max(NumberValue(NumberOf(stem)), 1) - 1;
    return WithNumber(stem, number) + std::string(RestOf(localName));
}

std::string ModuleToLocalName(std::string_view moduleName) {
    const std::string_view stem = StemOf(moduleName);
    const auto extension = ExtensionOfKind(stem);
    // The kind is judged on the stem alone, so a known kind's extension replaces whatever the
    // module put after the dot.
    return ShiftNumber(stem, +1) + std::string(extension ? *extension : RestOf(moduleName));
}

std::string ReceiveFileName(std::string_view receivedName, std::uint8_t typeNumber) {
    std::string_view stem = StemOf(receivedName);
    // Only the file-name part is kept, whatever the name holds.
    const std::size_t slash = stem.find_last_of("/\\");
    // Both separators are searched, so "a/b\Kit000" keeps only "Kit000".
    if (slash != std::string_view::npos) stem = stem.substr(slash + 1);
    if (stem.empty()) return {};
    std::string extension;
    if (auto kind = ExtensionOfKind(stem))
        extension = *kind;
    else if (auto type = LookUpFileType(typeNumber))
        extension = type->extension;
    return ShiftNumber(stem, +1) + extension;
}

bool IsSafeModuleName(std::string_view name) {
    return !name.empty() && name.size() <= kMaxModuleNameLength && IsPrintableAscii(name) &&
           name.find_first_of("/\\") == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

}  // namespace veldo
