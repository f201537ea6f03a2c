#include "../engine/EngineTestSupport.h"
// (first: see there)

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/Messages.h"
#include "common/Text.h"
#include "midi/EngineLimits.h"
#include "midi/FileDumpSession.h"
#include "midi/LoopbackMidi.h"
#include "midi/MidiPort.h"
#include "sim/SimulatedModule.h"

// The fault table: every way the module or the cable can misbehave, run through the real engine
// over the in-process cable against the simulated module. Each row says what the user is told,
// how long the operation may take, whether we told the module to stop, and what the folders
// hold afterwards: a good file that was there stays as it was, and nothing partial or
// temporary is ever left.

namespace veldo {
namespace {

using namespace test;
using Clock = std::chrono::steady_clock;
using Outcome = SimTransfer::Outcome;

// What a row runs.
enum class Op {
    Upload,            // RequestFile("Kit001.kit"): the module's Kit000 into the local folder
    Download,          // SendFile of Kit001.kit from the outbox folder to the module
    Listing,           // GetFileNames
    Push,              // the module pushes Kit003.kit while nothing runs
    PushAfterListing,  // the same right after a listing
    ModuleRequest,     // the module asks for a file (served from the kit folder)
};

// Faults on the cable from the program to the module: what the module cannot do to itself.
struct CableFault {
    enum class Kind {
        None,
        DropAck,            // the program's ACK naming `packet` is lost, `times` times
        CorruptPacket,      // the program's packet `packet` arrives damaged, `times` times
        RenumberPacket,     // ...arrives carrying the next number, `times` times
        PushDuringListing,  // after the program's first listing answer the module pushes a file
    };
    Kind kind = Kind::None;
    int packet = 0;
    int times = 1;
};

// The engine limit that ends the operation, or that it has to stay within.
// ListingAnswer: the listing's own limit, which starts once the probe before it is answered.
enum class Limit { Request, Probe, Listing, ListingAnswer, DownloadHeader, DownloadPacket, Serve };

struct FaultCase {
    std::string name;
    Op op = Op::Upload;
    SimFaults faults{};
    CableFault cable{};
    bool moduleResends = false;  // the module sends an unanswered packet again
    std::string requestName{};   // ModuleRequest: the wire name asked for

