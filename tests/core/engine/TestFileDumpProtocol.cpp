/*
 * Checks the transfer protocol's state machine against a table of exchanges and against promises
 * that must hold for any order of events. A Rig owns the machine and plays its owner: it carries
 * out each Output, feeding every file result back through FileDone, and records one short trace
 * line per thing it does. Steps are closures over a Rig, so a table row is its set-up steps, its
 * compared steps, the expected trace and the phase it ends in. Two focused tests pin down
 * NextDeadline and stale file results, and a seeded random walk checks the owner's promises.
 */
#include "EngineTestSupport.h"
// (first: see there)

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "common/Messages.h"
#include "midi/FileDumpProtocol.h"

// The exchange as a state machine, driven directly: no threads, no clock, no files. Each case
// sets the machine up, feeds it messages, results of file actions, deadlines and cancels, and
// compares everything it answered, in the order its owner carries it out, with the phase it
// ends in.

namespace veldo {
namespace {

using namespace test;
using P = FileDumpProtocol;
using Phase = P::Phase;
using Clock = P::Clock;

// The table's waits come from these defaults and so depend on them: 20 ms after a WAIT, 2000 ms
// for a request, 5000 ms without an answer, 50 ms between probes and 20000 ms for a listing.
// Changing a default shifts those rows, while the deadline test reads the fields and follows on
// its own.
const EngineLimits kLimits{};  // the module's own pace: time here is only what the tests say

// Turns a message the machine sent into a trace word, trying probe, handshake, request, header and
// packet in that order. A handshake with a code not listed breaks out and is tried as the other
// kinds. Anything unparsed becomes "?", which no expected line contains, so it always shows as a
// mismatch.
std::string Describe(const Bytes& m) {
    if (IsProbeMessage(m)) return "probe";
    if (const auto h = ParseHandshake(m)) {
        switch (h->code) {
            case kHandshakeAck:
                return "ACK " + std::to_string(h->packetNumber);
            case kHandshakeNak:
                return "NAK " + std::to_string(h->packetNumber);
            case kHandshakeWait:
                return "WAIT";
            case kHandshakeCancel:
                return "CANCEL";
            case kHandshakeEof:
                return "EOF";
            default:
                break;
        }
    }
    // A request shows the name it asks for, so the listing's request for every name appears as
    // "request *".
    if (const auto r = ParseRequest(m)) return "request " + r->name;
    // A header shows its name without extension and its length, as "header Kit000 300" after
    // BeginSend of Kit000.kit with kFile's 300 bytes.
    if (const auto h = ParseHeader(m)) return "header " + h->name + " " + std::to_string(h->length);
    if (const auto d = ParseDataPacket(m)) return "packet " + std::to_string(d->packetNumber);
    return "?";
}

// Warnings and plain messages are told apart in the trace, so a row fails if the machine changes
// how a text is shown even when the text itself stays the same.
std::string Describe(const P::Message& m) {
    return (m.kind == MessageKind::Warning ? "warning: " : "plain: ") + m.text;
}

// Builds the expected line for a warning so it matches Describe's output. Rows whose warning ends
// in a name, such as kRequestRefused, append that name themselves.
std::string Warning(std::string_view text) { return "warning: " + std::string(text); }

// The machine and its owner: file actions succeed unless the case says otherwise, and every
// answer is written down as the owner carries it out.
struct Rig {
    // A fresh machine for every Rig, so no state carries over from one row to the next.
    P protocol{kLimits};
    // The rig's clock starts at a fixed point and moves only by After steps, so a row's timings
    // come out the same on every run.
    Clock::time_point now = Clock::time_point{} + std::chrono::hours(1);
    // The results the rig reports for each kind of file action. A Fail step clears one for the
    // rest of the case, so every later action of that kind fails.
    bool createOk = true;
    bool appendOk = true;
    bool commitOk = true;
    // One line per thing the owner did, in the order Take carries them out; a row compares it
    // whole.
    std::vector<std::string> trace;

