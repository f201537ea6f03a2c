/*
 * Exercises FileDumpSession by feeding module messages straight into HandleMessage and by
 * scripting the module as a responder on a RecordingBackend, which answers each message the
 * session sends through the MidiPort. Each test then checks four outcomes: the bytes the session
 * sent, the dialogs it showed, the events and progress the observer recorded, and which files
 * ended up in the receive and backup folders. Blocking calls such as RequestFile, SendFile,
 * GetFileNames and ProbeDevice run on the test thread, and the responder feeds them their answers
 * while they wait. QuickLimits keeps every wait short, so time-out cases finish quickly.
 */
#include "EngineTestSupport.h"
// (first: see there)

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "common/Messages.h"
#include "common/Text.h"
#include "midi/FileDumpSession.h"
#include "midi/MidiPort.h"

namespace veldo {
namespace {

using namespace test;

// Short limits for everything that is meant to run out; the rest never comes near them.
EngineLimits QuickLimits() {
    // probeSends and maxBadPackets keep their defaults (21 and 5, as DefaultsAndScaling checks),
    // so the counting tests still see 21 probes and a cancel on the sixth bad packet.
    EngineLimits limits;
    limits.probeInterval = 2ms;
    // 300 ms is long enough for a scripted reply and short enough that the time-out tests stay
    // fast.
    limits.requestTimeout = 300ms;
    limits.listingTimeout = 300ms;
    limits.downloadHeaderTimeout = 300ms;
    limits.downloadPacketTimeout = 300ms;
    // The WAIT pause is cut to 2 ms so AnAckAndAWaitThatComeTogetherAreBothSeen does not spend
    // most of its run pausing.
    limits.waitPause = 2ms;
    return limits;
}

// Members are built in declaration order, so session, which takes port and dialogs by reference in
// its constructor, must stay declared after backend, port and dialogs.
class SessionTest : public ::testing::Test {
protected:
    // A test can pass other limits here; every fixture in this document uses QuickLimits.
    explicit SessionTest(EngineLimits limits = QuickLimits())
        : port(backend), session(port, dialogs, limits) {
        port.EnumerateDevices();
        // Output 0 is the one index the backend opens; OpenOutputReportsTheIndexUsed shows index 1
        // failing.
        EXPECT_TRUE(port.OpenOutput(0));
        session.SetObserver(&observer);
        // Requested files land in the receive folder and files the module pushes on its own land
        // in the backup folder, as the request and unsolicited tests check.
        session.SetReceiveFolder(received.path());
        session.SetBackupFolder(backup.path());
    }

    // Calls the handler directly on the test thread, so handler tests need no open input port and
    // their replies are already in Sent() when Feed returns.
    void Feed(const Bytes& message) { session.HandleMessage(message); }
    // Returns the backend's record of every outgoing message, in order.
    std::vector<Bytes> Sent() const { return backend.Sent(); }

    // The module answers a request for a file with "Kit000" in two packets (112 bytes, then the
    // rest), each after our ACK, and its EOF after the last ACK; beforeEof runs just before it.
    void ServeAsTwoPackets(const Bytes& file, std::function<void()> beforeEof = {}) {
        // The file is captured by value, so the responder keeps its own copy after this call
        // returns. For a 120-byte file, packet 0 carries 112 bytes and packet 1 carries the
        // remaining 8.
        backend.SetResponder([this, file, beforeEof](const Bytes& sent) {
            // The size check guards the read of byte 4, the field that tells a request from other
            // File Dump messages.
            if (sent.size() > 5 && sent[4] == kFileDumpRequestId) {
                backend.Deliver(ModuleHeader("Kit000", static_cast<std::uint32_t>(file.size())));
            } else if (IsHandshakeMessage(sent, kHandshakeAck)) {
                // Byte 4 of our ACK is the number of the packet we expect next: 0 after the
                // header, 1 after packet 0, 2 after packet 1.
                const int next = sent[4];
                if (next == 0) backend.Deliver(ModulePacket(0, std::span(file).first(112)));
                if (next == 1) backend.Deliver(ModulePacket(1, std::span(file).subspan(112)));
                if (next == 2) {
                    // The hook runs inside the responder while the session is still sending its
                    // last ACK, which lets a test cancel at exactly that moment.
                    if (beforeEof) beforeEof();
                    backend.Deliver(ModuleHandshake(kHandshakeEof));
                }
            }
        });
    }

