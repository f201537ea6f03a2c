// The main window: start-up, pages and the function bar, keys, the status bar path, the exit
// procedure, the backup notice and the demo mode.

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "BackupNoticeBox.h"
#include "BackupPageWidget.h"
#include "DeviceFilePageWidget.h"
#include "EngineEvents.h"
#include "FunctionBar.h"
#include "GuiTestProgram.h"
#include "MidiDeviceDialog.h"
#include "PageView.h"
#include "PathSettingDialog.h"
#include "PatternEditorWidget.h"
#include "QtUserDialogs.h"
#include "WidgetDriving.h"
#include "common/FileIo.h"
#include "common/Messages.h"
#include "kit/Kit.h"
#include "kit/KitFile.h"
#include "midi/LoopbackMidi.h"
#include "settings/Settings.h"
#include "sim/SimulatedModule.h"

using namespace veldo;
using namespace veldo::gui;
using veldo::test::FolderContents;
using veldo::test::GuiProgram;
using veldo::test::ModalWatch;
using veldo::test::TempDir;

namespace {

std::string ReadText(const std::string& path) {
    const auto bytes = ReadWholeFile(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

DeviceFilePageWidget* DevicePage(GuiProgram& p, int index) {
    return qobject_cast<DeviceFilePageWidget*>(p.window->Page(index));
}

// Shows the window and makes it the active one again (the offscreen platform leaves no window
// active once a modal dialog has closed).
void ShowActive(GuiProgram& p) {
    p.window->show();
    p.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(p.window.get()));
}

// The mnemonic letter of a caption ("Fi&le" L), or none ("&&" is an ampersand).
std::optional<QChar> Mnemonic(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) continue;
        if (text[i + 1] != QLatin1Char('&')) return text[i + 1].toUpper();
        ++i;
    }
    return std::nullopt;
}

// The captions of the menu bar and of what is shown in the window (labels, buttons, group
// boxes), each prefixed with its mnemonic letter.
QStringList ShownMnemonics(MainWindow& window) {
    QStringList found;
    const auto add = [&](const QString& text) {
        if (const auto letter = Mnemonic(text))
            found << QString(*letter) + QStringLiteral(" ") + text;
    };
    for (QAction* menu : window.menuBar()->actions()) add(menu->text());
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&window)) continue;
        if (auto* label = qobject_cast<QLabel*>(widget)) add(label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) add(button->text());
        if (auto* box = qobject_cast<QGroupBox*>(widget)) add(box->title());
    }
    return found;
}

QStringList MenuTexts(QMenuBar* bar) {
    QStringList texts;
    for (QAction* menu : bar->actions()) {
        texts << menu->text();
        for (QAction* item : menu->menu()->actions())
            if (!item->isSeparator()) texts << "  " + item->text();
    }
    return texts;
}

}  // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    // Closing a test's window must not end the test program.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void firstRunOnAnEmptyFolder();
    void aFirstRunFindsTheModuleByItselfAndFindModuleSelectsIt();
    void dataFoldersAreCreatedBelowAnExistingUploadFolder();
    void menusCarryTheirCaptionsAndKeys();
    void editMenuNamesThePatternEditorsStepAndTakesIt();
    void functionBarSwitchesPagesWhichKeepTheirState();
    void spaceTogglesPlaybackOnlyOnThePatternPage();
    void spaceGoesToTheFocusedControl();
    void noTwoMnemonicsOfAPageAndTheMenuBarAreTheSame();
    void everyControlHasAnAccessibleName();
    void ctrlKeysOpenTheOptionDialogsFromAnyPage();
    void functionBarMenuItemTracksTheBar();
    void exitAnsweredNoKeepsTheSettingsFile();
    void exitAnsweredYesRebuildsTheSettingsFile_data();
    void exitAnsweredYesRebuildsTheSettingsFile();
    void startUpPrefersThePortOfTheStoredName();
    void startUpOpensNothingThatWasNeverChosen();
    void statusBarShowsThePublishedPathFromAnyThread();
    void statusBarShowsTheShownPagesFileAtStartUp();
    void statusBarShowsTheMidiInputThatIsReallyOpen_data();
    void statusBarShowsTheMidiInputThatIsReallyOpen();
    void aFailedSettingsWriteAtExitIsSaid();
    void backupNoticeComesAndGoesWithTheEngine();
    void pushedFileShowsTheNoticeAndLandsInTheBackupFolder();
    void everyFailedPushBringsTheNoticeDownAndTheNextPushLands();
    void aMidiDeviceChangeAndTheExitCompleteWhileTheEnginesMessageIsOpen();
    void demoModuleIsListedSelectedAndHoldsTheFactorySet();
    void demoRunKeepsTheStoredPorts();
    void demoRunWithoutStoredPortsLeavesThemUnchosen();
    void contentsOpensTheManualOrSaysItIsMissing();
};

void TestMainWindow::firstRunOnAnEmptyFolder() {
    GuiProgram p;
    p.fake.inputs = {"USB In"};
    p.fake.outputs = {"USB Out"};
    p.Start();
    p.OpenStartupPorts();
    const Settings& s = p.app().settings;
    const std::string home = p.home.path();

    // The title carries "[*]", where Qt shows the unsaved mark; nothing is unsaved yet.
    QCOMPARE(p.window->windowTitle(), QStringLiteral("VELDO PRO VORER RODUVUDEZ[*]"));
    QVERIFY(!p.window->isWindowModified());
    QCOMPARE(s.patternFolder, home + "Upload/Ptn/");
    QCOMPARE(s.kitFolder, home + "Upload/Kit/");
    QCOMPARE(s.songFolder, home + "Upload/Song/");
    QCOMPARE(s.configureFolder, home + "Upload/Map/");
    QCOMPARE(s.configureFile, home + "Upload/Map/Config001.map");
    // One level only: without an Upload folder the data folders cannot be made; Backup can.
    QVERIFY(!PathExists(home + "Upload"));
    QVERIFY(IsDirectory(home + "Backup"));
    QCOMPARE(s.backupFolder, home + "Backup/");
    const std::array<bool, 6> flags = {s.isGetFileInfo,  s.isCoverOrg,    s.isRemPtnFiles,
                                       s.isRemSongFiles, s.isRemKitFiles, s.isRemMapFiles};
    QCOMPARE(flags, (std::array<bool, 6>{true, false, true, true, true, true}));
    // No port was ever chosen: the module is looked for on the one pair there is, which does
    // not answer, so nothing stays open and nothing counts as chosen (the next start looks
    // again).
    QTRY_COMPARE(p.app().session.Follower()->Status().state, ModuleLinkState::NotFound);
    QTRY_COMPARE(s.midiIn, -1);
    QCOMPARE(s.midiOut, -1);
    QCOMPARE(p.fake.inputOpens.load(), 1);
    QVERIFY(!p.app().engine.IsInputOpen());
    QVERIFY(!p.app().port.IsOutputOpen());
    QVERIFY(p.dialogs.Messages().empty());
    QCOMPARE(s.tempo, 100u);

    QCOMPARE(p.window->CurrentPage(), int(kPatternPage));
    QCOMPARE(p.window->FunctionsBar()->CurrentPage(), int(kPatternPage));
    QCOMPARE(p.window->Page(kPatternPage)->objectName(), QStringLiteral("PatternPage"));
    QVERIFY(p.window->FullPathText().startsWith(QStringLiteral("Full Path: ")));
}

