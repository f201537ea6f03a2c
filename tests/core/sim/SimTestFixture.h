#pragma once
// A simulated module over a temporary store, driven message by message as the program would.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ProgramSide.h"
#include "TempDir.h"
#include "sim/SimulatedModule.h"

namespace veldo::test {

class SimTest : public ::testing::Test {
protected:
    // What the program got from one file the module sent.
    struct Taken {
        std::optional<ParsedHeader> header;
        Bytes data;
        std::vector<std::uint8_t> numbers;  // packet numbers in order
        std::optional<std::uint8_t> end;    // the handshake that ended it (EOF, CANCEL)
    };

    void Start(SimFaults faults = {}, SimTiming timing = {}) {
        module = std::make_unique<SimulatedModule>(store.path(), program.Sender(),
                                                   std::move(faults), timing);
    }
    void Send(const Bytes& message) { module->OnMessage(message); }
    void Idle() { ASSERT_TRUE(module->WaitUntilIdle(std::chrono::seconds(10))); }

    // The program's side of a file the module sends: ACK for the header and for every good
    // packet (carrying the next number), as the program answers.
    Taken TakeFile() {
        Taken taken;
        taken.header = ParseHeader(program.Next());
        if (!taken.header) {
            ADD_FAILURE() << "no header";
            return taken;
        }
        Send(ProgramSide::Handshake(kHandshakeAck, 0));
        std::uint8_t next = 0;
        for (;;) {
            const Bytes message = program.Next();
            if (auto code = HandshakeCode(message)) {
                taken.end = code;
                return taken;
            }
            const auto packet = ParseDataPacket(message);
            if (!packet) {
                ADD_FAILURE() << "neither packet nor handshake";
                return taken;
            }
            EXPECT_TRUE(packet->ok());
            EXPECT_EQ(packet->packetNumber, next);
            taken.numbers.push_back(packet->packetNumber);
            const Bytes decoded = Decode7Bit(packet->encoded);
            taken.data.insert(taken.data.end(), decoded.begin(), decoded.end());
            next = NextPacketNumber(next);
            Send(ProgramSide::Handshake(kHandshakeAck, next));
        }
    }

    // The program's side of a download that goes well: header, packets, EOF.
    void GiveFile(const std::string& wireName, const Bytes& data) {
        Send(ProgramSide::Header(static_cast<std::uint32_t>(data.size()), wireName));
        ASSERT_EQ(program.Next(), ProgramSide::Answer(kHandshakeAck, 0));
        for (std::size_t i = 0; i < ProgramSide::PacketCount(data.size()); ++i) {
            Send(ProgramSide::Packet(data, i));
            ASSERT_EQ(program.Next(),
                      ProgramSide::Answer(kHandshakeAck, static_cast<std::uint8_t>((i + 1) % 128)))
                << i;
        }
        Send(ProgramSide::Handshake(kHandshakeEof));
        Idle();
    }

    SimTransfer::Outcome LastOutcome() {
        const auto transfers = module->Transfers();
        if (transfers.empty()) {
            ADD_FAILURE() << "no transfer recorded";
            return SimTransfer::Outcome::Abandoned;
        }
        return transfers.back().outcome;
    }

    TempDir store;
    ProgramSide program;
    std::unique_ptr<SimulatedModule> module;  // after `program`: stops before it goes
};

}  // namespace veldo::test