    RecordingBackend backend;
    MidiPort port;
    ScriptedDialogs dialogs;
    RecordingObserver observer;
    TempDir received;
    TempDir backup;
    // The session under test; declared last (see the constructor).
    FileDumpSession session;
};

// ----------------------------------------------------------------------------------------------
// The handler: receiving a file

TEST_F(SessionTest, AckAfterHeaderCarriesZeroAndAfterPacketNTheNextNumberModulo128) {
    // 130 packets: the numbers wrap from 127 to 0 on the way.
    const Bytes file = RandomBytes(130 * 10, 1);
    // The header announces 1300 bytes, which then arrive in 130 packets of 10.
    Feed(ModuleHeader("Kit000", static_cast<std::uint32_t>(file.size())));
    for (std::size_t n = 0; n < 130; ++n)
        Feed(ModulePacket(static_cast<std::uint8_t>(n % 128),
                          std::span<const std::uint8_t>(file).subspan(n * 10, 10)));
    Feed(ModuleHandshake(kHandshakeEof));

    const auto sent = Sent();
    // 131 replies: one ACK for the header and one per packet. The EOF draws no reply.
    ASSERT_EQ(sent.size(), 131u);
    EXPECT_EQ(sent[0], ToModule(kHandshakeAck, 0));
    for (std::size_t n = 0; n < 130; ++n)
        EXPECT_EQ(sent[n + 1], ToModule(kHandshakeAck, static_cast<std::uint8_t>((n + 1) % 128)))
            << "after packet " << n;
    // A module name with number 000 is stored locally with number 001 and the extension of its
    // kind; the other tests follow the same pattern (Ptn004 to Ptn005.ptn, Song002 to
    // Song003.song).
    EXPECT_EQ(ReadBytes(backup.file("Kit001.kit")), file);
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(SessionTest, AnswersTheIdsTheHeaderNames) {
    // The addressed and sender IDs differ on purpose, so the check shows the reply goes to the
    // sender ID (0x05) and not to the addressed one.
    Feed(BuildHeader(/*addressed*/ 0x09, /*sender*/ 0x05, kTypeBin, 1, "Kit000"));
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0], BuildHandshake(0x05, kHandshakeAck, 0));
}

TEST_F(SessionTest, NakCarriesTheNumberStillExpected) {
    const Bytes file = RandomBytes(224, 2);
    const auto part = [&](int n) {
        return std::span<const std::uint8_t>(file).subspan(n * 112, 112);
    };
    Feed(ModuleHeader("Ptn004", 224));
    Feed(ModulePacket(0, part(0)));
    // A packet that fails its check is NAKed with the number still expected (1), not the number
    // after it.
    Feed(CorruptPacket(1, part(1)));
    Feed(ModulePacket(1, part(1)));
    Feed(ModuleHandshake(kHandshakeEof));

    // The good resend of packet 1 is then ACKed with 2, and the file is written as if no error had
    // happened.
    EXPECT_EQ(Sent(), (std::vector<Bytes>{ToModule(kHandshakeAck, 0), ToModule(kHandshakeAck, 1),
                                          ToModule(kHandshakeNak, 1), ToModule(kHandshakeAck, 2)}));
    EXPECT_EQ(ReadBytes(backup.file("Ptn005.ptn")), file);
}

TEST_F(SessionTest, WrongPacketNumberIsShownAndCountsAsBad) {
    const Bytes data = {1, 2, 3};
    Feed(ModuleHeader("Kit000", 3));
    // The packet is well formed but numbered 5 while 0 is expected.
    Feed(ModulePacket(5, data));
    ASSERT_EQ(Sent().size(), 2u);
    // The NAK repeats the expected number 0.
    EXPECT_EQ(Sent()[1], ToModule(kHandshakeNak, 0));
    const auto shown = dialogs.Details();
    ASSERT_EQ(shown.size(), 1u);
    // The detail puts the received number first and the expected number second, and shows it as
    // Plain rather than as a Warning.
    EXPECT_EQ(shown[0].text, "5 VS 0");
    EXPECT_EQ(shown[0].kind, MessageKind::Plain);
}

TEST_F(SessionTest, FiveNaksThenTheSixthBadPacketCancelsAndNothingStays) {
    // An older backup of the same name exists; it must survive the failed transfer unchanged.
    backup.write("Kit001.kit", std::string("the good old kit"));
    const Bytes data = RandomBytes(50, 3);
    Feed(ModuleHeader("Kit000", 50));
    for (int i = 0; i < 6; ++i) Feed(CorruptPacket(0, data));

    // Expected reply sequence: ACK 0 for the header, five NAK 0 for bad packets 1 to 5, then
    // CANCEL for the sixth, since maxBadPackets is 5.
    std::vector<Bytes> expected(5, ToModule(kHandshakeNak, 0));
    expected.insert(expected.begin(), ToModule(kHandshakeAck, 0));
    expected.push_back(ToModule(kHandshakeCancel));
    EXPECT_EQ(Sent(), expected);
    const auto shown = dialogs.Details();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, msg::kPacketErrorFiveTimes);
    EXPECT_EQ(shown[0].kind, MessageKind::Warning);
    // The partial file is removed, so the folder holds only the old kit.
    EXPECT_EQ(FolderContents(backup.path()), std::vector<std::string>{"Kit001.kit"});
    EXPECT_EQ(ReadBytes(backup.file("Kit001.kit")), AsBytes("the good old kit"));

    // What the module still had on the way is dropped without another word.
    Feed(ModulePacket(0, data));
    Feed(ModuleHandshake(kHandshakeEof));
    EXPECT_EQ(Sent().size(), expected.size());
    EXPECT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(FolderContents(backup.path()), std::vector<std::string>{"Kit001.kit"});
}

// Bad packets are counted in a row, not in total: ten bad packets spread over two runs of five
// never reach the cancel, which a sixth bad packet in a row would.
TEST_F(SessionTest, AGoodPacketResetsTheCountOfBadOnes) {
    const Bytes file = RandomBytes(224, 4);
    const auto part = [&](int n) {
        return std::span<const std::uint8_t>(file).subspan(n * 112, 112);
    };
    Feed(ModuleHeader("Kit000", 224));
    for (int i = 0; i < 5; ++i) Feed(CorruptPacket(0, part(0)));
    Feed(ModulePacket(0, part(0)));
    for (int i = 0; i < 5; ++i) Feed(CorruptPacket(1, part(1)));
    Feed(ModulePacket(1, part(1)));
    Feed(ModuleHandshake(kHandshakeEof));

    // Ten NAKs, one for each bad packet, and no CANCEL.
    EXPECT_EQ(CountHandshakes(Sent(), kHandshakeNak), 10u);
    EXPECT_EQ(CountHandshakes(Sent(), kHandshakeCancel), 0u);
    EXPECT_EQ(ReadBytes(backup.file("Kit001.kit")), file);
}

TEST_F(SessionTest, PacketWithoutHeaderIsRefused) {
    // A packet arriving with no header before it is answered with CANCEL and kPacketNotPrepared,
    // and nothing is written.
    Feed(ModulePacket(0, Bytes{1, 2, 3}));
    EXPECT_EQ(Sent(), std::vector<Bytes>{ToModule(kHandshakeCancel)});
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{std::string(msg::kPacketNotPrepared)});
    EXPECT_TRUE(FolderContents(backup.path()).empty());
}

// Received data goes to a second file beside the target. Only the EOF replaces the old file with
// it.
TEST_F(SessionTest, FileIsWrittenAsideAndReplacesTheOldOneOnlyAtEof) {
    const std::string old = "old kit";
    backup.write("Kit001.kit", old);
    const Bytes file = RandomBytes(200, 5);
    Feed(ModuleHeader("Kit000", 200));
    Feed(ModulePacket(0, std::span<const std::uint8_t>(file).first(112)));
    Feed(ModulePacket(1, std::span<const std::uint8_t>(file).subspan(112)));

    // Before EOF the old file is as it was, the new one waits beside it.
    EXPECT_EQ(ReadBytes(backup.file("Kit001.kit")), AsBytes(old));
    // Two entries before EOF: the untouched old file and the new one growing beside it.
    EXPECT_EQ(FolderContents(backup.path()).size(), 2u);

    Feed(ModuleHandshake(kHandshakeEof));
    EXPECT_EQ(ReadBytes(backup.file("Kit001.kit")), file);
    // After EOF only the target name is left, so the side file was renamed over it rather than
    // copied.
    EXPECT_EQ(FolderContents(backup.path()), std::vector<std::string>{"Kit001.kit"});
}

