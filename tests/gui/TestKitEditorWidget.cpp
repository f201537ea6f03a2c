// The Kit page's editor driven through its widgets: typed fields, the pad list's clicks and
// arrow keys, the Repeat and Exclusive buttons, Modify, Open, Save As, the page's Edit, and a kit
// made here travelling to the demo module byte for byte.

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <functional>

#include "DeviceFilePageWidget.h"
#include "FileListView.h"
#include "GuiTestProgram.h"
#include "KitEditorWidget.h"
#include "PageView.h"
#include "ScriptedDialogsQt.h"
#include "TempDir.h"
#include "WidgetDriving.h"
#include "common/FileIo.h"
#include "kit/KitFile.h"
#include "sim/SimulatedModule.h"

namespace veldo::gui {
namespace {

using namespace veldo::test;

using namespace std::chrono_literals;

// This finds the label whose buddy is the given field. An empty result means no label, which fails
// the comparison instead of crashing.
QString LabelOf(const QWidget& root, const QWidget* buddy) {
    for (const QLabel* label : root.findChildren<QLabel*>())
        if (label->buddy() == buddy) return label->text();
    return {};
}

// This reads column 1 of every row. At start and after New, every row shows 1.
QStringList Instruments(const FileListView* list) {
    QStringList cells;
    for (int r = 0; r < list->RowCount(); ++r) cells << list->Cell(r, 1);
    return cells;
}

// A missing button counts as not pressed, so Lit simply leaves it out.
bool Checked(QWidget& root, const char* name) {
    auto* button = root.findChild<QAbstractButton*>(QString::fromLatin1(name));
    return button && button->isChecked();
}

// Which button of each group looks pressed, by object name.
QStringList Lit(QWidget& root) {
    // The result follows the fixed name order below, not the click order. Expected lists therefore
    // name the Repeat button before the Exclusive one.
    QStringList lit;
    for (const char* name : {"repeatOffButton", "repeatOnButton", "exclusiveOffButton",
                             "exclusiveGroup1Button", "exclusiveGroup2Button"})
        if (Checked(root, name)) lit << name;
    return lit;
}

}  // namespace

class TestKitEditorWidget : public QObject {
    Q_OBJECT

private:
    // The editor in the widget-only tests is built on these scripted dialogs alone, which record
    // messages and hand out queued file answers.
    std::unique_ptr<test::ScriptedDialogs> dialogs;
    std::unique_ptr<KitEditorWidget> editor;
    // Kits are saved and loaded in this temporary folder, which cleanup removes.
    std::unique_ptr<test::TempDir> dir;

    // This returns null for fields without a line edit, which is true of Repeat and Exclusive.
    QLineEdit* F(KitField field) { return editor->Field(field); }
    // Tests that only type and press buttons skip this. Those that click rows or send keys to the
    // list show the editor first, so rows have screen positions.
    void Show() {
        editor->resize(1000, 420);
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    }

private slots:
    // This keeps Qt from quitting the application when one test's window goes away before the next
    // test shows its own.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void init() {
        dialogs = std::make_unique<test::ScriptedDialogs>();
        editor = std::make_unique<KitEditorWidget>(*dialogs);
        dir = std::make_unique<test::TempDir>();
    }
    void cleanup() {
        // The editor goes first, before the dialogs it was built on.
        editor.reset();
        dialogs.reset();
        dir.reset();
    }