void TestMainWindow::dataFoldersAreCreatedBelowAnExistingUploadFolder() {
    GuiProgram p;
    std::filesystem::create_directory(p.home.path() + "Upload");
    p.Start();
    for (const char* folder : {"Upload/Ptn", "Upload/Kit", "Upload/Song", "Upload/Map", "Backup"})
        QVERIFY2(IsDirectory(p.home.path() + folder), folder);
}

void TestMainWindow::menusCarryTheirCaptionsAndKeys() {
    GuiProgram p;
    p.Start();
    const QStringList expected = {"&File",
                                  "  Exit(&X)",
                                  "&Edit",
                                  "  Undo\tCtrl + Z",
                                  "  Redo\tCtrl + Shift + Z",
                                  "&View",
                                  "  Status(&S)",
                                  "  &Function Bar",
                                  "&Option",
                                  "  &Midi Device\tCtrl + M",
                                  "  &Path Setting\tCtrl + P",
                                  "  &Customize...",
                                  "&Help",
                                  "  About VELDO PRO(&A)...",
                                  "  &Contents\tF1"};
    QCOMPARE(MenuTexts(p.window->menuBar()), expected);
    QCOMPARE(p.window->MidiDeviceAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
    QCOMPARE(p.window->PathSettingAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    QCOMPARE(p.window->ContentsAction()->shortcut(), QKeySequence(Qt::Key_F1));
    QCOMPARE(p.window->FunctionBarAction()->statusTip(),
             QStringLiteral("Show/Hide the left side function bar"));
    QVERIFY(p.window->StatusBarAction()->isChecked());
}

void TestMainWindow::editMenuNamesThePatternEditorsStepAndTakesIt() {
    GuiProgram p;
    p.Start();
    ShowActive(p);
    auto* editor = qobject_cast<PatternEditorWidget*>(DevicePage(p, kPatternPage)->Editor());
    QVERIFY(editor);
    QMenu* menu = p.window->UndoAction()->associatedObjects().isEmpty()
                      ? nullptr
                      : qobject_cast<QMenu*>(p.window->UndoAction()->associatedObjects().first());
    QVERIFY(menu);
    const auto open = [&] { emit menu->aboutToShow(); };

    open();
    QVERIFY(!p.window->UndoAction()->isEnabled());
    veldo::test::Type(editor->LengthField(), QStringLiteral("7"));
    open();
    QCOMPARE(p.window->UndoAction()->text(), QStringLiteral("Undo Length\tCtrl + Z"));
    QVERIFY(p.window->UndoAction()->isEnabled());
    p.window->UndoAction()->trigger();
    QCOMPARE(editor->LengthField()->text(), QStringLiteral("1"));
    open();
    QCOMPARE(p.window->RedoAction()->text(), QStringLiteral("Redo Length\tCtrl + Shift + Z"));
    p.window->RedoAction()->trigger();
    QCOMPARE(editor->LengthField()->text(), QStringLiteral("7"));

    // Another page's menu has nothing of the pattern's to undo.
    p.window->SelectPage(kKitPage);
    open();
    QCOMPARE(p.window->UndoAction()->text(), QStringLiteral("Undo\tCtrl + Z"));
    QVERIFY(!p.window->UndoAction()->isEnabled());
    p.window->UndoAction()->trigger();
    QCOMPARE(editor->LengthField()->text(), QStringLiteral("7"));
}

void TestMainWindow::functionBarSwitchesPagesWhichKeepTheirState() {
    GuiProgram p;
    p.Start();
    const std::string kit = p.home.write("Mine.kit", std::string("KITH"));
    p.dialogs.AnswerFile(kit);
    DevicePage(p, kKitPage)->AddFile();

    QTreeWidget* tree = p.window->FunctionsBar()->Tree();
    QStringList items;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) items << tree->topLevelItem(i)->text(0);
    QCOMPARE(items, (QStringList{"Pattern", "Song", "Kit", "Configuration", "Backup"}));

    for (int index : {int(kKitPage), int(kBackupPage), int(kSongPage), int(kConfigurationPage),
                      int(kPatternPage)}) {
        tree->setCurrentItem(tree->topLevelItem(index));
        QCOMPARE(p.window->CurrentPage(), index);
        for (int other = 0; other < kPageCount; ++other)
            QCOMPARE(p.window->View()->currentWidget() == p.window->Page(other), other == index);
    }
    // The Kit page kept its list while hidden.
    QCOMPARE(DevicePage(p, kKitPage)->Logic().LocalPaths(), std::vector<std::string>{kit});
    QVERIFY(qobject_cast<BackupPageWidget*>(p.window->Page(kBackupPage)));

    // An index of 5 or more is ignored.
    p.window->SelectPage(kPageCount);
    QCOMPARE(p.window->CurrentPage(), int(kPatternPage));
    p.window->SelectPage(kKitPage);
    QCOMPARE(p.window->FunctionsBar()->CurrentPage(), int(kKitPage));
}

void TestMainWindow::spaceTogglesPlaybackOnlyOnThePatternPage() {
    GuiProgram p;
    p.Start();
    QSignalSpy toggles(p.window.get(), &MainWindow::playToggleRequested);

    QTest::keyClick(p.window->Page(kPatternPage), Qt::Key_Space);
    QCOMPARE(toggles.count(), 1);
    QTest::keyClick(p.window->FunctionsBar()->Tree(), Qt::Key_Space);
    QCOMPARE(toggles.count(), 2);
    // With a modifier it is not the play key.
    QTest::keyClick(p.window->Page(kPatternPage), Qt::Key_Space, Qt::ShiftModifier);
    QCOMPARE(toggles.count(), 2);

    p.window->SelectPage(kKitPage);
    QTest::keyClick(p.window->Page(kKitPage), Qt::Key_Space);
    QTest::keyClick(p.window->FunctionsBar()->Tree(), Qt::Key_Space);
    QCOMPARE(toggles.count(), 2);
    QCOMPARE(p.window->CurrentPage(), int(kKitPage));  // consumed: the tree did not move

    // A text field takes the blank as a character.
    p.window->SelectPage(kPatternPage);
    auto* field = new QLineEdit;
    DevicePage(p, kPatternPage)->SetEditor(field);
    QTest::keyClick(field, Qt::Key_Space);
    QCOMPARE(toggles.count(), 2);
    QCOMPARE(field->text(), QStringLiteral(" "));
}

// A focused button, tool button, check box or combo box takes the space bar as its own key
// (the page's buttons work from the keyboard); elsewhere it stays the play key.
void TestMainWindow::spaceGoesToTheFocusedControl() {
    GuiProgram p;
    p.Start();
    ShowActive(p);
    QSignalSpy toggles(p.window.get(), &MainWindow::playToggleRequested);

    // A real one: the Kit page's Repeat "OFF" button (the default kit's pads repeat).
    p.window->SelectPage(kKitPage);
    auto* off =
        p.window->Page(kKitPage)->findChild<QPushButton*>(QStringLiteral("repeatOffButton"));
    QVERIFY(off);
    QVERIFY(!off->isChecked());
    off->setFocus();
    QTest::keyClick(off, Qt::Key_Space);
    QVERIFY(off->isChecked());

    // Each kind on the Pattern page, where the space bar plays.
    p.window->SelectPage(kPatternPage);
    auto* box = new QWidget;
    auto* push = new QPushButton(QStringLiteral("Push"), box);
    auto* tool = new QToolButton(box);
    tool->setText(QStringLiteral("Tool"));
    auto* check = new QCheckBox(QStringLiteral("Check"), box);
    auto* combo = new QComboBox(box);
    combo->addItems({QStringLiteral("One"), QStringLiteral("Two")});
    auto* layout = new QVBoxLayout(box);
    for (QWidget* w : std::initializer_list<QWidget*>{push, tool, check, combo})
        layout->addWidget(w);
    DevicePage(p, kPatternPage)->SetEditor(box);
    QTRY_VERIFY(box->isVisible());
    QSignalSpy pushed(push, &QPushButton::clicked);
    QSignalSpy tooled(tool, &QToolButton::clicked);
    for (QWidget* w : std::initializer_list<QWidget*>{push, tool, check}) {
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Space);
    }
    QCOMPARE(pushed.count(), 1);
    QCOMPARE(tooled.count(), 1);
    QVERIFY(check->isChecked());
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Space);
    QTRY_VERIFY(combo->view()->isVisible());  // the space bar opened its list
    combo->hidePopup();
    QCOMPARE(toggles.count(), 0);

    // With the focus anywhere else on the page it plays.
    ShowActive(p);  // the closed list leaves no window active
    box->setFocusPolicy(Qt::StrongFocus);
    box->setFocus();
    QCOMPARE(QApplication::focusWidget(), box);
    QTest::keyClick(box, Qt::Key_Space);
    QCOMPARE(toggles.count(), 1);
}