    bool succeeds = false;
    std::vector<std::string> messages{};  // every text shown, in order
    Limit limit = Limit::Request;
    bool timesOut = false;  // ends at `limit`, so it takes at least that long
    int cancels = 0;        // CANCEL messages the program sent (listing answers included)
    // How the module saw the exchange; none: it took part in none.
    std::optional<Outcome> moduleOutcome{};
    std::vector<std::string> listed{};  // Listing: names and size texts
    std::vector<std::string> sizes{};
    // Push: the engine takes the header as the start of a push (and reports it, and its end);
    // a header it refuses starts nothing.
    bool pushStarts = true;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

template <class Set>
SimFaults With(Set set) {
    SimFaults faults;
    set(faults);
    return faults;
}

std::string Text(std::string_view text) { return std::string(text); }

std::vector<std::string> Repeated(const std::string& text, int times) {
    return std::vector<std::string>(static_cast<std::size_t>(times), text);
}

// Every file is 600 bytes: packets 0 to 5 of 112, 112, 112, 112, 112 and 40 bytes.
constexpr std::size_t kFileSize = 600;
constexpr std::size_t kPushedSize = 300;
constexpr std::size_t kServedSize = 250;
constexpr std::uint32_t kLargestLength = 268435455;  // 0x0FFFFFFF, all a header can carry

constexpr auto kLimit = std::chrono::milliseconds(500);
// A storm the engine rides out, and one that outlasts its limit.
constexpr auto kShortStorm = std::chrono::milliseconds(100);
constexpr auto kLongStorm = 2 * kLimit;
// A module this slow between listing headers sends its second one after the listing's limit.
constexpr auto kSlowListingHeader = std::chrono::milliseconds(400);
// Room for a loaded machine (the suite also runs under sanitizers); the limits are what count.
constexpr auto kSlack = std::chrono::seconds(3);
// How long a person reads a message: longer than any of the table's time limits.
constexpr auto kHeldOpen = 2 * kLimit;

EngineLimits ShortLimits() {
    EngineLimits limits;
    limits.probeInterval = std::chrono::milliseconds(5);
    limits.requestTimeout = kLimit;
    limits.listingTimeout = kLimit;
    limits.downloadHeaderTimeout = kLimit;
    limits.downloadPacketTimeout = kLimit;
    return limits;
}

Clock::duration LimitOf(Limit limit, const EngineLimits& l) {
    const Clock::duration probe = l.probeInterval * l.probeSends;
    switch (limit) {
        case Limit::Request:
            return l.requestTimeout;
        case Limit::Probe:
            return probe;
        case Limit::Listing:
            return probe + l.listingTimeout;
        case Limit::ListingAnswer:
            return l.listingTimeout;
        case Limit::DownloadHeader:
            return l.downloadHeaderTimeout;
        case Limit::DownloadPacket:
            return l.downloadPacketTimeout;
        case Limit::Serve:
            return l.downloadHeaderTimeout + l.downloadPacketTimeout;
    }
    return {};
}

// Names the module may send that must never become part of a path.
struct HostileName {
    const char* label;
    std::string name;
};
std::vector<HostileName> HostileNames() {
    return {
        {"Slash", "Kit/000"},
        {"Backslash", "Kit\\000"},
        {"DotDotPath", "../Kit000"},
        {"DotDot", ".."},
        {"ControlCharacter", std::string("Kit\x01") + "000"},
        {"DeleteCharacter", std::string("Kit\x7F") + "000"},
        {"Over64Characters", std::string(65, 'K')},
    };
}

std::vector<FaultCase> Cases() {
    using K = CableFault::Kind;
    const std::string unsafe = Text(msg::kUnsafeModuleName);
    const std::string refused = Text(msg::kRequestRefused);
    std::vector<FaultCase> cases = {
        // --- Lost packet ---
        {.name = "Upload_LostPacket_ModuleSendsItAgain",
         .faults = With([](SimFaults& f) { f.dropPacket = 2; }),
         .moduleResends = true,
         .succeeds = true,
         .moduleOutcome = Outcome::Completed},
        {.name = "Upload_LostPacket_ModuleWaits",
         .faults = With([](SimFaults& f) { f.dropPacket = 2; }),
         .messages = {Text(msg::kRequestTimeOver)},
         .timesOut = true,
         .cancels = 1,
         .moduleOutcome = Outcome::CanceledByProgram},
        {.name = "Download_LostPacket",
         .op = Op::Download,
         .faults = With([](SimFaults& f) { f.dropPacket = 2; }),
         .messages = {Text(msg::kDownloadTimeOver)},
         .limit = Limit::DownloadPacket,
         .timesOut = true,
         .moduleOutcome = Outcome::TimedOut},

        // --- Lost ACK ---
        // The module sends the packet we took again; its number is not the one expected, so
        // it counts as bad like any other, and the sixth copy ends the upload.
        {.name = "Upload_LostAck_ModuleSendsThePacketAgain",
         .cable = {K::DropAck, 3},
         .moduleResends = true,
         .messages =
             [] {
                 auto m = Repeated("2 VS 3", 6);
                 m.push_back(Text(msg::kPacketErrorFiveTimes));
                 return m;
             }(),
         .cancels = 1,
         .moduleOutcome = Outcome::CanceledByProgram},
        {.name = "Upload_LostAck_ModuleWaits",
         .cable = {K::DropAck, 3},
         .messages = {Text(msg::kRequestTimeOver)},
         .timesOut = true,
         .cancels = 1,
         .moduleOutcome = Outcome::CanceledByProgram},
        {.name = "Download_LostAck",
         .op = Op::Download,
         .faults = With([](SimFaults& f) { f.dropAckPacket = 2; }),
         .messages = {Text(msg::kDownloadTimeOver)},
         .limit = Limit::DownloadPacket,
         .timesOut = true,
         .moduleOutcome = Outcome::TimedOut},

        // --- Corrupt checksum ---
        {.name = "Upload_CorruptOnce",
         .faults = With([](SimFaults& f) { f.corruptPacket = 2; }),
         .succeeds = true,
         .moduleOutcome = Outcome::Completed},
        {.name = "Upload_CorruptSixTimes",
         .faults = With([](SimFaults& f) {
             f.corruptPacket = 2;
             f.corruptTimes = 6;
         }),
         .messages = {Text(msg::kPacketErrorFiveTimes)},
         .cancels = 1,
         .moduleOutcome = Outcome::CanceledByProgram},
        {.name = "Download_CorruptOnce",
         .op = Op::Download,
         .cable = {K::CorruptPacket, 2},
         .succeeds = true,
         .limit = Limit::DownloadPacket,
         .moduleOutcome = Outcome::Completed},
        // A download sends a packet again on every NAK, as often as we would NAK a packet of
        // the module's (five times); the sixth NAK ends it, as a sixth bad packet ends a
        // reception.
        {.name = "Download_CorruptFiveTimes",
         .op = Op::Download,
         .cable = {K::CorruptPacket, 2, 5},
         .succeeds = true,
         .limit = Limit::DownloadPacket,
         .moduleOutcome = Outcome::Completed},
        {.name = "Download_CorruptSixTimes",
         .op = Op::Download,
         .cable = {K::CorruptPacket, 2, 6},
         .messages = {Text(msg::kPacketErrorFiveTimes)},
         .limit = Limit::DownloadPacket,
         .cancels = 1,
         .moduleOutcome = Outcome::CanceledByProgram},

        // --- Wrong packet number ---
        {.name = "Upload_WrongPacketNumber",
         .faults = With([](SimFaults& f) { f.wrongNumberPacket = 2; }),
         .succeeds = true,
         .messages = {"3 VS 2"},
         .moduleOutcome = Outcome::Completed},
        {.name = "Upload_WrongPacketNumberSixTimes",
         .faults = With([](SimFaults& f) {
             f.wrongNumberPacket = 2;
             f.wrongNumberTimes = 6;
         }),
         .messages =
             [] {
                 auto m = Repeated("3 VS 2", 6);
                 m.push_back(Text(msg::kPacketErrorFiveTimes));
                 return m;
             }(),
         .cancels = 1,
         .moduleOutcome = Outcome::CanceledByProgram},
        {.name = "Download_WrongPacketNumber",
         .op = Op::Download,
         .cable = {K::RenumberPacket, 2},
         .succeeds = true,
         .limit = Limit::DownloadPacket,
         .moduleOutcome = Outcome::Completed},

        // --- Duplicate packet ---
        {.name = "Upload_DuplicatePacket",
         .faults = With([](SimFaults& f) { f.duplicatePacket = 2; }),
         .succeeds = true,
         .messages = {"2 VS 3"},
         .moduleOutcome = Outcome::Completed},

        // --- WAIT storms ---
        {.name = "Upload_WaitStormOnHeader_RiddenOut",
         .faults = With([](SimFaults& f) { f.waitBeforeHeader = kShortStorm; }),
         .succeeds = true,
         .moduleOutcome = Outcome::Completed},
        // The header that comes after we gave up is turned away: a request reported as
        // failed writes nothing.
        {.name = "Upload_WaitStormOnHeader_OutlastsTheLimit",
         .faults = With([](SimFaults& f) { f.waitBeforeHeader = kLongStorm; }),
         .messages = {Text(msg::kRequestTimeOver)},
         .timesOut = true,
         .cancels = 1,
         .moduleOutcome = Outcome::CanceledByProgram},
        {.name = "Upload_WaitStormOnPacket_RiddenOut",
         .faults = With([](SimFaults& f) {
             f.waitBeforePacket = 2;
             f.waitBeforePacketFor = kShortStorm;
         }),
         .succeeds = true,
         .moduleOutcome = Outcome::Completed},
        {.name = "Upload_WaitStormOnPacket_OutlastsTheLimit",
         .faults = With([](SimFaults& f) {
             f.waitBeforePacket = 2;
             f.waitBeforePacketFor = kLongStorm;
         }),
         .messages = {Text(msg::kRequestTimeOver)},
         .timesOut = true,
         .cancels = 1,
         .moduleOutcome = Outcome::CanceledByProgram},
        {.name = "Download_WaitStormOnHeader_RiddenOut",
         .op = Op::Download,
         .faults = With([](SimFaults& f) { f.waitStormHeader = kShortStorm; }),
         .succeeds = true,
         .limit = Limit::DownloadHeader,
         .moduleOutcome = Outcome::Completed},
        // A WAIT does not restart the header's clock.
        {.name = "Download_WaitStormOnHeader_OutlastsTheLimit",
         .op = Op::Download,
         .faults = With([](SimFaults& f) { f.waitStormHeader = kLongStorm; }),
         .messages = {Text(msg::kDownloadTimeOver)},
         .limit = Limit::DownloadHeader,
         .timesOut = true,
         .moduleOutcome = Outcome::TimedOut},
        {.name = "Download_WaitStormOnPacket_RiddenOut",
         .op = Op::Download,
         .faults = With([](SimFaults& f) {
             f.waitStormPacket = 2;
             f.waitStormPacketFor = kShortStorm;
         }),
         .succeeds = true,
         .limit = Limit::DownloadPacket,
         .moduleOutcome = Outcome::Completed},
        {.name = "Download_WaitStormOnPacket_OutlastsTheLimit",
         .op = Op::Download,
         .faults = With([](SimFaults& f) {
             f.waitStormPacket = 2;
             f.waitStormPacketFor = kLongStorm;
         }),
         .messages = {Text(msg::kDownloadTimeOver)},
         .limit = Limit::DownloadPacket,
         .timesOut = true,
         .moduleOutcome = Outcome::TimedOut},

        // --- CANCEL from the module ---
        {.name = "Upload_ModuleCancelsAtHeader",
         .faults = With([](SimFaults& f) { f.cancelAtHeader = true; }),
         .messages = {Text(msg::kRequestCanceled)},
         .moduleOutcome = Outcome::CanceledByModule},
        {.name = "Upload_ModuleCancelsMidFile",
         .faults = With([](SimFaults& f) { f.cancelAtPacket = 2; }),
         .messages = {Text(msg::kRequestCanceled)},
         .moduleOutcome = Outcome::CanceledByModule},
        {.name = "Upload_ModuleCancelsAtLastPacket",
         .faults = With([](SimFaults& f) { f.cancelAtLastPacket = true; }),
         .messages = {Text(msg::kRequestCanceled)},
         .moduleOutcome = Outcome::CanceledByModule},
        {.name = "Download_ModuleCancelsAtHeader",
         .op = Op::Download,
         .faults = With([](SimFaults& f) { f.cancelAtHeader = true; }),
         .messages = {Text(msg::kTransmissionCanceled)},
         .limit = Limit::DownloadHeader,
         .moduleOutcome = Outcome::CanceledByModule},
        {.name = "Download_ModuleCancelsMidFile",
         .op = Op::Download,
         .faults = With([](SimFaults& f) { f.cancelAtPacket = 2; }),
         .messages = {Text(msg::kTransmissionCanceled)},
         .limit = Limit::DownloadPacket,
         .moduleOutcome = Outcome::CanceledByModule},
        {.name = "Download_ModuleCancelsAtLastPacket",
         .op = Op::Download,
         .faults = With([](SimFaults& f) { f.cancelAtLastPacket = true; }),
         .messages = {Text(msg::kTransmissionCanceled)},
         .limit = Limit::DownloadPacket,
         .moduleOutcome = Outcome::CanceledByModule},

        // --- A silent module ---
        {.name = "Upload_SilentModule",
         .faults = With([](SimFaults& f) { f.silent = true; }),
         .messages = {Text(msg::kRequestTimeOver)},
         .timesOut = true},
        {.name = "Download_SilentModule",
         .op = Op::Download,
         .faults = With([](SimFaults& f) { f.silent = true; }),
         .messages = {Text(msg::kDownloadTimeOver)},
         .limit = Limit::DownloadHeader,
         .timesOut = true},
        {.name = "Listing_SilentModule",
         .op = Op::Listing,
         .faults = With([](SimFaults& f) { f.silent = true; }),
         .messages = {Text(msg::kConnectFailed)},
         .limit = Limit::Probe,
         .timesOut = true},

        // A listing that outlasts its limit: the late headers are still listing headers,
        // answered CANCEL, and none becomes a file.
        {.name = "Listing_SlowModule",
         .op = Op::Listing,
         .faults = With([](SimFaults& f) { f.listingHeaderPause = kSlowListingHeader; }),
         .messages = {Text(msg::kFileNamesTimeOver)},
         .limit = Limit::ListingAnswer,
         .timesOut = true,
         .cancels = 3,
         .moduleOutcome = Outcome::Completed},

        // --- A module that vanishes mid-transfer ---
        {.name = "Upload_ModuleVanishesMidFile",
         .faults = With([](SimFaults& f) { f.vanishAfterPacket = 2; }),
         .messages = {Text(msg::kRequestTimeOver)},
         .timesOut = true,
         .cancels = 1,
         .moduleOutcome = Outcome::Vanished},
        {.name = "Download_ModuleVanishesMidFile",
         .op = Op::Download,
         .faults = With([](SimFaults& f) { f.vanishAfterPacket = 2; }),
         .messages = {Text(msg::kDownloadTimeOver)},
         .limit = Limit::DownloadPacket,
         .timesOut = true,
         .moduleOutcome = Outcome::Vanished},

        // A packet the module NAKs: sent again as often as we would NAK one, then given up.
        {.name = "Download_NakFiveTimesIsRiddenOut",
         .op = Op::Download,
         .faults = With([](SimFaults& f) {
             f.nakStormPacket = 1;
             f.nakStormTimes = 5;
         }),
         .succeeds = true,
         .limit = Limit::DownloadPacket,
         .moduleOutcome = Outcome::Completed},
        {.name = "Download_NakWithoutEnd",
         .op = Op::Download,
         .faults = With([](SimFaults& f) {
             f.nakStormPacket = 1;
             f.nakStormTimes = 1000000;
         }),
         .messages = {Text(msg::kPacketErrorFiveTimes)},
         .limit = Limit::DownloadPacket,
         .cancels = 1,
         .moduleOutcome = Outcome::CanceledByProgram},

        // --- Unsolicited pushes ---
        {.name = "Push_WhileIdle",
         .op = Op::Push,
         .succeeds = true,
         .moduleOutcome = Outcome::Completed},
        // Every failed push ends: the module's CANCEL, bad packets, silence. Nothing is kept
        // and the backup notice is told to come down.
        {.name = "Push_ModuleCancelsMidFile",
         .op = Op::Push,
         .faults = With([](SimFaults& f) { f.cancelAtPacket = 1; }),
         .moduleOutcome = Outcome::CanceledByModule},
        {.name = "Push_ModuleCancelsAtTheLastPacket",
         .op = Op::Push,
         .faults = With([](SimFaults& f) { f.cancelAtLastPacket = true; }),
         .moduleOutcome = Outcome::CanceledByModule},
        {.name = "Push_CorruptPacketSixTimes",
         .op = Op::Push,
         .faults = With([](SimFaults& f) {
             f.corruptPacket = 1;
             f.corruptTimes = 6;
         }),
         .messages = {Text(msg::kPacketErrorFiveTimes)},
         .cancels = 1,
         .moduleOutcome = Outcome::CanceledByProgram},
        {.name = "Push_ModuleVanishesMidFile",
         .op = Op::Push,
         .faults = With([](SimFaults& f) { f.vanishAfterPacket = 1; }),
         .messages = {Text(msg::kDownloadTimeOver)},
         .limit = Limit::DownloadPacket,
         .timesOut = true,
         .cancels = 1,
         .moduleOutcome = Outcome::Vanished},
        // A listing ends without EOF; the push after it is still one nobody asked for.
        {.name = "Push_AfterAListing",
         .op = Op::PushAfterListing,
         .succeeds = true,
         .limit = Limit::Listing,
         .cancels = 3,
         .moduleOutcome = Outcome::Completed},
        // Any header while a listing runs is a listing entry: listed, answered CANCEL, not
        // written.
        {.name = "Push_WhileAListingRuns",
         .op = Op::Listing,
         .cable = {K::PushDuringListing},
         .succeeds = true,
         .limit = Limit::Listing,
         .cancels = 4,
         .moduleOutcome = Outcome::Completed,
         .listed = {"Kit001.kit", "Kit005.kit", "Kit003.kit"},
         .sizes = {"600 bytes", "100 bytes", "300 bytes"}},

        // --- The largest length a header can announce ---
        {.name = "Upload_HeaderAnnouncesLargestLength",
         .faults = With([](SimFaults& f) { f.announcedLength = kLargestLength; }),
         .succeeds = true,
         .moduleOutcome = Outcome::Completed},
        {.name = "Listing_HeaderAnnouncesLargestLength",
         .op = Op::Listing,
         .faults = With([](SimFaults& f) { f.announcedLength = kLargestLength; }),
         .succeeds = true,
         .limit = Limit::Listing,
         .cancels = 3,
         .moduleOutcome = Outcome::Completed,
         .listed = {"Kit001.kit", "Kit003.kit"},
         .sizes = {"256.00 M", "256.00 M"}},

        // --- Requests from the module ---
        {.name = "ModuleRequest_ServedFromTheKitFolder",
         .op = Op::ModuleRequest,
         .requestName = "Kit001",
         .succeeds = true,
         .limit = Limit::Serve,
         .moduleOutcome = Outcome::Completed},
        {.name = "ModuleRequest_FileNotInItsFolder",
         .op = Op::ModuleRequest,
         .requestName = "Kit000",
         .messages = {refused + "Kit000"},
         .limit = Limit::Serve,
         .cancels = 1,
         .moduleOutcome = Outcome::CanceledByProgram},
        {.name = "ModuleRequest_KindWithoutAFolder",
         .op = Op::ModuleRequest,
         .requestName = "Ptn000",
         .messages = {refused + "Ptn000"},
         .limit = Limit::Serve,
         .cancels = 1,
         .moduleOutcome = Outcome::CanceledByProgram},
        {.name = "ModuleRequest_NotAKindWeServe",
         .op = Op::ModuleRequest,
         .requestName = "Data000",
         .messages = {refused + "Data000"},
         .limit = Limit::Serve,
         .cancels = 1,
         .moduleOutcome = Outcome::CanceledByProgram},
    };

    // Hostile names, wherever the module can send a name.
    for (const auto& hostile : HostileNames()) {
        const std::string label = hostile.label;
        cases.push_back({.name = "Upload_HostileName_" + label,
                         .faults = With([&](SimFaults& f) { f.hostileHeaderName = hostile.name; }),
                         .messages = {unsafe + EscapeUnprintable(hostile.name)},
                         .cancels = 1,
                         .moduleOutcome = Outcome::CanceledByProgram});
        cases.push_back({.name = "Push_HostileName_" + label,
                         .op = Op::Push,
                         .faults = With([&](SimFaults& f) { f.hostileHeaderName = hostile.name; }),
                         .messages = {unsafe + EscapeUnprintable(hostile.name)},
                         .cancels = 1,
                         .moduleOutcome = Outcome::CanceledByProgram,
                         .pushStarts = false});
        cases.push_back({.name = "Listing_HostileName_" + label,
                         .op = Op::Listing,
                         .faults = With([&](SimFaults& f) { f.hostileListingName = hostile.name; }),
                         .succeeds = true,
                         .limit = Limit::Listing,
                         .cancels = 4,
                         .moduleOutcome = Outcome::Completed,
                         .listed = {"Kit001.kit", "Kit003.kit"},
                         .sizes = {"600 bytes", "300 bytes"}});
        cases.push_back({.name = "ModuleRequest_HostileName_" + label,
                         .op = Op::ModuleRequest,
                         .requestName = hostile.name,
                         .messages = {unsafe + EscapeUnprintable(hostile.name)},
                         .limit = Limit::Serve,
                         .cancels = 1,
                         .moduleOutcome = Outcome::CanceledByProgram});
    }
    return cases;
}

const std::string kOldLocal = "good old kit";
const std::string kOldBackup = "good old backup";
const std::string kOldOnModule = "module's own kit";

class FaultTable : public ::testing::TestWithParam<FaultCase> {
protected:
    FaultTable() : loop("VELDO Sim"), port(loop.ProgramSide()) {}

