// Rendering a run to sound: the drums sound where the schedule strikes them and are quiet
// between, the file is 16-bit stereo WAV (FLAC by its extension), and a soundfont or a target
// that cannot be used is refused with its message and leaves no file. Listened to with the
// small soundfont and the onset finder of SynthFixtures.h.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>

#include "../player/PlayerFixtures.h"
#include "../player/SongFixtures.h"
#include "SynthFixtures.h"
#include "TempDir.h"
#include "common/Messages.h"
#include "player/PatternSchedule.h"
#include "player/RunTimeline.h"
#include "player/SongSchedule.h"
#include "song/Song.h"
#include "synth/DrumSynth.h"

namespace veldo {
namespace {

using test::PadNote;

// Pad 0: a snare, pad 1: a closed hi-hat, pad 2: a side stick; short sounds, struck half a
// second apart at 120 beats per minute.
PlaySettings DrumSettings() {
    PlaySettings settings = test::MakeSettings(120);
    settings.table[0] = 38;
    settings.table[1] = 42;
    settings.table[2] = 37;
    return settings;
}

// A strike sounds within this of its message.
constexpr double kOnsetToleranceMs = 3.0;
// Just before each strike the sound before it has died away.
constexpr double kQuietBeforeMs = 40.0;
constexpr double kQuietLevel = 60.0;

class AudioRender : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(test::SmallSoundfont()))
            << "./scripts/deps installs timgm6mb-soundfont";
        Status status = Status::Ok();
        synth = DrumSynth::Create(test::SmallSoundfont(), status);
        ASSERT_TRUE(synth) << status.message();
    }

    // Renders `run` and checks the strikes against the schedule's note-ons.
    void ExpectStrikesWhereScheduled(const RunSchedule& run) {
        RenderedAudio audio;
        ASSERT_TRUE(RenderRun(run, *synth, audio));
        std::vector<double> expected = test::NoteOnTimes(run);
        for (double& ms : expected) ms -= static_cast<double>(audio.startMs);
        const test::Onsets onsets = test::FindOnsets(audio);
        ASSERT_EQ(onsets.ms.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_NEAR(onsets.ms[i], expected[i], kOnsetToleranceMs) << "strike " << i;
            EXPECT_LT(test::PeakBetween(audio, expected[i] - kQuietBeforeMs, expected[i]),
                      kQuietLevel)
                << "before strike " << i;
        }
        // The run to its end, then the release until silence, a few seconds at most.
        const double lengthMs = 1000.0 * static_cast<double>(audio.Frames()) / audio.sampleRate;
        const double runMs = static_cast<double>(run.endMs - audio.startMs);
        EXPECT_GE(lengthMs, runMs);
        EXPECT_LE(lengthMs, runMs + static_cast<double>(kMaxReleaseMs) + 10);
        EXPECT_LT(test::PeakBetween(audio, lengthMs - 10, lengthMs), kQuietLevel);
    }

    test::TempDir dir;
    std::unique_ptr<DrumSynth> synth;
};

TEST_F(AudioRender, APatternSoundsWhereTheScheduleStrikesAndIsQuietBetween) {
    const PlaySection section =
        test::MakeSection({{0, 0}, {1, 192, 90}, {2, 384, 110}, {0, 576, 70}});
    ExpectStrikesWhereScheduled(ScheduleRun(PatternRunPlan(section, DrumSettings(), 0, 1)));
}

TEST_F(AudioRender, ATwoStepSongSoundsStepAfterStep) {
    test::PatternContent first;
    first.lengths = {2, 1, 1, 1};
    first.notes[0] = {{0, 0}, {1, 192}};
    test::PatternContent second;
    second.lengths = {1, 1, 2, 1};
    second.notes[2] = {{2, 0}, {0, 192}};
    ASSERT_TRUE(test::WritePattern(dir.path(), 1, first));
    ASSERT_TRUE(test::WritePattern(dir.path(), 2, second));
    Song song("Two");
    song.append(MakeStep(1, StepKind::kMainA));
    song.append(MakeStep(2, StepKind::kMainB));
    RunPlan plan;
    ASSERT_TRUE(BuildSongRunPlan(song, dir.path(), DrumSettings(), plan));
    ASSERT_EQ(plan.passes.size(), 2u);
    ExpectStrikesWhereScheduled(ScheduleRun(plan));
}

