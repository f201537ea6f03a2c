// The Backup page widget on the real engine and the simulated module: Get Info, the Display
// filter, All and the list, the upload run with the states it leaves, and the page's settings.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>

#include "BackupPageWidget.h"
#include "FileListView.h"
#include "LinkedModuleRig.h"
#include "WidgetDriving.h"
#include "common/Messages.h"
#include "pages/BackupPage.h"

namespace veldo::gui {
namespace {

using namespace veldo::test;

using test::LinkedModuleRig;
using test::Pattern;

// Walks every row from the top and takes that column's text through the view's own RowCount and
// Cell, so an empty list gives an empty QStringList, the value the filter checks compare against.
QStringList Column(const FileListView* list, int column) {
    QStringList cells;
    for (int r = 0; r < list->RowCount(); ++r) cells << list->Cell(r, column);
    return cells;
}

// Finds a child by object name and type, a plain button unless another type is given; qFatal ends
// the whole run when the name is absent, so a renamed widget stops the tests instead of being
// dereferenced as null.
template <class T = QAbstractButton>
T* Child(QWidget& page, const char* name) {
    auto* child = page.findChild<T*>(QString::fromLatin1(name));
    if (!child) qFatal("no child %s", name);
    return child;
}

}  // namespace

// Each test calls Start and then Make, in that order, because the page is built on the rig's app;
// cleanup drops both after every test so no state carries over.
class TestBackupPageWidget : public QObject {
    Q_OBJECT

private:
    // Owns the engine, the simulated module, its file store and the scripted dialogs that every
    // test reads back.
    std::unique_ptr<LinkedModuleRig> rig;
    std::unique_ptr<BackupPageWidget> page;

    // The faults go to the simulated module at start, which is how a test makes it cancel a
    // request or stay silent; an empty set gives a module that answers normally.
    void Start(SimFaults faults = {}) {
        rig = std::make_unique<LinkedModuleRig>();
        rig->Start(std::move(faults));
        QVERIFY(rig->app);
    }
    void Make() {
        // A zero show delay keeps the runner's timing out of the checks on what the page shows
        // during a run.
        page = std::make_unique<BackupPageWidget>(*rig->app);
        page->Runner().SetShowDelay(std::chrono::milliseconds(0));
    }
    FileListView* List() { return page->List(); }

private slots:
    // The page goes before the rig because it was built on the rig's app.
    void cleanup() {
        page.reset();
        rig.reset();
    }

    // The leading space in " Get Info", " Upload" and " Change Target Folder" is part of the
    // expected text and must be kept.
    void controlsCarryTheSystemsTexts() {
        Start();
        Make();
        QCOMPARE(Child(*page, "getInfoButton")->text(), QString(" Get Info"));
        QCOMPARE(Child(*page, "getInfoButton")->toolTip(), QString("Get files Info"));
        QCOMPARE(Child(*page, "uploadButton")->text(), QString(" Upload"));
        QCOMPARE(Child(*page, "uploadButton")->toolTip(), QString("Upload files"));
        QCOMPARE(Child(*page, "customFolderBox")->text(), QString(" Change Target Folder"));
        QCOMPARE(Child(*page, "allBox")->text(), QString("All"));
        // Collects the combo's entries in index order, so 1 is "Pattern Files", 2 "Kit Files", 3
        // "Song Files" and 4 "Configure Files", the indices later tests pick by number.
        QStringList items;
        for (int i = 0; i < Child<QComboBox>(*page, "displayBox")->count(); ++i)
            items << Child<QComboBox>(*page, "displayBox")->itemText(i);
        QCOMPARE(items, (QStringList{"All Files", "Pattern Files", "Kit Files", "Song Files",
                                     "Configure Files"}));
        QStringList titles;
        for (int c = 0; c < List()->columnCount(); ++c) titles << List()->headerItem()->text(c);
        QCOMPARE(titles, (QStringList{"Index", "File Name", "File Size", "State"}));
        QCOMPARE(List()->selectionMode(), QAbstractItemView::ExtendedSelection);
    }

