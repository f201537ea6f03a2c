#pragma once
// "Export Audio...": a run rendered through the built-in drum synth into a sound file, behind a
// modal progress dialog with Cancel. The rendering runs on a thread of its own that never waits
// for the window; the window looks at its progress on a timer and closes the dialog when it is
// done. Errors are shown through the user-dialog seam; a cancelled export writes nothing.

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "common/Status.h"
#include "player/Schedule.h"

class QProgressDialog;
class QTimer;
class QWidget;

namespace veldo::gui {

struct AppContext;

class AudioExport : public QObject {
    Q_OBJECT
public:
    // Asks for the file (suggesting `suggestedName`) and starts rendering `run` with the
    // Soundfont setting; nothing happens when the user cancels the file dialog. The export
    // belongs to `parent` and deletes itself when it ends.
    static AudioExport* Start(AppContext& app, QWidget* parent, const RunSchedule& run,
                              const std::string& suggestedName);
    // Cancels a rendering still running and waits for its thread (which never waits for us).
    ~AudioExport() override;

    QProgressDialog* Progress() const { return progress_; }

signals:
    // The rendering ended: written, refused (after its message) or cancelled.
    void finished(bool written);

private:
    AudioExport(AppContext& app, QWidget* parent);
    void Poll();

    AppContext& app_;
    QProgressDialog* progress_ = nullptr;
    QTimer* timer_ = nullptr;
    std::thread worker_;
    std::atomic<int> permille_{0};
    std::atomic<bool> cancel_{false};
    std::atomic<bool> done_{false};
    Status status_ = Status::Ok();  // the worker's, read once done_
    bool cancelled_ = false;
};

}  // namespace veldo::gui
