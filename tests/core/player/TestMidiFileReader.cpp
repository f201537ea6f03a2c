// The Standard MIDI File reader: what it takes from formats 0 and 1 (channel messages merged by
// time, tempo changes, the file's length), the encodings other programs use (running status,
// long delta times, chunks of unknown kinds), and the files it refuses without reading past
// their end.
#include <gtest/gtest.h>

#include <sstream>

#include "Mido.h"
#include "SmfImage.h"
#include "TempDir.h"
#include "common/Messages.h"
#include "player/MidiFileReader.h"
#include "player/MidiFileWriter.h"

namespace veldo {
namespace {

using test::Smf;
using test::SmfTrack;

// Parses under a fixed name, which shows only in a refusal's message. EXPECT_TRUE rather than
// ASSERT lets a test go on and report its own mismatches after a failed parse.
MidiFileContents Parse(const Bytes& image) {
    MidiFileContents contents;
    const Status status = ParseMidiFile(image, "groove.mid", contents);
    EXPECT_TRUE(status) << status.message();
    return contents;
}

// Note on channel 10 gives status 0x99, since the status byte holds the channel minus one. The
// program change carries one data byte, so its data2 is stored as 0.
TEST(MidiFileReader, Format0KeepsEveryChannelMessageAtItsTick) {
    SmfTrack t;
    t.Tempo(0, 500000)
        .Note(0, 10, 36, 100)
        .At(0, {0xC9, 5})  // one data byte
        .Note(48, 10, 38, 90)
        .At(48, {0x89, 36, 64})
        .At(0, {0xB0, 7, 100})
        .End(96);
    const MidiFileContents c = Parse(Smf(0, 96, {t}));
    EXPECT_EQ(c.format, 0);
    EXPECT_EQ(c.ticksPerQuarter, 96);
    const std::vector<MidiChannelEvent> want = {{0, 0x99, 36, 100},
                                                {0, 0xC9, 5, 0},
                                                {48, 0x99, 38, 90},
                                                {96, 0x89, 36, 64},
                                                {96, 0xB0, 7, 100}};
    EXPECT_EQ(c.events, want);
    EXPECT_EQ(c.tempos, (std::vector<MidiTempoChange>{{0, 500000}}));
    // Times are deltas: note-ons at 0 and 48, then the note-off 48 later at 96 with the controller
    // at the same tick. End(96) adds 96 more, so the track, and the file, last 192 ticks.
    EXPECT_EQ(c.lengthTicks, 192u);
}

TEST(MidiFileReader, RunningStatusRepeatsTheLastChannelStatusUntilAMetaOrSysExEvent) {
    SmfTrack t;
    t.At(0, {0x99, 36, 100})
        .At(10, {38, 90})                       // running status
        .At(10, {42, 0})                        // note-on with velocity 0, still running
        .At(0, {0xF0, 0x03, 0x7E, 0x7F, 0xF7})  // SysEx, skipped; it cancels running status
        .At(5, {0x99, 46, 80})
        .At(0, {0xFF, 0x01, 0x02, 'h', 'i'})  // a text meta event, skipped
        .End(0);
    // After the SysEx a fresh 0x99 status byte is needed. The events sit at ticks 0, 10, 20 and
    // 25, and End(0) closes the track at 25.
    const MidiFileContents c = Parse(Smf(0, 480, {t}));
    const std::vector<MidiChannelEvent> want = {
        {0, 0x99, 36, 100}, {10, 0x99, 38, 90}, {20, 0x99, 42, 0}, {25, 0x99, 46, 80}};
    EXPECT_EQ(c.events, want);
    EXPECT_EQ(c.lengthTicks, 25u);
}

TEST(MidiFileReader, Format1MergesTheTracksByTimeKeepingTrackOrderAtOneTick) {
    SmfTrack tempo;
    // The second tempo change, at 384, also ends this track at 384.
    tempo.Tempo(0, 600000).Tempo(384, 400000).End(0);
    SmfTrack kick;
    kick.Note(0, 10, 36, 100).Note(192, 10, 36, 101).End(192);  // ends at 384
    SmfTrack hats;
    hats.Note(0, 10, 42, 60).Note(96, 10, 42, 61).Note(96, 10, 42, 62).End(600);  // ends at 792
    const MidiFileContents c = Parse(Smf(1, 192, {tempo, kick, hats}));
    EXPECT_EQ(c.format, 1);
    EXPECT_EQ(c.trackCount, 3);
    const std::vector<MidiChannelEvent> want = {{0, 0x99, 36, 100},
                                                {0, 0x99, 42, 60},
                                                {96, 0x99, 42, 61},
                                                {192, 0x99, 36, 101},
                                                {192, 0x99, 42, 62}};
    // At ticks 0 and 192 the kick's event comes before the hats' event, because the kick's track
    // comes first in the file.
    EXPECT_EQ(c.events, want);
    EXPECT_EQ(c.tempos, (std::vector<MidiTempoChange>{{0, 600000}, {384, 400000}}));
    // The file's length is that of its longest track: the hats end at 96 + 96 + 600 = 792, past
    // the kick's 384.
    EXPECT_EQ(c.lengthTicks, 792u);
}

TEST(MidiFileReader, LongDeltasUnknownChunksAndBytesAfterTheEndOfTrackAreTakenInStride) {
    SmfTrack t;
    // 0x0FFFFFFF is the largest delta a four-byte variable-length quantity can hold: 28 bits of
    // value.
    t.Note(0x0FFFFFFF, 10, 36, 100).End(0).At(0, {0x99, 38, 100});  // after End of Track: ignored
    Bytes image;
    test::PutChunk(image, "MThd", {0, 0, 0, 1, 0, 96});
    test::PutChunk(image, "XFIH", {1, 2, 3});  // a chunk of another kind before the track
    test::PutChunk(image, "MTrk", t.Body());
    // The unknown chunk is passed over by its stated length, and the track after it is still read.
    const MidiFileContents c = Parse(image);
    EXPECT_EQ(c.events, (std::vector<MidiChannelEvent>{{0x0FFFFFFF, 0x99, 36, 100}}));
    EXPECT_EQ(c.lengthTicks, 0x0FFFFFFFu);
}

TEST(MidiFileReader, ATrackWithoutEndOfTrackEndsAtItsLastEvent) {
    SmfTrack t;
    t.Note(0, 10, 36, 100).Note(300, 10, 38, 100);
    // Without End of Track, the length is the tick of the last event: 0 + 300.
    EXPECT_EQ(Parse(Smf(0, 96, {t})).lengthTicks, 300u);
}

struct RefusedCase {
    const char* what;
    Bytes image;
    std::string_view message;
};

// Builds a one-track header followed by a track holding exactly the given bytes, so a case can
// place malformed events with no End of Track. The division is stored big-endian, high byte first.
Bytes WithTrack(std::initializer_list<std::uint8_t> body, int format = 0,
                std::uint16_t division = 96) {
    Bytes image;
    test::PutChunk(image, "MThd",
                   {0, static_cast<std::uint8_t>(format), 0, 1,
                    static_cast<std::uint8_t>(division >> 8), static_cast<std::uint8_t>(division)});
    test::PutChunk(image, "MTrk", Bytes(body));
    return image;
}

TEST(MidiFileReader, RefusesWhatItCannotReadWithoutReadingPastTheEnd) {
    SmfTrack note;
    note.Note(0, 10, 36, 100).End(0);
    Bytes longTrack = Smf(0, 96, {note});
    // The low byte of the track chunk's big-endian length sits at index 21, after the 14 bytes of
    // the header chunk and the 4 of "MTrk".
    longTrack[21] += 1;  // the track announces one byte more than the file holds
    Bytes shortHeader;
    test::PutChunk(shortHeader, "MThd", {0, 0, 0, 1, 0});
    // Format 2 and SMPTE time get messages of their own; every other case gets the shared
    // incorrect-format message. 0xE728 has its top bit set, which in a Standard MIDI File marks
    // SMPTE timing instead of ticks per quarter.
    const RefusedCase cases[] = {
        {"not a MIDI file", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0}, msg::kIncorrectFormatFile},
        {"empty", Bytes{}, msg::kIncorrectFormatFile},
        {"header of 5 bytes", shortHeader, msg::kIncorrectFormatFile},
        {"track longer than the file", longTrack, msg::kIncorrectFormatFile},
        {"two tracks announced, one there", Smf(1, 96, {note}, 2), msg::kIncorrectFormatFile},
        {"format 2", Smf(2, 96, {note}), msg::kMidiFormat2},
        {"format 3", Smf(3, 96, {note}), msg::kIncorrectFormatFile},
        {"SMPTE time", Smf(0, 0xE728, {note}), msg::kMidiSmpteTime},
        {"division 0", Smf(0, 0, {note}), msg::kIncorrectFormatFile},
        {"data byte with no status yet", WithTrack({0x00, 36, 100}), msg::kIncorrectFormatFile},
        {"data byte after a meta event",
         WithTrack({0x00, 0x99, 36, 100, 0x00, 0xFF, 0x01, 0x00, 0x00, 38, 100}),
         msg::kIncorrectFormatFile},
        {"status byte as a data byte", WithTrack({0x00, 0x99, 36, 0x90}),
         msg::kIncorrectFormatFile},
        {"note cut by the chunk's end", WithTrack({0x00, 0x99, 36}), msg::kIncorrectFormatFile},
        {"delta time of five bytes", WithTrack({0x81, 0x81, 0x81, 0x81, 0x01, 0x99, 36, 100}),
         msg::kIncorrectFormatFile},
        {"delta time at the chunk's end", WithTrack({0x81}), msg::kIncorrectFormatFile},
        {"meta longer than the chunk", WithTrack({0x00, 0xFF, 0x01, 0x05, 'a'}),
         msg::kIncorrectFormatFile},
        {"SysEx longer than the chunk", WithTrack({0x00, 0xF0, 0x7F, 0x01}),
         msg::kIncorrectFormatFile},
        {"real-time byte in a track", WithTrack({0x00, 0xF8}), msg::kIncorrectFormatFile},
    };
    for (const auto& c : cases) {
        MidiFileContents contents;
        // trackCount starts at 99 so the last check can tell that a refusal reset it to 0 rather
        // than leaving it untouched.
        contents.trackCount = 99;
        const Status status = ParseMidiFile(c.image, "groove.mid", contents);
        EXPECT_FALSE(status) << c.what;
        EXPECT_EQ(status.message(), std::string(c.message) + "groove.mid") << c.what;
        EXPECT_TRUE(contents.events.empty() && contents.trackCount == 0) << c.what << ": left over";
    }
}

// Every prefix of a valid file, from empty up to one byte short, must be refused. The whole file
// parses to three events: the note-on, the running-status note, and the velocity-0 note after the
// SysEx.
TEST(MidiFileReader, EveryFileCutShortIsRefused) {
    SmfTrack tempo;
    tempo.Tempo(0, 500000).End(0);
    SmfTrack notes;
    notes.Note(0, 10, 36, 100)
        .At(96, {38, 90})
        .At(0, {0xF0, 0x01, 0xF7})
        .Note(96, 10, 36, 0)
        .End(0);
    const Bytes whole = Smf(1, 96, {tempo, notes});
    MidiFileContents parsed;
    ASSERT_TRUE(ParseMidiFile(whole, "whole.mid", parsed));
    ASSERT_EQ(parsed.events.size(), 3u);
    // size stops before whole.size(), so the complete image, already checked above, is left out.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        MidiFileContents contents;
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_FALSE(ParseMidiFile(cut, "cut.mid", contents)) << size << " of " << whole.size();
    }
}

