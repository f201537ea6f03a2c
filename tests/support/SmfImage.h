#pragma once
// Standard MIDI File images written by hand for the reader's and the importer's tests: each
// event spelled out byte by byte, so a test can leave out a status (running status), cut a
// file short or announce more than it holds.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "common/Bytes.h"

namespace veldo::test {

class SmfTrack {
public:
    // A variable-length delta time, then the event's bytes as given.
    SmfTrack& At(std::uint32_t delta, std::initializer_list<std::uint8_t> bytes) {
        VarLen(delta);
        body_.insert(body_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    SmfTrack& Note(std::uint32_t delta, int channel, int note, int velocity) {
        return At(delta, {static_cast<std::uint8_t>(0x90 | (channel - 1)),
                          static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(velocity)});
    }
    SmfTrack& Tempo(std::uint32_t delta, std::uint32_t usPerQuarter) {
        return At(delta, {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(usPerQuarter >> 16),
                          static_cast<std::uint8_t>(usPerQuarter >> 8),
                          static_cast<std::uint8_t>(usPerQuarter)});
    }
    SmfTrack& End(std::uint32_t delta) { return At(delta, {0xFF, 0x2F, 0x00}); }
    const Bytes& Body() const { return body_; }

    void VarLen(std::uint32_t v) {
        std::uint8_t bytes[5];
        int n = 0;
        do {
            bytes[n++] = static_cast<std::uint8_t>(v & 0x7F);
            v >>= 7;
        } while (v != 0);
        while (n > 1) body_.push_back(static_cast<std::uint8_t>(bytes[--n] | 0x80));
        body_.push_back(bytes[0]);
    }

private:
    Bytes body_;
};

inline void PutU32be(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

inline void PutChunk(Bytes& out, const char* type, const Bytes& body) {
    out.insert(out.end(), type, type + 4);
    PutU32be(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

// A file of `tracks`; the header announces `announced` tracks (by default as many as given).
inline Bytes Smf(int format, std::uint16_t division, const std::vector<SmfTrack>& tracks,
                 int announced = -1) {
    Bytes out;
    const auto count = static_cast<std::uint16_t>(announced < 0 ? tracks.size() : announced);
    PutChunk(out, "MThd",
             {0, static_cast<std::uint8_t>(format), static_cast<std::uint8_t>(count >> 8),
              static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(division >> 8),
              static_cast<std::uint8_t>(division)});
    for (const SmfTrack& t : tracks) PutChunk(out, "MTrk", t.Body());
    return out;
}

}  // namespace veldo::test
