#pragma once
// The desktop app's drum synth as an output the port plays through: loaded the first time the
// user plays through it, its soundfont and sound system following the settings each time it is
// prepared. A problem (a soundfont that cannot be read, no sound device) is told once, not at
// every Play; without sound everything else goes on.
//
// Prepare belongs to the UI thread; SendShort may be called from any thread.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "midi/ShortMessageOutput.h"
#include "synth/DrumSynth.h"
#include "synth/SynthAudio.h"

namespace veldo {

class SynthHost final : public ShortMessageOutput {
public:
    SynthHost() = default;
    SynthHost(const SynthHost&) = delete;
    SynthHost& operator=(const SynthHost&) = delete;

    // Without a sound card the synth is loaded and hears everything but nothing is played
    // (tests, and machines where the sound must stay off).
    void UseSoundCard(bool use) { soundCard_ = use; }

    // Loads the synth with `soundfontSetting` (see ChooseSoundfont), or the soundfont when it
    // changed, and opens the sound system `driver` ("" : the first that opens) when it was not
    // tried yet. Answers the messages for the user: each problem once.
    std::vector<std::string> Prepare(const std::string& soundfontSetting,
                                     const std::string& driver);

    // Nothing happens before a synth is loaded.
    void SendShort(std::uint32_t packed) override;

    DrumSynth* Synth() const { return live_.load(); }
    const SynthAudio* Audio() const { return audio_.get(); }

private:
    bool soundCard_ = true;
    std::unique_ptr<DrumSynth> synth_;
    std::atomic<DrumSynth*> live_{nullptr};
    std::unique_ptr<SynthAudio> audio_;  // after the synth it pulls from
    bool audioTried_ = false;
    std::string driverTried_;
    std::string soundfontReported_;
};

}  // namespace veldo