    ~FaultTable() override {
        loop.SetPeerHandler(nullptr);
        session.reset();
        module.reset();
    }

    // The module's store: Kit001.kit (the file uploads fetch and downloads replace) and
    // Kit003.kit (the file it pushes). The local folder and the backup folder each hold a good
    // old file of the same name; the outbox holds the file downloads send; the kit folder
    // holds the file the module may ask for.
    void Start(const FaultCase& c) {
        storeKit = RandomBytes(kFileSize, 1);
        pushed = RandomBytes(kPushedSize, 2);
        sent = RandomBytes(kFileSize, 3);
        served = RandomBytes(kServedSize, 4);
        store.write("Kit001.kit", c.op == Op::Download ? AsBytes(kOldOnModule) : storeKit);
        store.write("Kit003.kit", pushed);
        local.write("Kit001.kit", kOldLocal);
        backup.write("Kit003.kit", kOldBackup);
        outbox.write("Kit001.kit", sent);
        kits.write("Kit002.kit", served);

        cable = c.cable;
        SimTiming timing;
        timing.handshakeTimeout = 2 * kLimit;
        if (c.moduleResends) timing.resendAfter = std::chrono::milliseconds(60);
        module = std::make_unique<SimulatedModule>(
            store.path(), [this](const Bytes& m) { loop.SendToProgram(m); }, c.faults, timing);
        loop.SetPeerHandler([this](std::span<const std::uint8_t> m) { FromProgram(m); });
        port.EnumerateDevices();
        session = std::make_unique<FileDumpSession>(port, dialogs, ShortLimits());
        session->SetObserver(&observer);
        session->SetReceiveFolder(local.path());
        session->SetBackupFolder(backup.path());
        session->SetServedFolders(kits.path(), "", "", "");
        ASSERT_EQ(session->OpenInput(0), 0);
        ASSERT_TRUE(session->OpenOutput(0));
    }

