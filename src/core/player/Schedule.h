#pragma once
// What the players send and when. A player's work is cut into passes: one pass is what the
// sequencer sends from one start of a section (or of a song step) to the next, timed in the
// sequencer's milliseconds. A run chains passes, opens with a few messages, releases every
// note it sounded on the note-off grid, and closes with a few messages. Everything here is a
// value; the timing of a run is computed, never measured.

#include <cstdint>
#include <vector>

#include "keymap/NoteTable.h"
#include "pattern/PatternAttributes.h"

namespace veldo {

inline constexpr int kMinTempo = 20;
inline constexpr int kMaxTempo = 255;
inline constexpr int kDefaultTempo = 100;
inline constexpr int kMinChannel = 1;
inline constexpr int kMaxChannel = 16;
inline constexpr int kDefaultChannel = 10;
inline constexpr int kMaxVolume = 127;

// What a pass is built with. Values outside their ranges are brought into them where used.
struct PlaySettings {
    int tempo = kDefaultTempo;      // beats per minute, 20 to 255
    int channel = kDefaultChannel;  // MIDI channel of the notes, 1 to 16
    int kit = kMinKit;              // 1 to 128, sent as program kit - 1 when a run opens
    int volume = kMaxVolume;        // 0 to 127, sent as controller 11 on channel 10
    NoteTable table{};              // pad index -> MIDI note
};

int ClampTempo(int tempo);
int ClampChannel(int channel);
int ClampVolume(int volume);

// A MIDI short message: status in the low byte, first data byte in bits 8-15, second in
// bits 16-23.
constexpr std::uint32_t ShortMessage(std::uint8_t status, std::uint8_t data1,
                                     std::uint8_t data2 = 0) {
    return static_cast<std::uint32_t>(status) | (static_cast<std::uint32_t>(data1) << 8) |
           (static_cast<std::uint32_t>(data2) << 16);
}

// A MIDI data byte holds 7 bits. A file made by hand may carry a velocity (or a map a note)
// of 128 to 255; sending it as it is would put a status byte on the wire, so it goes out as
// 127. Negative values go out as 0.
constexpr std::uint8_t DataByte(int value) {
    return static_cast<std::uint8_t>(value < 0 ? 0 : (value > 127 ? 127 : value));
}

// The note-off of a note-on: the same message with its velocity cleared.
constexpr std::uint32_t ReleaseOf(std::uint32_t noteOn) { return noteOn & 0xFFFFu; }

// A note-on with a velocity above 0 (0x9n, data byte 2 not 0).
constexpr bool IsSoundingNoteOn(std::uint32_t message) {
    return (message & 0xF0u) == 0x90u && ((message >> 16) & 0xFFu) != 0;
}

// A note-on due more than this long ago when its turn comes (the player thread was held up: a
// send that blocked, a busy machine) is dropped rather than sent late with the ones after it:
// a burst of late notes sounds worse than the few that are missing. Note-offs always go out.
inline constexpr int kLateNoteOnMs = 30;

// 60000 / tempo x 1 / 192 in double precision: 3.125 ms at 100 beats per minute.
double MsPerTick(int tempo);
// 1440000 / (tempo x 192) in integer division: an eighth of a beat, 75 ms at 100 beats per
// minute, 29 ms at 255 and 375 ms at 20.
int NoteOffPeriodMs(int tempo);

// One note-on of a pass.
struct PassNote {
    std::int64_t ms = 0;      // the sequencer's elapsed count at which it is sent
    std::uint32_t tick = 0;   // the note's time in its section
    std::uint32_t order = 0;  // pad << 24 | place in the pad's track: the order within one ms
    std::uint32_t message = 0;

    bool operator==(const PassNote&) const = default;
};

// One pass of the sequencer: it runs through the elapsed counts firstMs to lastMs, one per
// millisecond, sending the notes of each count in order; the next pass starts one millisecond
// after lastMs.
struct Pass {
    int index = 0;             // which pass of a plan (a song's step); 0 for patterns
    double msPerTick = 3.125;  // of the tempo the pass was built with
    std::int64_t firstMs = 0;
    std::int64_t lastMs = 0;
    std::uint32_t firstTick = 0;  // the section tick where the pass starts
    std::vector<PassNote> notes;  // by ms, then by order

    std::int64_t DurationMs() const { return lastMs - firstMs + 1; }
    bool operator==(const Pass&) const = default;
};

// The rest of a pass from the elapsed count `fromMs` on: the notes not sent yet.
Pass TrimPass(const Pass& pass, std::int64_t fromMs);

// The cursor of a sequencer whose next elapsed count is `elapsed`: elapsed / ms per tick, cut
// toward zero.
std::uint32_t CursorAtElapsed(std::int64_t elapsed, double msPerTick);

// One message of a run.
struct ScheduledMessage {
    std::int64_t ms = 0;    // from the start of the run
    std::int64_t tick = 0;  // where a MIDI file of the run puts it, 192 per beat
    std::uint32_t message = 0;

    bool operator==(const ScheduledMessage&) const = default;
};

// Everything a run plays, fixed in advance: what the command line plays and exports, and what
// a song plays.
struct RunPlan {
    int tempo = kDefaultTempo;  // for the MIDI file's tempo
    int noteOffPeriodMs = 75;
    std::vector<std::uint32_t> open;   // sent at the start
    std::vector<Pass> passes;          // one after another, without a gap; passes[i].index is i
    std::vector<std::uint32_t> close;  // sent at the end, after the pending note-offs
};

// A run laid out in time.
struct RunSchedule {
    int tempo = kDefaultTempo;
    std::vector<ScheduledMessage> messages;  // in send order; ms and tick never decrease
    std::int64_t endMs = 0;                  // where the run ends (after its last pass)
    std::int64_t endTick = 0;
    std::vector<std::uint32_t> close;  // what stops it early
};

}  // namespace veldo
