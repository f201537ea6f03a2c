// veldo-sim: the simulated module on a real MIDI port. It opens a virtual input and output,
// answers the program from a folder of files, and misbehaves on request. It prints "ready"
// once its ports are open and runs until SIGINT or SIGTERM; SIGUSR1 makes it push the files
// given with --push and ask for those given with --request.

#include <pthread.h>
#include <signal.h>

#include <CLI/CLI.hpp>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/FileIo.h"
#include "midi/MidiDeliveryLane.h"
#include "midi/RtMidiBackend.h"
#include "midi/SysExAssembler.h"
#include "sim/SimulatedModule.h"

namespace {

using veldo::SimFaults;
using veldo::SimTiming;

// Every message to the user and, with --verbose, every log line from the module goes to stderr
// under the program's name, so stdout carries only the "ready" line.
void Complain(const std::string& text) { std::fprintf(stderr, "veldo-sim: %s\n", text.c_str()); }

// "K" or "K:N": a packet position and a count (or milliseconds).
struct PositionAndCount {
    // kOff stands until a parse fills the position in.
    int position = SimFaults::kOff;
    int count = 0;
};

// Reads "K" or "K:N" into a position and a count, or returns nothing on bad input: "3:5" gives
// position 3 and count 5; "3" gives 3 and `defaultCount`; "3x", "-1", "3:" and an empty text give
// nothing (stoi's throw on no digits is caught).
std::optional<PositionAndCount> ParsePositionAndCount(const std::string& text, int defaultCount) {
    const auto colon = text.find(':');
    try {
        std::size_t used = 0;
        PositionAndCount pc;
        // With no colon, find returns npos and substr takes the whole text as the position.
        const std::string first = text.substr(0, colon);
        pc.position = std::stoi(first, &used);
        // `used` short of the text's length means trailing characters stoi stopped at, such as the
        // "x" of "3x", which makes the whole text bad.
        if (used != first.size() || pc.position < 0) return std::nullopt;
        pc.count = defaultCount;
        if (colon != std::string::npos) {
            const std::string second = text.substr(colon + 1);
            pc.count = std::stoi(second, &used);
            if (used != second.size() || pc.count < 0) return std::nullopt;
        }
        return pc;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// `form` names the two numbers for the help text, e.g. "K:N" or "K[:N]" when N may be left out.
CLI::Validator PositionAndCountCheck(std::string form) {
    // A form without brackets, such as "K:N", makes the colon required, so "--nak-storm 4" fails
    // while "--corrupt-packet 4" passes.
    const bool countRequired = form.find('[') == std::string::npos;
    return CLI::Validator(
        [countRequired, form](std::string& text) -> std::string {
            // The default count passed here only lets the parse succeed; the real default is
            // applied after parsing, in main.
            if (!ParsePositionAndCount(text, 1) ||
                (countRequired && text.find(':') == std::string::npos))
                return "expected " + form;
            return {};
        },
        form);
}

// Lets a hostile name carry any byte: "\xNN" stands for the byte NN.
std::string Unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Needs four characters from i (backslash, x, two hex digits); a short or non-hex sequence
        // such as "\x4" at the end is copied unchanged.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16)));
            // Together with the loop's own ++i this skips all four characters of the escape.
            i += 3;
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

// Waits for SIGINT, SIGTERM or SIGUSR1 (blocked in every thread), or for the deadline when one
// is given. Returns the signal, or 0 at the deadline.
int WaitForSignal(const sigset_t& signals,
                  std::optional<std::chrono::steady_clock::time_point> deadline) {
    // With no deadline, a failed sigwait is simply retried; it returns only with one of the three
    // signals.
    for (;;) {
        if (!deadline) {
            int signal = 0;
            if (sigwait(&signals, &signal) == 0) return signal;
            continue;
        }
        const auto left = *deadline - std::chrono::steady_clock::now();
        // A deadline already passed returns 0 at once, so a zero --act-after acts right after
        // "ready".
        if (left <= std::chrono::steady_clock::duration::zero()) return 0;
        // The time left is split for timespec: 1.5 s becomes tv_sec 1 and tv_nsec 500000000.
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        timespec wait{};
        wait.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        wait.tv_nsec = static_cast<long>(ns % 1'000'000'000);
        const int signal = sigtimedwait(&signals, nullptr, &wait);
        if (signal > 0) return signal;
        // EAGAIN means the time ran out; any other failure, such as EINTR, goes round again with
        // the time left computed anew.
        if (errno == EAGAIN) return 0;
    }
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"veldo-sim: the simulated drum module on a MIDI port", "veldo-sim"};
    std::string api = "auto";
    std::string name = "veldo-sim";
    std::string store;
    bool verbose = false;
    std::vector<std::string> pushes;
    std::vector<std::string> requests;
    // Below zero means no timed action; only SIGUSR1 then triggers the pushes and requests.
    int actAfter = -1;
    SimFaults faults;
    SimTiming timing;
    std::string corrupt, wrongNumber, nakStorm, waitStormPacket;
    // A handshake timeout of 0 means the option was not given (the check accepts only positive
    // values), so SimTiming keeps its own default.
    int waitStormHeader = 0, answerDelay = 0, handshakeTimeout = 0, resendAfter = 0;
    int slowListing = 0;
    std::string hostileName, hostileListingName;
    std::uint32_t announceLength = 0;

    app.add_option("--api", api, "MIDI system: alsa, jack or auto")
        ->check(CLI::IsMember({"auto", "alsa", "jack"}));
    app.add_option("--name", name, "Name of the client and of its input and output ports");
    app.add_option("--store", store, "Folder of the module's files (Kit001.kit, ...)")
        ->required()
        ->check(CLI::ExistingDirectory);
    app.add_flag("--verbose,-v", verbose, "Log every message and exchange to stderr");
    app.add_option("--push", pushes, "Store file to send unprompted on SIGUSR1 (Kit001.kit)");
    app.add_option("--request", requests, "Module file to ask the program for on SIGUSR1 (Kit000)");
    app.add_option("--act-after", actAfter, "Push and request this many ms after ready as well")
        ->check(CLI::NonNegativeNumber);

    auto* faultGroup = app.add_option_group("Faults");
    faultGroup->add_option("--only", faults.onlyName,
                           "Packet and header faults hit only this wire name");
    faultGroup->add_option("--corrupt-packet", corrupt, "Send packet K with a bad checksum N times")
        ->check(PositionAndCountCheck("K[:N]"));
    faultGroup->add_option("--wrong-number", wrongNumber, "Send packet K numbered K+1, N times")
        ->check(PositionAndCountCheck("K[:N]"));
    faultGroup->add_option("--duplicate-packet", faults.duplicatePacket, "Send packet K twice")
        ->check(CLI::NonNegativeNumber);
    faultGroup->add_option("--drop-packet", faults.dropPacket, "Lose packet K once (either way)")
        ->check(CLI::NonNegativeNumber);
    faultGroup
        ->add_option("--drop-ack", faults.dropAckPacket, "Lose the ACK of received packet K once")
        ->check(CLI::NonNegativeNumber);
    faultGroup->add_option("--nak-storm", nakStorm, "Answer received packet K with NAK N times")
        ->check(PositionAndCountCheck("K:N"));
    faultGroup
        ->add_option("--wait-storm-header", waitStormHeader,
                     "Answer the program's header WAIT for MS ms")
        ->check(CLI::NonNegativeNumber);
    faultGroup
        ->add_option("--wait-storm-packet", waitStormPacket,
                     "Answer received packet K WAIT every 20 ms for MS ms")
        ->check(PositionAndCountCheck("K:MS"));
    faultGroup->add_flag("--cancel-at-header", faults.cancelAtHeader,
                         "CANCEL instead of a header / for the program's header");
    faultGroup
        ->add_option("--cancel-at-packet", faults.cancelAtPacket, "CANCEL at packet K (either way)")
        ->check(CLI::NonNegativeNumber);
    faultGroup->add_flag("--cancel-at-last-packet", faults.cancelAtLastPacket,
                         "CANCEL at the last packet (either way)");
    faultGroup
        ->add_option("--vanish-after", faults.vanishAfterPacket,
                     "Fall silent for good after packet K")
        ->check(CLI::NonNegativeNumber);
    faultGroup->add_flag("--silent", faults.silent, "Answer nothing, not even the probe");
    faultGroup->add_option("--hostile-name", hostileName,
                           "Name every file sent this (\\xNN for any byte)");
    faultGroup->add_option("--hostile-listing-name", hostileListingName,
                           "Open the listing with this name (\\xNN for any byte)");
    // The option object is kept so the code can tell an explicit 0 from an option left out, since
    // 0 is a valid length.
    auto* announceOption = faultGroup
                               ->add_option("--announce-length", announceLength,
                                            "Announce this length in every header sent")
                               ->check(CLI::Range(0u, 0x0FFFFFFFu));

    auto* timingGroup = app.add_option_group("Timing");
    timingGroup
        ->add_option("--answer-delay", answerDelay,
                     "Wait MS ms before each packet and each packet answer")
        ->check(CLI::NonNegativeNumber);
    timingGroup
        ->add_option("--slow-listing", slowListing, "Wait MS ms before each header of a listing")
        ->check(CLI::NonNegativeNumber);
    timingGroup
        ->add_option("--handshake-timeout", handshakeTimeout,
                     "Give a transfer up after MS ms of silence (6000)")
        ->check(CLI::PositiveNumber);
    timingGroup
        ->add_option("--resend-after", resendAfter, "Send an unanswered packet again after MS ms")
        ->check(CLI::NonNegativeNumber);

    CLI11_PARSE(app, argc, argv);

    // An option left out is empty and leaves its fault off; the validators have already rejected
    // bad text, so pc fails here only for an empty string.
    if (auto pc = ParsePositionAndCount(corrupt, 1); !corrupt.empty() && pc) {
        faults.corruptPacket = pc->position;
        faults.corruptTimes = pc->count;
    }
    if (auto pc = ParsePositionAndCount(wrongNumber, 1); !wrongNumber.empty() && pc) {
        faults.wrongNumberPacket = pc->position;
        faults.wrongNumberTimes = pc->count;
    }
    // The validator makes the colon required here, so the default count of 0 is never used.
    if (auto pc = ParsePositionAndCount(nakStorm, 0); !nakStorm.empty() && pc) {
        faults.nakStormPacket = pc->position;
        faults.nakStormTimes = pc->count;
    }
    if (auto pc = ParsePositionAndCount(waitStormPacket, 0); !waitStormPacket.empty() && pc) {
        faults.waitStormPacket = pc->position;
        faults.waitStormPacketFor = std::chrono::milliseconds(pc->count);
    }
    faults.waitStormHeader = std::chrono::milliseconds(waitStormHeader);
    faults.listingHeaderPause = std::chrono::milliseconds(slowListing);
    faults.hostileHeaderName = Unescape(hostileName);
    faults.hostileListingName = Unescape(hostileListingName);
    if (announceOption->count() > 0) faults.announcedLength = announceLength;
    timing.answerDelay = std::chrono::milliseconds(answerDelay);
    // Only a given timeout replaces SimTiming's default.
    if (handshakeTimeout > 0) timing.handshakeTimeout = std::chrono::milliseconds(handshakeTimeout);
    timing.resendAfter = std::chrono::milliseconds(resendAfter);

    // Every thread made from here on inherits the mask, so only sigwait sees these.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGUSR1);
    // Blocking happens before the backend and lane create their threads, so no thread gets the
    // default action (termination) for these signals.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // A null backend means the --api value was not one the backend knows; exit code 2 tells this
    // apart from the port failure's 1.
    auto backend = veldo::RtMidiBackend::Create(api, name);
    if (!backend) {
        Complain("unknown MIDI system: " + api);
        return 2;
    }
    veldo::SimulatedModule::Logger log;
    // The logger stays empty unless --verbose is given.
    if (verbose) log = [](const std::string& line) { Complain(line); };
    veldo::SimulatedModule module(
        store, [&backend](const veldo::Bytes& message) { backend->SendSysEx(message); }, faults,
        timing, log);

    // The MIDI system's thread only queues the bytes; the lane's thread puts the messages
    // together and hands them to the module.
    veldo::MidiDeliveryLane lane;
    veldo::SysExAssembler assembler;
    // The assembler is fed only from the lane's thread, one chunk at a time, and each complete
    // SysEx message it yields goes to the module in order.
    lane.SetReceiver([&](std::span<const std::uint8_t> chunk) {
        for (const auto& message : assembler.Feed(chunk)) module.OnMessage(message);
    });
    // The output is opened only if the input opened, because && stops at the first failure.
    const bool open = backend->OpenVirtualInput(name, [&lane](std::span<const std::uint8_t> chunk) {
        lane.Post(chunk);
    }) && backend->OpenVirtualOutput(name);
    if (!open) {
        Complain("cannot open the " + std::string(backend->SystemName()) +
                 " ports: " + backend->LastError());
        backend->CloseInput();
        // Locals are destroyed in reverse order, the assembler before the lane, so the receiver
        // that refers to the assembler and the module is emptied before returning.
        lane.SetReceiver({});
        return 1;
    }
    // Flushed at once, so a process reading the pipe sees "ready" as soon as the ports are open
    // rather than when the buffer fills.
    std::fputs("ready\n", stdout);
    std::fflush(stdout);

    // A store file the module cannot push is reported and skipped; the other pushes and all
    // requests still go ahead.
    const auto act = [&] {
        for (const auto& file : pushes)
            if (!module.PushFile(file)) Complain("not a module file of the store: " + file);
        for (const auto& wireName : requests) module.SendRequestForFile(wireName);
    };
    std::optional<std::chrono::steady_clock::time_point> actAt;
    if (actAfter >= 0)
        actAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(actAfter);
    for (;;) {
        const int signal = WaitForSignal(signals, actAt);
        // 0 means the --act-after deadline passed: it is cleared so the timed action runs once,
        // and from then on only signals end the wait.
        if (signal == 0) {
            actAt.reset();
            act();
        } else if (signal == SIGUSR1) {
            act();
        } else {
            // SIGINT and SIGTERM are the only other signals in the set, and each ends the loop.
            break;
        }
    }

    // Input first, so nothing reaches the module while it stops.
    backend->CloseInput();
    // As on the failure path, the receiver is emptied before the assembler and the lane are
    // destroyed.
    lane.SetReceiver({});
    return 0;
}