    // Everything the program sends passes here on its way to the module (on the cable's
    // thread, one message at a time).
    void FromProgram(std::span<const std::uint8_t> m) {
        Bytes message(m.begin(), m.end());
        if (IsHandshakeMessage(message, kHandshakeCancel)) {
            std::lock_guard lock(cancelMutex);
            ++cancels;
            cancelSeen.notify_all();
        }
        using K = CableFault::Kind;
        const bool hit = cableHits < cable.times;
        const auto packet = ParseDataPacket(message);
        const bool packetHit = hit && packet && packet->packetNumber == cable.packet;
        switch (cable.kind) {
            case K::None:
                break;
            case K::DropAck:
                if (hit && IsHandshakeMessage(message, kHandshakeAck) &&
                    message[4] == cable.packet) {
                    ++cableHits;
                    return;
                }
                break;
            case K::CorruptPacket:
                if (packetHit) {
                    ++cableHits;
                    message[message.size() - 2] ^= 0x01;
                }
                break;
            case K::RenumberPacket:
                if (packetHit) {
                    ++cableHits;
                    const Bytes encoded(packet->encoded.begin(), packet->encoded.end());
                    message = BuildEncodedDataPacket(
                        message[2], NextPacketNumber(packet->packetNumber), encoded);
                }
                break;
            case K::PushDuringListing:
                // Between two listing headers the module starts pushing Kit004.
                if (hit && IsHandshakeMessage(message, kHandshakeCancel)) {
                    ++cableHits;
                    loop.SendToProgram(ModuleHeader("Kit004", 100));
                }
                break;
        }
        module->OnMessage(message);
    }

