/*
 * Runs SimulatedModule with one SimFaults setting at a time and checks, message by message, what
 * the program's side sees. Some tests have the module send a 300-byte random kit to the program;
 * others have the program send one into the store. The fixture steps the handshakes through
 * program.Next, which fails the test if the module stays quiet past its deadline. The outcome the
 * module records for its last transfer, and whether the store file exists, show how each transfer
 * ended.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "SimTestFixture.h"
#include "common/FileIo.h"

namespace veldo {
namespace {

using namespace std::chrono_literals;
using test::ProgramSide;
using O = SimTransfer::Outcome;

// Three packets: 112, 112 and 76 bytes.
constexpr std::size_t kThreePackets = 300;

// The fixture holds the file's bytes for the current test and the helpers that start either
// direction.
class SimFaultsTest : public test::SimTest {
protected:
    // A store with Kit001.kit of three packets; the module started with the faults.
    void StartSending(SimFaults faults, SimTiming timing = {}) {
        // Stored as Kit001.kit and requested by its wire name Kit000, so the module starts sending
        // its header at once.
        file = test::RandomBytes(kThreePackets);
        store.write("Kit001.kit", file);
        Start(std::move(faults), timing);
        Send(ProgramSide::Request("Kit000"));
    }

    // The header of a download, answered ACK.
    void StartDownload(SimFaults faults) {
        // Nothing is put in the store, so whatever appears there afterwards came from the
        // download. The header announces the true 300 bytes.
        file = test::RandomBytes(kThreePackets);
        Start(std::move(faults));
        Send(ProgramSide::Header(kThreePackets, "Kit000"));
        ASSERT_EQ(program.Next(), ProgramSide::Answer(kHandshakeAck, 0));
    }

    // Sends packet i of the download and returns the module's answer.
    Bytes Give(std::size_t i) {
        // Exactly one answer is taken per packet, so a WAIT or any extra message shows up as the
        // returned bytes.
        Send(ProgramSide::Packet(file, i));
        return program.Next();
    }

    // Waits until the module is idle, then fails if any message is still queued unread.
    void ExpectNothingMore() {
        Idle();
        EXPECT_EQ(program.Pending(), 0u);
    }

    // The 300 bytes of the current test, either stored for the module to send or given to it
    // packet by packet.
    Bytes file;
};

// The module's ACK carries the number of the packet it wants next.
Bytes Ack(std::size_t next) {
    return ProgramSide::Answer(kHandshakeAck, static_cast<std::uint8_t>(next));
}
// The module's NAK carries the number of the packet it still expects.
Bytes Nak(std::size_t expected) {
    return ProgramSide::Answer(kHandshakeNak, static_cast<std::uint8_t>(expected));
}

// --- Files the module sends ---

TEST_F(SimFaultsTest, ACorruptPacketGoesOutDamagedNTimesThenWhole) {
    // Packet 1 goes out twice with a bad checksum, and after two NAKs it comes a third time whole.
    SimFaults faults;
    faults.corruptPacket = 1;
    faults.corruptTimes = 2;
    StartSending(faults);
    ASSERT_TRUE(ParseHeader(program.Next()));
    Send(ProgramSide::Handshake(kHandshakeAck, 0));
    ASSERT_TRUE(ParseDataPacket(program.Next())->ok());
    Send(ProgramSide::Handshake(kHandshakeAck, 1));
    for (int copy = 0; copy < 2; ++copy) {
        const Bytes message = program.Next();
        const auto damaged = ParseDataPacket(message);
        ASSERT_TRUE(damaged);
        EXPECT_FALSE(damaged->checksumOk) << copy;
        EXPECT_EQ(damaged->packetNumber, 1);
        Send(ProgramSide::Handshake(kHandshakeNak, 1));
    }
    const Bytes message = program.Next();
    const auto whole = ParseDataPacket(message);
    ASSERT_TRUE(whole);
    EXPECT_TRUE(whole->ok());
    // Packet 1 carries the second run of 112 bytes, from offset 112 to 224.
    EXPECT_EQ(Decode7Bit(whole->encoded), Bytes(file.begin() + 112, file.begin() + 224));
}

TEST_F(SimFaultsTest, AWrongPacketNumberIsPutRightAfterTheNak) {
    // Packet 1 arrives with a valid checksum but numbered 2. The NAK naming 1 brings it again with
    // the right number.
    SimFaults faults;
    faults.wrongNumberPacket = 1;
    StartSending(faults);
    ASSERT_TRUE(ParseHeader(program.Next()));
    Send(ProgramSide::Handshake(kHandshakeAck, 0));
    program.Next();
    Send(ProgramSide::Handshake(kHandshakeAck, 1));
    const Bytes wrong = program.Next();
    ASSERT_TRUE(ParseDataPacket(wrong)->ok());
    EXPECT_EQ(ParseDataPacket(wrong)->packetNumber, 2);
    Send(ProgramSide::Handshake(kHandshakeNak, 1));
    const Bytes right = program.Next();
    EXPECT_EQ(ParseDataPacket(right)->packetNumber, 1);
    // Leaving out the first six and last two bytes of each message, the wrong and right copies
    // must match.
    EXPECT_EQ(Bytes(wrong.begin() + 6, wrong.end() - 2), Bytes(right.begin() + 6, right.end() - 2));
}

TEST_F(SimFaultsTest, ALostPacketLeavesTheProgramWaiting) {
    // Packet 1 is never sent, so the program can only probe, and it ends things with its own
    // CANCEL.
    SimFaults faults;
    faults.dropPacket = 1;
    StartSending(faults);
    ASSERT_TRUE(ParseHeader(program.Next()));
    Send(ProgramSide::Handshake(kHandshakeAck, 0));
    program.Next();
    Send(ProgramSide::Handshake(kHandshakeAck, 1));
    // Packet 1 never comes: the probe's echo is the next thing the program hears.
    Send(BuildProbe(1));
    // The echo being next proves that nothing was queued ahead of it.
    EXPECT_EQ(program.Next(), BuildProbe(1));
    Send(ProgramSide::Handshake(kHandshakeCancel));
    ExpectNothingMore();
    EXPECT_EQ(LastOutcome(), O::CanceledByProgram);
}

TEST_F(SimFaultsTest, ALostPacketIsSentAgainWhenTheModuleResends) {
    SimFaults faults;
    faults.dropPacket = 1;
    SimTiming timing;
    // Resending after 20 ms brings the dropped packet out again, possibly along with repeats of
    // packets already taken.
    timing.resendAfter = 20ms;
    StartSending(faults, timing);
    ASSERT_TRUE(ParseHeader(program.Next()));
    Send(ProgramSide::Handshake(kHandshakeAck, 0));
    // A slow answer may also bring a packet again; the program takes each packet once.
    Bytes data;
    std::uint8_t next = 0;
    for (;;) {
        const Bytes message = program.Next();
        if (test::HandshakeCode(message)) {
            EXPECT_EQ(test::HandshakeCode(message), kHandshakeEof);
            break;
        }
        const auto packet = ParseDataPacket(message);
        ASSERT_TRUE(packet);
        // A copy whose number is not the one expected is skipped, so each packet's data is added
        // once.
        if (packet->packetNumber != next) continue;
        const Bytes decoded = Decode7Bit(packet->encoded);
        data.insert(data.end(), decoded.begin(), decoded.end());
        next = NextPacketNumber(next);
        Send(ProgramSide::Handshake(kHandshakeAck, next));
    }
    EXPECT_EQ(data, file);
}

TEST_F(SimFaultsTest, ADuplicatedPacketComesTwiceAndTheSecondAnswerIsNotTakenForTheNext) {
    // Packet 1 comes out twice, identical. The program ACKs the first and NAKs the second, both
    // naming 2, and the module then sends packet 2 once before its EOF.
    SimFaults faults;
    faults.duplicatePacket = 1;
    StartSending(faults);
    ASSERT_TRUE(ParseHeader(program.Next()));
    Send(ProgramSide::Handshake(kHandshakeAck, 0));
    program.Next();
    Send(ProgramSide::Handshake(kHandshakeAck, 1));
    const Bytes first = program.Next();
    const Bytes second = program.Next();
    EXPECT_EQ(first, second);
    // The program takes the first copy and refuses the second, which it did not expect.
    Send(ProgramSide::Handshake(kHandshakeAck, 2));
    // This NAK carries the same number as the ACK before it, so it must not make the module move
    // past packet 2 or send it twice.
    Send(ProgramSide::Handshake(kHandshakeNak, 2));
    const Bytes message = program.Next();
    const auto next = ParseDataPacket(message);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->packetNumber, 2);
    Send(ProgramSide::Handshake(kHandshakeAck, 3));
    EXPECT_EQ(test::HandshakeCode(program.Next()), kHandshakeEof);
    ExpectNothingMore();
}

// The header name is replaced as given, including path parts, control bytes and a 65-character
// name, while the length stays the true 300. StartSending replaces the module on each pass.
TEST_F(SimFaultsTest, HostileHeaderNamesGoOutAsGiven) {
    for (const std::string& name : {std::string("../evil"), std::string("a/b"),
                                    std::string("Kit\x01\x1F"), std::string(65, 'K')}) {
        SCOPED_TRACE(name);
        SimFaults faults;
        faults.hostileHeaderName = name;
        StartSending(faults);
        const auto header = ParseHeader(program.Next());
        ASSERT_TRUE(header);
        EXPECT_EQ(header->name, name);
        EXPECT_EQ(header->length, kThreePackets);
        Send(ProgramSide::Handshake(kHandshakeCancel));
        Idle();
        EXPECT_EQ(LastOutcome(), O::CanceledByProgram);
    }
}

// A listing request "*" gets the hostile name first, then Kit000 from the store, then "#", which
// ends the list. The program cancels each header before the end marker.
TEST_F(SimFaultsTest, AHostileNameOpensTheListing) {
    SimFaults faults;
    faults.hostileListingName = "../evil";
    store.write("Kit001.kit", Bytes(3));
    Start(faults);
    Send(ProgramSide::Request("*"));
    std::vector<std::string> names;
    for (;;) {
        const auto header = ParseHeader(program.Next());
        ASSERT_TRUE(header);
        names.push_back(header->name);
        if (header->name == "#") break;
        Send(ProgramSide::Handshake(kHandshakeCancel));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"../evil", "Kit000", "#"}));
}

TEST_F(SimFaultsTest, AnAnnouncedLengthReplacesTheTrueOneInEveryHeader) {
    SimFaults faults;
    // 268,435,455 is 2^28−1, so the four length bytes of the header all come out as 0x7F.
    faults.announcedLength = 268'435'455;
    StartSending(faults);
    const Bytes header = program.Next();
    // The header's length sits in bytes 10 to 13.
    EXPECT_EQ(Bytes(header.begin() + 10, header.begin() + 14), (Bytes{0x7F, 0x7F, 0x7F, 0x7F}));
    Send(ProgramSide::Handshake(kHandshakeCancel));
    Idle();
    Send(ProgramSide::Request("*"));
    // The replaced length also appears in listing headers.
    EXPECT_EQ(ParseHeader(program.Next())->length, 268'435'455u);
}

// --- Files the program sends ---

TEST_F(SimFaultsTest, ALostAckLeavesTheProgramWithoutAnswer) {
    SimFaults faults;
    // Packet 1 is taken but gets no ACK. The probe's echo comes with nothing before it, yet packet
    // 2 still gets ACK 3, so packet 1 was kept.
    faults.dropAckPacket = 1;
    StartDownload(faults);
    EXPECT_EQ(Give(0), Ack(1));
    Send(ProgramSide::Packet(file, 1));
    Send(BuildProbe(1));
    EXPECT_EQ(program.Next(), BuildProbe(1));  // and no ACK before it
    EXPECT_EQ(Give(2), Ack(3));
}

TEST_F(SimFaultsTest, ANakStormRefusesAWholePacketNTimes) {
    // A whole packet 1 is refused three times and taken the fourth time, and the stored file still
    // matches byte for byte.
    SimFaults faults;
    faults.nakStormPacket = 1;
    faults.nakStormTimes = 3;
    StartDownload(faults);
    EXPECT_EQ(Give(0), Ack(1));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Give(1), Nak(1)) << i;
    EXPECT_EQ(Give(1), Ack(2));
    EXPECT_EQ(Give(2), Ack(3));
    Send(ProgramSide::Handshake(kHandshakeEof));
    Idle();
    EXPECT_EQ(test::ReadBytes(store.file("Kit001.kit")), file);
}

TEST_F(SimFaultsTest, AWaitStormOnTheHeaderAnswersEachCopyUntilItEnds) {
    SimFaults faults;
    // For 30 ms the module answers every copy of the header with WAIT. Once that time has passed
    // it answers ACK 0, and the program resends the header after each WAIT.
    faults.waitStormHeader = 30ms;
    file = test::RandomBytes(kThreePackets);
    Start(faults);
    int waits = 0;
    for (;;) {
        Send(ProgramSide::Header(kThreePackets, "Kit000"));
        const Bytes answer = program.Next();
        if (answer != ProgramSide::Answer(kHandshakeWait)) {
            EXPECT_EQ(answer, ProgramSide::Answer(kHandshakeAck, 0));
            break;
        }
        ++waits;
    }
    EXPECT_GE(waits, 1);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(Give(i), Ack(i + 1));
    Send(ProgramSide::Handshake(kHandshakeEof));
    Idle();
    EXPECT_EQ(test::ReadBytes(store.file("Kit001.kit")), file);
}

TEST_F(SimFaultsTest, AWaitStormOnAPacketSendsWaitsThenTheAck) {
    // For 50 ms the module answers packet 1 with WAITs, then with ACK 2 without needing the packet
    // again.
    SimFaults faults;
    faults.waitStormPacket = 1;
    faults.waitStormPacketFor = 50ms;
    StartDownload(faults);
    EXPECT_EQ(Give(0), Ack(1));
    Bytes answer = Give(1);
    int waits = 0;
    while (answer == ProgramSide::Answer(kHandshakeWait)) {
        ++waits;
        answer = program.Next();
    }
    EXPECT_GE(waits, 1);
    EXPECT_EQ(answer, Ack(2));
    EXPECT_EQ(Give(2), Ack(3));
}

TEST_F(SimFaultsTest, TheProgramsCancelEndsAWaitStorm) {
    SimFaults faults;
    faults.waitStormPacket = 0;
    // The storm would last 60 seconds, longer than Idle's ten-second wait, so only the CANCEL can
    // end it in time. No file is stored.
    faults.waitStormPacketFor = 60s;
    StartDownload(faults);
    EXPECT_EQ(Give(0), ProgramSide::Answer(kHandshakeWait));
    Send(ProgramSide::Handshake(kHandshakeCancel));
    Idle();
    EXPECT_EQ(LastOutcome(), O::CanceledByProgram);
    EXPECT_FALSE(PathExists(store.file("Kit001.kit")));
}

// --- Both directions ---

TEST_F(SimFaultsTest, CancelAtTheHeaderRefusesBothDirections) {
    // The module answers CANCEL in place of its header when asked for a file, and in place of ACK
    // 0 when the program sends a header. Both transfers are recorded as canceled by the module.
    SimFaults faults;
    faults.cancelAtHeader = true;
    StartSending(faults);
    EXPECT_EQ(program.Next(), ProgramSide::Answer(kHandshakeCancel));
    Idle();
    EXPECT_EQ(LastOutcome(), O::CanceledByModule);
    Send(ProgramSide::Header(3, "Kit004"));
    EXPECT_EQ(program.Next(), ProgramSide::Answer(kHandshakeCancel));
    Idle();
    EXPECT_EQ(LastOutcome(), O::CanceledByModule);
}

// One place where the module cancels, and how many packets go through before it.
struct CancelCase {
    const char* what;
    int cancelAtPacket;
    bool cancelAtLastPacket;
    // Compared with the taken packet count when sending, and used as the count of ACKed packets
    // when receiving.
    std::size_t packetsBefore;  // packets that go through before the CANCEL
};
// kOff turns off cancelling by number, so the last case relies only on cancelAtLastPacket. Of the
// three packets, the last has index 2.
const CancelCase kCancelCases[] = {
    {"first packet", 0, false, 0},
    {"packet 1", 1, false, 1},
    {"last packet", SimFaults::kOff, true, 2},
};

// TakeFile ACKs every good packet, so the CANCEL comes straight after packetsBefore packets and
// ends the transfer.
TEST_F(SimFaultsTest, CancelAtAPacketWhenSending) {
    for (const auto& c : kCancelCases) {
        SCOPED_TRACE(c.what);
        SimFaults faults;
        faults.cancelAtPacket = c.cancelAtPacket;
        faults.cancelAtLastPacket = c.cancelAtLastPacket;
        StartSending(faults);
        const Taken taken = TakeFile();
        EXPECT_EQ(taken.numbers.size(), c.packetsBefore);
        EXPECT_EQ(taken.end, kHandshakeCancel);
        ExpectNothingMore();
        EXPECT_EQ(LastOutcome(), O::CanceledByModule);
    }
}

// The module ACKs packetsBefore packets and answers the next one with CANCEL, and nothing is
// stored.
TEST_F(SimFaultsTest, CancelAtAPacketWhenReceiving) {
    for (const auto& c : kCancelCases) {
        SCOPED_TRACE(c.what);
        SimFaults faults;
        faults.cancelAtPacket = c.cancelAtPacket;
        faults.cancelAtLastPacket = c.cancelAtLastPacket;
        StartDownload(faults);
        for (std::size_t i = 0; i < c.packetsBefore; ++i) EXPECT_EQ(Give(i), Ack(i + 1));
        EXPECT_EQ(Give(c.packetsBefore), ProgramSide::Answer(kHandshakeCancel));
        ExpectNothingMore();
        EXPECT_EQ(LastOutcome(), O::CanceledByModule);
        EXPECT_FALSE(PathExists(store.file("Kit001.kit")));
    }
}

TEST_F(SimFaultsTest, AModuleThatVanishesWhileSendingAnswersNothingMore) {
    // After packet 1 the module goes silent. ACK 2 brings no packet or EOF, the probe gets no
    // echo, and PushFile refuses as well.
    SimFaults faults;
    faults.vanishAfterPacket = 1;
    StartSending(faults);
    ASSERT_TRUE(ParseHeader(program.Next()));
    Send(ProgramSide::Handshake(kHandshakeAck, 0));
    program.Next();
    Send(ProgramSide::Handshake(kHandshakeAck, 1));
    EXPECT_EQ(ParseDataPacket(program.Next())->packetNumber, 1);
    Send(ProgramSide::Handshake(kHandshakeAck, 2));
    Send(BuildProbe(1));
    ExpectNothingMore();
    EXPECT_EQ(LastOutcome(), O::Vanished);
    EXPECT_FALSE(module->PushFile("Kit001.kit"));
}

TEST_F(SimFaultsTest, AModuleThatVanishesWhileReceivingAnswersNothingMore) {
    // After ACKing packet 1 the module answers neither packet 2, the EOF nor the probe, and no
    // file is stored.
    SimFaults faults;
    faults.vanishAfterPacket = 1;
    StartDownload(faults);
    EXPECT_EQ(Give(0), Ack(1));
    EXPECT_EQ(Give(1), Ack(2));
    Send(ProgramSide::Packet(file, 2));
    Send(ProgramSide::Handshake(kHandshakeEof));
    Send(BuildProbe(1));
    ExpectNothingMore();
    EXPECT_EQ(LastOutcome(), O::Vanished);
    EXPECT_FALSE(PathExists(store.file("Kit001.kit")));
}

TEST_F(SimFaultsTest, ASilentModuleAnswersNothingAtAll) {
    // With silent set, nothing gets any answer and no transfer is recorded. This covers probes,
    // listing, a header, PushFile and SendRequestForFile.
    SimFaults faults;
    faults.silent = true;
    StartSending(faults);
    Send(BuildProbe(1));
    Send(ProgramSide::Request("*"));
    Send(ProgramSide::Header(3, "Kit004"));
    EXPECT_FALSE(module->PushFile("Kit001.kit"));
    module->SendRequestForFile("Kit000");
    ExpectNothingMore();
    EXPECT_TRUE(module->Transfers().empty());
}

TEST_F(SimFaultsTest, FaultsNamedForOneFileLeaveTheOthersAlone) {
    SimFaults faults;
    // onlyName is compared with wire names. Kit000 goes through with its true length and data,
    // while a request for Kit001 is canceled at the header.
    faults.onlyName = "Kit001";
    faults.cancelAtHeader = true;
    faults.announcedLength = 5;
    // 150 bytes from seed 3, so the download differs from the file sent before.
    const Bytes other = test::RandomBytes(150, 3);
    store.write("Kit002.kit", Bytes(10));
    StartSending(faults);
    const Taken taken = TakeFile();
    EXPECT_EQ(taken.header->length, kThreePackets);
    EXPECT_EQ(taken.data, file);
    Send(ProgramSide::Request("Kit001"));
    EXPECT_EQ(program.Next(), ProgramSide::Answer(kHandshakeCancel));
    // Kit003 is not the named file, so it is stored whole as Kit004.kit and no CANCEL is sent.
    GiveFile("Kit003", other);
    EXPECT_EQ(test::ReadBytes(store.file("Kit004.kit")), other);
}

}  // namespace
}  // namespace veldo