TEST_F(SessionTest, ModuleCancelMidFileLeavesNothing) {
    const std::string old = "old kit";
    backup.write("Kit001.kit", old);
    Feed(ModuleHeader("Kit000", 200));
    Feed(ModulePacket(0, RandomBytes(112, 6)));
    // A CANCEL from the module mid-file removes the side file and shows nothing to the user.
    Feed(ModuleHandshake(kHandshakeCancel));

    EXPECT_EQ(FolderContents(backup.path()), std::vector<std::string>{"Kit001.kit"});
    EXPECT_EQ(ReadBytes(backup.file("Kit001.kit")), AsBytes(old));
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(SessionTest, UnsolicitedFileGoesToTheBackupFolderAndIsAnnounced) {
    // The receive folder is kept aside to show an unsolicited file never lands there.
    const std::string elsewhere = received.path();
    const Bytes file = RandomBytes(150, 7);
    Feed(ModuleHeader("Song002", 150));
    Feed(ModulePacket(0, std::span<const std::uint8_t>(file).first(112)));
    Feed(ModulePacket(1, std::span<const std::uint8_t>(file).subspan(112)));
    Feed(ModuleHandshake(kHandshakeEof));

    EXPECT_EQ(ReadBytes(backup.file("Song003.song")), file);
    EXPECT_TRUE(FolderContents(elsewhere).empty());
    // One observer event is recorded after the header and one after the EOF.
    EXPECT_EQ(observer.Events(), (std::vector<std::string>{"unsolicited 0", "unsolicited 1"}));
    // Progress is reported after the header and after each packet, as bytes so far against the
    // announced length: 0, then 112, then 150 of 150.
    EXPECT_EQ(observer.Progress(),
              (std::vector<std::pair<std::size_t, std::size_t>>{{0, 150}, {112, 150}, {150, 150}}));
}

TEST_F(SessionTest, HugeAnnouncedLengthIsNotTrusted) {
    const Bytes data = {0x80, 0x01, 0xFF};
    // The header announces 0x0FFFFFFF bytes; only three ever arrive.
    Feed(ModuleHeader("Kit000", 0x0FFFFFFF));
    Feed(ModulePacket(0, data));
    Feed(ModuleHandshake(kHandshakeEof));

    // The file holds exactly the bytes received, not the announced length.
    EXPECT_EQ(ReadBytes(backup.file("Kit001.kit")), data);
    ASSERT_FALSE(observer.Progress().empty());
    // The last progress report shows 3 bytes received against the announced total, which is left
    // as it came.
    EXPECT_EQ(observer.Progress().back(), (std::pair<std::size_t, std::size_t>{3, 0x0FFFFFFF}));
}

TEST_F(SessionTest, FileThatCannotBeCreatedIsRefused) {
    // The backup folder is moved to a directory that does not exist, so creating the side file
    // fails.
    session.SetBackupFolder(backup.file("missing"));
    Feed(ModuleHeader("Kit000", 10));

    // The header itself is refused with CANCEL; no ACK goes out.
    EXPECT_EQ(Sent(), std::vector<Bytes>{ToModule(kHandshakeCancel)});
    const auto shown = dialogs.Details();
    ASSERT_EQ(shown.size(), 2u);
    // The failure shows two details in order: a Plain message with the full path that could not be
    // created, then a Warning about the receive file.
    EXPECT_EQ(shown[0].text,
              std::string(msg::kCreateFileFailed) + backup.file("missing/Kit001.kit"));
    EXPECT_EQ(shown[0].kind, MessageKind::Plain);
    EXPECT_EQ(shown[1].text, msg::kOpenReceiveFileFailed);
    EXPECT_EQ(shown[1].kind, MessageKind::Warning);
}

TEST_F(SessionTest, UnknownFileTypeIsCancelled) {
    // A type code the session does not know draws CANCEL and kInvalidFileType before any file is
    // made.
    Feed(ModuleHeader("Kit000", 10, FileType{'A', 'B', 'C', 'D'}));
    EXPECT_EQ(Sent(), std::vector<Bytes>{ToModule(kHandshakeCancel)});
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{std::string(msg::kInvalidFileType)});
    EXPECT_TRUE(FolderContents(backup.path()).empty());
}

TEST_F(SessionTest, NameWithoutKindTakesTheExtensionOfItsType) {
    // "Data" names none of the kinds, so the extension comes from the text file type: .txt.
    Feed(ModuleHeader("Data007", 1, kTypeText));
    Feed(ModulePacket(0, Bytes{'x'}));
    Feed(ModuleHandshake(kHandshakeEof));
    EXPECT_EQ(ReadBytes(backup.file("Data008.txt")), Bytes{'x'});
}

// Each name runs in a fresh session, backend and folders, so one refusal cannot affect the next.
TEST(SessionHostileNames, HeaderNamesThatCannotBeFileNamesAreRefused) {
    const std::vector<std::string> names = {
        "../evil", "..",      "a/b",  "a\\b", "/etc/passwd", std::string(65, 'K'),
        "Kit\x7f", "Kit\x01", ".kit", ""};
    for (const std::string& name : names) {
        RecordingBackend backend;
        MidiPort port(backend);
        ASSERT_TRUE(port.OpenOutput(0));
        ScriptedDialogs dialogs;
        TempDir parent;
        // The backup folder sits inside parent, so a name that escaped the folder would show up as
        // a new entry in parent.
        const std::string folder = parent.file("backup/");
        std::filesystem::create_directory(folder);
        FileDumpSession session(port, dialogs, QuickLimits());
        session.SetBackupFolder(folder);

        session.HandleMessage(ModuleHeader(name, 3));
        // A refused header leaves the packet and EOF behind it dropped without a reply. By
        // contrast, a packet with no header at all draws CANCEL in PacketWithoutHeaderIsRefused.
        session.HandleMessage(ModulePacket(0, Bytes{1, 2, 3}));
        session.HandleMessage(ModuleHandshake(kHandshakeEof));

        EXPECT_EQ(backend.Sent(), std::vector<Bytes>{ToModule(kHandshakeCancel)}) << name;
        // The name is shown escaped, so control bytes such as 0x01 and 0x7f appear in printable
        // form in the dialog.
        EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{std::string(msg::kUnsafeModuleName) +
                                                               EscapeUnprintable(name)})
            << name;
        EXPECT_TRUE(FolderContents(folder).empty()) << name;
        // Parent still holds only the backup folder, so no name wrote outside it.
        EXPECT_EQ(FolderContents(parent.path()), std::vector<std::string>{"backup"}) << name;
    }
}

// ----------------------------------------------------------------------------------------------
// The handler: other messages

TEST_F(SessionTest, InvalidAndIgnoredMessages) {
    // Each case pairs a message with whether the session must report it as badly formed.
    struct Case {
        Bytes message;
        bool invalid;
    };
    const std::vector<Case> cases = {
        {{0xF0, 0x43, 0x10, 0x00, 0xF7}, true},               // another maker's SysEx
        {{0xF0, 0x7E, 0x01, 0x07, 0x04, 0x00, 0xF7}, false},  // File Dump of another kind
        {{0xF0, 0x7E, 0x01, 0x7A, 0x00, 0xF7}, true},         // no handshake code
        {{0xF0, 0x7E, 0x01, 0x07, 0x01, 0xF7}, true},         // header cut short
        {{0xF0, 0x7E, 0x01, 0x07, 0x02, 0x00, 0xF7}, true},   // packet cut short
        {{0xF0, 0x7E, 0x01, 0x07, 0x01, 0x01, 0x02}, true},   // no end byte
    };
    for (const auto& c : cases) {
        // Messages pile up across Feed calls, so they are cleared before each case.
        dialogs.Clear();
        Feed(c.message);
        EXPECT_EQ(dialogs.Messages(),
                  c.invalid ? std::vector<std::string>{std::string(msg::kInvalidMessageFormat)}
                            : std::vector<std::string>{});
        // No case draws any reply to the module.
        EXPECT_TRUE(Sent().empty());
    }
}

