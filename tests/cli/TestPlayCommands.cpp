// veldoctl play and export-midi, driven in-process: the defaults they take from the settings of
// the program folder, the options of each kind of file, and their refusals. What reaches the
// MIDI file is the run the core's players build; the file itself is read back by an independent
// reader in read_midi.py.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <sstream>

#include "Cli.h"
#include "PlayCommands.h"
#include "TempDir.h"
#include "VeldoctlRun.h"
#include "common/FileIo.h"
#include "common/Messages.h"
#include "keymap/NoteTable.h"
#include "pattern/CPattern.h"
#include "pattern/PatternFile.h"
#include "pattern/PatternLoad.h"
#include "player/MidiFileWriter.h"
#include "player/PatternSchedule.h"
#include "player/PlaySection.h"
#include "player/RunTimeline.h"
#include "player/SongSchedule.h"
#include "song/SongFile.h"
#include "synth/SoundfontChoice.h"

namespace veldo::cli {
namespace {

// SetUp makes the folders home, ptn and other, a default key map, the pattern ptn/Ptn001.ptn, and
// Song001.song, whose two steps both use pattern 1. table holds the map for building the expected
// runs.
class PlayCommands : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        fs::create_directories(dir.file("home"));
        fs::create_directories(dir.file("ptn"));
        fs::create_directories(dir.file("other"));
        ASSERT_EQ(Veldoctl({"new", "map", dir.file("keys.map")}).code, kExitOk);
        // Main A: two beats; B Fill: one beat; kit 4.
        CPattern pattern;
        PatternAttributes attributes;
        attributes.length = {2, 2, 1, 1};
        attributes.kit = 4;
        pattern.Section(kMainA).Add(0, 0, std::make_shared<CNote>(0, 100));
        pattern.Section(kMainA).Add(6, 1, std::make_shared<CNote>(200, 90));
        pattern.Section(kAFill).Add(1, 0, std::make_shared<CNote>(0, 80));
        pattern.Section(kBFill).Add(3, 0, std::make_shared<CNote>(96, 70));
        ASSERT_TRUE(SavePattern(pattern, attributes, dir.file("ptn/Ptn001.ptn")));
        Song song("Set");
        song.append(MakeStep(1, StepKind::kMainA));
        song.append(MakeStep(1, StepKind::kAInsertFill, 192));
        ASSERT_TRUE(SaveSong(song, dir.file("Song001.song")));
        ASSERT_TRUE(ReadNoteTable(dir.file("keys.map"), table));
    }
    // The settings file of the program folder "home".
    void WriteSettings(const std::string& text) { dir.write("home/Cnfg_Pro.ini", text); }
    // Putting --home first keeps the settings that WriteSettings writes in the test's own folder.
    std::vector<std::string> Home(std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", dir.file("home")});
        return args;
    }
    // The expected MIDI bytes come from scheduling the plan and writing it, so each test compares
    // whole files rather than single events.
    Bytes MidiOf(const RunPlan& plan) { return BuildMidiFile(ScheduleRun(plan)); }
    // This loads Song001, builds its plan against the given pattern folder with the given tempo,
    // channel and key map, and repeats it loops times.
    RunPlan SongPlan(const std::string& folder, int tempo, int channel, int loops) {
        Song song;
        EXPECT_TRUE(LoadSong(dir.file("Song001.song"), song));
        PlaySettings settings;
        settings.tempo = tempo;
        settings.channel = channel;
        settings.table = table;
        RunPlan plan;
        EXPECT_TRUE(BuildSongRunPlan(song, folder, settings, plan));
        return RepeatPlan(plan, loops);
    }

    // A command the tool refuses: its exit code and its whole error output ("*": any text, for
    // CLI11's own usage message); none of `unwritten` may exist afterwards.
    struct Refusal {
        std::vector<std::string> args;
        int code;
        std::string err;
    };
    // Each refusal runs under the test home. The unwritten paths are checked after every case, so
    // a case that wrote a file is caught right where it ran.
    void ExpectRefused(const std::vector<Refusal>& refusals,
                       const std::vector<std::string>& unwritten) {
        for (const Refusal& c : refusals) {
            SCOPED_TRACE(testing::PrintToString(c.args));
            const Result r = Veldoctl(Home(c.args));
            EXPECT_EQ(r.code, c.code);
            // With "*", CLI11's own message is accepted as long as something was printed.
            if (c.err == "*") {
                EXPECT_FALSE(r.err.empty());
            } else {
                EXPECT_EQ(r.err, c.err);
            }
            for (const std::string& path : unwritten) EXPECT_FALSE(std::filesystem::exists(path));
        }
    }

    test::TempDir dir;
    NoteTable table{};
};

