// Playing through the built-in drum synth: the players' messages reach the output behind the
// port's play-through exactly as they would reach the module's MIDI output, file transfers
// still go to the module, and the drum synth behind it sounds.
#include <gtest/gtest.h>

#include <mutex>

#include "../player/PlayerFixtures.h"
#include "SynthFixtures.h"
#include "midi/MidiPort.h"
#include "player/PatternSchedule.h"
#include "player/PlaySchedule.h"
#include "synth/DrumSynth.h"

namespace veldo {
namespace {

// The module's side: one output that records the channel and SysEx messages it is sent.
class ModuleBackend : public MidiBackend {
public:
    std::vector<std::uint32_t> shorts;
    std::size_t sysexCount = 0;

    std::vector<std::string> InputNames() override { return {}; }
    std::vector<std::string> OutputNames() override { return {"Module"}; }
    bool OpenInput(unsigned, InputHandler) override { return false; }
    void CloseInput() override {}
    bool OpenOutput(unsigned) override { return open_ = true; }
    void CloseOutput() override { open_ = false; }
    bool IsOutputOpen() const override { return open_; }
    bool SendSysEx(std::span<const std::uint8_t>) override {
        ++sysexCount;
        return true;
    }
    bool SendShort(std::uint32_t packed) override {
        shorts.push_back(packed);
        return true;
    }

private:
    bool open_ = false;
};

class Recorder : public ShortMessageOutput {
public:
    void SendShort(std::uint32_t packed) override {
        std::lock_guard lock(mutex_);
        messages_.push_back(packed);
    }
    std::vector<std::uint32_t> Messages() const {
        std::lock_guard lock(mutex_);
        return messages_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::uint32_t> messages_;
};

// A section at the fastest tempo, a quarter of a second, with notes on three pads.
RunPlan ShortPlan() {
    return PatternRunPlan(test::MakeSection({{0, 0}, {1, 48, 90}, {2, 96, 80}, {0, 144, 70}}),
                          test::MakeSettings(255), 0, 1);
}

void PlayThroughPort(MidiPort& port) {
    ASSERT_TRUE(PlaySchedule(ShortPlan(), [&port](std::uint32_t m) { port.SendShortMessage(m); }));
}

TEST(PlayThrough, TheOutputGetsTheSameMessagesAsTheModuleWould) {
    ModuleBackend module;
    MidiPort port(module);
    ASSERT_TRUE(port.OpenOutput(0));
    PlayThroughPort(port);
    const std::vector<std::uint32_t> toModule = module.shorts;
    ASSERT_FALSE(toModule.empty());

    module.shorts.clear();
    Recorder synth;
    port.SetPlayThrough(&synth);
    PlayThroughPort(port);
    EXPECT_EQ(synth.Messages(), toModule);
    EXPECT_TRUE(module.shorts.empty());
    EXPECT_EQ(synth.Messages(), test::MessagesOf(ScheduleRun(ShortPlan()).messages));

    // A file transfer's messages go to the module whatever the players play through.
    const std::uint8_t sysex[] = {0xF0, 0x7E, 0xF7};
    EXPECT_TRUE(port.SendLong(sysex));
    EXPECT_EQ(module.sysexCount, 1u);
}

TEST(PlayThrough, TheDrumSynthBehindThePortSounds) {
    Status status = Status::Ok();
    auto synth = DrumSynth::Create(test::SmallSoundfont(), status);
    ASSERT_TRUE(synth) << status.message();
    ModuleBackend module;
    MidiPort port(module);
    port.SetPlayThrough(synth.get());
    port.SendShortMessage(ShortMessage(0x99, 38, 100));
    EXPECT_GT(synth->ActiveVoices(), 0);
    EXPECT_TRUE(module.shorts.empty());
    RenderedAudio audio;
    audio.sampleRate = synth->SampleRate();
    audio.samples.resize(static_cast<std::size_t>(synth->SampleRate() / 10) * 2);
    synth->Render(audio.samples);
    EXPECT_EQ(test::FindOnsets(audio).ms.size(), 1u);
}

}  // namespace
}  // namespace veldo
