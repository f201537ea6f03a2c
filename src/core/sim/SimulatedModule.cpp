/*
 * Plays the module's side of the file-dump exchange on one worker thread. OnMessage, PushFile and
 * SendRequestForFile only queue work under mutex_ and wake the worker. Run takes inbox messages
 * before commands, echoes probes, passes requests and headers to Dispatch, and runs each transfer
 * to its end. During a transfer the worker reads the program's answers from the same inbox through
 * NextMessage and AwaitAnswer, putting any message that does not belong back at the front for the
 * idle loop. SimFaults bend the exchange at chosen packet indexes for the names FaultsHit lets
 * through, and outcomes are logged and kept for Transfers().
 */
#include "sim/SimulatedModule.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "common/FileIo.h"
#include "sim/ModuleStore.h"

namespace veldo {

namespace {

// The largest length a header can carry: four 7-bit groups.
constexpr std::uint64_t kMaxAnnouncedLength = 0x0FFFFFFF;

// A probe is exactly 8 bytes equal to the probe BuildProbe makes from the message's own byte 4, so
// any value of that byte is accepted; the answer is the same bytes echoed back.
bool IsProbe(std::span<const std::uint8_t> m) {
    return m.size() == 8 && std::equal(m.begin(), m.end(), BuildProbe(m[4]).begin());
}

bool IsHandshake(std::span<const std::uint8_t> m, std::uint8_t code) {
    const auto handshake = ParseHandshake(m);
    return handshake && handshake->code == code;
}

// A name as it can be shown on one line: bytes outside printable ASCII as \xNN.
std::string Shown(std::string_view name) {
    std::string out;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F) {
            out.push_back(c);
        } else {
            // Room for the five characters of \xNN plus the terminating zero.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", u);
            out += escaped;
        }
    }
    return out;
}

// ACK and every code not listed show as "ACK n".
std::string HandshakeText(const ParsedHandshake& h) {
    switch (h.code) {
        case kHandshakeEof:
            return "EOF";
        case kHandshakeWait:
            return "WAIT";
        case kHandshakeCancel:
            return "CANCEL";
        case kHandshakeNak:
            return "NAK " + std::to_string(h.packetNumber);
        default:
            return "ACK " + std::to_string(h.packetNumber);
    }
}

// The parsers are tried in this order, and the first that accepts the bytes names the message.
std::string Describe(std::span<const std::uint8_t> m) {
    if (IsProbe(m)) return "probe";
    if (auto h = ParseHeader(m))
        return "header " + Shown(h->name) + " (" + std::to_string(h->length) + " bytes)";
    if (auto r = ParseRequest(m)) return "request " + Shown(r->name);
    if (auto p = ParseDataPacket(m))
        return "packet " + std::to_string(p->packetNumber) + (p->ok() ? "" : " (damaged)");
    if (auto h = ParseHandshake(m)) return HandshakeText(*h);
    return "unknown message of " + std::to_string(m.size()) + " bytes";
}

const char* OutcomeText(SimTransfer::Outcome outcome) {
    using O = SimTransfer::Outcome;
    switch (outcome) {
        case O::Completed:
            return "completed";
        case O::Refused:
            return "refused";
        case O::CanceledByProgram:
            return "canceled by the program";
        case O::CanceledByModule:
            return "canceled by the module";
        case O::TimedOut:
            return "the program fell silent";
        case O::Vanished:
            return "the module fell silent";
        case O::LengthMismatch:
            return "length differs from the header: not stored";
        case O::StoreFailed:
            return "could not be stored";
        case O::Abandoned:
            return "abandoned";
    }
    return "";
}

const char* KindText(SimTransfer::Kind kind) {
    switch (kind) {
        case SimTransfer::Kind::Listing:
            return "listing";
        case SimTransfer::Kind::ToProgram:
            return "to program";
        case SimTransfer::Kind::FromProgram:
            return "from program";
    }
    return "";
}

}  // namespace

// What came back while the module waited for the program.
struct SimulatedModule::Answer {
    enum class What {
        Handshake,
        Silence,  // nothing before the deadline
        Other,    // another kind of message: put back for the idle loop
        Stop
    };
    What what = What::Silence;
    std::uint8_t code = 0;
    std::uint8_t packet = 0;
};

