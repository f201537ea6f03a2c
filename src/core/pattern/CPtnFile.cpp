/*
 * Decodes pattern file images into four per-section lists of packed MIDI short messages, plus the
 * header values. Parse by path reads the whole file and hands the bytes to the span overload. That
 * overload decodes into locals and commits them only after every section read succeeds. Note
 * events take their note number from table_, so LoadNoteTable or SetTable must run before Parse
 * for notes to map.
 */
#include "pattern/CPtnFile.h"

#include <algorithm>

#include "common/Bytes.h"
#include "common/FileIo.h"
#include "common/Messages.h"
#include "pattern/PatternFile.h"

namespace veldo {

namespace {

// The status byte of each event type; 0 where the type has no message (8 to 31).
std::uint8_t StatusOfType(unsigned type) {
    // Types 2, 6 and 7 all become control change (0xB0). Types 8 and above return 0, which Parse
    // treats as "skip this event".
    switch (type) {
        case 0:
            return 0x90;
        case 1:
            return 0xA0;
        case 2:
        case 6:
        case 7:
            return 0xB0;
        case 3:
            return 0xC0;
        case 4:
            return 0xD0;
        case 5:
            return 0xE0;
        default:
            return 0;
    }
}

Status Refuse(std::string_view fileName) {
    return Status::Fail(msg::kIncorrectFormatFile, fileName);
}

}  // namespace

bool CPtnFile::LoadNoteTable(const std::string& mapPath) { return ReadNoteTable(mapPath, table_); }

void CPtnFile::Reset() {
    // Reset leaves table_ alone, so a loaded note table survives every parse.
    sectionCount_ = tempo_ = ticksPerBeat_ = beatUnitPower_ = beatsPerBar_ = kitIndex_ = 0;
    name_.clear();
    for (int s = 0; s < kMaxSections; ++s) {
        lengths_[s] = 0;
        events_[s].clear();
    }
}

Status CPtnFile::Parse(const std::string& path) {
    Reset();
    const auto image = ReadWholeFile(path);
    // A file that cannot be read gets the same refusal as a malformed one.
    if (!image) return Refuse(FileNameOf(path));
    return Parse(*image, FileNameOf(path));
}

Status CPtnFile::Parse(std::span<const std::uint8_t> image, std::string_view fileName) {
    Reset();
    const ByteReader r(image);
    if (!r.has(0, kPatternHeaderSize)) return Refuse(fileName);

    // The count at offset 10 is stored as read, even above 4, but only the first four sections are
    // decoded.
    const int count = r.u16le(10);
    const int sections = std::min(count, kMaxSections);
    int lengths[kMaxSections] = {};
    std::vector<PtnEvent> events[kMaxSections];

    std::size_t at = kPatternHeaderSize;
    for (int s = 0; s < sections; ++s) {
        // Each section is a head and then n events: its length in beats is at head+10 and its
        // event count at head+14.
        if (!r.has(at, kPatternSectionHeadSize)) return Refuse(fileName);
        lengths[s] = r.u16le(at + 10);
        const std::size_t n = r.u16le(at + 14);
        at += kPatternSectionHeadSize;
        // All n events are bounds-checked at once before any is read.
        if (!r.has(at, n * kPatternEventSize)) return Refuse(fileName);
        events[s].reserve(n);
        for (std::size_t i = 0; i < n; ++i, at += kPatternEventSize) {
            // The key word packs the key in bits 0-6, the channel in bits 7-10 and the type in
            // bits 11-15. For example, 0x0185 gives key 5, channel 3 and type 0, so status 0x93
            // with data1 = table_[5].
            const std::uint16_t keyWord = r.u16le(at + 2);
            const unsigned key = keyWord & 0x7F;
            const unsigned channel = (keyWord >> 7) & 0x0F;
            const unsigned type = keyWord >> 11;
            const std::uint8_t status = StatusOfType(type);
            if (status == 0) continue;
            // Only note events go through the table. Every other type uses the raw key as its
            // first data byte.
            const unsigned data1 = type == 0 ? table_[key] : key;
            // The second data byte comes from bits 7-14 of the word at +4.
            const unsigned data2 = (r.u16le(at + 4) >> 7) & 0xFF;
            // The message packs status|channel in the low byte, data1 in bits 8-15 and data2 in
            // bits 16-23.
            events[s].push_back({r.u16le(at), (status | channel) | (data1 << 8) | (data2 << 16)});
        }
    }

    // Only a file read whole is taken, so a refused file leaves nothing half-filled.
    sectionCount_ = count;
    tempo_ = r.u16le(12);
    ticksPerBeat_ = r.u16le(14);
    beatUnitPower_ = r.u8(16);
    beatsPerBar_ = r.u8(17);
    kitIndex_ = r.u16le(18);
    // The name is 8 bytes at offset 24, kept with its padding.
    name_ = r.text(24, 8);
    for (int s = 0; s < kMaxSections; ++s) {
        lengths_[s] = lengths[s];
        events_[s] = std::move(events[s]);
    }
    return Status::Ok();
}

int CPtnFile::SectionLength(int section) const {
    return section >= 0 && section < kMaxSections ? lengths_[section] : 0;
}

const std::vector<PtnEvent>& CPtnFile::Events(int section) const {
    static const std::vector<PtnEvent> kNone;
    return section >= 0 && section < kMaxSections ? events_[section] : kNone;
}

std::optional<std::uint32_t> CPtnFile::MicrosecondsPerBeat() const {
    if (tempo_ == 0) return std::nullopt;
    // This is integer division: a tempo of 120 gives 500,000 microseconds per beat.
    return 60'000'000u / static_cast<std::uint32_t>(tempo_);
}

}  // namespace veldo
