#pragma once
// The transfer engine: probes the module, lists its files, fetches files from it (upload),
// sends files to it (download), receives the files it pushes on its own and answers its
// requests for files of the four kinds.
//
// Threads: the MIDI system delivers input bytes on its own thread, where they are only copied
// into a preallocated ring (no lock, no allocation); one receive thread of ours assembles the SysEx
// messages and runs HandleMessage, which answers the module at once and records what a waiting
// operation needs. The blocking operations run on the caller's thread and wait on a condition
// variable with their deadlines. A request from the module is served by a worker thread, because
// serving it means waiting for handshakes that only the receive thread can deliver. Everything the
// threads share is under one mutex; messages, observer calls and sends happen outside it.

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
    struct Effects;
    class OperationScope;
    enum class Answer { Ack, Nak, Wait, Cancel, TimedOut, Cancelled };

    // Receive side.
    void CloseInputLocked();
    void StartReceiveThread();
    void StopReceiveThread();
    void ReceiveLoop();
    // While the module pushes a file: when the receive thread gives up waiting for it.
    std::optional<std::chrono::steady_clock::time_point> PushDeadline();
    void EndStalledPush();
    void QueueInput(std::span<const std::uint8_t> bytes);

    // The handler's parts; all run with mutex_ held and leave what is to be sent, shown and
    // told in `fx`, which Perform carries out once the lock is released.
    void OnHeader(std::span<const std::uint8_t> message, Effects& fx);
    void OnDataPacket(std::span<const std::uint8_t> message, Effects& fx);
    void OnRequest(std::span<const std::uint8_t> message, Effects& fx);
    void OnHandshake(std::uint8_t code, Effects& fx);
    void ListingStep(const std::string& name, std::uint32_t length, Effects& fx);
    bool CreateReceiveFile(const std::string& path, Effects& fx);
    // Drops the file being received; true when it was one the module pushed on its own.
    bool AbandonReception();
    void RefuseReception(Effects& fx);
    void Perform(Effects& fx);

    // The operations, without the lock that keeps them one at a time.
    bool Probe(int sends);
    int OpenInputReporting(int index, bool report);
    bool Send(const std::string& path);
    Answer AwaitHandshake(std::chrono::steady_clock::time_point deadline, bool packetStep);
    // Before the next packet goes out: ACKs and NAKs still queued answered an earlier one.
    void DropStaleAnswers();
    bool Pause();
    bool Cancelled();
    void ServeLoop();

    template <class F>
    Bytes WithLock(F build) {
        std::lock_guard lock(mutex_);
        return build();
    }
    void SendMessage(const Bytes& message);
    // Needs mutex_ (the device id).
    Bytes Handshake(std::uint8_t code, std::uint8_t packet);
    void Warn(std::string_view text);
    void Progress(std::size_t done, std::size_t total);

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

    // Everything below is shared between the receive thread, the worker and the caller.
    std::mutex mutex_;
    std::condition_variable changed_;  // a handshake, probe echo, listing end, cancel
    std::uint8_t deviceId_;
    std::uint8_t ownId_;
    std::uint8_t expectedPacket_ = 0;
    int consecutiveErrors_ = 0;
    // The module's handshakes while a download runs, oldest first: none is lost to the next.
    std::deque<std::uint8_t> handshakes_;
    bool sending_ = false;
    std::uint8_t fileTypeNumber_ = 0;
    std::uint32_t announcedLength_ = 0;
    std::string receiveFolder_;
    std::string backupFolder_;
    std::string servedFolders_[4];
    AtomicFile receiveFile_;
    bool receiving_ = false;
    std::chrono::steady_clock::time_point lastReceived_{};
    // The reception in progress was not asked for; its end is announced.
    bool unsolicited_ = false;
    // After we end a reception ourselves, packets the module had already sent are dropped
    // quietly until its next header or EOF.
    bool discarding_ = false;
    // The upload going on: the name asked for, as on the wire (while idle_ is false), and how
    // it ended.
    enum class RequestEnd { None, Saved, Failed, CancelledByModule };
    std::string requestedName_;
    RequestEnd requestEnd_ = RequestEnd::None;
    // A request ended (the user cancelled it, or it timed out) before its header came: the
    // module's answer may still be on its way, and is turned away when it comes in time.
    struct LateAnswer {
        std::string name;
        std::chrono::steady_clock::time_point until;
    };
    std::optional<LateAnswer> lateAnswer_;
    // The handler ended a reception with a message of its own; the waiting request ends too.
    bool receptionFailed_ = false;
    bool probeAnswered_ = false;
    bool listingDone_ = true;
    std::vector<std::string> names_;
    std::vector<std::string> sizes_;
    bool idle_ = true;
    bool operationRunning_ = false;
    bool cancelRequested_ = false;
    std::stop_token runToken_;

    // Requests of the module waiting to be served, and the worker serving them (started by
    // the thread that handles messages, with the first request).
    std::condition_variable workReady_;
    std::deque<std::string> servePaths_;
    bool stopWorker_ = false;
    std::thread worker_;
};

}  // namespace veldo
