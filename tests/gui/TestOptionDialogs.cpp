// The three option dialogs: Midi Device (the VIRTUAL rule, Update, taking the engine back),
// Path Setting (defaults, browsing, Reset, OK and the note table) and Customize.

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <filesystem>

#include "CustomizeDialog.h"
#include "EngineEvents.h"
#include "GuiTestProgram.h"
#include "MidiDeviceDialog.h"
#include "PathSettingDialog.h"
#include "common/FileIo.h"
#include "keymap/KeyMapping.h"
#include "midi/FileDumpObserver.h"
#include "sim/SimulatedModule.h"

using namespace veldo;
using namespace veldo::gui;
using veldo::test::GuiProgram;
using veldo::test::ModalWatch;

namespace {

// Drives the option dialogs through a GuiProgram harness: a fake MIDI backend whose port names and
// open counters the tests set and read, a temporary home folder holding Cnfg_Pro.ini, and
// recording file dialogs that hand back queued answers. Each test starts the program and opens a
// dialog either through the main window, with a ModalWatch callback that inspects and closes it
// while it runs modally, or by building the dialog directly. It then checks the live Settings, the
// ini text and the port counters afterwards. Every watch is expected to have seen exactly one
// dialog, which proves the callback really ran before its captured values are compared.
std::string ReadText(const std::string& path) {
    const auto bytes = ReadWholeFile(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// Collects the item texts from top to bottom, so list contents compare as one QStringList in
// display order.
QStringList Rows(const QListWidget* list) {
    QStringList rows;
    for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
    return rows;
}

// A negative row clears the selection instead of picking one, to model leaving a list without a
// chosen port.
void Choose(QListWidget* list, int row) {
    if (row < 0)
        list->clearSelection();
    else
        list->setCurrentRow(row);
}

QString Field(const PathSettingDialog& dialog, PathSettingDialog::Field field) {
    return dialog.FieldEdit(field)->text();
}

// Counts every unsolicited notification it receives; the engine test expects this to stay zero
// once the main window has taken the observer back.
class CountingObserver : public FileDumpObserver {
public:
    void OnUnsolicited(bool) override { ++calls; }
    std::atomic<int> calls{0};
};

}  // namespace

class TestOptionDialogs : public QObject {
    Q_OBJECT

private slots:
    // Keeps the application running when a dialog or window closes, so later slots still have a
    // live event loop.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void midiDeviceListsPortsInOrderAndUpdateListsThemAgain();
    void midiDeviceRefusesVirtualPortsInAnyCase_data();
    void midiDeviceRefusesVirtualPortsInAnyCase();
    void midiDeviceWithoutARowKeepsThatPort();
    void midiDeviceListsFollowThePortsAndKeepThePickedRow();
    void midiDeviceOkTakesTheEngineBackForTheMainWindow();
    void pathSettingResetThenCancelStoresNothing();
    void pathSettingShowsTheDefaultOfAMissingFolderAndStoresItOnlyOnOk();
    void pathSettingBrowsingKeepsOneSlashAndCancelChangesNothing();
    void pathSettingOkReloadsTheNoteTableWhenTheFileExists();
    void customizeShowsTheStoredFlagsWithTheirCaptions();
    void customizeOkStoresAndCancelDiscards();
};

void TestOptionDialogs::midiDeviceListsPortsInOrderAndUpdateListsThemAgain() {
    GuiProgram p;
    p.fake.inputs = {"In A", "In B"};
    p.fake.outputs = {"Out A", "Out B", "Out C"};
    p.Start();
    p.app().settings.midiIn = 1;
    p.app().settings.midiOut = 2;

    QStringList outputs, inputs, updatedInputs;
    // Uses -2 rather than -1 because QListWidget reports -1 for no current row; -2 can only
    // survive if the callback never ran.
    int outputRow = -2, inputRow = -2;
    ModalWatch<MidiDeviceDialog> watch([&](MidiDeviceDialog* d) {
        outputs = Rows(d->OutputList());
        inputs = Rows(d->InputList());
        outputRow = d->OutputRow();
        inputRow = d->InputRow();
        // Adds a third input and passes the current outputs back unchanged, so only the input list
        // should differ after Update rereads the ports.
        p.fake.SetDevices({"In A", "In B", "In New"}, p.fake.OutputNames());
        d->findChild<QPushButton*>("UpdateButton")->click();
        updatedInputs = Rows(d->InputList());
        // Cancelling here is what lets the checks below show that neither browsing nor Update
        // opened a port or wrote the stored indices.
        d->reject();
    });
    p.window->OpenMidiDeviceDialog();
    QCOMPARE(watch.seen, 1);
    QCOMPARE(outputs, (QStringList{"Out A", "Out B", "Out C"}));
    QCOMPARE(inputs, (QStringList{"In A", "In B"}));
    QCOMPARE(outputRow, 2);
    QCOMPARE(inputRow, 1);
    QCOMPARE(updatedInputs, (QStringList{"In A", "In B", "In New"}));
    // Cancel opened nothing and changed nothing.
    QCOMPARE(p.fake.inputOpens.load() + p.fake.outputOpens.load(), 0);
    QCOMPARE(p.app().settings.midiIn, 1);
    QCOMPARE(p.app().settings.midiOut, 2);
}

// Row numbers index the port lists set in the test body. Only "both real" avoids a name containing
// virtual in some letter case, so it is the only row expected to apply.
void TestOptionDialogs::midiDeviceRefusesVirtualPortsInAnyCase_data() {
    QTest::addColumn<int>("inputRow");
    QTest::addColumn<int>("outputRow");
    QTest::addColumn<bool>("applied");
    // Inputs: USB In, loopMIDI Virtual Port, my virtual in; outputs: USB Out, VIRTUAL Out,
    // Out viRTual 2.
    QTest::newRow("both real") << 0 << 0 << true;
    QTest::newRow("input Virtual") << 1 << 0 << false;
    QTest::newRow("input virtual") << 2 << 0 << false;
    QTest::newRow("output VIRTUAL") << 0 << 1 << false;
    QTest::newRow("output viRTual") << 0 << 2 << false;
    QTest::newRow("both virtual") << 2 << 2 << false;
}

void TestOptionDialogs::midiDeviceRefusesVirtualPortsInAnyCase() {
    QFETCH(int, inputRow);
    QFETCH(int, outputRow);
    QFETCH(bool, applied);
    GuiProgram p;
    p.fake.inputs = {"USB In", "loopMIDI Virtual Port", "my virtual in"};
    p.fake.outputs = {"USB Out", "VIRTUAL Out", "Out viRTual 2"};
    // Stores index 0 for both directions, so the startup open gives each counter 1 before the
    // dialog is shown.
    p.home.write("Cnfg_Pro.ini", std::string("[MidiDevice]\nMidiIn=0\nMidiOut=0\n"));
    p.Start();
    p.OpenStartupPorts();
    // Polls until the startup open is seen instead of reading the counter once.
    QTRY_COMPARE(p.fake.outputOpens.load(), 1);
    QCOMPARE(p.fake.inputOpens.load(), 1);

    ModalWatch<MidiDeviceDialog> watch([&](MidiDeviceDialog* d) {
        Choose(d->InputList(), inputRow);
        Choose(d->OutputList(), outputRow);
        d->accept();
    });
    p.window->OpenMidiDeviceDialog();
    QCOMPARE(watch.seen, 1);
    const Settings& s = p.app().settings;
    // Accepted real ports reopen both sides, so each counter goes from 1 to 2. The names stay "USB
    // In" and "USB Out" either way, because row 0 is also the startup pick.
    if (applied) {
        QCOMPARE(p.fake.inputOpens.load(), 2);
        QCOMPARE(p.fake.outputOpens.load(), 2);
        QCOMPARE(p.app().portNames, (MidiPortNames{"USB In", "USB Out"}));
    } else {
        // Closed without a change: the previous ports stay open, nothing is reopened.
        QCOMPARE(p.fake.inputOpens.load(), 1);
        QCOMPARE(p.fake.outputOpens.load(), 1);
        QCOMPARE(s.midiIn, 0);
        QCOMPARE(s.midiOut, 0);
        QCOMPARE(p.app().portNames, (MidiPortNames{"USB In", "USB Out"}));
    }
    // A refused virtual port is turned down without showing any message box.
    QVERIFY(p.dialogs.Messages().empty());
}

// While the dialog is open a device is plugged in before the picked one and another one goes:
// the lists follow by themselves and the picked row stays picked by name.
void TestOptionDialogs::midiDeviceListsFollowThePortsAndKeepThePickedRow() {
    // Within the dialog, In B moves from row 1 to row 2 when In New is inserted ahead of it. Out B
    // moves from row 1 to row 0 when Out A disappears. Both must still be reported as picked.
    GuiProgram p;
    p.fake.inputs = {"In A", "In B"};
    p.fake.outputs = {"Out A", "Out B"};
    p.home.write("Cnfg_Pro.ini", std::string("[MidiDevice]\nMidiIn=0\nMidiOut=0\n"));
    p.Start();
    p.OpenStartupPorts();
    QStringList inputs, outputs;
    QString pickedIn, pickedOut;
    ModalWatch<MidiDeviceDialog> watch([&](MidiDeviceDialog* d) {
        Choose(d->InputList(), 1);
        Choose(d->OutputList(), 1);
        p.fake.SetDevices({"In New", "In A", "In B"}, {"Out B"});
        // No Update click is made, so the test waits up to 5000 ms for the dialog to refresh the
        // input list by itself.
        QTRY_COMPARE_WITH_TIMEOUT(d->InputList()->count(), 3, 5000);
        inputs = Rows(d->InputList());
        outputs = Rows(d->OutputList());
        pickedIn = d->InputName();
        pickedOut = d->OutputName();
        d->reject();
    });
    p.window->OpenMidiDeviceDialog();
    QCOMPARE(watch.seen, 1);
    QCOMPARE(inputs, (QStringList{"In New", "In A", "In B"}));
    QCOMPARE(outputs, (QStringList{"Out B"}));
    QCOMPARE(pickedIn, QStringLiteral("In B"));
    QCOMPARE(pickedOut, QStringLiteral("Out B"));
}

void TestOptionDialogs::midiDeviceWithoutARowKeepsThatPort() {
    GuiProgram p;
    p.fake.inputs = {"In A", "In B"};
    p.fake.outputs = {};  // no output device at all
    p.Start();
    // The stored output index points past an empty output list; with no row to pick, OK must leave
    // it as 3 and open no output.
    p.app().settings.midiOut = 3;
    ModalWatch<MidiDeviceDialog> watch([&](MidiDeviceDialog* d) {
        Choose(d->InputList(), 1);
        d->accept();
    });
    p.window->OpenMidiDeviceDialog();
    QCOMPARE(watch.seen, 1);
    QCOMPARE(p.app().settings.midiIn, 1);
    // lastInput records the index the fake backend opened, confirming row 1 was actually opened
    // and not merely stored.
    QCOMPARE(p.fake.lastInput.load(), 1);
    QCOMPARE(p.fake.outputOpens.load(), 0);
    QCOMPARE(p.app().settings.midiOut, 3);
}

void TestOptionDialogs::midiDeviceOkTakesTheEngineBackForTheMainWindow() {
    GuiProgram p;
    p.Start(true);
    p.OpenStartupPorts();
    // Another window took the engine's notifications (as the Backup page does for its run).
    CountingObserver other;
    // Redirects the engine's notifications away from the main window. Accepting the MIDI dialog is
    // expected to undo this.
    p.app().engine.SetObserver(&other);
    QSignalSpy pushes(&p.app().events, &EngineEvents::unsolicited);

    ModalWatch<MidiDeviceDialog> watch([](MidiDeviceDialog* d) {
        // With Start(true) and p.demo in use, the only input listed is "Demo Module", and it is
        // already current on both sides.
        QCOMPARE(Rows(d->InputList()), QStringList{"Demo Module"});
        QCOMPARE(d->InputRow(), 0);
        QCOMPARE(d->OutputRow(), 0);
        d->accept();
    });
    p.window->OpenMidiDeviceDialog();
    QCOMPARE(watch.seen, 1);

    // After the dialog closes, a file pushed by the module must arrive as two unsolicited signals
    // and be saved under Backup. None of it may reach the other observer, and the output port must
    // still be open.
    QVERIFY(p.demo->Module().PushFile("Ptn001.ptn"));
    QTRY_COMPARE(pushes.count(), 2);
    QCOMPARE(other.calls.load(), 0);
    QTRY_VERIFY(PathExists(p.home.path() + "Backup/Ptn001.ptn"));
    QVERIFY(p.app().port.IsOutputOpen());
}

void TestOptionDialogs::pathSettingResetThenCancelStoresNothing() {
    GuiProgram p;
    const std::string mine = p.home.path() + "Mine/";
    std::filesystem::create_directories(mine);
    const std::string map = p.home.write("Mine/My.map", std::string("NMPH"));
    // Points every folder and the configure file at an existing Mine folder, so Reset has real
    // values to replace.
    p.home.write("Cnfg_Pro.ini", "[PathSetting]\nPatternFolder=" + mine + "\nKitFolder=" + mine +
                                     "\nSongFolder=" + mine + "\nConfigureFolder=" + mine +
                                     "\nConfigureFile=" + map + "\n");
    p.Start();
    // Snapshots the raw ini text so the check after Cancel can prove the file is byte-for-byte
    // unchanged.
    const std::string before = ReadText(p.ini());
    const PathSettingValues live = PathSettingsOf(p.app().settings);
    QCOMPARE(live.patternFolder, mine);

    QString shownAfterReset;
    ModalWatch<PathSettingDialog> watch([&](PathSettingDialog* d) {
        d->findChild<QPushButton*>("ResetButton")->click();
        shownAfterReset = Field(*d, PathSettingDialog::kPtnFolder);
        d->reject();
    });
    p.window->OpenPathSettingDialog();
    QCOMPARE(watch.seen, 1);
    // Reset fills the fields with the defaults under the home folder's Upload tree, here
    // Upload/Ptn/.
    QCOMPARE(shownAfterReset, QString::fromStdString(p.home.path() + "Upload/Ptn/"));
    QCOMPARE(ReadText(p.ini()), before);
    // PathSettingValues compares as a whole, so any folder or file that changed in the live
    // settings fails this check.
    QCOMPARE(PathSettingsOf(p.app().settings), live);
}

void TestOptionDialogs::pathSettingShowsTheDefaultOfAMissingFolderAndStoresItOnlyOnOk() {
    GuiProgram p;
    const std::string gone = p.home.path() + "Gone/";
    // The stored pattern folder does not exist on disk, so the dialog shows the Upload/Ptn/
    // default in its place.
    p.home.write("Cnfg_Pro.ini", "[PathSetting]\nPatternFolder=" + gone + "\n");
    p.Start();
    const std::string fallback = p.home.path() + "Upload/Ptn/";
    SettingsProfile stored(p.ini());
    {
        PathSettingDialog dialog(p.app(), p.window.get());
        QCOMPARE(Field(dialog, PathSettingDialog::kPtnFolder), QString::fromStdString(fallback));
        QVERIFY(Field(dialog, PathSettingDialog::kKitFolder).endsWith("Upload/Kit/"));
        QVERIFY(Field(dialog, PathSettingDialog::kMapFolder).endsWith("Upload/Map/"));
        QVERIFY(Field(dialog, PathSettingDialog::kSongFolder).endsWith("Upload/Song/"));
        QVERIFY(
            Field(dialog, PathSettingDialog::kConfigureFile).endsWith("Upload/Map/Config001.map"));
        // The folder fields are read-only, so browsing is the only way to change them.
        QVERIFY(dialog.FieldEdit(PathSettingDialog::kPtnFolder)->isReadOnly());
        dialog.reject();
    }
    // Rejecting leaves the missing folder in the file; the default is only written when OK is
    // pressed.
    QCOMPARE(stored.GetString("PathSetting", "PatternFolder", ""), gone);
    {
        PathSettingDialog dialog(p.app(), p.window.get());
        // OK with no edits still stores the defaults the dialog displayed, including
        // Upload/Map/Config001.map as the configure file.
        dialog.accept();
    }
    QCOMPARE(stored.GetString("PathSetting", "PatternFolder", ""), fallback);
    QCOMPARE(stored.GetString("PathSetting", "ConfigureFile", ""),
             p.home.path() + "Upload/Map/Config001.map");
    QCOMPARE(p.app().settings.patternFolder, fallback);
}

void TestOptionDialogs::pathSettingBrowsingKeepsOneSlashAndCancelChangesNothing() {
    GuiProgram p;
    p.Start();
    const std::string chosen = p.home.path() + "Chosen";
    std::filesystem::create_directories(chosen);
    PathSettingDialog dialog(p.app(), p.window.get());

    // Each AnswerFile queues what the next browse returns; std::nullopt stands for the user
    // cancelling the browser.
    p.dialogs.AnswerFile(chosen);  // the browser answers without a trailing slash
    dialog.BrowseButton(PathSettingDialog::kKitFolder)->click();
    QCOMPARE(Field(dialog, PathSettingDialog::kKitFolder), QString::fromStdString(chosen + "/"));
    p.dialogs.AnswerFile(std::nullopt);  // a second browse, cancelled
    dialog.BrowseButton(PathSettingDialog::kKitFolder)->click();
    QCOMPARE(Field(dialog, PathSettingDialog::kKitFolder), QString::fromStdString(chosen + "/"));
    // An answer that already ends in a slash keeps exactly one, so the field reads chosen + "/"
    // after all three browses.
    p.dialogs.AnswerFile(chosen + "/");
    dialog.BrowseButton(PathSettingDialog::kKitFolder)->click();
    QCOMPARE(Field(dialog, PathSettingDialog::kKitFolder), QString::fromStdString(chosen + "/"));

    // Each row asks with its own prompt, starting at its current value.
    for (auto field : {PathSettingDialog::kPtnFolder, PathSettingDialog::kSongFolder,
                       PathSettingDialog::kMapFolder, PathSettingDialog::kConfigureFile}) {
        p.dialogs.AnswerFile(std::nullopt);
        dialog.BrowseButton(field)->click();
    }
    const std::string home = p.home.path();
    using Opened = veldo::test::RecordingDialogs::Opened;
    const std::vector<Opened>& opened = p.dialogs.opened;
    // Three kit browses plus the four in the loop give seven recorded prompts. Index 1 is the
    // second kit browse, starting from the folder picked by the first.
    QCOMPARE(opened.size(), std::size_t{7});
    QCOMPARE(opened[0].text, std::string("Selcet a folder for saving uploaded Kit files"));
    QCOMPARE(opened[1].start, chosen + "/");
    QCOMPARE(opened[3].text, std::string("Selcet a folder for saving uploaded Ptn files"));
    QCOMPARE(opened[3].start, home + "Upload/Ptn/");
    QCOMPARE(opened[4].text, std::string("Selcet a folder for saving uploaded Song files"));
    QCOMPARE(opened[5].text, std::string("Selcet a folder for saving uploaded Map files"));
    // The configure file row uses an open-file dialog with a .map filter, unlike the folder rows,
    // and starts from the current file path.
    QCOMPARE(opened[6].kind, std::string("open"));
    QCOMPARE(opened[6].text, std::string("Configure File(*.map)|*.map||"));
    QCOMPARE(opened[6].start, home + "Upload/Map/Config001.map");

    // Nothing is stored before OK; OK stores the browsed folder.
    SettingsProfile stored(p.ini());
    // The "none" fallback shows that the KitFolder key is absent from the file, not merely empty.
    QCOMPARE(stored.GetString("PathSetting", "KitFolder", "none"), std::string("none"));
    dialog.accept();
    QCOMPARE(stored.GetString("PathSetting", "KitFolder", ""), chosen + "/");
    QCOMPARE(p.app().settings.kitFolder, chosen + "/");
}

void TestOptionDialogs::pathSettingOkReloadsTheNoteTableWhenTheFileExists() {
    GuiProgram p;
    p.Start();
    QCOMPARE(p.app().noteTable, DefaultNoteTable());  // no configure file yet: the factory's
    KeyMapping mapping = DefaultKeyMapping();
    // Changes rows 0 and 12 of the factory mapping so that loading the saved file is visible in
    // the note table.
    mapping.rows[0].outNote = 38;
    mapping.rows[12].outNote = 36;
    const std::string map = p.home.path() + "Drums.map";
    QVERIFY(SaveKeyMapping(mapping, map).ok());

    p.dialogs.AnswerFile(map);
    ModalWatch<PathSettingDialog> watch([](PathSettingDialog* d) {
        // Browse is called directly instead of clicking the button; the queued answer supplies the
        // file.
        d->Browse(PathSettingDialog::kConfigureFile);
        d->accept();
    });
    p.window->OpenPathSettingDialog();
    QCOMPARE(watch.seen, 1);
    QCOMPARE(p.app().settings.configureFile, map);
    QCOMPARE(int(p.app().noteTable[0]), 38);
    QCOMPARE(int(p.app().noteTable[12]), 36);
    // Row 6 was left untouched in the saved mapping and reads 42 after the reload.
    QCOMPARE(int(p.app().noteTable[6]), 42);

    // A configure file that does not exist is stored, and the table stays as it was.
    const NoteTable before = p.app().noteTable;
    const std::string missing = p.home.path() + "Missing.map";
    // This dialog is built directly, so accept runs without going through the main window.
    PathSettingDialog dialog(p.app(), p.window.get());
    p.dialogs.AnswerFile(missing);
    dialog.Browse(PathSettingDialog::kConfigureFile);
    dialog.accept();
    QCOMPARE(SettingsProfile(p.ini()).GetString("PathSetting", "ConfigureFile", ""), missing);
    // A missing configure file is still stored on OK, but the note table keeps the mapping loaded
    // from Drums.map.
    QCOMPARE(p.app().noteTable, before);
}

void TestOptionDialogs::customizeShowsTheStoredFlagsWithTheirCaptions() {
    GuiProgram p;
    p.Start();
    // The file, not the live values, is what the dialog starts from.
    SettingsProfile(p.ini()).WriteString("Customize", "IsCoverOrg", "TRUE");
    SettingsProfile(p.ini()).WriteString("Customize", "IsRemSongFiles", "0");
    // The live flag is false while the box is expected checked, showing the dialog reads the file
    // rather than the live settings.
    p.app().settings.isRemKitFiles = false;

    CustomizeDialog dialog(p.app(), p.window.get());
    // The dialog is shown because isVisible() is false for any widget whose window was never
    // shown; without this, the visibility column could not be checked.
    dialog.show();
    struct Expected {
        CustomizeDialog::Box box;
        const char* caption;
        bool checked;
        bool visible;
    };
    // kGetFileInfo is expected checked but hidden, so its stored value is kept without the user
    // seeing the box.
    const Expected expected[] = {
        {CustomizeDialog::kCoverOrg,
         "Cover the original file directly when uploading an exist file", true, true},
        {CustomizeDialog::kRemPtnFiles,
         "Remember pattern files in pc machine when  exiting program", true, true},
        {CustomizeDialog::kRemSongFiles, "Remember song files in pc machine when  exiting program",
         false, true},
        {CustomizeDialog::kRemKitFiles, "Remember kit files in pc machine when  exiting program",
         true, true},
        {CustomizeDialog::kRemMapFiles,
         "Remember configure files in pc machine when  exiting program", true, true},
        {CustomizeDialog::kGetFileInfo,
         "Get all files info from  device immediately after program setuped", true, false},
    };
    for (const auto& e : expected) {
        QCheckBox* box = dialog.CheckBox(e.box);
        QCOMPARE(box->text(), QString::fromLatin1(e.caption));
        QCOMPARE(box->isChecked(), e.checked);
        QCOMPARE(box->isVisible(), e.visible);
    }
    dialog.reject();
}

void TestOptionDialogs::customizeOkStoresAndCancelDiscards() {
    GuiProgram p;
    p.Start();
    const std::string before = ReadText(p.ini());
    // Toggles CoverOrg and cancels; the ini text and the live flag must both stay as they were.
    ModalWatch<CustomizeDialog> cancel([](CustomizeDialog* d) {
        d->CheckBox(CustomizeDialog::kCoverOrg)->click();
        d->reject();
    });
    p.window->OpenCustomizeDialog();
    QCOMPARE(cancel.seen, 1);
    QCOMPARE(ReadText(p.ini()), before);
    QVERIFY(!p.app().settings.isCoverOrg);

    // Clicking toggles each box: CoverOrg turns on and RemMapFiles, on by default, turns off.
    // RemKitFiles is left alone and stays true.
    ModalWatch<CustomizeDialog> ok([](CustomizeDialog* d) {
        d->CheckBox(CustomizeDialog::kCoverOrg)->click();
        d->CheckBox(CustomizeDialog::kRemMapFiles)->click();
        d->accept();
    });
    p.window->OpenCustomizeDialog();
    QCOMPARE(ok.seen, 1);
    const Settings& s = p.app().settings;
    QVERIFY(s.isCoverOrg);
    QVERIFY(!s.isRemMapFiles);
    QVERIFY(s.isRemKitFiles);
    SettingsProfile stored(p.ini());
    const std::vector<std::string> keys = stored.GetKeyNames("Customize");
    // OK writes all six keys in this order, with IsGetFileInfo first, even though its box is
    // hidden.
    QCOMPARE(keys, (std::vector<std::string>{"IsGetFileInfo", "IsCoverOrg", "IsRemPtnFiles",
                                             "IsRemSongFiles", "IsRemKitFiles", "IsRemMapFiles"}));
    // Flags are stored as "1" and "0", whatever form the file held before.
    QCOMPARE(stored.GetString("Customize", "IsCoverOrg", ""), std::string("1"));
    QCOMPARE(stored.GetString("Customize", "IsRemMapFiles", ""), std::string("0"));
    QCOMPARE(stored.GetString("Customize", "IsGetFileInfo", ""), std::string("1"));
}

// Builds the QApplication that the widgets need and runs each private slot in turn.
QTEST_MAIN(TestOptionDialogs)
#include "TestOptionDialogs.moc"
