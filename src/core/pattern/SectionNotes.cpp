/*
 * Checks a section built outside the editor against the save rules, then installs it into one
 * section of the pattern.
 */
#include "pattern/SectionNotes.h"

#include <memory>

#include "common/Messages.h"
#include "pattern/PatternFile.h"

namespace veldo {

Status CheckSectionRules(int section, int length, int noteCount) {
    // An out-of-range section fails with no message. The length is checked before the note count,
    // so a section that breaks both rules reports only its length.
    if (section < 0 || section >= CPattern::kSectionCount) return Status::Fail();
    if (length < PatternAttributes::kMinLength || length > PatternAttributes::kMaxLength)
        return Status::Fail(msg::kPtnLength, msg::kPtnSectionLabels[section]);
    if (noteCount > kPatternMaxNotesPerSection)
        return Status::Fail(msg::kPtnTooManyNotes, msg::kPtnSectionLabels[section]);
    return Status::Ok();
}

Status CheckSectionNotes(int section, const SectionNotes& notes) {
    // Only hits on a pad track are counted, which are the same hits PutSectionNotes adds.
    int padNotes = 0;
    for (const PadHit& hit : notes.hits)
        if (hit.pad >= 0 && hit.pad < CPatternSection::kPadTrackCount) ++padNotes;
    return CheckSectionRules(section, notes.length, padNotes);
}

void PutSectionNotes(int section, const SectionNotes& notes, CPattern& pattern,
                     PatternAttributes& attributes) {
    if (section < 0 || section >= CPattern::kSectionCount) return;
    CPatternSection& target = pattern.Section(section);
    target.Clear();
    for (const PadHit& hit : notes.hits) {
        if (hit.pad < 0 || hit.pad >= CPatternSection::kPadTrackCount) continue;
        auto note = std::make_shared<CNote>(hit.tick, hit.velocity);
        const std::int32_t beat = note->BeatIndex();
        target.Add(hit.pad, beat, std::move(note));
    }
    attributes.length[static_cast<std::size_t>(section)] = notes.length;
    // Flipping the low bit gives the paired section, so 2 becomes 3 and 3 becomes 2, and both get
    // the new length.
    attributes.length[static_cast<std::size_t>(section ^ 1)] = notes.length;
}

}  // namespace veldo