    void fieldsCarryTheirLabelsAndLimits() {
        struct Expect {
            KitField field;
            const char* label;
            int limit;  // 0: none
        };
        // The & in a label marks its mnemonic and is part of the label's text. VoiceID and Decay
        // have none.
        const Expect expected[] = {
            {KitField::FileName, "Fi&le Name:", 0},   {KitField::KitName, "Kit &Name:", 8},
            {KitField::KitVolume, "&Kit Volume:", 2}, {KitField::VoiceId, "VoiceID:", 4},
            {KitField::Volume, "Vol&ume:", 2},        {KitField::Pan, "&Pan:", 2},
            {KitField::Reverb, "&Reverb:", 2},        {KitField::Pitch, "Pi&tch:", 2},
            {KitField::Decay, "Decay:", 0},
        };
        for (const Expect& e : expected) {
            QLineEdit* edit = F(e.field);
            QVERIFY2(edit, e.label);
            QCOMPARE(LabelOf(*editor, edit), QString::fromLatin1(e.label));
            // A limit of 0 is compared with a fresh QLineEdit's maxLength, which is Qt's default,
            // meaning the field sets no limit of its own.
            QCOMPARE(edit->maxLength(), e.limit > 0 ? e.limit : QLineEdit().maxLength());
        }
        // The file name field only shows a name; Open and Save As set it.
        QVERIFY(F(KitField::FileName)->isReadOnly());
        // Decay is carried but nobody sees it.
        QVERIFY(F(KitField::Decay)->isHidden());
        // Repeat and Exclusive have no line edit; they are set only through their button groups.
        QVERIFY(!F(KitField::Repeat) && !F(KitField::Exclusive));

        for (const char* name : {"newButton", "openButton", "saveAsButton", "modifyButton"}) {
            auto* button = editor->findChild<QAbstractButton*>(name);
            QVERIFY2(button, name);
            QVERIFY(!button->icon().isNull());
            // Every button's tooltip repeats its text; Save As is the one whose text has a space.
            QCOMPARE(button->toolTip(), button->text());
        }
        QCOMPARE(editor->findChild<QAbstractButton*>("saveAsButton")->toolTip(),
                 QStringLiteral("Save As"));
        QCOMPARE(editor->findChild<QAbstractButton*>("repeatOnButton")->text(),
                 QStringLiteral("ON"));
        QCOMPARE(editor->findChild<QAbstractButton*>("exclusiveGroup2Button")->text(),
                 QStringLiteral("Group2"));

        // The start: 15 trigger rows, every Instrument 1, Pad 1 shown, the default kit volume.
        FileListView* list = editor->PadList();
        QCOMPARE(list->headerItem()->text(0), QStringLiteral("Pad"));
        QCOMPARE(list->headerItem()->text(1), QStringLiteral("Instrument"));
        // Only the Pad column's width is pinned.
        QCOMPARE(list->columnWidth(0), 122);
        QCOMPARE(list->RowCount(), 15);
        // Row 6's name shows that pad names carry more than "Pad n".
        QCOMPARE(list->Cell(6, 0), QStringLiteral("Pad 7 HH CL"));
        QCOMPARE(Instruments(list), QStringList(15, QStringLiteral("1")));
        QCOMPARE(F(KitField::KitVolume)->text(), QStringLiteral("28"));
        QCOMPARE(F(KitField::Pan)->text(), QStringLiteral("-2"));  // Pad 1 of the default kit
        // At start, Pad 1 lights Repeat On and Exclusive Off.
        QCOMPARE(Lit(*editor), (QStringList{"repeatOnButton", "exclusiveOffButton"}));
    }

    void typingIsCutToTheFieldsLimit() {
        // Type goes through the field, so maxLength cuts the text: of ten letters, eight are kept.
        Type(F(KitField::KitName), "ABCDEFGHIJ");
        // Pan allows 2 characters, so -12 becomes -1, which is in range. This shows the cutting
        // happens before any range check could refuse it.
        Type(F(KitField::Pan), "-12");
        Type(F(KitField::VoiceId), "123456");
        QCOMPARE(F(KitField::KitName)->text(), QStringLiteral("ABCDEFGH"));
        // The logic holds the cut text too, so the limits bind what is later stored, not just what
        // is shown.
        QCOMPARE(editor->Logic().Text(KitField::KitName), std::string("ABCDEFGH"));
        QCOMPARE(editor->Logic().Text(KitField::Pan), std::string("-1"));
        QCOMPARE(editor->Logic().Text(KitField::VoiceId), std::string("1234"));
    }

