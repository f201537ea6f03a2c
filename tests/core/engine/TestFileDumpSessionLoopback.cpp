/*
 * Runs the file-dump engine against a simulated module over an in-process loopback cable and
 * checks whole exchanges end to end. These exchanges are uploads (RequestFile), downloads
 * (SendFile), probes, listings, files the module pushes, and files the module asks for. The
 * LinkedTest fixture builds the cable, and Start creates the module and the session and opens both
 * ports, so every test calls Start first, passing any SimFaults or limits it needs. A peer handler
 * counts the probes and headers the engine sends before it hands each message to the module. The
 * tests then check the bytes in the three temporary folders, the module's record of transfers, and
 * the dialog messages shown.
 */
#include "EngineTestSupport.h"
// (first: see there)

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stop_token>

#include "common/Messages.h"
#include "midi/FileDumpSession.h"
#include "midi/LoopbackMidi.h"
#include "midi/MidiPort.h"
#include "sim/SimulatedModule.h"

namespace veldo {
namespace {

using namespace test;

// Roomy limits for exchanges that are meant to succeed (the tests also run under
// ThreadSanitizer); the time-out tests set their own.
EngineLimits RoomyLimits() { return EngineLimits{}.Scaled(5); }

// The engine on one end of an in-process cable, the simulated module on the other, each with a
// folder of its own.
class LinkedTest : public ::testing::Test {
protected:
    // The member loop is declared before port, so it is built first; port takes its program side
    // in its own initializer and would see an unbuilt loop if the declaration order changed.
    LinkedTest() : loop("VELDO Sim"), port(loop.ProgramSide()) {}

    // The handler captures this and dereferences module, so it is cleared first; after that, no
    // message reaching the cable touches a module that is being destroyed or the counters.
    ~LinkedTest() override {
        loop.SetPeerHandler(nullptr);
        session.reset();
        module.reset();
    }

    // This must run before any session or module call in a test. ASSERT failures here leave only
    // this helper, so the calling test goes on and fails at its own checks.
    void Start(SimFaults faults = {}, EngineLimits limits = RoomyLimits(), SimTiming timing = {}) {
        // The module's replies go back through the cable's program side, which is where the
        // session reads them.
        module = std::make_unique<SimulatedModule>(
            store.path(), [this](const Bytes& m) { loop.SendToProgram(m); }, faults, timing);
        // Every message from the engine passes through here, so probes and headers count only what
        // actually reached the module.
        loop.SetPeerHandler([this](std::span<const std::uint8_t> m) {
            if (IsProbeMessage(Bytes(m.begin(), m.end()))) ++probes;
            // A header is recognised by two id bytes at offsets 3 and 4; the size check keeps
            // shorter messages from being indexed past their end.
            if (m.size() > 5 && m[3] == kFileDumpId && m[4] == kFileDumpHeaderId) ++headers;
            module->OnMessage(m);
        });
        // Devices are enumerated before the session is built, so OpenInput(0) and OpenOutput(0)
        // can find the simulated device at index 0.
        port.EnumerateDevices();
        session = std::make_unique<FileDumpSession>(port, dialogs, limits);
        session->SetObserver(&observer);
        session->SetReceiveFolder(local.path());
        session->SetBackupFolder(backup.path());
        ASSERT_EQ(session->OpenInput(0), 0);
        ASSERT_TRUE(session->OpenOutput(0));
    }

    // The module has finished what it was doing (it stores a downloaded file after the EOF,
    // which the engine does not wait for).
    void Settle() { ASSERT_TRUE(module->WaitUntilIdle(10s)); }

    // Settle comes first because the module stores a download only after the EOF. Without it, the
    // last transfer or the stored file could still be missing.
    SimTransfer LastTransfer() {
        Settle();
        const auto transfers = module->Transfers();
        EXPECT_FALSE(transfers.empty());
        // An empty record yields a default SimTransfer, so the caller's field checks fail cleanly
        // instead of reading past the vector's end.
        return transfers.empty() ? SimTransfer{} : transfers.back();
    }

