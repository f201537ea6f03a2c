#pragma once
// The built-in drum synth: a FluidSynth synthesizer with a General MIDI soundfont, playing
// every note it is sent as a drum of the soundfont's percussion bank (see DrumMessages.h). It
// is an output the players can play through in place of the module; SynthAudio takes its sound
// to the sound card, and RenderRun to a file.
//
// SendShort may be called from any thread while another renders (FluidSynth's calls lock).

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "common/Status.h"
#include "midi/ShortMessageOutput.h"

struct _fluid_hashtable_t;
struct _fluid_synth_t;

namespace veldo {

inline constexpr int kDefaultSampleRate = 48000;

class DrumSynth final : public ShortMessageOutput {
    struct Token {};

public:
    // Loads `soundfont`; nullptr, with `status` holding the message that names the file, when it
    // cannot be read as one.
    static std::unique_ptr<DrumSynth> Create(const std::string& soundfont, Status& status,
                                             int sampleRate = kDefaultSampleRate);
    ~DrumSynth() override;
    // Through Create only.
    DrumSynth(Token, int sampleRate);
    DrumSynth(const DrumSynth&) = delete;
    DrumSynth& operator=(const DrumSynth&) = delete;

    // Replaces the soundfont; on failure the one loaded before stays.
    Status LoadSoundfont(const std::string& soundfont);
    const std::string& Soundfont() const { return soundfont_; }

    void SendShort(std::uint32_t packed) override;

    // Renders the next frames into interleaved stereo 16-bit samples (two per frame).
    void Render(std::span<std::int16_t> interleaved);
    // Voices still sounding (decaying ones included).
    int ActiveVoices() const;
    int SampleRate() const { return sampleRate_; }

    _fluid_synth_t* Handle() const { return synth_.get(); }

private:
    struct SettingsDeleter {
        void operator()(_fluid_hashtable_t* settings) const;
    };
    struct SynthDeleter {
        void operator()(_fluid_synth_t* synth) const;
    };

    int sampleRate_;
    std::unique_ptr<_fluid_hashtable_t, SettingsDeleter> settings_;
    std::unique_ptr<_fluid_synth_t, SynthDeleter> synth_;  // after the settings it was made with
    int fontId_ = -1;
    std::string soundfont_;
};

// Makes a soundfont's failure message: the file and the package that provides one.
Status SoundfontUnreadable(const std::string& soundfont);

}  // namespace veldo