    // Lets everything in flight arrive: a probe round trip passes behind whatever the program
    // sent last (the module takes its messages in order), then the module finishes what it is
    // doing, then a second round trip brings in all it sent. Silent or vanished modules echo
    // nothing; their probes just run out.
    void Settle() {
        session->ProbeDevice();
        ASSERT_TRUE(module->WaitUntilIdle(std::chrono::seconds(10)));
        session->ProbeDevice();
    }

    struct Result {
        bool ok = false;
        Clock::duration elapsed{};
        std::vector<std::string> names;
        std::vector<std::string> sizes;
    };

    Result Run(const FaultCase& c) {
        Result r;
        const auto start = Clock::now();
        switch (c.op) {
            case Op::Upload:
                r.ok = session->RequestFile("Kit001.kit");
                break;
            case Op::Download:
                r.ok = session->SendFile(outbox.file("Kit001.kit"));
                break;
            case Op::Listing:
                r.ok = session->GetFileNames(r.names, r.sizes);
                break;
            case Op::PushAfterListing:
                if (!session->GetFileNames(r.names, r.sizes)) {
                    ADD_FAILURE() << "the listing before the push failed";
                    break;
                }
                // The push comes later, as a user's would: a probe round trip passes behind
                // the program's CANCEL of "#", so the module has taken it before it pushes.
                EXPECT_TRUE(session->ProbeDevice());
                [[fallthrough]];
            case Op::Push:
                EXPECT_TRUE(module->PushFile("Kit003.kit"));
                EXPECT_TRUE(module->WaitUntilIdle(std::chrono::seconds(10)));
                // However a push goes, the engine tells its end (a silent module's only at the
                // download limit).
                if (c.pushStarts) {
                    EXPECT_TRUE(observer.WaitForAnyEvent(
                        {"unsolicited 1", "unsolicited failed"},
                        std::chrono::duration_cast<std::chrono::milliseconds>(kLimit + kSlack)));
                }
                session->ProbeDevice();  // the engine has handled all the module sent
                r.ok = Contains(observer.Events(), "unsolicited 1");
                break;
            case Op::ModuleRequest:
                module->SendRequestForFile(c.requestName);
                EXPECT_TRUE(module->WaitUntilIdle(std::chrono::seconds(10)));
                r.ok = !module->Transfers().empty() &&
                       module->Transfers().back().outcome == Outcome::Completed;
                break;
        }
        r.elapsed = Clock::now() - start;
        return r;
    }

