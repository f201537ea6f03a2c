/*
 * Drives pattern editing from the mouse and the page's buttons, holding the pattern, its
 * attributes, the grid's scroll and zoom, the selection and the undo history in one object. A
 * press chooses a gesture mode (ruler, erase, move or paint) and opens an edit snapshot. Move
 * continues that mode, and Release closes it as a named step through CommitEdit, which records
 * only when notes or lengths changed. The selected note carries its own selected flag, and
 * erasing, pasting, clearing, switching sections and restoring drop the selection where the note
 * may have gone. CopyLine and CopyAll only remember a source, and the pastes read its notes as
 * they are at paste time.
 */
#include "pattern/PatternEditor.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

#include "common/FileIo.h"
#include "common/Messages.h"
#include "common/Text.h"
#include "pattern/PatternFile.h"
#include "pattern/PatternLoad.h"

namespace veldo {

namespace {

// Main A pairs with A Fill, Main B with B Fill.
int PartnerOf(int section) { return section ^ 1; }

// A row from YToRow is checked against this range before any note is touched.
bool IsPadRow(int row) { return row >= 0 && row < PatternGrid::kRowCount; }

bool AllDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A field that takes a number from `low` to `high`: digits only, in range.
std::optional<int> RangeNumber(std::string_view text, int low, int high) {
    // The kit and channel fields use this. Unlike the length field, an empty text is refused.
    if (text.empty() || !AllDigits(text)) return std::nullopt;
    const int value = NumberValue(text);
    if (value < low || value > high) return std::nullopt;
    return value;
}

// The note of `track` at exactly `tick`, first in track order.
NotePtr NoteAtTick(const CPatternSection& section, int track, std::uint32_t tick) {
    std::vector<NotePtr> list;
    // Only the tick's own beat is searched, since the track files any note at that tick there.
    const auto beat = static_cast<std::int32_t>(tick / kTicksPerBeat);
    section.Collect(track, beat, beat, list);
    for (auto& note : list)
        if (note->Time() == tick) return note;
    return nullptr;
}

// Membership is by identity, so a copy of the note does not count. `note` must not be null.
bool HoldsNote(const CPatternSection& section, int track, const NotePtr& note) {
    std::vector<NotePtr> list;
    section.Collect(track, note->BeatIndex(), note->BeatIndex(), list);
    return std::find(list.begin(), list.end(), note) != list.end();
}

}  // namespace

PatternEditor::PatternEditor(UserDialogs& dialogs) : dialogs_(dialogs) {}

// ---- Buttons ----------------------------------------------------------------------------------

void PatternEditor::New() {
    // Ending the mode and dropping editStart_ abandons any running gesture without recording it.
    mode_ = Mode::None;
    editStart_.reset();
    pattern_.Clear();
    history_.Clear();
    // Deselecting clears the old note's selected flag before the pattern is emptied.
    Select(nullptr, -1);
    attributes_.length = {1, 1, 1, 1};
    attributes_.name.clear();
    filePath_.clear();
    // ShowSection applies the length field's rule and drops the selection. MarkClean after it
    // makes this reset the clean state.
    ShowSection(kMainA);
    MarkClean();
}

bool PatternEditor::Open(const NoteTable& table) {
    const auto path = dialogs_.ChooseOpenFile(kPatternFileFilter);
    return path && Edit(*path, table);
}

bool PatternEditor::Edit(const std::string& path, const NoteTable& table) {
    // A file without the mark is refused before anything is read.
    if (!HasPatternMagic(path)) {
        dialogs_.ShowMessage(std::string(msg::kIncorrectFormatFile) + FileNameOf(path));
        return false;
    }
    // Read into a fresh model first, so that a file too short for its counts leaves the
    // editor as it was.
    CPattern loaded;
    // Starting from the current attributes keeps any field the loader leaves unwritten.
    PatternAttributes attributes = attributes_;
    if (const Status status = LoadPatternIntoModel(path, table, loaded, attributes); !status) {
        dialogs_.ShowMessage(status.message());
        return false;
    }
    // New clears the history, selection and mode. Its resets of the name and lengths are then
    // overwritten by the loaded attributes.
    New();
    pattern_ = std::move(loaded);
    attributes_ = std::move(attributes);
    filePath_ = path;
    // Showing Main A again gives A Fill Main A's loaded length, and the MarkClean after it counts
    // that as part of the loaded state.
    ShowSection(kMainA);
    MarkClean();
    return true;
}

bool PatternEditor::Save(int tempo) {
    // This is checked before the dialog, so a pattern that cannot be written never asks for a
    // path.
    if (const Status status = CheckPatternForSave(pattern_, attributes_); !status) {
        dialogs_.ShowMessage(status.message());
        return false;
    }
    const auto path = ChooseSaveFileWithExtension(dialogs_, kPatternFileFilter, kPatternSaveName);
    return path && WriteFile(*path, tempo);
}

bool PatternEditor::WriteFile(const std::string& path, int tempo) {
    // The tempo goes into the file but not into IsModified's comparison.
    attributes_.tempo = tempo;
    if (const Status status = SavePattern(pattern_, attributes_, path); !status) {
        dialogs_.ShowMessage(status.message());
        return false;
    }
    filePath_ = path;
    MarkClean();
    return true;
}

void PatternEditor::MarkClean() {
    history_.MarkClean();
    // The full attribute set is copied, but only lengths, name and kit are compared later.
    cleanAttributes_ = attributes_;
}

bool PatternEditor::IsModified() const {
    // Lengths are compared directly as well, since ShowSection changes a partner's length outside
    // any recorded edit. Name and kit edits never enter the history.
    return !history_.IsClean() || attributes_.length != cleanAttributes_.length ||
           attributes_.name != cleanAttributes_.name || attributes_.kit != cleanAttributes_.kit;
}

bool PatternEditor::MayDropChanges(int tempo) {
    // The shared prompt gets the file name, or an empty text when the pattern was never saved,
    // plus a save action to run if the user chooses to save.
    return veldo::MayDropChanges(
        dialogs_, IsModified(), filePath_.empty() ? std::string() : FileNameOf(filePath_),
        [this, tempo] {
            if (filePath_.empty()) return Save(tempo);
            // WriteFile makes no checks, so Save's checks are repeated before writing to the known
            // path.
            if (const Status status = CheckPatternForSave(pattern_, attributes_); !status) {
                dialogs_.ShowMessage(status.message());
                return false;
            }
            return WriteFile(filePath_, tempo);
        });
}

bool PatternEditor::ReplaceShownSection(const SectionNotes& notes) {
    // A section the rules refuse is reported before any state changes.
    if (const Status status = CheckSectionNotes(shown_, notes); !status) {
        dialogs_.ShowMessage(status.message());
        return false;
    }
    // A running gesture ends without a step of its own, and BeginEdit then takes the snapshot
    // afresh from the current notes.
    mode_ = Mode::None;
    BeginEdit();
    // The old notes are about to be replaced, so the selection is dropped first.
    Select(nullptr, -1);
    PutSectionNotes(shown_, notes, pattern_, attributes_);
    Touch();
    CommitEdit(msg::kStepImportMidi);
    return true;
}

// ---- Fields -----------------------------------------------------------------------------------

void PatternEditor::ShowSection(int section) {
    // An index outside 0 to kSectionCount - 1 is ignored.
    if (section < 0 || section >= CPattern::kSectionCount) return;
    shown_ = section;
    // The selection belongs to the section being left, so it is dropped.
    Select(nullptr, -1);
    // A length typed for another section is another step.
    history_.EndMerge();
    // The length field is set to the shown section's length, and its rule gives the partner
    // that length too.
    ApplyLengthText(LengthText());
    Touch();
}

bool PatternEditor::SetLengthText(std::string_view text) {
    BeginEdit();
    const bool taken = ApplyLengthText(text);
    // This merges with the previous Length step until EndMerge, so typing 1 then 16 is one step. A
    // refused text changes nothing, so nothing is recorded.
    CommitEdit(msg::kStepLength, true);
    return taken;
}

bool PatternEditor::ApplyLengthText(std::string_view text) {
    // A leading minus is refused. An empty text passes AllDigits, because all_of holds on an empty
    // range.
    if (!text.empty() && text.front() == '-') return false;
    if (!AllDigits(text)) return false;
    // Any number may be typed (Save refuses what is not 1 to 128), but no more digits than
    // the grid and the player can count with.
    SetLength(shown_, std::min(NumberValue(text), kMaxTypedLength));
    return true;
}

std::string PatternEditor::LengthText() const {
    return std::to_string(attributes_.length[static_cast<std::size_t>(shown_)]);
}

// The section and its XOR-1 partner (0 with 1, 2 with 3) get the same length. Touch is called even
// when both already held it.
void PatternEditor::SetLength(int section, int beats) {
    attributes_.length[static_cast<std::size_t>(section)] = beats;
    attributes_.length[static_cast<std::size_t>(PartnerOf(section))] = beats;
    Touch();
}

// A valid kit is stored with no further notice. Out-of-range or non-digit text returns false and
// keeps the kit.
bool PatternEditor::SetKitText(std::string_view text) {
    const auto kit = RangeNumber(text, kMinKit, kMaxKit);
    if (kit) attributes_.kit = *kit;
    return kit.has_value();
}

// The arrows clamp at the ends, so KitUp at 128 stays at 128 and KitDown at 1 stays at 1.
void PatternEditor::KitUp() { attributes_.kit = std::min(attributes_.kit + 1, kMaxKit); }
void PatternEditor::KitDown() { attributes_.kit = std::max(attributes_.kit - 1, kMinKit); }

bool PatternEditor::SetChannelText(std::string_view text) {
    const auto channel = RangeNumber(text, 1, kPatternMaxChannel);
    if (channel) channel_ = *channel;
    return channel.has_value();
}

// The arrows clamp at 1 and 16 rather than refusing.
void PatternEditor::ChannelUp() { channel_ = std::min(channel_ + 1, kPatternMaxChannel); }
void PatternEditor::ChannelDown() { channel_ = std::max(channel_ - 1, 1); }
void PatternEditor::SetChannel(int channel) {
    // A channel set from outside is clamped: 0 gives 1 and 20 gives 16.
    channel_ = std::clamp(channel, 1, kPatternMaxChannel);
}

// ---- Mouse ------------------------------------------------------------------------------------

GestureOutcome PatternEditor::Press(MouseButton button, int x, int y, bool shift) {
    (void)shift;
    GestureOutcome out;
    // A press during a gesture, with another button already down, does nothing, so the running
    // gesture's snapshot is not replaced.
    if (mode_ != Mode::None) return out;  // one gesture at a time
    if (PatternGrid::InRuler(y)) {
        // Only the left button seeks in the ruler.
        if (button != MouseButton::Left) return out;
        mode_ = Mode::Ruler;
        // A pointer left of the time origin gives a negative tick, which is clamped to 0 before
        // the unsigned cast.
        out.seekTick = static_cast<std::uint32_t>(std::max<std::int64_t>(0, grid_.XToTick(x)));
        return out;
    }
    if (PatternGrid::InNames(x, y)) {
        const int row = grid_.YToRow(y);
        if (!IsPadRow(row)) return out;
        // The highlighted row is the one CopyLine, PasteLine and ClearLine act on.
        highlightedRow_ = row;
        Touch();
        // The left button auditions the row from the names column; any other button asks for the
        // context menu.
        if (button == MouseButton::Left) {
            out.auditionRow = row;
            out.audition = AuditionSource::Names;
        } else {
            out.contextMenu = true;
        }
        return out;
    }
    // Outside the ruler, the names column and the grid, a press does nothing.
    if (!PatternGrid::InGrid(x, y)) return out;

    if (tool_ == PatternTool::Zoom) {
        // The left button zooms in by kZoomStep and any other button zooms out, clamped to the
        // beat-width limits. The zoom tool never edits notes.
        const int step =
            button == MouseButton::Left ? PatternGrid::kZoomStep : -PatternGrid::kZoomStep;
        grid_.beatWidth = std::clamp(grid_.beatWidth + step, PatternGrid::kMinBeatWidth,
                                     PatternGrid::kMaxBeatWidth);
        Touch();
        return out;
    }

    const int row = grid_.YToRow(y);
    // The snapshot is taken before erase, move or paint alters anything, so Release can record the
    // whole gesture as one step.
    BeginEdit();
    if (button == MouseButton::Right) {
        // Erase mode remembers the pressed row, and a plain drag stays on it.
        mode_ = Mode::Erase;
        dragRow_ = row;
        EraseAt(row, x, y, false);
        return out;
    }
    // A press on an existing note starts a move of that note rather than painting a new one.
    if (NotePtr note = NoteAt(row, x, y, false)) {
        mode_ = Mode::MoveNote;
        // lastX_ is the x from which the next Move measures its tick delta.
        lastX_ = x;
        Select(std::move(note), row);
        out.auditionRow = row;
        GrowLength();
        return out;
    }
    mode_ = Mode::Paint;
    // A press outside the pad rows still enters paint mode but with dragRow_ at -1, so the drag
    // adds nothing and the release records nothing.
    dragRow_ = IsPadRow(row) ? row : -1;
    lastX_ = x;
    // The row is auditioned only when a note was actually added.
    if (dragRow_ >= 0 && AddNoteAt(dragRow_, x)) out.auditionRow = dragRow_;
    return out;
}

GestureOutcome PatternEditor::Move(int x, int y, bool shift) {
    GestureOutcome out;
    switch (mode_) {
        case Mode::Paint:
            // A note is painted only once the pointer is more than kPaintSpacing pixels from
            // lastX_, which AddNoteAt moves to the last note's x. A drag therefore lays down
            // spaced notes rather than one per pixel.
            if (dragRow_ >= 0 && std::abs(x - lastX_) > kPaintSpacing && AddNoteAt(dragRow_, x))
                out.auditionRow = dragRow_;
            break;
        case Mode::Erase:
            // With shift, the eraser follows the pointer's row and needs the exact note square.
            // Without shift, it stays on the pressed row and ignores height, so a sweep that
            // drifts up or down still erases along that row.
            if (shift)
                EraseAt(grid_.YToRow(y), x, y, false);
            else
                EraseAt(dragRow_, x, y, true);
            break;
        case Mode::MoveNote:
            // GrowLength after each move keeps the length covering the note as it is dragged
            // later.
            MoveSelected(x);
            GrowLength();
            break;
        case Mode::Ruler:
            // Seeking continues while the left button stays down over the ruler.
            out.seekTick = static_cast<std::uint32_t>(std::max<std::int64_t>(0, grid_.XToTick(x)));
            break;
        case Mode::None:
            // Hovering over a note grows the length as a move does, as a step of its own.
            if (tool_ == PatternTool::Paint && PatternGrid::InGrid(x, y) &&
                NoteAt(grid_.YToRow(y), x, y, false)) {
                // Only a hover that needs more beats opens an edit, so most hovers copy nothing.
                if (NeededLength() > attributes_.length[static_cast<std::size_t>(shown_)]) {
                    BeginEdit();
                    GrowLength();
                    CommitEdit(msg::kStepGrowLength);
                }
            }
            break;
    }
    return out;
}

GestureOutcome PatternEditor::Release(MouseButton button, int x, int y) {
    (void)x;
    (void)y;
    GestureOutcome out;
    const Mode mode = mode_;
    // Only the button that started the mode ends it: left for paint, move and ruler, right for
    // erase. Any other release is ignored and the gesture goes on.
    const bool ends = (button == MouseButton::Left &&
                       (mode == Mode::Paint || mode == Mode::MoveNote || mode == Mode::Ruler)) ||
                      (button == MouseButton::Right && mode == Mode::Erase);
    if (!ends) return out;
    mode_ = Mode::None;
    dragRow_ = -1;
    // Each edit mode commits under its own step name. The ruler changes no notes and commits
    // nothing.
    if (mode == Mode::Paint) CommitEdit(msg::kStepPaint);
    if (mode == Mode::MoveNote) CommitEdit(msg::kStepMove);
    if (mode == Mode::Erase) CommitEdit(msg::kStepErase);
    // The limit warning follows a paint or move that left the section at 300 notes or more, after
    // the step is recorded.
    if ((mode == Mode::Paint || mode == Mode::MoveNote) &&
        NoteCount() >= kPatternMaxNotesPerSection)
        ShowNoteLimit();
    return out;
}

GestureOutcome PatternEditor::DoubleClick(int x, int y) {
    GestureOutcome out;
    // A double click is ignored during a gesture, as a press is.
    if (mode_ != Mode::None) return out;
    if (PatternGrid::InNames(x, y)) {
        const int row = grid_.YToRow(y);
        if (IsPadRow(row)) {
            out.auditionRow = row;
            out.audition = AuditionSource::Names;
        }
        return out;
    }
    if (tool_ == PatternTool::Paint && PatternGrid::InGrid(x, y)) {
        const int row = grid_.YToRow(y);
        // A double click on a note with the paint tool selects it and asks the page to open the
        // Note Property dialog.
        if (NotePtr note = NoteAt(row, x, y, false)) {
            Select(std::move(note), row);
            out.noteProperty = true;
            return out;
        }
    }
    // The second press of a double click anywhere else is a press like the first.
    return Press(MouseButton::Left, x, y, false);
}

void PatternEditor::Wheel(int notches, int x, int y, bool ctrl) {
    (void)y;
    // Zero notches change nothing and skip Touch.
    if (notches == 0) return;
    if (ctrl) {
        // With ctrl, each notch zooms by one kZoomStep, clamped to the beat-width limits.
        grid_.beatWidth = std::clamp(grid_.beatWidth + notches * PatternGrid::kZoomStep,
                                     PatternGrid::kMinBeatWidth, PatternGrid::kMaxBeatWidth);
    } else if (x > PatternGrid::kTimeLeft) {
        // Over the time area each notch scrolls one beat, and a positive count moves toward beat
        // 0.
        SetScrollBeat(grid_.scrollBeat - notches);
    } else if (x < PatternGrid::kNameColumnWidth) {
        // Over the names column each notch scrolls one row.
        SetFirstRow(grid_.firstRow - notches);
    } else {
        // Between the two areas the wheel does nothing.
        return;
    }
    Touch();
}

NotePtr PatternEditor::NoteAt(int row, int x, int y, bool anyHeight) const {
    if (!IsPadRow(row)) return nullptr;
    // Only the notes filed under the beat at x are tested.
    const int beat = grid_.XToBeat(x);
    std::vector<NotePtr> list;
    Section().Collect(row, beat, beat, list);
    const int top = grid_.RowTop(row);
    // Hit testing uses a kNoteSize square from each note's x and the row top. anyHeight lets the y
    // test pass, as an erase sweep needs, and the first hit in track order wins.
    for (auto& note : list) {
        const int left = grid_.TickToX(note->Time());
        const bool inX = x >= left && x < left + PatternGrid::kNoteSize;
        const bool inY = anyHeight || (y >= top && y < top + PatternGrid::kNoteSize);
        if (inX && inY) return note;
    }
    return nullptr;
}

bool PatternEditor::AddNoteAt(int row, int x) {
    // XToTick gives a signed 64-bit tick, which is checked for negative before the cast to
    // unsigned.
    const std::int64_t tick = grid_.XToTick(x);
    // A drag that leaves the grid to the left points before the section's start.
    if (tick < 0 || !IsPadRow(row)) return false;
    // The 300-note limit counts only the shown section's pad notes.
    if (NoteCount() + 1 > kPatternMaxNotesPerSection) return false;
    const auto time = static_cast<std::uint32_t>(tick);
    // A note already at that exact tick blocks another.
    if (NoteAtTick(Section(), row, time)) return false;
    auto note = std::make_shared<CNote>(time, kPaintVelocity);
    Shown().Add(row, note->BeatIndex(), note);
    // The new note becomes the selection, so SelectedNoteProperty reports it.
    Select(std::move(note), row);
    // lastX_ snaps to the note's own x rather than the pointer's, so the next painted note is
    // spaced from this one.
    lastX_ = grid_.TickToX(time);
    GrowLength();
    Touch();
    return true;
}

void PatternEditor::EraseAt(int row, int x, int y, bool anyHeight) {
    const NotePtr note = NoteAt(row, x, y, anyHeight);
    if (!note) return;
    Shown().Remove(row, note);
    // An erased note that was selected is deselected, so the selection does not keep it.
    if (note == selected_) Select(nullptr, -1);
    GrowLength();
    Touch();
}

void PatternEditor::MoveSelected(int x) {
    if (!selected_) return;
    // The move is relative: the tick difference between this x and the last one is added, so a
    // note grabbed away from its left edge keeps that offset from the pointer.
    const std::int64_t delta = grid_.XToTick(x) - grid_.XToTick(lastX_);
    lastX_ = x;
    if (delta == 0) return;
    const auto time = static_cast<std::uint32_t>(
        std::max<std::int64_t>(0, static_cast<std::int64_t>(selected_->Time()) + delta));
    // Remove searches under the note's current beat, so it must run before SetTime moves the note
    // to another beat.
    if (time / kTicksPerBeat != selected_->Time() / kTicksPerBeat) {
        // A track files notes by beat: take the note out under its old beat first.
        Shown().Remove(selectedRow_, selected_);
        selected_->SetTime(time);
        Shown().Add(selectedRow_, selected_->BeatIndex(), selected_);
    } else {
        selected_->SetTime(time);
    }
    Touch();
}

void PatternEditor::Select(NotePtr note, int row) {
    // The selected flag lives on the note, so the old note's flag is cleared before the pointer
    // changes.
    if (selected_) selected_->SetSelected(false);
    selected_ = std::move(note);
    // A null note leaves no selected row, shown as -1.
    selectedRow_ = selected_ ? row : -1;
    if (selected_) selected_->SetSelected(true);
}

int PatternEditor::NeededLength() const {
    // The result is 0 for an empty section, since LastBeat is -1 there. A last note in beat 7
    // needs 8 beats.
    int need = 0;
    for (int t = 0; t < CPatternSection::kPadTrackCount; ++t)
        need = std::max(need, Section().LastBeat(t) + 1);
    return need;
}

void PatternEditor::GrowLength() {
    const int length = attributes_.length[static_cast<std::size_t>(shown_)];
    // The length never shrinks: it takes the larger of the current and needed lengths, applied to
    // the partner too.
    SetLength(shown_, std::max(length, NeededLength()));
}

// ---- Line and all commands --------------------------------------------------------------------

void PatternEditor::CopyLine() {
    // Only the source section and row are stored, so a paste reads those notes as they are at
    // paste time, including any edits since.
    lineSection_ = shown_;
    lineRow_ = highlightedRow_;
}

void PatternEditor::CopyAll() { allSection_ = shown_; }

bool PatternEditor::PasteRow(int fromSection, int fromRow, int toRow) {
    // The source is read as it is now; copying its values first lets a row paste onto itself.
    struct Value {
        std::uint32_t time;
        std::uint8_t velocity;
    };
    std::vector<Value> values;
    // Values are copied first, so a row pasted onto itself reads only its original notes.
    for (const auto& [beat, note] : pattern_.Section(fromSection).Track(fromRow)->Notes())
        values.push_back({note->Time(), note->Velocity()});
    for (const Value& value : values) {
        auto note = std::make_shared<CNote>(value.time, value.velocity);
        // A note at the same tick is replaced, which leaves the count unchanged, so only a new
        // note checks the limit.
        if (NotePtr old = NoteAtTick(Section(), toRow, value.time)) {
            Shown().Remove(toRow, old);
            // A replaced note that was selected is deselected.
            if (old == selected_) Select(nullptr, -1);
        } else if (NoteCount() + 1 > kPatternMaxNotesPerSection) {
            // Notes pasted so far stay; Touch shows them before false reports the limit.
            Touch();
            return false;
        }
        const std::int32_t beat = note->BeatIndex();
        Shown().Add(toRow, beat, std::move(note));
    }
    Touch();
    return true;
}

void PatternEditor::PasteLine() {
    BeginEdit();
    // Pastes the remembered row into the highlighted row as one step.
    const bool complete = PasteRow(lineSection_, lineRow_, highlightedRow_);
    CommitEdit(msg::kStepPasteLine);
    if (!complete) ShowNoteLimit();
}

void PatternEditor::PasteAll() {
    BeginEdit();
    bool complete = true;
    // The loop stops at the first row cut short by the limit.
    for (int row = 0; row < PatternGrid::kRowCount && complete; ++row)
        complete = PasteRow(allSection_, row, row);
    CommitEdit(msg::kStepPasteAll);
    if (!complete) ShowNoteLimit();
}

void PatternEditor::ClearLine() {
    BeginEdit();
    Shown().ClearTrack(highlightedRow_);
    // The selection goes only if it was on the cleared row.
    if (selectedRow_ == highlightedRow_) Select(nullptr, -1);
    Touch();
    CommitEdit(msg::kStepClearLine);
}

void PatternEditor::ClearAll() {
    BeginEdit();
    for (int row = 0; row < PatternGrid::kRowCount; ++row) Shown().ClearTrack(row);
    Select(nullptr, -1);
    Touch();
    CommitEdit(msg::kStepClearAll);
}

void PatternEditor::ShowNoteLimit() {
    dialogs_.ShowMessage(msg::kPtnNoteLimit, MessageKind::Warning, msg::kPtnNoteLimitCaption);
}

// ---- Note Property ----------------------------------------------------------------------------

NoteProperty PatternEditor::SelectedNoteProperty() const {
    // Without a selection the dialog gets the default: disabled, with both fields 0.
    if (!selected_) return {};
    return {true, selected_->Velocity(), static_cast<int>(selected_->TickInBeat())};
}

bool PatternEditor::HoldsPadNote(const NotePtr& note) const {
    // All sections are searched, because the dialog's note may lie in a section no longer shown.
    for (int section = 0; section < CPattern::kSectionCount; ++section)
        for (int row = 0; row < PatternGrid::kRowCount; ++row)
            if (HoldsNote(pattern_.Section(section), row, note)) return true;
    return false;
}

bool PatternEditor::ApplyNoteProperty(const NotePtr& note, int velocity, int tick) {
    if (!note) return false;
    // The dialog stays open while the user edits on: the selection may have moved (the note
    // still takes the values), or the note may have gone (erased, cleared, or replaced by a
    // copy through undo), which is said rather than silently ignored.
    if (!HoldsPadNote(note)) {
        dialogs_.ShowMessage(msg::kNotePropertyNoteGone, MessageKind::Warning);
        return false;
    }
    BeginEdit();
    // Velocity is cut to 0 to 127.
    note->SetVelocity(static_cast<std::uint8_t>(std::clamp(velocity, 0, kMaxNoteVelocity)));
    const auto inBeat = static_cast<std::uint32_t>(std::clamp(tick, 0, kMaxNoteTick));
    // Only the tick within the beat changes. Time 400 with tick 10 gives 384 + 10 = 394 at 192
    // ticks per beat, still filed under beat 2, so no refiling is needed.
    note->SetTime(note->Time() / kTicksPerBeat * kTicksPerBeat + inBeat);
    Touch();
    CommitEdit(msg::kStepNoteProperty);
    return true;
}

// ---- Undo and redo ----------------------------------------------------------------------------

void PatternEditor::BeginEdit() {
    // A full copy of the pattern with the lengths and shown section. A second BeginEdit before a
    // commit replaces it.
    editStart_ = PatternState{CopyPattern(pattern_), attributes_.length, shown_};
}

void PatternEditor::CommitEdit(std::string_view name, bool merge) {
    // With no open snapshot there is nothing to record.
    if (!editStart_) return;
    PatternState before = std::move(*editStart_);
    editStart_.reset();
    // Only notes and lengths make a step; name, kit and channel never do.
    if (before.length == attributes_.length && SameNotes(before.pattern, pattern_)) return;
    history_.Record(std::string(name), std::move(before),
                    PatternState{CopyPattern(pattern_), attributes_.length, shown_}, merge);
}

void PatternEditor::Restore(const PatternState& state) {
    // A restore ends any gesture and drops the selection, because the restored notes are copies
    // and the old pointers are not among them.
    mode_ = Mode::None;
    Select(nullptr, -1);
    // A fresh copy is made, so later edits never change the state the history keeps.
    pattern_ = CopyPattern(state.pattern);
    attributes_.length = state.length;
    shown_ = state.shown;
    Touch();
}

void PatternEditor::Undo() {
    // Null from the history means there is nothing to undo, and nothing changes.
    if (const PatternState* state = history_.Undo()) Restore(*state);
}

void PatternEditor::Redo() {
    if (const PatternState* state = history_.Redo()) Restore(*state);
}

std::string PatternEditor::UndoText() const {
    std::string text(msg::kUndo);
    return history_.CanUndo() ? text + " " + history_.UndoName() : text;
}

std::string PatternEditor::RedoText() const {
    std::string text(msg::kRedo);
    return history_.CanRedo() ? text + " " + history_.RedoName() : text;
}

// ---- View -------------------------------------------------------------------------------------

void PatternEditor::SetVisibleRows(int rows) {
    // Visible rows stay in 1 to kRowCount, and the first row is clamped again against the new
    // limit.
    visibleRows_ = std::clamp(rows, 1, PatternGrid::kRowCount);
    SetFirstRow(grid_.firstRow);
}

int PatternEditor::MaxFirstRow() const {
    // This is the largest first row that still fills the view, and 0 when all rows fit.
    return std::max(0, PatternGrid::kRowCount - visibleRows_);
}

int PatternEditor::MaxScrollBeat() const {
    // The scroll range covers at least kMaxBeats, and more when a section's length or its last
    // note reaches past that. Subtracting one gives the last beat index that may lead the view.
    int beats = PatternGrid::kMaxBeats;
    for (int s = 0; s < CPattern::kSectionCount; ++s)
        beats = std::max({beats, attributes_.length[static_cast<std::size_t>(s)],
                          pattern_.Section(s).LastBeat() + 1});
    return beats - 1;
}

void PatternEditor::SetScrollBeat(int beat) {
    grid_.scrollBeat = std::clamp(beat, 0, MaxScrollBeat());
    Touch();
}

void PatternEditor::SetFirstRow(int row) {
    grid_.firstRow = std::clamp(row, 0, MaxFirstRow());
    Touch();
}

void PatternEditor::ScrollToShow(std::uint32_t tick, int viewWidth) {
    const int beat = static_cast<int>(tick / kTicksPerBeat);
    // Counts the beats that fit right of kTimeLeft, at least 1, so a narrow view still scrolls.
    const int shownBeats = std::max(1, (viewWidth - PatternGrid::kTimeLeft) / grid_.beatWidth);
    // A beat already visible leaves the scroll alone. Otherwise it becomes the first beat shown,
    // clamped by SetScrollBeat.
    if (beat < grid_.scrollBeat || beat >= grid_.scrollBeat + shownBeats) SetScrollBeat(beat);
}

}  // namespace veldo
