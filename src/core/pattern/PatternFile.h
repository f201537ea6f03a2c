#pragma once
// The pattern file (.ptn) as the module reads it: a 32-byte header chunk "PTSH" and one chunk
// "PTN " per section, all little-endian. Byte 8 holds the low 8 bits of the sum of every byte
// after the header. This side writes it and runs the checks that come before a save; CPtnFile
// reads it.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/Bytes.h"
#include "common/Status.h"
#include "pattern/CPattern.h"
#include "pattern/PatternAttributes.h"

namespace veldo {

inline constexpr std::string_view kPatternMagic = "PTSH";
inline constexpr std::string_view kPatternSectionMagic = "PTN ";
inline constexpr std::size_t kPatternHeaderSize = 32;
inline constexpr std::size_t kPatternSectionHeadSize = 24;
inline constexpr std::size_t kPatternEventSize = 8;
// Labels of the section chunks, padded with spaces to 8 bytes in the file.
inline constexpr std::string_view kPatternSectionNames[4] = {"A", "A FILL", "B", "B FILL"};
// Patterns are always in 4/4: a quarter-note beat (2 as a power of two), 4 beats per bar.
inline constexpr std::uint8_t kPatternBeatUnitPower = 2;
inline constexpr std::uint8_t kPatternBeatsPerBar = 4;
inline constexpr int kPatternMaxNotesPerSection = 300;
// Written notes: note events on MIDI channel 10 lasting 24 ticks.
inline constexpr std::uint16_t kPatternNoteWord = 0x0480;
inline constexpr std::uint16_t kPatternNoteDuration = 24;

// The checks the editor's Save runs before it asks for a path, in this order, stopping at the
// first failure: per section Main A, A Fill, Main B, B Fill its length (1 to 128) and then the
// notes of its pad tracks over all beats (at most 300); then the trimmed name (the name rule).
Status CheckPatternForSave(const CPattern& pattern, const PatternAttributes& attributes);

// The file image. Per section only the notes of the pad tracks 0 to 14 that lie within the
// section length are written, ordered by tick, then pad, then the track's order; notes beyond
// the length stay in the model. Expects a pattern that passed CheckPatternForSave.
Bytes SerializePattern(const CPattern& pattern, const PatternAttributes& attributes);

// Runs CheckPatternForSave and answers its failure without writing; else writes the image
// atomically, failing with "Creat pattern file failed" and leaving any old file as it was.
Status SavePattern(const CPattern& pattern, const PatternAttributes& attributes,
                   const std::string& path);

// True when the file's first four bytes are "PTSH".
bool HasPatternMagic(const std::string& path);

}  // namespace veldo