    static bool Contains(const std::vector<std::string>& list, const std::string& item) {
        return std::find(list.begin(), list.end(), item) != list.end();
    }

    void CheckFolders(const FaultCase& c) {
        const bool uploaded = c.op == Op::Upload && c.succeeds;
        const bool pushedIn = (c.op == Op::Push || c.op == Op::PushAfterListing) && c.succeeds;
        const bool downloaded = c.op == Op::Download && c.succeeds;
        const bool servedOut = c.op == Op::ModuleRequest && c.succeeds;

        // Exactly the files that were there (or their replacements): nothing partial, no
        // temporary file, nothing under a name the module made up.
        EXPECT_EQ(FolderContents(local.path()), std::vector<std::string>{"Kit001.kit"});
        EXPECT_EQ(ReadBytes(local.file("Kit001.kit")), uploaded ? storeKit : AsBytes(kOldLocal));
        EXPECT_EQ(FolderContents(backup.path()), std::vector<std::string>{"Kit003.kit"});
        EXPECT_EQ(ReadBytes(backup.file("Kit003.kit")), pushedIn ? pushed : AsBytes(kOldBackup));
        EXPECT_EQ(FolderContents(outbox.path()), std::vector<std::string>{"Kit001.kit"});
        EXPECT_EQ(ReadBytes(outbox.file("Kit001.kit")), sent);
        EXPECT_EQ(FolderContents(kits.path()), std::vector<std::string>{"Kit002.kit"});

        // The module's side keeps a file until a whole new one has arrived.
        std::vector<std::string> onModule = {"Kit001.kit", "Kit003.kit"};
        if (servedOut) onModule = {"Kit001.kit", "Kit002.kit", "Kit003.kit"};
        EXPECT_EQ(FolderContents(store.path()), onModule);
        const Bytes storeWas = c.op == Op::Download ? AsBytes(kOldOnModule) : storeKit;
        EXPECT_EQ(ReadBytes(store.file("Kit001.kit")), downloaded ? sent : storeWas);
        if (servedOut) {
            EXPECT_EQ(ReadBytes(store.file("Kit002.kit")), served);
        }
    }

