// The Pattern page's editor driven as a user does: the mouse on the grid at grid coordinates,
// the fields, the context menu, the Note Property dialog, the keys, and playing through the
// program's MIDI output.

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include "DeviceFilePageWidget.h"
#include "DragValueDisplay.h"
#include "GuiTestProgram.h"
#include "NotePropertyDialog.h"
#include "PageView.h"
#include "PatternEditorWidget.h"
#include "PatternGridWidget.h"
#include "SmfImage.h"
#include "WidgetDriving.h"
#include "common/Messages.h"
#include "common/Text.h"
#include "keymap/NoteTable.h"
#include "pattern/PatternFile.h"
#include "player/MidiFileReader.h"
#include "player/PlayerRunner.h"

namespace veldo::gui {
namespace {

using namespace veldo::test;

// A pixel inside row `row` of the grid, in the editor's coordinates.
int RowY(int row) { return PatternGrid::kRowsTop + PatternGrid::kRowHeight * row + 5; }

// Maps a point given in the editor's coordinates, the ones the tests reason in, to the grid
// widget's own coordinates so QTest events land on the intended cell.
QPoint At(int x, int y) { return PatternGridWidget::FromEditor(x, y); }

// Keeps only note-on messages. Each message is packed with the status byte in the low byte, so
// masking the high nibble of that byte against 0x90 matches a note-on on any channel.
std::vector<std::uint32_t> NoteOns(const std::vector<std::uint32_t>& messages) {
    std::vector<std::uint32_t> ons;
    for (auto m : messages)
        if ((m & 0xF0u) == 0x90u) ons.push_back(m);
    return ons;
}

// Counts the events of one type a watched object receives.
class EventCounter : public QObject {
public:
    EventCounter(QEvent::Type type, int& count) : type_(type), count_(count) {}
    // Counts matching events and returns false so the event still reaches the watched object,
    // which keeps painting unaffected by the count.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == type_) ++count_;
        return false;
    }

private:
    QEvent::Type type_;
    // A reference to the caller's counter, so the int must outlive every event this filter sees.
    int& count_;
};

}  // namespace

class TestPatternEditorWidget : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<GuiProgram> program;
    PatternEditorWidget* editor = nullptr;
    PatternGridWidget* grid = nullptr;

    // Clicks at editor coordinates; only the button varies, with no modifiers. In these tests a
    // left click on an empty cell paints a note and a right click on a note erases it.
    void Click(int x, int y, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(grid, button, {}, At(x, y));
    }

