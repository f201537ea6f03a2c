// The main window on a small screen: its minimum size, the pages' lists and editors at the
// smallest size and at 1280x720, and the split between lists and editor kept from one run to
// the next. CMake runs it at QT_SCALE_FACTOR 1 and 2.

#include <QAbstractButton>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

#include "BackupPageWidget.h"
#include "DeviceFilePageWidget.h"
#include "FileListView.h"
#include "GuiTestProgram.h"
#include "PageView.h"
#include "PatternEditorWidget.h"
#include "PatternGridWidget.h"
#include "common/FileIo.h"

using namespace veldo;
using namespace veldo::gui;
using veldo::test::GuiProgram;

namespace {

constexpr QSize kSmallest(1024, 600);
constexpr QSize kLaptop(1280, 720);

DeviceFilePageWidget* DevicePage(GuiProgram& p, int index) {
    return qobject_cast<DeviceFilePageWidget*>(p.window->Page(index));
}

// The program with every page built, shown at `size`.
void ShowAt(GuiProgram& p, QSize size) {
    p.Start();
    for (int i = 0; i < kPageCount; ++i) p.window->Page(i);
    p.window->resize(size);
    p.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(p.window.get()));
}

// Whether `widget` can be seen and used: shown, with room on screen.
bool Reachable(const QWidget* widget) {
    return widget && widget->isVisible() && widget->width() > 0 && widget->height() > 0;
}

std::string ReadText(const std::string& path) {
    const auto bytes = ReadWholeFile(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

}  // namespace

class TestWindowFit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void minimumSizeFitsTheSmallestScreen();
    void listsAndEditorOfEveryPageAreReachableAtTheSmallestSize();
    void nothingIsCutOffAt1280x720();
    void thePatternGridHasOneHorizontalScrollBarAtTheSmallestSize();
    void theSplitBetweenListsAndEditorIsRemembered();
};

void TestWindowFit::minimumSizeFitsTheSmallestScreen() {
    GuiProgram p;
    ShowAt(p, kLaptop);
    // The run CMake makes at twice the scale is one.
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        QCOMPARE(p.window->devicePixelRatio(), qgetenv("QT_SCALE_FACTOR").toDouble());
    // Whichever page is shown: the stack is as large as its largest page.
    for (int page = 0; page < kPageCount; ++page) {
        p.window->SelectPage(page);
        p.window->layout()->activate();
        const QSize minimum = p.window->minimumSize().expandedTo(p.window->minimumSizeHint());
        QVERIFY2(minimum.width() <= kSmallest.width() && minimum.height() <= kSmallest.height(),
                 qPrintable(QStringLiteral("page %1: minimum %2x%3 at scale %4")
                                .arg(page)
                                .arg(minimum.width())
                                .arg(minimum.height())
                                .arg(p.window->devicePixelRatio())));
    }
    p.window->resize(kSmallest);
    QTRY_COMPARE(p.window->size(), kSmallest);
}

void TestWindowFit::listsAndEditorOfEveryPageAreReachableAtTheSmallestSize() {
    GuiProgram p;
    ShowAt(p, kSmallest);
    QTRY_COMPARE(p.window->size(), kSmallest);
    for (int index = kPatternPage; index <= kConfigurationPage; ++index) {
        p.window->SelectPage(index);
        DeviceFilePageWidget* page = DevicePage(p, index);
        QTRY_VERIFY(Reachable(page->LocalList()));
        QVERIFY2(Reachable(page->DeviceList()), kPageTitles[static_cast<std::size_t>(index)]);
        QVERIFY2(Reachable(page->EditorScroll()->viewport()),
                 kPageTitles[static_cast<std::size_t>(index)]);
        QVERIFY2(Reachable(page->Editor()), kPageTitles[static_cast<std::size_t>(index)]);
        // What does not fit scrolls into view.
        const QSize need = page->Editor()->minimumSizeHint();
        const QSize room = page->EditorScroll()->viewport()->size();
        if (need.width() > room.width())
            QTRY_VERIFY(page->EditorScroll()->horizontalScrollBar()->isVisible());
        if (need.height() > room.height())
            QTRY_VERIFY(page->EditorScroll()->verticalScrollBar()->isVisible());
    }
    p.window->SelectPage(kBackupPage);
    QTRY_VERIFY(Reachable(p.window->Page(kBackupPage)));
}

