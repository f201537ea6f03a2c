#pragma once
// Builds pattern file images by hand, field by field, for the reader's tests: any section
// count, any event word, so that the reader meets what the writer never makes.

#include <cstdint>
#include <string>
#include <vector>

#include "common/Bytes.h"

namespace veldo::test {

struct RawEvent {
    std::uint16_t time;
    std::uint16_t keyWord;    // bits 0-6 key, 7-10 channel, 11-15 type
    std::uint16_t valueWord;  // bits 7-14 value
    std::uint16_t duration = 24;
};

inline RawEvent NoteEvent(std::uint16_t time, int pad, int velocity) {
    return {time, static_cast<std::uint16_t>(0x0480 + pad),
            static_cast<std::uint16_t>(velocity << 7)};
}

inline RawEvent TypedEvent(std::uint16_t time, unsigned type, unsigned channel, unsigned key,
                           unsigned value) {
    return {time, static_cast<std::uint16_t>((type << 11) | (channel << 7) | key),
            static_cast<std::uint16_t>(value << 7)};
}

struct RawSection {
    std::uint16_t length = 1;
    std::vector<RawEvent> events;
    std::string label = "A";
};

struct RawPattern {
    std::uint16_t sectionCount = 4;  // as the header says
    std::uint16_t tempo = 120;
    std::uint16_t ticksPerBeat = 192;
    std::uint8_t beatUnitPower = 2;
    std::uint8_t beatsPerBar = 4;
    std::uint16_t kitIndex = 0;
    std::string name = "Test";
    std::vector<RawSection> sections = std::vector<RawSection>(4);  // chunks actually present
};

inline Bytes Build(const RawPattern& p) {
    ByteWriter w;
    w.ascii("PTSH");
    w.u32le(24);
    w.u8(0);
    w.u8(0);
    w.u16le(p.sectionCount);
    w.u16le(p.tempo);
    w.u16le(p.ticksPerBeat);
    w.u8(p.beatUnitPower);
    w.u8(p.beatsPerBar);
    w.u16le(p.kitIndex);
    w.u16le(0);
    w.u16le(0);
    w.padded(p.name, 8);
    for (const auto& s : p.sections) {
        w.ascii("PTN ");
        w.u32le(static_cast<std::uint32_t>(16 + 8 * s.events.size()));
        w.u16le(0);
        w.u16le(s.length);
        w.u16le(0);
        w.u16le(static_cast<std::uint16_t>(s.events.size()));
        w.padded(s.label, 8);
        for (const auto& e : s.events) {
            w.u16le(e.time);
            w.u16le(e.keyWord);
            w.u16le(e.valueWord);
            w.u16le(e.duration);
        }
    }
    Bytes image = w.take();
    StoreChunkChecksum(image, 32);
    return image;
}

}  // namespace veldo::test