TEST_F(AudioRender, TheFileIsSixteenBitStereoWavOrFlacByItsName) {
    const RunSchedule run =
        ScheduleRun(PatternRunPlan(test::MakeSection({{0, 0}}), DrumSettings(), 0, 1));
    struct Case {
        const char* name;
        int format;
    };
    for (const Case c : {Case{"beat.wav", SF_FORMAT_WAV}, Case{"beat.FLAC", SF_FORMAT_FLAC},
                         Case{"beat", SF_FORMAT_WAV}}) {
        const std::string path = dir.file(c.name);
        ASSERT_TRUE(RenderToFile(run, test::SmallSoundfont(), 44100, path)) << c.name;
        SF_INFO info{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr) << c.name;
        EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, c.format) << c.name;
        EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16) << c.name;
        EXPECT_EQ(info.channels, 2) << c.name;
        EXPECT_EQ(info.samplerate, 44100) << c.name;
        // A beat at 120 beats per minute, and the snare's release.
        EXPECT_GE(info.frames, 44100 / 2) << c.name;
        std::vector<std::int16_t> samples(static_cast<std::size_t>(info.frames) * 2);
        EXPECT_EQ(sf_readf_short(file, samples.data(), info.frames), info.frames);
        EXPECT_TRUE(std::any_of(samples.begin(), samples.end(),
                                [](std::int16_t s) { return s > 1000 || s < -1000; }))
            << c.name << " is silent";
        sf_close(file);
    }
}

TEST_F(AudioRender, WhatCannotBeUsedIsRefusedAndNothingIsWritten) {
    const RunSchedule run =
        ScheduleRun(PatternRunPlan(test::MakeSection({{0, 0}}), DrumSettings(), 0, 1));
    dir.write("notes.txt", "not a soundfont");
    const std::string missing = dir.file("missing.sf2");
    const std::string text = dir.file("notes.txt");
    const std::string intoNowhere = dir.file("no/such/folder/out.wav");
    const std::string package(msg::kSoundfontPackage);
    struct Case {
        std::string soundfont;
        std::string target;
        std::string message;
    };
    const Case cases[] = {
        {missing, dir.file("a.wav"), std::string(msg::kSoundfontUnreadable) + missing + package},
        {text, dir.file("b.wav"), std::string(msg::kSoundfontUnreadable) + text + package},
        {"", dir.file("c.wav"), std::string(msg::kSoundfontUnreadable) + package},
        {test::SmallSoundfont(), intoNowhere, std::string(msg::kWriteFailed) + intoNowhere},
    };
    for (const Case& c : cases) {
        const Status status = RenderToFile(run, c.soundfont, 48000, c.target);
        EXPECT_FALSE(status) << c.target;
        EXPECT_EQ(status.message(), c.message);
        EXPECT_FALSE(std::filesystem::exists(c.target)) << c.target;
    }
    EXPECT_EQ(test::FolderContents(dir.path()), std::vector<std::string>{"notes.txt"});
}

TEST_F(AudioRender, ACancelledRenderWritesNothing) {
    const RunSchedule run =
        ScheduleRun(PatternRunPlan(test::MakeSection({{0, 0}}), DrumSettings(), 0, 8));
    bool cancelled = false;
    int calls = 0;
    const Status status = RenderToFile(
        run, test::SmallSoundfont(), 48000, dir.file("x.wav"),
        [&calls](double) { return ++calls < 2; }, &cancelled);
    EXPECT_TRUE(status);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(calls, 2);
    // Not even the temporary file the sound was going to.
    EXPECT_EQ(test::FolderContents(dir.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace veldo
