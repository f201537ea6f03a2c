/*
 * Uses its own ASCII tests instead of the C character functions, so results do not depend on the
 * locale: any byte outside the ASCII letters, digits and the six white-space characters counts as
 * other. Trimming works on views and copies only at the end. NumberValue trims first, then reads a
 * sign and digits. The case-insensitive comparisons all lower through one helper, so the
 * StartsWith and EndsWith forms are EqualsIgnoreCase on a slice of equal length.
 */
#include "common/Text.h"

#include <climits>
#include <cstdio>

namespace veldo {

namespace {
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

// Moves begin forward and end back over white space. On an empty or all-blank text they meet and
// the result is empty. The result is a view into `text` and stays valid only while `text` does.
std::string_view TrimView(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsSpace(text[begin])) ++begin;
    while (end > begin && IsSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

std::string TrimRight(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && IsSpace(text[end - 1])) --end;
    return std::string(text.substr(0, end));
}

// Each byte must be a letter, a digit or one of the five specials, so any byte outside ASCII
// fails. An empty name passes because the loop never runs.
bool IsValidName(std::string_view name) {
    for (char c : name) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool special = c == ' ' || c == '_' || c == '-' || c == '\'' || c == '&';
        if (!letter && !IsDigit(c) && !special) return false;
    }
    return true;
}

bool IsNumberText(std::string_view text) {
    for (char c : text)
        if (!IsDigit(c) && c != '-') return false;
    return true;
}

int NumberValue(std::string_view text) {
    const std::string t = Trim(text);
    std::size_t i = 0;
    bool negative = false;
    // Only one sign is read: "+5" gives 5, and "--5" gives 0 because no digit follows the first
    // sign.
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
    long long value = 0;
    for (; i < t.size() && IsDigit(t[i]); ++i) {
        value = value * 10 + (t[i] - '0');
        // Capping at INT_MAX + 1 keeps the long long from overflowing on a long run of digits. It
        // still lets the most negative int come out exactly after negation: "99999999999" gives
        // INT_MAX, "-99999999999" gives INT_MIN, and "  -12abc" gives -12.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    if (value < INT_MIN) value = INT_MIN;
    return static_cast<int>(value);
}

std::string SizeText(std::uint64_t size) {
    char buf[64];
    // Exactly 1048576 bytes still takes the K branch and shows "1024.00 K"; 1536 shows "1.50 K".
    if (size < 1024)
        std::snprintf(buf, sizeof buf, "%d bytes", static_cast<int>(size));
    else if (size <= 1048576)
        std::snprintf(buf, sizeof buf, "%.2f K", static_cast<double>(size) / 1024.0);
    else
        std::snprintf(buf, sizeof buf, "%.2f M", static_cast<double>(size) / 1048576.0);
    return buf;
}

std::string BeatTickText(std::uint32_t ticks) {
    char buf[32];
    // The beat is the quotient plus one and the tick is the remainder, each padded to three
    // digits: 400 ticks gives "003:016".
    std::snprintf(buf, sizeof buf, "%.3u:%.3u", ticks / kTicksPerBeat + 1, ticks % kTicksPerBeat);
    return buf;
}

std::string NoteName(int note) {
    static constexpr const char* kNames[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                               "F#", "G",  "G#", "A",  "A#", "B"};
    // A negative note gives an empty text, which also keeps note % 12 from indexing below the
    // table.
    if (note < 0) return {};
    return std::string(kNames[note % 12]) + std::to_string(note / 12 - 1);
}

namespace {
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

std::string ToLower(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) c = Lower(c);
    return lowered;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view start) {
    return text.size() >= start.size() && EqualsIgnoreCase(text.substr(0, start.size()), start);
}

bool EndsWithIgnoreCase(std::string_view text, std::string_view end) {
    return text.size() >= end.size() &&
           EqualsIgnoreCase(text.substr(text.size() - end.size()), end);
}

bool IsPrintableAscii(std::string_view text) {
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7E) return false;
    }
    return true;
}

std::string EscapeUnprintable(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(text.size());
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7E) {
            // Each byte outside 0x20-0x7E becomes four characters, so a tab shows as \x09.
            shown += "\\x";
            shown += kHex[u >> 4];
            shown += kHex[u & 0x0F];
        } else {
            shown += c;
        }
    }
    return shown;
}

}  // namespace veldo
