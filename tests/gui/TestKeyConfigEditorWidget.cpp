// The Configuration page's key-mapping editor driven through its widgets: the table, Write, Save,
// Open, Default and the page's Edit, and how every load and save makes the mapping the program's
// configure file for playing (the setting, the settings file and the note table).

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <filesystem>

#include "DeviceFilePageWidget.h"
#include "FileListView.h"
#include "GuiTestProgram.h"
#include "KeyConfigEditorWidget.h"
#include "LinkedModuleRig.h"
#include "PageView.h"
#include "WidgetDriving.h"
#include "common/FileIo.h"
#include "keymap/KeyMapping.h"

namespace veldo::gui {
namespace {

using namespace veldo::test;

// A mapping file with `notes` on the first rows (the rest keep the factory notes).
std::string WriteMap(const std::string& path, const std::string& name,
                     std::initializer_list<int> notes) {
    KeyMapping mapping = DefaultKeyMapping();
    mapping.name = name;
    std::size_t i = 0;
    // Notes go to rows 0, 1, 2 … in the order given, so {36, 38, 40} sets Pads 1 to 3 and leaves
    // the other twelve rows on their factory notes.
    for (int note : notes) mapping.rows[i++].outNote = note;
    // An empty path signals a failed save, so callers check empty() and need no status object.
    if (!SaveKeyMapping(mapping, path).ok()) return {};
    return path;
}

// This is null if the Configuration page is not a DeviceFilePageWidget. EditorOf turns that null
// into a null editor, so one QVERIFY on the editor covers both casts.
DeviceFilePageWidget* ConfigurationPage(test::GuiProgram& p) {
    return qobject_cast<DeviceFilePageWidget*>(p.window->Page(kConfigurationPage));
}

KeyConfigEditorWidget* EditorOf(DeviceFilePageWidget* page) {
    return page ? qobject_cast<KeyConfigEditorWidget*>(page->Editor()) : nullptr;
}

}  // namespace

class TestKeyConfigEditorWidget : public QObject {
    Q_OBJECT

private:
    // init rebuilds the rig for every test, so each test starts with its own home folder,
    // settings, dialog script and note table.
    std::unique_ptr<test::LinkedModuleRig> rig;
    // Make builds this on the rig's application. Tests that go through the main window use their
    // own GuiProgram and leave this null.
    std::unique_ptr<KeyConfigEditorWidget> editor;

    void Make() {
        // This needs the rig that init started, because the editor is built from *rig->app.
        editor = std::make_unique<KeyConfigEditorWidget>(*rig->app);
        editor->resize(1000, 420);
        editor->show();
        // Waiting until the window is exposed gives the table real row geometry, which ClickRow's
        // mouse clicks depend on.
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    }
    std::string Stored(const char* key) {
        // This reads the settings file back from disk, so a test sees what was written and not
        // just the in-memory setting. A missing key reads as "-", which no expected path equals.
        return SettingsProfile(rig->home.file("Cnfg_Pro.ini")).GetString("PathSetting", key, "-");
    }

private slots:
    // This keeps Qt from quitting the application when one test's window goes away before the next
    // test shows its own.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void init() {
        rig = std::make_unique<test::LinkedModuleRig>();
        rig->Start();
        QVERIFY(rig->app);
    }
    void cleanup() {
        // The editor is destroyed first, before the rig whose application it was built from.
        editor.reset();
        rig.reset();
    }