    void modifyTestsThePadFields_data() {
        QTest::addColumn<QString>("voice");
        QTest::addColumn<QString>("pan");
        QTest::addColumn<QString>("message");  // empty: the pad takes the values
        // -9 is one past the -8..8 range.
        QTest::newRow("pan below -8") << "12"
                                      << "-9"
                                      << "The Pan must be -8~8";
        QTest::newRow("empty pan") << "12"
                                   << ""
                                   << "The pan must not be null ";
        QTest::newRow("letter in pan") << "12"
                                       << "a"
                                       << "The Pan should be number value";
        // Voice IDs run from 1 to 1120, so 0 is one below the range.
        QTest::newRow("voice 0") << "0"
                                 << "3"
                                 << "The Voice ID must be 1~1120";
        // Both range ends are accepted: voice 1120 and pan -8.
        QTest::newRow("good values") << "1120"
                                     << "-8"
                                     << "";
    }
    void modifyTestsThePadFields() {
        QFETCH(QString, voice);
        QFETCH(QString, pan);
        QFETCH(QString, message);
        Show();
        // Modify writes into the selected row, so row 2 has to be selected first.
        ClickRow(editor->PadList(), 2);
        QCOMPARE(editor->Logic().Selection(), std::vector<int>{2});
        // This copies Pad 3 before the change, so a refused Modify can be checked to keep every
        // value, not only the shown ones.
        const KitPad before = editor->Logic().CurrentKit().pads[2];

        Type(F(KitField::VoiceId), voice);
        Type(F(KitField::Pan), pan);
        Press(*editor, "modifyButton");

        // A refusal shows exactly one message and leaves both the instrument cell and the stored
        // pad as they were.
        if (!message.isEmpty()) {
            QCOMPARE(ToQt(dialogs->Messages()), QStringList{message});
            QCOMPARE(editor->PadList()->Cell(2, 1), QStringLiteral("1"));
            QCOMPARE(editor->Logic().CurrentKit().pads[2], before);
            return;
        }
        QCOMPARE(ToQt(dialogs->Messages()), QStringList{});
        QCOMPARE(editor->PadList()->Cell(2, 1), QStringLiteral("1120"));
        QCOMPARE(editor->Logic().CurrentKit().pads[2].voice, 1119);  // stored as ID - 1
        QCOMPARE(editor->Logic().CurrentKit().pads[2].pan, 0);       // stored as pan + 8
        // The other rows keep their instrument.
        QCOMPARE(editor->PadList()->Cell(1, 1), QStringLiteral("1"));
    }

    void modifyWithoutASelectedRowDoesNothing() {
        // Without Show or a click, nothing is selected.
        QCOMPARE(editor->Logic().Selection(), std::vector<int>{});
        const Kit before = editor->Logic().CurrentKit();
        // -9 would be refused with a message if a row were selected. Here Modify must neither show
        // one nor touch the kit.
        Type(F(KitField::Pan), "-9");
        Press(*editor, "modifyButton");
        QCOMPARE(ToQt(dialogs->Messages()), QStringList{});
        QCOMPARE(editor->Logic().CurrentKit(), before);
    }

    void repeatAndExclusiveButtonsLightOnePerGroup() {
        Show();
        ClickRow(editor->PadList(), 4);
        // Pressing Off lights it and unlights On, while Exclusive stays on Off.
        Press(*editor, "repeatOffButton");
        QCOMPARE(Lit(*editor), (QStringList{"repeatOffButton", "exclusiveOffButton"}));
        // Repeat Off is stored as 1; Repeat On is stored as 0, as the end of this test shows.
        QCOMPARE(editor->Logic().Text(KitField::Repeat), std::string("1"));
        Press(*editor, "exclusiveGroup2Button");
        QCOMPARE(Lit(*editor), (QStringList{"repeatOffButton", "exclusiveGroup2Button"}));
        // Group1 replaces Group2, so one button per group stays lit.
        Press(*editor, "exclusiveGroup1Button");
        QCOMPARE(Lit(*editor), (QStringList{"repeatOffButton", "exclusiveGroup1Button"}));
        QCOMPARE(editor->Logic().Text(KitField::Exclusive), std::string("1"));

        // The buttons only change the fields; Modify copies them into Pad 5, which is row 4.
        Press(*editor, "modifyButton");
        QCOMPARE(editor->Logic().CurrentKit().pads[4].repeat, 1);
        QCOMPARE(editor->Logic().CurrentKit().pads[4].exclusive, 1);

        // Another pad lights its own values; coming back lights the stored ones.
        ClickRow(editor->PadList(), 0);
        // Pad 1 still has the default kit's values.
        QCOMPARE(Lit(*editor), (QStringList{"repeatOnButton", "exclusiveOffButton"}));
        ClickRow(editor->PadList(), 4);
        QCOMPARE(Lit(*editor), (QStringList{"repeatOffButton", "exclusiveGroup1Button"}));
        Press(*editor, "repeatOnButton");
        Press(*editor, "modifyButton");
        // Repeat On is stored as 0.
        QCOMPARE(editor->Logic().CurrentKit().pads[4].repeat, 0);
    }

