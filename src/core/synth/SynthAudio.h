#pragma once
// The drum synth's sound on the sound card: one of FluidSynth's audio drivers pulls blocks from
// the synth on a thread of its own. A small buffer keeps the way from a player's send to the
// sound card short: two periods of 64 frames, under 3 ms at 48 kHz.

#include <array>
#include <memory>
#include <string>
#include <string_view>

struct _fluid_audio_driver_t;
struct _fluid_hashtable_t;

namespace veldo {

class DrumSynth;

struct AudioSetup {
    // A FluidSynth driver name; "" tries kAudioDrivers in order and keeps the first that opens.
    std::string driver;
    int periodFrames = 64;
    int periods = 2;
};

// The sound systems the Sound setting offers, in the order "" tries them.
inline constexpr std::array<std::string_view, 4> kAudioDrivers = {"pipewire", "pulseaudio", "alsa",
                                                                  "jack"};

class SynthAudio {
    struct Token {};

public:
    // Starts the sound of `synth` (which must outlive the answer); nullptr when no driver asked
    // for opens (no sound device, no sound server).
    static std::unique_ptr<SynthAudio> Open(DrumSynth& synth, const AudioSetup& setup);
    // Through Open only.
    explicit SynthAudio(Token) {}
    // Stops the driver's thread.
    ~SynthAudio();
    SynthAudio(const SynthAudio&) = delete;
    SynthAudio& operator=(const SynthAudio&) = delete;

    const std::string& Driver() const { return driver_; }
    int PeriodFrames() const { return periodFrames_; }
    int Periods() const { return periods_; }
    // What the buffer adds between a send and the sound card: periods x period / rate.
    double BufferMs() const { return bufferMs_; }

private:
    struct SettingsDeleter {
        void operator()(_fluid_hashtable_t* settings) const;
    };
    struct DriverDeleter {
        void operator()(_fluid_audio_driver_t* driver) const;
    };

    std::unique_ptr<_fluid_hashtable_t, SettingsDeleter> settings_;
    std::unique_ptr<_fluid_audio_driver_t, DriverDeleter> audio_;  // after its settings
    std::string driver_;
    int periodFrames_ = 0;
    int periods_ = 0;
    double bufferMs_ = 0;
};

}  // namespace veldo
