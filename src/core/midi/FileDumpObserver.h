#pragma once
// What the transfer engine tells the window that owns it. The calls come on the engine's own
// threads (the receive thread, or the thread running a transfer); an observer that touches
// widgets hands them over to its UI thread and returns.

#include <cstddef>

namespace veldo {

class FileDumpObserver {
public:
    virtual ~FileDumpObserver() = default;

    // The module has begun sending a file on its own (false), and that file is complete
    // (true). It goes to the backup folder.
    virtual void OnUnsolicited(bool complete) { (void)complete; }
    // That file ended without being kept: the module cancelled it or fell silent, its packets
    // stayed bad, it could not be written, or the input was closed. Every start is followed by
    // exactly one of OnUnsolicited(true) and this.
    virtual void OnUnsolicitedFailed() {}
    // A requested file has arrived; called from RequestFile before it returns.
    virtual void OnFileReceived() {}
    // Bytes of the current file moved so far, after each data packet, in both directions.
    // `bytesTotal` is what the header announced.
    virtual void OnProgress(std::size_t bytesDone, std::size_t bytesTotal) {
        (void)bytesDone;
        (void)bytesTotal;
    }
};

}  // namespace veldo
