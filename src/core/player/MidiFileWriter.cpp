/*
 * Serialises a run schedule as a single-track MIDI file and asks the user where to write it.
 * BuildMidiFile writes the track body into its own buffer first, because the MTrk length must come
 * before the body; the header and chunk head are then placed in front of it. ExportMidi writes the
 * result atomically.
 */
#include "player/MidiFileWriter.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "common/FileIo.h"
#include "common/Messages.h"
#include "common/Text.h"

namespace veldo {
namespace {

void Put(ByteWriter& w, std::initializer_list<std::uint8_t> bytes) {
    for (const std::uint8_t b : bytes) w.u8(b);
}

void WriteU32be(ByteWriter& w, std::uint32_t v) {
    w.u16be(static_cast<std::uint16_t>(v >> 16));
    w.u16be(static_cast<std::uint16_t>(v & 0xFFFF));
}

// A variable-length quantity: 7 bits a byte, most significant first, the high bit set on all
// but the last.
void WriteVarLen(ByteWriter& w, std::uint32_t v) {
    // Five 7-bit groups cover all 32 bits of the value.
    std::uint8_t bytes[5];
    int n = 0;
    do {
        bytes[n++] = static_cast<std::uint8_t>(v & 0x7F);
        v >>= 7;
    } while (v != 0 && n < 5);
    while (n > 1) w.u8(static_cast<std::uint8_t>(bytes[--n] | 0x80));
    w.u8(bytes[0]);
}

// Data bytes that follow a status byte.
int DataLength(std::uint8_t status) {
    switch (status & 0xF0) {
        case 0xC0:
        case 0xD0:
            return 1;
        default:
            return 2;
    }
}

// Deltas are never negative. A tick earlier than the last written one yields 0 and leaves `at`
// unchanged: with at 100, tick 90 gives 0. The cap 0x0FFFFFFF is the largest value four varlen
// bytes can carry.
std::uint32_t Delta(std::int64_t tick, std::int64_t& at) {
    const std::int64_t delta = std::max<std::int64_t>(0, tick - at);
    at = std::max(at, tick);
    return static_cast<std::uint32_t>(std::min<std::int64_t>(delta, 0x0FFFFFFF));
}

}  // namespace

Bytes BuildMidiFile(const RunSchedule& run) {
    ByteWriter track;
    std::int64_t at = 0;
    // Tempo: microseconds per quarter note, to the nearest.
    const auto usPerBeat =
        static_cast<std::uint32_t>(std::lround(60000000.0 / ClampTempo(run.tempo)));
    // The tempo and time-signature meta events both sit at delta 0, ahead of every message.
    WriteVarLen(track, 0);
    Put(track, {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(usPerBeat >> 16),
                static_cast<std::uint8_t>(usPerBeat >> 8), static_cast<std::uint8_t>(usPerBeat)});
    WriteVarLen(track, 0);
    Put(track, {0xFF, 0x58, 0x04, 4, 2, 24, 8});

    for (const ScheduledMessage& m : run.messages) {
        const auto status = static_cast<std::uint8_t>(m.message & 0xFF);
        if (status < 0x80 || status >= 0xF0) continue;  // only channel messages are sent
        WriteVarLen(track, Delta(m.tick, at));
        track.u8(status);
        // The players send data bytes of 0-127 only; the file says what they send.
        track.u8(DataByte(static_cast<int>((m.message >> 8) & 0xFF)));
        if (DataLength(status) == 2) track.u8(DataByte(static_cast<int>((m.message >> 16) & 0xFF)));
    }
    // The end-of-track delta runs from the last message to the run's end, or is 0 when that end
    // lies before it.
    WriteVarLen(track, Delta(run.endTick, at));
    Put(track, {0xFF, 0x2F, 0x00});

    ByteWriter file;
    file.ascii("MThd");
    WriteU32be(file, 6);
    file.u16be(0);  // format 0
    file.u16be(1);  // one track
    file.u16be(static_cast<std::uint16_t>(kTicksPerBeat));
    file.ascii("MTrk");
    WriteU32be(file, static_cast<std::uint32_t>(track.size()));
    Bytes bytes = file.take();
    const Bytes& body = track.bytes();
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

Status ExportMidi(const std::string& path, const RunSchedule& run) {
    if (!WriteFileAtomic(path, BuildMidiFile(run))) return Status::Fail(msg::kWriteFailed, path);
    return Status::Ok();
}

std::optional<std::string> ChooseMidiFileToWrite(UserDialogs& dialogs,
                                                 const std::string& documentPath,
                                                 std::string_view fallback) {
    std::string base = documentPath.empty() ? std::string(fallback) : FileNameOf(documentPath);
    // When there is no dot, rfind returns npos and the name is kept whole; "a.b.ptn" becomes
    // "a.b".
    base = base.substr(0, base.rfind('.'));
    return ChooseSaveFileWithExtension(dialogs, msg::kExportMidiFilter, base + ".mid");
}

}  // namespace veldo
