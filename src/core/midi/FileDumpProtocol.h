#pragma once
// The File Dump exchange with the module as a state machine: one Phase, fed one assembled SysEx
// message (or the passing of a deadline) at a time, answering with what is to be done: the
// messages to send, the file actions to carry out, the events to report and the messages to
// show. It holds no thread, lock, clock, dialog or file: time comes in as `now`, and the file it
// receives exists only as actions that its owner (FileDumpSession) carries out and reports back.
//
// The owner's side of the contract:
// - every Output is carried out in full and in its order: file actions first (each Create,
//   Append and Commit reported back with FileDone before anything else is fed), then the sends,
//   the events, the messages, and last the end of the operation;
// - after each batch of input (all that was received at once) Flush is called: a download takes
//   its next step only then, so that a handshake received in the same batch as an ACK answers
//   the step before the next packet, as a queue would have it;
// - OnDeadline is called once NextDeadline has passed.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/Bytes.h"
#include "common/UserDialogs.h"
#include "midi/EngineLimits.h"
#include "midi/FileDumpMessages.h"

namespace veldo {

class FileDumpProtocol {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;

    enum class Phase {
        Idle,         // nothing asked for: a header from the module is a file it pushes
        Listing,      // a listing: each header is one of the module's files, "#" ends it
        ListingLeft,  // a listing its caller gave up on: answered as one until its "#"
        Requested,    // an upload's request is out, the module's header awaited
        Receiving,    // the requested file is coming
        Pushed,       // a file the module sends on its own is coming (to the backup folder)
        Sending,      // a download: the module's handshakes answer our header and packets
        Discarding,   // we ended a reception: its remaining packets are dropped until EOF
    };

    // What the owner does with the file being received. Every action names the reception it
    // belongs to: one of an earlier reception does nothing.
    struct FileAction {
        enum class Kind { Create, Append, Commit, Abandon };
        Kind kind = Kind::Abandon;
        std::uint32_t reception = 0;
        std::string path;      // Create: the target, written aside and renamed at Commit
        Bytes data;            // Append
        std::uint8_t ack = 0;  // Append: the packet number the ACK names once it is written
    };

    // What the owner tells its observer, in order.
    struct Event {
        enum class Kind { PushStarted, PushSaved, PushFailed, Progress };
        Kind kind;
        std::size_t done = 0;  // Progress: bytes moved so far of `total`
        std::size_t total = 0;
    };

    struct Message {
        std::string text;
        MessageKind kind;
        bool operator==(const Message&) const = default;
    };

    // How the operation going on ended. Its message, when it has one, is the operation's own:
    // its caller shows it. Messages the exchange raised on the way are in Output::messages.
    struct Ended {
        bool ok = false;
        std::optional<Message> message;
        std::vector<std::string> names;  // a listing: local names and their size texts
        std::vector<std::string> sizes;
    };

    // A request of the module for one of our files: the owner serves it, or calls
    // RefuseModuleRequest.
    struct ModuleRequest {
        std::string name;       // as the module sent it
        std::string localName;  // Kit001.kit
    };

    struct Output {
        std::vector<FileAction> files;
        std::vector<Bytes> sends;
        std::vector<Event> events;
        // Raised by the exchange itself: queued for the user, nothing waits for them.
        std::vector<Message> messages;
        std::optional<ModuleRequest> moduleRequest;
        std::optional<Ended> ended;

        // Appends what `more` asks for after what this one asks for.
        void Append(Output&& more);
    };

    explicit FileDumpProtocol(EngineLimits limits = {});

    Phase CurrentPhase() const { return phase_; }
    const EngineLimits& Limits() const { return limits_; }

    // Where requested files go, and files the module pushes. Folder strings end in '/'.
    void SetReceiveFolder(std::string folder) { receiveFolder_ = std::move(folder); }
    void SetBackupFolder(std::string folder) { backupFolder_ = std::move(folder); }

    // The operations, one at a time; each ends with Output::ended (from this call or a later
    // one). Beginning one other than the probe ends a file the module was pushing (CANCEL,
    // reported as failed).
    // The device probe, sent every probe interval at most `sends` times. The module echoes it
    // whatever else it is doing, so the probe leaves the phase as it is: a listing left running
    // goes on, and so does a push (a probe's echo tells that all sent before it was handled).
    Output BeginProbe(TimePoint now, int sends);
    // The module's files; the caller has probed first.
    Output BeginListing(TimePoint now);
    // An upload of the module's file `moduleName` (Kit000.kit) into the receive folder.
    Output BeginRequest(TimePoint now, std::string_view moduleName);
    // A download of `data` under the module's name `moduleName`.
    Output BeginSend(TimePoint now, std::string_view moduleName, Bytes data);