// A non-empty folder gets a trailing '/' so that store_ + localName is a path; an empty folder
// stays empty, and names then resolve against the current directory. Run starts as soon as worker_
// is constructed.
SimulatedModule::SimulatedModule(std::string storeFolder, Sender sender, SimFaults faults,
                                 SimTiming timing, Logger log)
    : store_(storeFolder.empty() || storeFolder.back() == '/' ? storeFolder : storeFolder + "/"),
      sender_(std::move(sender)),
      faults_(std::move(faults)),
      timing_(timing),
      log_(std::move(log)),
      worker_([this] { Run(); }) {}

// stopping_ is set under the lock so no wait misses it. wake_ releases Run, NextMessage and Pause,
// idle_ releases WaitUntilIdle callers, and the join waits until the running transfer sees the
// stop and returns.
SimulatedModule::~SimulatedModule() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    idle_.notify_all();
    worker_.join();
}

// A silent module drops everything, probes included; once the module has vanished or is stopping,
// messages are dropped too. The bytes are copied because a span does not own them.
void SimulatedModule::OnMessage(std::span<const std::uint8_t> message) {
    if (faults_.silent) return;
    {
        std::lock_guard lock(mutex_);
        if (vanished_ || stopping_) return;
        inbox_.emplace_back(message.begin(), message.end());
    }
    wake_.notify_one();
}

// Checked on the caller's thread: false for a silent module, a name that is not a module file, a
// file missing from the store, or a module that vanished or is stopping. True only means queued;
// the file is read when the worker runs the command.
bool SimulatedModule::PushFile(const std::string& localName) {
    if (faults_.silent || !WireNameOfStore(localName) || !PathExists(store_ + localName))
        return false;
    {
        std::lock_guard lock(mutex_);
        if (vanished_ || stopping_) return false;
        commands_.push_back({true, localName});
    }
    wake_.notify_one();
    return true;
}

void SimulatedModule::SendRequestForFile(const std::string& wireName) {
    if (faults_.silent) return;
    {
        std::lock_guard lock(mutex_);
        if (vanished_ || stopping_) return;
        commands_.push_back({false, wireName});
    }
    wake_.notify_one();
}

// True once the worker is between jobs with an empty inbox and no commands, or is stopping; false
// when the timeout passes first.
bool SimulatedModule::WaitUntilIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, timeout, [&] {
        return stopping_ || (!busy_ && inbox_.empty() && commands_.empty());
    });
}

std::vector<SimTransfer> SimulatedModule::Transfers() const {
    std::lock_guard lock(mutex_);
    return transfers_;
}

void SimulatedModule::Run() {
    for (;;) {
        std::optional<Bytes> message;
        std::optional<Command> command;
        {
            std::unique_lock lock(mutex_);
            // Cleared each time the worker comes back to wait, so WaitUntilIdle sees the end of
            // the job just done.
            busy_ = false;
            idle_.notify_all();
            wake_.wait(lock, [&] { return stopping_ || !inbox_.empty() || !commands_.empty(); });
            if (stopping_) return;
            busy_ = true;
            // A waiting message from the program is served before a queued push or request starts.
            if (!inbox_.empty()) {
                message = std::move(inbox_.front());
                inbox_.pop_front();
            } else {
                command = std::move(commands_.front());
                commands_.pop_front();
            }
        }
        if (message) {
            Log("in: " + Describe(*message));
            if (IsProbe(*message))
                Send(*message);
            else
                Dispatch(*message);
        } else {
            RunCommand(*command);
        }
    }
}

// Gives nothing both at the deadline and on a stop; callers tell the two apart with Stopping().
// The deadline is fixed, so probes answered in between do not extend it.
std::optional<Bytes> SimulatedModule::NextMessage(Clock::time_point deadline) {
    for (;;) {
        Bytes message;
        {
            std::unique_lock lock(mutex_);
            if (!wake_.wait_until(lock, deadline, [&] { return stopping_ || !inbox_.empty(); }))
                return std::nullopt;
            if (stopping_) return std::nullopt;
            message = std::move(inbox_.front());
            inbox_.pop_front();
        }
        Log("in: " + Describe(message));
        // The module answers the probe whatever else it is doing.
        if (IsProbe(message)) {
            Send(message);
            continue;
        }
        return message;
    }
}