void TestWindowFit::nothingIsCutOffAt1280x720() {
    GuiProgram p;
    ShowAt(p, kLaptop);
    QTRY_COMPARE(p.window->size(), kLaptop);
    for (int index = kPatternPage; index <= kConfigurationPage; ++index) {
        p.window->SelectPage(index);
        DeviceFilePageWidget* page = DevicePage(p, index);
        QTRY_VERIFY(Reachable(page->Editor()));
        // The editor's whole width is on screen: no part of it lies past the page's edge.
        const int need = page->Editor()->minimumSizeHint().width();
        const int room = page->EditorScroll()->viewport()->width();
        QVERIFY2(need <= room, qPrintable(QStringLiteral("%1: needs %2, has %3")
                                              .arg(kPageTitles[static_cast<std::size_t>(index)])
                                              .arg(need)
                                              .arg(room)));
        QVERIFY(!page->EditorScroll()->horizontalScrollBar()->isVisible());
        QVERIFY(page->geometry().right() < p.window->centralWidget()->width());
    }
}

// The grid scrolls its beats with its own bar; the page's scroll area adds no second bar under
// it, however narrow the window (the editor's rows give way instead).
void TestWindowFit::thePatternGridHasOneHorizontalScrollBarAtTheSmallestSize() {
    GuiProgram p;
    ShowAt(p, kSmallest);
    QTRY_COMPARE(p.window->size(), kSmallest);
    p.window->SelectPage(kPatternPage);
    DeviceFilePageWidget* page = DevicePage(p, kPatternPage);
    auto* editor = qobject_cast<PatternEditorWidget*>(page->Editor());
    QVERIFY(editor);
    QTRY_VERIFY(Reachable(editor->Grid()));
    const auto shownHorizontalBars = [&] {
        int shown = 0;
        for (const QScrollBar* bar : page->EditorScroll()->findChildren<QScrollBar*>())
            if (bar->orientation() == Qt::Horizontal && bar->isVisible()) ++shown;
        return shown;
    };
    QTRY_COMPARE(shownHorizontalBars(), 1);
    QVERIFY(!page->EditorScroll()->horizontalScrollBar()->isVisible());
    QVERIFY(editor->minimumSizeHint().width() <= page->EditorScroll()->viewport()->width());
    // The play button stays in reach: on its row, or behind the row's extension button.
    QAbstractButton* play = editor->PlayButton();
    QVERIFY(Reachable(play) || Reachable(play->parentWidget()->findChild<QToolButton*>(
                                   QStringLiteral("qt_toolbar_ext_button"))));
}

void TestWindowFit::theSplitBetweenListsAndEditorIsRemembered() {
    GuiProgram p;
    ShowAt(p, kLaptop);
    QTRY_COMPARE(p.window->size(), kLaptop);
    std::array<QList<int>, 4> left;
    for (int index = kPatternPage; index <= kConfigurationPage; ++index) {
        p.window->SelectPage(index);
        QSplitter* splitter = DevicePage(p, index)->Splitter();
        QTRY_VERIFY(splitter->isVisible());
        const int total = splitter->sizes()[0] + splitter->sizes()[1];
        const int lists = 150 + 20 * index;
        splitter->setSizes({lists, total - lists});
        left[static_cast<std::size_t>(index)] = splitter->sizes();
    }
    p.dialogs.AnswerYesNo(true);  // exit
    QVERIFY(p.window->close());
    const std::string ini = ReadText(p.ini());
    QVERIFY2(ini.find("[Window]") != std::string::npos, ini.c_str());
    const std::string pattern =
        "PatternSplit=" + std::to_string(left[0][0]) + "," + std::to_string(left[0][1]);
    QVERIFY2(ini.find(pattern) != std::string::npos, ini.c_str());

    // The next run shows each page split as it was left.
    ShowAt(p, kLaptop);
    QTRY_COMPARE(p.window->size(), kLaptop);
    for (int index = kPatternPage; index <= kConfigurationPage; ++index) {
        p.window->SelectPage(index);
        QSplitter* splitter = DevicePage(p, index)->Splitter();
        QTRY_VERIFY(splitter->isVisible());
        QCOMPARE(splitter->sizes(), left[static_cast<std::size_t>(index)]);
    }
}

QTEST_MAIN(TestWindowFit)
#include "TestWindowFit.moc"
