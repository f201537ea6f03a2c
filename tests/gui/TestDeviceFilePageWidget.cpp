// The device file page widget on the real engine and the simulated module: what the buttons do
// to the lists, the files and the module, and what the page draws.

#include <QAbstractButton>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

#include "DeviceFilePageWidget.h"
#include "FileListView.h"
#include "LinkedModuleRig.h"
#include "WidgetDriving.h"
#include "common/Messages.h"
#include "pages/DeviceFilePageProfile.h"

namespace veldo::gui {
namespace {

using namespace veldo::test;

using test::LinkedModuleRig;
using test::Pattern;
using Rows = std::vector<QStringList>;

// Copies every cell of every row so whole tables can be compared at once, one QStringList per row.
Rows RowsOf(const FileListView* list) {
    Rows rows;
    for (int r = 0; r < list->RowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c) cells << list->Cell(r, c);
        rows.push_back(cells);
    }
    return rows;
}

// The header texts in column order.
QStringList Titles(const FileListView* list) {
    QStringList titles;
    for (int c = 0; c < list->columnCount(); ++c) titles << list->headerItem()->text(c);
    return titles;
}

}  // namespace

// init builds a fresh rig for each test; each test then calls Make with the file kind its page
// shows.
class TestDeviceFilePageWidget : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<LinkedModuleRig> rig;
    std::unique_ptr<DeviceFilePageWidget> page;

    // Calling Make again builds a new page from the same rig and profile, and the old page is
    // destroyed once the new one has replaced it.
    void Make(FileKindId kind) {
        page = std::make_unique<DeviceFilePageWidget>(ProfileFor(kind), *rig->app);
        page->Runner().SetShowDelay(std::chrono::milliseconds(0));
    }
    // A local file added to the page through Add.
    std::string AddLocal(const std::string& folder, const std::string& name,
                         std::size_t size = 10) {
        // Writes the file under the test home, scripts the file dialog's answer with its path and
        // presses Add, which takes that answer; the full path is returned.
        std::filesystem::create_directories(rig->home.file(folder));
        const std::string path = rig->home.write(folder + "/" + name, Pattern(size, 3));
        rig->dialogs.AnswerFile(path);
        Press(*page, "addButton");
        return path;
    }
    bool StoreHas(const std::string& name) {
        // Settle lets pending module work finish before the store is looked at.
        rig->Settle();
        return std::filesystem::exists(rig->store.file(name));
    }