TEST(MidiFileReader, ReadsBackWhatTheWriterWrites) {
    RunSchedule run;
    run.tempo = 137;
    // Each message word holds the status in its low byte and then the data bytes, so 0x643C99 is
    // 99 3C 64. The middle field is the tick read back from the file; the first field does not
    // appear in what is read.
    run.messages = {{0, 0, 0x03C9}, {0, 0, 0x643C99}, {5, 17, 0x3C99}, {40, 250, 0x7F2499}};
    run.endMs = 60;
    run.endTick = 384;
    MidiFileContents c;
    ASSERT_TRUE(ParseMidiFile(BuildMidiFile(run), "run.mid", c));
    EXPECT_EQ(c.format, 0);
    // The writer uses 192 ticks per quarter, and endTick 384 becomes the file's length.
    EXPECT_EQ(c.ticksPerQuarter, 192);
    const std::vector<MidiChannelEvent> want = {
        {0, 0xC9, 3, 0}, {0, 0x99, 0x3C, 0x64}, {17, 0x99, 0x3C, 0}, {250, 0x99, 0x24, 0x7F}};
    EXPECT_EQ(c.events, want);
    ASSERT_EQ(c.tempos.size(), 1u);
    EXPECT_EQ(c.tempos[0].usPerQuarter, 437956u);  // 60,000,000 / 137, to the nearest
    EXPECT_EQ(c.lengthTicks, 384u);
}