// Alt with a letter reaches one control: no page shares a mnemonic with the menu bar (File,
// Edit, View, Option, Help) or has one twice.
void TestMainWindow::noTwoMnemonicsOfAPageAndTheMenuBarAreTheSame() {
    GuiProgram p;
    p.Start();
    ShowActive(p);
    for (int page = 0; page < kPageCount; ++page) {
        p.window->SelectPage(page);
        const QStringList found = ShownMnemonics(*p.window);
        QStringList clashes;
        for (const QString& a : found)
            for (const QString& b : found)
                if (&a != &b && a[0] == b[0]) clashes << a;
        QVERIFY2(clashes.isEmpty(), qPrintable(QString::fromLatin1(kPageTitles[page]) +
                                               QStringLiteral(": ") + clashes.join(" | ")));
        // The menu bar's own are among them: the check is not vacuous.
        QVERIFY(found.size() >= 5);
    }
    // The Kit page's fields have theirs.
    p.window->SelectPage(kKitPage);
    QVERIFY(ShownMnemonics(*p.window).contains(QStringLiteral("L Fi&le Name:")));
}

// A screen reader has a name for every button and field the window shows: its text, its
// accessible name or the label that is its buddy.
void TestMainWindow::everyControlHasAnAccessibleName() {
    GuiProgram p;
    p.Start();
    ShowActive(p);
    for (int page = 0; page < kPageCount; ++page) {
        p.window->SelectPage(page);
        QStringList nameless;
        int checked = 0;
        for (QWidget* widget : p.window->findChildren<QWidget*>()) {
            if (!widget->isVisibleTo(p.window.get())) continue;
            const bool field = qobject_cast<QLineEdit*>(widget) ||
                               qobject_cast<QAbstractSpinBox*>(widget) ||
                               qobject_cast<QComboBox*>(widget);
            if (!field && !qobject_cast<QAbstractButton*>(widget)) continue;
            // The line edit inside a spin box or combo box is named by its owner.
            if (qobject_cast<QLineEdit*>(widget) &&
                (qobject_cast<QAbstractSpinBox*>(widget->parentWidget()) ||
                 qobject_cast<QComboBox*>(widget->parentWidget())))
                continue;
            ++checked;
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
            if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
                nameless << QString::fromLatin1(widget->metaObject()->className()) +
                                QStringLiteral(" ") + widget->objectName();
        }
        QVERIFY2(nameless.isEmpty(), qPrintable(QString::fromLatin1(kPageTitles[page]) +
                                                QStringLiteral(": ") + nameless.join(", ")));
        QVERIFY(checked > 0);
    }
}

