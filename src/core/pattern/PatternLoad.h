#pragma once
// Opening a pattern file into the editor's model.

#include <string>

#include "common/Status.h"
#include "keymap/NoteTable.h"
#include "pattern/CPattern.h"
#include "pattern/CPtnFile.h"
#include "pattern/PatternAttributes.h"

namespace veldo {

// Reads the pattern file at `path` with `table` (the note table the caller loaded from the
// configured key-mapping file) and puts it into the model.
//
// A file without the "PTSH" magic, or shorter than its counts announce, is refused with
// "This is an incorrect format file: " and the file name; the model is then left as it was.
// Otherwise the model is reset (no notes, every length 1) and filled from the parsed sections:
// each takes the file's length and, as new notes, the note-ons that lie within that length,
// each on the track that the reverse lookup of its note gives (a track of 22 or more drops the
// note), velocity from the event. A Fill then takes the Main A length, as the editor pairs the
// two lengths when it shows Main A. The kit is the file's kit field + 1 and the name the file's
// name without its padding. The file's tempo, ticks per beat and time signature are not
// applied: `attributes.tempo` stays as it was.
Status LoadPatternIntoModel(const std::string& path, const NoteTable& table, CPattern& pattern,
                            PatternAttributes& attributes);

// The same, from a reader that has already parsed a file.
void TakeParsedPattern(const CPtnFile& file, CPattern& pattern, PatternAttributes& attributes);

}  // namespace veldo