    // Carries out one Output and records it: file actions first, then sends, events, messages, a
    // module request and finally the end of an operation. Within one Output the trace is therefore
    // grouped by kind, not ordered by when each part was produced.
    void Take(P::Output out) {
        using Kind = P::FileAction::Kind;
        // An indexed loop, not a range loop: out.Append adds FileDone's answer to this same
        // Output. File actions in that answer, such as the abandon after a failed create, are
        // carried out in the same pass.
        for (std::size_t i = 0; i < out.files.size(); ++i) {
            // A copy rather than a reference, since Append may grow files while this action is
            // still in use.
            const P::FileAction action = out.files[i];
            bool ok = true;
            switch (action.kind) {
                case Kind::Create:
                    trace.push_back("create " + action.path);
                    ok = createOk;
                    break;
                case Kind::Append:
                    trace.push_back("append " + std::to_string(action.data.size()));
                    ok = appendOk;
                    break;
                case Kind::Commit:
                    trace.push_back("commit");
                    ok = commitOk;
                    break;
                // An abandon gets no result sent back to the machine; it is only traced.
                case Kind::Abandon:
                    trace.push_back("abandon");
                    continue;
            }
            // The result goes back at the rig's time, and its answer joins this Output, so its
            // sends, events and end are traced below with the rest.
            out.Append(protocol.FileDone(action, ok, now));
        }
        for (const Bytes& m : out.sends) trace.push_back(Describe(m));
        // Progress lines carry bytes done out of the total; a download of kFile reports 0/300 with
        // packet 0 and 300/300 with the EOF.
        for (const auto& e : out.events) {
            switch (e.kind) {
                case P::Event::Kind::PushStarted:
                    trace.push_back("push started");
                    break;
                case P::Event::Kind::PushSaved:
                    trace.push_back("push saved");
                    break;
                case P::Event::Kind::PushFailed:
                    trace.push_back("push failed");
                    break;
                case P::Event::Kind::Progress:
                    trace.push_back("progress " + std::to_string(e.done) + "/" +
                                    std::to_string(e.total));
                    break;
            }
        }
        for (const auto& m : out.messages) trace.push_back(Describe(m));
        // A request from the module for the owner to serve, shown by the local name chosen: the
        // module's Kit003 is served as Kit004.kit.
        if (out.moduleRequest) trace.push_back("serve " + out.moduleRequest->localName);
        // The end of an operation, with its message if any. For a listing, names and sizes are
        // paired by index, as in "ended ok Kit001.kit=300 bytes Ptn005.ptn=2.00 K".
        if (out.ended) {
            std::string line = out.ended->ok ? "ended ok" : "ended failed";
            if (out.ended->message) line += " (" + Describe(*out.ended->message) + ")";
            for (std::size_t i = 0; i < out.ended->names.size(); ++i)
                line += " " + out.ended->names[i] + "=" + out.ended->sizes[i];
            trace.push_back(line);
        }
    }
};

using Step = std::function<void(Rig&)>;

// Messages received at once: each is fed and carried out, then the batch is flushed.
Step Receive(std::vector<Bytes> messages) {
    // Each message is fed and its answer carried out before the next one, then Flush runs once for
    // the batch. This is how rows such as an ACK followed by a WAIT, or two ACKs, test messages
    // that arrive together.
    return [messages](Rig& r) {
        for (const Bytes& m : messages) r.Take(r.protocol.Feed(m, r.now));
        r.Take(r.protocol.Flush(r.now));
    };
}
// Time passes; the owner hands over the deadline when it has come.
Step After(std::chrono::milliseconds elapsed) {
    // Moves the clock, then makes one deadline call, and only once NextDeadline has been reached.
    // After(19ms) then After(1ms) therefore calls OnDeadline only on the second step of a 20 ms
    // pause. However far the clock moves, it makes at most one call.
    return [elapsed](Rig& r) {
        r.now += elapsed;
        const auto due = r.protocol.NextDeadline();
        if (due && r.now >= *due) r.Take(r.protocol.OnDeadline(r.now));
    };
}
// The person's cancel; everything it answers is traced.
Step CancelByUser() {
    return [](Rig& r) { r.Take(r.protocol.Cancel(r.now)); };
}
// Only notes a cancel and traces nothing. The row that follows it with an EOF expects the file
// abandoned, not committed.
Step NoteCancel() {
    return [](Rig& r) { r.protocol.NoteCancel(); };
}
// These set-up steps change only how later file actions are answered.
Step FailCreate() {
    return [](Rig& r) { r.createOk = false; };
}
Step FailAppend() {
    return [](Rig& r) { r.appendOk = false; };
}
Step FailCommit() {
    return [](Rig& r) { r.commitOk = false; };
}
// The MIDI input going away; a push in progress must end.
Step CloseInput() {
    return [](Rig& r) { r.Take(r.protocol.InputClosed()); };
}

// Its 300 bytes split 112, 112 and 76, so progress reads 0, 112, 224 and 300 and the last data
// packet is number 2.
const Bytes kFile = RandomBytes(300, 1);  // three packets: 112, 112, 76

// Downloads kFile as Kit000.kit; the header goes out at once.
Step BeginSend() {
    return [](Rig& r) { r.Take(r.protocol.BeginSend(r.now, "Kit000.kit", kFile)); };
}
Step BeginRequest() {
    // The receive folder is set before each request so created files land in /up/. The expected
    // names show the module's Kit000 stored as Kit001.kit.
    return [](Rig& r) {
        r.protocol.SetReceiveFolder("/up/");
        r.Take(r.protocol.BeginRequest(r.now, "Kit000.kit"));
    };
}
Step BeginListing() {
    return [](Rig& r) { r.Take(r.protocol.BeginListing(r.now)); };
}
// sends is the most probes before it fails: 3 in the interval row, 21 where an echo is expected
// first.
Step BeginProbe(int sends) {
    return [sends](Rig& r) { r.Take(r.protocol.BeginProbe(r.now, sends)); };
}
// Pushes land in /backup/; rows that take a push set it first.
Step BackupTo() {
    return [](Rig& r) { r.protocol.SetBackupFolder("/backup/"); };
}

// Handshakes as the module addresses them to us; n is the packet they refer to.
Bytes Ack(std::uint8_t n = 0) { return ModuleHandshake(kHandshakeAck, n); }
Bytes Nak(std::uint8_t n = 0) { return ModuleHandshake(kHandshakeNak, n); }
Bytes Wait() { return ModuleHandshake(kHandshakeWait); }
Bytes ModuleCancel() { return ModuleHandshake(kHandshakeCancel); }
Bytes Eof() { return ModuleHandshake(kHandshakeEof); }
// A module data packet whose bytes are seeded by its number, so equal numbers give equal content.
// 112 is a full packet, as in kFile's split.
Bytes Packet(std::uint8_t n, std::size_t size = 112) {
    return ModulePacket(n, RandomBytes(size, n));
}
// A full packet with its checksum spoilt; the machine answers it with NAK.
Bytes Bad(std::uint8_t n) { return CorruptPacket(n, RandomBytes(112, n)); }

struct Case {
    const char* name;
    std::vector<Step> setUp;  // what it answers here is not compared
    std::vector<Step> steps;
    // The trace lines the compared steps must produce, exactly and in order.
    std::vector<std::string> expected;
    // Where the machine must be after the last step, as CurrentPhase reports it.
    Phase phase;
};

using namespace std::chrono_literals;
using S = std::vector<std::string>;

// Built once when the suite is instantiated; each row then runs on a fresh Rig.
std::vector<Case> Cases() {
    // Computed once because several rows expect this same warning.
    const std::string tooMany = Warning(msg::kPacketErrorFiveTimes);
    return {
        // ---- A download: our header and packets, the module's handshakes.
        {"download: header, three packets and EOF",
         {},
         {BeginSend(), Receive({Ack()}), Receive({Ack(1)}), Receive({Ack(2)}), Receive({Ack(3)})},
         S{"header Kit000 300", "packet 0", "progress 0/300", "packet 1", "progress 112/300",
           "packet 2", "progress 224/300", "EOF", "progress 300/300", "ended ok"},
         Phase::Idle},
        {"download: ACK then WAIT in one go: the packet goes out, then the pause",
         {BeginSend()},
         {Receive({Ack(), Wait()}), After(19ms), After(1ms), Receive({Ack(1)})},
         S{"packet 0", "progress 0/300", "packet 1", "progress 112/300"},
         Phase::Sending},
        {"download: a second ACK in the same batch answered the step before",
         {BeginSend()},
         {Receive({Ack(), Ack()}), Receive({Ack(1)})},
         S{"packet 0", "progress 0/300", "packet 1", "progress 112/300"},
         Phase::Sending},
        {"download: WAIT on the header sends it again after the pause",
         {BeginSend()},
         {Receive({Wait()}), After(20ms), Receive({Ack()})},
         S{"header Kit000 300", "packet 0", "progress 0/300"},
         Phase::Sending},
        {"download: WAITs on the header do not restart its clock",
         {BeginSend()},
         {After(4990ms), Receive({Wait()}), After(20ms)},
         S{"ended failed (" + Warning(msg::kDownloadTimeOver) + ")"},
         Phase::Idle},
        {"download: NAKs resend the packet up to the limit, then it gives up",
         {BeginSend(), Receive({Ack()})},
         {Receive({Nak()}), Receive({Nak()}), Receive({Nak()}), Receive({Nak()}), Receive({Nak()}),
          Receive({Nak()})},
         S{"packet 0", "packet 0", "packet 0", "packet 0", "packet 0", "CANCEL",
           "ended failed (" + tooMany + ")"},
         Phase::Idle},
        {"download: an ACK after NAKs starts the count again",
         {BeginSend(), Receive({Ack()})},
         {Receive({Nak()}), Receive({Nak()}), Receive({Nak()}), Receive({Nak()}), Receive({Nak()}),
          Receive({Ack(1)}), Receive({Nak(1)})},
         S{"packet 0", "packet 0", "packet 0", "packet 0", "packet 0", "packet 1",
           "progress 112/300", "packet 1"},
         Phase::Sending},
        {"download: the module's CANCEL",
         {BeginSend(), Receive({Ack()})},
         {Receive({ModuleCancel()})},
         S{"ended failed (" + Warning(msg::kTransmissionCanceled) + ")"},
         Phase::Idle},
        {"download: a CANCEL behind the ACK still counts",
         {BeginSend()},
         {Receive({Ack(), ModuleCancel()})},
         S{"packet 0", "progress 0/300",
           "ended failed (" + Warning(msg::kTransmissionCanceled) + ")"},
         Phase::Idle},
        {"download: no answer to a packet",
         {BeginSend(), After(4000ms), Receive({Ack()})},
         {After(4999ms), After(1ms)},
         S{"ended failed (" + Warning(msg::kDownloadTimeOver) + ")"},
         Phase::Idle},
        {"download: cancelled by the person",
         {BeginSend(), Receive({Ack()})},
         {CancelByUser()},
         S{"CANCEL", "ended failed"},
         Phase::Idle},
        {"download: the module's request meanwhile is refused",
         {BeginSend()},
         {Receive({BuildRequest(kProgramId, kModuleId, kTypeBin, "Kit003")})},
         S{"CANCEL", Warning(std::string(msg::kRequestRefused) + "Kit003")},
         Phase::Sending},

        // ---- An upload: our request, the module's header, packets and EOF.
        {"upload: header, packets, EOF",
         {BeginRequest()},
         {Receive({ModuleHeader("Kit000", 150)}), Receive({Packet(0)}), Receive({Packet(1, 38)}),
          Receive({Eof()})},
         S{"create /up/Kit001.kit", "ACK 0", "progress 0/150", "append 112", "ACK 1",
           "progress 112/150", "append 38", "ACK 2", "progress 150/150", "commit", "ended ok"},
         Phase::Idle},
        {"upload: an EOF with no header answers nothing; the request times out",
         {BeginRequest()},
         {Receive({Eof()}), After(1999ms), After(1ms)},
         S{"ended failed (" + Warning(msg::kRequestTimeOver) + ")"},
         Phase::Idle},
        {"upload: a header for another name is refused before anything is written",
         {BeginRequest()},
         {Receive({ModuleHeader("Kit001", 10)}), Receive({Packet(0, 10)}), Receive({Eof()})},
         S{"CANCEL", Warning(std::string(msg::kOtherFileSent) + "Kit001"), "ended failed"},
         Phase::Idle},
        {"upload: the late answer is turned away by its name",
         {BeginRequest(), After(2000ms)},
         {Receive({ModuleHeader("Kit000", 10)}), Receive({Packet(0, 10)}), Receive({Eof()})},
         S{"CANCEL"},
         Phase::Idle},
        {"upload: while the late answer is awaited another name is a push",
         {BeginRequest(), After(2000ms), BackupTo()},
         {Receive({ModuleHeader("Kit004", 10)})},
         S{"create /backup/Kit005.kit", "ACK 0", "push started", "progress 0/10"},
         Phase::Pushed},
        {"upload: the late answer expires at the deadline call",
         {BeginRequest(), After(2000ms), BackupTo()},
         {After(2000ms), Receive({ModuleHeader("Kit000", 10)})},
         S{"create /backup/Kit001.kit", "ACK 0", "push started", "progress 0/10"},
         Phase::Pushed},
        {"upload: a WAIT from the module keeps the late answer awaited",
         {BeginRequest(), After(2000ms)},
         {After(1500ms), Receive({Wait()}), After(1500ms), Receive({ModuleHeader("Kit000", 10)})},
         S{"CANCEL"},
         Phase::Discarding},
        {"upload: cancelled before the header: CANCEL, and its late answer is turned away",
         {BeginRequest()},
         {CancelByUser(), Receive({ModuleHeader("Kit000", 10)})},
         S{"CANCEL", "ended failed", "CANCEL"},
         Phase::Discarding},
        {"upload: the module refuses the request",
         {BeginRequest()},
         {Receive({ModuleCancel()})},
         S{"ended failed (" + Warning(msg::kRequestCanceled) + ")"},
         Phase::Idle},
        {"upload: the module cancels mid-file",
         {BeginRequest(), Receive({ModuleHeader("Kit000", 300)})},
         {Receive({Packet(0), ModuleCancel()}), Receive({Packet(1)})},
         S{"append 112", "ACK 1", "progress 112/300", "abandon",
           "ended failed (" + Warning(msg::kRequestCanceled) + ")"},
         Phase::Discarding},
        {"upload: six bad packets",
         {BeginRequest(), Receive({ModuleHeader("Kit000", 300)})},
         {Receive({Bad(0), Bad(0), Bad(0), Bad(0), Bad(0), Bad(0)})},
         S{"NAK 0", "NAK 0", "NAK 0", "NAK 0", "NAK 0", "abandon", "CANCEL", tooMany,
           "ended failed"},
         Phase::Discarding},
        {"upload: a wrong packet number is shown and counts as bad",
         {BeginRequest(), Receive({ModuleHeader("Kit000", 300)})},
         {Receive({Packet(1)})},
         S{"NAK 0", "plain: " + std::string("1 VS 0")},
         Phase::Receiving},
        {"upload: the whole file takes no longer than the request's limit",
         {BeginRequest(), Receive({ModuleHeader("Kit000", 300)})},
         {After(1000ms), Receive({Packet(0)}), After(1000ms)},
         S{"append 112", "ACK 1", "progress 112/300", "abandon", "CANCEL",
           "ended failed (" + Warning(msg::kRequestTimeOver) + ")"},
         Phase::Discarding},
        {"upload: a cancel that comes just before the EOF keeps nothing",
         {BeginRequest(), Receive({ModuleHeader("Kit000", 10)}), Receive({Packet(0, 10)})},
         {NoteCancel(), Receive({Eof()}), CancelByUser()},
         S{"abandon", "ended failed"},
         Phase::Idle},
        {"upload: an EOF followed by a CANCEL still saves the file",
         {BeginRequest(), Receive({ModuleHeader("Kit000", 10)}), Receive({Packet(0, 10)})},
         {Receive({Eof(), ModuleCancel()})},
         S{"commit", "ended ok"},
         Phase::Idle},
        {"upload: a file that cannot be created",
         {BeginRequest(), FailCreate()},
         {Receive({ModuleHeader("Kit000", 10)})},
         S{"create /up/Kit001.kit", "abandon", "CANCEL",
           "plain: " + std::string(msg::kCreateFileFailed) + "/up/Kit001.kit",
           Warning(msg::kOpenReceiveFileFailed), "ended failed"},
         Phase::Discarding},
        {"upload: a write that fails ends it with CANCEL",
         {BeginRequest(), Receive({ModuleHeader("Kit000", 300)}), FailAppend()},
         {Receive({Packet(0)}), Receive({Packet(1)})},
         S{"append 112", "abandon", "CANCEL", Warning(msg::kWriteUploadedFailed), "ended failed"},
         Phase::Discarding},
        {"upload: after a failed one the module's next header is a push",
         {BackupTo(), BeginRequest(), Receive({ModuleCancel()})},
         {Receive({ModuleHeader("Kit000", 10)})},
         S{"create /backup/Kit001.kit", "ACK 0", "push started", "progress 0/10"},
         Phase::Pushed},
        {"upload: an unusable name is refused with CANCEL",
         {BeginRequest()},
         {Receive({ModuleHeader("../Kit000", 10)})},
         S{"CANCEL", Warning(std::string(msg::kUnsafeModuleName) + "../Kit000"), "ended failed"},
         Phase::Discarding},

        // ---- A push: the module sends a file on its own; every ending is reported.
        {"push: saved into the backup folder",
         {BackupTo()},
         {Receive({ModuleHeader("Kit004", 10)}), Receive({Packet(0, 10)}), Receive({Eof()})},
         S{"create /backup/Kit005.kit", "ACK 0", "push started", "progress 0/10", "append 10",
           "ACK 1", "progress 10/10", "commit", "push saved"},
         Phase::Idle},
        {"push: ended by the module's CANCEL",
         {BackupTo(), Receive({ModuleHeader("Kit004", 300)}), Receive({Packet(0)})},
         {Receive({ModuleCancel()}), Receive({Packet(1)}), Receive({Eof()})},
         S{"abandon", "push failed"},
         Phase::Idle},
        {"push: six bad packets",
         {BackupTo(), Receive({ModuleHeader("Kit004", 300)})},
         {Receive({Bad(0), Bad(0), Bad(0), Bad(0), Bad(0), Bad(0)})},
         S{"NAK 0", "NAK 0", "NAK 0", "NAK 0", "NAK 0", "abandon", "CANCEL", "push failed",
           tooMany},
         Phase::Discarding},
        {"push: a file that cannot be created",
         {BackupTo(), FailCreate()},
         {Receive({ModuleHeader("Kit004", 10)})},
         S{"create /backup/Kit005.kit", "abandon", "CANCEL", "push started", "push failed",
           "plain: " + std::string(msg::kCreateFileFailed) + "/backup/Kit005.kit",
           Warning(msg::kOpenReceiveFileFailed)},
         Phase::Discarding},
        {"push: a file that cannot be committed",
         {BackupTo(), Receive({ModuleHeader("Kit004", 10)}), Receive({Packet(0, 10)}),
          FailCommit()},
         {Receive({Eof()})},
         S{"commit", "push failed", Warning(msg::kWriteUploadedFailed)},
         Phase::Idle},
        {"push: silence past the download limit since the last message",
         {BackupTo(), Receive({ModuleHeader("Kit004", 300)}), After(3000ms), Receive({Packet(0)})},
         {After(4999ms), After(1ms)},
         S{"abandon", "CANCEL", "push failed", Warning(msg::kDownloadTimeOver)},
         Phase::Discarding},
        {"push: the input closes",
         {BackupTo(), Receive({ModuleHeader("Kit004", 300)})},
         {CloseInput()},
         S{"abandon", "push failed"},
         Phase::Idle},
        {"push: a new header mid-file ends the first push and starts the next",
         {BackupTo(), Receive({ModuleHeader("Kit004", 300)})},
         {Receive({ModuleHeader("Kit005", 10)})},
         S{"abandon", "create /backup/Kit006.kit", "ACK 0", "push failed", "push started",
           "progress 0/10"},
         Phase::Pushed},
        {"push: an operation begun meanwhile ends it with CANCEL",
         {BackupTo(), Receive({ModuleHeader("Kit004", 300)})},
         {BeginListing()},
         S{"abandon", "CANCEL", "request *", "push failed"},
         Phase::Listing},
        {"push: a probe meanwhile is answered and the push goes on",
         {BackupTo(), Receive({ModuleHeader("Kit004", 300)})},
         {BeginProbe(21), Receive({BuildProbe(kModuleId)}), Receive({Packet(0)})},
         S{"probe", "ended ok", "append 112", "ACK 1", "progress 112/300"},
         Phase::Pushed},
        {"push: a packet with no file going on",
         {},
         {Receive({Packet(0)})},
         S{"CANCEL", Warning(msg::kPacketNotPrepared)},
         Phase::Idle},

        // ---- The listing and the probe.
        {"listing: names and sizes, every header cancelled",
         {BeginListing()},
         {Receive({ModuleHeader("Kit000", 300)}), Receive({ModuleHeader("Ptn004", 2048)}),
          Receive({ModuleHeader("*", 0)}), Receive({ModuleHeader("#", 0)})},
         S{"CANCEL", "CANCEL", "CANCEL", "CANCEL",
           "ended ok Kit001.kit=300 bytes Ptn005.ptn=2.00 K"},
         Phase::Idle},
        {"listing: time over; its late headers still make no file",
         {BeginListing()},
         {After(20000ms), Receive({ModuleHeader("Kit000", 300)}), Receive({ModuleHeader("#", 0)})},
         S{"ended failed (plain: " + std::string(msg::kFileNamesTimeOver) + ")", "CANCEL",
           "CANCEL"},
         Phase::Idle},
        {"probe: the echo answers it",
         {},
         {BeginProbe(21), Receive({BuildProbe(kModuleId)})},
         S{"probe", "ended ok"},
         Phase::Idle},
        {"probe: sent every interval, at most the count, then it fails",
         {},
         {BeginProbe(3), After(50ms), After(50ms), After(49ms), After(1ms)},
         S{"probe", "probe", "probe", "ended failed"},
         Phase::Idle},
        {"probe: a listing left running stays one",
         {BeginListing(), After(20000ms)},
         {BeginProbe(21), Receive({BuildProbe(kModuleId)}), Receive({ModuleHeader("Kit000", 300)})},
         S{"probe", "ended ok", "CANCEL"},
         Phase::ListingLeft},
        {"probe: cancelled by the person",
         {},
         {BeginProbe(21), CancelByUser(), After(50ms)},
         S{"probe", "ended failed"},
         Phase::Idle},
        {"probe: an echo with no probe out is nothing",
         {},
         {Receive({BuildProbe(kModuleId)})},
         S{},
         Phase::Idle},
        {"module request: passed on to be served while idle",
         {},
         {Receive({BuildRequest(kProgramId, kModuleId, kTypeBin, "Kit003")})},
         S{"serve Kit004.kit"},
         Phase::Idle},
    };
}

// A failing row is named by its text.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Runs every row of Cases as its own test.
class ProtocolTable : public ::testing::TestWithParam<Case> {};

TEST_P(ProtocolTable, AnswersAndEndsInItsPhase) {
    const Case& c = GetParam();
    Rig rig;
    // Set-up brings the machine to the state under test. Its trace is then dropped so the expected
    // lines start with the first compared step.
    for (const Step& step : c.setUp) step(rig);
    rig.trace.clear();
    for (const Step& step : c.steps) step(rig);
    // Compared whole, so a missing, extra or reordered line fails the row.
    EXPECT_EQ(rig.trace, c.expected);
    EXPECT_EQ(rig.protocol.CurrentPhase(), c.phase);
}

// gtest accepts only letters, digits and underscores in a parameter name and rejects duplicates.
// The row's text is therefore cut down to letters and digits, so "download: the module's CANCEL"
// becomes "downloadthemodulesCANCEL". Two rows that differ only in spaces or punctuation would
// clash.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char ch : std::string(info.param.name))
        if (std::isalnum(static_cast<unsigned char>(ch))) name.push_back(ch);
    return name;
}

INSTANTIATE_TEST_SUITE_P(Exchange, ProtocolTable, ::testing::ValuesIn(Cases()), CaseName);

// The deadlines the owner waits for: a push has the download limit from its last message, a
// WAIT pauses a download, the late answer has its own limit, and idle waits for nothing.
TEST(ProtocolDeadlines, NextDeadlineFollowsThePhase) {
    Rig rig;
    // Idle waits for nothing.
    EXPECT_FALSE(rig.protocol.NextDeadline());
    rig.protocol.SetBackupFolder("/backup/");
    // A push's header sets the deadline one packet timeout ahead.
    Receive({ModuleHeader("Kit004", 300)})(rig);
    EXPECT_EQ(rig.protocol.NextDeadline(), rig.now + kLimits.downloadPacketTimeout);
    After(1000ms)(rig);
    Receive({Packet(0)})(rig);
    // A packet 1000 ms later restarts that deadline from the packet, not from the header.
    EXPECT_EQ(rig.protocol.NextDeadline(), rig.now + kLimits.downloadPacketTimeout);
    Receive({Eof()})(rig);
    // The EOF commits the push and leaves nothing to wait for.
    EXPECT_FALSE(rig.protocol.NextDeadline());

    BeginSend()(rig);
    // A download waits for the answer to its header.
    EXPECT_EQ(rig.protocol.NextDeadline(), rig.now + kLimits.downloadHeaderTimeout);
    Receive({Wait()})(rig);
    // A WAIT replaces that deadline with the pause.
    EXPECT_EQ(rig.protocol.NextDeadline(), rig.now + kLimits.waitPause);
    // Back to idle before the request starts.
    CancelByUser()(rig);

    BeginRequest()(rig);
    After(kLimits.requestTimeout)(rig);
    // When the request times out, the late answer gets a fresh requestTimeout of its own from that
    // moment.
    EXPECT_EQ(rig.protocol.NextDeadline(), rig.now + kLimits.requestTimeout);
    After(kLimits.requestTimeout)(rig);
    // Once the late answer expires, nothing more is awaited.
    EXPECT_FALSE(rig.protocol.NextDeadline());
}

// What a file action of an earlier reception reports comes too late to touch the current one.
TEST(ProtocolFiles, AResultForAnEarlierReceptionIsIgnored) {
    Rig rig;
    rig.protocol.SetBackupFolder("/backup/");
    // Fed without Take, so its create can be answered by hand below.
    P::Output first = rig.protocol.Feed(ModuleHeader("Kit004", 300), rig.now);
    ASSERT_EQ(first.files.size(), 1u);
    rig.Take(rig.protocol.FileDone(first.files[0], true, rig.now));
    // The append for packet 0 is held back, still unanswered.
    P::Output packet = rig.protocol.Feed(Packet(0), rig.now);
    ASSERT_EQ(packet.files.size(), 1u);
    // The module starts another file before the write of the first one's packet is reported.
    rig.Take(rig.protocol.Feed(ModuleHeader("Kit005", 10), rig.now));
    rig.trace.clear();
    // The first reception's append now fails, but it names the old reception, so it must neither
    // cancel nor end the second push.
    rig.Take(rig.protocol.FileDone(packet.files[0], false, rig.now));
    EXPECT_TRUE(rig.trace.empty());
    EXPECT_EQ(rig.protocol.CurrentPhase(), Phase::Pushed);
}

// Any order of what the module sends, what the person does, what the files do and how time
// passes keeps the promises the owner builds on: every push that starts ends exactly once,
// every operation begun ends exactly once (at once when cancelled), a new file is begun only
// once the last one is committed or dropped, and a deadline handed over is never due again.
TEST(ProtocolPromises, HoldForAnyOrderOfEvents) {
    using Kind = P::FileAction::Kind;
    // A fixed seed, so the run number in a failure reproduces it.
    std::mt19937 rng(15);
    const auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    // The messages the module can send here, including a listing's end "#", an unusable name, a
    // bad packet, a probe echo and a request.
    const std::vector<Bytes> module = {ModuleHeader("Kit000", 300),
                                       ModuleHeader("Kit004", 200),
                                       ModuleHeader("#", 0),
                                       ModuleHeader("../x", 5),
                                       Packet(0),
                                       Packet(1),
                                       Packet(2, 76),
                                       Bad(0),
                                       Ack(),
                                       Ack(1),
                                       Nak(),
                                       Wait(),
                                       ModuleCancel(),
                                       Eof(),
                                       BuildProbe(kModuleId),
                                       BuildRequest(kProgramId, kModuleId, kTypeBin, "Kit003")};
    // 500 runs of 80 steps, each run with a fresh machine and fresh bookkeeping.
    for (int run = 0; run < 500; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        P protocol(kLimits);
        protocol.SetReceiveFolder("/up/");
        protocol.SetBackupFolder("/backup/");
        Clock::time_point now = Clock::time_point{} + std::chrono::hours(1);
        // What the test believes is open: a push, an operation it began, and the reception of the
        // file being written.
        bool pushOpen = false;
        bool operation = false;
        std::optional<std::uint32_t> openFile;
        // Checks each Output against that bookkeeping instead of tracing it. An ASSERT here
        // returns only from the lambda, which is why the step loop checks HasFatalFailure.
        const auto take = [&](P::Output out, const char* what) {
            for (std::size_t i = 0; i < out.files.size(); ++i) {
                const P::FileAction action = out.files[i];
                // A create needs no file open. Any other action must name the open reception, and
                // a commit or abandon closes it.
                if (action.kind == Kind::Create) {
                    ASSERT_FALSE(openFile) << what << ": a file begun over another";
                    openFile = action.reception;
                } else {
                    ASSERT_EQ(openFile, action.reception) << what << ": an action on no file";
                    if (action.kind != Kind::Append) openFile.reset();  // committed or dropped
                }
                if (action.kind == Kind::Abandon) continue;
                // One result in eight fails, so failed creates, appends and commits come up in
                // many runs.
                const bool ok = pick(8) != 0;
                out.Append(protocol.FileDone(action, ok, now));
            }
            // PushStarted opens a push; every other non-progress event, saved or failed, must
            // close one that was open.
            for (const auto& e : out.events) {
                if (e.kind == P::Event::Kind::PushStarted) {
                    ASSERT_FALSE(pushOpen) << what << ": a push started over another";
                    pushOpen = true;
                } else if (e.kind != P::Event::Kind::Progress) {
                    ASSERT_TRUE(pushOpen) << what << ": a push ended that never started";
                    pushOpen = false;
                }
            }
            // An end is accepted only while an operation the test began is running, and it closes
            // that operation.
            if (out.ended) {
                ASSERT_TRUE(operation) << what << ": an end with no operation";
                operation = false;
            }
        };
        for (int step = 0; step < 80; ++step) {
            // Twelve outcomes. 0 to 5 feed a random module message and flush half the time; 6 and
            // 7 let time pass; 8 cancels a running operation; 9 closes the input. The rest,
            // including 8 when nothing runs, begin an operation if none is running.
            const int what = pick(12);
            if (what < 6) {
                take(protocol.Feed(
                         module[static_cast<std::size_t>(pick(static_cast<int>(module.size())))],
                         now),
                     "feed");
                if (pick(2)) take(protocol.Flush(now), "flush");
            } else if (what < 8) {
                // Mostly steps under 60 ms. One in three jumps 6000 ms, past the 5000 ms of
                // silence at which the table's download rows fail, so timeouts happen.
                now += std::chrono::milliseconds(pick(3) == 0 ? 6000 : pick(60));
                const auto due = protocol.NextDeadline();
                if (due && now >= *due) {
                    take(protocol.OnDeadline(now), "deadline");
                    const auto next = protocol.NextDeadline();
                    // A deadline already handed over must move strictly later; otherwise an owner
                    // waiting on it would be woken again at once.
                    ASSERT_TRUE(!next || *next > now) << "a deadline still due";
                }
            } else if (what == 8 && operation) {
                // A cancel must end the operation within this same Output.
                take(protocol.Cancel(now), "cancel");
                ASSERT_FALSE(operation) << "a cancelled operation that did not end";
            } else if (what == 9) {
                take(protocol.InputClosed(), "input closed");
                // Closing the input must end any push, whatever phase it was in.
                ASSERT_FALSE(pushOpen) << "a push left open by a closed input";
            } else if (!operation) {
                // Marked before Begin is called, because the machine may end the operation inside
                // Begin's own Output and take then needs one open.
                operation = true;
                switch (pick(4)) {
                    case 0:
                        take(protocol.BeginProbe(now, 3), "probe");
                        break;
                    case 1:
                        take(protocol.BeginListing(now), "listing");
                        break;
                    case 2:
                        // Always Kit000.kit, the name one of the module's headers carries, so a
                        // request can be answered.
                        take(protocol.BeginRequest(now, "Kit000.kit"), "request");
                        break;
                    default:
                        take(protocol.BeginSend(now, "Kit000.kit", kFile), "send");
                        break;
                }
            }
            // Stops the whole test at the first broken promise, instead of walking on from a state
            // the bookkeeping no longer tracks.
            if (::testing::Test::HasFatalFailure()) return;
        }
        // Whatever is going on ends once the person cancels and time runs out.
        if (operation) take(protocol.Cancel(now), "final cancel");
        // The final cancel must have ended whatever operation was running.
        EXPECT_FALSE(operation);
        now += std::chrono::hours(1);
        // An hour later, a deadline call whether or not one is due, and then a closed input, must
        // leave no push open.
        take(protocol.OnDeadline(now), "final deadline");
        take(protocol.InputClosed(), "final close");
        EXPECT_FALSE(pushOpen);
    }
}

}  // namespace
}  // namespace veldo
