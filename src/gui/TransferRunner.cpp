#include "TransferRunner.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <thread>

#include "EngineEvents.h"
#include "GuiSupport.h"
#include "common/FileIo.h"
#include "common/Messages.h"
#include "midi/FileDumpSession.h"

namespace veldo::gui {

namespace {

// How often the progress window looks again whether another modal window (a message the run
// raised before the window showed) is still up.
constexpr int kShowRetryMs = 50;

bool IsUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        default:
            return false;
    }
}

}  // namespace

TransferRunner::TransferRunner(FileDumpSession& engine, EngineEvents& events, QWidget* owner)
    : engine_(engine), owner_(owner) {
    connect(&events, &EngineEvents::progress, this, &TransferRunner::OnProgress);
}

TransferRunner::~TransferRunner() = default;

void TransferRunner::RunBlocking(const QString& title, std::vector<std::string> files,
                                 std::function<void()> operation) {
    if (running_) return;
    files_ = std::move(files);
    nextFile_ = 0;
    cancelled_ = false;
    // Cancel stops this run's token: the engine's operation going on, and any the run still
    // starts, end as cancelled.
    stop_ = std::stop_source();
    engine_.SetRunToken(stop_.get_token());
    running_ = true;
    BuildDialog(title);
    qApp->installEventFilter(this);
    emit runStarted();

    QTimer showTimer;
    showTimer.setSingleShot(true);
    connect(&showTimer, &QTimer::timeout, this, [this, &showTimer] {
        // A message the run raised before the window showed stays on top until answered.
        QWidget* modal = QApplication::activeModalWidget();
        if (!dialog_) return;
        if (modal && modal != dialog_) {
            showTimer.start(kShowRetryMs);
            return;
        }
        dialog_->show();
        dialog_->activateWindow();
    });
    showTimer.start(static_cast<int>(showDelay_.count()));

    QEventLoop loop;
    std::exception_ptr failure;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        try {
            operation();
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        // The loop ends once the UI thread has handled everything the run posted before.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    if (!done) {
        // The application is quitting, which ends every event loop early. The worker may be
        // waiting for the UI thread (a message), so events go on being handled until it ends.
        Cancel();
        while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    worker.join();

    showTimer.stop();
    engine_.SetRunToken({});
    qApp->removeEventFilter(this);
    delete dialog_.data();
    running_ = false;
    emit runFinished();
    if (failure) std::rethrow_exception(failure);
}

void TransferRunner::BuildDialog(const QString& title) {
    dialog_ = new QDialog(owner_, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialog_->setObjectName("transferProgress");
    dialog_->setWindowTitle(title);
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->setMinimumWidth(dialog_->fontMetrics().averageCharWidth() * 52);

    activityLabel_ = new QLabel(dialog_);
    activityLabel_->setObjectName("activity");
    QFont bold = activityLabel_->font();
    bold.setBold(true);
    activityLabel_->setFont(bold);
    fileLabel_ = new QLabel(dialog_);
    fileLabel_->setObjectName("file");
    bar_ = new QProgressBar(dialog_);
    bar_->setRange(0, 0);  // busy until the first file reports its size
    bar_->setTextVisible(false);
    bytesLabel_ = new QLabel(dialog_);
    bytesLabel_->setObjectName("bytes");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, dialog_);
    cancelButton_ = buttons->button(QDialogButtonBox::Cancel);
    cancelButton_->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::rejected, this, &TransferRunner::Cancel);

    auto* layout = new QVBoxLayout(dialog_);
    layout->addWidget(activityLabel_);
    layout->addWidget(fileLabel_);
    layout->addWidget(bar_);
    layout->addWidget(bytesLabel_);
    layout->addSpacing(layout->spacing());
    layout->addWidget(buttons);
}

bool TransferRunner::eventFilter(QObject* watched, QEvent* event) {
    if (dialog_ && watched == dialog_.data()) {
        // Escape and the window's close box mean Cancel; the window goes when the run ends.
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            Cancel();
            return true;
        }
        if (event->type() == QEvent::Close && running_) {
            Cancel();
            event->ignore();
            return true;
        }
        return false;
    }
    // Until the progress window shows, nothing else takes input either (once it shows, or
    // while a message is up, modality does that).
    if (!running_ || (dialog_ && dialog_->isVisible()) || QApplication::activeModalWidget())
        return false;
    if (IsUserInput(event->type())) return true;
    if (event->type() == QEvent::Close && event->spontaneous()) {
        event->ignore();
        return true;
    }
    return false;
}

void TransferRunner::Cancel() {
    if (!running_ || cancelled_) return;
    cancelled_ = true;
    stop_.request_stop();
    if (activityLabel_ && dialog_) {
        activityLabel_->setText(ToQt(msg::kProgressCancelling));
        cancelButton_->setEnabled(false);
    }
}

bool TransferRunner::Enter(const QString& activity, const std::string& file) {
    if (cancelled_) return false;
    int index = -1;
    if (!file.empty()) {
        for (std::size_t i = nextFile_; i < files_.size(); ++i) {
            if (files_[i] != file) continue;
            index = static_cast<int>(i);
            nextFile_ = i + 1;
            break;
        }
    }
    QMetaObject::invokeMethod(
        this, [this, activity, index] { ShowActivity(activity, index); }, Qt::QueuedConnection);
    return true;
}

void TransferRunner::ShowActivity(const QString& activity, int fileIndex) {
    if (!dialog_ || cancelled_) return;
    activityLabel_->setText(activity);
    if (fileIndex >= 0)
        fileLabel_->setText(ToQt(msg::kProgressFileOf)
                                .arg(fileIndex + 1)
                                .arg(static_cast<qulonglong>(files_.size())));
    bar_->setRange(0, 0);
    bytesLabel_->clear();
}

void TransferRunner::OnProgress(qint64 bytesDone, qint64 bytesTotal) {
    if (!running_ || !dialog_) return;
    // In thousandths, so that any file size fits the bar's int range.
    bar_->setRange(0, 1000);
    bar_->setValue(bytesTotal > 0 ? static_cast<int>(std::min<qint64>(bytesDone, bytesTotal) *
                                                     1000 / bytesTotal)
                                  : 1000);
    const QLocale locale;
    bytesLabel_->setText(
        ToQt(msg::kProgressBytesOf).arg(locale.toString(bytesDone), locale.toString(bytesTotal)));
}

bool TransferRunner::ProbeDevice() {
    if (!Enter(ToQt(msg::kProgressConnecting), {})) return false;
    return engine_.ProbeDevice();
}

bool TransferRunner::GetFileNames(std::vector<std::string>& names,
                                  std::vector<std::string>& sizes) {
    names.clear();
    sizes.clear();
    if (!Enter(ToQt(msg::kProgressListing), {})) return false;
    return engine_.GetFileNames(names, sizes);
}

void TransferRunner::SetReceiveFolder(const std::string& folder) {
    engine_.SetReceiveFolder(folder);
}

bool TransferRunner::RequestFile(const std::string& localName) {
    if (!Enter(ToQt(msg::kProgressReceiving).arg(QString::fromStdString(localName)), localName))
        return false;
    return engine_.RequestFile(localName);
}

bool TransferRunner::SendFile(const std::string& path) {
    if (!Enter(ToQt(msg::kProgressSending).arg(QString::fromStdString(FileNameOf(path))), path))
        return false;
    return engine_.SendFile(path);
}

}  // namespace veldo::gui
