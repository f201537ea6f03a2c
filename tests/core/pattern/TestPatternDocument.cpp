/*
 * Drives a PatternDocument through its fields, the grid controller's mouse gestures and its file
 * commands, with scripted dialogs that answer file prompts and record messages. The grid maps x to
 * beats at 20 pixels a beat from x = 106, so Click(116, y) puts a note at tick 96 of beat 0, and
 * painting past the length grows it. Every edit is a named history step, and undo and redo restore
 * the notes, the lengths and the section edited. The history's clean point, together with the name
 * and kit, decides IsModified, and views learn of changes only through the bits the document
 * pushes to its subscribers.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PatternEditing.h"
#include "TempDir.h"
#include "common/Messages.h"
#include "pattern/PatternFile.h"

namespace veldo {
namespace {

using test::Hit;
using test::Hits;
using test::RowY;
using test::TempDir;

class PatternDocumentTest : public test::PatternEditingTest {};

TEST_F(PatternDocumentTest, StartsOnMainAWithTheStartValues) {
    // A new document shows Main A with length 1, kit 1 and channel 10.
    EXPECT_EQ(document.ShownSection(), kMainA);
    EXPECT_EQ(document.LengthText(), "1");
    EXPECT_EQ(document.Kit(), 1);
    EXPECT_EQ(document.Channel(), 10);
}

TEST_F(PatternDocumentTest, TheLengthFieldSetsTheShownSectionAndItsPartner) {
    document.ShowSection(kAFill);
    EXPECT_TRUE(document.SetLengthText("8"));
    // The length field writes to the shown section and its partner: A Fill and Main A both get 8,
    // while Main B and B Fill stay at 1.
    EXPECT_EQ(document.Attributes().length, (std::array<int, 4>{8, 8, 1, 1}));
    document.ShowSection(kBFill);
    EXPECT_EQ(document.LengthText(), "1");
    EXPECT_EQ(document.Attributes().length[kMainB], 1);
}

TEST_F(PatternDocumentTest, TheLengthFieldTakesDigitsOnly) {
    struct Case {
        const char* text;
        bool taken;
        int length;
    };
    // Leading zeros are accepted and empty text gives 0. Any refused text leaves the 5 set before
    // it.
    const Case cases[] = {{"12", true, 12}, {"0012", true, 12}, {"", true, 0},
                          {"-3", false, 5}, {"3a", false, 5},   {" 4", false, 5}};
    for (const auto& c : cases) {
        ASSERT_TRUE(document.SetLengthText("5"));
        EXPECT_EQ(document.SetLengthText(c.text), c.taken) << c.text;
        EXPECT_EQ(document.Attributes().length[kMainA], c.length) << c.text;
        EXPECT_EQ(document.Attributes().length[kAFill], c.length) << c.text;
    }
}

TEST_F(PatternDocumentTest, ShowingASectionGivesItsPartnerItsLength) {
    // A file may carry different lengths for Main B and B Fill; showing one pairs them.
    document.ShowSection(kMainB);
    document.SetLengthText("4");
    document.ShowSection(kMainA);
    document.SetLengthText("2");
    document.ShowSection(kBFill);
    EXPECT_EQ(document.Attributes().length, (std::array<int, 4>{2, 2, 4, 4}));
}

TEST_F(PatternDocumentTest, KitAndChannelFieldsTakeNumbersInRange) {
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
    // Kits take 1 to 128 and channels 1 to 16. Zero, empty text, negative numbers and trailing
    // letters are refused by both.
    for (const auto& c : cases) {
        EXPECT_EQ(document.SetKitText(c.text), c.kit) << c.text;
        EXPECT_EQ(document.SetChannelText(c.text), c.channel) << c.text;
    }
    document.SetKitText("100");
    document.KitUp();
    EXPECT_EQ(document.Kit(), 101);
    document.SetKitText("128");
    document.KitUp();
    // KitUp stops at 128 and KitDown at 1, and the channel buttons stop at 16 and 1 in the same
    // way.
    EXPECT_EQ(document.Kit(), 128);
    document.SetKitText("1");
    document.KitDown();
    EXPECT_EQ(document.Kit(), 1);
    document.SetChannelText("16");
    document.ChannelUp();
    EXPECT_EQ(document.Channel(), 16);
    document.SetChannelText("1");
    document.ChannelDown();
    EXPECT_EQ(document.Channel(), 1);
}

TEST_F(PatternDocumentTest, NotePropertySetsVelocityAndTickWithinTheBeat) {
    // x = 146 is 40 pixels past 106, which is beat 2, on row 2's track.
    Click(126 + 20, RowY(2));  // beat 2
    const NotePtr note = grid.SelectedNote();
    ASSERT_TRUE(note);
    // Velocity 300 is held at 127 and tick 250 at 191, so the note moves to 384 + 191 within beat
    // 2.
    document.ApplyNoteProperty(note, 300, 250);
    EXPECT_EQ(Hits(document.Section(), 2), (std::vector<Hit>{{384 + 191, 127}}));
    document.ApplyNoteProperty(note, 5, 0);
    EXPECT_EQ(Hits(document.Section(), 2), (std::vector<Hit>{{384, 5}}));

    // The dialog outlives its note: an erased note takes no values, and the user is told.
    dialogs.Clear();
    // A right click erases the note while the test still holds its pointer.
    Click(126 + 20, RowY(2), MouseButton::Right);
    EXPECT_FALSE(document.ApplyNoteProperty(note, 90, 10));
    EXPECT_EQ(document.NoteCount(), 0);
    EXPECT_FALSE(grid.SelectedNoteProperty().enabled);
    EXPECT_EQ(dialogs.Messages(),
              (std::vector<std::string>{std::string(msg::kNotePropertyNoteGone)}));
}

TEST_F(PatternDocumentTest, NotePropertyReachesItsNoteAfterTheSelectionMoved) {
    Click(116, RowY(1));
    const NotePtr note = grid.SelectedNote();
    ASSERT_TRUE(note);
    // Another note selected, then another section shown: the dialog's note still takes OK.
    Click(126 + 20, RowY(4));
    ASSERT_NE(grid.SelectedNote(), note);
    const std::vector<Hit> other = Hits(document.Section(), 4);
    document.ShowSection(kMainB);
    dialogs.Clear();
    // The note on Main A takes the values while Main B is shown, and no message is given.
    EXPECT_TRUE(document.ApplyNoteProperty(note, 33, 7));
    EXPECT_TRUE(dialogs.Messages().empty());
    EXPECT_EQ(Hits(document.Pattern().Section(kMainA), 1), (std::vector<Hit>{{7, 33}}));
    EXPECT_EQ(Hits(document.Pattern().Section(kMainA), 4), other);
    EXPECT_EQ(document.UndoText(), "Undo Note Property");
}

TEST_F(PatternDocumentTest, NotePropertyForANoteUndoneAwaySaysSo) {
    Click(116, RowY(1));
    const NotePtr note = grid.SelectedNote();
    ASSERT_TRUE(note);
    // Undoing the paint removes the note, so the held pointer no longer matches any note in the
    // model.
    document.Undo();
    dialogs.Clear();
    EXPECT_FALSE(document.ApplyNoteProperty(note, 33, 7));
    EXPECT_EQ(document.NoteCount(), 0);
    EXPECT_EQ(document.UndoText(), "Undo");  // no step was recorded
    EXPECT_EQ(dialogs.Messages(),
              (std::vector<std::string>{std::string(msg::kNotePropertyNoteGone)}));
}

TEST_F(PatternDocumentTest, UndoBringsBackLengthsAndTheSectionEdited) {
    document.ShowSection(kMainB);
    // x = 167 is in beat 3 of Main B, so the paint also grows Main B's length to 4.
    Click(106 + 3 * 20 + 1, RowY(0));
    document.ShowSection(kMainA);
    document.Undo();
    // Undo switches back to the section the step edited, not the one shown when it is undone.
    EXPECT_EQ(document.ShownSection(), kMainB);
    EXPECT_EQ(document.NoteCount(), 0);
    EXPECT_EQ(document.Attributes().length[kMainB], 1);
    document.Redo();
    EXPECT_EQ(document.Attributes().length[kBFill], 4);
}

// The length field and the growth of the length under the pointer are steps of the history:
// undo brings the old length back and redo the new one.
TEST_F(PatternDocumentTest, TypedLengthsAndHoverGrowthAreUndoneAndRedone) {
    // Both texts fall into one Length step while the field is being typed, so one undo goes back
    // to the starting 1.
    ASSERT_TRUE(document.SetLengthText("1"));
    ASSERT_TRUE(document.SetLengthText("12"));
    EXPECT_EQ(document.UndoText(), "Undo Length");
    document.Undo();
    EXPECT_EQ(document.LengthText(), "1") << "typing 1 then 12 is one step";
    EXPECT_FALSE(document.CanUndo());
    document.Redo();
    EXPECT_EQ(document.Attributes().length, (std::array<int, 4>{12, 12, 1, 1}));
    // Typing again after the field was left, or in another section, is a step of its own.
    document.EndLengthTyping();
    // EndLengthTyping ends the running step, and showing Main B ends it as well, so 6 and 3 are
    // two steps.
    ASSERT_TRUE(document.SetLengthText("6"));
    document.ShowSection(kMainB);
    ASSERT_TRUE(document.SetLengthText("3"));
    document.Undo();
    EXPECT_EQ(document.Attributes().length, (std::array<int, 4>{6, 6, 1, 1}));
    document.Undo();
    EXPECT_EQ(document.Attributes().length, (std::array<int, 4>{12, 12, 1, 1}));
    document.ShowSection(kMainA);

    // A note in the fifth beat, then the length typed shorter than the notes.
    Click(106 + 4 * 20 + 5, RowY(2));
    ASSERT_TRUE(document.SetLengthText("2"));
    // Hovering over a note beyond the length grows the length to hold that beat, 4 + 1 = 5, as a
    // step of its own.
    grid.Move(106 + 4 * 20 + 6, RowY(2) + 2, false);  // hovering over the note
    EXPECT_EQ(document.LengthText(), "5");
    EXPECT_EQ(document.UndoText(), "Undo Grow Length");
    document.Undo();
    EXPECT_EQ(document.LengthText(), "2");
    document.Undo();
    // The second undo takes back the typed 2 and leaves the painted note.
    EXPECT_EQ(document.LengthText(), "12");
    EXPECT_EQ(document.NoteCount(), 1);
    document.Redo();
    document.Redo();
    EXPECT_EQ(document.LengthText(), "5");
    // Hovering where the length already holds the note records nothing more.
    grid.Move(106 + 4 * 20 + 6, RowY(2) + 2, false);
    // Because nothing more was recorded, this undo still takes back the growth, back to 2.
    document.Undo();
    EXPECT_EQ(document.LengthText(), "2");
}

TEST_F(PatternDocumentTest, EachStepIsNamedForTheUndoAndRedoCommands) {
    EXPECT_EQ(document.UndoText(), "Undo");
    EXPECT_EQ(document.RedoText(), "Redo");
    struct Case {
        std::function<void()> edit;
        const char* name;
    };
    const Case cases[] = {
        {[&] { Click(110, RowY(0)); }, "Paint"},
        {[&] {
             grid.Press(MouseButton::Left, 111, RowY(0), false);
             grid.Move(150, RowY(0), false);
             grid.Release(MouseButton::Left, 150, RowY(0));
         },
         "Move"},
        {[&] { document.ApplyNoteProperty(grid.SelectedNote(), 50, 3); }, "Note Property"},
        {[&] { grid.PasteLine(); }, "Paste Line"},
        {[&] {
             grid.CopyAll();
             document.ShowSection(kAFill);
             grid.PasteAll();
         },
         "Paste All"},
        {[&] { grid.ClearLine(); }, "Clear Line"},
        {[&] { Click(110, RowY(4)); }, "Paint"},
        {[&] { Click(111, RowY(4), MouseButton::Right); }, "Erase"},
        {[&] { grid.ClearAll(); }, "Clear All"},
    };
    // Done before the cases so that Paste Line and Clear Line have a copied row and a highlighted
    // row to work on.
    grid.CopyLine();                                    // row 0
    grid.Press(MouseButton::Left, 10, RowY(1), false);  // the names column: row 1 highlighted
    for (const Case& c : cases) {
        // Each case builds on the ones before it: Move drags the note just painted, and Note
        // Property edits the note the drag left selected.
        c.edit();
        EXPECT_EQ(document.UndoText(), std::string("Undo ") + c.name);
    }
    document.Undo();
    // Undo moves the last step's name over to the Redo command.
    EXPECT_EQ(document.RedoText(), "Redo Clear All");
}

// Whether the pattern differs from the file: the history's clean point and the fields the
// file carries beside the notes.
TEST_F(PatternDocumentTest, ModifiedFollowsTheCleanPointNameAndKit) {
    TempDir dir;
    EXPECT_FALSE(document.IsModified()) << "a new pattern counts as saved";
    Click(116, RowY(4));
    EXPECT_TRUE(document.IsModified());
    document.Undo();
    EXPECT_FALSE(document.IsModified()) << "undone back to the clean point";
    document.Redo();
    dialogs.AnswerFile(dir.file("a.ptn"));
    // Saving sets the clean point at the redone paint, so undoing that paint counts as modified
    // again.
    ASSERT_TRUE(document.Save(100));
    EXPECT_FALSE(document.IsModified());
    document.Undo();
    EXPECT_TRUE(document.IsModified()) << "the saved note undone";
    document.Redo();
    EXPECT_FALSE(document.IsModified());

    document.SetName("Other");
    EXPECT_TRUE(document.IsModified());
    // The name and kit are compared with the saved values, so setting them back clears the mark.
    document.SetName("");
    EXPECT_FALSE(document.IsModified());
    ASSERT_TRUE(document.SetKitText("9"));
    EXPECT_TRUE(document.IsModified());
    ASSERT_TRUE(document.SetKitText("1"));
    ASSERT_TRUE(document.SetLengthText("7"));
    EXPECT_TRUE(document.IsModified());
    // Undoing the typed length returns to the clean point.
    document.Undo();
    EXPECT_FALSE(document.IsModified());

    NoteTable table{};
    // Loading the file just saved and calling New both start with nothing modified.
    ASSERT_TRUE(document.Edit(dir.file("a.ptn"), table));
    EXPECT_FALSE(document.IsModified());
    document.New();
    EXPECT_FALSE(document.IsModified());
}

TEST_F(PatternDocumentTest, UndoOfPasteAndClearRestoresTheNotes) {
    PaintRow(0, 4);
    grid.CopyAll();
    document.ShowSection(kAFill);
    grid.PasteAll();
    grid.ClearAll();
    document.Undo();
    EXPECT_EQ(document.NoteCount(), 4);
    document.Undo();
    EXPECT_EQ(document.NoteCount(), 0);
    EXPECT_EQ(document.Pattern().Section(kMainA).CountPadNotes(), 4);
}

TEST_F(PatternDocumentTest, UndoneNotesAreCopiesNotSharedWithTheHistory) {
    Click(116, RowY(0));
    const NotePtr first = grid.SelectedNote();
    document.ApplyNoteProperty(first, 50, 10);
    // The two undos take back the property change and the paint, and the redo brings back a note
    // that is a fresh copy.
    document.Undo();
    document.Undo();
    document.Redo();
    // The note now in the model is a copy: changing the old pointer touches nothing.
    first->SetVelocity(1);
    // The note still has velocity 100 and tick 96 from the first paint, since only that step was
    // redone.
    EXPECT_EQ(Hits(document.Section(), 0), (std::vector<Hit>{{96, 100}}));
}

TEST_F(PatternDocumentTest, SaveRunsTheChecksThenAsksForAPath) {
    TempDir dir;
    // The slash in the name fails the checks before any file dialog opens.
    document.SetName("Bad/Name");
    Click(116, RowY(0));
    EXPECT_FALSE(document.Save(120));
    EXPECT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_TRUE(test::FolderContents(dir.path()).empty());

    document.SetName("Groove");
    // A cancelled file dialog makes Save fail.
    dialogs.AnswerFile(std::nullopt);
    EXPECT_FALSE(document.Save(120));

    dialogs.AnswerFile(dir.file("Ptn001.ptn"));
    ASSERT_TRUE(document.Save(120));
    EXPECT_EQ(document.FilePath(), dir.file("Ptn001.ptn"));
    const Bytes bytes = test::ReadBytes(dir.file("Ptn001.ptn"));
    ASSERT_GT(bytes.size(), 20u);
    // Bytes 12 and 13 follow the tag, size, two zero bytes and section count, and hold the tempo
    // passed to Save in little-endian order.
    EXPECT_EQ(bytes[12] | bytes[13] << 8, 120) << "the program tempo is written";
}

TEST_F(PatternDocumentTest, EditLoadsAFileAndRefusesOneWithoutTheMark) {
    TempDir dir;
    NoteTable table{};
    for (std::size_t pad = 0; pad < 15; ++pad) table[pad] = static_cast<std::uint8_t>(36 + pad);

    document.SetKitText("7");
    Click(116, RowY(4));
    dialogs.AnswerFile(dir.file("a.ptn"));
    ASSERT_TRUE(document.Save(100));

    document.New();
    EXPECT_EQ(document.NoteCount(), 0);
    EXPECT_TRUE(document.FilePath().empty());
    EXPECT_FALSE(document.CanUndo());

    // The file begins with a tag other than the pattern file's, so Edit refuses it.
    const std::string junk = dir.write("junk.ptn", std::string("KITH and more"));
    // x = 200 is beat 4 of track 1, and this note must survive the refused load.
    Click(200, RowY(1));
    EXPECT_FALSE(document.Edit(junk, table));
    EXPECT_EQ(dialogs.Messages().back(), std::string(msg::kIncorrectFormatFile) + "junk.ptn");
    EXPECT_EQ(document.NoteCount(), 1) << "a refused file leaves the editor as it was";

    EXPECT_TRUE(document.Edit(dir.file("a.ptn"), table));
    // The saved note at tick 96 of beat 0 on track 4 comes back, and the note painted on track 1
    // before the load is gone.
    EXPECT_EQ(Hits(document.Section(), 4), (std::vector<Hit>{{96, 100}}));
    EXPECT_EQ(document.Section().Track(1)->Count(), 0u);
    // The kit saved before New returns with the file.
    EXPECT_EQ(document.Kit(), 7);
    EXPECT_EQ(document.FilePath(), dir.file("a.ptn"));
}

TEST_F(PatternDocumentTest, SaveAddsTheExtensionToANameTypedWithoutIt) {
    TempDir dir;
    PaintRow(0, 1);
    // The dialog's answer has no extension, so Save adds .ptn and writes only that file.
    dialogs.AnswerFile(dir.file("Ptn051"));
    ASSERT_TRUE(document.Save(100));
    EXPECT_EQ(document.FilePath(), dir.file("Ptn051.ptn"));
    EXPECT_EQ(test::FolderContents(dir.path()), std::vector<std::string>{"Ptn051.ptn"});
}

TEST_F(PatternDocumentTest, AHugeTypedLengthIsHeldAtFourDigitsAndRefusedBySave) {
    for (const char* text : {"99999999", "99999999999999999999", "10000"}) {
        // Text of any length is taken, but the value is held at 9999; "10000" already exceeds
        // that.
        ASSERT_TRUE(document.SetLengthText(text)) << text;
        EXPECT_EQ(document.LengthText(), "9999") << text;
        EXPECT_EQ(document.Attributes().length[kAFill], 9999) << text;
    }
    // The last beat the view can scroll to is one less than the length, and a larger request is
    // held there.
    EXPECT_EQ(grid.MaxScrollBeat(), 9998);
    grid.SetScrollBeat(1 << 30);
    EXPECT_EQ(grid.Grid().scrollBeat, 9998);
    // The checks run before the file dialog, so this refusal shows only the length message.
    EXPECT_FALSE(document.Save(100));
    EXPECT_EQ(dialogs.Messages(),
              std::vector<std::string>{"The pattern length must be [1,128] - Main A"});
}

TEST_F(PatternDocumentTest, AnImportedSectionIsOneUndoStepOnTheShownSectionOnly) {
    PaintRow(0, 3);
    document.ShowSection(kMainB);
    PaintRow(2, 2);
    SectionNotes notes;
    notes.length = 6;
    // Each hit is a track, a time and a velocity: track 1 at tick 0, and track 4 in beat 5, which
    // fits within the length of 6.
    notes.hits = {{1, 0, 110}, {4, 5 * 192 + 10, 64}};
    ASSERT_TRUE(document.ReplaceShownSection(notes));
    EXPECT_EQ(document.NoteCount(), 2);
    EXPECT_EQ(document.LengthText(), "6");
    // The import sets Main B and B Fill to 6 and leaves Main A's length of 2 and its three notes
    // alone.
    EXPECT_EQ(document.Attributes().length, (std::array<int, 4>{2, 2, 6, 6}));
    EXPECT_EQ(document.Pattern().Section(kMainA).CountPadNotes(), 3);
    EXPECT_TRUE(dialogs.Messages().empty());

    // One undo brings back the two notes painted on row 2 and the length of 1.
    document.Undo();
    EXPECT_EQ(document.NoteCount(), 2);
    EXPECT_EQ(document.Section().Track(2)->Count(), 2u);
    EXPECT_EQ(document.Attributes().length[kMainB], 1);
    document.Redo();
    EXPECT_EQ(document.Section().Track(4)->Count(), 1u);
    EXPECT_EQ(document.Attributes().length[kBFill], 6);
}

TEST_F(PatternDocumentTest, AnImportThePatternsRulesRefuseChangesNothing) {
    PaintRow(0, 3);
    SectionNotes tooLong;
    tooLong.length = 129;
    tooLong.hits = {{0, 0, 100}};
    SectionNotes tooMany;
    // 301 notes at ticks 0 to 300, which is over the limit named in the message.
    for (std::uint32_t i = 0; i < 301; ++i) tooMany.hits.push_back({0, i, 100});
    tooMany.length = 2;
    EXPECT_FALSE(document.ReplaceShownSection(tooLong));
    EXPECT_FALSE(document.ReplaceShownSection(tooMany));
    // Each refusal shows one message naming the shown section and changes neither the notes nor
    // the length.
    EXPECT_EQ(dialogs.Messages(), (std::vector<std::string>{
                                      "The pattern length must be [1,128] - Main A",
                                      "The total number of notes must be less than 300 - Main A"}));
    EXPECT_EQ(document.NoteCount(), 3);
    // PaintRow(0, 3) clicks at x = 107, 122 and 137, and the last of these falls in beat 1.
    EXPECT_EQ(document.LengthText(), "2");  // the painting grew it to two beats
    document.Undo();
    EXPECT_EQ(document.NoteCount(), 2);  // the last step is still the painting
}

// The views learn of every change from what the document pushes, whoever made it: an edit,
// undo and redo, a load, New and the fields each push what a view redraws; a refused text
// pushes nothing.
TEST_F(PatternDocumentTest, EveryEditUndoAndLoadPushesWhatTheViewsRedraw) {
    TempDir dir;
    NoteTable table{};
    const std::string saved = dir.file("a.ptn");
    test::RecordedChanges recorded;
    // The subscription is held for the whole test, and the listener records each set of bits
    // pushed.
    const auto subscription = document.Subscribe(recorded.Listener());
    struct Case {
        const char* what;
        std::function<void()> action;
        unsigned pushed;  // at least these bits
    };
    // The cases run in order and depend on each other: the undo case takes back the length typed
    // before it, and the load reads the file saved two cases earlier.
    const Case cases[] = {
        {"paint", [&] { Click(116, RowY(0)); }, kPatternChangeNotes | kPatternChangeHistory},
        {"paint past the length", [&] { Click(106 + 2 * 20 + 1, RowY(1)); },
         kPatternChangeNotes | kPatternChangeLengths | kPatternChangeHistory},
        {"length", [&] { document.SetLengthText("7"); },
         kPatternChangeLengths | kPatternChangeHistory},
        {"section", [&] { document.ShowSection(kMainB); },
         kPatternChangeSection | kPatternChangeNotes},
        {"undo", [&] { document.Undo(); },
         kPatternChangeReplaced | kPatternChangeNotes | kPatternChangeLengths |
             kPatternChangeSection | kPatternChangeHistory},
        {"redo", [&] { document.Redo(); },
         kPatternChangeReplaced | kPatternChangeNotes | kPatternChangeLengths |
             kPatternChangeHistory},
        {"name", [&] { document.SetName("Groove"); }, kPatternChangeFields},
        {"kit", [&] { document.KitUp(); }, kPatternChangeFields},
        {"channel", [&] { document.SetChannelText("3"); }, kPatternChangeFields},
        {"save",
         [&] {
             dialogs.AnswerFile(saved);
             ASSERT_TRUE(document.Save(100));
         },
         kPatternChangeFile},
        {"new", [&] { document.New(); },
         kPatternChangeReplaced | kPatternChangeNotes | kPatternChangeFile | kPatternChangeHistory},
        {"load", [&] { ASSERT_TRUE(document.Edit(saved, table)); },
         kPatternChangeReplaced | kPatternChangeNotes | kPatternChangeLengths |
             kPatternChangeFields | kPatternChangeFile | kPatternChangeHistory},
    };
    for (const Case& c : cases) {
        // Take clears what earlier cases pushed, so each case is judged only on its own bits.
        recorded.Take();
        c.action();
        // Only the listed bits must be present; extra bits do not fail a case.
        EXPECT_EQ(recorded.Take() & c.pushed, c.pushed) << c.what;
    }
    ASSERT_EQ(document.LengthText(), "7");
    // Refused texts, and setting the name to its current value, must push nothing.
    EXPECT_FALSE(document.SetLengthText("x"));
    EXPECT_FALSE(document.SetKitText("0"));
    document.SetName("Groove");
    EXPECT_TRUE(recorded.sets.empty()) << "nothing changed, nothing pushed";
}

}  // namespace
}  // namespace veldo