    void tableFieldsAndButtons() {
        Make();
        FileListView* table = editor->Table();
        QStringList titles;
        for (int c = 0; c < table->columnCount(); ++c) titles << table->headerItem()->text(c);
        QCOMPARE(titles, (QStringList{"No", "Pad", "Out Note", " Key"}));
        // Only the first three columns have their widths pinned; the Key column's width is left
        // free.
        QCOMPARE(table->columnWidth(0), 110);
        QCOMPARE(table->columnWidth(1), 200);
        QCOMPARE(table->columnWidth(2), 234);
        QCOMPARE(table->RowCount(), 15);
        // The Key column names the Out Note with octave = note / 12 − 1. For 49 = 4·12 + 1 that
        // gives C# in octave 3, and for 39 = 3·12 + 3 it gives D#2.
        QCOMPARE(Row(table, 0), (QStringList{"1", "Pad 1", "49", "C#3"}));
        QCOMPARE(Row(table, 14), (QStringList{"15", "Pad 12 SPL", "39", "D#2"}));
        // A three-character field still lets 128, -1 and 12a through, which is why Write does its
        // own checks.
        QCOMPARE(editor->MidiNoteField()->maxLength(), 3);
        QCOMPARE(editor->ConfigureNameField()->maxLength(), 8);
        QStringList labels;
        for (const QLabel* label : editor->findChildren<QLabel*>()) labels << label->text();
        QVERIFY(labels.contains("Midi Note:"));
        QVERIFY(labels.contains("Configure Name:"));
        for (const auto& [name, tip] : {std::pair{"defaultButton", "Default"},
                                        {"openButton", "Open"},
                                        {"saveButton", "Save"},
                                        {"writeButton", "Write"}}) {
            // Buttons are found by the same object names that Press uses in the other tests.
            auto* button = editor->findChild<QAbstractButton*>(name);
            QVERIFY2(button, name);
            QCOMPARE(button->toolTip(), QString::fromLatin1(tip));
            QCOMPARE(button->text(), QString::fromLatin1(tip));
            QVERIFY(!button->icon().isNull());
        }
    }