    void arrowKeysStepThroughThePadsAndStopAtTheEnds() {
        Show();
        // Give Pad 2 a voice of its own, so its fields can be told apart from Pad 1's.
        ClickRow(editor->PadList(), 1);
        // 77 differs from Pad 1's default voice ID 1, so the field shows which pad's values are
        // loaded.
        Type(F(KitField::VoiceId), "77");
        Press(*editor, "modifyButton");
        ClickRow(editor->PadList(), 0);
        QCOMPARE(F(KitField::VoiceId)->text(), QStringLiteral("1"));

        editor->PadList()->setFocus();
        QTest::keyClick(editor->PadList(), Qt::Key_Down);
        QCOMPARE(editor->PadList()->SelectedRows(), std::vector<int>{1});
        QCOMPARE(F(KitField::VoiceId)->text(), QStringLiteral("77"));
        // Two Ups from row 1: the first reaches row 0 and the second stays there.
        QTest::keyClick(editor->PadList(), Qt::Key_Up);
        QTest::keyClick(editor->PadList(), Qt::Key_Up);
        QCOMPARE(editor->PadList()->SelectedRows(), std::vector<int>{0});
        QCOMPARE(F(KitField::VoiceId)->text(), QStringLiteral("1"));

        // Twenty Downs from row 0 run past the 15 rows, and the list stops at the last one, row
        // 14.
        for (int i = 0; i < 20; ++i) QTest::keyClick(editor->PadList(), Qt::Key_Down);
        QCOMPARE(editor->PadList()->SelectedRows(), std::vector<int>{14});
        // At the end, the shown pad, the selection and the current item all agree on row 14.
        QCOMPARE(editor->Logic().ShownRow(), 14);
        QCOMPARE(editor->PadList()->currentItem(), editor->PadList()->topLevelItem(14));
    }

    void saveAsWritesAKitThatLoadKitReadsBack() {
        Show();
        ClickRow(editor->PadList(), 2);
        Type(F(KitField::VoiceId), "200");
        Type(F(KitField::Pitch), "-8");
        Press(*editor, "exclusiveGroup2Button");
        Press(*editor, "modifyButton");
        // The name is typed with a leading space. The 8-character limit keeps " Rock&Po", and the
        // saved name reads back as "Rock&Po" without the space.
        Type(F(KitField::KitName), " Rock&Pop");  // trimmed, and cut at 8 as typed
        Type(F(KitField::KitVolume), "30");
        // The dialog answer below makes Save As write the kit to Kit060.kit in the temporary
        // folder.
        const std::string path = dir->file("Kit060.kit");
        dialogs->AnswerFile(path);

        Press(*editor, "saveAsButton");

        QCOMPARE(ToQt(dialogs->Messages()), QStringList{});
        Kit read;
        QVERIFY(LoadKit(path, read).ok());
        QCOMPARE(read.name, std::string("Rock&Po"));
        QCOMPARE(read.volume, 30);
        QCOMPARE(read.pads.size(), std::size_t{15});
        // Voice ID 200 is stored as 199.
        QCOMPARE(read.pads[2].voice, 199);
        // Pitch is stored with 8 added, as pan is, so -8 reads back as 0.
        QCOMPARE(read.pads[2].pitch, 0);
        // Group2 is stored as 2.
        QCOMPARE(read.pads[2].exclusive, 2);
        // Pad 1 was never modified, so it still equals the default kit's first pad.
        QCOMPARE(read.pads[0], DefaultKit().pads[0]);
        // Save As shows the file's name, not its path.
        QCOMPARE(F(KitField::FileName)->text(), QStringLiteral("Kit060.kit"));
    }

