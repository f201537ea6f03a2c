// The Song page's editor without a window: its commands, its fields and list, and the messages
// it shows through the dialog seam. Each step check's own message is covered by the step check
// tests; here only that the editor shows what the check answers and keeps the list as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "ScriptedDialogs.h"
#include "TempDir.h"
#include "common/Messages.h"
#include "song/SongEditor.h"
#include "song/SongFile.h"

namespace veldo {
namespace {

using K = StepKind;

// Remembers what each file or folder dialog was opened with.
class RecordingDialogs : public test::ScriptedDialogs {
public:
    // One dialog opening: its kind and the two string arguments it was given, in the order the
    // dialog takes them.
    struct Call {
        std::string what;  // "open", "save" or "folder"
        std::string first;
        std::string second;
    };
    // Each override records the call and then hands back the scripted answer unchanged, so tests
    // can check the arguments while keeping the scripted behavior.
    std::optional<std::string> ChooseOpenFile(std::string_view filter,
                                              std::string_view initial) override {
        calls.push_back({"open", std::string(filter), std::string(initial)});
        return ScriptedDialogs::ChooseOpenFile(filter, initial);
    }
    std::optional<std::string> ChooseSaveFile(std::string_view filter,
                                              std::string_view initial) override {
        calls.push_back({"save", std::string(filter), std::string(initial)});
        return ScriptedDialogs::ChooseSaveFile(filter, initial);
    }
    std::optional<std::string> ChooseFolder(std::string_view title,
                                            std::string_view start) override {
        calls.push_back({"folder", std::string(title), std::string(start)});
        return ScriptedDialogs::ChooseFolder(title, start);
    }
    std::vector<Call> calls;
};

class SongEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Patterns 1, 2, 3 and 5 exist in the play folder; 4 and 7 do not, which the add checks
        // rely on.
        for (const char* name : {"Ptn001.ptn", "Ptn002.ptn", "Ptn003.ptn", "Ptn005.ptn"})
            dir.write(name, std::string("PTSH"));
    }
    // Types a step into the fields and presses Add.
    bool AddStep(const std::string& pattern, K kind, const std::string& fill = "") {
        editor.SetText(SongField::PatternNo, pattern);
        editor.ChooseKind(kind);
        if (!fill.empty()) editor.SetText(SongField::FillTime, fill);
        return editor.Add();
    }
    // Add with no row selected: the step goes to the end.
    bool AppendStep(const std::string& pattern, K kind, const std::string& fill = "") {
        editor.SetSelection({});
        return AddStep(pattern, kind, fill);
    }
    std::vector<std::string> PatternColumn() const {
        std::vector<std::string> texts;
        for (const StepRow& row : editor.Rows()) texts.push_back(row.pattern);
        return texts;
    }

    test::TempDir dir;
    RecordingDialogs dialogs;
    // The folder given without its trailing slash: the editor adds it.
    SongEditor editor{dialogs, dir.path().substr(0, dir.path().size() - 1)};
};

TEST_F(SongEditorTest, StartsAsNewLeavesIt) {
    // A cleared field reads as one space, not as an empty string.
    EXPECT_EQ(editor.Text(SongField::FileName), " ");
    EXPECT_EQ(editor.Text(SongField::SongName), " ");
    EXPECT_EQ(editor.Text(SongField::PatternNo), "1");
    EXPECT_EQ(editor.Text(SongField::FillTime), " ");
    EXPECT_FALSE(editor.FillEnabled());
    EXPECT_EQ(editor.Kind(), K::kMainA);
    EXPECT_TRUE(editor.Rows().empty());
    EXPECT_TRUE(editor.Editable());
    EXPECT_EQ(editor.PlayFolder(), dir.path());
}

