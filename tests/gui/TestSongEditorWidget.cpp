// The Song page's editor driven as a user does: the fields, the kind box, the step list and
// the buttons; songs saved and opened through the scripted file dialogs; and songs played
// through the program's MIDI output with the list following the step that plays.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>

#include "GuiTestProgram.h"
#include "SongEditorWidget.h"
#include "WidgetDriving.h"
#include "common/Messages.h"
#include "pattern/CPattern.h"
#include "pattern/PatternAttributes.h"
#include "pattern/PatternFile.h"
#include "player/MidiFileReader.h"
#include "player/SongPlayer.h"
#include "settings/Settings.h"

namespace veldo::gui {
namespace {

using namespace veldo::test;

// Waits for the player's thread: generous, since the machine may be busy.
constexpr int kPatienceMs = 15000;

// A pattern of one beat per section: pad 0 on Main A's downbeat, pad 2 on A Fill's, pad 4 on
// Main B's and pad 6 on B Fill's, all at velocity 100.
bool WriteOneBeatPattern(const std::string& folder, int number) {
    // The attributes are left as constructed; only the loop below changes the pattern, putting one
    // note in each of sections 0 to 3.
    CPattern pattern;
    PatternAttributes attributes;
    for (int s = 0; s < 4; ++s)
        pattern.Section(s).Add(2 * s, 0, std::make_shared<CNote>(0, std::uint8_t{100}));
    // The path is the folder with PatternFileName(number) appended, so the folder must already end
    // in a separator. The result is true only when SavePattern reports ok.
    return SavePattern(pattern, attributes, folder + PatternFileName(number)).ok();
}

// Keeps only the messages IsSoundingNoteOn accepts, in the order the fake output recorded them, so
// tests can compare just the notes that sound.
std::vector<std::uint32_t> SoundingNoteOns(const std::vector<std::uint32_t>& messages) {
    std::vector<std::uint32_t> ons;
    for (auto m : messages)
        if (IsSoundingNoteOn(m)) ons.push_back(m);
    return ons;
}

// Shorthand for turning msg constants into QString, so expected messages can be built by joining
// them with literals.
QString Text(std::string_view text) { return ToQt(text); }

}  // namespace

// Each test gets a fresh program and editor from init and loses them in cleanup, so no song,
// selection or player state carries from one test to the next.
class TestSongEditorWidget : public QObject {
    Q_OBJECT

private:
    // Holds the fake MIDI ports and scripted dialogs; the editor is built from its app(), so it
    // must outlive the editor.
    std::unique_ptr<GuiProgram> program;
    std::unique_ptr<SongEditorWidget> editor;
    // The pattern folder, ending in a separator so file names can be appended; init writes
    // patterns 1 to 3 here.
    std::string ptnFolder;

    FileListView* List() { return editor->StepList(); }
    QLineEdit* Field(SongField field) { return editor->Field(field); }
    // Looks buttons up by object name among the editor's children; the result is null if no child
    // has that name.
    QAbstractButton* Button(const char* name) {
        return editor->findChild<QAbstractButton*>(QString::fromLatin1(name));
    }
    // Every message the scripted dialogs collected since init cleared them; the last one is the
    // most recent.
    std::vector<std::string> Messages() { return program->dialogs.Messages(); }
    // An empty QString when nothing was shown, so a comparison with an expected message then fails
    // instead of reading past the end.
    QString LastMessage() {
        const auto messages = Messages();
        return messages.empty() ? QString() : ToQt(messages.back());
    }

    // The kind box as the keyboard moves it (which is how the user's choice is told apart
    // from a redraw).
    void ChooseKind(StepKind kind) {
        QComboBox* box = editor->KindBox();
        // The enum value is used as the combo row, so StepKind must follow the order of the box's
        // items.
        const int index = static_cast<int>(kind);
        // Example: choosing Main A (0) when it is already current presses Down to reach 1, then
        // the Up loop below steps back to 0.
        if (box->currentIndex() == index) {
            // Away and back, so that the choice is made again.
            QTest::keyClick(box, index == 0 ? Qt::Key_Down : Qt::Key_Up);
        }
        while (box->currentIndex() < index) QTest::keyClick(box, Qt::Key_Down);
        while (box->currentIndex() > index) QTest::keyClick(box, Qt::Key_Up);
    }