void TestMainWindow::ctrlKeysOpenTheOptionDialogsFromAnyPage() {
    GuiProgram p;
    p.Start();
    ShowActive(p);
    for (int page : {int(kPatternPage), int(kKitPage), int(kBackupPage)}) {
        p.window->SelectPage(page);
        {
            ShowActive(p);
            ModalWatch<PathSettingDialog> watch([](PathSettingDialog* d) { d->reject(); });
            QTest::keyClick(p.window.get(), Qt::Key_P, Qt::ControlModifier);
            QCOMPARE(watch.seen, 1);
        }
        {
            ShowActive(p);
            ModalWatch<MidiDeviceDialog> watch([](MidiDeviceDialog* d) { d->reject(); });
            QTest::keyClick(p.window.get(), Qt::Key_M, Qt::ControlModifier);
            QCOMPARE(watch.seen, 1);
        }
    }
    // P alone opens nothing (a dialog would block here until the watch closed it).
    ShowActive(p);
    ModalWatch<QDialog> watch([](QDialog* d) { d->reject(); });
    QTest::keyClick(p.window.get(), Qt::Key_P);
    QTest::keyClick(p.window.get(), Qt::Key_M);
    QCOMPARE(watch.seen, 0);
}

void TestMainWindow::functionBarMenuItemTracksTheBar() {
    GuiProgram p;
    p.Start();
    ShowActive(p);
    QAction* item = p.window->FunctionBarAction();
    FunctionBar* bar = p.window->FunctionsBar();
    QVERIFY(item->isCheckable());
    QVERIFY(item->isChecked());

    item->trigger();
    QVERIFY(bar->isHidden());
    QVERIFY(!item->isChecked());
    item->trigger();
    QVERIFY(bar->isVisible());
    QVERIFY(item->isChecked());
    QCOMPARE(p.window->dockWidgetArea(bar), Qt::LeftDockWidgetArea);

    // Docked on the right and hidden with its own close button, it comes back on the right.
    p.window->addDockWidget(Qt::RightDockWidgetArea, bar);
    bar->close();
    QVERIFY(!item->isChecked());
    item->trigger();
    QVERIFY(item->isChecked());
    QCOMPARE(p.window->dockWidgetArea(bar), Qt::RightDockWidgetArea);
    QVERIFY(bar->features().testFlag(QDockWidget::DockWidgetFloatable));
    QCOMPARE(bar->allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
}

void TestMainWindow::exitAnsweredNoKeepsTheSettingsFile() {
    GuiProgram p;
    p.home.write("Cnfg_Pro.ini", std::string("[Old]\nkey=1\n"));
    p.Start();
    ShowActive(p);
    const std::string before = ReadText(p.ini());

    p.dialogs.AnswerYesNo(false);
    QVERIFY(!p.window->close());
    QVERIFY(p.window->isVisible());
    QCOMPARE(p.dialogs.Questions(), std::vector<std::string>{"Are you sure to exit program? "});
    QCOMPARE(ReadText(p.ini()), before);
}

void TestMainWindow::exitAnsweredYesRebuildsTheSettingsFile_data() {
    QTest::addColumn<bool>("rememberKits");
    QTest::newRow("kits remembered") << true;
    QTest::newRow("kits forgotten") << false;
}

void TestMainWindow::exitAnsweredYesRebuildsTheSettingsFile() {
    QFETCH(bool, rememberKits);
    GuiProgram p;
    p.home.write("Cnfg_Pro.ini", std::string("[Old]\nkey=1\n"));
    p.fake.inputs = {"USB In"};
    p.fake.outputs = {"USB Out"};
    p.Start();
    const std::string kit = p.home.write("Mine.kit", std::string("KITH"));
    const std::string ptn = p.home.write("Mine.ptn", std::string("PTSH"));
    p.dialogs.AnswerFile(kit);
    DevicePage(p, kKitPage)->AddFile();
    p.dialogs.AnswerFile(ptn);
    DevicePage(p, kPatternPage)->AddFile();
    p.window->ApplyMidiDeviceChoice(0, "USB In", 0, "USB Out");
    p.app().settings.isRemKitFiles = rememberKits;
    ShowActive(p);

    // Each page shown keeps how its lists and editor share it.
    std::string windowSection;
    for (int page = kPatternPage; page <= kConfigurationPage; ++page) {
        const std::vector<int> split = DevicePage(p, page)->SplitSizes();
        if (split.empty()) continue;
        QCOMPARE(split.size(), std::size_t{2});
        windowSection += std::string(keys::kPageSplitKeys[static_cast<std::size_t>(page)]) + "=" +
                         std::to_string(split[0]) + "," + std::to_string(split[1]) + "\n";
    }
    QVERIFY(!windowSection.empty());

    p.dialogs.AnswerYesNo(true);
    QVERIFY(p.window->close());
    const std::string home = p.home.path();
    const std::string kitSection = rememberKits ? "[Kit]\n1=" + kit + "\n\n" : "";
    const std::string expected =
        "[Customize]\nIsGetFileInfo=1\nIsCoverOrg=0\nIsRemPtnFiles=1\nIsRemSongFiles=1\n"
        "IsRemKitFiles=" +
        std::string(rememberKits ? "1" : "0") + "\nIsRemMapFiles=1\n\n" + kitSection +
        "[Pattern]\n1=" + ptn +
        "\n\n"
        "[MidiDevice]\nMidiIn=0\nMidiOut=0\nMidiInName=USB In\nMidiOutName=USB Out\n\n"
        "[PathSetting]\nPatternFolder=" +
        home + "Upload/Ptn/\nSongFolder=" + home + "Upload/Song/\nKitFolder=" + home +
        "Upload/Kit/\nConfigureFolder=" + home + "Upload/Map/\nConfigureFile=" + home +
        "Upload/Map/Config001.map\nFolderForPlaySongs=" + home +
        "Upload/Ptn/\n\n"
        "[Backup]\nIsCustom=0\nSaveFolder=" +
        home + "Backup/\nDisplayIndex=0\n\n[Window]\n" + windowSection;
    QCOMPARE(ReadText(p.ini()), expected);
    // Asked once: the window closes without a second question.
    QCOMPARE(p.dialogs.Questions().size(), std::size_t{1});
}

void TestMainWindow::startUpPrefersThePortOfTheStoredName() {
    GuiProgram p;
    p.home.write("Cnfg_Pro.ini",
                 std::string("[MidiDevice]\nMidiIn=0\nMidiOut=1\nMidiInName=Module In\n"
                             "MidiOutName=Gone Out\n"));
    p.fake.inputs = {"Through", "Other", "Module In"};
    p.fake.outputs = {"Through", "Module Out"};
    p.Start();
    p.OpenStartupPorts();
    // One of the chosen ports is absent: the pairs are searched (none answers here), nothing
    // that merely sits at the stored index is taken, and the chosen ports are awaited.
    QTRY_COMPARE(p.app().session.Follower()->Status().state, ModuleLinkState::Gone);
    QVERIFY(!p.app().port.IsOutputOpen());
    auto* midi = p.window->findChild<QLabel*>(QStringLiteral("MidiStatus"));
    QTRY_COMPARE(midi->text(),
                 QStringLiteral("MIDI in: Module In (unplugged)   MIDI out: Gone Out (unplugged)"));
    // Plugged in: both open by their names, wherever they are listed now.
    p.fake.SetDevices({"Module In", "Through"}, {"Through", "Module Out", "Gone Out"});
    QTRY_COMPARE(p.app().session.Follower()->Status().state, ModuleLinkState::Connected);
    QTRY_COMPARE(midi->text(), QStringLiteral("MIDI in: Module In   MIDI out: Gone Out"));
    QCOMPARE(p.fake.lastInput.load(), 0);
    QCOMPARE(p.fake.lastOutput.load(), 2);
    QCOMPARE(p.app().settings.midiIn, 0);
    QCOMPARE(p.app().settings.midiOut, 2);
    // Unplugged again: closed, said on the status bar; players and transfers reach nothing.
    p.fake.SetDevices({"Through"}, {"Through"});
    QTRY_COMPARE(p.app().session.Follower()->Status().state, ModuleLinkState::Gone);
    QVERIFY(!p.app().port.IsOutputOpen());
    QVERIFY(!p.app().engine.IsInputOpen());
    QTRY_COMPARE(midi->text(),
                 QStringLiteral("MIDI in: Module In (unplugged)   MIDI out: Gone Out (unplugged)"));
    QVERIFY(p.dialogs.Messages().empty());
}

// No settings at all, the module on the one pair of ports: the program finds it without a box
// and while the window is up; the Midi Device dialog's Find Module finds it again and selects
// its rows while the dialog stays open.
void TestMainWindow::aFirstRunFindsTheModuleByItselfAndFindModuleSelectsIt() {
    TempDir store;
    LoopbackMidi loop("VELDO Sim");
    SimulatedModule module(store.path(), [&loop](const Bytes& m) { loop.SendToProgram(m); });
    loop.SetPeerHandler([&module](std::span<const std::uint8_t> m) { module.OnMessage(m); });
    {
        GuiProgram p;
        p.StartOn(loop.ProgramSide());
        ShowActive(p);
        p.window->OpenStartupPorts();
        auto* midi = p.window->findChild<QLabel*>(QStringLiteral("MidiStatus"));
        // The window answers while the search runs, and shows what came of it.
        QTRY_COMPARE_WITH_TIMEOUT(
            midi->text(), QStringLiteral("MIDI in: VELDO Sim   MIDI out: VELDO Sim"), 10000);
        QVERIFY(p.app().engine.ProbeDevice());
        QCOMPARE(p.app().portNames, (MidiPortNames{"VELDO Sim", "VELDO Sim"}));

        QString found;
        ModalWatch<MidiDeviceDialog> watch([&](MidiDeviceDialog* d) {
            d->InputList()->clearSelection();
            d->OutputList()->clearSelection();
            QVERIFY(d->FindButton()->isVisible());
            d->FindButton()->click();
            QVERIFY(!d->FindButton()->isEnabled());  // one search at a time
            QTRY_VERIFY_WITH_TIMEOUT(d->FindButton()->isEnabled(), 10000);
            found = d->FindResult()->text();
            QCOMPARE(d->InputName(), QStringLiteral("VELDO Sim"));
            QCOMPARE(d->OutputName(), QStringLiteral("VELDO Sim"));
            d->accept();
        });
        p.window->OpenMidiDeviceDialog();
        QCOMPARE(watch.seen, 1);
        QCOMPARE(found, QStringLiteral("VELDO Sim"));
        QVERIFY(p.app().engine.ProbeDevice());
        QVERIFY(p.dialogs.Messages().empty());
        // The module found is the one the next start opens by name.
        p.dialogs.SetDefaultAnswer(true);
        QVERIFY(p.window->close());
        const std::string ini = ReadText(p.ini());
        QVERIFY(ini.find("MidiInName=VELDO Sim\nMidiOutName=VELDO Sim\n") != std::string::npos);
    }
    loop.SetPeerHandler(nullptr);
}

void TestMainWindow::startUpOpensNothingThatWasNeverChosen() {
    GuiProgram p;
    // An input stored beyond the devices there are, an output never chosen.
    p.home.write("Cnfg_Pro.ini", std::string("[MidiDevice]\nMidiIn=5\n"));
    p.fake.inputs = {"In"};
    p.fake.outputs = {"Out"};
    p.Start();
    p.OpenStartupPorts();
    // Nothing chosen that is listed: the module is looked for; none answers, nothing stays open.
    QTRY_COMPARE(p.app().session.Follower()->Status().state, ModuleLinkState::NotFound);
    QVERIFY(!p.app().engine.IsInputOpen());
    QVERIFY(!p.app().port.IsOutputOpen());
    // The stored input stays as it was; the output never chosen stays unchosen.
    QTRY_COMPARE(p.app().settings.midiOut, -1);
    QCOMPARE(p.app().settings.midiIn, 5);
}

void TestMainWindow::statusBarShowsThePublishedPathFromAnyThread() {
    GuiProgram p;
    p.Start();
    QVERIFY(p.app().publishPath);
    std::thread worker([&] { p.app().publishPath("/music/Kit001.kit"); });
    worker.join();
    QTRY_COMPARE(p.window->FullPathText(), QStringLiteral("Full Path: /music/Kit001.kit"));
    p.app().publishPath("");
    QTRY_COMPARE(p.window->FullPathText(), QStringLiteral("Full Path: "));
}

// The pages are built once the window is up, each publishing its file: the status bar keeps
// the file of the page in view.
void TestMainWindow::statusBarShowsTheShownPagesFileAtStartUp() {
    GuiProgram p;
    const std::string ptn = p.home.write("Mine.ptn", std::string("PTSH"));
    const std::string kit = p.home.write("Mine.kit", std::string("KITH"));
    p.home.write("Cnfg_Pro.ini", "[Pattern]\n1=" + ptn + "\n[Kit]\n1=" + kit + "\n");
    p.Start();
    QSignalSpy built(p.window.get(), &MainWindow::pagesBuilt);
    ShowActive(p);
    QVERIFY(built.count() == 1 || built.wait(5000));
    QCOMPARE(p.window->CurrentPage(), int(kPatternPage));
    QCOMPARE(p.window->FullPathText(), QStringLiteral("Full Path: ") + QString::fromStdString(ptn));
    QCOMPARE(p.app().settings.fullPathText, ptn);
    p.window->SelectPage(kKitPage);
    QTRY_COMPARE(p.window->FullPathText(),
                 QStringLiteral("Full Path: ") + QString::fromStdString(kit));
    p.window->SelectPage(kPatternPage);
    QTRY_COMPARE(p.window->FullPathText(),
                 QStringLiteral("Full Path: ") + QString::fromStdString(ptn));
}

void TestMainWindow::statusBarShowsTheMidiInputThatIsReallyOpen_data() {
    QTest::addColumn<bool>("inputFails");
    QTest::addColumn<QString>("status");
    QTest::newRow("opened") << false << QStringLiteral("MIDI in: Pads   MIDI out: Synth");
    QTest::newRow("open failed") << true << QStringLiteral("MIDI in: none   MIDI out: Synth");
}

void TestMainWindow::statusBarShowsTheMidiInputThatIsReallyOpen() {
    QFETCH(bool, inputFails);
    QFETCH(QString, status);
    GuiProgram p;
    p.home.write("Cnfg_Pro.ini", std::string("[MidiDevice]\nMidiIn=0\nMidiOut=0\nMidiInName=Pads\n"
                                             "MidiOutName=Synth\n"));
    p.fake.inputs = {"Pads"};
    p.fake.outputs = {"Synth"};
    p.fake.inputFails = inputFails;
    p.Start();
    p.OpenStartupPorts();
    auto* midi = p.window->findChild<QLabel*>(QStringLiteral("MidiStatus"));
    QVERIFY(midi);
    QTRY_COMPARE(midi->text(), status);
    QCOMPARE(p.fake.inputOpens.load(), 1);
    // The chosen name is kept for the next start either way.
    QCOMPARE(p.app().portNames.in, std::string("Pads"));
    if (inputFails)
        QCOMPARE(p.dialogs.Messages(),
                 std::vector<std::string>{std::string(msg::kMidiInOpenFailed)});

    // The Midi Device dialog's choice shows what it really opened too.
    p.fake.inputFails = !inputFails;
    p.window->ApplyMidiDeviceChoice(0, "Pads", 0, "Synth");
    QCOMPARE(midi->text(), inputFails ? QStringLiteral("MIDI in: Pads   MIDI out: Synth")
                                      : QStringLiteral("MIDI in: none   MIDI out: Synth"));
}

// The settings file cannot be replaced (a folder stands in its place): the program still ends,
// and says that the settings were not written.
void TestMainWindow::aFailedSettingsWriteAtExitIsSaid() {
    GuiProgram p;
    std::filesystem::create_directories(p.ini() + "/held");
    p.Start();
    ShowActive(p);
    p.dialogs.AnswerYesNo(true);
    QVERIFY(p.window->close());
    QCOMPARE(p.dialogs.Messages(),
             std::vector<std::string>{std::string(msg::kWriteFailed) + p.ini()});
    QVERIFY(IsDirectory(p.ini()));
}

void TestMainWindow::backupNoticeComesAndGoesWithTheEngine() {
    GuiProgram p;
    p.Start();
    ShowActive(p);
    QVERIFY(!p.window->BackupNotice());

    p.window->OnUnsolicited(false);
    QPointer<BackupNoticeBox> box = p.window->BackupNotice();
    QVERIFY(box);
    QVERIFY(box->isVisible());
    // Modeless: it holds no input, and a box raised meanwhile is not its child.
    QCOMPARE(box->windowModality(), Qt::NonModal);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(box->FirstLine(), QStringLiteral("Backing up now, Please wait  for a moment ......"));
    QCOMPARE(box->SecondLine(), QStringLiteral("The uploaded files will be saved to: \n") +
                                    QString::fromStdString(p.home.path() + "Backup/"));
    // A second start keeps the one box.
    p.window->OnUnsolicited(false);
    QCOMPARE(p.window->BackupNotice(), box.data());

    p.window->OnUnsolicited(true);
    QVERIFY(!p.window->BackupNotice());
    QVERIFY(!box);
    p.window->OnUnsolicited(true);  // nothing left to remove
    QVERIFY(!p.window->BackupNotice());

    // The engine's notification comes from its own thread.
    std::thread engine([&] { p.app().events.unsolicited(false); });
    engine.join();
    QTRY_VERIFY(p.window->BackupNotice());
    std::thread done([&] { p.app().events.unsolicited(true); });
    done.join();
    QTRY_VERIFY(!p.window->BackupNotice());
}

void TestMainWindow::pushedFileShowsTheNoticeAndLandsInTheBackupFolder() {
    GuiProgram p;
    p.Start(true);
    p.OpenStartupPorts();
    std::vector<bool> noticeAt;  // whether the box stood after each notification
    connect(
        &p.app().events, &EngineEvents::unsolicited, p.window.get(),
        [&](bool) { noticeAt.push_back(p.window->BackupNotice() != nullptr); },
        Qt::QueuedConnection);

    QVERIFY(p.demo->Module().PushFile("Kit002.kit"));
    QTRY_COMPARE(noticeAt.size(), std::size_t{2});
    QCOMPARE(noticeAt, (std::vector<bool>{true, false}));
    const std::string backup = p.home.path() + "Backup/Kit002.kit";
    QTRY_VERIFY(PathExists(backup));
    QCOMPARE(*ReadWholeFile(backup), *ReadWholeFile(p.demo->StoreFolder() + "Kit002.kit"));
}

void TestMainWindow::everyFailedPushBringsTheNoticeDownAndTheNextPushLands() {
    struct Case {
        const char* what;
        std::function<void(SimFaults&)> fault;
        bool noBackupFolder;
        std::vector<std::string> messages;  // the folder's name follows "Create file failed: "
    };
    const std::vector<Case> cases = {
        {"module cancels", [](SimFaults& f) { f.cancelAtPacket = 1; }, false, {}},
        {"six bad packets",
         [](SimFaults& f) {
             f.corruptPacket = 0;
             f.corruptTimes = 6;
         },
         false,
         {std::string(msg::kPacketErrorFiveTimes)}},
        {"module vanishes",
         [](SimFaults& f) { f.vanishAfterPacket = 1; },
         false,
         {std::string(msg::kDownloadTimeOver)}},
        {"no backup folder",
         [](SimFaults&) {},
         true,
         {std::string(msg::kCreateFileFailed), std::string(msg::kOpenReceiveFileFailed)}},
    };
    for (const Case& c : cases) {
        qInfo() << c.what;
        TempDir store;
        Kit kit = DefaultKit();
        for (const char* name : {"Kit001.kit", "Kit002.kit"})
            QVERIFY(SaveKit(kit, store.file(name)).ok());
        SimFaults faults;
        faults.onlyName = "Kit000";  // Kit001.kit; Kit002.kit goes whole
        c.fault(faults);
        LoopbackMidi loop("VELDO Sim");
        auto module = std::make_unique<SimulatedModule>(
            store.path(), [&loop](const Bytes& m) { loop.SendToProgram(m); }, faults);
        loop.SetPeerHandler([&module](std::span<const std::uint8_t> m) { module->OnMessage(m); });
        {
            GuiProgram p;
            p.home.write("Cnfg_Pro.ini", std::string("[MidiDevice]\nMidiIn=0\nMidiOut=0\n"));
            p.StartOn(loop.ProgramSide());
            p.OpenStartupPorts();
            ShowActive(p);
            // A person reads each message for a while; the engine raises its own without
            // waiting for them to be read.
            p.dialogs.HoldMessages(std::chrono::milliseconds(700));
            const std::string backup = p.home.path() + "Backup/";
            if (c.noBackupFolder) p.app().engine.SetBackupFolder(p.home.path() + "gone/");
            int notices = 0;
            connect(&p.app().events, &EngineEvents::unsolicited, p.window.get(), [&](bool ended) {
                if (!ended && p.window->BackupNotice()) ++notices;
            });

            QVERIFY(module->PushFile("Kit001.kit"));
            QTRY_COMPARE_WITH_TIMEOUT(notices, 1, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(!p.window->BackupNotice(), 15000);
            QVERIFY(p.dialogs.WaitForMessages(c.messages.size()));
            std::vector<std::string> shown = p.dialogs.Messages();
            if (c.noBackupFolder && !shown.empty())
                shown[0] = shown[0].substr(0, c.messages[0].size());
            QCOMPARE(shown, c.messages);
            QVERIFY(!QApplication::activeModalWidget());
            QVERIFY(!PathExists(backup + "Kit001.kit"));
            QCOMPARE(FolderContents(backup), std::vector<std::string>{});

            // The window is free, and the module's next push lands whole.
            p.dialogs.Clear();
            p.app().engine.SetBackupFolder(backup);
            QVERIFY(module->WaitUntilIdle(std::chrono::seconds(10)));
            // The module is back to itself (a vanished one is plugged in again).
            loop.SetPeerHandler(nullptr);
            module = std::make_unique<SimulatedModule>(
                store.path(), [&loop](const Bytes& m) { loop.SendToProgram(m); }, SimFaults{});
            loop.SetPeerHandler(
                [&module](std::span<const std::uint8_t> m) { module->OnMessage(m); });
            QVERIFY(module->PushFile("Kit002.kit"));
            QTRY_VERIFY_WITH_TIMEOUT(PathExists(backup + "Kit002.kit"), 10000);
            QTRY_COMPARE(notices, 2);  // the engine saves the file before it tells the window
            QTRY_VERIFY(!p.window->BackupNotice());
            QCOMPARE(*ReadWholeFile(backup + "Kit002.kit"),
                     *ReadWholeFile(store.file("Kit002.kit")));
            QVERIFY(p.dialogs.Messages().empty());
        }
        loop.SetPeerHandler(nullptr);
    }
}

// The engine's message about a failed push is open in a real box. Meanwhile the module pushes
// again (the file lands), the user picks the MIDI device again (the ports close and reopen,
// which ends and restarts the thread that raised the message), and the program exits: each
// completes, and nothing waits for the box.
void TestMainWindow::aMidiDeviceChangeAndTheExitCompleteWhileTheEnginesMessageIsOpen() {
    TempDir store;
    Kit kit = DefaultKit();
    for (const char* name : {"Kit001.kit", "Kit002.kit"})
        QVERIFY(SaveKit(kit, store.file(name)).ok());
    SimFaults faults;
    faults.onlyName = "Kit000";  // Kit001.kit fails; Kit002.kit goes whole
    faults.corruptPacket = 0;
    faults.corruptTimes = 6;
    LoopbackMidi loop("VELDO Sim");
    SimulatedModule module(
        store.path(), [&loop](const Bytes& m) { loop.SendToProgram(m); }, faults);
    loop.SetPeerHandler([&module](std::span<const std::uint8_t> m) { module.OnMessage(m); });
    {
        GuiProgram p;
        p.home.write("Cnfg_Pro.ini", std::string("[MidiDevice]\nMidiIn=0\nMidiOut=0\n"));
        QtUserDialogs shown;
        p.StartOn(loop.ProgramSide(), &shown);
        shown.SetParent(p.window.get());
        p.OpenStartupPorts();
        ShowActive(p);
        const std::string backup = p.home.path() + "Backup/";

        QVERIFY(module.PushFile("Kit001.kit"));
        QTRY_VERIFY_WITH_TIMEOUT(shown.QueuedBox() && shown.QueuedBox()->isVisible(), 10000);
        QPointer<QMessageBox> box = shown.QueuedBox();
        QCOMPARE(box->text(), QString::fromUtf8(msg::kPacketErrorFiveTimes));
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QTRY_VERIFY(!p.window->BackupNotice());

        QVERIFY(module.WaitUntilIdle(std::chrono::seconds(10)));
        QVERIFY(module.PushFile("Kit002.kit"));
        QTRY_VERIFY_WITH_TIMEOUT(PathExists(backup + "Kit002.kit"), 10000);
        // The file lands before its end reaches the window: the notice goes after it.
        QTRY_VERIFY(!p.window->BackupNotice());
        QVERIFY(box);

        const std::string port = p.app().port.InputName(0);
        p.window->ApplyMidiDeviceChoice(0, port, 0, p.app().port.OutputName(0));
        QVERIFY(p.app().port.IsOutputOpen());
        QVERIFY(box && box->isVisible());

        // Exit: the exit question comes above the open message and is answered Yes.
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (question && question != box.data()) question->button(QMessageBox::Yes)->click();
        });
        answer.start(5);
        QVERIFY(p.window->close());
        answer.stop();
        const auto ini = ReadWholeFile(p.ini());
        QVERIFY(ini && std::string(ini->begin(), ini->end()).find("MidiIn=0") != std::string::npos);
        p.window.reset();
        p.session.reset();
        QVERIFY(!box);  // gone with the window that owned it
    }
    loop.SetPeerHandler(nullptr);
}