private slots:
    void init() {
        rig = std::make_unique<LinkedModuleRig>();
        rig->Start();
        QVERIFY(rig->app);
    }
    void cleanup() {
        page.reset();
        rig.reset();
    }

    void buttonsCarryTheSystemsTexts() {
        Make(FileKindId::Kit);
        // The six tool buttons are checked by tooltip and must each carry an icon.
        const std::pair<const char*, const char*> tips[] = {
            {"clearButton", "Clear"}, {"folderButton", "Folder"}, {"addButton", "Add"},
            {"editButton", "Edit"},   {"deleteButton", "Delete"}, {"updateButton", "Update"}};
        for (const auto& [name, tip] : tips) {
            auto* button = page->findChild<QAbstractButton*>(name);
            QVERIFY2(button, name);
            QCOMPARE(button->toolTip(), QString(tip));
            QVERIFY(!button->icon().isNull());
        }
        // Upload and Dnload are checked by text instead.
        QCOMPARE(page->findChild<QAbstractButton*>("uploadButton")->text(), QString("Upload"));
        QCOMPARE(page->findChild<QAbstractButton*>("dnloadButton")->text(), QString("Dnload"));
        QCOMPARE(Titles(page->LocalList()), (QStringList{"No", "File Name", "File Size"}));
        QCOMPARE(page->LocalList()->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(page->DeviceList()->selectionMode(), QAbstractItemView::ExtendedSelection);
    }

    void updateListsTheModulesFilesOfThePagesKind() {
        rig->store.write("Kit001.kit", Pattern(300, 1));
        // A pattern file sits in the store too; the Kit page lists only kit files.
        rig->store.write("Ptn001.ptn", Pattern(20, 2));
        rig->store.write("Kit002.kit", Pattern(1024, 3));
        Make(FileKindId::Kit);
        // Nothing is listed from the module until Update.
        QCOMPARE(page->DeviceList()->RowCount(), 0);

        Press(*page, "updateButton");

        // "No" counts from 1 in list order, and 1024 bytes reads "1.00 K".
        QCOMPARE(RowsOf(page->DeviceList()),
                 (Rows{{"1", "Kit001.kit", "300 bytes"}, {"2", "Kit002.kit", "1.00 K"}}));
        QCOMPARE(Titles(page->DeviceList()), (QStringList{"No", "File Name", "File Size"}));
        QCOMPARE(page->DeviceList()->columnWidth(0), 50);
        QCOMPARE(page->DeviceList()->columnWidth(1), 150);
        QCOMPARE(ToQt(rig->dialogs.Messages()), QStringList{});
        // After Press returns the runner has finished.
        QVERIFY(!page->Runner().IsRunning());
    }

    void updateWithTheModuleSilentKeepsTheList() {
        // The rig from init is dropped first, so the silent one never coexists with it.
        rig.reset();
        rig = std::make_unique<LinkedModuleRig>();
        SimFaults silent;
        silent.silent = true;
        rig->Start(silent);
        QVERIFY(rig->app);
        Make(FileKindId::Song);
        Press(*page, "updateButton");
        QCOMPARE(page->DeviceList()->RowCount(), 0);
        // Two messages in order: the connect failure, then the file-info failure.
        QCOMPARE(ToQt(rig->dialogs.Messages()),
                 (QStringList{QString::fromUtf8(msg::kConnectFailed.data()),
                              QString::fromUtf8(msg::kGetFileInfoFailed.data())}));
    }

    void configurationPageShowsTheRemarkColumn() {
        rig->store.write("Config001.map", Pattern(40, 1));
        rig->store.write("Config002.map", Pattern(40, 2));
        Make(FileKindId::Configuration);
        Press(*page, "updateButton");
        QCOMPARE(Titles(page->DeviceList()),
                 (QStringList{"No", "File Name", "File Size", "Remark"}));
        // With the Remark column the name and size columns narrow to 110 and 76.
        QCOMPARE(page->DeviceList()->columnWidth(1), 110);
        QCOMPARE(page->DeviceList()->columnWidth(2), 76);
        // Config001.map is remarked "default" and Config002.map "user".
        QCOMPARE(RowsOf(page->DeviceList()), (Rows{{"1", "Config001.map", "40 bytes", "default"},
                                                   {"2", "Config002.map", "40 bytes", "user"}}));
    }

    void uploadWritesTheSelectedFileAndListsIt() {
        const Bytes kit = Pattern(1024, 9);
        rig->store.write("Kit001.kit", Pattern(300, 1));
        rig->store.write("Kit002.kit", kit);
        Make(FileKindId::Kit);
        Press(*page, "updateButton");
        // Row 1 is Kit002.kit, the only file uploaded.
        page->DeviceList()->SelectOnly(1);

        Press(*page, "uploadButton");

        const std::string target = rig->KitFolder() + "Kit002.kit";
        QCOMPARE(test::ReadBytes(target), kit);
        // The unselected Kit001.kit is not written to the kit folder.
        QCOMPARE(test::FolderContents(rig->KitFolder()), std::vector<std::string>{"Kit002.kit"});
        QCOMPARE(RowsOf(page->LocalList()), (Rows{{"1", "Kit002.kit", "1.00 K"}}));
        // The new local row is left selected.
        QCOMPARE(page->LocalList()->SelectedRows(), std::vector<int>{0});
        QCOMPARE(ToQt(rig->dialogs.Messages()), QStringList{});
        // No question comes, as no file of that name was there.
        QCOMPARE(ToQt(rig->dialogs.Questions()), QStringList{});
    }

    void uploadOverAnExistingFile_data() {
        QTest::addColumn<bool>("coverOriginal");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("overwritten");
        // Columns: IsCoverOrg, the scripted answer, whether the question is expected and whether
        // the old file is replaced.
        QTest::newRow("IsCoverOrg 1 overwrites without asking") << true << false << false << true;
        QTest::newRow("IsCoverOrg 0, Yes overwrites") << false << true << true << true;
        QTest::newRow("IsCoverOrg 0, No skips only that file") << false << false << true << false;
    }
    void uploadOverAnExistingFile() {
        QFETCH(bool, coverOriginal);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(bool, overwritten);
        const Bytes fresh = Pattern(200, 5);
        const Bytes old = Pattern(50, 6);
        rig->store.write("Kit001.kit", fresh);
        rig->store.write("Kit002.kit", Pattern(70, 7));
        rig->home.write("Upload/Kit/Kit001.kit", old);
        // Set before the page is made and the upload runs.
        rig->settings.isCoverOrg = coverOriginal;
        // Scripted only where the question comes: one that comes unasked-for fails the test.
        if (asked) rig->dialogs.AnswerYesNo(answer);
        Make(FileKindId::Kit);
        Press(*page, "updateButton");
        page->DeviceList()->selectAll();

        Press(*page, "uploadButton");

        const std::string existing = rig->KitFolder() + "Kit001.kit";
        QCOMPARE(test::ReadBytes(existing), overwritten ? fresh : old);
        // The other selected file comes whatever the answer was.
        QCOMPARE(test::ReadBytes(rig->KitFolder() + "Kit002.kit"), Pattern(70, 7));
        // The question is the fixed head, the existing file's full path and the fixed tail.
        const QString question = QString::fromUtf8(msg::kFileExistsQuestion.data()) +
                                 QString::fromStdString(existing) +
                                 QString::fromUtf8(msg::kFileExistsQuestionTail.data());
        QCOMPARE(ToQt(rig->dialogs.Questions()), asked ? QStringList{question} : QStringList{});
        QStringList listed;
        for (const auto& row : RowsOf(page->LocalList())) listed << row[1];
        // A skipped file is not added to the local list; the other file is.
        QCOMPARE(listed, overwritten ? (QStringList{"Kit001.kit", "Kit002.kit"})
                                     : QStringList{"Kit002.kit"});
    }

    void dnload_data() {
        QTest::addColumn<QStringList>("files");  // folder/name, in list order
        QTest::addColumn<bool>("sameNameAnswer");
        QTest::addColumn<QStringList>("stored");  // what the module has afterwards
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("questions");
        // The name-rule text is taken with its explicit size, so it does not rely on a terminating
        // null.
        const QString nameRule = QString::fromUtf8(
            ProfileFor(FileKindId::Kit).nameRuleMessage.data(),
            static_cast<qsizetype>(ProfileFor(FileKindId::Kit).nameRuleMessage.size()));
        // Kit051 passes every rule and is stored.
        QTest::newRow("a file the module takes") << QStringList{"a/Kit051.kit"} << true
                                                 << QStringList{"Kit051.kit"} << QStringList{} << 0;
        // Kit050 is protected, so the run stops before Kit051 too and nothing is stored.
        QTest::newRow("protected number stops the run")
            << QStringList{"a/Kit050.kit", "a/Kit051.kit"} << true << QStringList{}
            << QStringList{"Kit file number[1,50] be protected"} << 0;
        // The lowercase "kit051.kit" breaks the kit name rule, and Kit052.kit behind it is not
        // sent either.
        QTest::newRow("name rule failing stops the run")
            << QStringList{"a/kit051.kit", "a/Kit052.kit"} << true << QStringList{}
            << QStringList{nameRule} << 0;
        // The same name from two folders asks once; No sends neither file.
        QTest::newRow("same name, No sends nothing")
            << QStringList{"a/Kit060.kit", "b/Kit060.kit"} << false << QStringList{}
            << QStringList{} << 1;
        QTest::newRow("same name, Yes sends both")
            << QStringList{"a/Kit060.kit", "b/Kit060.kit"} << true << QStringList{"Kit060.kit"}
            << QStringList{} << 1;
    }
    void dnload() {
        QFETCH(QStringList, files);
        QFETCH(bool, sameNameAnswer);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, messages);
        QFETCH(int, questions);
        Make(FileKindId::Kit);
        // Splits at the first '/': "a/Kit051.kit" gives folder "a" and name "Kit051.kit".
        for (const QString& file : files) {
            const auto slash = file.indexOf('/');
            AddLocal(file.left(slash).toStdString(), file.mid(slash + 1).toStdString());
        }
        // One Yes/No answer is queued for each question the row expects.
        for (int i = 0; i < questions; ++i) rig->dialogs.AnswerYesNo(sameNameAnswer);
        page->LocalList()->selectAll();

        Press(*page, "dnloadButton");

        QVERIFY(rig->Settle());
        QStringList onModule;
        // Only names present in the module's store directory are collected.
        for (const auto& name : test::FolderContents(rig->store.path()))
            onModule << QString::fromStdString(name);
        QCOMPARE(onModule, stored);
        QCOMPARE(ToQt(rig->dialogs.Messages()), messages);
        QCOMPARE(static_cast<int>(rig->dialogs.Questions().size()), questions);
        // Each file the module took is listed on its side and no longer selected here.
        const int sent = messages.isEmpty() && (questions == 0 || sameNameAnswer)
                             ? static_cast<int>(files.size())
                             : 0;
        QCOMPARE(page->DeviceList()->RowCount(), sent);
        QCOMPARE(static_cast<int>(page->LocalList()->SelectedRows().size()),
                 static_cast<int>(files.size()) - sent);
        // The first device row names the first file added.
        if (sent > 0) QCOMPARE(page->DeviceList()->Cell(0, 1), QFileInfo(files.front()).fileName());
    }

    void deleteSelectsTheRowAboveTheFirstSelected() {
        Make(FileKindId::Kit);
        std::vector<std::string> paths;
        for (const char* name :
             {"Kit061.kit", "Kit062.kit", "Kit063.kit", "Kit064.kit", "Kit065.kit"})
            paths.push_back(AddLocal("a", name));
        // Rows 2 and 4 (Kit063 and Kit065) are selected.
        page->LocalList()->SelectOnly(2);
        page->LocalList()->SetRowSelected(4, true);
        // Cleared so only what the delete publishes is compared.
        rig->published.clear();

        Press(*page, "deleteButton");

        QStringList names;
        for (const auto& row : RowsOf(page->LocalList())) names << row[1];
        QCOMPARE(names, (QStringList{"Kit061.kit", "Kit062.kit", "Kit064.kit"}));
        // Selection moves to row 1, the row above the first deleted one.
        QCOMPARE(page->LocalList()->SelectedRows(), std::vector<int>{1});
        QCOMPARE(page->Logic().CurrentIndex(), 1);
        // That row's path is published once and also becomes fullPathText.
        QCOMPARE(rig->published, std::vector<std::string>{paths[1]});
        QCOMPARE(rig->settings.fullPathText, paths[1]);
        // Delete removes rows from the list, not files from disk.
        QVERIFY(std::filesystem::exists(paths[2]));  // no file is deleted
    }

    void clickPublishesTheRowsPath() {
        Make(FileKindId::Kit);
        const std::string first = AddLocal("a", "Kit061.kit");
        AddLocal("a", "Kit062.kit");
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        rig->published.clear();
        const QRect rect = page->LocalList()->visualItemRect(page->LocalList()->topLevelItem(0));
        // A real click on row 0 makes it current and publishes its path.
        QTest::mouseClick(page->LocalList()->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(page->Logic().CurrentIndex(), 0);
        QVERIFY(!rig->published.empty());
        QCOMPARE(rig->published.back(), first);
    }

    void folderListsThePagesFilesOfTheChosenFolder() {
        std::filesystem::create_directories(rig->home.file("kits"));
        rig->home.write("kits/Kit070.kit", Pattern(5, 1));
        rig->home.write("kits/Kit071.kit", Pattern(5, 1));
        rig->home.write("kits/Ptn001.ptn", Pattern(5, 1));
        Make(FileKindId::Kit);
        // The folder answer ends in '/'.
        rig->dialogs.AnswerFile(rig->home.file("kits/"));
        Press(*page, "folderButton");
        // Only kit files are listed; Ptn001.ptn is left out.
        QCOMPARE(RowsOf(page->LocalList()),
                 (Rows{{"1", "Kit070.kit", "5 bytes"}, {"2", "Kit071.kit", "5 bytes"}}));
        // The last listed row is selected and its path set as fullPathText.
        QCOMPARE(page->LocalList()->SelectedRows(), std::vector<int>{1});
        QCOMPARE(rig->settings.fullPathText, rig->home.file("kits/Kit071.kit"));

        Press(*page, "clearButton");
        QCOMPARE(page->LocalList()->RowCount(), 0);
        // Clear empties the list and resets fullPathText to an empty string.
        QCOMPARE(rig->settings.fullPathText, std::string());
    }

    void editHandsTheFirstSelectedFileOver() {
        Make(FileKindId::Kit);
        AddLocal("a", "Kit061.kit");
        const std::string second = AddLocal("a", "Kit062.kit");
        // The spy records each editRequested signal; its first argument is the file path.
        QSignalSpy edits(page.get(), &DeviceFilePageWidget::editRequested);
        page->LocalList()->SelectOnly(1);
        Press(*page, "editButton");
        QCOMPARE(edits.count(), 1);
        // Edit hands over the path of the selected row.
        QCOMPARE(edits.at(0).at(0).toString(), QString::fromStdString(second));

        page->LocalList()->clearSelection();
        Press(*page, "editButton");
        // With nothing selected no signal is sent and a prompt message is shown instead.
        QCOMPARE(edits.count(), 1);
        QCOMPARE(ToQt(rig->dialogs.Messages()), QStringList{"Please select a kit to edit "});
    }

    void doubleClickOnALocalFileEditsIt() {
        Make(FileKindId::Pattern);
        AddLocal("p", "Ptn061.ptn");
        const std::string second = AddLocal("p", "Ptn062.ptn");
        // Sized so both rows are visible for the mouse clicks.
        page->resize(900, 500);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        QSignalSpy edits(page.get(), &DeviceFilePageWidget::editRequested);
        QTreeWidget* list = page->LocalList();
        const QRect row = list->visualItemRect(list->topLevelItem(1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        // A click and then a double-click on row 1 give exactly one edit request.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(edits.count(), 1);
        QCOMPARE(edits.at(0).at(0).toString(), QString::fromStdString(second));
    }

    void rememberedListComesBackOnANewPage() {
        Make(FileKindId::Pattern);
        std::vector<std::string> paths;
        for (const char* name : {"Ptn061.ptn", "Ptn062.ptn", "Ptn063.ptn"})
            paths.push_back(AddLocal("p", name));
        // At exit the list goes into the page's section (settings/WriteSettingsAtExit).
        QVERIFY(WriteRememberedFiles(rig->profile, "Pattern", page->Logic().LocalPaths()));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(rig->profile.GetString("Pattern", std::to_string(i + 1).c_str(), ""),
                     paths[static_cast<std::size_t>(i)]);

        // The new page reads the remembered list from the profile when it is built.
        Make(FileKindId::Pattern);
        QCOMPARE(page->LocalList()->RowCount(), 3);
        // The last row is selected and its path becomes fullPathText.
        QCOMPARE(page->LocalList()->SelectedRows(), std::vector<int>{2});
        QCOMPARE(rig->settings.fullPathText, paths[2]);
    }

    void theLowerHalfIsLeftToTheEditor() {
        Make(FileKindId::Song);
        page->resize(900, 700);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        auto* area = page->findChild<QWidget*>("editorArea");
        QVERIFY(area);
        // The editor area has no child widgets before an editor is set.
        QVERIFY(area->findChildren<QWidget*>().isEmpty());
        const int listsBottom =
            page->LocalList()->mapTo(page.get(), QPoint(0, page->LocalList()->height())).y();
        // The editor's area sits in a scroll area of its own below the lists.
        QVERIFY(area->mapTo(page.get(), QPoint(0, 0)).y() >= listsBottom);
        // The area takes more than a third of the page height.
        QVERIFY(area->height() > page->height() / 3);

        auto* editor = new QWidget;
        // The page takes the editor widget, which had no parent before.
        page->SetEditor(editor);
        QCOMPARE(page->Editor(), editor);
        // The editor is reparented into the editor area.
        QCOMPARE(editor->parentWidget(), area);
        // QPointer turns null when its widget is deleted, which shows the old editor was destroyed
        // when another replaced it.
        QPointer<QWidget> watch(editor);
        page->SetEditor(new QWidget);
        QVERIFY(watch.isNull());
    }
};

}  // namespace veldo::gui

// QTEST_MAIN supplies main; the moc include is needed because the Q_OBJECT test class is declared
// in this .cpp.
QTEST_MAIN(veldo::gui::TestDeviceFilePageWidget)
#include "TestDeviceFilePageWidget.moc"
