// The pattern file reader (CPtnFile) on any bytes, and a file it reads taken into the editor's
// model as opening it in the editor does. The reader refuses or reads without reading past the
// end; a model that passes the editor's save checks writes a file the reader takes back.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "FuzzSupport.h"
#include "common/Messages.h"
#include "keymap/KeyMapping.h"
#include "keymap/NoteTable.h"
#include "pattern/CPattern.h"
#include "pattern/CPtnFile.h"
#include "pattern/PatternAttributes.h"
#include "pattern/PatternFile.h"
#include "pattern/PatternLoad.h"

using namespace veldo;

namespace {

// The playback table of the factory key mapping, as the editor has it by default.
NoteTable FactoryTable() {
    NoteTable table{};
    const KeyMapping mapping = DefaultKeyMapping();
    for (std::size_t i = 0; i < mapping.rows.size(); ++i)
        table[i] = static_cast<std::uint8_t>(*mapping.rows[i].outNote);
    return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    static const NoteTable table = FactoryTable();

    CPtnFile file;
    file.SetTable(table);
    const Status parsed = file.Parse(bytes, "fuzz.ptn");
    if (!parsed) {
        VELDO_FUZZ_CHECK(parsed.message() == std::string(msg::kIncorrectFormatFile) + "fuzz.ptn");
        VELDO_FUZZ_CHECK(file.SectionCount() == 0 && file.Events(0).empty());
        return 0;
    }
    for (int s = -1; s <= CPtnFile::kMaxSections; ++s) {
        (void)file.SectionLength(s);
        (void)file.Events(s).size();
    }
    (void)file.MicrosecondsPerBeat();

    // Only a file with the mark is opened into the model.
    if (size < 4 || std::string(reinterpret_cast<const char*>(data), 4) != kPatternMagic) return 0;
    CPattern pattern;
    PatternAttributes attributes;
    TakeParsedPattern(file, pattern, attributes);
    for (int s = 0; s < CPattern::kSectionCount; ++s) {
        const CPatternSection& section = pattern.Section(s);
        (void)section.LastBeat();
        (void)section.CountPadNotes();
    }
    if (!CheckPatternForSave(pattern, attributes)) return 0;
    const Bytes image = SerializePattern(pattern, attributes);
    CPtnFile again;
    again.SetTable(table);
    VELDO_FUZZ_CHECK(again.Parse(image, "fuzz.ptn").ok());
    VELDO_FUZZ_CHECK(again.SectionCount() == CPattern::kSectionCount);
    for (int s = 0; s < CPattern::kSectionCount; ++s) {
        VELDO_FUZZ_CHECK(again.SectionLength(s) == attributes.length[static_cast<std::size_t>(s)]);
        // Notes beyond a section's length stay in the model but are not written.
        VELDO_FUZZ_CHECK(again.Events(s).size() <=
                         static_cast<std::size_t>(pattern.Section(s).CountPadNotes()));
    }
    return 0;
}