SimulatedModule::Answer SimulatedModule::AwaitAnswer(Clock::time_point deadline) {
    auto message = NextMessage(deadline);
    if (!message) return {Stopping() ? Answer::What::Stop : Answer::What::Silence};
    if (auto handshake = ParseHandshake(*message))
        return {Answer::What::Handshake, handshake->code, handshake->packetNumber};
    // Put back at the front so the idle loop handles it next, ahead of later messages.
    Requeue(std::move(*message));
    return {Answer::What::Other};
}

void SimulatedModule::Requeue(Bytes message) {
    std::lock_guard lock(mutex_);
    inbox_.push_front(std::move(message));
}

// True when the whole duration passed; false only on a stop. Arriving messages wake the wait but
// do not end it.
bool SimulatedModule::Pause(Clock::duration duration) {
    std::unique_lock lock(mutex_);
    return !wake_.wait_for(lock, duration, [&] { return stopping_; });
}

bool SimulatedModule::Stopping() {
    std::lock_guard lock(mutex_);
    return stopping_;
}

void SimulatedModule::Dispatch(const Bytes& message) {
    // Classified against the module id learned from the latest request or header.
    switch (ClassifyMessage(message, moduleId_)) {
        case WireKind::Request: {
            const auto request = ParseRequest(message);
            LearnIds(request->addressedId, request->senderId);
            ServeRequest(*request);
            break;
        }
        case WireKind::Header: {
            const auto header = ParseHeader(message);
            LearnIds(header->addressedId, header->senderId);
            ReceiveFile(*header);
            break;
        }
        case WireKind::DataPacket:
            // A packet outside any download: the module refuses it as the program would.
            SendHandshake(kHandshakeCancel);
            break;
        default:
            // Stray handshakes (the CANCEL of the listing's "#", answers after a transfer
            // ended) and messages of no concern to the module.
            break;
    }
}

void SimulatedModule::RunCommand(const Command& command) {
    if (command.push) {
        const auto wireName = WireNameOfStore(command.name);
        if (wireName) SendStoreFile(command.name, *wireName);
    } else {
        AskForFile(command.name);
    }
}

// Replaced on every request or header, so the module answers with the ids of the program's latest
// message.
void SimulatedModule::LearnIds(std::uint8_t addressedId, std::uint8_t senderId) {
    moduleId_ = addressedId;
    programId_ = senderId;
}

void SimulatedModule::ServeRequest(const ParsedRequest& request) {
    if (request.name == WireName(kListingRequestName)) {
        SendListing();
        return;
    }
    const auto localName = StoreNameOfWire(request.name);
    // An unknown name or a file missing from the store is refused with CANCEL and recorded as
    // Refused.
    if (!localName || !PathExists(store_ + *localName)) {
        SendHandshake(kHandshakeCancel);
        Record({SimTransfer::Kind::ToProgram, request.name, SimTransfer::Outcome::Refused});
        return;
    }
    SendStoreFile(*localName, request.name);
}

// Both the fault's value and the real size are capped at 0x0FFFFFFF: a fault of 0x10000000, or a
// larger file, announces 268,435,455.
std::uint32_t SimulatedModule::AnnouncedLength(std::string_view wireName,
                                               std::uint64_t size) const {
    if (FaultsHit(wireName) && faults_.announcedLength)
        return std::min<std::uint32_t>(*faults_.announcedLength, kMaxAnnouncedLength);
    return static_cast<std::uint32_t>(std::min(size, kMaxAnnouncedLength));
}

