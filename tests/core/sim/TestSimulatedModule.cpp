/*
 * Drives a SimulatedModule from the program's side through the SimTest fixture. Tests fill the
 * store folder, start the module, send messages built by ProgramSide or the Build helpers, and
 * check each answer taken from program.Next() and the outcome that LastOutcome() reports. Uploads
 * cover the listing with its end mark, whole files in numbered packets, NAK resends, refusals and
 * cancels. Downloads cover storing, replacing, length checks and refusals. Across the tests a
 * store file numbered n travels under the number n − 1, so Kit001.kit goes out as Kit000 and a
 * received Song004 is stored as Song005.song.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "SimTestFixture.h"
#include "common/FileIo.h"

namespace veldo {
namespace {

using test::ProgramSide;
using O = SimTransfer::Outcome;

class SimulatedModuleTest : public test::SimTest {};

// Returns the plain names of a folder's entries, sorted because directory_iterator gives no fixed
// order, so a comparison with an expected vector does not depend on how the file system lists
// them; a missing folder makes the iterator throw filesystem_error.
std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Two different ids show that the echo carries back whichever id arrived rather than one of its
// own.
TEST_F(SimulatedModuleTest, EchoesTheProbeUnchanged) {
    Start();
    for (std::uint8_t id : {std::uint8_t{0x01}, std::uint8_t{0x11}}) {
        Send(BuildProbe(id));
        EXPECT_EQ(program.Next(), BuildProbe(id));
    }
}

// readme.txt carries no module name and must not appear; the two module files come out one lower,
// Kit001.kit as Kit000 and Ptn005.ptn as Ptn004, Kit before Ptn.
TEST_F(SimulatedModuleTest, ListsEachStoreFileThenTheEndMarkEachAfterTheProgramsCancel) {
    store.write("Kit001.kit", Bytes(300));
    store.write("Ptn005.ptn", Bytes(2048));
    store.write("readme.txt", Bytes(10));
    Start();
    Send(ProgramSide::Request("*"));

    const auto first = ParseHeader(program.Next());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name, "Kit000");
    EXPECT_EQ(first->length, 300u);
    EXPECT_EQ(first->type, kTypeBin);
    // Nothing more until the program cancels: the probe's echo comes next.
    Send(BuildProbe(ProgramSide::kDeviceId));
    EXPECT_EQ(program.Next(), BuildProbe(ProgramSide::kDeviceId));
    // The program's cancel after a listed header is what moves the listing on to the next file.
    Send(ProgramSide::Handshake(kHandshakeCancel));

    const auto second = ParseHeader(program.Next());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->name, "Ptn004");
    EXPECT_EQ(second->length, 2048u);
    Send(ProgramSide::Handshake(kHandshakeCancel));

    // After the last file comes a header named "#"; cancelling that one too ends the listing as
    // Completed with nothing left queued.
    const auto end = ParseHeader(program.Next());
    ASSERT_TRUE(end);
    EXPECT_EQ(end->name, "#");
    Send(ProgramSide::Handshake(kHandshakeCancel));
    Idle();
    EXPECT_EQ(program.Pending(), 0u);
    EXPECT_EQ(LastOutcome(), O::Completed);
}

// With no files at all the first and only header is the "#" end mark.
TEST_F(SimulatedModuleTest, AnEmptyStoreListsOnlyTheEndMark) {
    Start();
    Send(ProgramSide::Request("*"));
    const auto end = ParseHeader(program.Next());
    ASSERT_TRUE(end);
    EXPECT_EQ(end->name, "#");
}

// The sizes are zero, one byte, and both sides of multiples of 112 up to 14337, which is 128 × 112
// + 1. The same store file is rewritten on each pass, and the random seed follows the size so
// every pass sends different bytes.
TEST_F(SimulatedModuleTest, ARequestedFileArrivesWholeInPacketsCountingModulo128) {
    for (std::size_t size : {0u, 1u, 112u, 113u, 224u, 14337u}) {
        SCOPED_TRACE(size);
        const Bytes file = test::RandomBytes(size, static_cast<unsigned>(size));
        store.write("Kit001.kit", file);
        Start();
        Send(ProgramSide::Request("Kit000"));
        const Taken taken = TakeFile();
        ASSERT_TRUE(taken.header);
        EXPECT_EQ(taken.header->name, "Kit000");
        EXPECT_EQ(taken.header->length, size);
        EXPECT_EQ(taken.end, kHandshakeEof);
        EXPECT_EQ(taken.data, file);
        // Packet numbers are checked to restart at 0 after 127, which the largest size is there to
        // reach.
        ASSERT_EQ(taken.numbers.size(), ProgramSide::PacketCount(size));
        for (std::size_t i = 0; i < taken.numbers.size(); ++i)
            EXPECT_EQ(taken.numbers[i], i % 128) << i;
        Idle();
        EXPECT_EQ(LastOutcome(), O::Completed);
    }
}

TEST_F(SimulatedModuleTest, PacketsArePackedTheModulesWay) {
    // A short last group of the module's packing puts the last byte's bit 7 at bit 0.
    const Bytes file = {0x80, 0x01, 0x81};
    store.write("Ptn001.ptn", file);
    Start();
    Send(ProgramSide::Request("Ptn000"));
    ASSERT_TRUE(ParseHeader(program.Next()));
    // Ack 0 asks for the first data packet; the header has been taken but not answered before
    // this.
    Send(ProgramSide::Handshake(kHandshakeAck, 0));
    const Bytes message = program.Next();
    const auto packet = ParseDataPacket(message);
    ASSERT_TRUE(packet);
    // Traced on the three bytes: 0x05 holds the high bits with byte 0's at bit 2, byte 1's (zero)
    // at bit 1 and byte 2's at bit 0, then the low seven bits follow as 0x00, 0x01, 0x01.
    EXPECT_EQ(Bytes(packet->encoded.begin(), packet->encoded.end()),
              (Bytes{0x05, 0x00, 0x01, 0x01}));
}

// Kit000 names no file in this store, Foo000 names the one file but with a foreign kind, Kit999
// carries the top number, and ../Kit000 holds a path step; each gets only CANCEL and a Refused
// outcome.
TEST_F(SimulatedModuleTest, AMissingOrForeignFileIsRefusedWithCancel) {
    store.write("Foo001.bin", Bytes(3));
    Start();
    for (const char* name : {"Kit000", "Foo000", "Kit999", "../Kit000"}) {
        SCOPED_TRACE(name);
        Send(ProgramSide::Request(name));
        EXPECT_EQ(test::HandshakeCode(program.Next()), kHandshakeCancel);
        Idle();
        EXPECT_EQ(LastOutcome(), O::Refused);
    }
}

// The handshake's number names the packet wanted next: Ack 0 fetches packet 0 and Ack 1 packet 1,
// so Nak 1 must fetch packet 1 again, three times in a row here.
TEST_F(SimulatedModuleTest, ANakGetsTheSamePacketAgain) {
    store.write("Kit001.kit", test::RandomBytes(300));
    Start();
    Send(ProgramSide::Request("Kit000"));
    ASSERT_TRUE(ParseHeader(program.Next()));
    Send(ProgramSide::Handshake(kHandshakeAck, 0));
    const Bytes first = program.Next();
    Send(ProgramSide::Handshake(kHandshakeAck, 1));
    const Bytes second = program.Next();
    for (int i = 0; i < 3; ++i) {
        Send(ProgramSide::Handshake(kHandshakeNak, 1));
        EXPECT_EQ(program.Next(), second) << i;
    }
    // The two packets differ, so the resent packet cannot be mistaken for the first one.
    EXPECT_NE(first, second);
}

// A cancel in the middle of an upload ends it at once: nothing more is sent and the outcome is
// CanceledByProgram.
TEST_F(SimulatedModuleTest, TheProgramsCancelEndsAFileItIsSent) {
    store.write("Kit001.kit", test::RandomBytes(300));
    Start();
    Send(ProgramSide::Request("Kit000"));
    ASSERT_TRUE(ParseHeader(program.Next()));
    Send(ProgramSide::Handshake(kHandshakeAck, 0));
    ASSERT_TRUE(ParseDataPacket(program.Next()));
    Send(ProgramSide::Handshake(kHandshakeCancel));
    Idle();
    EXPECT_EQ(program.Pending(), 0u);
    EXPECT_EQ(LastOutcome(), O::CanceledByProgram);
}

TEST_F(SimulatedModuleTest, AnswersWithTheIdsTheProgramUses) {
    store.write("Kit001.kit", Bytes(10));
    Start();
    // A program that calls itself 5 and the module 3.
    Send(BuildRequest(0x03, 0x05, kTypeBin, "Kit000"));
    const Bytes header = program.Next();
    ASSERT_TRUE(ParseHeader(header));
    EXPECT_EQ(header[2], 0x05);  // the program learns its own id from here...
    EXPECT_EQ(header[5], 0x03);  // ...and the module's from here
    // Handshakes are built with the module's id 0x03, the one the program named in its request.
    Send(BuildHandshake(0x03, kHandshakeAck, 0));
    const Bytes packet = program.Next();
    EXPECT_EQ(packet[2], 0x05);
    Send(BuildHandshake(0x03, kHandshakeAck, 1));
    const Bytes eof = program.Next();
    EXPECT_EQ(test::HandshakeCode(eof), kHandshakeEof);
    // The program's id 5 also sits at byte 2 of the data packet and of the closing EOF handshake.
    EXPECT_EQ(eof[2], 0x05);
}

// Each size gets its own empty folder and a module built on it, so the folder listing shows only
// what this download left. module.reset() runs before fresh goes out of scope, so the module is
// gone before its folder is removed.
TEST_F(SimulatedModuleTest, ADownloadIsStoredByteExactUnderItsLocalName) {
    for (std::size_t size : {0u, 1u, 112u, 113u, 14337u}) {
        SCOPED_TRACE(size);
        test::TempDir fresh;
        const Bytes file = test::RandomBytes(size, static_cast<unsigned>(size) + 1);
        module = std::make_unique<SimulatedModule>(fresh.path(), program.Sender());
        GiveFile("Song004", file);
        EXPECT_EQ(test::ReadBytes(fresh.file("Song005.song")), file);
        // The folder holds exactly the one stored file, so nothing else is left beside it after
        // the download.
        EXPECT_EQ(FolderNames(fresh.path()), std::vector<std::string>{"Song005.song"});
        EXPECT_EQ(LastOutcome(), O::Completed);
        module.reset();
    }
}

// Config000 maps to the existing Config001.map, whose 50 bytes are replaced by the 200 received.
TEST_F(SimulatedModuleTest, ADownloadReplacesTheStoredFile) {
    store.write("Config001.map", Bytes(50, 1));
    Start();
    const Bytes file = test::RandomBytes(200);
    GiveFile("Config000", file);
    EXPECT_EQ(test::ReadBytes(store.file("Config001.map")), file);
}

// The module answers the header with Ack 0 and each good packet n with Ack n + 1. A damaged
// packet, or one numbered other than the one expected, gets Nak with the number still wanted, here
// 1, and the file is still stored whole once the right packets follow.
TEST_F(SimulatedModuleTest, ADamagedOrMisnumberedPacketGetsANakWithTheExpectedNumber) {
    Start();
    const Bytes file = test::RandomBytes(300);
    Send(ProgramSide::Header(300, "Kit000"));
    ASSERT_EQ(program.Next(), ProgramSide::Answer(kHandshakeAck, 0));
    Send(ProgramSide::Packet(file, 0));
    ASSERT_EQ(program.Next(), ProgramSide::Answer(kHandshakeAck, 1));

    Bytes damaged = ProgramSide::Packet(file, 1);
    // Flipping one bit inside the packet is enough for the module to reject it.
    damaged[10] ^= 0x01;
    Send(damaged);
    EXPECT_EQ(program.Next(), ProgramSide::Answer(kHandshakeNak, 1));
    Send(ProgramSide::Packet(file, 0));  // a number other than the one expected
    EXPECT_EQ(program.Next(), ProgramSide::Answer(kHandshakeNak, 1));
    Send(ProgramSide::Packet(file, 2));
    EXPECT_EQ(program.Next(), ProgramSide::Answer(kHandshakeNak, 1));

    Send(ProgramSide::Packet(file, 1));
    EXPECT_EQ(program.Next(), ProgramSide::Answer(kHandshakeAck, 2));
    Send(ProgramSide::Packet(file, 2));
    EXPECT_EQ(program.Next(), ProgramSide::Answer(kHandshakeAck, 3));
    Send(ProgramSide::Handshake(kHandshakeEof));
    Idle();
    EXPECT_EQ(test::ReadBytes(store.file("Kit001.kit")), file);
}

// Cancelling after one packet keeps the 40 old bytes and leaves no second file in the folder.
TEST_F(SimulatedModuleTest, ACanceledDownloadLeavesTheStoreAsItWas) {
    const Bytes old(40, 7);
    store.write("Kit001.kit", old);
    Start();
    const Bytes file = test::RandomBytes(300);
    Send(ProgramSide::Header(300, "Kit000"));
    ASSERT_EQ(program.Next(), ProgramSide::Answer(kHandshakeAck, 0));
    Send(ProgramSide::Packet(file, 0));
    ASSERT_EQ(program.Next(), ProgramSide::Answer(kHandshakeAck, 1));
    Send(ProgramSide::Handshake(kHandshakeCancel));
    Idle();
    EXPECT_EQ(test::ReadBytes(store.file("Kit001.kit")), old);
    EXPECT_EQ(FolderNames(store.path()), std::vector<std::string>{"Kit001.kit"});
    EXPECT_EQ(LastOutcome(), O::CanceledByProgram);
}

// The header promises 300 bytes but the two packets carry only the 200 of file before EOF, so no
// file is written and the outcome is LengthMismatch.
TEST_F(SimulatedModuleTest, ADownloadEndingShortOfItsHeaderIsNotStored) {
    Start();
    const Bytes file = test::RandomBytes(200);
    Send(ProgramSide::Header(300, "Kit000"));
    ASSERT_EQ(program.Next(), ProgramSide::Answer(kHandshakeAck, 0));
    for (std::size_t i = 0; i < 2; ++i) {
        Send(ProgramSide::Packet(file, i));
        ASSERT_EQ(program.Next(),
                  ProgramSide::Answer(kHandshakeAck, static_cast<std::uint8_t>(i + 1)));
    }
    Send(ProgramSide::Handshake(kHandshakeEof));
    Idle();
    EXPECT_FALSE(PathExists(store.file("Kit001.kit")));
    EXPECT_EQ(LastOutcome(), O::LengthMismatch);
}

// MyS000 has no known prefix, ../Kit000 holds a path step, Kit999 carries the top number, and
// Kit000.kit includes an extension; each header gets CANCEL and Refused.
TEST_F(SimulatedModuleTest, AHeaderNotNamingAModuleFileIsRefused) {
    Start();
    for (const char* name : {"MyS000", "../Kit000", "Kit999", "Kit000.kit"}) {
        SCOPED_TRACE(name);
        Send(ProgramSide::Header(3, name));
        EXPECT_EQ(test::HandshakeCode(program.Next()), kHandshakeCancel);
        Idle();
        EXPECT_EQ(LastOutcome(), O::Refused);
    }
    // A type outside the table.
    Send(BuildHeader(1, 2, {'K', 'I', 'T', ' '}, 3, "Kit000"));
    EXPECT_EQ(test::HandshakeCode(program.Next()), kHandshakeCancel);
    Idle();
    // The empty folder shows that none of the refused headers left a file behind.
    EXPECT_TRUE(FolderNames(store.path()).empty());
}

// A data packet with no download under way gets CANCEL.
TEST_F(SimulatedModuleTest, APacketOutsideADownloadIsCanceled) {
    Start();
    Send(ProgramSide::Packet(Bytes(5), 0));
    EXPECT_EQ(test::HandshakeCode(program.Next()), kHandshakeCancel);
}

// A cancel and an ack while nothing is being transferred, and two byte strings the module does not
// accept, get no answer, and no transfer is recorded for any of them.
TEST_F(SimulatedModuleTest, StrayHandshakesAndInvalidMessagesGetNoAnswer) {
    Start();
    for (const Bytes& message :
         {ProgramSide::Handshake(kHandshakeCancel), ProgramSide::Handshake(kHandshakeAck, 3),
          Bytes{0xF0, 0x43, 0xF7}, Bytes{0xF0, 0x7E, 0x01, 0x07, 0x04, 0x00, 0xF7}})
        Send(message);
    Idle();
    EXPECT_EQ(program.Pending(), 0u);
    EXPECT_TRUE(module->Transfers().empty());
}

// A probe that arrives between a header and its ack is echoed, and the upload then carries on with
// its first packet.
TEST_F(SimulatedModuleTest, TheProbeIsAnsweredInTheMiddleOfATransfer) {
    store.write("Kit001.kit", test::RandomBytes(300));
    Start();
    Send(ProgramSide::Request("Kit000"));
    ASSERT_TRUE(ParseHeader(program.Next()));
    Send(BuildProbe(1));
    EXPECT_EQ(program.Next(), BuildProbe(1));
    Send(ProgramSide::Handshake(kHandshakeAck, 0));
    EXPECT_TRUE(ParseDataPacket(program.Next()));
}

// PushFile starts an upload unasked; Song003.song goes out as Song002 and arrives whole.
TEST_F(SimulatedModuleTest, APushedFileGoesOutWithoutARequest) {
    const Bytes file = test::RandomBytes(250);
    store.write("Song003.song", file);
    Start();
    ASSERT_TRUE(module->PushFile("Song003.song"));
    const Taken taken = TakeFile();
    ASSERT_TRUE(taken.header);
    EXPECT_EQ(taken.header->name, "Song002");
    EXPECT_EQ(taken.end, kHandshakeEof);
    EXPECT_EQ(taken.data, file);
}

// PushFile returns false for a module file that is not in the store, for a file with no module
// name and for a path leading out of the store; none of them sends anything.
TEST_F(SimulatedModuleTest, OnlyStoreFilesOfTheModuleCanBePushed) {
    store.write("notes.txt", Bytes(3));
    Start();
    EXPECT_FALSE(module->PushFile("Kit001.kit"));
    EXPECT_FALSE(module->PushFile("notes.txt"));
    EXPECT_FALSE(module->PushFile("../Kit001.kit"));
    Idle();
    EXPECT_EQ(program.Pending(), 0u);
}

// The module's own request is addressed to the program's id from the module's id, and the file
// that answers it is stored one number higher, as Ptn010.ptn.
TEST_F(SimulatedModuleTest, TheModuleAsksForAFileAndStoresWhatTheProgramSends) {
    Start();
    module->SendRequestForFile("Ptn009");
    const auto request = ParseRequest(program.Next());
    ASSERT_TRUE(request);
    EXPECT_EQ(request->name, "Ptn009");
    EXPECT_EQ(request->type, kTypeBin);
    EXPECT_EQ(request->addressedId, ProgramSide::kOwnId);
    EXPECT_EQ(request->senderId, ProgramSide::kDeviceId);
    const Bytes file = test::RandomBytes(500);
    GiveFile("Ptn009", file);
    EXPECT_EQ(test::ReadBytes(store.file("Ptn010.ptn")), file);
}

// A cancel in answer to the module's request is recorded as CanceledByProgram.
TEST_F(SimulatedModuleTest, TheProgramRefusingTheModulesRequestIsRecorded) {
    Start();
    module->SendRequestForFile("Ptn009");
    ASSERT_TRUE(ParseRequest(program.Next()));
    Send(ProgramSide::Handshake(kHandshakeCancel));
    Idle();
    EXPECT_EQ(LastOutcome(), O::CanceledByProgram);
}

TEST_F(SimulatedModuleTest, AModuleThatHearsNothingGivesTheTransferUp) {
    store.write("Kit001.kit", test::RandomBytes(300));
    SimTiming timing;
    // A 50 ms handshake timeout keeps the test short: with no answer to the header, the module
    // gives up with TimedOut.
    timing.handshakeTimeout = std::chrono::milliseconds(50);
    Start({}, timing);
    Send(ProgramSide::Request("Kit000"));
    ASSERT_TRUE(ParseHeader(program.Next()));
    Idle();
    EXPECT_EQ(LastOutcome(), O::TimedOut);
    // And it is free again.
    Send(BuildProbe(1));
    EXPECT_EQ(program.Next(), BuildProbe(1));
}

// A 2 ms answerDelay leaves an upload and a download byte-exact; Kit001 is stored as Kit002.kit.
TEST_F(SimulatedModuleTest, AnAnswerDelayChangesNothingButTheTime) {
    const Bytes file = test::RandomBytes(300);
    store.write("Kit001.kit", file);
    SimTiming timing;
    timing.answerDelay = std::chrono::milliseconds(2);
    Start({}, timing);
    Send(ProgramSide::Request("Kit000"));
    EXPECT_EQ(TakeFile().data, file);
    GiveFile("Kit001", file);
    EXPECT_EQ(test::ReadBytes(store.file("Kit002.kit")), file);
}

TEST_F(SimulatedModuleTest, LogsEachMessageAndEachOutcome) {
    std::vector<std::string> lines;
    std::mutex linesMutex;
    // The module is built here rather than by Start so that it gets the logging callback; the
    // callback and the final read both hold linesMutex.
    module = std::make_unique<SimulatedModule>(store.path(), program.Sender(), SimFaults{},
                                               SimTiming{}, [&](const std::string& line) {
                                                   std::lock_guard lock(linesMutex);
                                                   lines.push_back(line);
                                               });
    Send(ProgramSide::Request("Kit000"));
    program.Next();
    Idle();
    std::lock_guard lock(linesMutex);
    // The store is empty, so the request for Kit000 is logged, answered with CANCEL and closed as
    // refused.
    EXPECT_EQ(lines, (std::vector<std::string>{"in: request Kit000", "out: CANCEL",
                                               "to program Kit000: refused"}));
}

}  // namespace
}  // namespace veldo