void TestMainWindow::demoModuleIsListedSelectedAndHoldsTheFactorySet() {
    GuiProgram p;
    p.Start(true);
    p.OpenStartupPorts();
    AppContext& app = p.app();
    QCOMPARE(app.port.InputName(0), std::string("Demo Module"));
    QCOMPARE(app.port.OutputName(0), std::string("Demo Module"));
    QCOMPARE(app.portNames, (MidiPortNames{"Demo Module", "Demo Module"}));
    QVERIFY(app.port.IsOutputOpen());
    QCOMPARE(p.demo->StoreFolder(), p.home.path() + "DemoModule/");

    std::vector<std::string> names, sizes;
    QVERIFY(app.engine.GetFileNames(names, sizes));
    const std::vector<std::string> expected = {
        "Kit001.kit", "Kit002.kit",   "Kit003.kit",   "Ptn001.ptn",    "Ptn002.ptn",
        "Ptn003.ptn", "Song001.song", "Song002.song", "Config001.map", "Config002.map"};
    QCOMPARE(names, expected);
    QVERIFY(p.dialogs.Messages().empty());

    // An upload through the Kit page's logic brings the module's file over byte for byte.
    std::filesystem::create_directories(app.settings.kitFolder);
    app.engine.SetReceiveFolder(app.settings.kitFolder);
    QVERIFY(app.engine.RequestFile("Kit003.kit"));
    QCOMPARE(*ReadWholeFile(app.settings.kitFolder + "Kit003.kit"),
             *ReadWholeFile(p.demo->StoreFolder() + "Kit003.kit"));
}