// The song runs with no options, so the expected file uses the defaults: tempo 100, channel 10 and
// one loop.
TEST_F(PlayCommands, ASongTakesItsPatternFolderAndKeyMappingFromTheSettings) {
    WriteSettings("[PathSetting]\nFolderForPlaySongs=" + dir.file("ptn/") +
                  "\nConfigureFile=" + dir.file("keys.map") + "\n");
    const Result r = Veldoctl(Home({"export-midi", dir.file("Song001.song"), dir.file("a.mid")}));
    ASSERT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(test::ReadBytes(dir.file("a.mid")), MidiOf(SongPlan(dir.file("ptn/"), 100, 10, 1)));

    // The options win over the settings.
    std::filesystem::copy_file(dir.file("ptn/Ptn001.ptn"), dir.file("other/Ptn001.ptn"));
    // Ptn001 is copied into other, so the --patterns folder can be told apart from the one in the
    // settings. Tempo 137, channel 3 and three loops must all reach the file.
    const Result o =
        Veldoctl(Home({"export-midi", dir.file("Song001.song"), dir.file("b.mid"), "--patterns",
                       dir.file("other"), "--tempo", "137", "--channel", "3", "--loops", "3"}));
    ASSERT_EQ(o.code, kExitOk) << o.err;
    EXPECT_EQ(test::ReadBytes(dir.file("b.mid")), MidiOf(SongPlan(dir.file("other/"), 137, 3, 3)));
}

// The settings point at other, which holds no pattern in this test, so the song cannot find
// Ptn001.
TEST_F(PlayCommands, ASongWithoutItsPatternsInTheFolderIsRefused) {
    WriteSettings("[PathSetting]\nFolderForPlaySongs=" + dir.file("other/") + "\n");
    const Result r = Veldoctl(Home({"export-midi", dir.file("Song001.song"), dir.file("a.mid")}));
    EXPECT_EQ(r.code, kExitFailed);
    EXPECT_EQ(r.err,
              "Some ptn files not found in current setting folder\nPlease reset the ptn folder for "
              "playing songs\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.mid")));
    // The same refusal before play looks for a port.
    EXPECT_EQ(Veldoctl(Home({"play", dir.file("Song001.song"), "--out", "nowhere"})).err, r.err);
}