void SimulatedModule::SendListing() {
    using O = SimTransfer::Outcome;
    struct Entry {
        std::string name;
        std::uint32_t length;
    };
    std::vector<Entry> entries;
    if (!faults_.hostileListingName.empty())
        entries.push_back({faults_.hostileListingName, AnnouncedLength({}, 0)});
    for (const auto& file : ListStore(store_))
        entries.push_back({file.wireName, AnnouncedLength(file.wireName, file.size)});

    const auto pauseBeforeHeader = [this] {
        // True when no pause is set or the pause ran out; false only when the module is stopping.
        return faults_.listingHeaderPause.count() == 0 || Pause(faults_.listingHeaderPause);
    };
    // Each header waits for the program's CANCEL, which asks for the next.
    for (const auto& entry : entries) {
        if (!pauseBeforeHeader()) return Record({SimTransfer::Kind::Listing, "*", O::Abandoned});
        Send(BuildHeader(programId_, moduleId_, kTypeBin, entry.length, entry.name));
        const auto deadline = Clock::now() + timing_.handshakeTimeout;
        for (;;) {
            const Answer answer = AwaitAnswer(deadline);
            // Only CANCEL moves on. Other handshakes are ignored without extending the deadline;
            // silence records TimedOut, and a stop or any other message records Abandoned.
            if (answer.what == Answer::What::Handshake && answer.code == kHandshakeCancel) break;
            if (answer.what == Answer::What::Handshake) continue;
            Record({SimTransfer::Kind::Listing, "*", OutcomeOf(answer)});
            return;
        }
    }
    // The program answers "#" with a CANCEL too; the idle loop lets it pass.
    if (!pauseBeforeHeader()) return Record({SimTransfer::Kind::Listing, "*", O::Abandoned});
    // The closing "#" has length 0, and the listing is recorded Completed without waiting for its
    // answer.
    Send(BuildHeader(programId_, moduleId_, kTypeBin, 0, kListingEndName));
    Record({SimTransfer::Kind::Listing, "*", O::Completed});
}

