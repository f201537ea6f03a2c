#pragma once
// What can go wrong on the module's side, for trying the program against a misbehaving module.
// Every fault is off by default and any of them may be combined. Packet positions count the
// data packets of one file from 0 (not the wire's packet number, which wraps at 128), and
// apply afresh to every transfer that `onlyName` lets through.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace veldo {

struct SimFaults {
    // A position that is never reached: the fault is off.
    static constexpr int kOff = -1;

    // Wire name (Kit000) of the only transfers the packet and header faults hit; empty: all.
    std::string onlyName;

    // --- Files the module sends (request answers and pushes) ---
    int corruptPacket = kOff;      // packet k goes out with a bad checksum...
    int corruptTimes = 1;          // ...this many times in a row before it goes out whole
    int wrongNumberPacket = kOff;  // packet k goes out with number k+1 (mod 128)...
    int wrongNumberTimes = 1;      // ...this many times before it carries the right one
    int duplicatePacket =
        kOff;  // packet k goes out twice back to back; the second answer is dropped
    std::string hostileHeaderName;   // the header of every file sent names this instead
    std::string hostileListingName;  // the listing starts with one more header of this name
    // Every header the module sends (listing and files) announces this length instead of the
    // file's; at most 268,435,455 (0x0FFFFFFF), the largest the header can carry.
    std::optional<std::uint32_t> announcedLength;
    // A busy module: before its header, and before packet k, it answers WAIT every
    // waitInterval for this long (the program waits; a CANCEL from it ends the file).
    std::chrono::milliseconds waitBeforeHeader{0};
    int waitBeforePacket = kOff;
    std::chrono::milliseconds waitBeforePacketFor{0};
    // A slow module: it pauses this long before each header of a listing, the closing "#"
    // included.
    std::chrono::milliseconds listingHeaderPause{0};

    // --- Files the program sends (downloads, and answers to the module's requests) ---
    int dropAckPacket = kOff;   // the answer to packet k is lost once
    int nakStormPacket = kOff;  // packet k, though whole, is answered NAK...
    int nakStormTimes = 0;      // ...this many times before it is taken
    // The program's header is answered WAIT (it sends the header again after each) until this
    // long after its first sending; 0: off.
    std::chrono::milliseconds waitStormHeader{0};
    int waitStormPacket = kOff;                       // packet k is answered WAIT every 20 ms...
    std::chrono::milliseconds waitStormPacketFor{0};  // ...for this long, then ACK

    // --- Both directions ---
    int dropPacket = kOff;        // packet k is lost once on the cable (never sent / never seen)
    bool cancelAtHeader = false;  // a request is answered CANCEL; the program's header too
    int cancelAtPacket = kOff;    // CANCEL instead of sending packet k / as the answer to packet k
    bool cancelAtLastPacket = false;  // the same at the file's last packet
    int vanishAfterPacket = kOff;     // after packet k is sent or answered, nothing more, ever
    bool silent = false;              // answers nothing at all, not even the probe
};

// How fast the module answers and how long it waits for the program.
struct SimTiming {
    // Before each data packet it sends and before each answer to a data packet (benchmarks).
    std::chrono::milliseconds answerDelay{0};
    // How long the module waits for the program's next message before it gives a transfer up.
    std::chrono::milliseconds handshakeTimeout{6000};
    // When above 0, a data packet left unanswered this long is sent again, as a module that
    // lost a message would (until handshakeTimeout).
    std::chrono::milliseconds resendAfter{0};
    // The interval of the WAIT answers of a WAIT storm.
    std::chrono::milliseconds waitInterval{20};
};

}  // namespace veldo
