/*
 * Reads a pattern file image, checks its magic and parses it with the caller's note table, then
 * copies the parsed sections into the editor's model and attributes. Parsing finishes before the
 * model is touched, so a refused file leaves pattern and attributes unchanged.
 */
#include "pattern/PatternLoad.h"

#include <algorithm>
#include <memory>

#include "common/FileIo.h"
#include "common/Messages.h"
#include "common/Text.h"
#include "pattern/PatternFile.h"

namespace veldo {

Status LoadPatternIntoModel(const std::string& path, const NoteTable& table, CPattern& pattern,
                            PatternAttributes& attributes) {
    const auto image = ReadWholeFile(path);
    if (!image || !ByteReader(*image).startsWith(kPatternMagic))
        return Status::Fail(msg::kIncorrectFormatFile, FileNameOf(path));
    CPtnFile file;
    file.SetTable(table);
    if (Status parsed = file.Parse(*image, FileNameOf(path)); !parsed) return parsed;
    // This is reached only after a successful parse; from here on the model is overwritten.
    TakeParsedPattern(file, pattern, attributes);
    return Status::Ok();
}

void TakeParsedPattern(const CPtnFile& file, CPattern& pattern, PatternAttributes& attributes) {
    pattern.Clear();
    attributes.length.fill(1);

    // Sections beyond the model's count are ignored, and model sections the file lacks keep length
    // 1 and no notes.
    const int sections = std::min(file.SectionCount(), CPattern::kSectionCount);
    for (int s = 0; s < sections; ++s) {
        const int length = file.SectionLength(s);
        attributes.length[static_cast<std::size_t>(s)] = length;
        // Notes at or past the section's end are dropped. With 192 ticks per beat, a length of 4
        // ends at tick 768, so a note at 768 is skipped.
        const std::uint32_t end = static_cast<std::uint32_t>(length) * kTicksPerBeat;
        auto& section = pattern.Section(s);
        for (const PtnEvent& e : file.Events(s)) {
            if ((e.message & 0xF0) != 0x90 || e.time >= end) continue;
            // The packed message keeps the status in the low byte, the note in the next byte and
            // the velocity above that. A note at tick 400 lands on beat 400 / 192 = 2.
            const int note = static_cast<int>((e.message >> 8) & 0xFF);
            const auto velocity = static_cast<std::uint8_t>((e.message >> 16) & 0xFF);
            // Tracks outside 0 to 21 are ignored by the section, which drops the note.
            section.Add(ReverseLookup(file.Table(), note),
                        static_cast<std::int32_t>(e.time / kTicksPerBeat),
                        std::make_shared<CNote>(e.time, velocity));
        }
    }
    attributes.length[kAFill] = attributes.length[kMainA];
    attributes.kit = KitFromPatternField(file.KitIndex());
    attributes.name = TrimRight(file.Name());
}

}  // namespace veldo