TEST_F(SongEditorTest, ChoosingAKindSetsTheFillField) {
    struct Case {
        K kind;
        const char* text;
        bool enabled;
    };
    // The earlier "005:005" is overwritten in every case. Only the two insert-fill kinds leave the
    // field enabled, the fill kinds show 001:000 but disabled, and the main kinds show an empty
    // field.
    const Case cases[] = {
        {K::kAInsertFill, "001:000", true}, {K::kMainA, "", false}, {K::kAFill, "001:000", false},
        {K::kBInsertFill, "001:000", true}, {K::kMainB, "", false}, {K::kBFill, "001:000", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(StepKindName(c.kind));
        editor.SetText(SongField::FillTime, "005:005");
        editor.ChooseKind(c.kind);
        EXPECT_EQ(editor.Kind(), c.kind);
        EXPECT_EQ(editor.Text(SongField::FillTime), c.text);
        EXPECT_EQ(editor.FillEnabled(), c.enabled);
    }
}

TEST_F(SongEditorTest, AddAppendsOrInsertsBeforeTheFirstSelectedRowAndSelectsTheNewRow) {
    ASSERT_TRUE(AddStep("1", K::kMainA));
    EXPECT_EQ(editor.Selection(), std::vector<int>{0});
    ASSERT_TRUE(AppendStep("2", K::kBInsertFill, "002:096"));
    EXPECT_EQ(editor.Selection(), std::vector<int>{1});

    // Rows 0 and 1 selected: the new step goes in before row 0.
    editor.SetSelection({1, 0});
    ASSERT_TRUE(AddStep("3", K::kAFill));
    EXPECT_EQ(editor.Selection(), std::vector<int>{0});
    EXPECT_EQ(PatternColumn(), (std::vector<std::string>{"Ptn003  ->  Main A", "Ptn001  ->  Main A",
                                                         "Ptn002  ->  Main B"}));
    ASSERT_EQ(editor.Rows().size(), 3u);
    EXPECT_EQ(editor.Rows()[2].number, "3");
    // Row numbers are counted from 1, and a fill kind shows as Main A or Main B in the pattern
    // column.
    EXPECT_EQ(editor.Rows()[2].fill, "Insert B Fill at the time of ticks: 002:096");
    // The fill text fits (measure − 1) × 192 + tick: 002:096 gives 192 + 96 = 288.
    EXPECT_EQ(editor.CurrentSong().steps()[2], MakeStep(2, K::kBInsertFill, 288));

    // No row selected: appended.
    ASSERT_TRUE(AppendStep("5", K::kMainB));
    EXPECT_EQ(editor.Selection(), std::vector<int>{3});
    EXPECT_EQ(editor.Rows()[3].pattern, "Ptn005  ->  Main B");

    // The new row stays selected, so a step added right after goes in before it.
    ASSERT_TRUE(AddStep("1", K::kBFill));
    EXPECT_EQ(editor.Selection(), std::vector<int>{3});
    EXPECT_EQ(editor.Rows()[3].pattern, "Ptn001  ->  Main B");
    EXPECT_EQ(editor.Rows()[4].pattern, "Ptn005  ->  Main B");
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(SongEditorTest, AStepTheChecksRefuseShowsTheirMessageAndLeavesTheList) {
    ASSERT_TRUE(AddStep("1", K::kMainA));
    // The pattern file is looked for in the folder for playing songs.
    EXPECT_FALSE(AddStep("7", K::kMainA));
    EXPECT_FALSE(AddStep("x", K::kMainA));
    EXPECT_EQ(dialogs.Messages(),
              (std::vector<std::string>{std::string(msg::kSongPatternMissing) + "Ptn007.ptn" +
                                            std::string(msg::kSongPatternMissingTail),
                                        std::string(msg::kSongPatternDecimal)}));
    EXPECT_EQ(editor.CurrentSong().size(), 1u);
    EXPECT_EQ(editor.Rows().size(), 1u);

    // After the folder changes, the same number is found there.
    std::filesystem::create_directories(dir.file("sub"));
    dir.write("sub/Ptn007.ptn", std::string("PTSH"));
    // Once the play folder holds Ptn007.ptn, the same number is accepted.
    editor.SetPlayFolder(dir.file("sub"));
    EXPECT_TRUE(AddStep("7", K::kMainA));
}

TEST_F(SongEditorTest, TheHundredTwentyNinthStepIsRefused) {
    // 128 steps fill the song, so the next add fails with the too-many-steps message.
    for (int i = 0; i < 128; ++i) ASSERT_TRUE(AddStep("1", K::kMainA)) << i;
    EXPECT_FALSE(AddStep("1", K::kMainA));
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{std::string(msg::kSongTooManySteps)});
    EXPECT_EQ(editor.CurrentSong().size(), 128u);
}

TEST_F(SongEditorTest, ModifyReplacesTheFirstSelectedRow) {
    ASSERT_TRUE(AppendStep("1", K::kMainA));
    ASSERT_TRUE(AppendStep("2", K::kMainA));
    ASSERT_TRUE(AppendStep("3", K::kMainA));
    editor.SetSelection({2, 1});
    editor.SetText(SongField::PatternNo, "9");  // no Ptn009.ptn: changing a step does not look
    editor.ChooseKind(K::kBInsertFill);
    editor.SetText(SongField::FillTime, "003:010");
    ASSERT_TRUE(editor.Modify());
    // 003:010 gives 2 × 192 + 10 = 394; only row 1, the lowest selected, changes.
    EXPECT_EQ(editor.CurrentSong().steps()[1], MakeStep(9, K::kBInsertFill, 394));
    EXPECT_EQ(editor.CurrentSong().steps()[2], MakeStep(3, K::kMainA));
    EXPECT_EQ(editor.Rows()[1].pattern, "Ptn009  ->  Main B");
    // Selection comes back in ascending order even though it was set as {2, 1}.
    EXPECT_EQ(editor.Selection(), (std::vector<int>{1, 2}));

    // A tick of 192 is out of range, so Modify fails and the step keeps its earlier fill.
    editor.SetText(SongField::FillTime, "003:192");
    EXPECT_FALSE(editor.Modify());
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{std::string(msg::kSongFillTick)});
    EXPECT_EQ(editor.CurrentSong().steps()[1], MakeStep(9, K::kBInsertFill, 394));

    // Without a selected row nothing happens.
    editor.SetSelection({});
    dialogs.Clear();
    EXPECT_FALSE(editor.Modify());
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(SongEditorTest, AddAndModifyWaitUntilTheSongIsEditable) {
    ASSERT_TRUE(AddStep("1", K::kMainA));
    editor.SetEditable(false);
    EXPECT_FALSE(AddStep("2", K::kMainA));
    editor.SetSelection({0});
    EXPECT_FALSE(editor.Modify());
    // No message is shown: a locked editor refuses these actions without saying anything.
    EXPECT_EQ(editor.CurrentSong().steps(), std::vector<SongStep>{MakeStep(1, K::kMainA)});
    EXPECT_TRUE(dialogs.Messages().empty());
    // Delete is not locked.
    EXPECT_TRUE(editor.Delete());
    editor.SetEditable(true);
    EXPECT_TRUE(AddStep("2", K::kMainA));
}

TEST_F(SongEditorTest, DeleteRemovesEverySelectedRow) {
    for (const char* p : {"1", "2", "3", "5"}) ASSERT_TRUE(AppendStep(p, K::kMainA));
    // Index 7 lies past the end and is ignored; rows 1 and 3 go, and the rest are renumbered.
    editor.SetSelection({3, 1, 7});
    ASSERT_TRUE(editor.Delete());
    EXPECT_EQ(PatternColumn(),
              (std::vector<std::string>{"Ptn001  ->  Main A", "Ptn003  ->  Main A"}));
    EXPECT_EQ(editor.Rows()[1].number, "2");
    EXPECT_TRUE(editor.Selection().empty());

    EXPECT_FALSE(editor.Delete());
    // The message ends with a trailing space.
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{"No item is selected "});
    EXPECT_EQ(editor.CurrentSong().size(), 2u);
}