void SimulatedModule::SendStoreFile(const std::string& localName, const std::string& wireName) {
    using O = SimTransfer::Outcome;
    SimTransfer transfer{SimTransfer::Kind::ToProgram, wireName};
    const auto finish = [&](O outcome) {
        transfer.outcome = outcome;
        Record(transfer);
    };
    const bool hit = FaultsHit(wireName);
    const auto data = ReadWholeFile(store_ + localName);
    // A store file that cannot be read is refused with CANCEL.
    if (!data) {
        SendHandshake(kHandshakeCancel);
        return finish(O::Refused);
    }
    if (hit && faults_.cancelAtHeader) {
        SendHandshake(kHandshakeCancel);
        return finish(O::CanceledByModule);
    }
    // WaitStorm fails on the program's CANCEL or on a stop; Stopping() tells which outcome to
    // record.
    if (hit && faults_.waitBeforeHeader.count() > 0 && !WaitStorm(faults_.waitBeforeHeader))
        return finish(Stopping() ? O::Abandoned : O::CanceledByProgram);

    // The hostile name replaces only the header's name; the packets and the record keep wireName.
    const std::string& name =
        hit && !faults_.hostileHeaderName.empty() ? faults_.hostileHeaderName : wireName;
    Send(BuildHeader(programId_, moduleId_, kTypeBin, AnnouncedLength(wireName, data->size()),
                     name));
    const auto headerDeadline = Clock::now() + timing_.handshakeTimeout;
    // ACK starts the packets and CANCEL ends the transfer; WAIT, NAK and EOF are ignored under the
    // same deadline.
    for (;;) {
        const Answer answer = AwaitAnswer(headerDeadline);
        if (answer.what != Answer::What::Handshake) return finish(OutcomeOf(answer));
        if (answer.code == kHandshakeAck) break;
        if (answer.code == kHandshakeCancel) return finish(O::CanceledByProgram);
    }

    // Rounds up: a file of 2 * kMaxPacketData + 1 bytes takes three packets, the last holding one
    // byte; an empty file sends only the header and EOF.
    const std::size_t count = (data->size() + kMaxPacketData - 1) / kMaxPacketData;
    for (std::size_t index = 0; index < count; ++index) {
        // A stop during the delay ends the transfer with no record.
        if (timing_.answerDelay.count() > 0 && !Pause(timing_.answerDelay)) return;
        const bool last = index + 1 == count;
        if (hit && At(faults_.waitBeforePacket, index) && faults_.waitBeforePacketFor.count() > 0 &&
            !WaitStorm(faults_.waitBeforePacketFor))
            return finish(Stopping() ? O::Abandoned : O::CanceledByProgram);
        // CANCEL goes out instead of this packet.
        if (hit && (At(faults_.cancelAtPacket, index) || (faults_.cancelAtLastPacket && last))) {
            SendHandshake(kHandshakeCancel);
            return finish(O::CanceledByModule);
        }
        const std::size_t start = index * kMaxPacketData;
        const std::span<const std::uint8_t> chunk = std::span<const std::uint8_t>(*data).subspan(
            start, std::min(kMaxPacketData, data->size() - start));
        const Bytes encoded = Encode7BitModuleStyle(chunk);
        // Wire numbers wrap at 128: index 130 is sent as packet 2.
        const auto number = static_cast<std::uint8_t>(index % 128);
        const Bytes packet = BuildEncodedDataPacket(programId_, number, encoded);

        // Fault counters for this packet. Each try uses up one corruption before any wrong number,
        // so corruptTimes 2 sends two damaged copies and then the whole one.
        int corrupt = hit && At(faults_.corruptPacket, index) ? faults_.corruptTimes : 0;
        int wrongNumber =
            hit && At(faults_.wrongNumberPacket, index) ? faults_.wrongNumberTimes : 0;
        bool drop = hit && At(faults_.dropPacket, index);
        bool duplicate = hit && At(faults_.duplicatePacket, index);
        auto answeredBy = Clock::now() + timing_.handshakeTimeout;
        for (;;) {
            Bytes out = packet;
            if (corrupt > 0) {
                --corrupt;
                // This altered copy stands for the bad checksum of the corruptPacket fault.
                out[out.size() - 2] ^= 0x01;
            } else if (wrongNumber > 0) {
                --wrongNumber;
                out = BuildEncodedDataPacket(programId_, NextPacketNumber(number), encoded);
            }
            int answers = 1;
            // A dropped packet is only logged; the wait below then hears nothing, as the program
            // would.
            if (drop) {
                drop = false;
                Log("lost: " + Describe(out));
            } else {
                Send(out);
            }
            if (duplicate) {
                duplicate = false;
                Send(out);
                answers = 2;
            }
            // The vanished module still counts the packet it just sent.
            if (hit && At(faults_.vanishAfterPacket, index)) {
                Vanish();
                transfer.packets = index + 1;
                return finish(O::Vanished);
            }

            const auto sentAt = Clock::now();
            const bool resends = timing_.resendAfter.count() > 0;
            Answer answer;
            // WAIT and EOF answers are skipped. With resendAfter set, each wait is cut at sentAt +
            // resendAfter so that silence brings a resend.
            for (;;) {
                const auto until =
                    resends ? std::min(answeredBy, sentAt + timing_.resendAfter) : answeredBy;
                answer = AwaitAnswer(until);
                if (answer.what == Answer::What::Handshake && answer.code == kHandshakeWait)
                    continue;
                if (answer.what == Answer::What::Handshake && answer.code == kHandshakeEof)
                    continue;
                break;
            }
            // The copy sent twice earns a second answer; it is not the next packet's.
            for (int extra = 1; extra < answers && answer.what == Answer::What::Handshake; ++extra)
                AwaitAnswer(answeredBy);

            // Silence before the handshake deadline, with resends on, sends the same packet again;
            // fault counters already used stay used.
            if (answer.what == Answer::What::Silence && resends && Clock::now() < answeredBy)
                continue;  // as if lost: the same packet again
            if (answer.what != Answer::What::Handshake) return finish(OutcomeOf(answer));
            if (answer.code == kHandshakeCancel) return finish(O::CanceledByProgram);
            // ACK is taken whatever packet number it carries.
            if (answer.code == kHandshakeAck) break;
            // NAK: the same packet again, and a new wait for it.
            answeredBy = Clock::now() + timing_.handshakeTimeout;
        }
        transfer.packets = index + 1;
    }
    SendHandshake(kHandshakeEof);
    finish(O::Completed);
}