    void CheckObserver(const FaultCase& c) {
        const auto events = observer.Events();
        if ((c.op == Op::Push || c.op == Op::PushAfterListing) && c.pushStarts) {
            const char* end = c.succeeds ? "unsolicited 1" : "unsolicited failed";
            EXPECT_EQ(events, (std::vector<std::string>{"unsolicited 0", end}));
        } else if (c.op == Op::Upload && c.succeeds) {
            EXPECT_EQ(events, std::vector<std::string>{"received"});
            // The announced length is reported, whatever it is; the file has what came.
            const auto progress = observer.Progress();
            ASSERT_FALSE(progress.empty());
            EXPECT_EQ(progress.back().first, kFileSize);
            EXPECT_EQ(progress.back().second, c.faults.announcedLength.value_or(kFileSize));
        } else {
            EXPECT_TRUE(events.empty()) << ::testing::PrintToString(events);
        }
    }

    void EndsAsTheTableSays(std::chrono::milliseconds hold);

    TempDir store;   // the module's files
    TempDir local;   // the receive folder of uploads
    TempDir backup;  // where pushed files go
    TempDir outbox;  // the local file downloads send
    TempDir kits;    // the kit folder the module's requests are served from
    Bytes storeKit, pushed, sent, served;

    CableFault cable;
    int cableHits = 0;  // the cable's thread only
    std::atomic<int> cancels{0};
    std::mutex cancelMutex;
    std::condition_variable cancelSeen;
    // The program's answer to the module's last message (the CANCEL of a listing's "#", which
    // the module does not wait for) may still be on the cable when the exchange has settled:
    // the CANCELs expected are waited for, with a deadline, before they are counted.
    void AwaitCancels(int expected) {
        std::unique_lock lock(cancelMutex);
        cancelSeen.wait_for(lock, std::chrono::seconds(5),
                            [&] { return cancels.load() >= expected; });
    }