    void saveAsRefusesABadNameOrVolumeWithoutAskingForAFile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("volume");
        QTest::addColumn<QString>("message");
        // The exclamation mark is outside the allowed characters.
        QTest::newRow("name with !")
            << "Jazz!"
            << "28"
            << "The kit name must be combination of letters,digits and 5 special "
               "characters(space,_,-,',&)";
        QTest::newRow("empty volume") << "Jazz-1"
                                      << ""
                                      << "The kit volume must not be null";
        // Kit volume runs 0..32, so 33 is one above the range.
        QTest::newRow("volume 33") << "Jazz-1"
                                   << "33"
                                   << "The kit volume must be 0~32";
        QTest::newRow("letter in volume") << "Jazz-1"
                                          << "3x"
                                          << "The kit volume must be number value";
    }
    void saveAsRefusesABadNameOrVolumeWithoutAskingForAFile() {
        QFETCH(QString, name);
        QFETCH(QString, volume);
        QFETCH(QString, message);
        Type(F(KitField::KitName), name);
        Type(F(KitField::KitVolume), volume);
        // This answer is queued before the refused save. The check fails before any file is asked
        // for, so the answer stays queued.
        const std::string refused = dir->file("Kit061.kit");
        dialogs->AnswerFile(refused);
        Press(*editor, "saveAsButton");
        QCOMPARE(ToQt(dialogs->Messages()), QStringList{message});
        // Nothing was written, and the file name field is still empty.
        QVERIFY(!PathExists(refused));
        QCOMPARE(F(KitField::FileName)->text(), QString());

        // The answer was not used: a good kit goes where it says.
        Type(F(KitField::KitName), "Jazz-1");
        Type(F(KitField::KitVolume), "12");
        // This press takes the answer queued above, so the good kit lands in Kit061.kit.
        Press(*editor, "saveAsButton");
        Kit read;
        QVERIFY(LoadKit(refused, read).ok());
        QCOMPARE(read.name, std::string("Jazz-1"));
    }

    void openShowsTheKitAndRefusesAForeignFile() {
        Kit kit = DefaultKit();
        kit.name = "Funk";
        kit.volume = 17;
        kit.pads[0].voice = 41;  // voice ID 42
        kit.pads[0].repeat = 2;
        kit.pads[0].exclusive = 2;
        // Stored as 899, this shows as voice ID 900 in row 9's instrument cell.
        kit.pads[9].voice = 899;
        const std::string good = dir->file("Kit070.kit");
        QVERIFY(SaveKit(kit, good).ok());
        // The kit loader rejects this content, which produces the incorrect-format message below.
        const std::string foreign = dir->write("Other.kit", std::string("NMPH and so on"));

        Show();
        // Row 5 is selected before Open, to check that Open leaves the selection alone.
        ClickRow(editor->PadList(), 5);
        dialogs->AnswerFile(good);
        Press(*editor, "openButton");

        QCOMPARE(F(KitField::FileName)->text(), QStringLiteral("Kit070.kit"));
        QCOMPARE(F(KitField::KitName)->text(), QStringLiteral("Funk"));
        QCOMPARE(F(KitField::KitVolume)->text(), QStringLiteral("17"));
        // The fields show Pad 1 even though row 5 stays selected.
        QCOMPARE(F(KitField::VoiceId)->text(), QStringLiteral("42"));  // Pad 1's values
        QCOMPARE(editor->PadList()->Cell(9, 1), QStringLiteral("900"));
        // Pad 1's stored repeat 2 lights Off, and exclusive 2 lights Group2.
        QCOMPARE(Lit(*editor), (QStringList{"repeatOffButton", "exclusiveGroup2Button"}));
        // The selection is left as it was.
        QCOMPARE(editor->PadList()->SelectedRows(), std::vector<int>{5});

        dialogs->AnswerFile(foreign);
        Press(*editor, "openButton");
        QCOMPARE(ToQt(dialogs->Messages()),
                 QStringList{"This is an incorrect format file: Other.kit"});
        // The refused file leaves the last good kit in place.
        QCOMPARE(F(KitField::FileName)->text(), QStringLiteral("Kit070.kit"));
        QCOMPARE(F(KitField::KitName)->text(), QStringLiteral("Funk"));

        // New goes back to the default kit.
        Press(*editor, "newButton");
        // New clears the file name and kit name and puts every instrument back to 1.
        QCOMPARE(F(KitField::FileName)->text(), QString());
        QCOMPARE(F(KitField::KitName)->text(), QString());
        QCOMPARE(Instruments(editor->PadList()), QStringList(15, QStringLiteral("1")));
    }

    // Whichever way the pad list's current row moves (Open, Home, End, Page Down, a Ctrl- or
    // Shift-click), the pad box's title and the fields show that row's pad, and Modify writes
    // into it: in the main window, on the Kit page.
    void modifyWritesThePadTheFieldsShowAfterAnyMove() {
        // Each case moves the current row in its own way and gives the row it should end on.
        struct Case {
            const char* name;
            std::function<void(FileListView*, KitEditorWidget*, test::RecordingDialogs&,
                               const std::string&)>
                move;
            int current;  // -1: any row below the first
        };
        // This builds a move that sends one key and ignores the other arguments.
        const auto key = [](Qt::Key k) {
            return [k](FileListView* list, KitEditorWidget*, test::RecordingDialogs&,
                       const std::string&) { QTest::keyClick(list, k); };
        };
        // This builds a move that plainly clicks row `first` and then clicks the centre of row
        // `second` with the modifier held.
        const auto click = [](int first, int second, Qt::KeyboardModifier modifier) {
            return [=](FileListView* list, KitEditorWidget*, test::RecordingDialogs&,
                       const std::string&) {
                ClickRow(list, first);
                const QRect rect = list->visualItemRect(list->topLevelItem(second));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, modifier, rect.center());
            };
        };
        // Open starts from row 5 and must end with row 0 current. Page Down's end row depends on
        // how many rows fit the viewport, so only "below row 0" is checked there.
        const std::vector<Case> cases = {
            {"Open",
             [](FileListView* list, KitEditorWidget* shown, test::RecordingDialogs& d,
                const std::string& path) {
                 ClickRow(list, 5);
                 d.AnswerFile(path);
                 Press(*shown, "openButton");
             },
             0},
            {"End", key(Qt::Key_End), 14},
            {"Home",
             [](FileListView* list, KitEditorWidget*, test::RecordingDialogs&, const std::string&) {
                 QTest::keyClick(list, Qt::Key_End);
                 QTest::keyClick(list, Qt::Key_Home);
             },
             0},
            {"Page Down", key(Qt::Key_PageDown), -1},
            {"Ctrl-click", click(2, 8, Qt::ControlModifier), 8},
            {"Shift-click", click(3, 6, Qt::ShiftModifier), 6},
        };
        for (const Case& c : cases) {
            // Each case gets a fresh program, so no case sees another case's moves or edits.
            test::GuiProgram p;
            p.Start();
            auto* page = qobject_cast<DeviceFilePageWidget*>(p.window->Page(kKitPage));
            QVERIFY(page);
            auto* kitEditor = qobject_cast<KitEditorWidget*>(page->Editor());
            QVERIFY(kitEditor);
            // Every pad a voice of its own: voice ID 11 + row.
            Kit kit = DefaultKit();
            // A voice stored as 10 + i shows as voice ID 11 + i. Row 8, for example, shows 19, so
            // the Voice ID field tells which pad is loaded.
            for (std::size_t i = 0; i < kit.pads.size(); ++i)
                kit.pads[i].voice = static_cast<std::uint16_t>(10 + i);
            const std::string path = p.home.file("Kit090.kit");
            QVERIFY(SaveKit(kit, path).ok());
            p.window->SelectPage(kKitPage);
            p.window->show();
            QVERIFY(QTest::qWaitForWindowExposed(p.window.get()));
            // The kit is loaded through Edit before the move, so every row starts with a distinct
            // voice.
            kitEditor->Edit(ToQt(path));
            FileListView* list = kitEditor->PadList();
            list->setFocus();

            c.move(list, kitEditor, p.dialogs, path);

            // The list's current index is the row the fields must follow; its selection may hold
            // more rows after a Shift-click.
            const int row = list->currentIndex().row();
            if (c.current >= 0)
                QVERIFY2(row == c.current, c.name);
            else
                QVERIFY2(row > 0, c.name);
            // ShownRow, the group box title (the row's pad name) and the Voice ID field must all
            // name that same row.
            QVERIFY2(kitEditor->Logic().ShownRow() == row, c.name);
            QCOMPARE(kitEditor->findChild<QGroupBox*>(QStringLiteral("padBox"))->title(),
                     list->Cell(row, 0));
            QCOMPARE(kitEditor->Field(KitField::VoiceId)->text(), QString::number(11 + row));

            // 700 is stored as 699 in that row only. Comparing all fifteen pads checks that no
            // other pad changed.
            Type(kitEditor->Field(KitField::VoiceId), QStringLiteral("700"));
            Press(*kitEditor, "modifyButton");
            Kit expected = kit;
            expected.pads[static_cast<std::size_t>(row)].voice = 699;
            QVERIFY2(kitEditor->Logic().CurrentKit().pads == expected.pads, c.name);
            QCOMPARE(list->Cell(row, 1), QStringLiteral("700"));
            QCOMPARE(ToQt(p.dialogs.Messages()), QStringList{});
        }
    }

    // In the window: Up and Down step from the current row (the pad the fields and the title
    // show), not from the first selected row, after a Ctrl- or Shift-click and after Open.
    void arrowKeysStepFromTheCurrentRowInTheWindow() {
        struct Case {
            const char* name;
            std::function<void(FileListView*, KitEditorWidget*, test::RecordingDialogs&,
                               const std::string&)>
                move;
            Qt::Key key;
            int expected;
        };
        const auto click = [](int first, int second, Qt::KeyboardModifier modifier) {
            return [=](FileListView* list, KitEditorWidget*, test::RecordingDialogs&,
                       const std::string&) {
                ClickRow(list, first);
                const QRect rect = list->visualItemRect(list->topLevelItem(second));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, modifier, rect.center());
            };
        };
        // After a Ctrl-click on 2 then 8, row 8 is current and Down reaches 9, while stepping from
        // the first selected row would reach 3. After a Shift-click on 3 then 6, Up from 6 reaches
        // 5 rather than 2. After Open from row 5, row 0 is current and Down reaches 1.
        const std::vector<Case> cases = {
            {"Ctrl-click", click(2, 8, Qt::ControlModifier), Qt::Key_Down, 9},
            {"Shift-click", click(3, 6, Qt::ShiftModifier), Qt::Key_Up, 5},
            {"Open",
             [](FileListView* list, KitEditorWidget* shown, test::RecordingDialogs& d,
                const std::string& path) {
                 ClickRow(list, 5);
                 d.AnswerFile(path);
                 Press(*shown, "openButton");
             },
             Qt::Key_Down, 1},
        };
        for (const Case& c : cases) {
            test::GuiProgram p;
            p.Start();
            auto* page = qobject_cast<DeviceFilePageWidget*>(p.window->Page(kKitPage));
            QVERIFY(page);
            auto* kitEditor = qobject_cast<KitEditorWidget*>(page->Editor());
            QVERIFY(kitEditor);
            Kit kit = DefaultKit();
            for (std::size_t i = 0; i < kit.pads.size(); ++i)
                kit.pads[i].voice = static_cast<std::uint16_t>(10 + i);
            const std::string path = p.home.file("Kit090.kit");
            QVERIFY(SaveKit(kit, path).ok());
            p.window->SelectPage(kKitPage);
            p.window->show();
            QVERIFY(QTest::qWaitForWindowExposed(p.window.get()));
            kitEditor->Edit(ToQt(path));
            FileListView* list = kitEditor->PadList();
            list->setFocus();
            c.move(list, kitEditor, p.dialogs, path);

            // This is a single key step from wherever the move left the current row.
            QTest::keyClick(list, c.key);

            QVERIFY2(list->currentIndex().row() == c.expected, c.name);
            // The step leaves exactly that one row selected, however many rows the click had
            // selected.
            QVERIFY2(list->SelectedRows() == std::vector<int>{c.expected}, c.name);
            QCOMPARE(kitEditor->findChild<QGroupBox*>(QStringLiteral("padBox"))->title(),
                     list->Cell(c.expected, 0));
            QCOMPARE(kitEditor->Field(KitField::VoiceId)->text(), QString::number(11 + c.expected));
        }
    }

    // The Kit page's Edit, through the main window's wiring: the selected local kit is loaded,
    // row 0 selected and the input focus put into Kit Name.
    void editOnTheKitPageLoadsTheSelectedFile() {
        test::GuiProgram p;
        p.Start();
        auto* page = qobject_cast<DeviceFilePageWidget*>(p.window->Page(kKitPage));
        QVERIFY(page);
        auto* kitEditor = qobject_cast<KitEditorWidget*>(page->Editor());
        QVERIFY(kitEditor);
        Kit kit = DefaultKit();
        // The name and pad 3 set Kit081 apart from Kit080, which is the plain default kit.
        kit.name = "Latin";
        // Stored as 9, this shows as voice ID 10 in row 3.
        kit.pads[3].voice = 9;
        const std::string first = p.home.file("Kit080.kit");
        const std::string second = p.home.file("Kit081.kit");
        QVERIFY(SaveKit(DefaultKit(), first).ok());
        QVERIFY(SaveKit(kit, second).ok());
        // Kit080 becomes local row 0 and Kit081 row 1.
        for (const std::string& path : {first, second}) {
            p.dialogs.AnswerFile(path);
            page->AddFile();
        }
        p.window->SelectPage(kKitPage);
        p.window->show();
        // The window has to be active for focusWidget to report where Edit put the focus.
        p.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(p.window.get()));
        // Pad row 7 is selected beforehand, so the later check that Edit selects row 0 shows a
        // real change.
        kitEditor->PadList()->SelectOnly(7);
        page->LocalList()->SelectOnly(1);

        Press(*page, "editButton");

        QCOMPARE(kitEditor->Field(KitField::FileName)->text(), QStringLiteral("Kit081.kit"));
        QCOMPARE(kitEditor->Field(KitField::KitName)->text(), QStringLiteral("Latin"));
        QCOMPARE(kitEditor->PadList()->Cell(3, 1), QStringLiteral("10"));
        QCOMPARE(kitEditor->PadList()->SelectedRows(), std::vector<int>{0});
        QCOMPARE(QApplication::focusWidget(), kitEditor->Field(KitField::KitName));
        // The logic keeps the full path, while the File Name field shows only the name.
        QCOMPARE(kitEditor->Logic().FilePath(), second);
        QCOMPARE(ToQt(p.dialogs.Messages()), QStringList{});
    }

    // In the demo: a kit made in the editor, saved as Kit051.kit, listed and sent with Dnload,
    // arrives on the module byte for byte.
    void kitMadeInTheEditorReachesTheDemoModule() {
        test::GuiProgram p;
        std::filesystem::create_directory(p.home.file("Upload"));  // the data folders go below
        p.Start(true);
        p.OpenStartupPorts();
        auto* page = qobject_cast<DeviceFilePageWidget*>(p.window->Page(kKitPage));
        QVERIFY(page);
        auto* kitEditor = qobject_cast<KitEditorWidget*>(page->Editor());
        QVERIFY(kitEditor);
        p.window->SelectPage(kKitPage);
        p.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(p.window.get()));

        ClickRow(kitEditor->PadList(), 4);
        Type(kitEditor->Field(KitField::VoiceId), "321");
        Type(kitEditor->Field(KitField::Pan), "-3");
        Type(kitEditor->Field(KitField::Reverb), "12");
        Press(*kitEditor, "repeatOffButton");
        Press(*kitEditor, "exclusiveGroup1Button");
        Press(*kitEditor, "modifyButton");
        Type(kitEditor->Field(KitField::KitName), "Demo 51");
        Type(kitEditor->Field(KitField::KitVolume), "30");
        // The kit is saved into the settings' kit folder, the same file the page's Add then lists.
        const std::string saved = p.app().settings.kitFolder + "Kit051.kit";
        // This is the answer for Save As.
        p.dialogs.AnswerFile(saved);
        Press(*kitEditor, "saveAsButton");
        QVERIFY(PathExists(saved));

        // This second answer, for the same path, serves the page's Add.
        p.dialogs.AnswerFile(saved);
        Press(*page, "addButton");
        QCOMPARE(page->LocalList()->RowCount(), 1);
        // Add selects the new row, which is the one Dnload sends.
        QCOMPARE(page->LocalList()->SelectedRows(), std::vector<int>{0});
        Press(*page, "dnloadButton");
        // This waits up to ten seconds for the module to finish the transfer; a timeout fails the
        // test.
        QVERIFY(p.demo->Module().WaitUntilIdle(10s));

        QCOMPARE(ToQt(p.dialogs.Messages()), QStringList{});
        const std::string onModule = p.demo->StoreFolder() + "Kit051.kit";
        QVERIFY(PathExists(onModule));
        // Comparing the whole files byte for byte shows the transfer rewrote nothing.
        QCOMPARE(*ReadWholeFile(onModule), *ReadWholeFile(saved));
        Kit arrived;
        QVERIFY(LoadKit(onModule, arrived).ok());
        QCOMPARE(arrived.name, std::string("Demo 51"));
        QCOMPARE(arrived.volume, 30);
        const KitPad pad = arrived.pads[4];
        // The expected stored values are voice 321 − 1 = 320, pan −3 + 8 = 5, reverb 12 as typed,
        // Repeat Off as 1 and Group1 as 1.
        QCOMPARE((std::array<int, 5>{pad.voice, pad.pan, pad.reverb, pad.repeat, pad.exclusive}),
                 (std::array<int, 5>{320, 5, 12, 1, 1}));
        // The module lists it on the page's side.
        QCOMPARE(page->DeviceList()->Cell(0, 1), QStringLiteral("Kit051.kit"));
    }
};

}  // namespace veldo::gui

QTEST_MAIN(veldo::gui::TestKitEditorWidget)
#include "TestKitEditorWidget.moc"
