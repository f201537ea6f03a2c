/*
 * Tests PatternGridController through the PatternEditingTest fixture, which supplies the
 * controller as grid, the document it edits, recorded dialogs and the Click, PaintRow and
 * PaintNotes helpers. Each test drives Press, Move and Release, DoubleClick, Wheel or the line and
 * section clipboard commands with pixel coordinates, then checks the document's notes as (tick,
 * velocity) pairs from Hits, the section lengths, the undo history, and the GestureOutcome the
 * controller returns for the caller to act on. The grid's origin is at x 106 and 20 pixels make a
 * beat of 192 ticks at the start zoom, so one pixel is 9.6 ticks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PatternEditing.h"
#include "common/Messages.h"

namespace veldo {
namespace {

using test::Hit;
using test::Hits;
using test::RowY;

class PatternGridControllerTest : public test::PatternEditingTest {};

TEST_F(PatternGridControllerTest, StartsWithThePaintToolAtTheStartZoomAndNoSelection) {
    EXPECT_EQ(grid.Tool(), PatternTool::Paint);
    EXPECT_EQ(grid.Grid().beatWidth, 20);
    EXPECT_EQ(grid.SelectedNoteProperty().enabled, false);
}

// x 116 is 10 pixels past the origin, 96 ticks; the new note becomes the selected one and is
// auditioned as a note on row 3.
TEST_F(PatternGridControllerTest, PaintingAddsANoteAtThePointersTickAndAuditionsIt) {
    const GestureOutcome out = Click(116, RowY(3));
    EXPECT_EQ(Hits(document.Section(), 3), (std::vector<Hit>{{96, 100}}));
    ASSERT_TRUE(out.auditionRow.has_value());
    EXPECT_EQ(*out.auditionRow, 3);
    EXPECT_EQ(out.audition, AuditionSource::Note);
    EXPECT_EQ(grid.SelectedRow(), 3);
    EXPECT_EQ(grid.SelectedNote(), document.Section().Track(3)->Notes().begin()->second);
    EXPECT_EQ(grid.SelectedNoteProperty().velocity, 100);
    EXPECT_EQ(grid.SelectedNoteProperty().tick, 96);
}

// Neither the second click nor the double-click adds a note.
TEST_F(PatternGridControllerTest, ClickingTheSamePixelTwiceAddsOneNote) {
    Click(150, RowY(0));
    Click(150, RowY(0));
    grid.DoubleClick(150, RowY(0));
    EXPECT_EQ(document.NoteCount(), 1);
}

// Row 15 lies past the 15 pad rows, and x 103 is left of the origin at 106.
TEST_F(PatternGridControllerTest, RowsBelowThePadsAndTheNameColumnAddNothing) {
    grid.SetVisibleRows(15);
    Click(150, RowY(15));
    Click(103, RowY(2));  // between the names and the time origin
    EXPECT_EQ(document.NoteCount(), 0);
}

// The press at 110 adds one note; 125 is 15 pixels on and adds a second on row 1; 160 is 35 pixels
// on and adds a third.
TEST_F(PatternGridControllerTest, APaintDragAddsANoteEachTimeThePointerIsMoreThan13PixelsOn) {
    grid.Press(MouseButton::Left, 110, RowY(1), false);
    grid.Move(123, RowY(4), false);  // 13 pixels: nothing
    EXPECT_EQ(document.NoteCount(), 1);
    grid.Move(125, RowY(4), false);  // the same row, whatever row the pointer is over
    grid.Move(160, RowY(1), false);
    grid.Release(MouseButton::Left, 160, RowY(1));
    EXPECT_EQ(Hits(document.Section(), 1).size(), 3u);
    EXPECT_EQ(document.Section().Track(4)->Count(), 0u);
}

// The press adds the 300th note and the moves add nothing more; the one message is the note limit,
// shown on release.
TEST_F(PatternGridControllerTest, AtTheLimitADragAddsUpTo300AndTheReleaseWarns) {
    PaintNotes(299);
    ASSERT_EQ(document.NoteCount(), 299);
    ASSERT_TRUE(dialogs.Messages().empty());
    grid.Press(MouseButton::Left, 400, RowY(14), false);  // past row 14's 19 notes
    grid.Move(420, RowY(14), false);
    grid.Move(440, RowY(14), false);
    EXPECT_TRUE(dialogs.Messages().empty()) << "the box waits for the release";
    grid.Release(MouseButton::Left, 440, RowY(14));
    EXPECT_EQ(document.NoteCount(), 300);
    const auto shown = dialogs.Details();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, msg::kPtnNoteLimit);
    EXPECT_EQ(shown[0].caption, "Waring");
}

// x 207 is (207 − 106) × 9.6 = 969 ticks, beat 5, so Main B and its partner B Fill both grow to 6
// while Main A and A Fill stay at 1.
TEST_F(PatternGridControllerTest, PaintingBeyondTheLengthGrowsTheSectionAndItsPartner) {
    document.ShowSection(kMainB);
    document.SetLengthText("4");
    Click(106 + 5 * 20 + 1, RowY(0));  // in the sixth beat
    EXPECT_EQ(document.Attributes().length, (std::array<int, 4>{1, 1, 6, 6}));
    EXPECT_EQ(document.LengthText(), "6");
}

// Erasing the only note leaves the length at 8.
TEST_F(PatternGridControllerTest, TheLengthNeverShrinksByEditing) {
    document.SetLengthText("8");
    Click(110, RowY(0));
    Click(110, RowY(0), MouseButton::Right);
    EXPECT_EQ(document.NoteCount(), 0);
    EXPECT_EQ(document.Attributes().length[kMainA], 8);
}

// The press erases row 2's note at 107 and the move to 123 erases its note at 122 although the
// pointer is over row 3; with Shift the move to 138 erases row 3's note at 137, leaving 2 + 3
// notes.
TEST_F(PatternGridControllerTest, RightButtonErasesAndADragStaysOnItsRowUnlessShiftIsHeld) {
    for (int row : {2, 3}) PaintRow(row, 4);  // x 107, 122, 137, 152
    grid.Press(MouseButton::Right, 108, RowY(2), false);
    grid.Move(123, RowY(3), false);  // over row 3, erases on row 2
    grid.Move(138, RowY(3), true);   // Shift: the row under the pointer
    grid.Release(MouseButton::Right, 138, RowY(3));
    EXPECT_EQ(Hits(document.Section(), 2).size(), 2u);
    EXPECT_EQ(Hits(document.Section(), 3).size(), 3u);
    EXPECT_EQ(document.NoteCount(), 5);
}

// x 125 is tick 182 in beat 0 and x 128 is tick 211 in beat 1, so the second click is not a hit on
// the first note; the right click at 125 erases only that first note.
TEST_F(PatternGridControllerTest, ANoteIsFoundOnlyWhileThePointerIsInItsOwnBeat) {
    Click(125, RowY(0));  // tick 182: its square reaches into beat 1
    ASSERT_EQ(document.NoteCount(), 1);
    Click(128, RowY(0));  // inside the square, but in beat 1: a new note
    EXPECT_EQ(document.NoteCount(), 2);
    Click(125, RowY(0), MouseButton::Right);
    EXPECT_EQ(Hits(document.Section(), 0), (std::vector<Hit>{{211, 100}}));
}

// 30 pixels × 9.6 = 288 ticks take the note from 96 to 384, into beat 2, so Main A grows to 3
// beats; the note keeps row 5 though the pointer ends over row 9.
TEST_F(PatternGridControllerTest, MovingANoteFollowsThePointerAndRefilesItUnderItsNewBeat) {
    Click(116, RowY(5));  // tick 96
    grid.Press(MouseButton::Left, 117, RowY(5), false);
    grid.Move(147, RowY(9), false);  // +30 pixels: +288 ticks, the row stays
    grid.Release(MouseButton::Left, 147, RowY(9));
    EXPECT_EQ(Hits(document.Section(), 5), (std::vector<Hit>{{384, 100}}));
    EXPECT_EQ(document.Attributes().length[kMainA], 3);
}

// The note follows the pointer left of the origin but is held at tick 0.
TEST_F(PatternGridControllerTest, MovingANoteLeftPastTickZeroLeavesItAtZero) {
    Click(116, RowY(0));
    grid.Press(MouseButton::Left, 117, RowY(0), false);
    grid.Move(60, RowY(0), false);
    grid.Move(40, RowY(0), false);
    grid.Release(MouseButton::Left, 40, RowY(0));
    EXPECT_EQ(Hits(document.Section(), 0), (std::vector<Hit>{{0, 100}}));
}

// y 50 is the ruler: x 126 seeks tick 192. In the name column a left press auditions the row and
// highlights it, while a right press highlights and asks for the context menu without an audition.
TEST_F(PatternGridControllerTest, TheRulerMovesTheCursorAndTheNameColumnAuditions) {
    const GestureOutcome ruler = grid.Press(MouseButton::Left, 126, 50, false);
    ASSERT_TRUE(ruler.seekTick.has_value());
    EXPECT_EQ(*ruler.seekTick, 192u);
    const GestureOutcome drag = grid.Move(20, 50, false);
    EXPECT_EQ(drag.seekTick, 0u) << "never before tick 0";
    grid.Release(MouseButton::Left, 20, 50);

    const GestureOutcome name = Click(40, RowY(6));
    EXPECT_EQ(name.auditionRow, 6);
    EXPECT_EQ(name.audition, AuditionSource::Names);
    EXPECT_EQ(grid.HighlightedRow(), 6);
    const GestureOutcome menu = Click(40, RowY(9), MouseButton::Right);
    EXPECT_TRUE(menu.contextMenu);
    EXPECT_FALSE(menu.auditionRow.has_value());
    EXPECT_EQ(grid.HighlightedRow(), 9);
    EXPECT_EQ(document.NoteCount(), 0);
}

// With the last argument true, each wheel notch changes the width by 2: 4 + 3 × 2 = 10, and 10 − 5
// × 2 is held at 4.
TEST_F(PatternGridControllerTest, ZoomStaysWithin4And30PixelsPerBeat) {
    grid.SetTool(PatternTool::Zoom);
    for (int i = 0; i < 10; ++i) Click(200, RowY(0));
    EXPECT_EQ(grid.Grid().beatWidth, 30);
    for (int i = 0; i < 20; ++i) Click(200, RowY(0), MouseButton::Right);
    EXPECT_EQ(grid.Grid().beatWidth, 4);
    EXPECT_EQ(document.NoteCount(), 0) << "the zoom tool never paints";
    grid.Wheel(3, 200, RowY(0), true);
    EXPECT_EQ(grid.Grid().beatWidth, 10);
    grid.Wheel(-5, 200, RowY(0), true);
    EXPECT_EQ(grid.Grid().beatWidth, 4);
}

// Over the grid a negative wheel scrolls forward by one beat per notch and scrolling back stops at
// beat 0; over the names with 10 of 15 rows visible, 9 notches are held at row 15 − 10 = 5.
TEST_F(PatternGridControllerTest, TheWheelScrollsBeatsOverTheGridAndRowsOverTheNames) {
    grid.Wheel(-3, 300, RowY(0), false);
    EXPECT_EQ(grid.Grid().scrollBeat, 3);
    grid.Wheel(5, 300, RowY(0), false);
    EXPECT_EQ(grid.Grid().scrollBeat, 0);
    grid.SetVisibleRows(10);
    grid.Wheel(-9, 40, RowY(0), false);
    EXPECT_EQ(grid.Grid().firstRow, 5);
    grid.SetVisibleRows(15);
    EXPECT_EQ(grid.Grid().firstRow, 0) << "no vertical range when every row shows";
}

// The note painted after the copy is still pasted, so copying records the row and its notes are
// read at paste time.
TEST_F(PatternGridControllerTest, CopyLineReadsTheSourceAtPasteTime) {
    grid.Press(MouseButton::Left, 40, RowY(0), false);  // highlight row 0
    grid.CopyLine();
    Click(116, RowY(0));  // added after the copy
    grid.Press(MouseButton::Left, 40, RowY(4), false);
    grid.PasteLine();
    EXPECT_EQ(Hits(document.Section(), 4), (std::vector<Hit>{{96, 100}}));
    EXPECT_EQ(document.NoteCount(), 2);
}

// Row 1 already holds a note at tick 96, so each paste replaces it; the count stays at 2 and no
// limit message appears.
TEST_F(PatternGridControllerTest, PasteReplacesANoteAtTheSameTickWithoutCounting) {
    Click(116, RowY(0));
    Click(116, RowY(1));
    grid.Press(MouseButton::Left, 40, RowY(0), false);
    grid.CopyLine();
    grid.Press(MouseButton::Left, 40, RowY(1), false);
    grid.PasteLine();
    grid.PasteLine();
    EXPECT_EQ(Hits(document.Section(), 1), (std::vector<Hit>{{96, 100}}));
    EXPECT_EQ(document.NoteCount(), 2);
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(PatternGridControllerTest, PasteAllCopiesEveryRowOfAnotherSectionUpToTheLimit) {
    // Between the columns PaintRow uses, so that no pasted note meets one at its tick.
    for (int i = 0; i < 3; ++i) Click(114 + 15 * i, RowY(0));
    for (int i = 0; i < 2; ++i) Click(114 + 15 * i, RowY(7));
    grid.CopyAll();
    document.ShowSection(kBFill);
    grid.PasteAll();
    EXPECT_EQ(Hits(document.Section(), 0), Hits(document.Pattern().Section(kMainA), 0));
    EXPECT_EQ(Hits(document.Section(), 7), Hits(document.Pattern().Section(kMainA), 7));
    EXPECT_EQ(document.NoteCount(), 5);

    // Into a section holding 298 notes only two more fit; what was pasted stays.
    document.ShowSection(kMainB);
    PaintNotes(298);
    grid.PasteAll();
    EXPECT_EQ(document.NoteCount(), 300);
    EXPECT_EQ(dialogs.Messages(), (std::vector<std::string>{std::string(msg::kPtnNoteLimit)}));
}

// ClearLine empties the highlighted row 1 and its three notes, ClearAll the rest; the selected
// note is dropped with them.
TEST_F(PatternGridControllerTest, ClearLineAndClearAllRemoveTheNotes) {
    PaintRow(0, 2);
    PaintRow(1, 3);
    grid.Press(MouseButton::Left, 40, RowY(1), false);
    grid.ClearLine();
    EXPECT_EQ(document.NoteCount(), 2);
    grid.ClearAll();
    EXPECT_EQ(document.NoteCount(), 0);
    EXPECT_FALSE(grid.SelectedNote());
}

// A double-click on a note asks for its properties and adds nothing; on an empty spot it does not
// ask.
TEST_F(PatternGridControllerTest, DoubleClickOnANoteAsksForItsProperties) {
    Click(116, RowY(0));
    const GestureOutcome out = grid.DoubleClick(117, RowY(0));
    EXPECT_TRUE(out.noteProperty);
    EXPECT_EQ(document.NoteCount(), 1);
    EXPECT_FALSE(grid.DoubleClick(200, RowY(0)).noteProperty);
}

// The painted drag and the move are one undo step each: two undos empty the section and two redos
// bring back the moved notes.
TEST_F(PatternGridControllerTest, EachGestureIsOneUndoStep) {
    grid.Press(MouseButton::Left, 110, RowY(0), false);
    grid.Move(140, RowY(0), false);
    grid.Move(170, RowY(0), false);
    grid.Release(MouseButton::Left, 170, RowY(0));
    ASSERT_EQ(document.NoteCount(), 3);
    const auto painted = Hits(document.Section(), 0);

    grid.Press(MouseButton::Left, 111, RowY(0), false);  // move the first note
    grid.Move(150, RowY(0), false);
    grid.Release(MouseButton::Left, 150, RowY(0));
    const auto moved = Hits(document.Section(), 0);
    ASSERT_NE(moved, painted);

    document.Undo();
    EXPECT_EQ(Hits(document.Section(), 0), painted);
    document.Undo();
    EXPECT_EQ(document.NoteCount(), 0);
    EXPECT_FALSE(document.CanUndo());
    document.Redo();
    document.Redo();
    EXPECT_EQ(Hits(document.Section(), 0), moved);
    EXPECT_FALSE(document.CanRedo());

    // A press that changes nothing records nothing; a new edit drops what was undone.
    Click(40, RowY(3));
    document.Undo();
    Click(300, RowY(1));
    EXPECT_FALSE(document.CanRedo());
    document.Undo();
    EXPECT_EQ(Hits(document.Section(), 0), painted);
}

// The grid widget repaints on what the controller pushes: its own framing and selection, and
// what it makes of the document's changes (an undo drops a selection the pattern no longer
// holds, and ends the gesture that ran).
TEST_F(PatternGridControllerTest, PushesItsFramingAndSelectionAndFollowsTheDocument) {
    test::RecordedChanges recorded;
    // The subscription is kept for the whole test so that every later push is recorded.
    const auto subscription = grid.Subscribe(recorded.Listener());
    Click(116, RowY(2));
    EXPECT_EQ(recorded.Take(), unsigned{kGridChangeSelection}) << "the painted note is selected";
    grid.Wheel(1, 200, RowY(0), true);
    EXPECT_EQ(recorded.Take(), unsigned{kGridChangeView});
    grid.Wheel(-1, 300, RowY(0), false);
    EXPECT_EQ(recorded.Take(), unsigned{kGridChangeView});
    grid.Wheel(1, 300, RowY(0), false);
    grid.Wheel(1, 300, RowY(0), false);  // already at beat 0: nothing changes, nothing is pushed
    EXPECT_EQ(recorded.sets.size(), 1u);
    recorded.Take();

    grid.Press(MouseButton::Left, 117, RowY(2), false);  // a move begins on the note
    ASSERT_TRUE(grid.Dragging());
    document.Undo();  // the paint undone under the running gesture
    EXPECT_EQ(recorded.Take(), unsigned{kGridChangeSelection});
    EXPECT_FALSE(grid.SelectedNote());
    EXPECT_FALSE(grid.Dragging());

    Click(116, RowY(2));
    recorded.Take();
    grid.Press(MouseButton::Left, 40, RowY(2), false);  // highlights row 2
    EXPECT_EQ(recorded.Take(), unsigned{kGridChangeSelection});
    grid.ClearLine();  // the selected note goes with its row
    EXPECT_EQ(recorded.Take(), unsigned{kGridChangeSelection});
    EXPECT_FALSE(grid.SelectedNote());
}

}  // namespace
}  // namespace veldo
