#include "synth/SynthAudio.h"

#include <alsa/asoundlib.h>
#include <fluidsynth.h>
#include <jack/jack.h>

#include <vector>

#include "synth/DrumSynth.h"

namespace veldo {

void SynthAudio::SettingsDeleter::operator()(fluid_settings_t* settings) const {
    delete_fluid_settings(settings);
}

void SynthAudio::DriverDeleter::operator()(fluid_audio_driver_t* driver) const {
    delete_fluid_audio_driver(driver);
}

namespace {

void Quiet(const char*) {}

// Whether a driver is worth trying when the user left the choice to us. ALSA without a sound
// card and JACK without a running server only fill the terminal with their complaints (and the
// JACK library would start a server of its own on the sound card, which takes seconds).
bool WorthTrying(std::string_view driver) {
    if (driver == "alsa") {
        int card = -1;
        return snd_card_next(&card) == 0 && card >= 0;
    }
    if (driver == "jack") {
        auto* const previous = jack_error_callback;
        jack_set_error_function(Quiet);
        jack_status_t status{};
        jack_client_t* probe = jack_client_open("veldo-probe", JackNoStartServer, &status);
        if (probe) jack_client_close(probe);
        jack_set_error_function(previous);
        return probe != nullptr;
    }
    return true;
}

}  // namespace

SynthAudio::~SynthAudio() = default;

std::unique_ptr<SynthAudio> SynthAudio::Open(DrumSynth& synth, const AudioSetup& setup) {
    std::vector<std::string> drivers;
    if (!setup.driver.empty()) {
        drivers.push_back(setup.driver);
    } else {
        for (std::string_view name : kAudioDrivers)
            if (WorthTrying(name)) drivers.emplace_back(name);
    }
    for (const std::string& name : drivers) {
        auto audio = std::make_unique<SynthAudio>(Token{});
        audio->settings_.reset(new_fluid_settings());
        fluid_settings_t* s = audio->settings_.get();
        if (!s) return nullptr;
        if (fluid_settings_setstr(s, "audio.driver", name.c_str()) != FLUID_OK) continue;
        fluid_settings_setnum(s, "synth.sample-rate", synth.SampleRate());
        fluid_settings_setint(s, "audio.period-size", setup.periodFrames);
        fluid_settings_setint(s, "audio.periods", setup.periods);
        // Where the driver's thread may take real-time priority itself, it does.
        fluid_settings_setint(s, "audio.realtime-prio", 70);
        // JACK: the synth's ports go to the system's playback ports.
        fluid_settings_setint(s, "audio.jack.autoconnect", 1);
        audio->audio_.reset(new_fluid_audio_driver(s, synth.Handle()));
        if (!audio->audio_) continue;
        audio->driver_ = name;
        fluid_settings_getint(s, "audio.period-size", &audio->periodFrames_);
        fluid_settings_getint(s, "audio.periods", &audio->periods_);
        audio->bufferMs_ = 1000.0 * audio->periodFrames_ * audio->periods_ / synth.SampleRate();
        return audio;
    }
    return nullptr;
}

}  // namespace veldo
