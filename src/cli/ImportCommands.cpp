/*
 * Implements import-midi: reads the notes of a MIDI file through a note table, reports the notes
 * left out, checks the result against the chosen section, and writes that section into a new or
 * existing pattern file. The order of steps matters: argument conflicts are refused before any
 * file is read, and the pattern model is only built once the import has passed its check.
 */
#include "ImportCommands.h"

#include <ostream>

#include "FileCommands.h"
#include "PlayCommands.h"
#include "common/FileIo.h"
#include "common/Messages.h"
#include "keymap/NoteTable.h"
#include "pattern/PatternFile.h"
#include "pattern/PatternLoad.h"
#include "player/MidiFileReader.h"
#include "player/MidiImport.h"

namespace veldo::cli {

namespace {

// The pattern already at `path`, as its file holds it: each note on the pad the file names, and
// the file's own tempo, so that the sections the import leaves alone are written back as they
// were.
Status LoadExistingPattern(const std::string& path, CPattern& pattern,
                           PatternAttributes& attributes) {
    // The identity table keeps each existing note on the pad number stored in the file.
    if (Status s = LoadPatternIntoModel(path, IdentityNoteTable(), pattern, attributes); !s)
        return s;
    const auto head = ReadFileHead(path, kPatternHeaderSize);
    // The tempo is read as a little-endian 16-bit value at byte 12 of the header; if the header
    // cannot be read, the tempo set by the load is kept.
    attributes.tempo = head ? ByteReader(*head).u16le(12) : attributes.tempo;
    return Status::Ok();
}

}  // namespace

int ImportMidiCommand(const GlobalOptions& global, const Console& console, const std::string& in,
                      const std::string& out, const ImportOptions& options) {
    const bool existing = PathExists(out);
    // --name applies only to a new pattern and is refused with a usage exit before anything is
    // read.
    if (existing && options.name) {
        console.err << msg::kImportExistingName << out << "\n";
        return kExitUsage;
    }
    const Environment env = LoadEnvironment(global);
    NoteTable table{};
    if (Status s = LoadTable(options.map, env.settings, table); !s) return Report(console, s);
    MidiFileContents file;
    if (Status s = ReadMidiFile(in, file); !s) return Report(console, s);

    const int section = SectionOption(options.section);
    const MidiImport import = ImportMidiNotes(file, options.channel, table);
    // The report is printed before the check, so the left-out notes are shown even when the import
    // is then refused.
    for (const std::string& line : ImportReport(import)) console.err << line << "\n";
    if (Status s = CheckMidiImport(import, section, FileNameOf(in)); !s) return Report(console, s);

    CPattern pattern;
    PatternAttributes attributes;
    if (existing) {
        if (Status s = LoadExistingPattern(out, pattern, attributes); !s) return Report(console, s);
    } else {
        // A new pattern without --name gets an empty name.
        attributes.name = options.name.value_or(std::string());
        attributes.tempo = import.tempo;
    }
    PutSectionNotes(section, import.section, pattern, attributes);
    return Report(console, SavePattern(pattern, attributes, out));
}

}  // namespace veldo::cli