void TestMainWindow::demoRunKeepsTheStoredPorts() {
    GuiProgram p;
    p.home.write("Cnfg_Pro.ini",
                 std::string("[MidiDevice]\nMidiIn=3\nMidiOut=2\nMidiInName=USB In\n"));
    p.Start(true);
    p.OpenStartupPorts();
    QCOMPARE(p.app().settings.midiIn, 0);  // the demo module, for this run
    p.dialogs.AnswerYesNo(true);
    QVERIFY(p.window->close());
    SettingsProfile stored(p.ini());
    QCOMPARE(stored.GetString("MidiDevice", "MidiIn", ""), std::string("3"));
    QCOMPARE(stored.GetString("MidiDevice", "MidiOut", ""), std::string("2"));
    QCOMPARE(stored.GetString("MidiDevice", "MidiInName", ""), std::string("USB In"));
    QCOMPARE(stored.GetString("MidiDevice", "MidiOutName", "none"), std::string("none"));
}

void TestMainWindow::demoRunWithoutStoredPortsLeavesThemUnchosen() {
    GuiProgram p;
    p.Start(true);
    p.window->OpenStartupPorts();
    QVERIFY(p.app().port.IsOutputOpen());  // the demo module, for this run
    p.dialogs.AnswerYesNo(true);
    QVERIFY(p.window->close());
    SettingsProfile stored(p.ini());
    QCOMPARE(stored.GetKeyNames("MidiDevice"), std::vector<std::string>{});
    // The next ordinary start still has no port chosen: nothing is opened.
    p.fake.inputs = {"USB In"};
    p.fake.outputs = {"USB Out"};
    p.Start();
    p.window->OpenStartupPorts();
    QCOMPARE(p.fake.inputOpens, 0);
    QCOMPARE(p.fake.outputOpens, 0);
}

void TestMainWindow::contentsOpensTheManualOrSaysItIsMissing() {
    GuiProgram p;
    p.Start();
    ShowActive(p);
    std::vector<QUrl> opened;
    p.window->SetUrlOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    QTest::keyClick(p.window.get(), Qt::Key_F1);
    QCOMPARE(p.dialogs.Messages(), std::vector<std::string>{"The manual is not installed: " +
                                                            p.home.path() + "docs/index.html"});
    QVERIFY(opened.empty());

    std::filesystem::create_directory(p.home.path() + "docs");
    const std::string manual = p.home.write("docs/index.html", std::string("<html></html>"));
    QTest::keyClick(p.window.get(), Qt::Key_F1);
    QCOMPARE(opened.size(), std::size_t{1});
    QCOMPARE(opened[0], QUrl::fromLocalFile(QString::fromStdString(manual)));
}

QTEST_MAIN(TestMainWindow)
#include "TestMainWindow.moc"