// With no options, a pattern plays Main A with its stored kit 4, at tempo 100, on channel 10,
// once. Each case changes some of these, and the expected plan is built with the same values.
TEST_F(PlayCommands, APatternPlaysOneSectionWithItsKitUnlessTold) {
    struct Case {
        std::vector<std::string> options;
        int section;
        int tempo;
        int kit;
        int loops;
    };
    const std::vector<Case> cases = {
        {{}, kMainA, 100, 4, 1},
        {{"--section", "B Fill", "--kit", "9", "--tempo", "60", "--loops", "3"}, kBFill, 60, 9, 3},
        {{"--section", "A Fill", "--channel", "2"}, kAFill, 100, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        std::vector<std::string> args = {"export-midi", dir.file("ptn/Ptn001.ptn"),
                                         dir.file("p.mid"), "--map", dir.file("keys.map")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Result r = Veldoctl(Home(args));
        ASSERT_EQ(r.code, kExitOk) << r.err;

        CPattern pattern;
        PatternAttributes attributes;
        ASSERT_TRUE(LoadPatternIntoModel(dir.file("ptn/Ptn001.ptn"), table, pattern, attributes));
        PlaySettings settings;
        settings.tempo = c.tempo;
        settings.kit = c.kit;
        // Only the A Fill case passes --channel 2; the others keep the default of 10.
        settings.channel = c.section == kAFill ? 2 : 10;
        settings.table = table;
        const RunPlan plan =
            PatternRunPlan(SnapshotSection(pattern.Section(c.section)), settings, 0, c.loops);
        // There is one pass per loop.
        ASSERT_EQ(plan.passes.size(), static_cast<std::size_t>(c.loops));
        EXPECT_EQ(test::ReadBytes(dir.file("p.mid")), MidiOf(plan));
    }
}

// Options that do not fit the file kind, and values out of range, end with the usage code.
// Unreadable inputs, an output folder that does not exist and an unknown port end with the failed
// code. x.mid must never be written.
TEST_F(PlayCommands, RefusalsAndTheirExitCodes) {
    const std::string song = dir.file("Song001.song");
    const std::string ptn = dir.file("ptn/Ptn001.ptn");
    const std::string out = dir.file("x.mid");
    // These eight bytes start with KITH. The file is refused with the incorrect-format message,
    // which names only Kit001.kit.
    const std::string kit = dir.write("Kit001.kit", std::string("KITH\x10\0\0\0", 8));
    const std::vector<Refusal> cases = {
        {{"export-midi", song, out, "--section", "A", "--patterns", dir.file("ptn")},
         kExitUsage,
         "Option not used with this kind of file: --section\n"},
        {{"export-midi", song, out, "--kit", "2", "--patterns", dir.file("ptn")},
         kExitUsage,
         "Option not used with this kind of file: --kit\n"},
        {{"export-midi", ptn, out, "--patterns", dir.file("ptn")},
         kExitUsage,
         "Option not used with this kind of file: --patterns\n"},
        {{"export-midi", ptn, out, "--tempo", "19"}, kExitUsage, "*"},
        {{"export-midi", ptn, out, "--channel", "17"}, kExitUsage, "*"},
        {{"export-midi", ptn, out, "--kit", "129"}, kExitUsage, "*"},
        {{"export-midi", ptn, out, "--loops", "0"}, kExitUsage, "*"},
        {{"export-midi", ptn, out, "--section", "C"}, kExitUsage, "*"},
        {{"export-midi", ptn}, kExitUsage, "*"},
        {{"export-midi", kit, out},
         kExitFailed,
         std::string(msg::kIncorrectFormatFile) + "Kit001.kit\n"},
        {{"export-midi", dir.file("none.ptn"), out},
         kExitFailed,
         std::string(msg::kIncorrectFormatFile) + "none.ptn\n"},
        {{"export-midi", ptn, out, "--map", dir.file("none.map")},
         kExitFailed,
         std::string(msg::kIncorrectFormatFile) + "none.map\n"},
        {{"export-midi", ptn, dir.file("no/x.mid")},
         kExitFailed,
         std::string(msg::kWriteFailed) + dir.file("no/x.mid") + "\n"},
        {{"play", kit, "--out", "nowhere"},
         kExitFailed,
         std::string(msg::kIncorrectFormatFile) + "Kit001.kit\n"},
        {{"play", ptn, "--out", "no such port"},
         kExitFailed,
         std::string(msg::kNoSuchPort) + "no such port\n"},
    };
    ExpectRefused(cases, {out});
}

// What render wrote: frames, channels, rate and whether it is 16-bit; frames -1 when it is no
// sound file.
struct SoundInfo {
    // frames stays -1 when sf_open cannot read the file.
    long frames = -1;
    int channels = 0;
    int rate = 0;
    int type = 0;
    bool pcm16 = false;
};

// The file is opened only to read its header into SF_INFO, then closed. type is the container bits
// of the format, and pcm16 tests the sample-encoding bits.
SoundInfo ReadSoundInfo(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return {};
    sf_close(file);
    return {static_cast<long>(info.frames), info.channels, info.samplerate,
            info.format & SF_FORMAT_TYPEMASK,
            (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16};
}

// The settings name a small system soundfont as the default. The pattern case takes the default
// rate of 48000 and writes WAV; the song case sets 44100 and writes FLAC, and the two differ in
// format only by the output name.
TEST_F(PlayCommands, RenderWritesThePlayedRunAsSound) {
    WriteSettings("[Sound]\nSoundfont=" + std::string(kSmallSystemSoundfont) + "\n");
    struct Case {
        std::vector<std::string> args;
        std::string out;
        RunPlan plan;  // what play would send
        int rate;
        int type;
    };
    PlaySettings settings;
    settings.tempo = 100;
    settings.kit = 4;
    settings.table = PlaybackNoteTable(dir.file("home/Upload/Map/Config001.map"));
    CPattern pattern;
    PatternAttributes attributes;
    ASSERT_TRUE(
        LoadPatternIntoModel(dir.file("ptn/Ptn001.ptn"), settings.table, pattern, attributes));
    // Two passes of Main A match --loops 2 in the first case.
    const RunPlan twoPasses =
        PatternRunPlan(SnapshotSection(pattern.Section(kMainA)), settings, 0, 2);
    const std::vector<Case> cases = {
        {{"render", dir.file("ptn/Ptn001.ptn"), dir.file("a.wav"), "--loops", "2"},
         dir.file("a.wav"),
         twoPasses,
         48000,
         SF_FORMAT_WAV},
        {{"render", dir.file("Song001.song"), dir.file("s.flac"), "--patterns", dir.file("ptn"),
          "--rate", "44100", "--tempo", "120", "--channel", "3"},
         dir.file("s.flac"),
         SongPlan(dir.file("ptn/"), 120, 3, 1),
         44100,
         SF_FORMAT_FLAC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        const Result r = Veldoctl(Home(c.args));
        ASSERT_EQ(r.code, kExitOk) << r.err;
        EXPECT_EQ(r.err, "");
        const SoundInfo info = ReadSoundInfo(c.out);
        EXPECT_EQ(info.channels, 2);
        EXPECT_EQ(info.rate, c.rate);
        EXPECT_EQ(info.type, c.type);
        EXPECT_TRUE(info.pcm16);
        // From the first message to the end of the run, then the release: a few seconds at most.
        const RunSchedule run = ScheduleRun(c.plan);
        // This is the number of frames the run spans: its length in milliseconds times the rate,
        // divided by 1000. For example, 2400 ms at 48000 gives 115200 frames.
        const long runFrames =
            static_cast<long>((run.endMs - run.messages.front().ms) * c.rate / 1000);
        EXPECT_GE(info.frames, runFrames);
        // The upper bound allows three seconds plus a hundredth of a second beyond the run; at
        // 48000 that is 144000 + 480 frames.
        EXPECT_LE(info.frames, runFrames + 3 * c.rate + c.rate / 100);
    }
}

TEST_F(PlayCommands, RenderRefusesWhatItCannotUseAndWritesNothing) {
    const std::string out = dir.file("x.wav");
    const std::string broken = dir.write("Ptn009.ptn", std::string("PTSH\x04\0\0\0", 8));
    const std::string missingFont = dir.file("none.sf2");
    const std::string notAFont = dir.write("font.sf2", std::string("RIFF, but no soundfont"));
    // The package hint follows the path in both soundfont messages.
    const std::string package(msg::kSoundfontPackage);
    const std::vector<Refusal> cases = {
        {{"render", broken, out},
         kExitFailed,
         std::string(msg::kIncorrectFormatFile) + "Ptn009.ptn\n"},
        {{"render", dir.file("Song001.song"), out, "--patterns", dir.file("other")},
         kExitFailed,
         "Some ptn files not found in current setting folder\nPlease reset the ptn folder for "
         "playing songs\n"},
        {{"render", dir.file("ptn/Ptn001.ptn"), out, "--soundfont", missingFont},
         kExitFailed,
         std::string(msg::kSoundfontUnreadable) + missingFont + package + "\n"},
        {{"render", dir.file("ptn/Ptn001.ptn"), out, "--soundfont", notAFont},
         kExitFailed,
         std::string(msg::kSoundfontUnreadable) + notAFont + package + "\n"},
        {{"render", dir.file("ptn/Ptn001.ptn"), out, "--rate", "100"}, kExitUsage, "*"},
        {{"render", dir.file("ptn/Ptn001.ptn"), dir.file("no/x.wav"), "--soundfont",
          kSmallSystemSoundfont},
         kExitFailed,
         std::string(msg::kWriteFailed) + dir.file("no/x.wav") + "\n"},
    };
    ExpectRefused(cases, {out, dir.file("no/x.wav")});
    // The Soundfont setting is the default, and names the file in its message.
    WriteSettings("[Sound]\nSoundfont=" + missingFont + "\n");
    const Result r = Veldoctl(Home({"render", dir.file("ptn/Ptn001.ptn"), out}));
    EXPECT_EQ(r.code, kExitFailed);
    EXPECT_EQ(r.err, std::string(msg::kSoundfontUnreadable) + missingFont + package + "\n");
    EXPECT_FALSE(std::filesystem::exists(out));
}

// PlanFor is called directly, so the plan can be inspected before it is scheduled.
TEST_F(PlayCommands, APlanIsWhatThePlayersBuild) {
    // A song plays nothing but its notes; a pattern opens with volume and kit and closes with
    // the reset messages.
    std::ostringstream out, err;
    const Console console{out, err};
    GlobalOptions global;
    global.home = dir.file("home");
    PlayOptions options;
    options.patterns = dir.file("ptn");
    options.map = dir.file("keys.map");
    RunPlan plan;
    ASSERT_EQ(PlanFor(global, console, dir.file("Song001.song"), options, plan), kExitOk)
        << err.str();
    // A song has no open or close messages, it has one pass per step, and the second pass has
    // index 1.
    EXPECT_TRUE(plan.open.empty());
    EXPECT_TRUE(plan.close.empty());
    ASSERT_EQ(plan.passes.size(), 2u);
    EXPECT_EQ(plan.passes[1].index, 1);

    // --patterns is cleared because it is refused for a pattern file.
    options.patterns.reset();
    ASSERT_EQ(PlanFor(global, console, dir.file("ptn/Ptn001.ptn"), options, plan), kExitOk)
        << err.str();
    // These are control change 11 at 127 on channel 10 (status 0xB9) and program change 3 (status
    // 0xC9) for the pattern's kit 4.
    EXPECT_EQ(plan.open,
              (std::vector<std::uint32_t>{ShortMessage(0xB9, 0x0B, 127), ShortMessage(0xC9, 3)}));
    EXPECT_EQ(plan.close, PatternCloseMessages());
}

}  // namespace
}  // namespace veldo::cli