    // Fills in a step and presses Add.
    void AddStep(int pattern, StepKind kind, const QString& fill = QString()) {
        // The kind goes first because choosing a kind rewrites the fill time field; a fill typed
        // afterwards is kept.
        ChooseKind(kind);
        Type(Field(SongField::PatternNo), QString::number(pattern));
        // A null fill leaves the field as the kind set it, for example 001:000 for a plain Fill
        // kind.
        if (!fill.isNull()) Type(Field(SongField::FillTime), fill);
        Press(*editor, "addButton");
    }

    // Reads one column from row 0 down, giving one string per row in display order.
    QStringList Column(int column) {
        QStringList cells;
        for (int r = 0; r < List()->RowCount(); ++r) cells << List()->Cell(r, column);
        return cells;
    }

    // Asks the editor's player directly, so the result follows the player and not the button text.
    bool Playing() { return editor->Player().Playing(); }

private slots:
    // Stops the application from quitting when cleanup closes the editor, its only window.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void init() {
        program = std::make_unique<GuiProgram>();
        // One fake output and one fake input, set before Start so the program finds them.
        program->fake.outputs = {"Synth"};
        program->fake.inputs = {"Pads"};
        program->Start();
        ptnFolder = program->app().programFolder + kDefaultPatternFolder;
        std::filesystem::create_directories(ptnFolder);
        // Patterns 1 to 3 exist in every test; tests that need a missing one use a higher number
        // or delete the file.
        for (int n = 1; n <= 3; ++n) QVERIFY(WriteOneBeatPattern(ptnFolder, n));
        // Built only after the program starts and the patterns exist, because the editor takes its
        // folder and settings from program->app().
        editor = std::make_unique<SongEditorWidget>(program->app());
        editor->resize(1100, 420);
        editor->show();
        // Waits until the window is exposed so that mouse clicks on the list land on drawn rows.
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
        // Drops anything shown during start-up, so each test's Messages() begins empty.
        program->dialogs.Clear();
    }

    void cleanup() {
        // The editor goes first, since it was built from program->app().
        editor.reset();
        program.reset();
    }

    void startsAsNewLeavesIt() {
        QCOMPARE(List()->RowCount(), 0);
        QCOMPARE(List()->headerItem()->text(0), QStringLiteral("No"));
        QCOMPARE(List()->headerItem()->text(1), QStringLiteral("Pattern Number"));
        QCOMPARE(List()->headerItem()->text(2), QStringLiteral("Fill Insert Time"));
        // A blank file name is a single space, not an empty string; New sets the same value again
        // (see the round trip below).
        QCOMPARE(Field(SongField::FileName)->text(), QStringLiteral(" "));
        QVERIFY(Field(SongField::FileName)->isReadOnly());
        QCOMPARE(Field(SongField::PatternNo)->text(), QStringLiteral("1"));
        QVERIFY(!Field(SongField::FillTime)->isEnabled());
        QStringList kinds;
        for (int i = 0; i < editor->KindBox()->count(); ++i)
            kinds << editor->KindBox()->itemText(i);
        QCOMPARE(kinds,
                 (QStringList{"Main A", "A Fill", "A / Fill", "Main B", "B Fill", "B / Fill"}));
        // The folder field starts at ptnFolder, the folder init wrote the patterns to.
        QCOMPARE(editor->FolderField()->text(), ToQt(ptnFolder));
        QVERIFY(Button("addButton")->isEnabled());
    }