private slots:
    // Keeps QApplication running when the program's window closes in cleanup, so the next test can
    // build a new program.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    // Each test starts from a fresh program with a fake MIDI setup of one output and one input.
    // The window is sized and must be exposed before the grid's geometry and the mouse mapping
    // hold.
    void init() {
        program = std::make_unique<GuiProgram>();
        program->fake.outputs = {"Synth"};
        program->fake.inputs = {"Pads"};
        program->Start();
        program->window->resize(1300, 900);
        program->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(program->window.get()));
        program->window->SelectPage(kPatternPage);
        auto* page = qobject_cast<DeviceFilePageWidget*>(program->window->Page(kPatternPage));
        QVERIFY(page);
        editor = qobject_cast<PatternEditorWidget*>(page->Editor());
        QVERIFY(editor);
        // Tests use grid for QTest events and editor for the document, the controller and the
        // fields.
        grid = editor->Grid();
        QVERIFY(grid->isVisible());
    }

    // The program again, on a module whose ports were chosen by name before (the settings file
    // names them), with `outputs` as the output devices.
    void RestartOnTheModule(std::vector<std::string> outputs) {
        // Cleared first so no stale pointer into the old window is used while the program
        // restarts.
        editor = nullptr;
        grid = nullptr;
        // The settings file names the ports with index 0, so the restarted program has a
        // remembered output name to match against the fake device list.
        program->home.write("Cnfg_Pro.ini",
                            std::string("[MidiDevice]\nMidiIn=0\nMidiOut=0\nMidiInName=Pads\n"
                                        "MidiOutName=Module Out\n"));
        program->fake.outputs = std::move(outputs);
        program->Start();
        // Opens the ports the settings name before the window shows, so the output can already be
        // open when the test starts.
        program->OpenStartupPorts();
        program->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(program->window.get()));
        program->window->SelectPage(kPatternPage);
        auto* page = qobject_cast<DeviceFilePageWidget*>(program->window->Page(kPatternPage));
        QVERIFY(page);
        editor = qobject_cast<PatternEditorWidget*>(page->Editor());
        QVERIFY(editor);
        grid = editor->Grid();
    }

    // The editor and grid pointers point into the window that program owns, so they are cleared
    // before the program goes.
    void cleanup() {
        editor = nullptr;
        grid = nullptr;
        program.reset();
    }

    void paintEraseAndMoveWithTheMouse() {
        // At this zoom 10 pixels make 96 ticks: x 116 is tick 96 and x 156 is tick 480, both on
        // row 2.
        Click(116, RowY(2));  // tick 96 on Pad 3
        Click(156, RowY(2));  // tick 480
        const CPatternSection& section = editor->Document().Section();
        QCOMPARE(section.CountPadNotes(), 2);

        // Move the first note three beats on: a drag that begins on it.
        QTest::mousePress(grid, Qt::LeftButton, {}, At(117, RowY(2)));
        // The press, the move and the release use QTest's own calls so the grid sees one
        // held-button gesture. A 30 pixel move is 288 ticks, which takes the note from 96 to 384.
        QTest::mouseMove(grid, At(147, RowY(6)));
        QTest::mouseRelease(grid, Qt::LeftButton, {}, At(147, RowY(6)));
        std::vector<std::uint32_t> times;
        for (const auto& [beat, note] : section.Track(2)->Notes()) times.push_back(note->Time());
        // Refiled under beat 2, after the note that was there first.
        QCOMPARE(times, (std::vector<std::uint32_t>{480, 384}));
        // The move reaches a later tick, and the length field then reads 3.
        QCOMPARE(editor->LengthField()->text(), QStringLiteral("3"));

        // A right click on the note at tick 480 erases it and leaves only the moved note.
        Click(157, RowY(2), Qt::RightButton);
        QCOMPARE(section.CountPadNotes(), 1);
    }

    void paintingAndTheNameColumnAuditionOnChannel10() {
        // Each auditioned signal carries a row and a velocity. A paint auditions its row at 96,
        // and a click in the name column at x 40 auditions that row at 100.
        QSignalSpy spy(editor, &PatternEditorWidget::auditioned);
        Click(116, RowY(0));
        Click(40, RowY(4));
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(1).toInt(), 96);
        QCOMPARE(spy.at(1).at(0).toInt(), 4);
        QCOMPARE(spy.at(1).at(1).toInt(), 100);
        // The audition reaches the fake output as real note-ons: 0x99 in the low byte is a note-on
        // on channel 10, and the velocity sits in the top byte, so it is read by shifting right
        // 16.
        const auto ons = NoteOns(program->fake.Shorts());
        QCOMPARE(ons.size(), std::size_t{2});
        for (auto m : ons) QCOMPARE(m & 0xFFu, 0x99u);
        QCOMPARE(ons[0] >> 16, 96u);
        QCOMPARE(ons[1] >> 16, 100u);
        // Clicking the name column also highlights that row in the controller.
        QCOMPARE(editor->Controller().HighlightedRow(), 4);
    }

    void theLengthFieldPairsSectionsAndRefusesOtherText() {
        // Shows A Fill. Typing 8 there changes Main A's length, so the two sections share one
        // length entry.
        QTest::mouseClick(editor->SectionButton(kAFill), Qt::LeftButton);
        QCOMPARE(editor->Document().ShownSection(), int{kAFill});
        Type(editor->LengthField(), QStringLiteral("8"));
        QCOMPARE(editor->Document().Attributes().length[kMainA], 8);
        // A letter key is refused and the field keeps 8.
        QTest::keyClick(editor->LengthField(), Qt::Key_X);
        QCOMPARE(editor->LengthField()->text(), QStringLiteral("8"));
        QTest::mouseClick(editor->SectionButton(kMainB), Qt::LeftButton);
        // Main B's pair still has its default length of 1.
        QCOMPARE(editor->LengthField()->text(), QStringLiteral("1"));
    }

    // The views learn of a change from what the document and the grid's controller push, not
    // from the widget's own calls: changes made straight on them (as the song player, the
    // Edit menu or another view would) reach the fields, the history buttons, the player's
    // snapshot and the grid's paint.
    void theViewsFollowChangesTheCorePushes() {
        // Paint events are counted on the grid to show that a repaint follows each change made
        // behind the widget's back.
        int paints = 0;
        EventCounter counter(QEvent::Paint, paints);
        grid->installEventFilter(&counter);
        // The slider's maximum before any note exists. A longer snapshot given to the player later
        // raises it.
        const int positionEnd = editor->PositionSlider()->maximum();

        // Set on the document directly, yet the length field, the undo button and its tooltip, and
        // the unsaved mark all follow.
        editor->Document().SetLengthText("7");
        QCOMPARE(editor->LengthField()->text(), QStringLiteral("7"));
        QVERIFY(editor->UndoButton()->isEnabled());
        QVERIFY(editor->UndoButton()->toolTip().startsWith(QStringLiteral("Undo Length")));
        QVERIFY(editor->UnsavedMark()->isVisibleTo(editor));
        QTRY_VERIFY(paints > 0);

        paints = 0;
        // Driving the controller rather than the widget paints a note on row 4 without any mouse
        // event, and the note count label still updates.
        editor->Controller().Press(MouseButton::Left, 116, RowY(4), false);
        editor->Controller().Release(MouseButton::Left, 116, RowY(4));
        QCOMPARE(editor->findChild<QLabel*>(QStringLiteral("NoteCount"))->text(),
                 QStringLiteral("1 / 300 notes"));
        QVERIFY(editor->PositionSlider()->maximum() > positionEnd);  // the player's snapshot
        QTRY_VERIFY(paints > 0);

        paints = 0;
        // Switching sections on the document checks the section button and shows that pair's
        // length of 1.
        editor->Document().ShowSection(kBFill);
        QVERIFY(editor->SectionButton(kBFill)->isChecked());
        QCOMPARE(editor->LengthField()->text(), QStringLiteral("1"));
        QTRY_VERIFY(paints > 0);

        paints = 0;
        editor->Document().Undo();  // the paint: Main A shown again
        QVERIFY(editor->SectionButton(kMainA)->isChecked());
        QCOMPARE(editor->findChild<QLabel*>(QStringLiteral("NoteCount"))->text(),
                 QStringLiteral("0 / 300 notes"));
        QVERIFY(editor->RedoButton()->isEnabled());
        QTRY_VERIFY(paints > 0);

        paints = 0;
        editor->Controller().Wheel(2, 300, RowY(0), true);  // zoom
        QTRY_VERIFY(paints > 0);

        // Kit and name set on the document reach their fields as well.
        editor->Document().SetKitText("42");
        QCOMPARE(editor->KitField()->value(), 42);
        editor->Document().SetName("Groove");
        QCOMPARE(editor->NameField()->text(), QStringLiteral("Groove"));
        // Removed before the stack-held counter goes away.
        grid->removeEventFilter(&counter);
    }

    void noteLimitShowsTheWaringBoxOnRelease() {
        // 300 notes straight through the grid's controller: quicker than 300 clicks.
        PatternGridController& logic = editor->Controller();
        // Fifteen rows of 20 presses 15 pixels apart: each press lands on a new cell, which makes
        // exactly 300 notes.
        for (int row = 0; row < 15; ++row) {
            for (int i = 0; i < 20; ++i) {
                logic.Press(MouseButton::Left, 107 + 15 * i, RowY(row), false);
                logic.Release(MouseButton::Left, 107 + 15 * i, RowY(row));
            }
        }
        // Cleared after the 300 paints so only what the 301st attempt shows is compared.
        program->dialogs.Clear();
        QCOMPARE(editor->Document().NoteCount(), 300);
        // A 301st paint is refused: the count stays 300 and a single message comes up, with the
        // caption spelled exactly as the code has it.
        Click(500, RowY(3));
        QCOMPARE(editor->Document().NoteCount(), 300);
        QCOMPARE(program->dialogs.Messages(),
                 (std::vector<std::string>{std::string(msg::kPtnNoteLimit)}));
        QCOMPARE(program->dialogs.Details().back().caption, std::string("Waring"));
    }

    void contextMenuAndKeysRunTheLineCommands() {
        // A note on row 0, then a click on row 0's name selects that line for Ctrl+C to copy.
        Click(116, RowY(0));
        Click(40, RowY(0));
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
        Click(40, RowY(5));
        // Paste Line from the context menu.
        QMenu* menu = editor->ContextMenu();
        const auto actions = menu->actions();
        QAction* paste = nullptr;
        for (QAction* a : actions)
            if (a->text().startsWith(QStringLiteral("Paste Line"))) paste = a;
        QVERIFY(paste);
        paste->trigger();
        QCOMPARE(editor->Document().Section().Track(5)->Count(), std::size_t{1});
        // Ctrl+Z undoes the paste, and Ctrl+Shift+Z redoes it.
        QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor->Document().Section().Track(5)->Count(), std::size_t{0});
        QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(editor->Document().Section().Track(5)->Count(), std::size_t{1});
        // Ctrl+Alt+N leaves the pattern with no notes.
        QTest::keyClick(grid, Qt::Key_N, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(editor->Document().NoteCount(), 0);
    }

    void doubleClickOpensNotePropertyAndOkAppliesIt() {
        Click(116, RowY(1));
        // The double click lands on the note painted at tick 96. The dialog then shows that note's
        // velocity 100 and tick 96.
        QTest::mouseDClick(grid, Qt::LeftButton, {}, At(117, RowY(1)));
        NotePropertyDialog* dialog = editor->NoteDialog();
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->isModal());
        QCOMPARE(dialog->VelocityBox()->value(), 100);
        QCOMPARE(dialog->TickBox()->value(), 96);
        dialog->VelocityBox()->setValue(40);
        // 191 is one tick short of the next 96-tick step, so the check below shows the dialog's
        // tick is stored as typed.
        dialog->TickBox()->setValue(191);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        QVERIFY(!dialog->isVisible());
        // OK applies the values to the note the controller still has selected, and the note count
        // stays 1.
        const NotePtr note = editor->Controller().SelectedNote();
        QVERIFY(note);
        QCOMPARE(int{note->Velocity()}, 40);
        QCOMPARE(note->Time(), 191u);
        QCOMPARE(editor->Document().NoteCount(), 1);
    }

    // The dialog is modeless: OK reaches the note it was opened for after the selection moved,
    // and says so when that note is gone (erased meanwhile).
    void notePropertyOkAppliesToItsNoteOrSaysItIsGone() {
        Click(116, RowY(1));
        QTest::mouseDClick(grid, Qt::LeftButton, {}, At(117, RowY(1)));
        NotePropertyDialog* dialog = editor->NoteDialog();
        QVERIFY(dialog->isVisible());
        // The note the dialog was opened for is kept, so it can be checked after the selection
        // moves.
        const NotePtr opened = editor->Controller().SelectedNote();
        QVERIFY(opened);
        // Painting a second note selects it in place of the first.
        Click(156, RowY(3));  // another note, now the selected one
        const NotePtr other = editor->Controller().SelectedNote();
        QVERIFY(other && other != opened);
        const int otherVelocity = other->Velocity();
        QAbstractButton* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        dialog->VelocityBox()->setValue(12);
        // OK changes only the opened note's velocity. The newly selected note keeps its own, and
        // no message comes up.
        ok->click();
        QCOMPARE(int{opened->Velocity()}, 12);
        QCOMPARE(int{other->Velocity()}, otherVelocity);
        QVERIFY(program->dialogs.Messages().empty());

        // Reopens the dialog on the second note, which the right click then erases while the
        // dialog stays open.
        QTest::mouseDClick(grid, Qt::LeftButton, {}, At(157, RowY(3)));
        QVERIFY(dialog->isVisible());
        Click(157, RowY(3), Qt::RightButton);  // erases it
        QCOMPARE(editor->Document().NoteCount(), 1);
        dialog->VelocityBox()->setValue(90);
        // OK on an erased note closes the dialog, shows one message and changes no note.
        ok->click();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(program->dialogs.Messages(),
                 (std::vector<std::string>{std::string(msg::kNotePropertyNoteGone)}));
        QCOMPARE(editor->Document().NoteCount(), 1);
        QCOMPARE(int{opened->Velocity()}, 12);
    }

    void spaceOnThePatternPagePlaysAndStopSendsTheResetMessages() {
        Click(116, RowY(0));
        // Cleared after the paint's audition, so the first messages read below are the ones
        // playing sends.
        program->fake.ClearShorts();
        // Loop is turned on so playing is still going on when the state and the button text are
        // checked.
        editor->LoopButton()->click();
        // Space is sent to the window, not the grid, since the shortcut belongs to the Pattern
        // page.
        QTest::keyClick(program->window.get(), Qt::Key_Space);
        editor->Player().Sync();
        QCOMPARE(editor->Player().State(), PlayState::kPlaying);
        QCOMPARE(editor->PlayButton()->text(), QStringLiteral("Pause"));
        QTRY_VERIFY_WITH_TIMEOUT(!NoteOns(program->fake.Shorts()).empty(), 3000);
        const auto sent = program->fake.Shorts();
        // Before any note the player sends channel volume, then a program change whose number is
        // the kit minus one. 0xB9 and 0xC9 are control change and program change on channel 10.
        QCOMPARE(sent.at(0), 0x7F0BB9u);  // volume 127 on channel 10
        QCOMPARE(sent.at(1), 0x00C9u);    // program kit 1 - 1 on channel 10

        QTest::mouseClick(editor->findChild<QAbstractButton*>(QStringLiteral("Stop")),
                          Qt::LeftButton);
        QCOMPARE(editor->Player().State(), PlayState::kStopped);
        const auto after = program->fake.Shorts();
        QVERIFY(after.size() >= 3);
        // Stop ends with controller 123 and controller 121 on channel 10, which are MIDI's All
        // Notes Off and Reset All Controllers, and then the program change again.
        QCOMPARE(after[after.size() - 3], 0x007BB9u);
        QCOMPARE(after[after.size() - 2], 0x0079B9u);
        QCOMPARE(after[after.size() - 1], 0x00C9u);
        QCOMPARE(editor->PlayButton()->text(), QStringLiteral("Play"));
    }

    void openingAPatternWhilePlayingStopsIt() {
        CPattern pattern;
        // The saved pattern has one note on track 2 of Main A. The check at the end reads that
        // note back to show the file was loaded.
        pattern.Section(kMainA).Add(2, 0, std::make_shared<CNote>(0, 90));
        PatternAttributes attributes;
        const std::string path = program->home.file("Ptn009.ptn");
        QVERIFY(SavePattern(pattern, attributes, path).ok());
        Click(116, RowY(0));
        // Loop keeps the player in the playing state until the open stops it.
        editor->LoopButton()->click();
        editor->TogglePlay();
        QCOMPARE(editor->Player().State(), PlayState::kPlaying);

        // A file that is no pattern changes nothing, and playing goes on. The pattern played is
        // an edited one: each opening asks first, and the user lets the edit go.
        const std::string other = program->home.write("notes.ptn", std::string("hello"));
        // Each opening asks about the unsaved paint, so an answer is queued before each try.
        program->dialogs.AnswerSaveChanges(SaveChoice::Discard);
        editor->Edit(ToQt(other));
        QCOMPARE(editor->Player().State(), PlayState::kPlaying);

        program->dialogs.AnswerSaveChanges(SaveChoice::Discard);
        program->dialogs.AnswerFile(path);
        // Open takes the queued file path and, being a real pattern, stops the player and resets
        // the play button.
        editor->Open();
        QCOMPARE(editor->Player().State(), PlayState::kStopped);
        QCOMPARE(editor->PlayButton()->text(), QStringLiteral("Play"));
        QCOMPARE(editor->Document().Section().Track(2)->Count(), 1u);
    }

    void playOpensTheOutputAgainOnceTheModuleWasUnpluggedAndPluggedBack() {
        // The module's output is the fake's only device, at index 0, matching the saved name.
        RestartOnTheModule({"Module Out"});
        QVERIFY(program->app().port.IsOutputOpen());
        Click(116, RowY(0));
        // The count of opens so far. Play must not add to it while the port stays open.
        const int opens = program->fake.outputOpens;
        editor->TogglePlay();
        QTRY_VERIFY_WITH_TIMEOUT(!NoteOns(program->fake.Shorts()).empty(), 3000);
        editor->Stop();
        // Nothing changed: the open port is not opened again.
        QCOMPARE(program->fake.outputOpens.load(), opens);

        // Unplugged, another device now first in the list: Play plays to no other device.
        program->fake.SetDevices(program->fake.InputNames(), {"Other Out"});
        program->fake.ClearShorts();
        editor->TogglePlay();
        // Sync makes the state settle before Stop, so a play that would have sent notes gets the
        // chance to.
        editor->Player().Sync();
        editor->Stop();
        QCOMPARE(program->fake.outputOpens.load(), opens);
        QVERIFY(NoteOns(program->fake.Shorts()).empty());

        // Plugged back, in another place: Play finds it by its name and plays to it (or the
        // program's follower of the module has opened it again already).
        program->fake.SetDevices(program->fake.InputNames(), {"Other Out", "Module Out"});
        editor->TogglePlay();
        QTRY_VERIFY_WITH_TIMEOUT(!NoteOns(program->fake.Shorts()).empty(), 3000);
        editor->Stop();
        QVERIFY(program->fake.outputOpens.load() >= opens + 1);
        // The output last opened is index 1, and the settings now remember 1 as the output.
        QCOMPARE(program->fake.lastOutput.load(), 1);
        QCOMPARE(program->app().settings.midiOut, 1);
    }

    void aNotePaintedAheadOfTheCursorSoundsInThePassThatPlays() {
        // Notes in beats 0 and 3, loop off: one pass of 2.4 s at 100 BPM, and no next pass
        // that could sound the edit instead.
        Click(116, RowY(0));
        Click(166, RowY(1));
        // The player's note-ons carry velocity 100. Counting only those leaves out the 96-velocity
        // audition of the later paint.
        const auto played = [this] {
            // The player's note-ons carry the notes' velocity 100; the paint's audition 96.
            std::size_t count = 0;
            for (const std::uint32_t m : NoteOns(program->fake.Shorts()))
                if ((m >> 16) == 100u) ++count;
            return count;
        };
        program->fake.ClearShorts();
        editor->TogglePlay();
        // Waits until the first note has sounded, so the cursor is past beat 0 when the next note
        // is painted.
        QTRY_COMPARE_WITH_TIMEOUT(played(), std::size_t{1}, 3000);
        // A note painted at beat 2 while playing is in the pass now sounding. With loop off there
        // are three note-ons in all, not two.
        Click(146, RowY(5));  // beat 2, ahead of the cursor
        // With loop off the single pass ends on its own, and the wait allows well over its 2.4
        // seconds.
        QTRY_COMPARE_WITH_TIMEOUT(editor->Player().State(), PlayState::kStopped, 10000);
        QCOMPARE(played(), std::size_t{3});
    }

    void aFilesKitAbove100IsShownAndPlayedAsItStands() {
        CPattern pattern;
        pattern.Section(kMainA).Add(0, 0, std::make_shared<CNote>(0, 90));
        PatternAttributes attributes;
        // A kit above 100 in the file is kept as it stands, with no clamping, both in the field
        // and in the document.
        attributes.kit = 120;
        const std::string path = program->home.file("Ptn120.ptn");
        QVERIFY(SavePattern(pattern, attributes, path).ok());
        editor->Edit(ToQt(path));
        QCOMPARE(editor->KitField()->value(), 120);
        QCOMPARE(editor->Document().Kit(), 120);
        program->fake.ClearShorts();
        editor->TogglePlay();
        QTRY_VERIFY_WITH_TIMEOUT(!NoteOns(program->fake.Shorts()).empty(), 3000);
        editor->Stop();
        // The program change is the kit minus one: 120 gives 119, which is 0x77.
        QCOMPARE(program->fake.Shorts().at(1), 0x77C9u);  // program 119 on channel 10
    }

    void playingNothingStopsAtOnce() {
        // An empty pattern has nothing to play, so the player stops by itself and the button text
        // goes back to Play.
        editor->TogglePlay();
        QTRY_COMPARE_WITH_TIMEOUT(editor->Player().State(), PlayState::kStopped, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(editor->PlayButton()->text(), QStringLiteral("Play"), 2000);
    }

    void theChannelAndTheTempoAreProgramWide() {
        // The channel field writes the program-wide channel. Playing then sends note-ons with
        // status 0x92, the zero-based channel 3 in the low nibble.
        editor->ChannelField()->setValue(3);
        QCOMPARE(program->app().patternChannel, 3);
        Click(116, RowY(0));
        program->fake.ClearShorts();
        editor->TogglePlay();
        QTRY_VERIFY_WITH_TIMEOUT(!NoteOns(program->fake.Shorts()).empty(), 3000);
        QCOMPARE(NoteOns(program->fake.Shorts()).front() & 0xFFu, 0x92u);
        editor->Stop();
    }

    void thePagesEditLoadsTheFile() {
        CPattern pattern;
        auto note = std::make_shared<CNote>(200, 77);
        pattern.Section(kMainA).Add(0, 1, note);
        PatternAttributes attributes;
        // Main A's length is 2, and that is what the length field shows once the file loads.
        attributes.length = {2, 2, 1, 1};
        attributes.name = "Groove";
        attributes.kit = 12;
        const std::string path = program->home.file("Ptn007.ptn");
        QVERIFY(SavePattern(pattern, attributes, path).ok());
        auto* page = qobject_cast<DeviceFilePageWidget*>(program->window->Page(kPatternPage));
        // The page's signal is emitted directly, the way the page itself asks the editor to edit a
        // file.
        emit page->editRequested(ToQt(path));
        QCOMPARE(editor->NameField()->text(), QStringLiteral("Groove"));
        QCOMPARE(editor->KitField()->value(), 12);
        QCOMPARE(editor->LengthField()->text(), QStringLiteral("2"));
        QCOMPARE(editor->Document().NoteCount(), 1);

        // A double click on the file in the page's list opens it the same way.
        editor->New();
        program->dialogs.AnswerFile(path);
        // Adding the queued file puts it into the page's local list as its only row.
        Press(*page, "addButton");
        QTreeWidget* list = page->LocalList();
        QCOMPARE(list->topLevelItemCount(), 1);
        const QRect row = list->visualItemRect(list->topLevelItem(0));
        // A click selects the row before the double click, as a user's first click would.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(editor->NameField()->text(), QStringLiteral("Groove"));
        QCOMPARE(editor->Document().FilePath(), path);
    }

    void aGestureWhoseReleaseWasTakenEndsAtTheNextMove() {
        // A message box coming up during a paint (the synth's first sound) takes the release:
        // the grid sees the press, then moves with no button held.
        QTest::mousePress(grid, Qt::LeftButton, {}, At(116, RowY(1)));
        QVERIFY(editor->Controller().Dragging());
        for (int x : {140, 170, 200, 230}) {
            // Sent directly with no button held, unlike QTest's mouseMove, which follows QTest's
            // own pressed state.
            QMouseEvent move(QEvent::MouseMove, At(x, RowY(1)), grid->mapToGlobal(At(x, RowY(1))),
                             Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(grid, &move);
        }
        // The first move without a button ends the drag, so no move adds notes, and the gesture's
        // one note makes a single undo step.
        QVERIFY(!editor->Controller().Dragging());
        QCOMPARE(editor->Document().Section().CountPadNotes(), 1);  // the press's note, no more
        QVERIFY(editor->Document().CanUndo());  // and the gesture is one step of the history
        QTest::mouseRelease(grid, Qt::LeftButton, {}, At(230, RowY(1)));  // QTest's own state
    }

    // The "MIDI File" button's menu item: 0 import, 1 export.
    void TriggerMidiMenu(int item) {
        // The menu is reached through the button's object name and must be visible, as a user
        // would find it.
        auto* button = editor->findChild<QToolButton*>(QStringLiteral("MidiFile"));
        QVERIFY(button && button->isVisible() && button->menu());
        button->menu()->actions().at(item)->trigger();
    }

    // Two beats at 96 per beat: kick and hats on the pattern's channel (10), a note no pad
    // plays, and one on channel 1.
    std::string Groove(int kickNote, int hatNote) {
        // Note's first argument is the delta from the previous event: the events fall on ticks 0,
        // 0, 48, 96, 96 and 144, and the track ends at 192, which is two beats at 96 per beat.
        SmfTrack t;
        t.Tempo(0, 500000)
            .Note(0, 10, kickNote, 120)
            .Note(0, 10, hatNote, 70)
            .Note(48, 10, hatNote, 71)
            .Note(48, 10, 127, 90)
            .Note(0, 1, kickNote, 90)
            .Note(48, 10, hatNote, 72)
            .End(48);
        // A format 0 file with 96 ticks per quarter and the single track.
        return program->home.write("groove.mid", Smf(0, 96, {t}));
    }

    void importMidiFromTheMenuIsOneUndoableStepOnTheShownSection() {
        const NoteTable& table = program->app().noteTable;
        // The kick and hat notes come from the program's note table, so they map to pads 0 and 6.
        const std::string groove = Groove(table[0], table[6]);
        // A note painted on Main A must survive an import aimed at another section.
        Click(116, RowY(3));  // a note of Main A stays
        QTest::mouseClick(editor->SectionButton(kMainB), Qt::LeftButton);
        program->dialogs.AnswerFile(groove);
        TriggerMidiMenu(0);

        const CPatternSection& b = editor->Document().Pattern().Section(kMainB);
        // Of the six notes, 127 has no pad and one kick is on channel 1, which leaves one kick and
        // three hats: four notes.
        QCOMPARE(b.CountPadNotes(), 4);
        QCOMPARE(b.Track(0)->Count(), 1u);
        QCOMPARE(b.Track(6)->Count(), 3u);
        // Two beats of file give Main B a length of 2, stored under B Fill as its pair.
        QCOMPARE(editor->LengthField()->text(), QStringLiteral("2"));
        QCOMPARE(editor->Document().Attributes().length[kBFill], 2);
        QCOMPARE(editor->Document().Pattern().Section(kMainA).CountPadNotes(), 1);
        // The report, in one message.
        QCOMPARE(program->dialogs.Messages(),
                 (std::vector<std::string>{"Left out, no pad plays it: note 127 (G9), 1 time(s)\n"
                                           "Left out, on channel 1: note " +
                                           std::to_string(table[0]) + " (" + NoteName(table[0]) +
                                           "), 1 time(s)"}));
        // The pattern had a note: the program's tempo stays.
        QCOMPARE(editor->TempoDisplay()->Value(), 100);

        grid->setFocus();
        // The import is one step: one undo removes all four notes and puts the length back to 1.
        QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(b.CountPadNotes(), 0);
        QCOMPARE(editor->LengthField()->text(), QStringLiteral("1"));
        QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(b.CountPadNotes(), 4);
    }

    void aMidiFileDroppedOnTheGridIsImportedAndANewPatternTakesItsTempo() {
        const NoteTable& table = program->app().noteTable;
        SmfTrack t;
        // 428571 microseconds per quarter is about 140 BPM. Two notes 96 ticks apart and an end 96
        // later make two beats.
        t.Tempo(0, 428571).Note(0, 10, table[1], 100).Note(96, 10, table[1], 101).End(96);  // 140
        const std::string path = program->home.write("Snare Roll.MID", Smf(0, 96, {t}));

        QMimeData text;
        text.setText(QStringLiteral("not a file"));
        // A drag carrying only text is refused at enter.
        QDragEnterEvent refused(QPoint(200, 60), Qt::CopyAction, &text, Qt::LeftButton, {});
        QApplication::sendEvent(grid, &refused);
        QVERIFY(!refused.isAccepted());

        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(ToQt(path))});
        QDragEnterEvent enter(QPoint(200, 60), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(grid, &enter);
        QVERIFY(enter.isAccepted());
        // The drop is sent after an accepted enter, the order a real drag follows.
        QDropEvent drop(QPointF(200, 60), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(grid, &drop);

        QCOMPARE(editor->Document().Section().Track(1)->Count(), 2u);
        QCOMPARE(editor->LengthField()->text(), QStringLiteral("2"));
        // The pattern was empty, so it takes the file's tempo and stores it in the settings.
        // Compare the import above, where an existing note kept 100.
        QCOMPARE(editor->TempoDisplay()->Value(), 140);
        QCOMPARE(program->app().settings.tempo, 140u);
        QVERIFY(program->dialogs.Messages().empty());
    }

    void anImportThePatternRefusesChangesNothing() {
        SmfTrack many;
        // 301 notes, all one tick apart on a pad note, go over the 300 limit.
        for (int i = 0; i < 301; ++i)
            many.Note(i == 0 ? 0 : 1, 10, program->app().noteTable[2], 99);
        many.End(0);
        program->dialogs.AnswerFile(program->home.write("many.mid", Smf(0, 96, {many})));
        // A file with only the header's four tag bytes cannot be read. Queued second, it answers
        // the second menu trigger.
        program->dialogs.AnswerFile(program->home.write("broken.mid", Bytes{'M', 'T', 'h', 'd'}));
        Click(116, RowY(3));
        TriggerMidiMenu(0);
        // The two imports fail in turn, and each failure adds its own message in order.
        TriggerMidiMenu(0);
        QCOMPARE(
            program->dialogs.Messages(),
            (std::vector<std::string>{"The total number of notes must be less than 300 - Main A",
                                      "This is an incorrect format file: broken.mid"}));
        // Neither failed import changes the pattern: only the painted note on track 3 remains.
        QCOMPARE(editor->Document().NoteCount(), 1);
        QCOMPARE(editor->Document().Section().Track(3)->Count(), 1u);
    }

    void exportMidiWritesTheShownSectionAsAMidiFile() {
        Click(116, RowY(0));                                     // tick 96
        Click(136, RowY(4));                                     // tick 288
        // The path is given without an extension, and the file is written as Out.mid.
        program->dialogs.AnswerFile(program->home.file("Out"));  // typed without an extension
        TriggerMidiMenu(1);
        QVERIFY(program->dialogs.Messages().empty());
        MidiFileContents file;
        QVERIFY(ReadMidiFile(program->home.file("Out.mid"), file).ok());
        std::vector<std::pair<std::uint64_t, int>> onsets;
        // A 0x99 event with velocity 0 counts as a note-off under MIDI, so only the real onsets on
        // channel 10 are kept.
        for (const MidiChannelEvent& e : file.events)
            if (e.status == 0x99 && e.data2 != 0) onsets.emplace_back(e.tick, e.data1);
        const NoteTable& table = program->app().noteTable;
        // The onsets keep the grid's ticks 96 and 288, with each row's note taken from the note
        // table.
        QCOMPARE(onsets,
                 (std::vector<std::pair<std::uint64_t, int>>{{96, table[0]}, {288, table[4]}}));
        QCOMPARE(file.ticksPerQuarter, 192);
    }
};

}  // namespace veldo::gui

// QTEST_MAIN builds the QApplication the widgets need and runs every private slot as a test.
QTEST_MAIN(veldo::gui::TestPatternEditorWidget)
#include "TestPatternEditorWidget.moc"
