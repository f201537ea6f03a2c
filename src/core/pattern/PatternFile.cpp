/*
 * Builds the .ptn file image from a pattern and its attributes, and writes it to disk. SavePattern
 * first runs CheckPatternForSave, which returns the first failure that CheckSectionRules reports
 * for a section and only then checks the trimmed name. Once the checks pass, SerializePattern
 * writes the header chunk and then one chunk per section through a ByteWriter. The events of each
 * chunk come from SectionEvents. The checksum byte is written as zero, and StoreChunkChecksum
 * fills it in once the whole image exists.
 */
#include "pattern/PatternFile.h"

#include <algorithm>
#include <vector>

#include "common/FileIo.h"
#include "common/Messages.h"
#include "common/Text.h"
#include "pattern/SectionNotes.h"

namespace veldo {

namespace {

// One note as it is written: its tick, the index of the pad track it came from, and its velocity.
struct PendingEvent {
    std::uint32_t time;
    int pad;
    std::uint8_t velocity;
};

// The module plays a section's events in file order: for each tick, pad by pad, and within a
// pad in the track's order. Gathering pad by pad in track order and sorting stably by (tick,
// pad) gives exactly that order.
std::vector<PendingEvent> SectionEvents(const CPatternSection& section, int length) {
    std::vector<PendingEvent> events;
    // A zero or negative length writes a chunk with no events.
    if (length <= 0) return events;
    // The end tick is exclusive and is computed in 64 bits. With length 4 it is 4 * kTicksPerBeat,
    // so a note at exactly that tick is left out.
    const std::uint64_t end = static_cast<std::uint64_t>(length) * kTicksPerBeat;
    // Only the pad tracks 0 to kPadTrackCount - 1 are gathered. Any other track of the section is
    // never written.
    for (int pad = 0; pad < CPatternSection::kPadTrackCount; ++pad) {
        for (const auto& [beat, note] : section.Track(pad)->Notes()) {
            if (note->Time() < end) events.push_back({note->Time(), pad, note->Velocity()});
        }
    }
    // A stable sort keeps the track's own order among notes with equal tick and pad. Example: a
    // pad 3 note at tick 0 and a pad 1 note at tick 0 come out pad 1 first.
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) {
        return a.time != b.time ? a.time < b.time : a.pad < b.pad;
    });
    return events;
}

}  // namespace

// Sections are checked in index order. The first failing Status is returned unchanged, and the
// name is reached only when every section passes.
Status CheckPatternForSave(const CPattern& pattern, const PatternAttributes& attributes) {
    for (int s = 0; s < CPattern::kSectionCount; ++s) {
        // The note count covers the pad notes of all beats, not only those within the length. So
        // notes that SerializePattern would skip still count toward the limit.
        const Status section = CheckSectionRules(s, attributes.length[static_cast<std::size_t>(s)],
                                                 pattern.Section(s).CountPadNotes());
        if (!section) return section;
    }
    // The trimmed name is checked here, and that same trimmed form is what SerializePattern
    // writes.
    if (!IsValidName(Trim(attributes.name))) return Status::Fail(std::string(msg::kPtnName));
    return Status::Ok();
}

Bytes SerializePattern(const CPattern& pattern, const PatternAttributes& attributes) {
    ByteWriter w;
    w.ascii(kPatternMagic);
    // This size field counts the header bytes after the 4-byte magic and the 4-byte field itself.
    // The header's fields add up to 4+4+1+1+2+2+2+1+1+2+2+2+8 = 32 bytes, which is
    // kPatternHeaderSize.
    w.u32le(static_cast<std::uint32_t>(kPatternHeaderSize - 8));
    // This byte is a placeholder. StoreChunkChecksum overwrites it after all section chunks are
    // written, because the sum it holds covers bytes that come after the header.
    w.u8(0);  // checksum, stored last
    w.u8(0);
    w.u16le(CPattern::kSectionCount);
    w.u16le(static_cast<std::uint16_t>(attributes.tempo));
    w.u16le(static_cast<std::uint16_t>(kTicksPerBeat));
    w.u8(kPatternBeatUnitPower);
    w.u8(kPatternBeatsPerBar);
    w.u16le(PatternKitField(attributes.kit));
    w.u16le(0);
    w.u16le(0);
    w.padded(Trim(attributes.name), 8);

    for (int s = 0; s < CPattern::kSectionCount; ++s) {
        const int length = attributes.length[static_cast<std::size_t>(s)];
        const auto events = SectionEvents(pattern.Section(s), length);
        // The count is narrowed to 16 bits. A section that passed CheckPatternForSave has at most
        // kPatternMaxNotesPerSection pad notes.
        const auto n = static_cast<std::uint16_t>(events.size());
        w.ascii(kPatternSectionMagic);
        // The chunk size counts the 16 head bytes after the magic and size field, plus 8 per
        // event. For example, 3 events give 16 + 24 = 40. The head fields add up to 2+2+2+2+8 =
        // 16, so with the magic and size the head is kPatternSectionHeadSize, 24 bytes.
        w.u32le(16 + 8 * static_cast<std::uint32_t>(n));
        w.u16le(0);
        w.u16le(static_cast<std::uint16_t>(length));
        w.u16le(0);
        w.u16le(n);
        w.padded(kPatternSectionNames[s], 8);
        for (std::size_t i = 0; i < n; ++i) {
            const auto& e = events[i];
            // Each event is 4 words, which makes kPatternEventSize bytes. The tick is narrowed to
            // 16 bits.
            w.u16le(static_cast<std::uint16_t>(e.time));
            // The pad index is added to the base word. For example, pad 2 writes kPatternNoteWord
            // + 2.
            w.u16le(static_cast<std::uint16_t>(kPatternNoteWord + e.pad));
            // The velocity is shifted left 7 bits. For example, velocity 100 is stored as 12800.
            w.u16le(static_cast<std::uint16_t>(e.velocity << 7));
            w.u16le(kPatternNoteDuration);
        }
    }

    Bytes image = w.take();
    // The checksum is stored only after the full image exists, since it sums every byte after the
    // header.
    StoreChunkChecksum(image, kPatternHeaderSize);
    return image;
}

Status SavePattern(const CPattern& pattern, const PatternAttributes& attributes,
                   const std::string& path) {
    // A failed check is returned as it is, and no file is touched.
    if (Status check = CheckPatternForSave(pattern, attributes); !check) return check;
    // Any failure to write gives the one fixed message, whatever the cause.
    if (!WriteFileAtomic(path, SerializePattern(pattern, attributes)))
        return Status::Fail(std::string(msg::kPtnCreateFailed));
    return Status::Ok();
}

// Only the leading magic bytes are compared. The rest of the file is not read.
bool HasPatternMagic(const std::string& path) { return FileStartsWith(path, kPatternMagic); }

}  // namespace veldo
