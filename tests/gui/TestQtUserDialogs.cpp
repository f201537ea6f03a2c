// The real dialogs' queue of messages: a thread that raises one goes on at once (and can be
// joined by the UI thread before anything is shown), the boxes come one after another in the
// order raised, as plain text, and a box whose window goes goes with it.

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <thread>

#include "QtUserDialogs.h"

namespace veldo::gui {

class TestQtUserDialogs : public QObject {
    Q_OBJECT

private slots:
    void queuedMessagesHoldNobodyAndComeOneAfterAnother();
    void aQueuedBoxGoesWithItsWindowAndTheQueueGoesOn();
};

namespace {

QList<QMessageBox*> VisibleBoxes() {
    QList<QMessageBox*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) boxes << box;
    return boxes;
}

}  // namespace

void TestQtUserDialogs::queuedMessagesHoldNobodyAndComeOneAfterAnother() {
    QWidget window;
    window.show();
    QtUserDialogs dialogs(&window);

    // Raised on another thread, which ends (and is joined here) before the UI thread has
    // handled a single event: nothing it did waited for the UI thread.
    std::thread engine([&] {
        dialogs.QueueMessage("Packet error <b>5</b> times", MessageKind::Warning);
        dialogs.QueueMessage("Download end with time over", MessageKind::Plain);
    });
    engine.join();
    QVERIFY(VisibleBoxes().isEmpty());

    QTRY_VERIFY(dialogs.QueuedBox() && dialogs.QueuedBox()->isVisible());
    QPointer<QMessageBox> first = dialogs.QueuedBox();
    QCOMPARE(first->text(), QStringLiteral("Packet error <b>5</b> times"));
    QCOMPARE(first->textFormat(), Qt::PlainText);
    QCOMPARE(first->windowTitle(), QStringLiteral("Warning"));
    QCOMPARE(first->parentWidget(), &window);
    QVERIFY(first->isModal());
    // The second waits for the first: one box at a time.
    QTest::qWait(50);
    QCOMPARE(VisibleBoxes().size(), 1);

    first->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(dialogs.QueuedBox() && dialogs.QueuedBox() != first.data());
    QCOMPARE(dialogs.QueuedBox()->text(), QStringLiteral("Download end with time over"));
    QCOMPARE(VisibleBoxes().size(), 1);
    dialogs.QueuedBox()->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(!dialogs.QueuedBox());
    QTRY_VERIFY(VisibleBoxes().isEmpty());
}

void TestQtUserDialogs::aQueuedBoxGoesWithItsWindowAndTheQueueGoesOn() {
    auto window = std::make_unique<QWidget>();
    window->show();
    QtUserDialogs dialogs(window.get());
    dialogs.QueueMessage("first", MessageKind::Warning);
    QTRY_VERIFY(dialogs.QueuedBox());
    QPointer<QMessageBox> box = dialogs.QueuedBox();
    window.reset();
    QVERIFY(!box);

    // Later messages still come up (owned by whatever window is active, or none).
    dialogs.QueueMessage("second", MessageKind::Info);
    QTRY_VERIFY(dialogs.QueuedBox());
    QCOMPARE(dialogs.QueuedBox()->text(), QStringLiteral("second"));
    QCOMPARE(dialogs.QueuedBox()->windowTitle(), QStringLiteral("Info"));
    dialogs.QueuedBox()->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(!dialogs.QueuedBox());
}

}  // namespace veldo::gui

QTEST_MAIN(veldo::gui::TestQtUserDialogs)
#include "TestQtUserDialogs.moc"
