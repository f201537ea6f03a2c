#pragma once
// Runs a blocking transfer (a page's Update, Upload or Dnload, the Backup page's Get Info or
// upload run) on a worker thread while a modal progress window shows what is going on and
// offers Cancel. The UI thread keeps its event loop: the window paints, messages and questions
// the logic raises on the worker come up above the progress window, and nothing else can be
// used until the run ends.
//
// The page logic is built on this object as its FileTransfer: every engine operation passes
// through here, which names the file in the progress window and, once the user has cancelled,
// refuses every further operation, so the files of a run that were not reached are never tried.

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <type_traits>
#include <vector>

#include "midi/FileTransfer.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;

namespace veldo {
class FileDumpSession;
}

namespace veldo::gui {

class EngineEvents;

class TransferRunner : public QObject, public FileTransfer {
    Q_OBJECT
public:
    // `owner`: the widget the progress window belongs to (it is centred over its window).
    TransferRunner(FileDumpSession& engine, EngineEvents& events, QWidget* owner);
    ~TransferRunner() override;
    TransferRunner(const TransferRunner&) = delete;
    TransferRunner& operator=(const TransferRunner&) = delete;

    // Runs `operation` on a worker thread and returns its result once it has ended; meanwhile
    // the UI thread runs its event loop behind the modal progress window. `files` names, in
    // order, what the run may transfer (module names for uploads, local paths for downloads),
    // so that the window can say "file i of n". A run asked for while one is running is
    // refused: the operation is not run and a default value is answered.
    template <class F>
    auto Run(const QString& title, F operation, std::vector<std::string> files = {})
        -> decltype(operation()) {
        using Result = decltype(operation());
        if constexpr (std::is_void_v<Result>) {
            RunBlocking(title, std::move(files), [&] { operation(); });
        } else {
            std::optional<Result> result;
            RunBlocking(title, std::move(files), [&] { result.emplace(operation()); });
            return result ? std::move(*result) : Result{};
        }
    }

    bool IsRunning() const { return running_; }
    // Whether the user cancelled the run now going on, or the last one.
    bool WasCancelled() const { return cancelled_; }
    // The progress window while a run is going on (shown or about to be), else null.
    QDialog* ProgressDialog() const { return dialog_; }

    // How long a run may last before the progress window shows (input is refused meanwhile),
    // so that quick exchanges do not flash a window.
    void SetShowDelay(std::chrono::milliseconds delay) { showDelay_ = delay; }

    // FileTransfer, called by the logic on the worker thread.
    bool ProbeDevice() override;
    bool GetFileNames(std::vector<std::string>& names, std::vector<std::string>& sizes) override;
    void SetReceiveFolder(const std::string& folder) override;
    bool RequestFile(const std::string& localName) override;
    bool SendFile(const std::string& path) override;

public slots:
    // The Cancel button: the engine ends the transfer going on and nothing further is tried.
    void Cancel();

signals:
    void runStarted();
    void runFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RunBlocking(const QString& title, std::vector<std::string> files,
                     std::function<void()> operation);
    // Starts an engine operation; false once the run is cancelled.
    bool Enter(const QString& activity, const std::string& file);
    void ShowActivity(const QString& activity, int fileIndex);
    void OnProgress(qint64 bytesDone, qint64 bytesTotal);
    void ShowDialogWhenFree();
    void BuildDialog(const QString& title);

    FileDumpSession& engine_;
    QPointer<QWidget> owner_;
    std::chrono::milliseconds showDelay_{250};

    std::atomic<bool> running_{false};
    std::atomic<bool> cancelled_{false};
    std::stop_source stop_;  // the run's, made before its worker starts
    // Written before the worker starts, read by it.
    std::vector<std::string> files_;
    std::size_t nextFile_ = 0;  // worker only

    QPointer<QDialog> dialog_;
    QLabel* activityLabel_ = nullptr;
    QLabel* fileLabel_ = nullptr;
    QLabel* bytesLabel_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

}  // namespace veldo::gui