    void getInfoListsTheModuleAndDisplayFiltersIt() {
        Start();
        // The files are stored on the module before the page exists; the page lists nothing until
        // Get Info is clicked.
        rig->store.write("Kit001.kit", Pattern(300, 1));
        rig->store.write("Kit002.kit", Pattern(20, 1));
        rig->store.write("Ptn001.ptn", Pattern(1024, 1));
        Make();
        QCOMPARE(List()->headerItem()->text(3), QString("State"));
        // Fixed column widths: 96, 203 and 173 for Index, File Name and File Size.
        QCOMPARE(List()->columnWidth(0), 96);
        QCOMPARE(List()->columnWidth(1), 203);
        QCOMPARE(List()->columnWidth(2), 173);

        // Before any Get Info a filter shows nothing.
        Child<QComboBox>(*page, "displayBox")->setCurrentIndex(2);
        // Index 2 is "Kit Files"; with no list fetched yet, even a filter that would match gives
        // zero rows.
        QCOMPARE(List()->RowCount(), 0);
        // Back to "All Files" so Get Info's result is seen unfiltered.
        Child<QComboBox>(*page, "displayBox")->setCurrentIndex(0);

        Child(*page, "getInfoButton")->click();
        QCOMPARE(Column(List(), 1), (QStringList{"Kit001.kit", "Kit002.kit", "Ptn001.ptn"}));
        // Sizes under 1024 read as bytes; the 1024-byte pattern file reads "1.00 K".
        QCOMPARE(Column(List(), 2), (QStringList{"300 bytes", "20 bytes", "1.00 K"}));

        // The filter works on the list fetched last; the Index keeps the module's position.
        Child<QComboBox>(*page, "displayBox")->setCurrentIndex(1);
        // Under "Pattern Files" only Ptn001.ptn remains, yet its Index is "3", its place in the
        // module's full list, not "1".
        QCOMPARE(Column(List(), 0), QStringList{"3"});
        QCOMPARE(Column(List(), 1), QStringList{"Ptn001.ptn"});
        // The page's logic follows the combo, so the filter's index is what it keeps.
        QCOMPARE(page->Logic().DisplayIndex(), 1);
        QCOMPARE(ToQt(rig->dialogs.Messages()), QStringList{});
    }

    void failureOnTheSecondOfThreeRowsEndsTheRun() {
        // The module cancels the request for its Kit001, which the PC names Kit002.kit.
        SimFaults faults;
        // The cancel is applied only to the request whose header names Kit001, so the other two
        // files get normal answers.
        faults.cancelAtHeader = true;
        faults.onlyName = "Kit001";
        Start(faults);
        for (const char* name : {"Kit001.kit", "Kit002.kit", "Kit003.kit"})
            rig->store.write(name, Pattern(500, 4));
        Make();
        Child(*page, "getInfoButton")->click();
        // Ticking All selects every listed row, here rows 0 to 2.
        Child<QCheckBox>(*page, "allBox")->click();
        QCOMPARE(List()->SelectedRows(), (std::vector<int>{0, 1, 2}));

        Child(*page, "uploadButton")->click();

        // Row 0 finished ("Yes"), row 1 failed ("No"), and row 2 was never tried, so its state
        // stays empty.
        QCOMPARE(Column(List(), 3), (QStringList{"Yes", "No", ""}));
        // The "No" is drawn in a colour that reads on the list's plain and alternate rows.
        const QColor no = List()->topLevelItem(1)->foreground(3).color();
        QCOMPARE(no, QColor(kBackupFailedStateColour.r, kBackupFailedStateColour.g,
                            kBackupFailedStateColour.b));
        // Both row backgrounds are checked since alternate rows are drawn in a different palette
        // role; the ratio must reach 4.5 against each.
        for (const QPalette::ColorRole role : {QPalette::Base, QPalette::AlternateBase}) {
            const QColor row = List()->palette().color(role);
            const Rgb rowRgb{static_cast<std::uint8_t>(row.red()),
                             static_cast<std::uint8_t>(row.green()),
                             static_cast<std::uint8_t>(row.blue())};
            QVERIFY2(ContrastRatio(kBackupFailedStateColour, rowRgb) >= 4.5,
                     qPrintable(row.name()));
        }
        // After a failed run the bar is back at 0, All is unticked and the selection is cleared.
        QCOMPARE(page->Progress()->value(), 0);
        QVERIFY(!Child<QCheckBox>(*page, "allBox")->isChecked());
        QVERIFY(List()->SelectedRows().empty());
        // Two messages in order: the module's cancel, then the failure naming the file by its
        // PC-side name.
        QCOMPARE(ToQt(rig->dialogs.Messages()),
                 (QStringList{ToQt(msg::kRequestCanceled), "Upload file failed: Kit002.kit"}));
        // Only the file uploaded before the failure is in the Backup folder.
        QCOMPARE(test::FolderContents(rig->home.file("Backup/")),
                 std::vector<std::string>{"Kit001.kit"});
    }

    void theRunsRowChangesArriveWhileItRuns() {
        Start();
        for (const char* name : {"Kit001.kit", "Kit002.kit"})
            rig->store.write(name, Pattern(300, 4));
        Make();
        Child(*page, "getInfoButton")->click();
        List()->selectAll();
        // Each time a file begins, the rows drawn so far are what the run has told.
        QStringList seen;
        // Fires on each progress report; done == 0 marks a file's start, when the snapshot is
        // taken: the State column joined by '|' and the bar's value.
        connect(&rig->events, &EngineEvents::progress, this, [&](qint64 done, qint64) {
            if (done == 0)
                seen << Column(List(), 3).join('|') + " " +
                            QString::number(page->Progress()->value());
        });
        Child(*page, "uploadButton")->click();
        // "| 0": both states empty and the bar at 0 as the first file starts; "Yes| 1": the first
        // row already says Yes and the bar is at 1 as the second starts.
        QCOMPARE(seen, (QStringList{"| 0", "Yes| 1"}));
        QCOMPARE(Column(List(), 3), (QStringList{"Yes", "Yes"}));
        // The bar returns to 0 once the run ends.
        QCOMPARE(page->Progress()->value(), 0);
    }