    // Only the two "/ Fill" kinds leave the fill time editable; the plain Fill kinds show 001:000
    // read-only and the Main kinds leave it blank.
    void theKindSetsAndEnablesTheFillTime_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("fill");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("Main A") << 0 << QString() << false;
        QTest::newRow("A Fill") << 1 << QStringLiteral("001:000") << false;
        QTest::newRow("A / Fill") << 2 << QStringLiteral("001:000") << true;
        QTest::newRow("Main B") << 3 << QString() << false;
        QTest::newRow("B Fill") << 4 << QStringLiteral("001:000") << false;
        QTest::newRow("B / Fill") << 5 << QStringLiteral("001:000") << true;
    }
    void theKindSetsAndEnablesTheFillTime() {
        QFETCH(int, kind);
        QFETCH(QString, fill);
        QFETCH(bool, enabled);
        // A time typed for a "/ Fill" kind first, which the new kind replaces.
        ChooseKind(StepKind::kAInsertFill);
        // 005:005 matches none of the expected values, so every row proves the new kind replaced
        // it.
        Type(Field(SongField::FillTime), QStringLiteral("005:005"));
        ChooseKind(static_cast<StepKind>(kind));
        // The logic's kind is checked as well, proving the keyboard choice reached the logic and
        // not only the combo box.
        QCOMPARE(editor->Logic().Kind(), static_cast<StepKind>(kind));
        // Compared trimmed, so a field holding only spaces counts as blank for the Main kinds.
        QCOMPARE(Field(SongField::FillTime)->text().trimmed(), fill);
        QCOMPARE(Field(SongField::FillTime)->isEnabled(), enabled);
    }

    void addInsertsBeforeTheSelectedRowAndSelectsIt() {
        AddStep(1, StepKind::kMainA);
        // The new row is selected, so the next step goes before it.
        AddStep(3, StepKind::kBFill);
        // Column 1 names the section a Fill kind plays in: the B Fill step shows as Main B.
        QCOMPARE(Column(1), (QStringList{"Ptn003  ->  Main B", "Ptn001  ->  Main A"}));
        QCOMPARE(List()->SelectedRows(), std::vector<int>{0});

        // Clicking a row loads its step back into the fields, including the fill time and whether
        // it can be edited.
        ClickRow(List(), 0);
        QCOMPARE(Field(SongField::PatternNo)->text(), QStringLiteral("3"));
        QCOMPARE(editor->KindBox()->currentText(), QStringLiteral("B Fill"));
        QCOMPARE(Field(SongField::FillTime)->text(), QStringLiteral("001:000"));
        QVERIFY(!Field(SongField::FillTime)->isEnabled());
        ClickRow(List(), 1);
        QCOMPARE(List()->SelectedRows(), std::vector<int>{1});
        QCOMPARE(Field(SongField::PatternNo)->text(), QStringLiteral("1"));
        QCOMPARE(editor->KindBox()->currentText(), QStringLiteral("Main A"));
        // Goes in before the selected row 1, taking index 1 and pushing the Ptn001 row to index 2.
        AddStep(2, StepKind::kBInsertFill, QStringLiteral("002:096"));
        QCOMPARE(List()->SelectedRows(), std::vector<int>{1});

        // Ctrl+click takes the row out of the selection; without one, Add appends.
        const QRect second = List()->visualItemRect(List()->topLevelItem(1));
        // Clicked at the centre of the row's rectangle in viewport coordinates, where the item is
        // hit.
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, Qt::ControlModifier, second.center());
        // What makes Add append is an empty selection in the logic, not only in the view.
        QCOMPARE(editor->Logic().Selection(), std::vector<int>{});
        AddStep(1, StepKind::kAFill);
        // No message means every step above was accepted; if one was shown, its text is printed
        // with the failure.
        QVERIFY2(Messages().empty(), qPrintable(LastMessage()));

        // Column 0 numbers the rows from 1 again after every insert.
        QCOMPARE(Column(0), (QStringList{"1", "2", "3", "4"}));
        QCOMPARE(Column(1), (QStringList{"Ptn003  ->  Main B", "Ptn002  ->  Main B",
                                         "Ptn001  ->  Main A", "Ptn001  ->  Main A"}));
        // A Main step's fill column holds a single space.
        QCOMPARE(Column(2), (QStringList{"Insert B Fill at the time of ticks: 001:000",
                                         "Insert B Fill at the time of ticks: 002:096", " ",
                                         "Insert A Fill at the time of ticks: 001:000"}));
        QCOMPARE(List()->SelectedRows(), std::vector<int>{3});
        // Compares the stored pair for row 1, the step built from pattern 2 as B / Fill at
        // 002:096.
        QCOMPARE(editor->Logic().CurrentSong().steps()[1], (SongStep{0x0006, 0x0120}));
        // The label counts rows out of 128.
        QCOMPARE(editor->findChild<QLabel*>(QStringLiteral("stepCount"))->text(),
                 QStringLiteral("4 / 128 steps"));
    }

    void aRefusedStepShowsItsMessageAndLeavesTheList() {
        AddStep(1, StepKind::kMainA);
        // Taken after one good step, so each refusal below can be shown to leave the song
        // unchanged.
        const std::vector<SongStep> before = editor->Logic().CurrentSong().steps();

        // Only the pattern text is wrong here; the kind is still Main A from the step above.
        Type(Field(SongField::PatternNo), QStringLiteral("1x"));
        Press(*editor, "addButton");
        QCOMPARE(LastMessage(), Text(msg::kSongPatternDecimal));

        // Pattern 7 was never written, so the lookup fails and the message names Ptn007.ptn.
        AddStep(7, StepKind::kMainA);
        QCOMPARE(LastMessage(), Text(msg::kSongPatternMissing) + "Ptn007.ptn" +
                                    Text(msg::kSongPatternMissingTail));

        // 001:000 is the step start, which a "/ Fill" step may not cut in at.
        AddStep(1, StepKind::kAInsertFill, QStringLiteral("001:000"));
        QCOMPARE(LastMessage(), Text(msg::kSongFillAfterStart));

        // Refused with the tick message rather than the step-start one.
        AddStep(1, StepKind::kAInsertFill, QStringLiteral("1:192"));
        QCOMPARE(LastMessage(), Text(msg::kSongFillTick));

        // Exactly four messages: one for each refused press, none for the first Add.
        QCOMPARE(Messages().size(), std::size_t{4});
        QCOMPARE(editor->Logic().CurrentSong().steps(), before);
        QCOMPARE(List()->RowCount(), 1);
    }

    void modifyReplacesTheClickedRowAndDeleteRemovesTheSelectedRows() {
        for (int n = 1; n <= 3; ++n) AddStep(n, StepKind::kMainA);
        // Because each new row is selected, the three Adds end in the order 3, 2, 1, so row 1 is
        // the Ptn002 step.
        ClickRow(List(), 1);
        ChooseKind(StepKind::kAInsertFill);
        Type(Field(SongField::FillTime), QStringLiteral("001:048"));
        // Modify replaces the clicked row in place instead of inserting a new one.
        Press(*editor, "modifyButton");
        QCOMPARE(List()->Cell(1, 2), QStringLiteral("Insert A Fill at the time of ticks: 001:048"));
        QCOMPARE(List()->RowCount(), 3);

        // Rows 0 and 2, as Ctrl+click picks them.
        ClickRow(List(), 0);
        const QRect third = List()->visualItemRect(List()->topLevelItem(2));
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, Qt::ControlModifier, third.center());
        QCOMPARE(editor->Logic().Selection(), (std::vector<int>{0, 2}));
        // Delete removes both selected rows in one press and renumbers the row that is left.
        Press(*editor, "deleteButton");
        QCOMPARE(Column(1), QStringList{"Ptn002  ->  Main A"});
        QCOMPARE(Column(0), QStringList{"1"});

        // Nothing is selected after a delete, so the second press has nothing to remove and only
        // shows a message.
        QCOMPARE(List()->SelectedRows(), std::vector<int>{});
        Press(*editor, "deleteButton");
        QCOMPARE(LastMessage(), Text(msg::kSongNoItemSelected));
        QCOMPARE(List()->RowCount(), 1);
    }

    void saveAsAndOpenRoundTrip() {
        AddStep(2, StepKind::kMainB);
        // Goes in before the Main B row, since Add selects the row it adds.
        AddStep(1, StepKind::kAInsertFill, QStringLiteral("002:000"));
        Type(Field(SongField::SongName), QStringLiteral("Groove"));
        const std::string path = program->home.file("Song004.song");
        // The scripted dialog gives this path to the next file prompt.
        program->dialogs.AnswerFile(path);
        Press(*editor, "saveAsButton");
        QVERIFY2(Messages().empty(), qPrintable(LastMessage()));
        QCOMPARE(Field(SongField::FileName)->text(), QStringLiteral("Song004.song"));
        // Kept as display text, to compare with what Open shows later.
        const QStringList saved = Column(1) + Column(2);

        Press(*editor, "newButton");
        QCOMPARE(List()->RowCount(), 0);
        QCOMPARE(Field(SongField::FileName)->text(), QStringLiteral(" "));
        // New blanks the song name to a single space as well.
        QCOMPARE(Field(SongField::SongName)->text(), QStringLiteral(" "));

        program->dialogs.AnswerFile(path);
        Press(*editor, "openButton");
        // The open dialog was asked for with the song file filter.
        QCOMPARE(program->dialogs.opened.back().text, std::string(kSongFileFilter));
        QCOMPARE(Column(1) + Column(2), saved);
        QCOMPARE(Field(SongField::SongName)->text(), QStringLiteral("Groove"));
        QCOMPARE(Field(SongField::FileName)->text(), QStringLiteral("Song004.song"));

        // Not a song: refused, and the song shown stays.
        program->dialogs.AnswerFile(ptnFolder + "Ptn001.ptn");
        Press(*editor, "openButton");
        QCOMPARE(LastMessage(), Text(msg::kIncorrectFormatFile) + "Ptn001.ptn");
        QCOMPARE(Column(1) + Column(2), saved);
    }

    void saveAsRefusesAnEmptySongAndABadName() {
        // An empty list is refused before anything else.
        Press(*editor, "saveAsButton");
        QCOMPARE(LastMessage(), Text(msg::kSongNoItemInListBox));
        AddStep(1, StepKind::kMainA);
        // The "!" in the song name is refused, and the file name field stays blank.
        Type(Field(SongField::SongName), QStringLiteral("Bad!"));
        Press(*editor, "saveAsButton");
        QCOMPARE(LastMessage(), Text(msg::kSongName));
        QCOMPARE(Field(SongField::FileName)->text(), QStringLiteral(" "));
    }

    void playWithAMissingPatternFileIsRefused() {
        AddStep(1, StepKind::kMainA);
        AddStep(2, StepKind::kMainA);
        // Removed after the step was added, so only Play's own check of the files can catch it.
        std::filesystem::remove(ptnFolder + "Ptn002.ptn");
        Press(*editor, "playButton");
        QCOMPARE(LastMessage(),
                 Text(msg::kSongPtnFilesMissing) + Text(msg::kSongPtnFilesMissingTail));
        QVERIFY(!Playing());
        QCOMPARE(editor->PlayButton()->text(), QStringLiteral("Play"));
        QVERIFY(Button("addButton")->isEnabled());
        // No note sounded: the refusal comes before anything is sent.
        QVERIFY(SoundingNoteOns(program->fake.Shorts()).empty());
    }

    void exportMidiWritesWhatPlaySendsAndRefusesWhatPlayRefuses() {
        Press(*editor, "exportMidiButton");
        QCOMPARE(LastMessage(), Text(msg::kSongNoItemInListBox));

        // The expected status 0x92 in padOn below corresponds to this channel 3.
        program->app().patternChannel = 3;
        AddStep(1, StepKind::kMainA);
        AddStep(1, StepKind::kMainB);
        const std::string path = program->home.file("set");  // typed without ".mid"
        program->dialogs.AnswerFile(path);
        Press(*editor, "exportMidiButton");
        MidiFileContents file;
        // The export adds ".mid" to the typed name, so the file is read from there.
        QVERIFY(ReadMidiFile(path + ".mid", file).ok());
        std::vector<std::pair<std::uint64_t, std::uint32_t>> ons;
        // Note-ons with velocity 0 act as note-offs in MIDI, so they are left out.
        for (const MidiChannelEvent& e : file.events)
            if ((e.status & 0xF0) == 0x90 && e.data2 != 0)
                ons.emplace_back(e.tick, ShortMessage(e.status, e.data1, e.data2));
        const NoteTable& table = program->app().noteTable;
        const auto padOn = [&table](int pad) {
            // Each pad maps to its note through the program's note table, at the velocity 100 that
            // WriteOneBeatPattern stored.
            return ShortMessage(0x92, DataByte(table[static_cast<std::size_t>(pad)]), 100);
        };
        // Main B's pad 4 first (the second Add went in before the first), a beat later Main A's.
        QCOMPARE(ons, (std::vector<std::pair<std::uint64_t, std::uint32_t>>{{0, padOn(4)},
                                                                            {192, padOn(0)}}));

        // With pattern 1 gone, the export must refuse before it creates the file.
        std::filesystem::remove(ptnFolder + "Ptn001.ptn");
        program->dialogs.AnswerFile(program->home.file("missing.mid"));
        Press(*editor, "exportMidiButton");
        QCOMPARE(LastMessage(),
                 Text(msg::kSongPtnFilesMissing) + Text(msg::kSongPtnFilesMissingTail));
        QVERIFY(!std::filesystem::exists(program->home.file("missing.mid")));
    }

    void playSendsTheNotesOnThePatternChannel() {
        program->app().patternChannel = 3;
        AddStep(1, StepKind::kMainA);
        AddStep(1, StepKind::kMainB);
        Press(*editor, "playButton");
        // Checked at once, without waiting: the press itself starts the player.
        QVERIFY(Playing());
        QCOMPARE(editor->PlayButton()->text(), QStringLiteral("Pause"));
        QVERIFY(!Button("addButton")->isEnabled());
        // Playing opens the MIDI output on the fake port set in init.
        QVERIFY(program->app().port.IsOutputOpen());

        const NoteTable& table = program->app().noteTable;
        const auto padOn = [&table](int pad) {
            return ShortMessage(0x92, DataByte(table[static_cast<std::size_t>(pad)]), 100);
        };
        // Waits for at least two sounding note-ons from the player's thread, then takes a fresh
        // copy to compare.
        QTRY_VERIFY_WITH_TIMEOUT(SoundingNoteOns(program->fake.Shorts()).size() >= 2, kPatienceMs);
        const auto ons = SoundingNoteOns(program->fake.Shorts());
        // The second Add went in before the first (the new row was selected): Main B's pad 4
        // plays first, then Main A's pad 0, both on channel 3.
        QCOMPARE(ons[0], padOn(4));
        QCOMPARE(ons[1], padOn(0));
        // Stops the player so it is not left running into cleanup.
        Press(*editor, "stopButton");
    }

    void theSelectionFollowsTheStepPlaying() {
        // A tempo of 255 keeps the one-beat steps short, so the waits below stay brief.
        program->app().settings.tempo = 255;
        AddStep(1, StepKind::kMainA);
        // Ptn002 goes in as row 0, Ptn001 as row 1.
        AddStep(2, StepKind::kMainB);
        Press(*editor, "loopButton");
        QVERIFY(editor->LoopButton()->isChecked());
        QVERIFY(editor->Player().Loop());
        Press(*editor, "playButton");
        // The first row is selected as soon as Play returns.
        QCOMPARE(List()->SelectedRows(), std::vector<int>{0});
        QTRY_COMPARE_WITH_TIMEOUT(List()->SelectedRows(), std::vector<int>{1}, kPatienceMs);
        // With loop on, the first step comes round again.
        QTRY_COMPARE_WITH_TIMEOUT(List()->SelectedRows(), std::vector<int>{0}, kPatienceMs);
        QVERIFY(Playing());
        Press(*editor, "stopButton");
        QVERIFY(!Playing());
    }

    void theLastStepWithoutLoopEndsTheRun() {
        program->app().settings.tempo = 255;
        AddStep(1, StepKind::kMainA);
        AddStep(2, StepKind::kMainA);
        Press(*editor, "playButton");
        QVERIFY(!Button("addButton")->isEnabled());
        // Without loop, the run ends by itself after the last row and the button reads Play again.
        QTRY_VERIFY_WITH_TIMEOUT(!Playing() && editor->PlayButton()->text() == "Play", kPatienceMs);
        // When the run ends, the selection is back on the first row.
        QCOMPARE(List()->SelectedRows(), std::vector<int>{0});
        QVERIFY(Button("addButton")->isEnabled());
        // Add works again once the run is over.
        AddStep(3, StepKind::kMainA);
        QCOMPARE(List()->RowCount(), 3);
    }

    void stopMakesAddPossibleAgainWhileAPauseDoesNot() {
        AddStep(1, StepKind::kMainA);
        Press(*editor, "playButton");
        QVERIFY(Playing());
        // A second press of Play pauses: the player stops, but the editing buttons stay disabled
        // until Stop.
        Press(*editor, "playButton");  // pause
        QVERIFY(!Playing());
        QCOMPARE(editor->PlayButton()->text(), QStringLiteral("Play"));
        QVERIFY(!Button("addButton")->isEnabled());
        QVERIFY(!Button("modifyButton")->isEnabled());
        // Not through the disabled button either.
        editor->Add();
        editor->Modify();
        QCOMPARE(List()->RowCount(), 1);

        Press(*editor, "stopButton");
        QVERIFY(Button("addButton")->isEnabled());
        AddStep(2, StepKind::kMainA);
        QCOMPARE(List()->RowCount(), 2);
    }

    void theFolderButtonChangesAndStoresTheFolderForPlayingSongs() {
        const std::string other = program->home.file("Other/");
        std::filesystem::create_directories(other);
        // The scripted answer is also used for the folder browser.
        program->dialogs.AnswerFile(other);
        Press(*editor, "folderButton");
        const auto& opened = program->dialogs.opened.back();
        QCOMPARE(opened.kind, std::string("folder"));
        QCOMPARE(opened.text, std::string(msg::kSongBrowsePlayFolder));
        // The browser opens at the current folder.
        QCOMPARE(opened.start, ptnFolder);
        QCOMPARE(editor->FolderField()->text(), ToQt(other));
        // The choice is written to the profile and read back here through ReadFolderForPlaySongs.
        QCOMPARE(ReadFolderForPlaySongs(program->app().profile, program->app().programFolder),
                 other);

        // Pattern files are now looked up there.
        AddStep(1, StepKind::kMainA);
        // Nothing was written to Other/, so pattern 1 is missing there.
        QCOMPARE(LastMessage(), Text(msg::kSongPatternMissing) + "Ptn001.ptn" +
                                    Text(msg::kSongPatternMissingTail));

        // Cancelling the browser keeps the folder.
        program->dialogs.AnswerFile(std::nullopt);
        // An empty answer stands for a cancelled browser.
        Press(*editor, "folderButton");
        QCOMPARE(editor->FolderField()->text(), ToQt(other));

        // A new editor starts with the stored folder.
        SongEditorWidget again(program->app());
        // Built from the same app, this editor reads the folder back from the profile.
        QCOMPARE(again.FolderField()->text(), ToQt(other));
    }

    void editStopsPlayingAndLoadsTheSong() {
        AddStep(3, StepKind::kMainA);
        Type(Field(SongField::SongName), QStringLiteral("Intro"));
        const std::string path = program->home.file("Song002.song");
        program->dialogs.AnswerFile(path);
        Press(*editor, "saveAsButton");
        // New starts an unsaved song; the saved file stays on disk.
        Press(*editor, "newButton");
        AddStep(1, StepKind::kMainA);
        AddStep(2, StepKind::kMainA);
        Press(*editor, "playButton");
        QVERIFY(Playing());

        // The new song has steps: the user lets them go.
        program->dialogs.AnswerSaveChanges(SaveChoice::Discard);
        // Edit stops the player before loading the saved song.
        editor->Edit(ToQt(path));
        QVERIFY(!Playing());
        QCOMPARE(editor->PlayButton()->text(), QStringLiteral("Play"));
        QCOMPARE(Column(1), QStringList{"Ptn003  ->  Main A"});
        QCOMPARE(Field(SongField::SongName)->text(), QStringLiteral("Intro"));
        // Editing is allowed again once playing has stopped.
        QVERIFY(Button("addButton")->isEnabled());
    }
};

}  // namespace veldo::gui

// QTEST_MAIN creates the QApplication and runs each private slot in turn, calling init before each
// test and cleanup after it.
QTEST_MAIN(veldo::gui::TestSongEditorWidget)
#include "TestSongEditorWidget.moc"