    LoopbackMidi loop;
    MidiPort port;
    ScriptedDialogs dialogs;
    RecordingObserver observer;
    std::unique_ptr<SimulatedModule> module;
    std::unique_ptr<FileDumpSession> session;
};

void FaultTable::EndsAsTheTableSays(std::chrono::milliseconds hold) {
    const FaultCase& c = GetParam();
    dialogs.HoldMessages(hold);
    Start(c);
    const Result r = Run(c);
    Settle();

    EXPECT_EQ(r.ok, c.succeeds);
    EXPECT_EQ(dialogs.Messages(), c.messages);

    // Within its limit (with room for a loaded machine, and for the time each message the
    // operation waited on was open), and a time-out not before it.
    const auto limit = LimitOf(c.limit, session->Limits());
    const auto details = dialogs.Details();
    const auto read = std::count_if(details.begin(), details.end(),
                                    [](const ScriptedDialogs::Shown& s) { return !s.queued; });
    EXPECT_LE(r.elapsed, limit + kSlack + read * hold);
    if (c.timesOut) {
        EXPECT_GE(r.elapsed, limit);
    }

    AwaitCancels(c.cancels);
    EXPECT_EQ(cancels.load(), c.cancels) << "CANCEL messages the program sent";

    const auto transfers = module->Transfers();
    if (c.moduleOutcome) {
        ASSERT_FALSE(transfers.empty());
        EXPECT_EQ(transfers.back().outcome, *c.moduleOutcome);
    } else {
        EXPECT_TRUE(transfers.empty());
    }
    if (c.op == Op::Listing) {
        EXPECT_EQ(r.names, c.listed);
        EXPECT_EQ(r.sizes, c.sizes);
    }
    CheckObserver(c);
    CheckFolders(c);
}

TEST_P(FaultTable, EndsAsTheTableSays) { EndsAsTheTableSays(std::chrono::milliseconds(0)); }

// As with a person who reads each message for longer than any time limit of the exchange: the
// messages the engine raises on its own threads hold nothing, and those an operation waits on
// change nothing but its duration.
TEST_P(FaultTable, EndsTheSameWithMessagesHeldOpen) { EndsAsTheTableSays(kHeldOpen); }

INSTANTIATE_TEST_SUITE_P(Faults, FaultTable, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<FaultCase>& row) {
                             return row.param.name;
                         });

}  // namespace
}  // namespace veldo