TEST_F(SongEditorTest, ClickingARowShowsItsStep) {
    ASSERT_TRUE(AppendStep("3", K::kBFill));
    ASSERT_TRUE(AppendStep("2", K::kAInsertFill, "002:096"));
    ASSERT_TRUE(AppendStep("5", K::kMainB));
    struct Case {
        int row;
        const char* pattern;
        K kind;
        const char* fill;
        bool enabled;
    };
    // A main kind shows the fill field as a single space, and only the insert fill keeps it
    // enabled.
    const Case cases[] = {
        {0, "3", K::kBFill, "001:000", false},
        {1, "2", K::kAInsertFill, "002:096", true},
        {2, "5", K::kMainB, " ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        editor.SetSelection({});
        editor.ClickRow(c.row);
        EXPECT_EQ(editor.Text(SongField::PatternNo), c.pattern);
        EXPECT_EQ(editor.Kind(), c.kind);
        EXPECT_EQ(editor.Text(SongField::FillTime), c.fill);
        EXPECT_EQ(editor.FillEnabled(), c.enabled);
        EXPECT_EQ(editor.Selection(), std::vector<int>{c.row});
    }
    // A row that is not there changes nothing.
    editor.ClickRow(3);
    EXPECT_EQ(editor.Text(SongField::PatternNo), "5");
}

TEST_F(SongEditorTest, SaveAsRefusesAnEmptySongAndABadNameBeforeAskingForAPath) {
    EXPECT_FALSE(editor.SaveAs());
    ASSERT_TRUE(AddStep("1", K::kMainA));
    editor.SetText(SongField::SongName, "Bad*Name");
    EXPECT_FALSE(editor.SaveAs());
    EXPECT_EQ(dialogs.Messages(),
              (std::vector<std::string>{"No item in list box", std::string(msg::kSongName)}));
    // No file dialog was opened, so both checks run before any path is asked for.
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(SongEditorTest, SaveAsWritesTheSongUnderTheTrimmedNameAndShowsTheFileName) {
    ASSERT_TRUE(AppendStep("5", K::kMainA));
    ASSERT_TRUE(AppendStep("1", K::kBInsertFill, "002:096"));
    editor.SetText(SongField::SongName, "  My Song  ");

    // The first SaveAs answers the dialog with nothing: it returns false and the file name field
    // stays as it was.
    dialogs.AnswerFile(std::nullopt);  // cancelled: nothing written
    EXPECT_FALSE(editor.SaveAs());
    EXPECT_EQ(editor.Text(SongField::FileName), " ");

    const std::string path = dir.file("Song004.song");
    dialogs.AnswerFile(path);
    ASSERT_TRUE(editor.SaveAs());
    // Both SaveAs calls opened the save dialog; the second one is checked here.
    ASSERT_EQ(dialogs.calls.size(), 2u);
    EXPECT_EQ(dialogs.calls[1].what, "save");
    EXPECT_EQ(dialogs.calls[1].first, "Song File(*.song)|*.song||");
    EXPECT_EQ(dialogs.calls[1].second, "*.song");
    EXPECT_EQ(editor.Text(SongField::FileName), "Song004.song");
    EXPECT_EQ(editor.FilePath(), path);

    Song read;
    ASSERT_TRUE(LoadSong(path, read));
    // The stored name is trimmed of the spaces on both sides.
    EXPECT_EQ(read.name(), "My Song");
    EXPECT_EQ(read.steps(), editor.CurrentSong().steps());
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(SongEditorTest, ASaveThatCannotBeWrittenSaysSo) {
    ASSERT_TRUE(AddStep("1", K::kMainA));
    // The folder "missing" does not exist, so the write fails, the message names the path, and no
    // file appears.
    const std::string path = dir.file("missing/Song001.song");
    dialogs.AnswerFile(path);
    EXPECT_FALSE(editor.SaveAs());
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{std::string(msg::kWriteFailed) + path});
    EXPECT_EQ(editor.Text(SongField::FileName), " ");
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(SongEditorTest, OpenFillsTheListAndTheNamesAfterNew) {
    Song song("Groove");
    song.append(MakeStep(5, K::kMainA));
    song.append(MakeStep(1, K::kBInsertFill, 288));
    const std::string path = dir.file("Song002.song");
    ASSERT_TRUE(SaveSong(song, path));

    ASSERT_TRUE(AddStep("3", K::kAInsertFill, "004:000"));
    editor.SetEditable(false);
    dialogs.AnswerFile(path);
    // Open replaces the song that was being edited and, even though the editor was locked, resets
    // the other fields and the lock as New does.
    ASSERT_TRUE(editor.Open());
    EXPECT_EQ(dialogs.calls.back().first, "Song File(*.song)|*.song||");
    EXPECT_EQ(editor.CurrentSong(), song);
    EXPECT_EQ(editor.Text(SongField::FileName), "Song002.song");
    EXPECT_EQ(editor.Text(SongField::SongName), "Groove");
    EXPECT_EQ(PatternColumn(),
              (std::vector<std::string>{"Ptn005  ->  Main A", "Ptn001  ->  Main B"}));
    // What New does to the other fields.
    EXPECT_EQ(editor.Text(SongField::PatternNo), "1");
    EXPECT_EQ(editor.Kind(), K::kMainA);
    EXPECT_FALSE(editor.FillEnabled());
    EXPECT_TRUE(editor.Selection().empty());
    EXPECT_TRUE(editor.Editable());
}

TEST_F(SongEditorTest, AFileThatIsNoSongChangesNothing) {
    ASSERT_TRUE(AddStep("3", K::kMainA));
    Bytes shortSong = SerializeSong([] {
        Song s("Two");
        s.append(MakeStep(1, K::kMainA));
        s.append(MakeStep(2, K::kMainA));
        return s;
    }());
    // Dropping the last byte makes an otherwise valid song file too short.
    shortSong.resize(shortSong.size() - 1);
    // A file with the wrong start, a shortened song and an empty file are each rejected with the
    // format message, and the one-step song stays as it was.
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"Kit001.song", Bytes{'K', 'I', 'T', 'H', 0, 0, 0, 0}},
        {"Short.song", shortSong},
        {"Empty.song", Bytes{}},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        dialogs.Clear();
        EXPECT_FALSE(editor.OpenPath(dir.write(name, bytes)));
        EXPECT_EQ(dialogs.Messages(),
                  std::vector<std::string>{std::string(msg::kIncorrectFormatFile) + name});
        EXPECT_EQ(editor.CurrentSong().steps(), std::vector<SongStep>{MakeStep(3, K::kMainA)});
    }
    // An Open whose dialog is cancelled returns false.
    dialogs.AnswerFile(std::nullopt);
    EXPECT_FALSE(editor.Open());
}

TEST_F(SongEditorTest, NewEmptiesTheSongAndMakesItEditable) {
    ASSERT_TRUE(AddStep("3", K::kAInsertFill, "004:000"));
    editor.SetText(SongField::SongName, "Name");
    editor.SetEditable(false);
    editor.New();
    EXPECT_TRUE(editor.CurrentSong().empty());
    EXPECT_TRUE(editor.Rows().empty());
    EXPECT_TRUE(editor.Selection().empty());
    EXPECT_EQ(editor.Text(SongField::SongName), " ");
    EXPECT_EQ(editor.Text(SongField::FillTime), " ");
    EXPECT_FALSE(editor.FillEnabled());
    EXPECT_TRUE(editor.Editable());
}

// The folder dialog takes its answer from AnswerFile too; a cancel keeps the old folder.
TEST_F(SongEditorTest, TheFolderButtonAsksForAFolderFromTheCurrentOne) {
    dialogs.AnswerFile(std::nullopt);
    EXPECT_FALSE(editor.BrowsePlayFolder());
    EXPECT_EQ(editor.PlayFolder(), dir.path());
    dialogs.AnswerFile("/some/where");
    EXPECT_TRUE(editor.BrowsePlayFolder());
    // The chosen folder is stored with a trailing slash added.
    EXPECT_EQ(editor.PlayFolder(), "/some/where/");
    ASSERT_EQ(dialogs.calls.size(), 2u);
    EXPECT_EQ(dialogs.calls[0].what, "folder");
    EXPECT_EQ(dialogs.calls[0].first, "Please select a folder for playing songs");
    EXPECT_EQ(dialogs.calls[0].second, dir.path());
}

TEST_F(SongEditorTest, TheListenerHearsWhatChanged) {
    std::vector<unsigned> heard;
    // The returned subscription is kept for the whole test; the listener records each push's bits
    // in order.
    const auto subscription =
        editor.Subscribe([&](ChangeSet changes) { heard.push_back(changes.bits); });
    ASSERT_TRUE(AddStep("1", K::kMainA));
    editor.SetEditable(false);
    editor.SetEditable(false);  // no change, nothing heard
    editor.SelectOnly(0);       // already selected
    editor.SetPlayFolder(dir.path());
    // Only three pushes are heard: the second SetEditable(false), SelectOnly on the row that is
    // already selected and SetPlayFolder with the current folder push nothing.
    EXPECT_EQ(heard,
              (std::vector<unsigned>{kSongChangeFields, kSongChangeRows | kSongChangeSelection,
                                     kSongChangeEditable}));
}

// The views learn of every change from what the editor pushes, whoever made it: typing a field,
// an edit of the list, a load and New each push what a view redraws.
TEST_F(SongEditorTest, EveryEditAndLoadPushesWhatTheViewsRedraw) {
    ASSERT_TRUE(AppendStep("1", K::kMainA));
    editor.SetText(SongField::SongName, "Tune");
    dialogs.AnswerFile(dir.file("a.song"));
    ASSERT_TRUE(editor.SaveAs());
    unsigned heard = 0;
    // heard ORs together every push made by one action.
    const auto subscription = editor.Subscribe([&](ChangeSet changes) { heard |= changes.bits; });
    struct Case {
        const char* what;
        std::function<void()> action;
        unsigned pushed;  // at least these bits
    };
    // The cases run in order and build on one another: Add uses the pattern number "2" set just
    // before and selects its new row, Delete removes that selected row, and the load reads a.song
    // saved before subscribing.
    const Case cases[] = {
        {"song name", [&] { editor.SetText(SongField::SongName, "Other"); }, kSongChangeFields},
        {"pattern number", [&] { editor.SetText(SongField::PatternNo, "2"); }, kSongChangeFields},
        {"add", [&] { ASSERT_TRUE(editor.Add()); }, kSongChangeRows | kSongChangeSelection},
        {"delete", [&] { ASSERT_TRUE(editor.Delete()); }, kSongChangeRows | kSongChangeSelection},
        {"load", [&] { ASSERT_TRUE(editor.OpenPath(dir.file("a.song"))); },
         kSongChangeFields | kSongChangeRows},
        {"new", [&] { editor.New(); },
         kSongChangeFields | kSongChangeRows | kSongChangeSelection | kSongChangeEditable},
    };
    for (const Case& c : cases) {
        heard = 0;
        c.action();
        // Extra bits are allowed; the check only requires that every listed bit was pushed.
        EXPECT_EQ(heard & c.pushed, c.pushed) << c.what;
    }
    heard = 0;
    // Setting a field to the text it already holds pushes nothing.
    editor.SetText(SongField::PatternNo, editor.Text(SongField::PatternNo));
    EXPECT_EQ(heard, 0u) << "the same text again is no change";
}

}  // namespace
}  // namespace veldo