TEST_F(SessionTest, ProbeEchoIsRecognisedBeforeAnythingElse) {
    // The responder echoes each probe back through the handler, as a module that answers would.
    backend.SetResponder([this](const Bytes& sent) {
        if (IsProbeMessage(sent)) Feed(sent);
    });
    EXPECT_TRUE(session.ProbeDevice());
    // One probe is enough once its echo is recognised, and the echo is not reported as an invalid
    // message.
    EXPECT_EQ(Sent().size(), 1u);
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(SessionTest, SilentModuleGetsTwentyOneProbes) {
    EXPECT_FALSE(session.ProbeDevice());
    const auto sent = Sent();
    // With no answer, ProbeDevice sends probeSends (21) probes, probeInterval (2 ms here) apart,
    // and then gives up.
    EXPECT_EQ(sent.size(), 21u);
    EXPECT_TRUE(std::all_of(sent.begin(), sent.end(), IsProbeMessage));
    // The first probe goes to kInitialDeviceId.
    EXPECT_EQ(sent[0], BuildProbe(kInitialDeviceId));
}

// ----------------------------------------------------------------------------------------------
// Listing

// Answers the listing request with one header per entry, the next one after each CANCEL.
void AnswerListing(RecordingBackend& backend, std::vector<Bytes> headers) {
    // The counter sits behind a shared_ptr so the copy of the lambda held by the backend keeps it
    // from call to call. The backend is captured by reference, so it must outlive the responder.
    auto next = std::make_shared<std::size_t>(0);
    backend.SetResponder([&backend, headers, next](const Bytes& sent) {
        // Probes are echoed so the connection check in GetFileNames passes before the listing
        // starts.
        if (IsProbeMessage(sent)) {
            backend.Deliver(sent);
            return;
        }
        const bool request =
            sent.size() > 5 && sent[3] == kFileDumpId && sent[4] == kFileDumpRequestId;
        // The first header answers the request and each later one answers our CANCEL. Once the
        // list is used up, nothing more is sent.
        if ((request || IsHandshakeMessage(sent, kHandshakeCancel)) && *next < headers.size())
            backend.Deliver(headers[(*next)++]);
    });
}

TEST_F(SessionTest, ListingCollectsNamesAndSizesAndCancelsEveryHeader) {
    // OpenInput returns the index it was given; 0 here means input 0.
    ASSERT_EQ(session.OpenInput(0), 0);
    AnswerListing(backend, {ModuleHeader("Kit000", 300), ModuleHeader("Ptn004", 2048),
                            ModuleHeader("*", 0), ModuleHeader("#", 0)});
    // Stale contents show that GetFileNames replaces the vectors rather than appending to them.
    std::vector<std::string> names = {"stale"};
    std::vector<std::string> sizes = {"stale"};
    ASSERT_TRUE(session.GetFileNames(names, sizes));

    EXPECT_EQ(names, (std::vector<std::string>{"Kit001.kit", "Ptn005.ptn"}));
    // Sizes are formatted as text: 300 becomes "300 bytes" and 2048 becomes "2.00 K".
    EXPECT_EQ(sizes, (std::vector<std::string>{"300 bytes", "2.00 K"}));
    const auto sent = Sent();
    // Every header, including "*" and "#", is cancelled, and none is ACKed, so no file transfer
    // starts and nothing is written.
    EXPECT_EQ(CountHandshakes(sent, kHandshakeCancel), 4u);
    EXPECT_EQ(CountHandshakes(sent, kHandshakeAck), 0u);
    // The request asks for "*" of type "BIN ".
    EXPECT_NE(
        std::find(sent.begin(), sent.end(), BuildRequest(kModuleId, kProgramId, kTypeBin, "*")),
        sent.end());
    EXPECT_TRUE(FolderContents(received.path()).empty());
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(SessionTest, ListingLeavesOutNamesThatCannotBeFileNames) {
    ASSERT_EQ(session.OpenInput(0), 0);
    // Unsafe names are left out of the listing but are still answered with CANCEL, so the listing
    // moves on past them.
    AnswerListing(backend, {ModuleHeader("../Kit000", 5), ModuleHeader("Kit000", 5),
                            ModuleHeader("a/b", 5), ModuleHeader("#", 0)});
    std::vector<std::string> names, sizes;
    ASSERT_TRUE(session.GetFileNames(names, sizes));
    EXPECT_EQ(names, std::vector<std::string>{"Kit001.kit"});
    EXPECT_EQ(sizes, std::vector<std::string>{"5 bytes"});
    EXPECT_EQ(CountHandshakes(Sent(), kHandshakeCancel), 4u);
}

TEST_F(SessionTest, ListingWithoutProbeAnswerFails) {
    std::vector<std::string> names, sizes;
    EXPECT_FALSE(session.GetFileNames(names, sizes));
    // With no probe answer the listing never starts: 21 probes go out, then kConnectFailed is
    // shown.
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{std::string(msg::kConnectFailed)});
    EXPECT_EQ(Sent().size(), 21u);
}

TEST_F(SessionTest, ListingThatNeverEndsTimesOut) {
    ASSERT_EQ(session.OpenInput(0), 0);
    // The module sends one header and never the ending "#", so the listing runs out after
    // listingTimeout.
    AnswerListing(backend, {ModuleHeader("Kit000", 5)});
    std::vector<std::string> names, sizes;
    EXPECT_FALSE(session.GetFileNames(names, sizes));
    // Names stays empty even though one header arrived, so a listing that fails returns no partial
    // result.
    EXPECT_TRUE(names.empty());
    const auto shown = dialogs.Details();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, msg::kFileNamesTimeOver);
    EXPECT_EQ(shown[0].kind, MessageKind::Plain);
}

TEST_F(SessionTest, ALateListingHeaderAfterTheTimeOutBecomesNoFile) {
    ASSERT_EQ(session.OpenInput(0), 0);
    received.write("Kit001.kit", std::string("good old kit"));
    // Probes are answered but the listing request is not, so GetFileNames fails on its time-out.
    backend.SetResponder([this](const Bytes& sent) {
        if (IsProbeMessage(sent)) Feed(sent);
    });
    std::vector<std::string> names, sizes;
    EXPECT_FALSE(session.GetFileNames(names, sizes));
    backend.ClearSent();

    // The slow module's listing goes on after the program gave up on it: each header is
    // answered as a listing header, a packet is refused, and nothing is received or replaced.
    Feed(ModuleHeader("Kit000", 12));
    Feed(ModulePacket(0, RandomBytes(12, 17)));
    Feed(ModuleHeader("#", 0));
    // After the time-out the session still treats headers as listing entries: the header, the
    // packet and the "#" each get a CANCEL, and the receive folder keeps its old file.
    EXPECT_EQ(Sent(), std::vector<Bytes>(3, ToModule(kHandshakeCancel)));
    EXPECT_EQ(ReadBytes(received.file("Kit001.kit")), AsBytes("good old kit"));
    EXPECT_EQ(FolderContents(received.path()), std::vector<std::string>{"Kit001.kit"});

    // Its end makes the engine idle: what the module pushes next is a backup.
    Feed(ModuleHeader("Kit000", 3));
    Feed(ModulePacket(0, AsBytes("new")));
    Feed(ModuleHandshake(kHandshakeEof));
    EXPECT_EQ(ReadBytes(backup.file("Kit001.kit")), AsBytes("new"));
    EXPECT_EQ(ReadBytes(received.file("Kit001.kit")), AsBytes("good old kit"));
}

