// The MIDI file of a run: its bytes, and the same file read back by an independent reader
// (Python's mido), which must find the messages of the run at the same ticks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "Mido.h"
#include "PlayerFixtures.h"
#include "TempDir.h"
#include "player/MidiFileWriter.h"
#include "player/PatternSchedule.h"
#include "player/RunTimeline.h"

namespace veldo {
namespace {

using test::NoteOn10;

// The MThd chunk: length 6, format 0, one track, and 0xC0 = 192 ticks per quarter note. Every
// expected file here begins with these 14 bytes.
Bytes Header() { return {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 0xC0}; }

TEST(MidiFile, BytesOfASmallRun) {
    RunSchedule run;
    run.tempo = 100;
    run.messages = {{0, 0, test::kVolume127},
                    {0, 0, test::kProgram0Ch10},
                    {0, 0, NoteOn10(0, 100)},
                    {75, 24, ReleaseOf(NoteOn10(0, 100))}};
    run.endTick = 192;
    Bytes expected = Header();
    // Each event is a variable-length delta from the previous event's tick, followed by its bytes.
    // Tempo 100 gives 60,000,000 / 100 = 600000 = 0x0927C0 microseconds per quarter. The release
    // is a note-on with velocity 0, and end-of-track is placed at endTick 192.
    const Bytes track = {
        0x00, 0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0,        // 600000 us per beat
        0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08,  // 4/4
        0x00, 0xB9, 0x0B, 0x7F,                          //
        0x00, 0xC9, 0x00,                                // program change: one data byte
        0x00, 0x99, 0x24, 0x64,                          //
        0x18, 0x99, 0x24, 0x00,                          // 24 ticks later, velocity 0
        0x81, 0x28, 0xFF, 0x2F, 0x00,                    // 168 ticks later, the end
    };
    for (const char c : std::string("MTrk")) expected.push_back(static_cast<std::uint8_t>(c));
    // The track length is a four-byte big-endian count. Only its low byte is filled because this
    // track is shorter than 256 bytes.
    expected.insert(expected.end(), {0, 0, 0, static_cast<std::uint8_t>(track.size())});
    expected.insert(expected.end(), track.begin(), track.end());
    EXPECT_EQ(BuildMidiFile(run), expected);
}

TEST(MidiFile, DeltaTimesAreVariableLength) {
    struct Case {
        std::int64_t endTick;
        Bytes delta;
    };
    // Each byte carries seven bits, with the high bit set on all but the last. 16383 = 127 × 128 +
    // 127 is the largest two-byte value, and 0x0FFFFFFF is the largest four-byte one.
    for (const Case& c :
         {Case{0, {0x00}}, Case{127, {0x7F}}, Case{128, {0x81, 0x00}}, Case{16383, {0xFF, 0x7F}},
          Case{16384, {0x81, 0x80, 0x00}}, Case{0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}}}) {
        RunSchedule run;
        run.endTick = c.endTick;
        const Bytes file = BuildMidiFile(run);
        // In an empty run the meta events before end-of-track sit at tick 0. So the last
        // delta.size() + 3 bytes are the delta up to endTick followed by FF 2F 00.
        Bytes tail(file.end() - static_cast<std::ptrdiff_t>(c.delta.size() + 3), file.end());
        Bytes expected = c.delta;
        expected.insert(expected.end(), {0xFF, 0x2F, 0x00});
        EXPECT_EQ(tail, expected) << c.endTick;
    }
}

TEST(MidiFile, TempoIsRoundedToWholeMicroseconds) {
    RunSchedule run;
    run.tempo = 110;  // 545454.5 us
    const Bytes file = BuildMidiFile(run);
    // The header takes 14 bytes and MTrk with its length takes 8 more. The delta 0x00 and FF 51 03
    // then fill bytes 22 to 25, so the tempo occupies 26 to 28. 545454.5 rounds up to 545455 =
    // 0x0852AF.
    EXPECT_EQ(Bytes(file.begin() + 26, file.begin() + 29), (Bytes{0x08, 0x52, 0xAF}));
}

TEST(MidiFile, ExportWritesTheFileAndReportsAFolderThatIsNotThere) {
    test::TempDir dir;
    const RunSchedule run =
        ScheduleRun(PatternRunPlan(test::MakeSection({{0, 0}}), test::MakeSettings(100), 0, 1));
    EXPECT_TRUE(ExportMidi(dir.file("a.mid"), run));
    EXPECT_EQ(test::ReadBytes(dir.file("a.mid")), BuildMidiFile(run));
    const std::string missing = dir.file("no/such/folder/a.mid");
    const Status failed = ExportMidi(missing, run);
    // ExportMidi's Status is false when the folder is absent, and its message names the full path.
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.message(), "Cannot write the file: " + missing);
}

