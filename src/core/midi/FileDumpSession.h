#pragma once
// The transfer engine: probes the module, lists its files, fetches files from it (upload),
// sends files to it (download), receives the files it pushes on its own and answers its
// requests for files of the four kinds.
//
// The exchange itself is FileDumpProtocol, a state machine without threads or files; the session
// drives it under one mutex and carries out what it answers outside that mutex.
//
// Threads: the MIDI system delivers input bytes on its own thread, where they are only copied
// into a preallocated ring (no lock, no allocation); one receive thread of ours assembles the SysEx
// messages and feeds them to the protocol, answering the module at once (a download's next
// packet included) and writing the file being received. The blocking operations run on the
// caller's thread: they begin in the protocol and wait on a condition variable for its end,
// handing it their deadlines and a cancel. A request from the module is served by a worker
// thread, because serving it means waiting for a download's end. Messages, observer calls, sends
// and file writes happen outside the mutex.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/AtomicFile.h"
#include "common/Bytes.h"
#include "midi/EngineLimits.h"
#include "midi/FileDumpObserver.h"
#include "midi/FileDumpProtocol.h"
#include "midi/FileTransfer.h"
#include "midi/InputRing.h"

namespace veldo {

class MidiPort;
class UserDialogs;

class FileDumpSession : public FileTransfer {
public:
    FileDumpSession(MidiPort& port, UserDialogs& dialogs, EngineLimits limits = {});
    // Closes the input and stops the engine's threads; a file still being received is dropped.
    ~FileDumpSession() override;
    FileDumpSession(const FileDumpSession&) = delete;
    FileDumpSession& operator=(const FileDumpSession&) = delete;

    // Opens input `index` (re-resolved by name when the devices changed since they were
    // listed) and starts handling what the module sends. Shows "Open midi device in failed"
    // when it cannot be opened. Returns the index used, to be stored as the selected input.
    int OpenInput(int index);
    // The same without the message (a search for the module tries ports that may be busy).
    int OpenInputQuietly(int index);
    // Stops the input; once it returns no further message is handled. Not to be called from
    // an observer or dialog callback running on the receive thread.
    void CloseInput();
    // Whether an input is open (the last OpenInput succeeded and no CloseInput followed).
    bool IsInputOpen();
    // Re-resolves the index as OpenInput does and opens that output; `indexUsed` receives the
    // index used (to be stored as the selected output). No message here: callers report.
    bool OpenOutput(int index, int* indexUsed = nullptr);

    // Who hears of unsolicited files, received files and progress (the owner window). Once it
    // returns, the previous observer is called no more. Null for none.
    void SetObserver(FileDumpObserver* observer);
    // Where files that the module pushes on its own are written.
    void SetBackupFolder(std::string folder);
    // The folders that files requested by the module are served from, one per kind; a request
    // for anything else, or for a kind whose folder is empty, is refused.
    void SetServedFolders(std::string kitFolder, std::string ptnFolder, std::string songFolder,
                          std::string mapFolder);

    // FileTransfer.
    bool ProbeDevice() override;
    // The device probe sent at most `sends` times (a search for the module tries many ports).
    bool ProbeDeviceBriefly(int sends);
    bool GetFileNames(std::vector<std::string>& names, std::vector<std::string>& sizes) override;
    void SetReceiveFolder(const std::string& folder) override;
    bool RequestFile(const std::string& localName) override;
    bool SendFile(const std::string& path) override;

    // Cancels the operation running now: it ends without a message of its own and returns
    // false. A reception or download is cancelled towards the module with CANCEL and leaves no
    // partial file. A listing just stops waiting: the module's remaining listing headers are
    // still answered as such (none becomes a file) until its "#" or the next upload or listing.
    // A cancel is for the operation running when it comes, and is forgotten when that ends.
    void RequestCancel();
    // The run a person started (the progress window's transfer, a veldoctl command): once
    // `token` is stopped (Cancel, Ctrl-C), every operation called from then on, and the one
    // running, is cancelled as by RequestCancel, however the stop and the operation's start
    // fall. An empty token for none. Operations of the worker that serves the module's own
    // requests never take it.
    void SetRunToken(std::stop_token token);

    // Handles one complete received SysEx message (0xF0 .. 0xF7). The receive thread calls it;
    // public so that tests can feed the engine directly.
    void HandleMessage(std::span<const std::uint8_t> message);

    const EngineLimits& Limits() const { return limits_; }

private:
    class OperationScope;
    using Clock = std::chrono::steady_clock;
    using Output = FileDumpProtocol::Output;
    using Ended = FileDumpProtocol::Ended;

    // Receive side.
    void CloseInputLocked();
    void StartReceiveThread();
    void StopReceiveThread();
    void ReceiveLoop();
    void QueueInput(std::span<const std::uint8_t> bytes);

    // Carries out what the protocol asked for, in its order; called without mutex_. File
    // actions run under fileMutex_ alone, and their results go back into the protocol.
    void Perform(Output out);
    // Runs one step of the protocol under mutex_.
    template <class F>
    Output Step(F step);
    bool CarryOut(const FileDumpProtocol::FileAction& action);
    void Serve(const FileDumpProtocol::ModuleRequest& request);

    // An operation: `begin` starts it in the protocol (under mutex_), then the caller waits for
    // its end, handing the protocol its deadlines and a cancel meanwhile.
    template <class Begin>
    Ended Run(Begin begin);
    Ended AwaitEnd();

    // The operations, without the lock that keeps them one at a time.
    bool Probe(int sends);
    int OpenInputReporting(int index, bool report);
    bool Send(const std::string& path);
    bool Cancelled();
    void ServeLoop();

    void SendMessage(const Bytes& message);
    void Warn(std::string_view text);
    // An operation's own message: a caller's operation waits for it to be read, as the pages'
    // loops expect; the worker serves the module and must not.
    void Report(const FileDumpProtocol::Message& message);

    MidiPort& port_;
    UserDialogs& dialogs_;
    const EngineLimits limits_;

    // Keeps the blocking operations (and the serving of module requests) one at a time.
    std::mutex operationMutex_;

    // The observer, held while it is called so that SetObserver can wait for a call to end.
    std::recursive_mutex observerMutex_;
    FileDumpObserver* observer_ = nullptr;

    // Input: the MIDI system's thread pushes raw chunks; the receive thread takes them.
    std::mutex portMutex_;  // OpenInput/CloseInput one at a time
    bool inputOpen_ = false;
    std::thread receiveThread_;
    InputRing input_;
    std::atomic<bool> stopReceive_{false};

    // The file being received, written by whichever thread carries out the protocol's file
    // actions (nearly always the receive thread); never under mutex_, which the UI thread takes.
    // Taken before mutex_ where both are held.
    std::mutex fileMutex_;
    AtomicFile receiveFile_;
    Bytes gathered_;  // received, not yet written
    std::uint32_t fileReception_ = 0;

    // Everything below is shared between the receive thread, the worker and the caller.
    std::mutex mutex_;
    std::condition_variable changed_;  // an operation's end, a cancel
    FileDumpProtocol protocol_;
    // The end of the operation going on, published once what it sent has gone out and what it
    // raised has been queued, so that the next operation never overtakes it.
    std::optional<Ended> ended_;
    bool operationRunning_ = false;
    bool cancelRequested_ = false;
    std::stop_token runToken_;
    std::string servedFolders_[4];

    // Requests of the module waiting to be served, and the worker serving them (started by
    // the thread that handles messages, with the first request).
    std::condition_variable workReady_;
    std::deque<std::string> servePaths_;
    bool stopWorker_ = false;
    std::thread worker_;
};

}  // namespace veldo