TEST(MidiFileReader, ReadsWhatMidoWritesAsMidoReadsIt) {
    const std::string python = test::PythonWithMido();
    // The test is skipped, not failed, where no Python can import mido.
    if (python.empty()) GTEST_SKIP() << "python3-mido is not installed";
    test::TempDir dir;
    // mido writes running status; its merge of the tracks orders by time, stably, as ours does.
    const std::string script = dir.write("write.py", std::string(R"(import sys, mido
f = mido.MidiFile(type=1, ticks_per_beat=480)
conductor = mido.MidiTrack([
    mido.MetaMessage('track_name', name='Conductor'),
    mido.MetaMessage('set_tempo', tempo=545455),
    mido.MetaMessage('time_signature', numerator=4, denominator=4),
    mido.MetaMessage('set_tempo', tempo=500000, time=1920)])
drums = mido.MidiTrack([mido.Message('program_change', channel=9, program=25)])
for i in range(16):
    drums.append(mido.Message('note_on', channel=9, note=42, velocity=40 + i, time=0 if i == 0 else 120))
    if i % 4 == 0:
        drums.append(mido.Message('note_on', channel=9, note=36, velocity=110))
    drums.append(mido.Message('note_off', channel=9, note=42, velocity=64, time=60))
    drums.append(mido.Message('note_on', channel=9, note=36, velocity=0, time=0))
drums.append(mido.Message('sysex', data=[0x7E, 0x7F, 0x09, 0x01]))
drums.append(mido.Message('pitchwheel', channel=9, pitch=-8192, time=7))
drums.append(mido.Message('control_change', channel=9, control=11, value=99, time=1000))
bass = mido.MidiTrack([mido.Message('note_on', channel=1, note=40, velocity=90, time=120),
                       mido.Message('aftertouch', channel=1, value=33, time=1),
                       mido.Message('note_on', channel=1, note=40, velocity=0, time=359)])
f.tracks += [conductor, drums, bass]
f.save(sys.argv[1])
read = mido.MidiFile(sys.argv[1])
out = open(sys.argv[2], 'w')
tick = 0
for m in mido.merge_tracks(read.tracks):
    tick += m.time
    if m.type == 'set_tempo':
        out.write('tempo %d %d\n' % (tick, m.tempo))
    elif not m.is_meta and m.type != 'sysex':
        b = m.bytes()
        out.write('%d %d %d %d\n' % (tick, b[0], b[1], b[2] if len(b) > 2 else 0))
out.write('ticks %d\n' % max(sum(m.time for m in t) for t in read.tracks))
)"));
    // The script's output goes to a log, so a failing run shows it in the assertion message.
    const std::string command = python + " " + script + " " + dir.file("mido.mid") + " " +
                                dir.file("want.txt") + " > " + dir.file("log.txt") + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << test::ReadText(dir.file("log.txt"));

    MidiFileContents c;
    const Status status = ReadMidiFile(dir.file("mido.mid"), c);
    ASSERT_TRUE(status) << status.message();
    EXPECT_EQ(c.format, 1);
    EXPECT_EQ(c.ticksPerQuarter, 480);
    std::ostringstream got;
    std::size_t tempo = 0;
    for (const MidiChannelEvent& e : c.events) {
        // Tempo changes are printed before any event at the same or a later tick. This matches
        // mido's merge, in which the conductor track, first in the file, wins ties. Changes after
        // the last event follow the loop.
        while (tempo < c.tempos.size() && c.tempos[tempo].tick <= e.tick) {
            got << "tempo " << c.tempos[tempo].tick << " " << c.tempos[tempo].usPerQuarter << "\n";
            ++tempo;
        }
        // int{} prints the byte fields as numbers; a program change's missing second data byte
        // prints as 0 on both sides.
        got << e.tick << " " << int{e.status} << " " << int{e.data1} << " " << int{e.data2} << "\n";
    }
    for (; tempo < c.tempos.size(); ++tempo)
        got << "tempo " << c.tempos[tempo].tick << " " << c.tempos[tempo].usPerQuarter << "\n";
    // The length compared is mido's longest sum of track deltas.
    got << "ticks " << c.lengthTicks << "\n";
    EXPECT_EQ(got.str(), test::ReadText(dir.file("want.txt")));
}

TEST(MidiFileReader, AFileThatCannotBeReadIsRefusedByName) {
    test::TempDir dir;
    MidiFileContents c;
    const Status status = ReadMidiFile(dir.file("missing.mid"), c);
    // Only the file's name appears in the message, even though the path given includes the folder.
    EXPECT_EQ(status.message(), std::string(msg::kIncorrectFormatFile) + "missing.mid");
}

}  // namespace
}  // namespace veldo