    void clickWhileAllIsTickedLeavesExactlyThatRow() {
        Start();
        for (const char* name : {"Kit001.kit", "Kit002.kit", "Kit003.kit"})
            rig->store.write(name, Pattern(10, 4));
        Make();
        page->show();
        // The window must be exposed so visualItemRect gives real geometry for the mouse click.
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        Child(*page, "getInfoButton")->click();
        Child<QCheckBox>(*page, "allBox")->click();
        QVERIFY(Child<QCheckBox>(*page, "allBox")->isChecked());

        const QRect rect = List()->visualItemRect(List()->topLevelItem(1));
        // A plain click at the centre of row 1, as a user makes it.
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, rect.center());

        // The click replaces All's selection with row 1 alone, in the view and in the logic, and
        // unticks All.
        QCOMPARE(List()->SelectedRows(), std::vector<int>{1});
        QCOMPARE(page->Logic().SelectedRows(), std::vector<int>{1});
        QVERIFY(!Child<QCheckBox>(*page, "allBox")->isChecked());
    }

    void allOnAnEmptyListIsRefused() {
        Start();
        Make();
        // All with no rows is refused: the box stays unticked and the no-item message is shown.
        Child<QCheckBox>(*page, "allBox")->click();
        QVERIFY(!Child<QCheckBox>(*page, "allBox")->isChecked());
        QCOMPARE(ToQt(rig->dialogs.Messages()), QStringList{ToQt(msg::kNoItemInListBox)});
    }

    void uploadWithTheModuleSilentLeavesTheStates() {
        Start();
        rig->store.write("Kit001.kit", Pattern(10, 4));
        Make();
        Child(*page, "getInfoButton")->click();
        List()->selectAll();
        Child(*page, "uploadButton")->click();
        QCOMPARE(Column(List(), 3), QStringList{"Yes"});
        // Clears the first run's messages so only the second run's are compared.
        rig->dialogs.Clear();

        // The same page, now with a module that does not answer.
        rig->Unplug();
        List()->selectAll();
        Child(*page, "uploadButton")->click();
        // The earlier "Yes" stays: a run that cannot connect leaves the states it found.
        QCOMPARE(Column(List(), 3), QStringList{"Yes"});
        // The only message is the connect failure; no per-file failure follows it.
        QCOMPARE(ToQt(rig->dialogs.Messages()), QStringList{ToQt(msg::kConnectFailed)});
    }

    void settingsAreShownAndSaved() {
        Start();
        const std::string chosen = rig->home.file("Elsewhere/");
        std::filesystem::create_directories(chosen);
        // The profile is written before Make because the page reads its settings when it is built.
        rig->profile.WriteString("Backup", "SaveFolder", chosen.c_str());
        rig->profile.WriteString("Backup", "IsCustom", "0");
        // DisplayIndex 3 selects "Song Files".
        rig->profile.WriteString("Backup", "DisplayIndex", "3");
        Make();
        QCOMPARE(Child<QLineEdit>(*page, "saveFolder")->text(), QString::fromStdString(chosen));
        QCOMPARE(Child<QComboBox>(*page, "displayBox")->currentText(), QString("Song Files"));
        QVERIFY(!Child<QCheckBox>(*page, "customFolderBox")->isChecked());
        // With IsCustom at 0 the browse button is disabled.
        QVERIFY(!Child(*page, "browseButton")->isEnabled());

        // Browsing needs the custom-folder flag.
        Child<QCheckBox>(*page, "customFolderBox")->click();
        QVERIFY(Child(*page, "browseButton")->isEnabled());
        const std::string other = rig->home.file("Other");
        // The scripted folder has no trailing slash; the page stores it with "/" added, as the
        // next check expects.
        rig->dialogs.AnswerFile(other);
        Child(*page, "browseButton")->click();
        QCOMPARE(Child<QLineEdit>(*page, "saveFolder")->text(),
                 QString::fromStdString(other + "/"));

        // Index 4 is "Configure Files".
        Child<QComboBox>(*page, "displayBox")->setCurrentIndex(4);
        // What the exit writes to the "Backup" section.
        QCOMPARE(page->Logic().SaveFolder(), other + "/");
        QVERIFY(page->Logic().IsCustom());
        QCOMPARE(page->Logic().DisplayIndex(), 4);
    }
};

}  // namespace veldo::gui

// QTEST_MAIN supplies main with an application object; the moc include is needed because a
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(veldo::gui::TestBackupPageWidget)
#include "TestBackupPageWidget.moc"
