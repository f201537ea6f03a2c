/*
 * Implements the pattern document: the file commands, the field rules, the pad-note edits and the
 * undo history, each announcing what it changed through Push. An edit of notes or lengths runs
 * between BeginStep and EndStep or CommitStep. BeginStep snapshots the pattern, lengths and shown
 * section into stepStart_. The commit records a before/after pair in history_ only when notes or
 * lengths differ. Undo and redo put back a copy of a recorded state, so NotePtr objects held from
 * before are no longer in the pattern. MarkClean sets the history's clean point and copies the
 * attributes, and IsModified compares against both.
 */
#include "pattern/PatternDocument.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "common/FileIo.h"
#include "common/Messages.h"
#include "common/Text.h"
#include "pattern/PatternFile.h"
#include "pattern/PatternGrid.h"
#include "pattern/PatternLoad.h"

namespace veldo {

namespace {

// Main A pairs with A Fill, Main B with B Fill.
int PartnerOf(int section) { return section ^ 1; }

// A pad row is an index from 0 to PatternGrid::kRowCount - 1, and the edits refuse any other row.
bool IsPadRow(int row) { return row >= 0 && row < PatternGrid::kRowCount; }

bool AllDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A field that takes a number from `low` to `high`: digits only, in range.
std::optional<int> RangeNumber(std::string_view text, int low, int high) {
    // An empty text is refused here, unlike the length field, which is checked through AllDigits
    // alone.
    if (text.empty() || !AllDigits(text)) return std::nullopt;
    const int value = NumberValue(text);
    if (value < low || value > high) return std::nullopt;
    return value;
}

// The note of `track` at exactly `tick`, first in track order.
NotePtr NoteAtTick(const CPatternSection& section, int track, std::uint32_t tick) {
    std::vector<NotePtr> list;
    // Only the tick's own beat is collected. With 192 ticks per beat, as the track files them,
    // tick 400 is looked for in beat 2 alone.
    const auto beat = static_cast<std::int32_t>(tick / kTicksPerBeat);
    section.Collect(track, beat, beat, list);
    for (auto& note : list)
        if (note->Time() == tick) return note;
    return nullptr;
}

// Membership is by identity: a copy with the same time and velocity does not count. `note` is
// dereferenced, so every caller here checks it for null first.
bool HoldsNote(const CPatternSection& section, int track, const NotePtr& note) {
    std::vector<NotePtr> list;
    section.Collect(track, note->BeatIndex(), note->BeatIndex(), list);
    return std::find(list.begin(), list.end(), note) != list.end();
}

}  // namespace

PatternDocument::PatternDocument(UserDialogs& dialogs) : dialogs_(dialogs) {}

// ---- The file ---------------------------------------------------------------------------------

void PatternDocument::New() {
    // The open step is dropped, so a gesture cut short by New records nothing against the new
    // pattern.
    stepStart_.reset();
    pattern_.Clear();
    history_.Clear();
    attributes_.length = {1, 1, 1, 1};
    attributes_.name.clear();
    filePath_.clear();
    shown_ = kMainA;
    // The clean point is set before everything is pushed, so listeners read an unmodified document
    // with an empty history.
    MarkClean();
    Push(kPatternChangeAll);
}

bool PatternDocument::Open(const NoteTable& table) {
    // A cancelled dialog gives no path, and the call returns false without touching the document.
    const auto path = dialogs_.ChooseOpenFile(kPatternFileFilter);
    return path && Edit(*path, table);
}

bool PatternDocument::Edit(const std::string& path, const NoteTable& table) {
    // The mark is checked before anything is read, so a wrong file changes nothing.
    if (!HasPatternMagic(path)) {
        dialogs_.ShowMessage(std::string(msg::kIncorrectFormatFile) + FileNameOf(path));
        return false;
    }
    // Read into a fresh model first, so that a file too short for its counts leaves the
    // document as it was.
    CPattern loaded;
    // Starting from the current attributes keeps any field the loader leaves unwritten.
    PatternAttributes attributes = attributes_;
    if (const Status status = LoadPatternIntoModel(path, table, loaded, attributes); !status) {
        dialogs_.ShowMessage(status.message());
        return false;
    }
    // The load succeeded, so from here the document is replaced, and a step opened before is
    // dropped with the old history.
    stepStart_.reset();
    history_.Clear();
    pattern_ = std::move(loaded);
    attributes_ = std::move(attributes);
    filePath_ = path;
    shown_ = kMainA;
    // Showing Main A gives A Fill its length, as the length field's rule does.
    SetLength(kMainA, ShownLength());
    // Marking clean after the partner's length was set keeps that adjustment from counting as a
    // modification.
    MarkClean();
    Push(kPatternChangeAll);
    return true;
}

bool PatternDocument::Save(int tempo) {
    // The pattern's rules are checked before the save dialog, so a pattern that cannot be written
    // never asks for a path.
    if (const Status status = CheckPatternForSave(pattern_, attributes_); !status) {
        dialogs_.ShowMessage(status.message());
        return false;
    }
    const auto path = ChooseSaveFileWithExtension(dialogs_, kPatternFileFilter, kPatternSaveName);
    return path && WriteFile(*path, tempo);
}

bool PatternDocument::WriteFile(const std::string& path, int tempo) {
    // The tempo is written with the file but is not compared by IsModified, so a tempo change
    // alone never marks the pattern modified.
    attributes_.tempo = tempo;
    if (const Status status = SavePattern(pattern_, attributes_, path); !status) {
        dialogs_.ShowMessage(status.message());
        return false;
    }
    filePath_ = path;
    MarkClean();
    // File covers both the path and the clean point that just moved.
    Push(kPatternChangeFile);
    return true;
}

void PatternDocument::MarkClean() {
    history_.MarkClean();
    // The whole attribute set is copied, though IsModified compares only lengths, name and kit.
    cleanAttributes_ = attributes_;
}

bool PatternDocument::IsModified() const {
    // Lengths are compared here as well as through the history because ShowSection sets the
    // partner's length outside any step, which the history never sees. Name and kit edits are
    // never steps at all.
    return !history_.IsClean() || attributes_.length != cleanAttributes_.length ||
           attributes_.name != cleanAttributes_.name || attributes_.kit != cleanAttributes_.kit;
}

bool PatternDocument::MayDropChanges(int tempo) {
    // The shared prompt gets the file's name, or an empty text for a pattern never saved, plus a
    // save action it runs when the user chooses to save.
    return veldo::MayDropChanges(
        dialogs_, IsModified(), filePath_.empty() ? std::string() : FileNameOf(filePath_),
        [this, tempo] {
            // With no file yet, Save checks the pattern and asks for a path.
            if (filePath_.empty()) return Save(tempo);
            // WriteFile makes no checks of its own, so the ones Save makes are repeated before
            // writing to the known path.
            if (const Status status = CheckPatternForSave(pattern_, attributes_); !status) {
                dialogs_.ShowMessage(status.message());
                return false;
            }
            return WriteFile(filePath_, tempo);
        });
}

// ---- Fields -----------------------------------------------------------------------------------

void PatternDocument::ShowSection(int section) {
    // An index outside 0 to kSectionCount - 1 is ignored, and nothing is pushed.
    if (section < 0 || section >= CPattern::kSectionCount) return;
    shown_ = section;
    // A length typed for another section is another step.
    history_.EndMerge();
    // The length field is set to the shown section's length, and its rule gives the partner
    // that length too.
    ApplyLengthText(LengthText());
    // Notes and Lengths go with Section because the views must show the new section's notes and
    // length.
    Push(kPatternChangeSection | kPatternChangeNotes | kPatternChangeLengths);
}

bool PatternDocument::SetLengthText(std::string_view text) {
    // The text is applied inside a step so a length change is recorded. A refused text changes
    // nothing, and CommitStep then records nothing.
    BeginStep();
    const bool taken = ApplyLengthText(text);
    // Merging makes consecutive keystrokes, such as 1 then 16, one Length step. This lasts until
    // EndMerge, which a focus change or a section switch calls.
    CommitStep(msg::kStepLength, true);
    return taken;
}

bool PatternDocument::ApplyLengthText(std::string_view text) {
    // A leading minus is refused outright. An empty text passes AllDigits, because all_of holds on
    // an empty range, and goes on to NumberValue.
    if (!text.empty() && text.front() == '-') return false;
    if (!AllDigits(text)) return false;
    // Any number may be typed (Save refuses what is not 1 to 128), but no more digits than
    // the grid and the player can count with.
    SetLength(shown_, std::min(NumberValue(text), kMaxTypedLength));
    return true;
}

std::string PatternDocument::LengthText() const { return std::to_string(ShownLength()); }

// Precondition: `section` is 0 to 3. The callers pass shown_ or kMainA.
void PatternDocument::SetLength(int section, int beats) {
    auto& length = attributes_.length;
    const auto own = static_cast<std::size_t>(section);
    // The partner comes from XOR with 1, so section 0 pairs with 1 and section 2 with 3.
    const auto partner = static_cast<std::size_t>(PartnerOf(section));
    // When both already hold `beats`, nothing is pushed, so repeated GrowLength calls during a
    // drag stay quiet.
    if (length[own] == beats && length[partner] == beats) return;
    length[own] = beats;
    length[partner] = beats;
    Push(kPatternChangeLengths);
}

void PatternDocument::SetName(std::string name) {
    // An unchanged name pushes nothing.
    if (name == attributes_.name) return;
    attributes_.name = std::move(name);
    Push(kPatternChangeFields);
}

bool PatternDocument::SetKitText(std::string_view text) {
    const auto kit = RangeNumber(text, kMinKit, kMaxKit);
    // A valid kit equal to the current one is still reported as taken, but it pushes nothing.
    if (kit && *kit != attributes_.kit) {
        attributes_.kit = *kit;
        Push(kPatternChangeFields);
    }
    return kit.has_value();
}

// The arrows go through SetKitText so they obey the field's rule and push the same way. At 128,
// KitUp asks for 128 again, which changes nothing.
void PatternDocument::KitUp() { SetKitText(std::to_string(std::min(Kit() + 1, kMaxKit))); }
void PatternDocument::KitDown() { SetKitText(std::to_string(std::max(Kit() - 1, kMinKit))); }

bool PatternDocument::SetChannelText(std::string_view text) {
    const auto channel = RangeNumber(text, 1, kPatternMaxChannel);
    if (channel) SetChannel(*channel);
    return channel.has_value();
}

// SetChannel clamps, so ChannelUp at 16 or ChannelDown at 1 leaves the channel as it is and pushes
// nothing.
void PatternDocument::ChannelUp() { SetChannel(channel_ + 1); }
void PatternDocument::ChannelDown() { SetChannel(channel_ - 1); }

void PatternDocument::SetChannel(int channel) {
    // Values from outside are clamped rather than refused: 0 becomes 1 and 20 becomes 16.
    channel = std::clamp(channel, 1, kPatternMaxChannel);
    if (channel == channel_) return;
    channel_ = channel;
    Push(kPatternChangeFields);
}

// ---- Edits in a step --------------------------------------------------------------------------

NotePtr PatternDocument::AddNote(int row, std::uint32_t time) {
    // NoteCount counts only the shown section's pad notes, so a section already holding 300
    // refuses the note.
    if (!IsPadRow(row) || NoteCount() + 1 > kPatternMaxNotesPerSection) return nullptr;
    // A second note at the very same tick of the row is refused.
    if (NoteAtTick(Section(), row, time)) return nullptr;
    auto note = std::make_shared<CNote>(time, kPaintVelocity);
    // The note is filed under the beat taken from the note itself, so Remove and HoldsNote later
    // look under the same key.
    Shown().Add(row, note->BeatIndex(), note);
    Push(kPatternChangeNotes);
    // The length grows after the notes are pushed, and SetLength pushes its own bit only when a
    // length changed.
    GrowLength();
    return note;
}

bool PatternDocument::EraseNote(int row, const NotePtr& note) {
    // The HoldsNote check keeps a note of another row or section from being removed through this
    // row.
    if (!note || !IsPadRow(row) || !HoldsNote(Section(), row, note)) return false;
    Shown().Remove(row, note);
    Push(kPatternChangeNotes);
    return true;
}

void PatternDocument::MoveNote(int row, const NotePtr& note, std::uint32_t time) {
    // A move to the note's own time pushes nothing.
    if (!note || !IsPadRow(row) || note->Time() == time || !HoldsNote(Section(), row, note)) return;
    // Remove must run before SetTime, because Remove looks under the note's current beat. Moving
    // tick 100 to 300 takes the note out of beat 0 and files it under beat 1.
    if (time / kTicksPerBeat != note->Time() / kTicksPerBeat) {
        // A track files notes by beat: take the note out under its old beat first.
        Shown().Remove(row, note);
        note->SetTime(time);
        Shown().Add(row, note->BeatIndex(), note);
    } else {
        // Within one beat the filing key stays right, so only the time changes and the note keeps
        // its place among notes of the same beat.
        note->SetTime(time);
    }
    Push(kPatternChangeNotes);
    GrowLength();
}

int PatternDocument::NeededLength() const {
    // LastBeat is -1 on an empty track, which gives 0 there. A last note in beat 5 needs 6 beats.
    int need = 0;
    for (int t = 0; t < CPatternSection::kPadTrackCount; ++t)
        need = std::max(need, Section().LastBeat(t) + 1);
    return need;
}

// max keeps the current length when the notes need fewer beats, so the length never shrinks here.
void PatternDocument::GrowLength() { SetLength(shown_, std::max(ShownLength(), NeededLength())); }

void PatternDocument::GrowLengthStep() {
    // Returning before BeginStep avoids copying the whole pattern when no growth is needed.
    if (NeededLength() <= ShownLength()) return;
    BeginStep();
    GrowLength();
    EndStep(msg::kStepGrowLength);
}

bool PatternDocument::HoldsShownNote(int row, const NotePtr& note) const {
    return note && IsPadRow(row) && HoldsNote(Section(), row, note);
}

// ---- Row and section commands -----------------------------------------------------------------

bool PatternDocument::PasteRow(int fromSection, int fromRow, int toRow) {
    // The source is read as it is now; copying its values first lets a row paste onto itself.
    struct Value {
        std::uint32_t time;
        std::uint8_t velocity;
    };
    // Values are copied before any write, so pasting a row onto itself reads the original notes,
    // not the ones being added.
    std::vector<Value> values;
    for (const auto& [beat, note] : pattern_.Section(fromSection).Track(fromRow)->Notes())
        values.push_back({note->Time(), note->Velocity()});
    // complete stays true unless the note limit stops the loop. Notes pasted before the stop stay
    // in the section.
    bool complete = true;
    for (const Value& value : values) {
        auto note = std::make_shared<CNote>(value.time, value.velocity);
        // Replacing the note at the same tick leaves the count unchanged, so the 300 limit is
        // checked only for a note that adds to it.
        if (NotePtr old = NoteAtTick(Section(), toRow, value.time)) {
            Shown().Remove(toRow, old);
        } else if (NoteCount() + 1 > kPatternMaxNotesPerSection) {
            complete = false;
            break;
        }
        // The beat is read before `note` is moved into Add.
        const std::int32_t beat = note->BeatIndex();
        Shown().Add(toRow, beat, std::move(note));
    }
    // This is pushed even when the source row was empty.
    Push(kPatternChangeNotes);
    return complete;
}

void PatternDocument::PasteLine(int fromSection, int fromRow, int toRow) {
    // Both rows must be pad rows, or nothing happens, not even an empty step.
    if (!IsPadRow(fromRow) || !IsPadRow(toRow)) return;
    BeginStep();
    const bool complete = PasteRow(fromSection, fromRow, toRow);
    EndStep(msg::kStepPasteLine);
    // The warning comes after EndStep, so the partial paste is already recorded as one step when
    // it shows.
    if (!complete) ShowNoteLimit();
}

void PatternDocument::PasteAll(int fromSection) {
    BeginStep();
    bool complete = true;
    // The loop stops at the first row the limit cut short, and the rows after it are not pasted.
    for (int row = 0; row < PatternGrid::kRowCount && complete; ++row)
        complete = PasteRow(fromSection, row, row);
    EndStep(msg::kStepPasteAll);
    if (!complete) ShowNoteLimit();
}

void PatternDocument::ClearLine(int row) {
    if (!IsPadRow(row)) return;
    BeginStep();
    // ClearTrack empties the row in one call. EndStep records nothing if the row was already
    // empty.
    Shown().ClearTrack(row);
    Push(kPatternChangeNotes);
    EndStep(msg::kStepClearLine);
}

void PatternDocument::ClearAll() {
    BeginStep();
    for (int row = 0; row < PatternGrid::kRowCount; ++row) Shown().ClearTrack(row);
    Push(kPatternChangeNotes);
    EndStep(msg::kStepClearAll);
}

bool PatternDocument::ReplaceShownSection(const SectionNotes& notes) {
    // The section's rules are checked before a step opens, so a refused section leaves neither a
    // change nor a step.
    if (const Status status = CheckSectionNotes(shown_, notes); !status) {
        dialogs_.ShowMessage(status.message());
        return false;
    }
    BeginStep();
    // PutSectionNotes writes into both pattern_ and attributes_, lengths included, and the step's
    // before-state covers both.
    PutSectionNotes(shown_, notes, pattern_, attributes_);
    // Replaced tells holders of notes from before that those notes are gone.
    Push(kPatternChangeNotes | kPatternChangeLengths | kPatternChangeReplaced);
    EndStep(msg::kStepImportMidi);
    return true;
}

void PatternDocument::ShowNoteLimit() {
    dialogs_.ShowMessage(msg::kPtnNoteLimit, MessageKind::Warning, msg::kPtnNoteLimitCaption);
}

NoteProperty PatternDocument::PropertyOf(const NotePtr& note) {
    // Without a note, the default NoteProperty is returned: disabled, with both fields 0.
    if (!note) return {};
    // The tick is the position within the note's beat, which is the value the dialog edits.
    return {true, note->Velocity(), static_cast<int>(note->TickInBeat())};
}

bool PatternDocument::HoldsPadNote(const NotePtr& note) const {
    // Every section is searched, not just the shown one, because the modeless dialog's note may
    // belong to a section shown earlier.
    for (int section = 0; section < CPattern::kSectionCount; ++section)
        for (int row = 0; row < PatternGrid::kRowCount; ++row)
            if (HoldsNote(pattern_.Section(section), row, note)) return true;
    return false;
}

bool PatternDocument::ApplyNoteProperty(const NotePtr& note, int velocity, int tick) {
    if (!note) return false;
    // The dialog stays open while the user edits on: the selection may have moved (the note
    // still takes the values), or the note may have gone (erased, cleared, or replaced by a
    // copy through undo), which is said rather than silently ignored.
    if (!HoldsPadNote(note)) {
        dialogs_.ShowMessage(msg::kNotePropertyNoteGone, MessageKind::Warning);
        return false;
    }
    BeginStep();
    // Velocity is cut to 0 to 127, so 200 becomes 127 and -5 becomes 0.
    note->SetVelocity(static_cast<std::uint8_t>(std::clamp(velocity, 0, kMaxNoteVelocity)));
    const auto inBeat = static_cast<std::uint32_t>(std::clamp(tick, 0, kMaxNoteTick));
    // The beat part of the time is kept and only the tick within it is replaced. Time 400 with
    // tick 10 gives 400 / 192 * 192 + 10 = 394, still in beat 2, so the note needs no refiling.
    note->SetTime(note->Time() / kTicksPerBeat * kTicksPerBeat + inBeat);
    Push(kPatternChangeNotes);
    EndStep(msg::kStepNoteProperty);
    return true;
}

// ---- Steps, undo and redo ---------------------------------------------------------------------

void PatternDocument::BeginStep() {
    // The before-state is a full copy of the pattern with the lengths and the shown section. A
    // second BeginStep without a commit overwrites it.
    stepStart_ = PatternState{CopyPattern(pattern_), attributes_.length, shown_};
}

void PatternDocument::EndStep(std::string_view name) { CommitStep(name, false); }

void PatternDocument::CommitStep(std::string_view name, bool merge) {
    // A commit without an open step records nothing.
    if (!stepStart_) return;
    // The snapshot is taken out and cleared before comparing, so the step is closed even when
    // nothing is recorded.
    PatternState before = std::move(*stepStart_);
    stepStart_.reset();
    // Name, kit and channel are not part of a step; only notes and lengths decide whether a step
    // exists.
    if (before.length == attributes_.length && SameNotes(before.pattern, pattern_)) return;
    history_.Record(std::string(name), std::move(before),
                    PatternState{CopyPattern(pattern_), attributes_.length, shown_}, merge);
    // File is pushed with History because a new step moves the document relative to its clean
    // point.
    Push(kPatternChangeHistory | kPatternChangeFile);
}

void PatternDocument::Restore(const PatternState& state) {
    // A step left open (a gesture the undo cut short) is dropped with what it did.
    stepStart_.reset();
    // The history keeps its own copy and the document gets a fresh one, so later edits never alter
    // a recorded state. Notes held from before the restore are therefore no longer in the pattern.
    pattern_ = CopyPattern(state.pattern);
    attributes_.length = state.length;
    // The shown section comes back as it was when the state was recorded, so an undo may switch
    // sections.
    shown_ = state.shown;
    Push(kPatternChangeAll);
}

void PatternDocument::Undo() {
    // history_.Undo returns null when there is nothing to undo, and then nothing is pushed.
    if (const PatternState* state = history_.Undo()) Restore(*state);
}

void PatternDocument::Redo() {
    if (const PatternState* state = history_.Redo()) Restore(*state);
}

std::string PatternDocument::UndoText() const {
    std::string text(msg::kUndo);
    return history_.CanUndo() ? text + " " + history_.UndoName() : text;
}

std::string PatternDocument::RedoText() const {
    std::string text(msg::kRedo);
    return history_.CanRedo() ? text + " " + history_.RedoName() : text;
}

}  // namespace veldo