// ----------------------------------------------------------------------------------------------
// Requests and downloads against a scripted module

TEST_F(SessionTest, RequestFileAsksForTheModuleName) {
    struct Case {
        std::string local;
        std::string wire;
    };
    // The local name's number is lowered by one on the wire: 001 becomes 000 and 010 becomes 009.
    // Both Kit001.kit and Kit000.kit ask for Kit000.
    for (const Case& c : {Case{"Kit001.kit", "Kit000"}, Case{"Kit000.kit", "Kit000"},
                          Case{"Ptn010.ptn", "Ptn009"}, Case{"Config001.map", "Config000"}}) {
        backend.ClearSent();
        dialogs.Clear();
        // Input is reopened for each case before the request goes out.
        ASSERT_EQ(session.OpenInput(0), 0);
        // The module has no such file and says so.
        backend.SetResponder(
            [this](const Bytes&) { backend.Deliver(ModuleHandshake(kHandshakeCancel)); });
        // A CANCEL answer makes RequestFile fail and show kRequestCanceled.
        EXPECT_FALSE(session.RequestFile(c.local));
        ASSERT_FALSE(Sent().empty());
        EXPECT_EQ(Sent()[0], BuildRequest(kModuleId, kProgramId, kTypeBin, c.wire)) << c.local;
        EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{std::string(msg::kRequestCanceled)});
    }
}

TEST_F(SessionTest, RequestFileWithEmptyNameSendsNothing) {
    // An empty name is rejected before anything is sent.
    EXPECT_FALSE(session.RequestFile(""));
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{std::string(msg::kUploadEmptyName)});
}

TEST_F(SessionTest, RequestFileReceivesIntoTheReceiveFolder) {
    ASSERT_EQ(session.OpenInput(0), 0);
    const Bytes file = RandomBytes(120, 8);
    // The module serves the file as two packets; with 120 bytes that is 112 plus 8.
    ServeAsTwoPackets(file);
    ASSERT_TRUE(session.RequestFile("Kit001.kit"));
    EXPECT_EQ(ReadBytes(received.file("Kit001.kit")), file);
    // A requested file goes only to the receive folder and never to the backup folder, and the
    // observer records "received" rather than the unsolicited events.
    EXPECT_TRUE(FolderContents(backup.path()).empty());
    EXPECT_EQ(observer.Events(), std::vector<std::string>{"received"});
}

TEST_F(SessionTest, SendFileAnnouncesTheModuleNameAndPacksTheData) {
    ASSERT_EQ(session.OpenInput(0), 0);
    const Bytes file = RandomBytes(113, 9);
    const std::string path = received.write("MySong.song", file);
    // The module ACKs everything but the EOF, which needs no answer.
    backend.SetResponder([this](const Bytes& sent) {
        if (!IsHandshakeMessage(sent, kHandshakeEof))
            backend.Deliver(ModuleHandshake(kHandshakeAck));
    });
    ASSERT_TRUE(session.SendFile(path));

    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 4u);
    // A local name that is not a kind plus a number is announced as "MyS000", and the header
    // carries the true length of 113.
    EXPECT_EQ(sent[0], BuildHeader(kModuleId, kProgramId, kTypeBin, 113, "MyS000"));
    // Data goes out in packets of at most 112 bytes, so 113 bytes make one full packet and one
    // packet of 1 byte.
    EXPECT_EQ(sent[1], BuildDataPacket(kModuleId, 0, std::span(file).first(112)));
    EXPECT_EQ(sent[2], BuildDataPacket(kModuleId, 1, std::span(file).subspan(112)));
    EXPECT_EQ(sent[3], ToModule(kHandshakeEof));
    // Progress while sending follows the same pattern as while receiving: after the header, then
    // after each packet, cumulative against the total.
    EXPECT_EQ(observer.Progress(),
              (std::vector<std::pair<std::size_t, std::size_t>>{{0, 113}, {112, 113}, {113, 113}}));
}

TEST_F(SessionTest, SendFileOfAnEmptyFileSendsHeaderThenEof) {
    ASSERT_EQ(session.OpenInput(0), 0);
    const std::string path = received.write("Kit001.kit", Bytes{});
    backend.SetResponder([this](const Bytes& sent) {
        if (!IsHandshakeMessage(sent, kHandshakeEof))
            backend.Deliver(ModuleHandshake(kHandshakeAck));
    });
    ASSERT_TRUE(session.SendFile(path));
    // An empty file produces no packets: only the header with length 0 and the EOF.
    EXPECT_EQ(Sent(), (std::vector<Bytes>{BuildHeader(kModuleId, kProgramId, kTypeBin, 0, "Kit000"),
                                          ToModule(kHandshakeEof)}));
}

TEST_F(SessionTest, NakMakesTheSamePacketGoOutAgain) {
    ASSERT_EQ(session.OpenInput(0), 0);
    const Bytes file = RandomBytes(50, 10);
    const std::string path = received.write("Kit001.kit", file);
    // The NAK count is shared with the responder so it grows across calls.
    auto naks = std::make_shared<int>(0);
    backend.SetResponder([this, naks](const Bytes& sent) {
        if (IsHandshakeMessage(sent, kHandshakeEof)) return;
        const bool packet = sent.size() > 5 && sent[4] == kFileDumpDataPacketId;
        // The first three data packets are NAKed (count 0, 1 and 2 are below 3) and the fourth is
        // ACKed.
        backend.Deliver(ModuleHandshake(packet && (*naks)++ < 3 ? kHandshakeNak : kHandshakeAck));
    });
    ASSERT_TRUE(session.SendFile(path));
    const auto sent = Sent();
    // Six sends: the header, packet 0 four times, and the EOF.
    ASSERT_EQ(sent.size(), 6u);
    // Each resend carries the same number, 0, and the same bytes; a NAK never moves the count on.
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(sent[i], BuildDataPacket(kModuleId, 0, file));
}

TEST_F(SessionTest, ModuleCancelEndsTheDownload) {
    ASSERT_EQ(session.OpenInput(0), 0);
    const std::string path = received.write("Kit001.kit", RandomBytes(300, 11));
    backend.SetResponder([this](const Bytes& sent) {
        const bool packet = sent.size() > 5 && sent[4] == kFileDumpDataPacketId;
        // The header is ACKed but the first data packet draws CANCEL.
        backend.Deliver(ModuleHandshake(packet ? kHandshakeCancel : kHandshakeAck));
    });
    EXPECT_FALSE(session.SendFile(path));
    EXPECT_EQ(dialogs.Messages(),
              std::vector<std::string>{std::string(msg::kTransmissionCanceled)});
    // A download the module cancels is reported as kTransmissionCanceled and never sends EOF.
    EXPECT_EQ(CountHandshakes(Sent(), kHandshakeEof), 0u);
}

