#pragma once
// The drum module's side of the File Dump exchange, with a folder as its file store: it echoes
// the probe, lists its files, sends the files the program requests, takes the files the
// program sends, and can push a file or ask the program for one on its own. It speaks through
// the same message builders and parsers as the program, so both sides share one reading of the
// wire. Faults (SimFaults) make it misbehave on purpose.
//
// Messages come in through OnMessage on the link's delivery thread and are only queued there;
// one worker thread of the module's own answers them and runs whole transfers, waiting for the
// program's handshakes on a condition variable. The sender is called on that thread only.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/Bytes.h"
#include "midi/FileDumpMessages.h"
#include "sim/SimFaults.h"

namespace veldo {

// One exchange the module took part in, as it saw it.
struct SimTransfer {
    enum class Kind {
        Listing,     // a listing it sent
        ToProgram,   // a file it sent (on request or pushed)
        FromProgram  // a file the program sent (a download, or after the module's request)
    };
    enum class Outcome {
        Completed,          // listing sent to "#", file sent to EOF, or file stored
        Refused,            // not a file of the store / not a module file name / bad type
        CanceledByProgram,  // the program answered CANCEL
        CanceledByModule,   // a fault made the module cancel
        TimedOut,           // the program fell silent for the handshake time-out
        Vanished,           // a fault made the module fall silent
        LengthMismatch,     // EOF after other than the announced number of bytes: not stored
        StoreFailed,        // the file could not be written to the store
        Abandoned           // the program started something else in the middle
    };
    Kind kind = Kind::ToProgram;
    std::string wireName;  // Kit000; "*" for a listing
    Outcome outcome = Outcome::Completed;
    std::size_t packets = 0;  // data packets sent, or taken
};

class SimulatedModule {
public:
    // Sends one complete SysEx message to the program.
    using Sender = std::function<void(const Bytes&)>;
    // Receives one short line per message and per finished exchange (for --verbose).
    using Logger = std::function<void(const std::string&)>;

    SimulatedModule(std::string storeFolder, Sender sender, SimFaults faults = {},
                    SimTiming timing = {}, Logger log = {});
    // Stops the worker; an exchange in progress ends where it stands.
    ~SimulatedModule();
    SimulatedModule(const SimulatedModule&) = delete;
    SimulatedModule& operator=(const SimulatedModule&) = delete;

    // One complete message from the program (0xF0 .. 0xF7). Returns at once.
    void OnMessage(std::span<const std::uint8_t> message);

    // The module starts sending a store file on its own (header, packets, EOF), once it is
    // free. False when the name is not a module file of the store.
    bool PushFile(const std::string& localName);

    // The module asks the program for a file (a request from the module), once it is free, and
    // takes the file the program answers with like a download.
    void SendRequestForFile(const std::string& wireName);

    // Waits until nothing is queued and no exchange is running. False at the time-out.
    bool WaitUntilIdle(std::chrono::milliseconds timeout);

    // The exchanges finished so far, oldest first.
    std::vector<SimTransfer> Transfers() const;

    const std::string& StoreFolder() const { return store_; }

private:
    using Clock = std::chrono::steady_clock;
    struct Command {
        bool push = true;  // else a request
        std::string name;
    };
    struct Answer;

    void Run();
    // Worker side. Each wait returns early (empty / false) when the module stops.
    std::optional<Bytes> NextMessage(Clock::time_point deadline);
    Answer AwaitAnswer(Clock::time_point deadline);
    void Requeue(Bytes message);
    bool Pause(Clock::duration duration);
    bool WaitStorm(std::chrono::milliseconds duration);
    bool Stopping();
    void Dispatch(const Bytes& message);
    void RunCommand(const Command& command);
    void ServeRequest(const ParsedRequest& request);
    void SendListing();
    void SendStoreFile(const std::string& localName, const std::string& wireName);
    void AskForFile(const std::string& wireName);
    void ReceiveFile(const ParsedHeader& header);
    void LearnIds(std::uint8_t addressedId, std::uint8_t senderId);
    void Send(const Bytes& message);
    void SendHandshake(std::uint8_t code, std::uint8_t packet = 0);
    void Vanish();
    void Record(SimTransfer transfer);
    void Log(const std::string& line);
    bool FaultsHit(std::string_view wireName) const;
    std::uint32_t AnnouncedLength(std::string_view wireName, std::uint64_t size) const;
    static bool At(int position, std::size_t index);
    static SimTransfer::Outcome OutcomeOf(const Answer& answer);

    const std::string store_;
    const Sender sender_;
    const SimFaults faults_;
    const SimTiming timing_;
    const Logger log_;

    // Worker only. The module answers with the id the program addressed and addresses the id
    // the program gave as its own, which keeps the program's addressing bytes steady.
    std::uint8_t moduleId_ = kInitialDeviceId;
    std::uint8_t programId_ = kInitialOwnId;

    mutable std::mutex mutex_;
    std::condition_variable wake_;  // inbox, commands or stop
    std::condition_variable idle_;
    std::deque<Bytes> inbox_;
    std::deque<Command> commands_;
    std::vector<SimTransfer> transfers_;
    bool busy_ = false;
    bool vanished_ = false;
    bool stopping_ = false;
    std::thread worker_;  // last: starts once everything above is built
};

}  // namespace veldo
