// The runner that keeps the window alive during transfers: the UI thread goes on handling
// events while the engine works on the worker, Cancel ends the transfer with no partial file
// and nothing further is tried, messages from the worker come up above the progress window,
// and nothing else takes input meanwhile.

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <future>

#include "LinkedModuleRig.h"
#include "QtUserDialogs.h"
#include "TransferRunner.h"

namespace veldo::gui {
namespace {

using test::LinkedModuleRig;
using test::Pattern;

QAbstractButton* CancelButton(QDialog* dialog) {
    auto* box = dialog ? dialog->findChild<QDialogButtonBox*>() : nullptr;
    return box ? box->button(QDialogButtonBox::Cancel) : nullptr;
}

}  // namespace

class TestTransferRunner : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<LinkedModuleRig> rig;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<TransferRunner> runner;

    void Start(SimFaults faults = {}, SimTiming timing = {}) {
        rig = std::make_unique<LinkedModuleRig>();
        rig->Start(std::move(faults), timing);
        QVERIFY(rig->app);
        window = std::make_unique<QWidget>();
        runner = std::make_unique<TransferRunner>(*rig->engine, rig->events, window.get());
        runner->SetShowDelay(std::chrono::milliseconds(0));
        rig->engine->SetReceiveFolder(rig->KitFolder());
    }

private slots:
    void cleanup() {
        runner.reset();
        window.reset();
        rig.reset();
    }

    // The module falls silent in the middle of the first file: only a Cancel handled on the UI
    // thread while the worker waits in the engine can end that transfer.
    void cancelEndsTheTransferLeavesNoFileAndTriesNothingMore() {
        SimFaults faults;
        faults.vanishAfterPacket = 2;
        SimTiming timing;
        timing.answerDelay = std::chrono::milliseconds(5);
        Start(faults, timing);
        const std::vector<std::string> names = {"Kit001.kit", "Kit002.kit", "Kit003.kit"};
        for (const auto& name : names) rig->store.write(name, Pattern(2000, 1));

        bool modalWhileRunning = false;
        QString fileShown;
        connect(&rig->events, &EngineEvents::progress, this, [&](qint64 done, qint64) {
            if (done == 0 || runner->WasCancelled()) return;
            modalWhileRunning = runner->IsRunning() &&
                                QApplication::activeModalWidget() == runner->ProgressDialog();
            fileShown = runner->ProgressDialog()->findChild<QLabel*>("file")->text();
            CancelButton(runner->ProgressDialog())->click();
        });

        std::vector<bool> results;
        runner->Run(
            QStringLiteral("Upload"),
            [&] {
                for (const auto& name : names) results.push_back(runner->RequestFile(name));
            },
            names);

        QVERIFY(runner->WasCancelled());
        QVERIFY(modalWhileRunning);
        QCOMPARE(fileShown, QString("File 1 of 3"));
        QCOMPARE(results, (std::vector<bool>{false, false, false}));
        QCOMPARE(test::FolderContents(rig->KitFolder()), std::vector<std::string>{});
        // Cancelled without a word of the engine's own (no time-out, no refusal).
        QCOMPARE(rig->dialogs.Messages(), std::vector<std::string>{});
        QVERIFY(rig->Settle());
        const auto transfers = rig->module->Transfers();
        QCOMPARE(transfers.size(), std::size_t{1});
        QCOMPARE(transfers.front().wireName, std::string("Kit000"));
        QVERIFY(runner->ProgressDialog() == nullptr);
        QVERIFY(!runner->IsRunning());
    }

    void aSlowRunShowsEachFileAndItsBytes() {
        SimTiming timing;
        timing.answerDelay = std::chrono::milliseconds(2);
        Start({}, timing);
        const std::vector<std::string> names = {"Kit001.kit", "Kit002.kit"};
        for (const auto& name : names) rig->store.write(name, Pattern(600, 2));

        QStringList shown;
        connect(&rig->events, &EngineEvents::progress, this, [&](qint64 done, qint64) {
            if (done != 600) return;
            QDialog* dialog = runner->ProgressDialog();
            shown << dialog->findChild<QLabel*>("activity")->text() + " / " +
                         dialog->findChild<QLabel*>("file")->text() + " / " +
                         dialog->findChild<QLabel*>("bytes")->text();
        });
        const bool ok = runner->Run(
            QStringLiteral("Upload"),
            [&] { return runner->RequestFile(names[0]) && runner->RequestFile(names[1]); }, names);

        QVERIFY(ok);
        QVERIFY(!runner->WasCancelled());
        QCOMPARE(shown, (QStringList{"Receiving Kit001.kit / File 1 of 2 / 600 of 600 bytes",
                                     "Receiving Kit002.kit / File 2 of 2 / 600 of 600 bytes"}));
        QCOMPARE(test::FolderContents(rig->KitFolder()), names);
    }