TEST_F(SessionTest, SendFileOfAMissingFile) {
    // A file that cannot be opened fails before anything reaches the module.
    EXPECT_FALSE(session.SendFile(received.file("Kit001.kit")));
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{std::string(msg::kOpenFileFailed)});
    EXPECT_TRUE(Sent().empty());
}

// ----------------------------------------------------------------------------------------------
// Requests the module sends

class ServingTest : public SessionTest {
protected:
    ServingTest() {
        // Songs get an empty folder, so song requests have nowhere to be served from (the
        // "Song000" case below).
        session.SetServedFolders(kits.path(), patterns.path(), "", maps.path());
        // Input is opened so replies to the module's requests can be handled.
        EXPECT_EQ(session.OpenInput(0), 0);
    }
    TempDir kits, patterns, maps;
};

TEST_F(ServingTest, FileOfAServedKindIsSentFromItsFolder) {
    const Bytes file = RandomBytes(130, 12);
    kits.write("Kit001.kit", file);
    backend.SetResponder([this](const Bytes& sent) {
        if (!IsHandshakeMessage(sent, kHandshakeEof))
            backend.Deliver(ModuleHandshake(kHandshakeAck));
    });
    // The sender and addressed IDs are swapped relative to our own requests: the module asks, and
    // the program is addressed.
    Feed(BuildRequest(kProgramId, kModuleId, kTypeBin, "Kit000"));

    // The answer is awaited with WaitForSent until the EOF appears, rather than read right after
    // Feed.
    ASSERT_TRUE(
        backend.WaitForSent([](const Bytes& m) { return IsHandshakeMessage(m, kHandshakeEof); }));
    const auto sent = Sent();
    // 130 bytes give four sends: the header, packets of 112 and 18, and the EOF.
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0], BuildHeader(kModuleId, kProgramId, kTypeBin, 130, "Kit000"));
    EXPECT_EQ(sent[1], BuildDataPacket(kModuleId, 0, std::span(file).first(112)));
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(ServingTest, AnythingElseIsRefused) {
    kits.write("Kit001.kit", RandomBytes(10, 13));
    // Foo000 exists in a served folder, yet is refused because Foo is not one of the served kinds.
    patterns.write("Foo000", RandomBytes(10, 13));
    struct Case {
        std::string name;
        std::string_view message;
    };
    const std::vector<Case> cases = {
        {"Kit004", msg::kRequestRefused},   // not in the folder
        {"Song000", msg::kRequestRefused},  // no folder for songs
        {"Foo000", msg::kRequestRefused},   // not one of the four kinds
        {"../Kit000", msg::kUnsafeModuleName}, {"sub/Kit000", msg::kUnsafeModuleName},
    };
    for (const auto& c : cases) {
        backend.ClearSent();
        dialogs.Clear();
        Feed(BuildRequest(kProgramId, kModuleId, kTypeBin, c.name));
        EXPECT_EQ(Sent(), std::vector<Bytes>{ToModule(kHandshakeCancel)}) << c.name;
        EXPECT_EQ(dialogs.Messages(),
                  std::vector<std::string>{std::string(c.message) + EscapeUnprintable(c.name)});
    }
}

// ----------------------------------------------------------------------------------------------
// Ports, cancel and limits

TEST_F(SessionTest, InputIsAssembledFromChunksAndHandledOnce) {
    ASSERT_EQ(session.OpenInput(0), 0);
    const Bytes header = ModuleHeader("Kit000", 5);
    // The header arrives in three pieces: 4 bytes, then 7, then the rest.
    backend.Deliver(std::span(header).first(4));
    backend.Deliver(std::span(header).subspan(4, 7));
    backend.Deliver(std::span(header).subspan(11));
    ASSERT_TRUE(
        backend.WaitForSent([](const Bytes& m) { return IsHandshakeMessage(m, kHandshakeAck); }));
    session.CloseInput();
    // CloseInput also closes the backend's input.
    EXPECT_FALSE(backend.InputOpen());
    EXPECT_EQ(Sent(), std::vector<Bytes>{ToModule(kHandshakeAck, 0)});
}

TEST_F(SessionTest, InputThatCannotBeOpenedIsReported) {
    // OpenInput returns the index it was given even when opening fails; the failure shows only as
    // kMidiInOpenFailed and a closed input.
    EXPECT_EQ(session.OpenInput(3), 3);
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{std::string(msg::kMidiInOpenFailed)});
    EXPECT_FALSE(backend.InputOpen());
}

TEST_F(SessionTest, OpenOutputReportsTheIndexUsed) {
    int used = -2;
    // The index used is reported through the pointer whether or not opening succeeds.
    EXPECT_TRUE(session.OpenOutput(0, &used));
    EXPECT_EQ(used, 0);
    EXPECT_FALSE(session.OpenOutput(1, &used));
    EXPECT_EQ(used, 1);
}

TEST_F(SessionTest, CancelDuringADownloadSendsCancelAndEndsQuietly) {
    ASSERT_EQ(session.OpenInput(0), 0);
    const std::string path = received.write("Kit001.kit", RandomBytes(1000, 14));
    // The module takes the header and then answers nothing; the user gives up.
    backend.SetResponder([this](const Bytes& sent) {
        // The module ACKs the header. When the first packet goes out it answers nothing, and the
        // test asks the session to cancel from inside the responder.
        if (sent.size() > 5 && sent[4] == kFileDumpHeaderId)
            backend.Deliver(ModuleHandshake(kHandshakeAck));
        else if (sent.size() > 5 && sent[4] == kFileDumpDataPacketId)
            session.RequestCancel();
    });
    EXPECT_FALSE(session.SendFile(path));
    // A cancel the user asks for ends the download without any dialog, and the last message sent
    // is CANCEL.
    EXPECT_TRUE(dialogs.Messages().empty());
    const auto sent = Sent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), ToModule(kHandshakeCancel));
}

