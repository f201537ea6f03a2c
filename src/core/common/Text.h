#pragma once
// Text rules shared by every editor and file: trimming, the name rule for names the user types,
// number fields, size texts, beat:tick texts and note names.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace veldo {

// Removes white space (blanks, tabs, carriage returns, line feeds, ...) at both ends.
std::string Trim(std::string_view text);
// The same without a copy: the part of `text` that Trim keeps.
std::string_view TrimView(std::string_view text);
// Removes white space at the end only.
std::string TrimRight(std::string_view text);

// Kit, pattern, song and configuration names: only A-Z, a-z, 0-9 and the five characters
// space, '_', '-', '\'' and '&'. An empty name passes.
bool IsValidName(std::string_view name);

// A field counts as a number when every character is a digit or '-' (an empty text is tested
// separately by every caller, before this).
bool IsNumberText(std::string_view text);
// The field's value: its decimal conversion after trimming, read the way the C library reads a
// leading integer (optional sign, digits, stop at the first other character; no digits gives
// 0). Clamped to the range of int.
int NumberValue(std::string_view text);

// "%d bytes" below 1024, "%.2f K" up to 1,048,576 bytes, "%.2f M" above.
std::string SizeText(std::uint64_t size);

inline constexpr std::uint32_t kTicksPerBeat = 192;

// "%.3d:%.3d" with the beat counted from 1: 0 is "001:000", 288 is "002:096".
std::string BeatTickText(std::uint32_t ticks);

// "C", "C#", ... "B" for note % 12, then note / 12 - 1: 0 is C-1, 60 is C4, 127 is G9.
std::string NoteName(int note);

// ASCII letters lowered; other bytes as they are.
std::string ToLower(std::string_view text);
// Comparison that ignores the letter case of ASCII letters.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
bool StartsWithIgnoreCase(std::string_view text, std::string_view start);
bool EndsWithIgnoreCase(std::string_view text, std::string_view end);

// True when every byte is printable ASCII (0x20-0x7E).
bool IsPrintableAscii(std::string_view text);
// The text with every byte outside printable ASCII written as \xNN, for showing a name that
// came from outside: a control byte can neither move the terminal's cursor nor hide part of the
// message.
std::string EscapeUnprintable(std::string_view text);

}  // namespace veldo