    void writePutsTheNoteIntoTheSelectedRow_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("row");  // Pad 3's row afterwards
        QTest::addColumn<QString>("message");
        // Every refused input leaves Pad 3 on its factory note 45, which names A2 (3·12 + 9).
        const QStringList unchanged{"3", "Pad 3", "45", "A2"};
        QTest::newRow("60 is C4") << "60" << QStringList{"3", "Pad 3", "60", "C4"} << "";
        QTest::newRow("0") << "0" << QStringList{"3", "Pad 3", "0", "C-1"} << "";
        QTest::newRow("127") << "127" << QStringList{"3", "Pad 3", "127", "G9"} << "";
        // 128 and -1 both fit in three characters but fall outside 0..127, so the range message
        // appears instead of a change.
        QTest::newRow("128") << "128" << unchanged << "MIDI NOTE should be [0,127]";
        QTest::newRow("-1") << "-1" << unchanged << "MIDI NOTE should be [0,127]";
        QTest::newRow("12a") << "12a" << unchanged << "MIDI NOTE should be number value";
        // An empty note is accepted without a message, and it clears both the note and its key
        // name.
        QTest::newRow("empty") << "" << QStringList{"3", "Pad 3", "", ""} << "";
    }
    void writePutsTheNoteIntoTheSelectedRow() {
        QFETCH(QString, typed);
        QFETCH(QStringList, row);
        QFETCH(QString, message);
        Make();
        ClickRow(editor->Table(), 2);
        // Clicking row 2 both selects it and copies its note into the Midi Note field.
        QCOMPARE(editor->Logic().Selection(), std::vector<int>{2});
        QCOMPARE(editor->MidiNoteField()->text(), QStringLiteral("45"));  // the row's note

        Type(editor->MidiNoteField(), typed);
        Press(*editor, "writeButton");

        QCOMPARE(Row(editor->Table(), 2), row);
        // Messages gathers every message box since start, so an accepted write must leave it
        // empty.
        QCOMPARE(ToQt(rig->dialogs.Messages()),
                 message.isEmpty() ? QStringList{} : QStringList{message});
        // Row 3 still reads 43 (G2), so Write touched only the selected row.
        QCOMPARE(Row(editor->Table(), 3), (QStringList{"4", "Pad 4", "43", "G2"}));
    }

    void selectingARowTakesItsNoteUnlessItIsEmpty() {
        Make();
        ClickRow(editor->Table(), 4);
        QCOMPARE(editor->MidiNoteField()->text(), QStringLiteral("51"));
        Type(editor->MidiNoteField(), "");
        Press(*editor, "writeButton");  // row 5 now has no note
        ClickRow(editor->Table(), 6);
        // Row 6's note, 42, fills the field.
        QCOMPARE(editor->MidiNoteField()->text(), QStringLiteral("42"));
        ClickRow(editor->Table(), 4);
        // Row 4 is now empty, so clicking it keeps the last note shown instead of blanking the
        // field.
        QCOMPARE(editor->MidiNoteField()->text(), QStringLiteral("42"));
    }

    void saveRefusesAnEmptyOutNoteOrABadName() {
        Make();
        const std::string target = rig->home.file("Upload/Map/Config005.map");
        // No file dialog is scripted: one that opened would fail the test by itself.
        ClickRow(editor->Table(), 8);
        Type(editor->MidiNoteField(), "");
        Press(*editor, "writeButton");
        Press(*editor, "saveButton");
        QCOMPARE(ToQt(rig->dialogs.Messages()), QStringList{"Every pad should not be null"});
        QVERIFY(!PathExists(target));

        // The field still belongs to row 8, so writing 28 fills the empty pad and lets the next
        // Save get as far as the name check.
        Type(editor->MidiNoteField(), "28");
        Press(*editor, "writeButton");
        // The exclamation mark is outside the allowed set of letters, digits, space, _, -, ' and
        // &.
        Type(editor->ConfigureNameField(), "My Kit!");
        Press(*editor, "saveButton");
        // The first refusal's message is still recorded, so only the last message is compared.
        QCOMPARE(ToQt(rig->dialogs.Messages()).last(),
                 QStringLiteral("The configure name must be combination of letters,digits and 5 "
                                "special characters(space,_,-,',&)"));
        QVERIFY(!PathExists(target));
        // Neither refusal may touch the playing configuration, which is empty at start.
        QCOMPARE(rig->settings.configureFile, std::string());  // still the start's (none)
    }

    void saveMakesTheFileThePlayingConfiguration() {
        Make();
        ClickRow(editor->Table(), 2);
        Type(editor->MidiNoteField(), "60");
        Press(*editor, "writeButton");
        Type(editor->ConfigureNameField(), "My Kit");
        const std::string target = rig->home.file("Upload/Map/Config005.map");
        // This queues the answer the next file dialog returns; Save writes to the path given here.
        rig->dialogs.AnswerFile(target);

        Press(*editor, "saveButton");

        QCOMPARE(ToQt(rig->dialogs.Messages()), QStringList{});
        KeyMapping read = DefaultKeyMapping();
        // Loading into a default mapping and comparing the name and row 2 checks what reached the
        // disk, not what the editor holds.
        QVERIFY(LoadKeyMapping(target, read).ok());
        QCOMPARE(read.name, std::string("My Kit"));
        QCOMPARE(read.rows[2].outNote, std::optional<int>(60));
        QCOMPARE(editor->CurrentFileLabel()->text(), QStringLiteral("Config005.map"));
        // One save updates three places: the in-memory setting, the settings file and the note
        // table at the row's index.
        QCOMPARE(rig->settings.configureFile, target);
        QCOMPARE(Stored("ConfigureFile"), target);
        QCOMPARE(int(rig->app->noteTable[2]), 60);
        // Row 0 keeps its factory 49, so only the row that was written changed in the note table.
        QCOMPARE(int(rig->app->noteTable[0]), 49);
    }

    void openLoadsAMappingAndRefusesAForeignFile() {
        const std::string map =
            WriteMap(rig->home.file("Upload/Map/Config007.map"), "Latin", {36, 38, 40});
        QVERIFY(!map.empty());
        // The mapping loader rejects this content, which produces the incorrect-format message
        // below.
        const std::string foreign = rig->home.write("Upload/Map/Other.map", std::string("KITH.."));
        Make();
        // Row 6 is selected first, to show that Open moves the selection back to row 0.
        ClickRow(editor->Table(), 6);

        rig->dialogs.AnswerFile(map);
        Press(*editor, "openButton");
        // Config007 set 38 on Pad 2; 38 = 3·12 + 2 gives D in octave 2.
        QCOMPARE(Row(editor->Table(), 1), (QStringList{"2", "Pad 2", "38", "D2"}));
        QCOMPARE(editor->ConfigureNameField()->text(), QStringLiteral("Latin"));
        QCOMPARE(editor->CurrentFileLabel()->text(), QStringLiteral("Config007.map"));
        QCOMPARE(editor->Table()->SelectedRows(), std::vector<int>{0});
        // After Open the field holds row 0's note 36, following the new selection.
        QCOMPARE(editor->MidiNoteField()->text(), QStringLiteral("36"));
        QCOMPARE(rig->settings.configureFile, map);
        QCOMPARE(Stored("ConfigureFile"), map);
        QCOMPARE(int(rig->app->noteTable[1]), 38);

        rig->dialogs.AnswerFile(foreign);
        Press(*editor, "openButton");
        QCOMPARE(ToQt(rig->dialogs.Messages()),
                 QStringList{"This is an incorrect format file: Other.map"});
        // A refused file leaves the setting and the file label on the last good load.
        QCOMPARE(rig->settings.configureFile, map);
        QCOMPARE(editor->CurrentFileLabel()->text(), QStringLiteral("Config007.map"));
    }

    // Start-up through the main window: the ConfigureFile setting's file is in the table and
    // the note table, without a message; a missing one leaves the factory rows, silently.
    void startUpLoadsTheConfigureFileSilently() {
        test::GuiProgram p;
        // The map folder must exist before WriteMap, and the file before Start, so that the load
        // happens during start-up.
        std::filesystem::create_directories(p.home.file("Upload/Map"));
        QVERIFY(!WriteMap(p.home.file("Upload/Map/Config001.map"), "Studio", {50, 52, 60}).empty());
        p.Start();
        KeyConfigEditorWidget* keys = EditorOf(ConfigurationPage(p));
        QVERIFY(keys);
        QCOMPARE(Row(keys->Table(), 2), (QStringList{"3", "Pad 3", "60", "C4"}));
        QCOMPARE(keys->CurrentFileLabel()->text(), QStringLiteral("Config001.map"));
        QCOMPARE(keys->ConfigureNameField()->text(), QStringLiteral("Studio"));
        QCOMPARE(int(p.app().noteTable[2]), 60);
        QCOMPARE(ToQt(p.dialogs.Messages()), QStringList{});

        // A second program with a home of its own has no mapping file, so it shows the factory
        // rows.
        test::GuiProgram fresh;
        fresh.Start();
        KeyConfigEditorWidget* none = EditorOf(ConfigurationPage(fresh));
        QVERIFY(none);
        QCOMPARE(Row(none->Table(), 2), (QStringList{"3", "Pad 3", "45", "A2"}));
        // With no file loaded, the label stays empty.
        QCOMPARE(none->CurrentFileLabel()->text(), QString());
        QCOMPARE(ToQt(fresh.dialogs.Messages()), QStringList{});
    }

    // Default loads the factory file and makes the page's last local row current; without the
    // file only the setting changes.
    void defaultLoadsTheFactoryFile() {
        test::GuiProgram p;
        std::filesystem::create_directories(p.home.file("Upload/Map"));
        const std::string other = WriteMap(p.home.file("Upload/Map/Config002.map"), "Other", {70});
        p.Start();
        DeviceFilePageWidget* page = ConfigurationPage(p);
        KeyConfigEditorWidget* keys = EditorOf(page);
        QVERIFY(keys);
        // This file is not written yet, so the first Default press runs without it.
        const std::string factory = p.home.file("Upload/Map/Config001.map");

        p.dialogs.AnswerFile(other);
        // Opening Config002 first gives the table notes that Default would have to replace.
        keys->Open();
        Press(*keys, "defaultButton");  // no factory file yet
        // Default sets the configure file to the factory path even when that file is missing.
        QCOMPARE(p.app().settings.configureFile, factory);
        // The table keeps Config002's 70, which names A#4 (5·12 + 10), because nothing was loaded.
        QCOMPARE(Row(keys->Table(), 0), (QStringList{"1", "Pad 1", "70", "A#4"}));
        QCOMPARE(keys->CurrentFileLabel()->text(), QStringLiteral("Config002.map"));

        QVERIFY(!WriteMap(factory, "Factory", {33}).empty());
        // Added in this order, Config002 becomes local row 0 and the factory file row 1.
        for (const std::string& path : {other, factory}) {
            p.dialogs.AnswerFile(path);
            page->AddFile();
        }
        page->LocalList()->SelectOnly(0);
        // Row 0 is made the page's current row, so Default has to move it.
        page->Logic().ClickLocalRow(0);
        Press(*keys, "defaultButton");
        QCOMPARE(Row(keys->Table(), 0), (QStringList{"1", "Pad 1", "33", "A1"}));
        QCOMPARE(keys->CurrentFileLabel()->text(), QStringLiteral("Config001.map"));
        // Default makes row 1, which holds the factory file, the page's current row.
        QCOMPARE(page->Logic().CurrentIndex(), 1);
        // The page's full path text also follows the factory file.
        QCOMPARE(p.app().settings.fullPathText, factory);
        QCOMPARE(int(p.app().noteTable[0]), 33);
    }

    // The page's Edit hands the selected local file over through the main window's wiring.
    void editOnThePageLoadsTheSelectedFile() {
        test::GuiProgram p;
        p.Start();
        DeviceFilePageWidget* page = ConfigurationPage(p);
        KeyConfigEditorWidget* keys = EditorOf(page);
        QVERIFY(keys);
        // These files are written straight into the home folder, because Edit takes its path from
        // the page's local list.
        const std::string first = WriteMap(p.home.file("Config002.map"), "First", {61});
        const std::string second = WriteMap(p.home.file("Config003.map"), "Second", {62, 64});
        const std::string foreign = p.home.write("Config004.map", std::string("PTSH...."));
        for (const std::string& path : {first, second, foreign}) {
            p.dialogs.AnswerFile(path);
            page->AddFile();
        }
        page->LocalList()->SelectOnly(1);
        // Local row 1 is Config003, whose notes 62 and 64 go to Pads 1 and 2; 64 = 5·12 + 4 gives
        // E4.
        Press(*page, "editButton");
        QCOMPARE(Row(keys->Table(), 1), (QStringList{"2", "Pad 2", "64", "E4"}));
        QCOMPARE(keys->CurrentFileLabel()->text(), QStringLiteral("Config003.map"));
        QCOMPARE(p.app().settings.configureFile, second);
        QCOMPARE(int(p.app().noteTable[0]), 62);

        page->LocalList()->SelectOnly(2);
        Press(*page, "editButton");
        QCOMPARE(ToQt(p.dialogs.Messages()),
                 QStringList{"This is an incorrect format file: Config004.map"});
        // The refused file leaves the editor on Config003.
        QCOMPARE(keys->CurrentFileLabel()->text(), QStringLiteral("Config003.map"));

        // No row: nothing happens, and no message.
        page->LocalList()->clearSelection();
        Press(*page, "editButton");
        // Only the incorrect-format message from the earlier Edit is recorded.
        QCOMPARE(p.dialogs.Messages().size(), std::size_t{1});
    }
};

}  // namespace veldo::gui

QTEST_MAIN(veldo::gui::TestKeyConfigEditorWidget)
#include "TestKeyConfigEditorWidget.moc"