// Sends a request and waits for the program's header. Any other handshake is ignored under the
// same deadline; a message that is neither header nor handshake is put back and the request
// recorded as Abandoned.
void SimulatedModule::AskForFile(const std::string& wireName) {
    using O = SimTransfer::Outcome;
    Send(BuildRequest(programId_, moduleId_, kTypeBin, wireName));
    const auto deadline = Clock::now() + timing_.handshakeTimeout;
    for (;;) {
        auto message = NextMessage(deadline);
        if (!message) {
            Record({SimTransfer::Kind::FromProgram, wireName,
                    Stopping() ? O::Abandoned : O::TimedOut});
            return;
        }
        if (auto header = ParseHeader(*message)) {
            LearnIds(header->addressedId, header->senderId);
            ReceiveFile(*header);
            return;
        }
        if (IsHandshake(*message, kHandshakeCancel)) {
            Record({SimTransfer::Kind::FromProgram, wireName, O::CanceledByProgram});
            return;
        }
        if (!ParseHandshake(*message)) {
            Requeue(std::move(*message));
            Record({SimTransfer::Kind::FromProgram, wireName, O::Abandoned});
            return;
        }
    }
}

void SimulatedModule::ReceiveFile(const ParsedHeader& header) {
    using O = SimTransfer::Outcome;
    SimTransfer transfer{SimTransfer::Kind::FromProgram, header.name};
    const auto finish = [&](O outcome) {
        transfer.outcome = outcome;
        Record(transfer);
    };
    const bool hit = FaultsHit(header.name);
    const auto localName = StoreNameOfWire(header.name);
    // Refused when the name is not a module file or the header's typeNumber tests false.
    if (!localName || !header.typeNumber) {
        SendHandshake(kHandshakeCancel);
        return finish(O::Refused);
    }
    if (hit && faults_.cancelAtHeader) {
        SendHandshake(kHandshakeCancel);
        return finish(O::CanceledByModule);
    }
    if (hit && faults_.waitStormHeader.count() > 0) {
        // The program sends its header again after each WAIT; every copy until the storm ends
        // gets another WAIT.
        const auto end = Clock::now() + faults_.waitStormHeader;
        // Once the storm time has passed, the loop ends and the last copy is accepted by the ACK 0
        // below. Anything but another copy or a CANCEL is put back and ends the transfer.
        while (Clock::now() < end) {
            SendHandshake(kHandshakeWait);
            auto message = NextMessage(Clock::now() + timing_.handshakeTimeout);
            if (!message) return finish(Stopping() ? O::Abandoned : O::TimedOut);
            const auto again = ParseHeader(*message);
            if (again && again->name == header.name) continue;
            if (IsHandshake(*message, kHandshakeCancel)) return finish(O::CanceledByProgram);
            Requeue(std::move(*message));
            return finish(O::Abandoned);
        }
    }
    // ACK 0 accepts the header and asks for packet 0.
    SendHandshake(kHandshakeAck, 0);

    Bytes data;
    std::uint8_t expected = 0;
    std::size_t index = 0;  // packets taken
    bool dropped = false;
    bool ackDropped = false;
    int naks = 0;
    for (;;) {
        auto message = NextMessage(Clock::now() + timing_.handshakeTimeout);
        if (!message) return finish(Stopping() ? O::Abandoned : O::TimedOut);
        if (const auto handshake = ParseHandshake(*message)) {
            if (handshake->code == kHandshakeCancel) return finish(O::CanceledByProgram);
            // Handshakes other than CANCEL and EOF are ignored. At EOF the decoded bytes must
            // match the header: 990 bytes against a header of 1000 give LengthMismatch, and
            // nothing is written.
            if (handshake->code != kHandshakeEof) continue;
            if (data.size() != header.length) return finish(O::LengthMismatch);
            // Written whole under its final name, so the store never holds part of a file.
            return finish(WriteFileAtomic(store_ + *localName, data) ? O::Completed
                                                                     : O::StoreFailed);
        }
        const auto packet = ParseDataPacket(*message);
        if (!packet) {
            Requeue(std::move(*message));
            return finish(O::Abandoned);
        }
        // The packet is ignored once, as if it never arrived, so the program has to send it again.
        if (hit && At(faults_.dropPacket, index) && !dropped) {
            dropped = true;
            Log("lost: " + Describe(*message));
            continue;
        }
        // A stop during the delay ends the transfer with no record.
        if (timing_.answerDelay.count() > 0 && !Pause(timing_.answerDelay)) return;
        // A damaged or out-of-order packet is answered NAK with the number wanted; nothing is
        // taken.
        if (!packet->ok() || packet->packetNumber != expected) {
            SendHandshake(kHandshakeNak, expected);
            continue;
        }
        const Bytes decoded = Decode7BitModuleStyle(packet->encoded);
        // Last means the decoded bytes reach the header's length.
        const bool last = data.size() + decoded.size() >= header.length;
        if (hit && (At(faults_.cancelAtPacket, index) || (faults_.cancelAtLastPacket && last))) {
            SendHandshake(kHandshakeCancel);
            return finish(O::CanceledByModule);
        }
        // naks counts over the whole transfer, so a whole packet is refused nakStormTimes times in
        // all.
        if (hit && At(faults_.nakStormPacket, index) && naks < faults_.nakStormTimes) {
            ++naks;
            SendHandshake(kHandshakeNak, expected);
            continue;
        }
        if (hit && At(faults_.waitStormPacket, index) && faults_.waitStormPacketFor.count() > 0) {
            if (!WaitStorm(faults_.waitStormPacketFor))
                return finish(Stopping() ? O::Abandoned : O::CanceledByProgram);
        }
        data.insert(data.end(), decoded.begin(), decoded.end());
        expected = NextPacketNumber(expected);
        transfer.packets = ++index;
        // index now counts the packet just taken, hence index - 1. The ACK carries the next
        // expected number, so taking packet 0 answers ACK 1.
        if (hit && At(faults_.dropAckPacket, index - 1) && !ackDropped) {
            ackDropped = true;
            Log("lost: " + HandshakeText({kHandshakeAck, expected}));
        } else {
            SendHandshake(kHandshakeAck, expected);
        }
        if (hit && At(faults_.vanishAfterPacket, index - 1)) {
            Vanish();
            return finish(O::Vanished);
        }
    }
}