    TempDir store;   // the module's files
    TempDir local;   // the receive folder
    TempDir backup;  // where pushed files go
    LoopbackMidi loop;
    MidiPort port;
    ScriptedDialogs dialogs;
    RecordingObserver observer;
    // These counters are atomic because the test reads them with load() while the peer handler
    // increments them.
    std::atomic<int> probes{0};
    std::atomic<int> headers{0};
    std::unique_ptr<SimulatedModule> module;
    std::unique_ptr<FileDumpSession> session;
};

// The sizes cover an empty file, one byte, 112 and one past it, twice 112, and one large size that
// is not a multiple of 112.
const std::vector<std::size_t> kSizes = {0, 1, 112, 113, 224, 14337};

TEST_F(LinkedTest, UploadIsByteExact) {
    Start();
    for (std::size_t size : kSizes) {
        // The size also seeds the generator, so each pass sends different content under the same
        // name. The final folder check then shows that overwriting leaves no extra files behind.
        const Bytes file = RandomBytes(size, static_cast<unsigned>(size));
        store.write("Kit001.kit", file);
        ASSERT_TRUE(session->RequestFile("Kit001.kit")) << size;
        EXPECT_EQ(ReadBytes(local.file("Kit001.kit")), file) << size;
    }
    EXPECT_TRUE(dialogs.Messages().empty());
    EXPECT_EQ(FolderContents(local.path()), std::vector<std::string>{"Kit001.kit"});
}

TEST_F(LinkedTest, DownloadIsByteExact) {
    Start();
    for (std::size_t size : kSizes) {
        // The seeds are offset by 1000, so the download contents differ from the upload contents
        // for equal sizes.
        const Bytes file = RandomBytes(size, static_cast<unsigned>(size) + 1000);
        const std::string path = local.write("Ptn001.ptn", file);
        ASSERT_TRUE(session->SendFile(path)) << size;
        EXPECT_EQ(LastTransfer().outcome, SimTransfer::Outcome::Completed) << size;
        EXPECT_EQ(ReadBytes(store.file("Ptn001.ptn")), file) << size;
    }
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(LinkedTest, InputInSmallPiecesMakesNoDifference) {
    Start();
    // Everything the module sends now reaches the program in 5-byte pieces, so a message arrives
    // split across many reads.
    loop.SetProgramChunkSize(5);
    const Bytes file = RandomBytes(14337, 77);
    store.write("Song001.song", file);
    ASSERT_TRUE(session->RequestFile("Song001.song"));
    EXPECT_EQ(ReadBytes(local.file("Song001.song")), file);
}

TEST_F(LinkedTest, ProbeIsEchoed) {
    Start();
    EXPECT_TRUE(session->ProbeDevice());
    // Exactly one probe means a single successful echo is enough and no retries went out.
    EXPECT_EQ(probes.load(), 1);
}

TEST_F(LinkedTest, ListingOfTheModulesFiles) {
    Start();
    store.write("Kit001.kit", RandomBytes(300, 1));
    store.write("Ptn005.ptn", RandomBytes(2048, 2));
    store.write("Config001.map", RandomBytes(1048576, 3));
    std::vector<std::string> names, sizes;
    ASSERT_TRUE(session->GetFileNames(names, sizes));
    EXPECT_EQ(names, (std::vector<std::string>{"Kit001.kit", "Ptn005.ptn", "Config001.map"}));
    // Sizes below 2048 read as bytes; larger ones are shown in K with two decimals. For example,
    // 2048/1024 gives "2.00 K" and 1048576/1024 gives "1024.00 K".
    EXPECT_EQ(sizes, (std::vector<std::string>{"300 bytes", "2.00 K", "1024.00 K"}));
    EXPECT_EQ(LastTransfer().outcome, SimTransfer::Outcome::Completed);
    // A listing is a completed transfer on the module's side, but it leaves no file in the receive
    // folder.
    EXPECT_TRUE(FolderContents(local.path()).empty());
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(LinkedTest, RequestFileNamesTheModulesFile) {
    Start();
    const Bytes file = RandomBytes(40, 4);
    store.write("Kit001.kit", file);
    // Both local names put "Kit000" on the wire, so the number in the asked-for name does not
    // reach the module.
    for (const std::string localName : {"Kit001.kit", "Kit000.kit"}) {
        ASSERT_TRUE(session->RequestFile(localName)) << localName;
        EXPECT_EQ(LastTransfer().wireName, "Kit000") << localName;
        // The file is stored under the name of the module's header.
        EXPECT_EQ(ReadBytes(local.file("Kit001.kit")), file);
    }
    EXPECT_EQ(FolderContents(local.path()), std::vector<std::string>{"Kit001.kit"});
}

TEST_F(LinkedTest, SendFileOfASongWithoutNumberAnnouncesNumberZero) {
    Start();
    const std::string path = local.write("MySong.song", RandomBytes(10, 5));
    // The module keeps only files of its own names and refuses this one, but it heard it.
    EXPECT_FALSE(session->SendFile(path));
    const auto transfer = LastTransfer();
    // The wire name is the first three letters plus 000: "MySong" becomes "MyS000".
    EXPECT_EQ(transfer.wireName, "MyS000");
    EXPECT_EQ(transfer.outcome, SimTransfer::Outcome::Refused);
    EXPECT_EQ(dialogs.Messages(),
              std::vector<std::string>{std::string(msg::kTransmissionCanceled)});
}

TEST_F(LinkedTest, UnsolicitedFileGoesToTheBackupFolder) {
    Start();
    const Bytes file = RandomBytes(500, 6);
    store.write("Kit003.kit", file);
    ASSERT_TRUE(module->PushFile("Kit003.kit"));
    // The test waits for the second event because the push finishes on the module's side, not
    // inside a session call.
    ASSERT_TRUE(observer.WaitForEvent("unsolicited 1"));
    // Two events, 0 then 1, are recorded for a single pushed file.
    EXPECT_EQ(observer.Events(), (std::vector<std::string>{"unsolicited 0", "unsolicited 1"}));
    EXPECT_EQ(ReadBytes(backup.file("Kit003.kit")), file);
    EXPECT_TRUE(FolderContents(local.path()).empty());
}

TEST_F(LinkedTest, ModuleRequestIsServedFromTheFolderOfItsKind) {
    Start();
    TempDir kits;
    const Bytes file = RandomBytes(1000, 7);
    kits.write("Kit001.kit", file);
    // Only the first served folder is set; the other three are empty, which is why the Ptn request
    // below is refused.
    session->SetServedFolders(kits.path(), "", "", "");
    module->SendRequestForFile("Kit000");
    EXPECT_EQ(LastTransfer().outcome, SimTransfer::Outcome::Completed);
    EXPECT_EQ(ReadBytes(store.file("Kit001.kit")), file);

    module->SendRequestForFile("Ptn000");
    // The engine refuses the request by cancelling, and the refusal names the file in its message.
    EXPECT_EQ(LastTransfer().outcome, SimTransfer::Outcome::CanceledByProgram);
    // The engine sends CANCEL before it shows its message: the module may see the end first.
    EXPECT_TRUE(dialogs.WaitForMessages(1));
    EXPECT_EQ(dialogs.Messages(),
              std::vector<std::string>{std::string(msg::kRequestRefused) + "Ptn000"});
}

// ----------------------------------------------------------------------------------------------
// Faults of the module

TEST_F(LinkedTest, FiveBadCopiesOfAPacketArePutRight) {
    SimFaults faults;
    // Packet 1 is corrupted five times, which is still within what the engine repairs by asking
    // again.
    faults.corruptPacket = 1;
    faults.corruptTimes = 5;
    Start(faults);
    const Bytes file = RandomBytes(300, 8);
    store.write("Kit001.kit", file);
    ASSERT_TRUE(session->RequestFile("Kit001.kit"));
    EXPECT_EQ(ReadBytes(local.file("Kit001.kit")), file);
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(LinkedTest, SixBadCopiesOfAPacketEndTheUploadAndKeepTheOldFile) {
    SimFaults faults;
    faults.corruptPacket = 1;
    // One more bad copy than in the test above ends the upload; the engine then cancels and shows
    // its five-times message.
    faults.corruptTimes = 6;
    Start(faults);
    local.write("Kit001.kit", std::string("good old kit"));
    store.write("Kit001.kit", RandomBytes(300, 9));
    EXPECT_FALSE(session->RequestFile("Kit001.kit"));
    EXPECT_EQ(dialogs.Messages(),
              std::vector<std::string>{std::string(msg::kPacketErrorFiveTimes)});
    // The earlier local file survives untouched, and no partial or temporary file is left beside
    // it.
    EXPECT_EQ(FolderContents(local.path()), std::vector<std::string>{"Kit001.kit"});
    EXPECT_EQ(ReadBytes(local.file("Kit001.kit")), AsBytes("good old kit"));
    EXPECT_EQ(LastTransfer().outcome, SimTransfer::Outcome::CanceledByProgram);
}

TEST_F(LinkedTest, WrongPacketNumberIsShownAndTheCopyAfterItTaken) {
    SimFaults faults;
    // Packet 2 is sent with a wrong number. The engine reports it as a Plain message and still
    // takes the correct copy that follows.
    faults.wrongNumberPacket = 2;
    Start(faults);
    const Bytes file = RandomBytes(400, 10);
    store.write("Kit001.kit", file);
    ASSERT_TRUE(session->RequestFile("Kit001.kit"));
    EXPECT_EQ(ReadBytes(local.file("Kit001.kit")), file);
    const auto shown = dialogs.Details();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "3 VS 2");
    EXPECT_EQ(shown[0].kind, MessageKind::Plain);
}

TEST_F(LinkedTest, ModuleThatVanishesMidFileLeavesNoPartialFile) {
    SimFaults faults;
    faults.vanishAfterPacket = 3;
    EngineLimits limits = RoomyLimits();
    // With a shortened request timeout, the wait for the missing packets ends quickly with the
    // time-over message.
    limits.requestTimeout = 500ms;
    Start(faults, limits);
    local.write("Kit001.kit", std::string("good old kit"));
    store.write("Kit001.kit", RandomBytes(14337, 11));
    EXPECT_FALSE(session->RequestFile("Kit001.kit"));
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{std::string(msg::kRequestTimeOver)});
    EXPECT_EQ(FolderContents(local.path()), std::vector<std::string>{"Kit001.kit"});
    EXPECT_EQ(ReadBytes(local.file("Kit001.kit")), AsBytes("good old kit"));
}

TEST_F(LinkedTest, ModuleCancelMidFileLeavesNoPartialFile) {
    SimFaults faults;
    faults.cancelAtPacket = 2;
    Start(faults);
    local.write("Kit001.kit", std::string("good old kit"));
    store.write("Kit001.kit", RandomBytes(1000, 12));
    EXPECT_FALSE(session->RequestFile("Kit001.kit"));
    // A cancel from the module gives the request-canceled message and, as with a vanish, keeps the
    // old file.
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{std::string(msg::kRequestCanceled)});
    EXPECT_EQ(FolderContents(local.path()), std::vector<std::string>{"Kit001.kit"});
    EXPECT_EQ(ReadBytes(local.file("Kit001.kit")), AsBytes("good old kit"));
}

TEST_F(LinkedTest, HugeAnnouncedLengthIsNotTrusted) {
    SimFaults faults;
    // The header announces a length far beyond the real 300 bytes; the file is still received
    // exactly, so the announced length does not size the result.
    faults.announcedLength = 0x0FFFFFFF;
    Start(faults);
    const Bytes file = RandomBytes(300, 13);
    store.write("Kit001.kit", file);
    ASSERT_TRUE(session->RequestFile("Kit001.kit"));
    EXPECT_EQ(ReadBytes(local.file("Kit001.kit")), file);
}

TEST_F(LinkedTest, HostileHeaderNameIsRefusedAndNothingWritten) {
    SimFaults faults;
    // A header name that climbs out of the folder is refused with the name appended to the
    // message. The engine cancels, and nothing is written anywhere in the receive folder.
    faults.hostileHeaderName = "../Kit000";
    Start(faults);
    store.write("Kit001.kit", RandomBytes(300, 14));
    EXPECT_FALSE(session->RequestFile("Kit001.kit"));
    EXPECT_EQ(dialogs.Messages(),
              std::vector<std::string>{std::string(msg::kUnsafeModuleName) + "../Kit000"});
    EXPECT_TRUE(FolderContents(local.path()).empty());
    EXPECT_EQ(LastTransfer().outcome, SimTransfer::Outcome::CanceledByProgram);
}

TEST_F(LinkedTest, HostileListingNameIsLeftOut) {
    SimFaults faults;
    faults.hostileListingName = "../../etc/passwd";
    Start(faults);
    store.write("Kit001.kit", RandomBytes(300, 15));
    std::vector<std::string> names, sizes;
    ASSERT_TRUE(session->GetFileNames(names, sizes));
    // The bad entry is dropped while the good one stays, and the listing as a whole still
    // succeeds.
    EXPECT_EQ(names, std::vector<std::string>{"Kit001.kit"});
}

TEST_F(LinkedTest, NaksAndWaitsDuringADownloadAreRidden) {
    SimFaults faults;
    faults.nakStormPacket = 1;
    // Five NAKs on packet 1 are the most the engine tolerates; packet 3 then sees WAITs for 150ms,
    // and the download still completes.
    faults.nakStormTimes = 5;  // as many as we allow the module; one more ends the download
    faults.waitStormPacket = 3;
    faults.waitStormPacketFor = 150ms;
    Start(faults);
    const Bytes file = RandomBytes(1000, 16);
    const std::string path = local.write("Kit001.kit", file);
    ASSERT_TRUE(session->SendFile(path));
    EXPECT_EQ(LastTransfer().outcome, SimTransfer::Outcome::Completed);
    EXPECT_EQ(ReadBytes(store.file("Kit001.kit")), file);
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(LinkedTest, ShortWaitStormOnTheHeaderIsRidden) {
    SimFaults faults;
    faults.waitStormHeader = 100ms;
    Start(faults);
    const Bytes file = RandomBytes(200, 17);
    const std::string path = local.write("Kit001.kit", file);
    ASSERT_TRUE(session->SendFile(path));
    // More than one header means the engine sent the header again after the WAITs instead of
    // giving up.
    EXPECT_GT(headers.load(), 1);
    EXPECT_EQ(LastTransfer().outcome, SimTransfer::Outcome::Completed);
    EXPECT_EQ(ReadBytes(store.file("Kit001.kit")), file);
}

// ----------------------------------------------------------------------------------------------
// Time-outs, with shortened limits

EngineLimits ShortLimits() {
    // Every timeout is cut to 200ms and probes go out every 3ms, so the silent-module tests end
    // quickly.
    EngineLimits limits;
    limits.probeInterval = 3ms;
    limits.requestTimeout = 200ms;
    limits.listingTimeout = 200ms;
    limits.downloadHeaderTimeout = 200ms;
    limits.downloadPacketTimeout = 200ms;
    return limits;
}

TEST_F(LinkedTest, SilentModuleFailsEveryOperationAtItsLimit) {
    SimFaults faults;
    faults.silent = true;
    Start(faults, ShortLimits());

    EXPECT_FALSE(session->ProbeDevice());
    // The failed probe sent 21 probes before giving up, and the listing below adds its own 21,
    // reaching 42.
    EXPECT_EQ(probes.load(), 21);

    std::vector<std::string> names, sizes;
    EXPECT_FALSE(session->GetFileNames(names, sizes));
    EXPECT_EQ(probes.load(), 42);

    EXPECT_FALSE(session->RequestFile("Kit001.kit"));
    const std::string path = local.write("Ptn001.ptn", RandomBytes(10, 18));
    EXPECT_FALSE(session->SendFile(path));

    // The four failed operations show only three messages, in this order; the two requests end in
    // their time-over messages.
    EXPECT_EQ(dialogs.Messages(), (std::vector<std::string>{std::string(msg::kConnectFailed),
                                                            std::string(msg::kRequestTimeOver),
                                                            std::string(msg::kDownloadTimeOver)}));
    // Only the file written for SendFile is present; the failed RequestFile left nothing in the
    // receive folder.
    EXPECT_EQ(FolderContents(local.path()), std::vector<std::string>{"Ptn001.ptn"});
}

TEST_F(LinkedTest, EndlessWaitStormOnTheHeaderIsAbandonedAtTheLimitFromTheFirstSend) {
    SimFaults faults;
    faults.waitStormHeader = 60s;
    EngineLimits limits = ShortLimits();
    // The header limit is 400ms, while the module's WAITs would run for 60s, so only the limit can
    // end this send.
    limits.downloadHeaderTimeout = 400ms;
    Start(faults, limits);
    const std::string path = local.write("Kit001.kit", RandomBytes(200, 19));

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(session->SendFile(path));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{std::string(msg::kDownloadTimeOver)});
    // The header went out again after each WAIT, and the clock was never restarted by one.
    EXPECT_GT(headers.load(), 3);
    EXPECT_GE(elapsed, 400ms);
}

// ----------------------------------------------------------------------------------------------
// The Cancel button

TEST_F(LinkedTest, CancelMidUploadLeavesTheOldFileAndTheEngineReady) {
    Start();
    local.write("Kit001.kit", std::string("good old kit"));
    const Bytes file = RandomBytes(14337, 20);
    store.write("Kit001.kit", file);
    // The hook cancels once at least 20 packets of 112 bytes have arrived, well short of the
    // 14337-byte file.
    observer.SetProgressHook([this](std::size_t done, std::size_t) {
        if (done >= 20 * 112) session->RequestCancel();
    });
    EXPECT_FALSE(session->RequestFile("Kit001.kit"));
    // A cancel from the program's side shows no dialog, unlike a cancel from the module.
    EXPECT_TRUE(dialogs.Messages().empty());
    EXPECT_EQ(FolderContents(local.path()), std::vector<std::string>{"Kit001.kit"});
    EXPECT_EQ(ReadBytes(local.file("Kit001.kit")), AsBytes("good old kit"));
    EXPECT_EQ(LastTransfer().outcome, SimTransfer::Outcome::CanceledByProgram);

    // The next upload runs as usual.
    observer.SetProgressHook(nullptr);
    ASSERT_TRUE(session->RequestFile("Kit001.kit"));
    EXPECT_EQ(ReadBytes(local.file("Kit001.kit")), file);
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(LinkedTest, CancelMidDownloadLeavesTheModulesFile) {
    Start();
    store.write("Ptn001.ptn", std::string("module's own"));
    const std::string path = local.write("Ptn001.ptn", RandomBytes(14337, 21));
    observer.SetProgressHook([this](std::size_t done, std::size_t) {
        if (done >= 20 * 112) session->RequestCancel();
    });
    EXPECT_FALSE(session->SendFile(path));
    EXPECT_TRUE(dialogs.Messages().empty());
    EXPECT_EQ(LastTransfer().outcome, SimTransfer::Outcome::CanceledByProgram);
    // The module keeps its own file because a canceled download is never stored.
    EXPECT_EQ(ReadBytes(store.file("Ptn001.ptn")), AsBytes("module's own"));
}

// A person's run (the progress window's, a veldoctl command's) is cancelled through its token:
// the operation going on ends as by Cancel, and every one the run starts after the stop ends at
// once without a word to the module, however close to its start the stop came. The token
// belongs to its run: the next run's operations go as usual.
TEST_F(LinkedTest, AStoppedRunCancelsTheOperationGoingOnAndEveryOneAfterIt) {
    Start();
    local.write("Kit001.kit", std::string("good old kit"));
    const Bytes file = RandomBytes(14337, 22);
    store.write("Kit001.kit", file);
    const std::string path = local.write("Ptn001.ptn", RandomBytes(300, 23));
    std::stop_source run;
    session->SetRunToken(run.get_token());
    // Stopping the run from inside the progress hook ends the upload that is going on, just as
    // Cancel does.
    observer.SetProgressHook([&run](std::size_t done, std::size_t) {
        if (done >= 20 * 112) run.request_stop();
    });
    EXPECT_FALSE(session->RequestFile("Kit001.kit"));
    EXPECT_EQ(LastTransfer().outcome, SimTransfer::Outcome::CanceledByProgram);
    observer.SetProgressHook(nullptr);

    // The module's transfers, headers and probes are recorded here, so the checks below can show
    // the four later operations sent nothing.
    const std::size_t transfers = module->Transfers().size();
    const int headersBefore = headers.load();
    const int probesBefore = probes.load();
    std::vector<std::string> names, sizes;
    EXPECT_FALSE(session->ProbeDevice());
    EXPECT_FALSE(session->GetFileNames(names, sizes));
    EXPECT_FALSE(session->RequestFile("Kit001.kit"));
    EXPECT_FALSE(session->SendFile(path));
    Settle();
    EXPECT_EQ(module->Transfers().size(), transfers);
    EXPECT_EQ(headers.load(), headersBefore);
    EXPECT_EQ(probes.load(), probesBefore);
    EXPECT_TRUE(dialogs.Messages().empty());
    EXPECT_EQ(ReadBytes(local.file("Kit001.kit")), AsBytes("good old kit"));
    // Only Kit001.kit is in the module's store, since the stopped SendFile never delivered
    // Ptn001.ptn.
    EXPECT_EQ(FolderContents(store.path()), std::vector<std::string>{"Kit001.kit"});

    // The next run, and operations outside any run, go as usual.
    std::stop_source next;
    session->SetRunToken(next.get_token());
    ASSERT_TRUE(session->RequestFile("Kit001.kit"));
    EXPECT_EQ(ReadBytes(local.file("Kit001.kit")), file);
    // An empty token detaches the session from any run, so stopping the old run again has no
    // effect on the SendFile that follows.
    session->SetRunToken({});
    run.request_stop();
    EXPECT_TRUE(session->SendFile(path));
    EXPECT_TRUE(dialogs.Messages().empty());
}

}  // namespace
}  // namespace veldo