    // The person cancelled the operation going on; its caller calls Cancel soon. Until then an
    // EOF of the requested file keeps nothing.
    void NoteCancel() { cancelNoted_ = true; }
    // Ends the operation going on as cancelled: the module is told with CANCEL where it is
    // sending or receiving, and nothing partial stays. A listing goes on unwatched. Nothing
    // while the requested file is being committed: that ends the request.
    Output Cancel(TimePoint now);

    // One complete received message.
    Output Feed(std::span<const std::uint8_t> message, TimePoint now);
    // The input received so far has been fed.
    Output Flush(TimePoint now);
    // When OnDeadline is next due, if anything waits for time.
    std::optional<TimePoint> NextDeadline() const;
    Output OnDeadline(TimePoint now);
    // A Create, Append or Commit has been carried out (ok) or has failed.
    Output FileDone(const FileAction& action, bool ok, TimePoint now);
    // The owner does not serve what the module asked for.
    Output RefuseModuleRequest(std::string_view name);
    // The input is closed: a file the module was pushing cannot go on.
    Output InputClosed();

private:
    struct Download {
        Bytes data;
        Bytes header;
        bool headerAccepted = false;
        std::size_t offset = 0;  // of the packet out now
        std::uint8_t number = 0;
        int naks = 0;
        TimePoint headerDeadline{};
        TimePoint deadline{};  // of the step out now
        std::optional<TimePoint> pauseUntil;
        std::deque<std::uint8_t> handshakes;  // received, not yet taken, oldest first
    };
    struct LateAnswer {
        std::string name;
        TimePoint until;
    };

    bool IdleLike() const { return phase_ == Phase::Idle || phase_ == Phase::Discarding; }
    bool InReception() const { return phase_ == Phase::Receiving || phase_ == Phase::Pushed; }
    bool InRequest() const { return phase_ == Phase::Requested || phase_ == Phase::Receiving; }

    void LeaveForOperation(Output& out);
    void OnHeader(std::span<const std::uint8_t> message, TimePoint now, Output& out);
    void OnListingHeader(const std::string& name, std::uint32_t length, Output& out);
    void OnDataPacket(std::span<const std::uint8_t> message, Output& out);
    void OnRequest(std::span<const std::uint8_t> message, Output& out);
    void OnHandshake(std::uint8_t code, TimePoint now, Output& out);
    // Ends the reception or request going on with a message of the exchange's own (already in
    // `out`): what was written is dropped, a push is reported failed, a request ends.
    void Refuse(Output& out);
    void Abandon(Output& out);
    void End(Output& out, bool ok, std::optional<Message> message = std::nullopt);
    void Drive(TimePoint now, Output& out);
    void SendPacket(TimePoint now, Output& out);
    Bytes Handshake(std::uint8_t code, std::uint8_t packet = 0) const;
    void Send(Output& out, std::uint8_t code, std::uint8_t packet = 0) const;

    const EngineLimits limits_;
    Phase phase_ = Phase::Idle;
    std::uint8_t deviceId_ = kInitialDeviceId;
    std::uint8_t ownId_ = kInitialOwnId;
    std::string receiveFolder_;
    std::string backupFolder_;
    TimePoint lastReceived_{};
    bool cancelNoted_ = false;
    // Packets of a reception we ended are dropped quietly until the module's next header or EOF,
    // also once the next operation has begun.
    bool dropStrays_ = false;

    // The probe, while one is out (beside the phase, see BeginProbe).
    struct Probe {
        int sendsLeft = 0;
        TimePoint next{};
    };
    std::optional<Probe> probe_;
    // Listing.
    TimePoint listingDeadline_{};
    std::vector<std::string> names_;
    std::vector<std::string> sizes_;
    // Requested, Receiving.
    std::string requestedName_;  // as on the wire
    TimePoint requestDeadline_{};
    std::optional<LateAnswer> late_;
    // Receiving, Pushed.
    std::uint32_t reception_ = 0;
    std::uint8_t expectedPacket_ = 0;
    int consecutiveErrors_ = 0;
    std::size_t received_ = 0;
    std::uint32_t announcedLength_ = 0;
    bool committing_ = false;
    // Sending.
    Download download_;
};

}  // namespace veldo
