#pragma once
// The engine's notifications as Qt signals. The engine calls its observer on its own threads;
// the signals are emitted there and reach slots on the UI thread through queued connections.

#include <QObject>
#include <QString>

#include "midi/FileDumpObserver.h"

namespace veldo::gui {

class EngineEvents : public QObject, public FileDumpObserver {
    Q_OBJECT
public:
    using QObject::QObject;

    void OnUnsolicited(bool complete) override { emit unsolicited(complete); }
    // The notice comes down however the file ended; the engine has shown why it failed.
    void OnUnsolicitedFailed() override { emit unsolicited(true); }
    void OnFileReceived() override { emit fileReceived(); }
    // The module followed through its ports (ModuleFollower, on its own thread).
    void OnModuleLink() { emit moduleLinkChanged(); }
    void OnDevicesChanged() { emit devicesChanged(); }
    void OnModuleFound(bool found, const QString& in, const QString& out) {
        emit moduleFound(found, in, out);
    }
    void OnProgress(std::size_t bytesDone, std::size_t bytesTotal) override {
        emit progress(static_cast<qint64>(bytesDone), static_cast<qint64>(bytesTotal));
    }

signals:
    // false: the module has begun sending a file on its own; true: that file has ended, kept
    // or not.
    void unsolicited(bool complete);
    void fileReceived();
    void progress(qint64 bytesDone, qint64 bytesTotal);
    // The follower's status changed (ask it for the status).
    void moduleLinkChanged();
    // Ports came or went.
    void devicesChanged();
    // A search the user asked for ended: the names of the pair that answered, if one did.
    void moduleFound(bool found, const QString& in, const QString& out);
};

}  // namespace veldo::gui
