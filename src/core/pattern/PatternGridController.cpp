/*
 * Turns mouse gestures given in pixels, and the key commands, into edits of a PatternDocument, and
 * keeps the grid's own view state. A Press picks a Mode from the region and the tool, Move
 * continues that mode, and Release ends it. Release closes the document step that the grid press
 * opened with BeginStep. Changes to the selection and the view are pushed as GridChange bits.
 * DocumentChanged, subscribed in the constructor, ends a running gesture or drops the selection
 * when the document changes underneath.
 */
#include "pattern/PatternGridController.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "common/Messages.h"
#include "pattern/PatternFile.h"

namespace veldo {

namespace {

// YToRow gives negative rows, or rows past the last pad, for pixels outside the rows that exist.
// Every row taken from the pointer is tested with this first.
bool IsPadRow(int row) { return row >= 0 && row < PatternGrid::kRowCount; }

std::uint32_t TickAtOrAfterZero(std::int64_t tick) {
    // Negative ticks become 0, so pressing the ruler left of the time origin seeks to the
    // section's start.
    return static_cast<std::uint32_t>(std::max<std::int64_t>(0, tick));
}

}  // namespace

// The callback captures this. documentSubscription_ is declared last, so it is dropped before the
// other members.
PatternGridController::PatternGridController(PatternDocument& document)
    : document_(document),
      documentSubscription_(
          document.Subscribe([this](ChangeSet changes) { DocumentChanged(changes); })) {}

void PatternGridController::DocumentChanged(ChangeSet changes) {
    if (changes.Has(kPatternChangeReplaced | kPatternChangeSection)) {
        // Undo, a load or another section: the gesture that ran is over, and the selection
        // belonged to notes that are not shown any more.
        mode_ = Mode::None;
        // Clearing dragRow_ together with mode_ keeps the next Move from acting on a row of the
        // old gesture.
        dragRow_ = -1;
        Select(nullptr, -1);
    } else if (changes.Has(kPatternChangeNotes) && selected_ &&
               !document_.HoldsShownNote(selectedRow_, selected_)) {
        Select(nullptr, -1);  // erased, cleared or pasted over
    }
}

// ---- Mouse ------------------------------------------------------------------------------------

GestureOutcome PatternGridController::Press(MouseButton button, int x, int y, bool shift) {
    (void)shift;
    GestureOutcome out;
    // A press while a gesture runs is ignored, for example a right press during a left paint drag.
    if (mode_ != Mode::None) return out;  // one gesture at a time
    if (PatternGrid::InRuler(y)) {
        // A right press on the ruler does nothing and starts no gesture.
        if (button != MouseButton::Left) return out;
        mode_ = Mode::Ruler;
        out.seekTick = TickAtOrAfterZero(grid_.XToTick(x));
        return out;
    }
    if (PatternGrid::InNames(x, y)) {
        const int row = grid_.YToRow(y);
        if (!IsPadRow(row)) return out;
        // Either button moves the highlight. A push happens only when the row really changes, and
        // it comes before the audition or the context menu is asked for.
        if (row != highlightedRow_) {
            highlightedRow_ = row;
            Push(kGridChangeSelection);
        }
        if (button == MouseButton::Left) {
            out.auditionRow = row;
            out.audition = AuditionSource::Names;
        } else {
            out.contextMenu = true;
        }
        return out;
    }
    if (!PatternGrid::InGrid(x, y)) return out;

    // With the Zoom tool, a left press widens the beats by kZoomStep and a right press narrows
    // them. SetBeatWidth clamps the result to the allowed range, and no step is opened.
    if (tool_ == PatternTool::Zoom) {
        SetBeatWidth(grid_.beatWidth + (button == MouseButton::Left ? PatternGrid::kZoomStep
                                                                    : -PatternGrid::kZoomStep));
        return out;
    }

    const int row = grid_.YToRow(y);
    // The step is opened before the press decides between erase, move and paint. Release closes it
    // under that mode's name. Ruler and name-column presses returned earlier, so they open no
    // step.
    document_.BeginStep();
    if (button == MouseButton::Right) {
        mode_ = Mode::Erase;
        dragRow_ = row;
        EraseAt(row, x, y, false);
        return out;
    }
    // A left press on an existing note's square moves that note instead of painting a new one.
    if (NotePtr note = NoteAt(row, x, y, false)) {
        mode_ = Mode::MoveNote;
        lastX_ = x;
        Select(std::move(note), row);
        out.auditionRow = row;
        // The length grows with the move it belongs to: a note held past it is taken in.
        document_.GrowLength();
        return out;
    }
    mode_ = Mode::Paint;
    // A paint press below the last pad still enters Paint mode with dragRow_ -1. Nothing is added
    // until the release ends the step.
    dragRow_ = IsPadRow(row) ? row : -1;
    lastX_ = x;
    // The row is auditioned only when a note was really added.
    if (dragRow_ >= 0 && AddNoteAt(dragRow_, x)) out.auditionRow = dragRow_;
    return out;
}

GestureOutcome PatternGridController::Move(int x, int y, bool shift) {
    GestureOutcome out;
    switch (mode_) {
        case Mode::Paint:
            // The distance is measured from the last added note's pixel, which AddNoteAt stores.
            // From a note at x = 150, the next note needs x > 163 or x < 137.
            if (dragRow_ >= 0 && std::abs(x - lastX_) > kPaintSpacing && AddNoteAt(dragRow_, x))
                out.auditionRow = dragRow_;
            break;
        case Mode::Erase:
            // With shift held, the erase follows whatever row the pointer is over and tests the
            // full square. Without it, the erase stays on the press row and tests x only, so a
            // drag that wanders up or down still erases along that row.
            if (shift)
                EraseAt(grid_.YToRow(y), x, y, false);
            else
                EraseAt(dragRow_, x, y, true);
            break;
        case Mode::MoveNote:
            MoveSelected(x);
            break;
        case Mode::Ruler:
            out.seekTick = TickAtOrAfterZero(grid_.XToTick(x));
            break;
        case Mode::None:
            // Hovering over a note grows the length as a move does, as a step of its own.
            if (tool_ == PatternTool::Paint && PatternGrid::InGrid(x, y) &&
                NoteAt(grid_.YToRow(y), x, y, false))
                document_.GrowLengthStep();
            break;
    }
    return out;
}

GestureOutcome PatternGridController::Release(MouseButton button, int x, int y) {
    (void)x;
    (void)y;
    GestureOutcome out;
    const Mode mode = mode_;
    // Only the button that began the gesture ends it: left for paint, move and ruler, right for
    // erase. Any other release leaves the gesture running.
    const bool ends = (button == MouseButton::Left &&
                       (mode == Mode::Paint || mode == Mode::MoveNote || mode == Mode::Ruler)) ||
                      (button == MouseButton::Right && mode == Mode::Erase);
    if (!ends) return out;
    mode_ = Mode::None;
    dragRow_ = -1;
    // A ruler gesture opened no step, so none of these calls apply to it.
    if (mode == Mode::Paint) document_.EndStep(msg::kStepPaint);
    if (mode == Mode::MoveNote) document_.EndStep(msg::kStepMove);
    if (mode == Mode::Erase) document_.EndStep(msg::kStepErase);
    // The note-limit message follows paint and move gestures only. Erasing never shows it.
    if ((mode == Mode::Paint || mode == Mode::MoveNote) &&
        document_.NoteCount() >= kPatternMaxNotesPerSection)
        document_.ShowNoteLimit();
    return out;
}

GestureOutcome PatternGridController::DoubleClick(int x, int y) {
    GestureOutcome out;
    // A double click while a gesture runs is ignored, just as a press would be.
    if (mode_ != Mode::None) return out;
    if (PatternGrid::InNames(x, y)) {
        const int row = grid_.YToRow(y);
        if (IsPadRow(row)) {
            out.auditionRow = row;
            out.audition = AuditionSource::Names;
        }
        return out;
    }
    // A double click on a note with the Paint tool selects it and asks for the Note Property
    // dialog, without opening a step.
    if (tool_ == PatternTool::Paint && PatternGrid::InGrid(x, y)) {
        const int row = grid_.YToRow(y);
        if (NotePtr note = NoteAt(row, x, y, false)) {
            Select(std::move(note), row);
            out.noteProperty = true;
            return out;
        }
    }
    // The second press of a double click anywhere else is a press like the first.
    return Press(MouseButton::Left, x, y, false);
}

void PatternGridController::Wheel(int notches, int x, int y, bool ctrl) {
    (void)y;
    // Zero notches leave everything as it was.
    if (notches == 0) return;
    // With ctrl held, the wheel zooms wherever the pointer is. Otherwise, right of the time origin
    // it scrolls beats, and left of the name column it scrolls rows. Between x = 100 and 106 it
    // does nothing. A notch of +1 scrolls one beat or row back.
    if (ctrl)
        SetBeatWidth(grid_.beatWidth + notches * PatternGrid::kZoomStep);
    else if (x > PatternGrid::kTimeLeft)
        SetScrollBeat(grid_.scrollBeat - notches);
    else if (x < PatternGrid::kNameColumnWidth)
        SetFirstRow(grid_.firstRow - notches);
}

NotePtr PatternGridController::NoteAt(int row, int x, int y, bool anyHeight) const {
    if (!IsPadRow(row)) return nullptr;
    // Only the notes that Collect returns for the pointer's beat are tested, because that beat is
    // passed as both bounds.
    const int beat = grid_.XToBeat(x);
    std::vector<NotePtr> list;
    document_.Section().Collect(row, beat, beat, list);
    const int top = grid_.RowTop(row);
    for (auto& note : list) {
        const int left = grid_.TickToX(note->Time());
        // The note's square is half-open: x from left up to left + kNoteSize - 1.
        const bool inX = x >= left && x < left + PatternGrid::kNoteSize;
        const bool inY = anyHeight || (y >= top && y < top + PatternGrid::kNoteSize);
        // The first note in Collect's order whose square holds the pointer wins.
        if (inX && inY) return note;
    }
    return nullptr;
}

bool PatternGridController::AddNoteAt(int row, int x) {
    const std::int64_t tick = grid_.XToTick(x);
    // A drag that leaves the grid to the left points before the section's start.
    if (tick < 0 || !IsPadRow(row)) return false;
    const auto time = static_cast<std::uint32_t>(tick);
    NotePtr note = document_.AddNote(row, time);
    // A null note means the document refused the add, so nothing is selected.
    if (!note) return false;
    Select(std::move(note), row);
    // lastX_ is set to the note's own pixel, not the pointer's, so paint spacing counts from where
    // the note was drawn.
    lastX_ = grid_.TickToX(time);
    return true;
}

void PatternGridController::EraseAt(int row, int x, int y, bool anyHeight) {
    if (const NotePtr note = NoteAt(row, x, y, anyHeight)) document_.EraseNote(row, note);
}

void PatternGridController::MoveSelected(int x) {
    if (!selected_) return;
    // The delta is the difference of the ticks of the two pixels, so the note follows the pointer.
    // At beatWidth 20, a 20-pixel move shifts the note by kTicksPerBeat.
    const std::int64_t delta = grid_.XToTick(x) - grid_.XToTick(lastX_);
    lastX_ = x;
    if (delta == 0) return;
    document_.MoveNote(selectedRow_, selected_,
                       TickAtOrAfterZero(static_cast<std::int64_t>(selected_->Time()) + delta));
}

void PatternGridController::Select(NotePtr note, int row) {
    // A null note always gets row -1. Since this is the only place selectedRow_ changes, the row
    // is -1 whenever nothing is selected.
    const int newRow = note ? row : -1;
    // Reselecting the same note on the same row pushes nothing.
    if (note == selected_ && newRow == selectedRow_) return;
    selected_ = std::move(note);
    selectedRow_ = newRow;
    Push(kGridChangeSelection);
}

// ---- Line and all commands --------------------------------------------------------------------

void PatternGridController::CopyLine() {
    // Only the section index and the row are kept, not the notes. PasteLine reads them from the
    // document when it runs.
    lineSection_ = document_.ShownSection();
    lineRow_ = highlightedRow_;
}

void PatternGridController::CopyAll() { allSection_ = document_.ShownSection(); }

void PatternGridController::PasteLine() {
    // Pastes the row recorded by CopyLine into the highlighted row of the section shown now.
    document_.PasteLine(lineSection_, lineRow_, highlightedRow_);
}

void PatternGridController::PasteAll() { document_.PasteAll(allSection_); }

void PatternGridController::ClearLine() { document_.ClearLine(highlightedRow_); }

void PatternGridController::ClearAll() { document_.ClearAll(); }

// ---- Zoom and scroll --------------------------------------------------------------------------

void PatternGridController::SetBeatWidth(int width) {
    // The width is clamped from kMinBeatWidth to kMaxBeatWidth, and listeners hear only of a real
    // change.
    width = std::clamp(width, PatternGrid::kMinBeatWidth, PatternGrid::kMaxBeatWidth);
    if (width == grid_.beatWidth) return;
    grid_.beatWidth = width;
    Push(kGridChangeView);
}

void PatternGridController::SetVisibleRows(int rows) {
    rows = std::clamp(rows, 1, PatternGrid::kRowCount);
    const bool changed = rows != visibleRows_;
    visibleRows_ = rows;
    // The first row is clamped again because fewer visible rows raise MaxFirstRow. With 10 rows
    // visible the limit is 5, so a first row of 8 becomes 5.
    const int first = std::clamp(grid_.firstRow, 0, MaxFirstRow());
    if (!changed && first == grid_.firstRow) return;
    grid_.firstRow = first;
    Push(kGridChangeView);
}

int PatternGridController::MaxFirstRow() const {
    // With 15 pad rows and 10 visible, the first row can go up to 5.
    return std::max(0, PatternGrid::kRowCount - visibleRows_);
}

int PatternGridController::MaxScrollBeat() const {
    // The scroll reaches at least kMaxBeats, or further when a section's length or its last note's
    // beat lies beyond that. A note in beat 200 gives 201 beats, so the scroll can go up to beat
    // 200.
    int beats = PatternGrid::kMaxBeats;
    for (int s = 0; s < CPattern::kSectionCount; ++s)
        beats = std::max({beats, document_.Attributes().length[static_cast<std::size_t>(s)],
                          document_.Pattern().Section(s).LastBeat() + 1});
    return beats - 1;
}

void PatternGridController::SetScrollBeat(int beat) {
    beat = std::clamp(beat, 0, MaxScrollBeat());
    if (beat == grid_.scrollBeat) return;
    grid_.scrollBeat = beat;
    Push(kGridChangeView);
}

void PatternGridController::SetFirstRow(int row) {
    row = std::clamp(row, 0, MaxFirstRow());
    if (row == grid_.firstRow) return;
    grid_.firstRow = row;
    Push(kGridChangeView);
}

void PatternGridController::ScrollToShow(std::uint32_t tick, int viewWidth) {
    const int beat = static_cast<int>(tick / kTicksPerBeat);
    // This counts the whole beats right of the time origin, at least 1. A view 706 pixels wide at
    // beatWidth 20 shows 30 beats.
    const int shownBeats = std::max(1, (viewWidth - PatternGrid::kTimeLeft) / grid_.beatWidth);
    // When the tick's beat is out of view, that beat becomes the first shown beat.
    if (beat < grid_.scrollBeat || beat >= grid_.scrollBeat + shownBeats) SetScrollBeat(beat);
}

}  // namespace veldo