    // A question the logic asks on the worker comes up above the progress window (its owner)
    // and is answered there; the run then goes on.
    void aQuestionFromTheWorkerShowsAboveTheProgressWindow() {
        Start();
        QtUserDialogs realDialogs(window.get());
        std::promise<void> windowShown;
        bool promised = false;
        bool boxAboveProgress = false;
        int boxes = 0;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            QDialog* progress = runner->ProgressDialog();
            if (!promised && progress && progress->isVisible()) {
                promised = true;
                windowShown.set_value();
            }
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++boxes;
                boxAboveProgress = box->parentWidget() == runner->ProgressDialog() &&
                                   runner->ProgressDialog()->isVisible();
                box->button(QMessageBox::Yes)->click();
            }
        });
        poll.start(5);

        const bool answer = runner->Run(QStringLiteral("Dnload"), [&] {
            windowShown.get_future().wait();
            return realDialogs.AskYesNo("Continue?", "Warning");
        });

        QVERIFY(answer);
        QCOMPARE(boxes, 1);
        QVERIFY(boxAboveProgress);
        QVERIFY(runner->ProgressDialog() == nullptr);  // gone with the run
    }

    // Until the progress window shows, clicks elsewhere are refused; they do not wait to be
    // delivered after the run either.
    void nothingElseTakesInputWhileARunGoesOn() {
        Start();
        runner->SetShowDelay(std::chrono::hours(1));
        QPushButton other("Other", window.get());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        int clicks = 0;
        connect(&other, &QPushButton::clicked, this, [&] { ++clicks; });

        std::promise<void> clicked;
        QTimer::singleShot(0, this, [&] {
            QTest::mouseClick(&other, Qt::LeftButton);
            QTest::keyClick(&other, Qt::Key_Space);
            clicked.set_value();
        });
        const int inner = runner->Run(QStringLiteral("Update"), [&] {
            clicked.get_future().wait();
            return 7;
        });
        QCoreApplication::processEvents();

        QCOMPARE(inner, 7);
        QCOMPARE(clicks, 0);
        QTest::mouseClick(&other, Qt::LeftButton);
        QCOMPARE(clicks, 1);
    }

    void aSecondRunIsRefusedWhileOneGoesOn() {
        Start();
        bool innerRan = false;
        int innerResult = -1;
        std::promise<void> tried;
        QTimer::singleShot(0, this, [&] {
            innerResult = runner->Run(QStringLiteral("Update"), [&] {
                innerRan = true;
                return 5;
            });
            tried.set_value();
        });
        runner->Run(QStringLiteral("Update"), [&] { tried.get_future().wait(); });
        QVERIFY(!innerRan);
        QCOMPARE(innerResult, 0);
    }

    // Quitting the application ends every event loop at once; a run waiting for an answer on
    // the UI thread still gets it (the message closes unanswered) and ends instead of hanging.
    // Last, because it leaves the application quitting until its main loop runs once.
    void quittingDuringARunDoesNotHang() {
        Start();
        QtUserDialogs realDialogs(window.get());
        std::promise<void> quitting;
        QTimer::singleShot(0, this, [&] {
            QCoreApplication::exit(0);
            quitting.set_value();
        });
        const bool answer = runner->Run(QStringLiteral("Dnload"), [&] {
            quitting.get_future().wait();
            return realDialogs.AskYesNo("Continue?", "Warning");
        });
        QVERIFY(!answer);
        QVERIFY(runner->WasCancelled());
        QVERIFY(!runner->IsRunning());
    }
};

}  // namespace veldo::gui

QTEST_MAIN(veldo::gui::TestTransferRunner)
#include "TestTransferRunner.moc"
