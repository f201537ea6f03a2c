#pragma once
// A whole section made outside the editor (a MIDI file taken in): its length and its notes as
// pad, tick and velocity. It goes into a pattern under the pattern's own rules: the length 1 to
// 128 and at most 300 notes, refused with the same messages as a save.

#include <cstdint>
#include <vector>

#include "common/Status.h"
#include "pattern/CPattern.h"
#include "pattern/PatternAttributes.h"

namespace veldo {

struct PadHit {
    int pad = 0;             // 0 to 14
    std::uint32_t tick = 0;  // from the section start
    std::uint8_t velocity = 0;

    bool operator==(const PadHit&) const = default;
};

struct SectionNotes {
    int length = 1;            // beats
    std::vector<PadHit> hits;  // in the order they are to be added
};

// The save checks of one section: its length, then its note count; the failure names the
// section (" - Main A", ...).
Status CheckSectionRules(int section, int length, int noteCount);
Status CheckSectionNotes(int section, const SectionNotes& notes);

// Replaces every note of `section` with `notes` and sets its length, and its partner's (Main A
// and A Fill share one length, as do Main B and B Fill). The other sections are untouched.
void PutSectionNotes(int section, const SectionNotes& notes, CPattern& pattern,
                     PatternAttributes& attributes);

}  // namespace veldo