// Sends WAIT at once and then every waitInterval until duration passes: 100 ms at 20 ms sends
// five. True when the time ran out; false on the program's CANCEL or a stop. Other messages are
// read and dropped.
bool SimulatedModule::WaitStorm(std::chrono::milliseconds duration) {
    auto nextWait = Clock::now();
    const auto end = nextWait + duration;
    while (Clock::now() < end) {
        if (Clock::now() >= nextWait) {
            SendHandshake(kHandshakeWait);
            nextWait += timing_.waitInterval;
        }
        // The program sends nothing while it waits, unless it gives up.
        if (auto message = NextMessage(std::min(nextWait, end))) {
            if (IsHandshake(*message, kHandshakeCancel)) return false;
        } else if (Stopping()) {
            return false;
        }
    }
    return true;
}

// sender_ runs on the worker thread, after the message is logged.
void SimulatedModule::Send(const Bytes& message) {
    Log("out: " + Describe(message));
    sender_(message);
}

void SimulatedModule::SendHandshake(std::uint8_t code, std::uint8_t packet) {
    Send(BuildHandshake(programId_, code, packet));
}

// From now on OnMessage, PushFile and SendRequestForFile ignore everything, and queued work is
// dropped; the worker stays idle until destruction.
void SimulatedModule::Vanish() {
    Log("the module falls silent");
    std::lock_guard lock(mutex_);
    vanished_ = true;
    inbox_.clear();
    commands_.clear();
}

// Logged before the lock; transfers_ is shared with Transfers() and kept under mutex_.
void SimulatedModule::Record(SimTransfer transfer) {
    Log(std::string(KindText(transfer.kind)) + " " + Shown(transfer.wireName) + ": " +
        OutcomeText(transfer.outcome));
    std::lock_guard lock(mutex_);
    transfers_.push_back(std::move(transfer));
}

void SimulatedModule::Log(const std::string& line) {
    if (log_) log_(line);
}

// An empty onlyName lets every name through.
bool SimulatedModule::FaultsHit(std::string_view wireName) const {
    return faults_.onlyName.empty() || faults_.onlyName == wireName;
}

// kOff and any other negative position never match.
bool SimulatedModule::At(int position, std::size_t index) {
    return position >= 0 && static_cast<std::size_t>(position) == index;
}

// Silence means the program fell silent; a stop or another message counts as abandoned.
SimTransfer::Outcome SimulatedModule::OutcomeOf(const Answer& answer) {
    return answer.what == Answer::What::Silence ? SimTransfer::Outcome::TimedOut
                                                : SimTransfer::Outcome::Abandoned;
}

}  // namespace veldo