TEST_F(SessionTest, CancelBeforeTheHeaderTurnsTheLateHeaderAway) {
    ASSERT_EQ(session.OpenInput(0), 0);
    // The module is slow to answer; the user cancels while the request is out.
    backend.SetResponder([this](const Bytes& sent) {
        // The cancel is asked for while the request is out and no header has come back yet.
        if (sent.size() > 5 && sent[4] == kFileDumpRequestId) session.RequestCancel();
    });
    EXPECT_FALSE(session.RequestFile("Kit001.kit"));
    // A cancelled request sends CANCEL to the module.
    EXPECT_EQ(Sent().back(), ToModule(kHandshakeCancel));

    // Its header, sent before it saw our CANCEL, makes no file.
    backend.ClearSent();
    Feed(ModuleHeader("Kit000", 10));
    Feed(ModulePacket(0, RandomBytes(10, 15)));
    // The late header draws one CANCEL, and the packet after it is dropped without a reply, so no
    // file is created.
    EXPECT_EQ(Sent(), std::vector<Bytes>{ToModule(kHandshakeCancel)});
    EXPECT_TRUE(FolderContents(received.path()).empty());
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(SessionTest, ACancelJustBeforeTheEofKeepsNothingOfTheFile) {
    ASSERT_EQ(session.OpenInput(0), 0);
    received.write("Kit001.kit", std::string("good old kit"));
    const Bytes file = RandomBytes(120, 16);
    // The user cancels as the last ACK goes out; the module's EOF may then be handled before
    // the waiting request sees the cancel. Either way the request fails and the old file stays.
    ServeAsTwoPackets(file, [this] { session.RequestCancel(); });
    EXPECT_FALSE(session.RequestFile("Kit001.kit"));
    EXPECT_EQ(ReadBytes(received.file("Kit001.kit")), AsBytes("good old kit"));
    EXPECT_EQ(FolderContents(received.path()), std::vector<std::string>{"Kit001.kit"});
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(SessionTest, ACancelBetweenOperationsIsForgotten) {
    // A cancel asked for while nothing is running has no effect on the next operation; the probe
    // still succeeds.
    session.RequestCancel();
    backend.SetResponder([this](const Bytes& sent) {
        if (IsProbeMessage(sent)) Feed(sent);
    });
    EXPECT_TRUE(session.ProbeDevice());
}

// ----------------------------------------------------------------------------------------------
// Handshakes are matched to what they answer, and every exchange ends idle

Bytes Joined(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The module answers every step with ACK and WAIT in one delivery: the ACK is not lost to the
// WAIT (each part goes out once, nothing runs into a time-out), and the WAIT is still honoured.
TEST_F(SessionTest, AnAckAndAWaitThatComeTogetherAreBothSeen) {
    ASSERT_EQ(session.OpenInput(0), 0);
    // Six full packets of 112 bytes, so every packet step meets the joined ACK and WAIT.
    const std::string path = received.write("Kit001.kit", RandomBytes(112 * 6, 30));
    backend.SetResponder([this](const Bytes& sent) {
        if (IsHandshakeMessage(sent, kHandshakeEof)) return;
        backend.Deliver(Joined(ModuleHandshake(kHandshakeAck), ModuleHandshake(kHandshakeWait)));
    });
    ASSERT_TRUE(session.SendFile(path));
    const auto sent = Sent();
    // Eight sends with no repeats shows that no step timed out and resent.
    ASSERT_EQ(sent.size(), 8u);  // the header, six packets, EOF
    EXPECT_EQ(CountHandshakes(sent, kHandshakeEof), 1u);
    EXPECT_TRUE(dialogs.Messages().empty());
}

// EOF then CANCEL right behind it: the file was complete and stays; nothing says "canceled".
TEST_F(SessionTest, AnEofFollowedByACancelStillSavesTheFile) {
    ASSERT_EQ(session.OpenInput(0), 0);
    const Bytes file = RandomBytes(100, 31);
    // The module sends the header on the request, packet 0 after ACK 0, and after ACK 1 sends EOF
    // and CANCEL in one delivery.
    backend.SetResponder([this, file](const Bytes& sent) {
        if (sent.size() > 5 && sent[4] == kFileDumpRequestId)
            backend.Deliver(ModuleHeader("Kit000", static_cast<std::uint32_t>(file.size())));
        else if (IsHandshakeMessage(sent, kHandshakeAck) && sent[4] == 0)
            backend.Deliver(ModulePacket(0, file));
        else if (IsHandshakeMessage(sent, kHandshakeAck) && sent[4] == 1)
            backend.Deliver(
                Joined(ModuleHandshake(kHandshakeEof), ModuleHandshake(kHandshakeCancel)));
    });
    // The EOF completes the file, so the CANCEL behind it neither fails the request nor removes
    // the file.
    ASSERT_TRUE(session.RequestFile("Kit001.kit"));
    EXPECT_EQ(ReadBytes(received.file("Kit001.kit")), file);
    EXPECT_TRUE(dialogs.Messages().empty());
}

// An EOF that ends no file answers no request: the request runs into its time-out.
TEST_F(SessionTest, AnEofWithoutAFileAnswersNoRequest) {
    ASSERT_EQ(session.OpenInput(0), 0);
    backend.SetResponder([this](const Bytes& sent) {
        // The module answers the request with a lone EOF, with no header and no file before it.
        if (sent.size() > 5 && sent[4] == kFileDumpRequestId)
            backend.Deliver(ModuleHandshake(kHandshakeEof));
    });
    EXPECT_FALSE(session.RequestFile("Kit001.kit"));
    // The stray EOF is ignored: the request waits out requestTimeout and reports kRequestTimeOver,
    // and the observer records nothing.
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{std::string(msg::kRequestTimeOver)});
    EXPECT_TRUE(FolderContents(received.path()).empty());
    EXPECT_TRUE(observer.Events().empty());
}

// A request answered with another file: refused with CANCEL before anything is written (it
// would replace a file in the upload folder without the page's question).
TEST_F(SessionTest, AHeaderForAnotherFileThanTheOneAskedForIsRefused) {
    ASSERT_EQ(session.OpenInput(0), 0);
    received.write("Kit002.kit", std::string("good old kit"));
    backend.SetResponder([this](const Bytes& sent) {
        if (sent.size() > 5 && sent[4] == kFileDumpRequestId) {
            // The request asks for Kit000 but the module sends Kit001, which would be stored as
            // the existing Kit002.kit.
            backend.Deliver(ModuleHeader("Kit001", 10));
            backend.Deliver(ModulePacket(0, RandomBytes(10, 32)));
            backend.Deliver(ModuleHandshake(kHandshakeEof));
        }
    });
    EXPECT_FALSE(session.RequestFile("Kit001.kit"));
    // The header is refused with the wrong name shown as the module gave it, so the packet and EOF
    // behind it write nothing.
    EXPECT_EQ(dialogs.Messages(),
              std::vector<std::string>{std::string(msg::kOtherFileSent) + "Kit001"});
    EXPECT_EQ(Sent().back(), ToModule(kHandshakeCancel));
    EXPECT_EQ(FolderContents(received.path()), std::vector<std::string>{"Kit002.kit"});
    EXPECT_EQ(ReadBytes(received.file("Kit002.kit")), AsBytes("good old kit"));
}

// However an upload ends, the engine is idle afterwards: the module's next push goes to the
// backup folder with its notice, never into the upload folder and never turned away.
TEST_F(SessionTest, APushAfterAnUploadThatEndedBadlyLandsInTheBackupFolder) {
    // Each case scripts a module that ends the upload badly and names the one message expected, or
    // none.
    struct Case {
        const char* what;
        std::function<void(const Bytes& sent)> module;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"the module refuses the request",
         [this](const Bytes& sent) {
             if (sent.size() > 5 && sent[4] == kFileDumpRequestId)
                 backend.Deliver(ModuleHandshake(kHandshakeCancel));
         },
         std::string(msg::kRequestCanceled)},
        {"the module cancels mid-file",
         [this](const Bytes& sent) {
             if (sent.size() > 5 && sent[4] == kFileDumpRequestId)
                 backend.Deliver(ModuleHeader("Kit000", 300));
             else if (IsHandshakeMessage(sent, kHandshakeAck) && sent[4] == 0)
                 backend.Deliver(Joined(ModulePacket(0, RandomBytes(112, 33)),
                                        ModuleHandshake(kHandshakeCancel)));
         },
         std::string(msg::kRequestCanceled)},
        {"the user cancels",
         [this](const Bytes& sent) {
             if (sent.size() > 5 && sent[4] == kFileDumpRequestId) session.RequestCancel();
         },
         ""},
        {"the module does not answer", [](const Bytes&) {}, std::string(msg::kRequestTimeOver)},
        {"six bad packets",
         [this](const Bytes& sent) {
             if (sent.size() > 5 && sent[4] == kFileDumpRequestId) {
                 backend.Deliver(ModuleHeader("Kit000", 300));
                 for (int i = 0; i < 6; ++i)
                     backend.Deliver(CorruptPacket(0, RandomBytes(112, 34)));
             }
         },
         std::string(msg::kPacketErrorFiveTimes)},
    };
    ASSERT_EQ(session.OpenInput(0), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        backend.SetResponder(c.module);
        EXPECT_FALSE(session.RequestFile("Kit001.kit"));
        // The message may come later than the return of RequestFile, so the test waits for the
        // expected count before comparing.
        ASSERT_TRUE(dialogs.WaitForMessages(c.message.empty() ? 0 : 1));
        EXPECT_EQ(dialogs.Messages(), c.message.empty() ? std::vector<std::string>{}
                                                        : std::vector<std::string>{c.message});
        // Clearing the responder means the push below is answered by the session alone, not by a
        // script.
        backend.SetResponder({});
        observer.Clear();
        dialogs.Clear();

        const Bytes pushed = RandomBytes(50, 35);
        Feed(ModuleHeader("Kit004", static_cast<std::uint32_t>(pushed.size())));
        Feed(ModulePacket(0, pushed));
        Feed(ModuleHandshake(kHandshakeEof));
        // Whatever the case, the session is idle again: the push is announced as unsolicited and
        // saved as Kit005.kit in the backup folder.
        EXPECT_EQ(observer.Events(), (std::vector<std::string>{"unsolicited 0", "unsolicited 1"}));
        EXPECT_EQ(ReadBytes(backup.file("Kit005.kit")), pushed);
        EXPECT_TRUE(FolderContents(received.path()).empty());
        // The pushed file is removed so the next case checks a clean backup folder.
        std::filesystem::remove(backup.file("Kit005.kit"));
        observer.Clear();
    }
}

// The module's answer to a request we gave up on is recognised by its name, and only for a
// while: later, or under another name, a header is a file the module pushes.
TEST_F(SessionTest, ALateAnswerIsKnownByItsNameAndOnlyForAWhile) {
    ASSERT_EQ(session.OpenInput(0), 0);
    // No responder is set, so the request times out.
    EXPECT_FALSE(session.RequestFile("Kit001.kit"));  // no answer: time over
    backend.ClearSent();
    const Bytes pushed = RandomBytes(20, 36);

    // A header with a name other than the one requested is a push even right after the time-out.
    Feed(ModuleHeader("Kit004", static_cast<std::uint32_t>(pushed.size())));  // another name
    Feed(ModulePacket(0, pushed));
    Feed(ModuleHandshake(kHandshakeEof));
    EXPECT_EQ(ReadBytes(backup.file("Kit005.kit")), pushed);

    // A header named like the timed-out request (Kit001.kit asked as Kit000) is turned away with
    // one CANCEL, and its packet and EOF write nothing.
    Feed(ModuleHeader("Kit000", 20));  // the answer, in time: turned away
    Feed(ModulePacket(0, pushed));
    Feed(ModuleHandshake(kHandshakeEof));
    EXPECT_EQ(CountHandshakes(Sent(), kHandshakeCancel), 1u);
    EXPECT_EQ(FolderContents(backup.path()), std::vector<std::string>{"Kit005.kit"});

    // A fresh request for the same name times out again and restarts the window in which a late
    // answer is known.
    EXPECT_FALSE(session.RequestFile("Kit001.kit"));
    // Waiting requestTimeout plus 50 ms past the failed request closes that window.
    std::this_thread::sleep_for(session.Limits().requestTimeout + 50ms);  // the while is over
    Feed(ModuleHeader("Kit000", static_cast<std::uint32_t>(pushed.size())));
    Feed(ModulePacket(0, pushed));
    Feed(ModuleHandshake(kHandshakeEof));
    // Now the same header is a push: it lands in the backup folder as Kit001.kit, and the receive
    // folder stays empty.
    EXPECT_EQ(ReadBytes(backup.file("Kit001.kit")), pushed);
    EXPECT_TRUE(FolderContents(received.path()).empty());
}

TEST(EngineLimitsTest, DefaultsAndScaling) {
    const EngineLimits limits;
    EXPECT_EQ(limits.probeInterval, 50ms);
    EXPECT_EQ(limits.probeSends, 21);
    EXPECT_EQ(limits.requestTimeout, 2000ms);
    EXPECT_EQ(limits.listingTimeout, 20000ms);
    EXPECT_EQ(limits.downloadHeaderTimeout, 5000ms);
    EXPECT_EQ(limits.downloadPacketTimeout, 5000ms);
    EXPECT_EQ(limits.waitPause, 20ms);
    EXPECT_EQ(limits.maxBadPackets, 5);

    // Scaled multiplies the interval and the time-outs by the factor: 50 ms becomes 125 ms and
    // 2000 ms becomes 5000 ms. waitPause, probeSends and maxBadPackets are left as they were.
    const EngineLimits slow = limits.Scaled(2.5);
    EXPECT_EQ(slow.probeInterval, 125ms);
    EXPECT_EQ(slow.requestTimeout, 5000ms);
    EXPECT_EQ(slow.listingTimeout, 50000ms);
    EXPECT_EQ(slow.downloadHeaderTimeout, 12500ms);
    EXPECT_EQ(slow.downloadPacketTimeout, 12500ms);
    EXPECT_EQ(slow.waitPause, 20ms);
    EXPECT_EQ(slow.probeSends, 21);
    EXPECT_EQ(slow.maxBadPackets, 5);
    // 50 ms times 0.001 is 0.05 ms, yet the result is 1 ms, so a scaled interval does not drop
    // below 1 ms.
    EXPECT_EQ(limits.Scaled(0.001).probeInterval, 1ms);
}

}  // namespace
}  // namespace veldo