TEST(MidiFile, MidoReadsTheMessagesOfTheRunAtTheirTicks) {
    const std::string python = test::PythonWithMido();
    // PythonWithMido gives an empty string when no usable interpreter is found, so the test is
    // skipped rather than failed.
    if (python.empty()) GTEST_SKIP() << "python3-mido is not installed";

    test::TempDir dir;
    PlaySettings settings = test::MakeSettings(100);
    settings.channel = 3;
    const PlaySection section =
        test::MakeSection({{0, 0, 100}, {4, 0, 90}, {1, 96, 80}, {0, 250, 127}, {14, 383, 60}});
    const RunSchedule run = ScheduleRun(PatternRunPlan(section, settings, 0, 3));
    ASSERT_TRUE(ExportMidi(dir.file("run.mid"), run));

    const std::string script = dir.write("read.py", std::string(R"(import sys, mido
f = mido.MidiFile(sys.argv[1])
print('type', f.type, 'tpb', f.ticks_per_beat, 'tracks', len(f.tracks))
tick = 0
for m in f.tracks[0]:
    tick += m.time
    if m.type == 'set_tempo':
        print('tempo', m.tempo, tick)
    elif m.type in ('note_on', 'note_off'):
        print(m.type, m.channel, m.note, m.velocity, tick)
    elif m.type == 'end_of_track':
        print('end', tick)
)"));
    const std::string out = dir.file("out.txt");
    const std::string command =
        python + " " + script + " " + dir.file("run.mid") + " > " + out + " 2>&1";
    // Standard output and errors both go to out.txt, which is printed when the script exits with a
    // nonzero status.
    ASSERT_EQ(std::system(command.c_str()), 0) << test::ReadText(out);

    std::ostringstream expected;
    expected << "type 0 tpb 192 tracks 1\n";
    expected << "tempo 600000 0\n";
    for (const ScheduledMessage& m : run.messages) {
        // Every 0x9n message is listed, including the velocity-0 releases, because mido reports
        // those as note_on too. The packing is status in bits 0-7, note in 8-15, velocity in
        // 16-23, and the low nibble is the 0-based channel mido prints.
        if ((m.message & 0xF0) != 0x90) continue;
        expected << "note_on " << (m.message & 0x0F) << " " << ((m.message >> 8) & 0x7F) << " "
                 << ((m.message >> 16) & 0x7F) << " " << m.tick << "\n";
    }
    expected << "end " << run.endTick << "\n";
    EXPECT_EQ(test::ReadText(out), expected.str());

    // The first pass's note-ons lie exactly on the notes' own ticks, and the later passes
    // follow one whole pass of 1201 ms (384.32 ticks) after each other.
    std::vector<std::int64_t> onTicks;
    for (const ScheduledMessage& m : run.messages)
        if (IsSoundingNoteOn(m.message)) onTicks.push_back(m.tick);
    // Run ticks are run milliseconds over 3.125 rounded to the nearest tick. The second pass's
    // tick 96 is at 1201 + 300 = 1501 ms, which is 480.32 and gives 480. The third pass starts at
    // 2402 ms, which is 768.64 and gives 769.
    EXPECT_EQ(onTicks, (std::vector<std::int64_t>{0, 0, 96, 250, 383, 384, 384, 480, 634, 767, 769,
                                                  769, 865, 1019, 1152}));
}

}  // namespace
}  // namespace veldo
