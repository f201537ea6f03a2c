/*
 * Start asks for a target path and, once one is chosen, opens a window-modal progress dialog and
 * launches a worker thread that renders the run into that file. The worker and the UI thread share
 * only atomics. permille_ carries progress in thousandths, cancel_ is set by the dialog's Cancel
 * and by the destructor, and done_ is stored last, after status_ and cancelled_. A 30 ms timer
 * calls Poll, which mirrors the progress into the dialog. Once Poll sees done_, it joins the
 * thread, closes the dialog, shows any error message, emits finished and deletes the exporter.
 */
#include "AudioExport.h"

#include <QProgressDialog>
#include <QTimer>

#include "AppContext.h"
#include "GuiSupport.h"
#include "common/FileIo.h"
#include "common/Messages.h"
#include "common/UserDialogs.h"
#include "synth/AudioRender.h"
#include "synth/DrumSynth.h"
#include "synth/SoundfontChoice.h"

namespace veldo::gui {

namespace {

constexpr int kPollIntervalMs = 30;
constexpr int kSteps = 1000;

}  // namespace

AudioExport::AudioExport(AppContext& app, QWidget* parent) : QObject(parent), app_(app) {}

AudioExport* AudioExport::Start(AppContext& app, QWidget* parent, const RunSchedule& run,
                                const std::string& suggestedName) {
    const auto path =
        ChooseSaveFileWithExtension(app.dialogs, msg::kAudioFileFilter, suggestedName);
    if (!path) return nullptr;
    // Owned by `parent` from here on, as every widget.
    auto* exporter = new AudioExport(app, parent);

    exporter->progress_ = new QProgressDialog(parent);
    QProgressDialog* progress = exporter->progress_;
    progress->setObjectName(QStringLiteral("AudioExportProgress"));
    progress->setWindowTitle(QStringLiteral("Export Audio"));
    progress->setLabelText(ToQt(msg::kProgressRendering).arg(ToQt(FileNameOf(*path))));
    progress->setRange(0, kSteps);
    progress->setMinimumDuration(0);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setWindowModality(Qt::WindowModal);
    connect(progress, &QProgressDialog::canceled, exporter,
            [exporter] { exporter->cancel_.store(true); });
    progress->show();

    const std::string soundfont = ChooseSoundfont(app.settings.soundfont);
    const std::string target = *path;
    exporter->worker_ = std::thread([exporter, run, soundfont, target] {
        bool cancelled = false;
        Status status = RenderToFile(
            run, soundfont, kDefaultSampleRate, target,
            [exporter](double done) {
                // A fraction of 0.25 becomes 250 of the dialog's 1000 steps; the callback answers
                // false once cancel_ has been set.
                exporter->permille_.store(static_cast<int>(done * kSteps));
                return !exporter->cancel_.load();
            },
            &cancelled);
        exporter->status_ = std::move(status);
        exporter->cancelled_ = cancelled;
        // Stored last, so when Poll reads done_ as true it also sees status_ and cancelled_ as the
        // worker wrote them.
        exporter->done_.store(true);
    });

    exporter->timer_ = new QTimer(exporter);
    exporter->timer_->setInterval(kPollIntervalMs);
    connect(exporter->timer_, &QTimer::timeout, exporter, &AudioExport::Poll);
    exporter->timer_->start();
    return exporter;
}

AudioExport::~AudioExport() {
    cancel_.store(true);
    if (worker_.joinable()) worker_.join();
}

void AudioExport::Poll() {
    progress_->setValue(permille_.load());
    if (!done_.load()) return;
    timer_->stop();
    // done_ is the worker's last step, so this join waits at most for the thread to return.
    worker_.join();
    progress_->close();
    progress_->deleteLater();
    if (!status_ && !status_.message().empty())
        app_.dialogs.ShowMessage(status_.message(), MessageKind::Error);
    emit finished(status_.ok() && !cancelled_);
    deleteLater();
}

}  // namespace veldo::gui
