/*
 * Drives the pattern editor through the same mouse, wheel and field calls a view would make, then
 * checks the notes, lengths, dialogs and undo history that result. The first tests pin down
 * PatternGrid's mappings between pixels, ticks, beats and rows, with 192 ticks a beat and the time
 * origin at x 106 when nothing is scrolled. The editor tests aim their clicks with those numbers.
 * A fixture owns a ScriptedDialogs, which records messages and answers file prompts, and hands it
 * to the editor it builds. Each gesture is a Press, any Moves and a Release, and results are read
 * back through Hits, NoteCount and the section attributes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ScriptedDialogs.h"
#include "TempDir.h"
#include "common/Messages.h"
#include "pattern/PatternEditor.h"
#include "pattern/PatternFile.h"

namespace veldo {
namespace {

using test::ScriptedDialogs;
using test::TempDir;

// ---- The grid's pixel mappings ---------------------------------------------------------------

struct TickToXCase {
    // Pixels per beat and the first beat shown; the case expects `tick` to land at pixel `x`.
    int beatWidth;
    int scrollBeat;
    std::int64_t tick;
    int x;
};

TEST(PatternGridTest, TicksMapToTheNearestPixel) {
    // The cases expect x = 106 + round((tick − 192 × scrollBeat) × beatWidth / 192). Tick 5 at 20
    // pixels a beat is 0.52 pixels on and rounds to 107, tick 191 at 4 a beat is 3.98 and rounds
    // to 110, and one beat of scroll puts tick 0 at 86, left of the origin.
    const TickToXCase cases[] = {
        {20, 0, 0, 106},  {20, 0, 96, 116},  {20, 0, 192, 126}, {20, 0, 5, 107}, {30, 0, 10, 108},
        {4, 0, 191, 110}, {20, 2, 384, 106}, {20, 2, 480, 116}, {20, 1, 0, 86},
    };
    for (const auto& c : cases) {
        PatternGrid grid;
        grid.beatWidth = c.beatWidth;
        grid.scrollBeat = c.scrollBeat;
        // The streamed values name the failing case, since all cases share one assertion.
        EXPECT_EQ(grid.TickToX(c.tick), c.x) << c.beatWidth << " " << c.scrollBeat << " " << c.tick;
    }
}

// Expected tick and beat under pixel `x`; the two mappings differ at the origin, where the tick is
// the scrolled beat's start but the beat is the one before.
struct XCase {
    int beatWidth;
    int scrollBeat;
    int x;
    std::int64_t tick;
    int beat;
};

TEST(PatternGridTest, PixelsMapToTicksAndBeatsCutTowardZero) {
    // Ticks are (x − 106) × 192 / beatWidth plus 192 per scrolled beat, truncated: x 125 gives
    // 182.4, so 182, and with two beats scrolled x 107 gives 9 + 384 = 393. Beats count whole
    // widths past the origin plus scrollBeat, so x 126 at 20 a beat and x 136 at 30 a beat are
    // both beat 1, while x 106 with two beats scrolled is beat 1.
    const XCase cases[] = {
        {20, 0, 106, 0, 0},  // the origin belongs to the beat before, never below 0
        {20, 0, 107, 9, 0},  // 9.6 ticks per pixel, cut
        {20, 0, 116, 96, 0},  {20, 0, 125, 182, 0}, {20, 0, 126, 192, 1},
        {20, 0, 100, -57, 0},  // (100 - 106) x 192 / 20 = -57.6, cut toward zero
        {20, 2, 106, 384, 1}, {20, 2, 107, 393, 2}, {30, 0, 136, 192, 1},
    };
    for (const auto& c : cases) {
        PatternGrid grid;
        grid.beatWidth = c.beatWidth;
        grid.scrollBeat = c.scrollBeat;
        EXPECT_EQ(grid.XToTick(c.x), c.tick) << c.x;
        EXPECT_EQ(grid.XToBeat(c.x), c.beat) << c.x;
    }
}

TEST(PatternGridTest, RowsFollowTheVerticalScroll) {
    PatternGrid grid;
    // The expectations fit rows 15 pixels tall with row 0 starting at y 55: y 69 is its last
    // pixel, y 70 starts row 1, and RowTop(3) is 55 + 45 = 100.
    EXPECT_EQ(grid.YToRow(56), 0);
    EXPECT_EQ(grid.YToRow(69), 0);
    EXPECT_EQ(grid.YToRow(70), 1);
    EXPECT_EQ(grid.RowTop(3), 100);
    // Scrolling four rows makes row 4 the first shown, so it takes the top at 55 and y 56 falls in
    // it.
    grid.firstRow = 4;
    EXPECT_EQ(grid.YToRow(56), 4);
    EXPECT_EQ(grid.RowTop(4), 55);
}

// ---- The editor --------------------------------------------------------------------------------

// A pixel inside row `row` of the view (5 below its top).
int RowY(int row) { return PatternGrid::kRowsTop + PatternGrid::kRowHeight * row + 5; }

// A note reduced to its tick and velocity, so whole tracks can be compared as vectors; the
// defaulted == compares both fields.
struct Hit {
    std::uint32_t time;
    int velocity;
    bool operator==(const Hit&) const = default;
};

// Lists one track's notes in the order its note map yields them. On the way it checks that each
// note's key is the beat the note reports, since moves and property edits must refile a note whose
// tick crosses into another beat.
std::vector<Hit> Hits(const CPatternSection& section, int track) {
    std::vector<Hit> hits;
    for (const auto& [beat, note] : section.Track(track)->Notes()) {
        EXPECT_EQ(beat, note->BeatIndex()) << "a note filed under the wrong beat";
        hits.push_back({note->Time(), note->Velocity()});
    }
    return hits;
}

class PatternEditorTest : public ::testing::Test {
protected:
    // A click is a press and a release at the same point without Shift; it returns the press's
    // outcome, which carries any audition, seek or menu request.
    GestureOutcome Click(int x, int y, MouseButton button = MouseButton::Left) {
        GestureOutcome out = editor.Press(button, x, y, false);
        editor.Release(button, x, y);
        return out;
    }
    // Paints one note per 15 pixels along `row`, `count` notes in all.
    void PaintRow(int row, int count) {
        // Starting at x 107, tick 9, each click lands 15 pixels right of the last, so at 20 pixels
        // a beat twenty clicks reach x 392, in beat 14.
        for (int i = 0; i < count; ++i) Click(107 + 15 * i, RowY(row));
    }
    // `total` notes over the rows from 0 on, 20 a row.
    void PaintNotes(int total) {
        // Rows fill in turn, so 299 notes are fourteen full rows and 19 notes in row 14.
        for (int row = 0; total > 0; ++row, total -= 20) PaintRow(row, std::min(total, 20));
    }

    // Declared before the editor so that it is built first, because members are constructed in
    // declaration order and the editor takes it at construction.
    ScriptedDialogs dialogs;
    PatternEditor editor{dialogs};
};

TEST_F(PatternEditorTest, StartsOnMainAWithTheStartValues) {
    EXPECT_EQ(editor.ShownSection(), kMainA);
    EXPECT_EQ(editor.LengthText(), "1");
    EXPECT_EQ(editor.Kit(), 1);
    EXPECT_EQ(editor.Channel(), 10);
    EXPECT_EQ(editor.Tool(), PatternTool::Paint);
    EXPECT_EQ(editor.Grid().beatWidth, 20);
    EXPECT_EQ(editor.SelectedNoteProperty().enabled, false);
}

TEST_F(PatternEditorTest, PaintingAddsANoteAtThePointersTickAndAuditionsIt) {
    // x 116 is ten pixels past the origin, 96 ticks at 9.6 ticks a pixel. The new note gets
    // velocity 100, becomes the selection, and the press asks for row 3's sound.
    const GestureOutcome out = Click(116, RowY(3));
    EXPECT_EQ(Hits(editor.Section(), 3), (std::vector<Hit>{{96, 100}}));
    ASSERT_TRUE(out.auditionRow.has_value());
    EXPECT_EQ(*out.auditionRow, 3);
    EXPECT_EQ(out.audition, AuditionSource::Note);
    EXPECT_EQ(editor.SelectedRow(), 3);
    EXPECT_TRUE(editor.SelectedNote()->Selected());
    EXPECT_EQ(editor.SelectedNoteProperty().velocity, 100);
    EXPECT_EQ(editor.SelectedNoteProperty().tick, 96);
}

TEST_F(PatternEditorTest, ClickingTheSamePixelTwiceAddsOneNote) {
    // The second click at the same pixel meets the first note and adds nothing, and neither does
    // the double click.
    Click(150, RowY(0));
    Click(150, RowY(0));
    editor.DoubleClick(150, RowY(0));
    EXPECT_EQ(editor.NoteCount(), 1);
}

TEST_F(PatternEditorTest, RowsBelowThePadsAndTheNameColumnAddNothing) {
    // With 15 pad rows, row 15 is past the last; x 103 is left of the origin at 106 but right of
    // the names column.
    editor.SetVisibleRows(15);
    Click(150, RowY(15));
    Click(103, RowY(2));  // between the names and the time origin
    EXPECT_EQ(editor.NoteCount(), 0);
}

TEST_F(PatternEditorTest, APaintDragAddsANoteEachTimeThePointerIsMoreThan13PixelsOn) {
    // The press at x 110 paints the first note. A later note needs the pointer more than 13 pixels
    // from where the last one was added, and it goes on the row that was pressed.
    editor.Press(MouseButton::Left, 110, RowY(1), false);
    editor.Move(123, RowY(4), false);  // 13 pixels: nothing
    EXPECT_EQ(editor.NoteCount(), 1);
    // x 125 is 15 pixels past 110, so a second note; x 160 is 35 pixels past 125, so a third.
    editor.Move(125, RowY(4), false);  // the same row, whatever row the pointer is over
    editor.Move(160, RowY(1), false);
    editor.Release(MouseButton::Left, 160, RowY(1));
    EXPECT_EQ(Hits(editor.Section(), 1).size(), 3u);
    EXPECT_EQ(editor.Section().Track(4)->Count(), 0u);
}

TEST_F(PatternEditorTest, AtTheLimitADragAddsUpTo300AndTheReleaseWarns) {
    // Fourteen full rows and 19 notes in row 14, one short of the 300 limit.
    PaintNotes(299);
    ASSERT_EQ(editor.NoteCount(), 299);
    ASSERT_TRUE(dialogs.Messages().empty());
    // x 400 is past row 14's last note at 377, so the press paints the 300th note, and each move,
    // 20 pixels on, finds the limit reached.
    editor.Press(MouseButton::Left, 400, RowY(14), false);  // past row 14's 19 notes
    editor.Move(420, RowY(14), false);
    editor.Move(440, RowY(14), false);
    EXPECT_TRUE(dialogs.Messages().empty()) << "the box waits for the release";
    // The limit message comes once, at release, not once for each refused move.
    editor.Release(MouseButton::Left, 440, RowY(14));
    EXPECT_EQ(editor.NoteCount(), 300);
    const auto shown = dialogs.Details();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, msg::kPtnNoteLimit);
    EXPECT_EQ(shown[0].caption, "Waring");
}

TEST_F(PatternEditorTest, TheLengthFieldSetsTheShownSectionAndItsPartner) {
    // The length array is indexed Main A, A Fill, Main B, B Fill. A Fill pairs with Main A, so
    // typing 8 there sets both, while the B pair keeps 1.
    editor.ShowSection(kAFill);
    EXPECT_TRUE(editor.SetLengthText("8"));
    EXPECT_EQ(editor.Attributes().length, (std::array<int, 4>{8, 8, 1, 1}));
    editor.ShowSection(kBFill);
    EXPECT_EQ(editor.LengthText(), "1");
    EXPECT_EQ(editor.Attributes().length[kMainB], 1);
}

TEST_F(PatternEditorTest, TheLengthFieldTakesDigitsOnly) {
    struct Case {
        const char* text;
        bool taken;
        int length;
    };
    // Leading zeros are taken, and an empty field is taken as length 0. A sign, a letter or a
    // leading space is refused and leaves the 5 set first.
    const Case cases[] = {{"12", true, 12}, {"0012", true, 12}, {"", true, 0},
                          {"-3", false, 5}, {"3a", false, 5},   {" 4", false, 5}};
    for (const auto& c : cases) {
        // Reset to 5 before each case, so that a refused text shows the length unchanged.
        ASSERT_TRUE(editor.SetLengthText("5"));
        EXPECT_EQ(editor.SetLengthText(c.text), c.taken) << c.text;
        EXPECT_EQ(editor.Attributes().length[kMainA], c.length) << c.text;
        EXPECT_EQ(editor.Attributes().length[kAFill], c.length) << c.text;
    }
}

TEST_F(PatternEditorTest, ShowingASectionGivesItsPartnerItsLength) {
    // A file may carry different lengths for Main B and B Fill; showing one pairs them.
    editor.ShowSection(kMainB);
    // Main B and B Fill get 4, Main A and A Fill get 2, and showing B Fill keeps its pair at 4.
    editor.SetLengthText("4");
    editor.ShowSection(kMainA);
    editor.SetLengthText("2");
    editor.ShowSection(kBFill);
    EXPECT_EQ(editor.Attributes().length, (std::array<int, 4>{2, 2, 4, 4}));
}

TEST_F(PatternEditorTest, KitAndChannelFieldsTakeNumbersInRange) {
    struct Case {
        const char* text;
        bool kit;
        bool channel;
    };
    // Kits run to 128, the programs a program change selects (see ClampKit).
    const Case cases[] = {{"1", true, true},     {"16", true, true},   {"17", true, false},
                          {"100", true, false},  {"101", true, false}, {"128", true, false},
                          {"129", false, false}, {"0", false, false},  {"", false, false},
                          {"-1", false, false},  {"9x", false, false}};
    // Kits take 1 to 128 and channels 1 to 16; zero, empty, negative and partly numeric texts are
    // refused by both.
    for (const auto& c : cases) {
        EXPECT_EQ(editor.SetKitText(c.text), c.kit) << c.text;
        EXPECT_EQ(editor.SetChannelText(c.text), c.channel) << c.text;
    }
    editor.SetKitText("100");
    // The arrows stop at the ends of the range: up from 128 stays 128, and down from 1 stays 1.
    editor.KitUp();
    EXPECT_EQ(editor.Kit(), 101);
    editor.SetKitText("128");
    editor.KitUp();
    EXPECT_EQ(editor.Kit(), 128);
    editor.SetKitText("1");
    editor.KitDown();
    EXPECT_EQ(editor.Kit(), 1);
    editor.SetChannelText("16");
    editor.ChannelUp();
    EXPECT_EQ(editor.Channel(), 16);
    editor.SetChannelText("1");
    editor.ChannelDown();
    EXPECT_EQ(editor.Channel(), 1);
}

TEST_F(PatternEditorTest, PaintingBeyondTheLengthGrowsTheSectionAndItsPartner) {
    editor.ShowSection(kMainB);
    editor.SetLengthText("4");
    // x 207 is 101 pixels past the origin, which is beat 5, so Main B and B Fill grow to 6 while
    // Main A and A Fill stay 1.
    Click(106 + 5 * 20 + 1, RowY(0));  // in the sixth beat
    EXPECT_EQ(editor.Attributes().length, (std::array<int, 4>{1, 1, 6, 6}));
    EXPECT_EQ(editor.LengthText(), "6");
}

TEST_F(PatternEditorTest, TheLengthNeverShrinksByEditing) {
    // Erasing the only note keeps the typed length of 8: painting may grow a length, but erasing
    // does not shrink it.
    editor.SetLengthText("8");
    Click(110, RowY(0));
    Click(110, RowY(0), MouseButton::Right);
    EXPECT_EQ(editor.NoteCount(), 0);
    EXPECT_EQ(editor.Attributes().length[kMainA], 8);
}

TEST_F(PatternEditorTest, RightButtonErasesAndADragStaysOnItsRowUnlessShiftIsHeld) {
    // Rows 2 and 3 each get notes at ticks 9, 153, 297 and 441.
    for (int row : {2, 3}) PaintRow(row, 4);  // x 107, 122, 137, 152
    // The right press at 108 erases row 2's first note. The first move erases row 2's note at 122
    // though the pointer is over row 3, and the Shift move erases row 3's note at 137, leaving 2
    // and 3.
    editor.Press(MouseButton::Right, 108, RowY(2), false);
    editor.Move(123, RowY(3), false);  // over row 3, erases on row 2
    editor.Move(138, RowY(3), true);   // Shift: the row under the pointer
    editor.Release(MouseButton::Right, 138, RowY(3));
    EXPECT_EQ(Hits(editor.Section(), 2).size(), 2u);
    EXPECT_EQ(Hits(editor.Section(), 3).size(), 3u);
    EXPECT_EQ(editor.NoteCount(), 5);
}

TEST_F(PatternEditorTest, ANoteIsFoundOnlyWhileThePointerIsInItsOwnBeat) {
    Click(125, RowY(0));  // tick 182: its square reaches into beat 1
    ASSERT_EQ(editor.NoteCount(), 1);
    Click(128, RowY(0));  // inside the square, but in beat 1: a new note
    EXPECT_EQ(editor.NoteCount(), 2);
    // The right click at 125 is in beat 0 and erases the tick 182 note, leaving the one that x 128
    // gave (22 × 9.6 = 211.2, cut to 211).
    Click(125, RowY(0), MouseButton::Right);
    EXPECT_EQ(Hits(editor.Section(), 0), (std::vector<Hit>{{211, 100}}));
}

TEST_F(PatternEditorTest, MovingANoteFollowsThePointerAndRefilesItUnderItsNewBeat) {
    Click(116, RowY(5));  // tick 96
    // One pixel right of the note is still on it, so this press starts a move instead of painting.
    editor.Press(MouseButton::Left, 117, RowY(5), false);
    editor.Move(147, RowY(9), false);  // +30 pixels: +288 ticks, the row stays
    editor.Release(MouseButton::Left, 147, RowY(9));
    // 96 + 288 = 384 is the start of beat 2, so Main A grows to three beats.
    EXPECT_EQ(Hits(editor.Section(), 5), (std::vector<Hit>{{384, 100}}));
    EXPECT_EQ(editor.Attributes().length[kMainA], 3);
}

TEST_F(PatternEditorTest, MovingANoteLeftPastTickZeroLeavesItAtZero) {
    Click(116, RowY(0));
    editor.Press(MouseButton::Left, 117, RowY(0), false);
    // Both moves ask for negative ticks, and the note stops at 0.
    editor.Move(60, RowY(0), false);
    editor.Move(40, RowY(0), false);
    editor.Release(MouseButton::Left, 40, RowY(0));
    EXPECT_EQ(Hits(editor.Section(), 0), (std::vector<Hit>{{0, 100}}));
}

TEST_F(PatternEditorTest, TheRulerMovesTheCursorAndTheNameColumnAuditions) {
    // y 50 is above the rows, on the ruler; x 126 is one beat past the origin, so the cursor seeks
    // tick 192.
    const GestureOutcome ruler = editor.Press(MouseButton::Left, 126, 50, false);
    ASSERT_TRUE(ruler.seekTick.has_value());
    EXPECT_EQ(*ruler.seekTick, 192u);
    const GestureOutcome drag = editor.Move(20, 50, false);
    EXPECT_EQ(drag.seekTick, 0u) << "never before tick 0";
    editor.Release(MouseButton::Left, 20, 50);

    // x 40 is in the names column: a left click there auditions the row and highlights it, and
    // adds no note.
    const GestureOutcome name = Click(40, RowY(6));
    EXPECT_EQ(name.auditionRow, 6);
    EXPECT_EQ(name.audition, AuditionSource::Names);
    EXPECT_EQ(editor.HighlightedRow(), 6);
    // A right click in the names column asks for the context menu instead of a sound, and still
    // moves the highlight.
    const GestureOutcome menu = Click(40, RowY(9), MouseButton::Right);
    EXPECT_TRUE(menu.contextMenu);
    EXPECT_FALSE(menu.auditionRow.has_value());
    EXPECT_EQ(editor.HighlightedRow(), 9);
    EXPECT_EQ(editor.NoteCount(), 0);
}

TEST_F(PatternEditorTest, ZoomStaysWithin4And30PixelsPerBeat) {
    editor.SetTool(PatternTool::Zoom);
    // Left clicks widen the beats and stop at 30; right clicks narrow them and stop at 4.
    for (int i = 0; i < 10; ++i) Click(200, RowY(0));
    EXPECT_EQ(editor.Grid().beatWidth, 30);
    for (int i = 0; i < 20; ++i) Click(200, RowY(0), MouseButton::Right);
    EXPECT_EQ(editor.Grid().beatWidth, 4);
    EXPECT_EQ(editor.NoteCount(), 0) << "the zoom tool never paints";
    // With the last flag set, the wheel zooms by two pixels a notch by these numbers: 4 + 3 × 2 =
    // 10, and 10 − 5 × 2 would be 0 but stops at 4.
    editor.Wheel(3, 200, RowY(0), true);
    EXPECT_EQ(editor.Grid().beatWidth, 10);
    editor.Wheel(-5, 200, RowY(0), true);
    EXPECT_EQ(editor.Grid().beatWidth, 4);
}

TEST_F(PatternEditorTest, TheWheelScrollsBeatsOverTheGridAndRowsOverTheNames) {
    // Over the grid a negative wheel scrolls right, so −3 gives beat 3, and +5 would give −2 but
    // stops at 0.
    editor.Wheel(-3, 300, RowY(0), false);
    EXPECT_EQ(editor.Grid().scrollBeat, 3);
    editor.Wheel(5, 300, RowY(0), false);
    EXPECT_EQ(editor.Grid().scrollBeat, 0);
    editor.SetVisibleRows(10);
    // Over the names the wheel scrolls rows. With 10 of 15 rows visible, the first row can reach
    // only 5, so −9 stops there.
    editor.Wheel(-9, 40, RowY(0), false);
    EXPECT_EQ(editor.Grid().firstRow, 5);
    editor.SetVisibleRows(15);
    EXPECT_EQ(editor.Grid().firstRow, 0) << "no vertical range when every row shows";
}

TEST_F(PatternEditorTest, CopyLineReadsTheSourceAtPasteTime) {
    // A press in the names column highlights row 0, the row CopyLine takes as its source.
    editor.Press(MouseButton::Left, 40, RowY(0), false);  // highlight row 0
    editor.CopyLine();
    Click(116, RowY(0));  // added after the copy
    editor.Press(MouseButton::Left, 40, RowY(4), false);
    // The note at tick 96, painted after the copy, arrives in row 4, so the copy keeps the row,
    // not the notes it held then.
    editor.PasteLine();
    EXPECT_EQ(Hits(editor.Section(), 4), (std::vector<Hit>{{96, 100}}));
    EXPECT_EQ(editor.NoteCount(), 2);
}

TEST_F(PatternEditorTest, PasteReplacesANoteAtTheSameTickWithoutCounting) {
    Click(116, RowY(0));
    Click(116, RowY(1));
    editor.Press(MouseButton::Left, 40, RowY(0), false);
    editor.CopyLine();
    editor.Press(MouseButton::Left, 40, RowY(1), false);
    // Each paste finds row 1's note at tick 96 and replaces it, so the count stays 2 and no limit
    // message is shown.
    editor.PasteLine();
    editor.PasteLine();
    EXPECT_EQ(Hits(editor.Section(), 1), (std::vector<Hit>{{96, 100}}));
    EXPECT_EQ(editor.NoteCount(), 2);
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(PatternEditorTest, PasteAllCopiesEveryRowOfAnotherSectionUpToTheLimit) {
    // Between the columns PaintRow uses, so that no pasted note meets one at its tick.
    for (int i = 0; i < 3; ++i) Click(114 + 15 * i, RowY(0));
    for (int i = 0; i < 2; ++i) Click(114 + 15 * i, RowY(7));
    editor.CopyAll();
    editor.ShowSection(kBFill);
    // B Fill receives Main A's rows 0 and 7 with the same ticks and velocities.
    editor.PasteAll();
    EXPECT_EQ(Hits(editor.Section(), 0), Hits(editor.Pattern().Section(kMainA), 0));
    EXPECT_EQ(Hits(editor.Section(), 7), Hits(editor.Pattern().Section(kMainA), 7));
    EXPECT_EQ(editor.NoteCount(), 5);

    // Into a section holding 298 notes only two more fit; what was pasted stays.
    editor.ShowSection(kMainB);
    PaintNotes(298);
    // Only two of the five copied notes fit. The other three are dropped with a single message,
    // and the two that were added stay.
    editor.PasteAll();
    EXPECT_EQ(editor.NoteCount(), 300);
    EXPECT_EQ(dialogs.Messages(), (std::vector<std::string>{std::string(msg::kPtnNoteLimit)}));
}

TEST_F(PatternEditorTest, ClearLineAndClearAllRemoveTheNotes) {
    PaintRow(0, 2);
    PaintRow(1, 3);
    editor.Press(MouseButton::Left, 40, RowY(1), false);
    // Row 1 is highlighted, so ClearLine removes its three notes and leaves row 0's two.
    editor.ClearLine();
    EXPECT_EQ(editor.NoteCount(), 2);
    editor.ClearAll();
    EXPECT_EQ(editor.NoteCount(), 0);
    // Clearing everything also drops the selection.
    EXPECT_FALSE(editor.SelectedNote());
}

TEST_F(PatternEditorTest, NotePropertySetsVelocityAndTickWithinTheBeat) {
    // x 146 is 40 pixels past the origin, tick 384, the start of beat 2.
    Click(126 + 20, RowY(2));  // beat 2
    const NotePtr note = editor.SelectedNote();
    ASSERT_TRUE(note);
    // Velocity 300 is held at 127 and the offset 250 at 191, the beat's last tick, giving tick 384
    // + 191 = 575.
    editor.ApplyNoteProperty(note, 300, 250);
    EXPECT_EQ(Hits(editor.Section(), 2), (std::vector<Hit>{{384 + 191, 127}}));
    // Offset 0 puts the note back at the beat's start, 384.
    editor.ApplyNoteProperty(note, 5, 0);
    EXPECT_EQ(Hits(editor.Section(), 2), (std::vector<Hit>{{384, 5}}));

    // The dialog outlives its note: an erased note takes no values, and the user is told.
    dialogs.Clear();
    Click(126 + 20, RowY(2), MouseButton::Right);
    // The test still holds the erased note's pointer, yet applying values to it fails, and with
    // nothing selected the selected-note property reads disabled.
    EXPECT_FALSE(editor.ApplyNoteProperty(note, 90, 10));
    EXPECT_EQ(editor.NoteCount(), 0);
    EXPECT_FALSE(editor.SelectedNoteProperty().enabled);
    EXPECT_EQ(dialogs.Messages(),
              (std::vector<std::string>{std::string(msg::kNotePropertyNoteGone)}));
}

TEST_F(PatternEditorTest, NotePropertyReachesItsNoteAfterTheSelectionMoved) {
    Click(116, RowY(1));
    const NotePtr note = editor.SelectedNote();
    ASSERT_TRUE(note);
    // Another note selected, then another section shown: the dialog's note still takes OK.
    Click(126 + 20, RowY(4));
    ASSERT_NE(editor.SelectedNote(), note);
    const std::vector<Hit> other = Hits(editor.Section(), 4);
    editor.ShowSection(kMainB);
    dialogs.Clear();
    // Offset 7 in beat 0 moves the note from 96 to 7 in Main A, though Main B is shown, and the
    // step takes the property dialog's name.
    EXPECT_TRUE(editor.ApplyNoteProperty(note, 33, 7));
    EXPECT_TRUE(dialogs.Messages().empty());
    EXPECT_EQ(Hits(editor.Pattern().Section(kMainA), 1), (std::vector<Hit>{{7, 33}}));
    // Row 4's note, the selection at the time of the call, is untouched.
    EXPECT_EQ(Hits(editor.Pattern().Section(kMainA), 4), other);
    EXPECT_EQ(editor.UndoText(), "Undo Note Property");
}

TEST_F(PatternEditorTest, NotePropertyForANoteUndoneAwaySaysSo) {
    Click(116, RowY(1));
    const NotePtr note = editor.SelectedNote();
    ASSERT_TRUE(note);
    // Undoing the paint removes the note that the pointer still refers to.
    editor.Undo();
    dialogs.Clear();
    EXPECT_FALSE(editor.ApplyNoteProperty(note, 33, 7));
    EXPECT_EQ(editor.NoteCount(), 0);
    EXPECT_EQ(editor.UndoText(), "Undo");  // no step was recorded
    EXPECT_EQ(dialogs.Messages(),
              (std::vector<std::string>{std::string(msg::kNotePropertyNoteGone)}));
}

TEST_F(PatternEditorTest, DoubleClickOnANoteAsksForItsProperties) {
    Click(116, RowY(0));
    // One pixel right of the tick 96 note is on it; x 200 has no note.
    const GestureOutcome out = editor.DoubleClick(117, RowY(0));
    EXPECT_TRUE(out.noteProperty);
    EXPECT_EQ(editor.NoteCount(), 1);
    EXPECT_FALSE(editor.DoubleClick(200, RowY(0)).noteProperty);
}

TEST_F(PatternEditorTest, EachGestureIsOneUndoStep) {
    // x 110, 140 and 170 are 30 pixels apart, so this single gesture paints three notes.
    editor.Press(MouseButton::Left, 110, RowY(0), false);
    editor.Move(140, RowY(0), false);
    editor.Move(170, RowY(0), false);
    editor.Release(MouseButton::Left, 170, RowY(0));
    ASSERT_EQ(editor.NoteCount(), 3);
    const auto painted = Hits(editor.Section(), 0);

    // x 111 is on the first note, at tick 38, so this drag moves that note rather than painting.
    editor.Press(MouseButton::Left, 111, RowY(0), false);  // move the first note
    editor.Move(150, RowY(0), false);
    editor.Release(MouseButton::Left, 150, RowY(0));
    const auto moved = Hits(editor.Section(), 0);
    ASSERT_NE(moved, painted);

    editor.Undo();
    EXPECT_EQ(Hits(editor.Section(), 0), painted);
    editor.Undo();
    EXPECT_EQ(editor.NoteCount(), 0);
    EXPECT_FALSE(editor.CanUndo());
    editor.Redo();
    editor.Redo();
    EXPECT_EQ(Hits(editor.Section(), 0), moved);
    EXPECT_FALSE(editor.CanRedo());

    // A press that changes nothing records nothing; a new edit drops what was undone.
    Click(40, RowY(3));
    editor.Undo();
    Click(300, RowY(1));
    EXPECT_FALSE(editor.CanRedo());
    editor.Undo();
    EXPECT_EQ(Hits(editor.Section(), 0), painted);
}

TEST_F(PatternEditorTest, UndoBringsBackLengthsAndTheSectionEdited) {
    editor.ShowSection(kMainB);
    // x 167 is in beat 3, so the paint also grows Main B and B Fill to four beats.
    Click(106 + 3 * 20 + 1, RowY(0));
    editor.ShowSection(kMainA);
    // Undo switches back to the section it edited, removes the note and restores the length of 1.
    editor.Undo();
    EXPECT_EQ(editor.ShownSection(), kMainB);
    EXPECT_EQ(editor.NoteCount(), 0);
    EXPECT_EQ(editor.Attributes().length[kMainB], 1);
    editor.Redo();
    EXPECT_EQ(editor.Attributes().length[kBFill], 4);
}

// The length field and the growth of the length under the pointer are steps of the history:
// undo brings the old length back and redo the new one.
TEST_F(PatternEditorTest, TypedLengthsAndHoverGrowthAreUndoneAndRedone) {
    ASSERT_TRUE(editor.SetLengthText("1"));
    ASSERT_TRUE(editor.SetLengthText("12"));
    EXPECT_EQ(editor.UndoText(), "Undo Length");
    editor.Undo();
    EXPECT_EQ(editor.LengthText(), "1") << "typing 1 then 12 is one step";
    EXPECT_FALSE(editor.CanUndo());
    editor.Redo();
    EXPECT_EQ(editor.Attributes().length, (std::array<int, 4>{12, 12, 1, 1}));
    // Typing again after the field was left, or in another section, is a step of its own.
    editor.EndLengthTyping();
    ASSERT_TRUE(editor.SetLengthText("6"));
    editor.ShowSection(kMainB);
    ASSERT_TRUE(editor.SetLengthText("3"));
    editor.Undo();
    EXPECT_EQ(editor.Attributes().length, (std::array<int, 4>{6, 6, 1, 1}));
    editor.Undo();
    EXPECT_EQ(editor.Attributes().length, (std::array<int, 4>{12, 12, 1, 1}));
    editor.ShowSection(kMainA);

    // A note in the fifth beat, then the length typed shorter than the notes.
    Click(106 + 4 * 20 + 5, RowY(2));
    // x 191 is in beat 4 (85 / 20), inside the length of 12, so the paint grows nothing; the typed
    // 2 then leaves the note past the end.
    ASSERT_TRUE(editor.SetLengthText("2"));
    editor.Move(106 + 4 * 20 + 6, RowY(2) + 2, false);  // hovering over the note
    // Hovering over the note grows the length back to five beats, recorded as a step of its own.
    EXPECT_EQ(editor.LengthText(), "5");
    EXPECT_EQ(editor.UndoText(), "Undo Grow Length");
    editor.Undo();
    EXPECT_EQ(editor.LengthText(), "2");
    // Undoing the typed 2 reaches the 12 from before. The note stays, because the paint step is
    // older.
    editor.Undo();
    EXPECT_EQ(editor.LengthText(), "12");
    EXPECT_EQ(editor.NoteCount(), 1);
    editor.Redo();
    editor.Redo();
    EXPECT_EQ(editor.LengthText(), "5");
    // Hovering where the length already holds the note records nothing more.
    editor.Move(106 + 4 * 20 + 6, RowY(2) + 2, false);
    editor.Undo();
    EXPECT_EQ(editor.LengthText(), "2");
}

TEST_F(PatternEditorTest, EachStepIsNamedForTheUndoAndRedoCommands) {
    EXPECT_EQ(editor.UndoText(), "Undo");
    EXPECT_EQ(editor.RedoText(), "Redo");
    struct Case {
        std::function<void()> edit;
        const char* name;
    };
    // The cases run in order, each on what the ones before left. The move drags the note painted
    // by the first case, Note Property edits the selection, and from Paste All on the edits fall
    // on A Fill.
    const Case cases[] = {
        {[&] { Click(110, RowY(0)); }, "Paint"},
        {[&] {
             editor.Press(MouseButton::Left, 111, RowY(0), false);
             editor.Move(150, RowY(0), false);
             editor.Release(MouseButton::Left, 150, RowY(0));
         },
         "Move"},
        {[&] { editor.ApplyNoteProperty(editor.SelectedNote(), 50, 3); }, "Note Property"},
        {[&] { editor.PasteLine(); }, "Paste Line"},
        {[&] {
             editor.CopyAll();
             editor.ShowSection(kAFill);
             editor.PasteAll();
         },
         "Paste All"},
        {[&] { editor.ClearLine(); }, "Clear Line"},
        {[&] { Click(110, RowY(4)); }, "Paint"},
        {[&] { Click(111, RowY(4), MouseButton::Right); }, "Erase"},
        {[&] { editor.ClearAll(); }, "Clear All"},
    };
    editor.CopyLine();                                    // row 0
    editor.Press(MouseButton::Left, 10, RowY(1), false);  // the names column: row 1 highlighted
    for (const Case& c : cases) {
        c.edit();
        EXPECT_EQ(editor.UndoText(), std::string("Undo ") + c.name);
    }
    // Undoing hands the last step's name to the redo command.
    editor.Undo();
    EXPECT_EQ(editor.RedoText(), "Redo Clear All");
}

// Whether the pattern differs from the file: the history's clean point and the fields the
// file carries beside the notes.
TEST_F(PatternEditorTest, ModifiedFollowsTheCleanPointNameAndKit) {
    TempDir dir;
    EXPECT_FALSE(editor.IsModified()) << "a new pattern counts as saved";
    Click(116, RowY(4));
    EXPECT_TRUE(editor.IsModified());
    editor.Undo();
    EXPECT_FALSE(editor.IsModified()) << "undone back to the clean point";
    editor.Redo();
    // The file prompt is answered ahead of time, and the save marks the current history point as
    // clean.
    dialogs.AnswerFile(dir.file("a.ptn"));
    ASSERT_TRUE(editor.Save(100));
    EXPECT_FALSE(editor.IsModified());
    editor.Undo();
    EXPECT_TRUE(editor.IsModified()) << "the saved note undone";
    editor.Redo();
    EXPECT_FALSE(editor.IsModified());

    // Name and kit count as changes only while they differ from what was saved, so setting them
    // back clears the flag without any undo.
    editor.SetName("Other");
    EXPECT_TRUE(editor.IsModified());
    editor.SetName("");
    EXPECT_FALSE(editor.IsModified());
    ASSERT_TRUE(editor.SetKitText("9"));
    EXPECT_TRUE(editor.IsModified());
    ASSERT_TRUE(editor.SetKitText("1"));
    // The length is a history step, so only undoing it returns the editor to clean.
    ASSERT_TRUE(editor.SetLengthText("7"));
    EXPECT_TRUE(editor.IsModified());
    editor.Undo();
    EXPECT_FALSE(editor.IsModified());

    NoteTable table{};
    ASSERT_TRUE(editor.Edit(dir.file("a.ptn"), table));
    EXPECT_FALSE(editor.IsModified());
    editor.New();
    EXPECT_FALSE(editor.IsModified());
}

TEST_F(PatternEditorTest, UndoOfPasteAndClearRestoresTheNotes) {
    // Four notes are made in Main A, copied whole into A Fill and then cleared there.
    PaintRow(0, 4);
    editor.CopyAll();
    editor.ShowSection(kAFill);
    editor.PasteAll();
    editor.ClearAll();
    editor.Undo();
    EXPECT_EQ(editor.NoteCount(), 4);
    editor.Undo();
    EXPECT_EQ(editor.NoteCount(), 0);
    // Main A keeps its four notes throughout, because both steps touched A Fill only.
    EXPECT_EQ(editor.Pattern().Section(kMainA).CountPadNotes(), 4);
}

TEST_F(PatternEditorTest, UndoneNotesAreCopiesNotSharedWithTheHistory) {
    Click(116, RowY(0));
    const NotePtr first = editor.SelectedNote();
    // Velocity 50 and offset 10 are applied; the two undos remove the edit and then the note, and
    // the redo restores the note.
    editor.ApplyNoteProperty(first, 50, 10);
    editor.Undo();
    editor.Undo();
    editor.Redo();
    // The note now in the model is a copy: changing the old pointer touches nothing.
    first->SetVelocity(1);
    EXPECT_EQ(Hits(editor.Section(), 0), (std::vector<Hit>{{96, 100}}));
}

TEST_F(PatternEditorTest, SaveRunsTheChecksThenAsksForAPath) {
    TempDir dir;
    // A name with a slash fails the checks, so Save reports once and writes nothing.
    editor.SetName("Bad/Name");
    Click(116, RowY(0));
    EXPECT_FALSE(editor.Save(120));
    EXPECT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_TRUE(test::FolderContents(dir.path()).empty());

    editor.SetName("Groove");
    // A cancelled file prompt, given as no path, also ends the save without writing.
    dialogs.AnswerFile(std::nullopt);
    EXPECT_FALSE(editor.Save(120));

    dialogs.AnswerFile(dir.file("Ptn001.ptn"));
    ASSERT_TRUE(editor.Save(120));
    EXPECT_EQ(editor.FilePath(), dir.file("Ptn001.ptn"));
    const Bytes bytes = test::ReadBytes(dir.file("Ptn001.ptn"));
    ASSERT_GT(bytes.size(), 20u);
    // Bytes 12 and 13 hold the tempo passed to Save, low byte first; << binds tighter than |, so
    // the high byte is shifted before the two are joined.
    EXPECT_EQ(bytes[12] | bytes[13] << 8, 120) << "the program tempo is written";
}

TEST_F(PatternEditorTest, EditLoadsAFileAndRefusesOneWithoutTheMark) {
    TempDir dir;
    NoteTable table{};
    // Pads 0 to 14 get note numbers 36 to 50.
    for (std::size_t pad = 0; pad < 15; ++pad) table[pad] = static_cast<std::uint8_t>(36 + pad);

    // Kit 7 and one note in row 4 are saved, to be read back further down.
    editor.SetKitText("7");
    Click(116, RowY(4));
    dialogs.AnswerFile(dir.file("a.ptn"));
    ASSERT_TRUE(editor.Save(100));

    editor.New();
    EXPECT_EQ(editor.NoteCount(), 0);
    EXPECT_TRUE(editor.FilePath().empty());
    EXPECT_FALSE(editor.CanUndo());

    // A file without the mark that Edit checks for.
    const std::string junk = dir.write("junk.ptn", std::string("KITH and more"));
    // A note painted first shows that the refusal keeps the editor's current contents.
    Click(200, RowY(1));
    EXPECT_FALSE(editor.Edit(junk, table));
    // The message ends with the file's name, not its folder.
    EXPECT_EQ(dialogs.Messages().back(), std::string(msg::kIncorrectFormatFile) + "junk.ptn");
    EXPECT_EQ(editor.NoteCount(), 1) << "a refused file leaves the editor as it was";

    // Loading restores the saved note, the kit and the path.
    EXPECT_TRUE(editor.Edit(dir.file("a.ptn"), table));
    EXPECT_EQ(Hits(editor.Section(), 4), (std::vector<Hit>{{96, 100}}));
    EXPECT_EQ(editor.Section().Track(1)->Count(), 0u);
    EXPECT_EQ(editor.Kit(), 7);
    EXPECT_EQ(editor.FilePath(), dir.file("a.ptn"));
}

TEST_F(PatternEditorTest, EveryEditMovesTheRevision) {
    // moved reports whether the revision changed since its last call and then takes the new value,
    // so each check covers one action.
    auto revision = editor.Revision();
    auto moved = [&] {
        const bool changed = editor.Revision() != revision;
        revision = editor.Revision();
        return changed;
    };
    Click(116, RowY(0));
    EXPECT_TRUE(moved());
    // Showing a section changes no notes but still moves the revision.
    editor.ShowSection(kMainB);
    EXPECT_TRUE(moved());
    editor.SetLengthText("3");
    EXPECT_TRUE(moved());
    editor.Undo();
    EXPECT_TRUE(moved());
}

TEST_F(PatternEditorTest, SaveAddsTheExtensionToANameTypedWithoutIt) {
    TempDir dir;
    PaintRow(0, 1);
    // The prompt answers with a path that has no extension.
    dialogs.AnswerFile(dir.file("Ptn051"));
    ASSERT_TRUE(editor.Save(100));
    EXPECT_EQ(editor.FilePath(), dir.file("Ptn051.ptn"));
    EXPECT_EQ(test::FolderContents(dir.path()), std::vector<std::string>{"Ptn051.ptn"});
}

TEST_F(PatternEditorTest, AHugeTypedLengthIsHeldAtFourDigitsAndRefusedBySave) {
    // Values over four digits, even ones too big for an int, are taken and held at 9999 for the
    // shown section and its partner.
    for (const char* text : {"99999999", "99999999999999999999", "10000"}) {
        ASSERT_TRUE(editor.SetLengthText(text)) << text;
        EXPECT_EQ(editor.LengthText(), "9999") << text;
        EXPECT_EQ(editor.Attributes().length[kAFill], 9999) << text;
    }
    // The scroll range ends at the last beat, 9999 − 1, and a larger request stops there.
    EXPECT_EQ(editor.MaxScrollBeat(), 9998);
    editor.SetScrollBeat(1 << 30);
    EXPECT_EQ(editor.Grid().scrollBeat, 9998);
    // Save refuses a length outside 1 to 128, and the message names the section.
    EXPECT_FALSE(editor.Save(100));
    EXPECT_EQ(dialogs.Messages(),
              std::vector<std::string>{"The pattern length must be [1,128] - Main A"});
}

TEST_F(PatternEditorTest, AnImportedSectionIsOneUndoStepOnTheShownSectionOnly) {
    PaintRow(0, 3);
    editor.ShowSection(kMainB);
    PaintRow(2, 2);
    SectionNotes notes;
    // Imported hits give pad, tick and velocity: pad 1 at tick 0, and pad 4 at tick 970, in beat
    // 5, so the section needs six beats.
    notes.length = 6;
    notes.hits = {{1, 0, 110}, {4, 5 * 192 + 10, 64}};
    // The import replaces Main B's two painted notes and sets Main B and B Fill to 6. Main A keeps
    // its three notes and two beats.
    ASSERT_TRUE(editor.ReplaceShownSection(notes));
    EXPECT_EQ(editor.NoteCount(), 2);
    EXPECT_EQ(editor.LengthText(), "6");
    EXPECT_EQ(editor.Attributes().length, (std::array<int, 4>{2, 2, 6, 6}));
    EXPECT_EQ(editor.Pattern().Section(kMainA).CountPadNotes(), 3);
    EXPECT_TRUE(dialogs.Messages().empty());

    // One undo brings back Main B's painted row 2 and its length of 1.
    editor.Undo();
    EXPECT_EQ(editor.NoteCount(), 2);
    EXPECT_EQ(editor.Section().Track(2)->Count(), 2u);
    EXPECT_EQ(editor.Attributes().length[kMainB], 1);
    editor.Redo();
    EXPECT_EQ(editor.Section().Track(4)->Count(), 1u);
    EXPECT_EQ(editor.Attributes().length[kBFill], 6);
}

TEST_F(PatternEditorTest, AnImportThePatternsRulesRefuseChangesNothing) {
    PaintRow(0, 3);
    SectionNotes tooLong;
    // One beat over the limit of 128.
    tooLong.length = 129;
    tooLong.hits = {{0, 0, 100}};
    SectionNotes tooMany;
    // 301 hits, one more than the 300 reached by painting above.
    for (std::uint32_t i = 0; i < 301; ++i) tooMany.hits.push_back({0, i, 100});
    tooMany.length = 2;
    EXPECT_FALSE(editor.ReplaceShownSection(tooLong));
    EXPECT_FALSE(editor.ReplaceShownSection(tooMany));
    // Each refusal shows one message naming the shown section, Main A.
    EXPECT_EQ(dialogs.Messages(), (std::vector<std::string>{
                                      "The pattern length must be [1,128] - Main A",
                                      "The total number of notes must be less than 300 - Main A"}));
    EXPECT_EQ(editor.NoteCount(), 3);
    EXPECT_EQ(editor.LengthText(), "2");  // the painting grew it to two beats
    editor.Undo();
    EXPECT_EQ(editor.NoteCount(), 2);  // the last step is still the painting
}

}  // namespace
}  // namespace veldo
