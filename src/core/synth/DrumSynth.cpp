#include "synth/DrumSynth.h"

#include <fluidsynth.h>

#include <mutex>

#include "common/Messages.h"
#include "synth/DrumMessages.h"

namespace veldo {

namespace {

// FluidSynth's channel 10, whose bank is the soundfont's percussion bank.
constexpr int kDrumChannel = 9;
// Loud enough for a full kit at velocity 100 without clipping a few pads struck together.
constexpr double kGain = 0.5;
// Voices at once: two for each of the 15 pads, and two more. The soundfont's drums ignore their
// note-offs, so a busy pattern piles up ringing cymbals; past this many the quietest and oldest
// give way, as on a drum module, which keeps the synth's work small and bounded.
constexpr int kPolyphony = 32;

// FluidSynth prints its errors itself; the program says what went wrong in its own words.
void QuietFluidLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
    });
}

}  // namespace

Status SoundfontUnreadable(const std::string& soundfont) {
    return Status::Fail(std::string(msg::kSoundfontUnreadable) + soundfont +
                        std::string(msg::kSoundfontPackage));
}

void DrumSynth::SettingsDeleter::operator()(fluid_settings_t* settings) const {
    delete_fluid_settings(settings);
}

void DrumSynth::SynthDeleter::operator()(fluid_synth_t* synth) const { delete_fluid_synth(synth); }

DrumSynth::DrumSynth(Token, int sampleRate) : sampleRate_(sampleRate) {}

std::unique_ptr<DrumSynth> DrumSynth::Create(const std::string& soundfont, Status& status,
                                             int sampleRate) {
    QuietFluidLog();
    auto synth = std::make_unique<DrumSynth>(Token{}, sampleRate);
    synth->settings_.reset(new_fluid_settings());
    fluid_settings_t* s = synth->settings_.get();
    if (!s) {
        status = SoundfontUnreadable(soundfont);
        return nullptr;
    }
    fluid_settings_setnum(s, "synth.sample-rate", sampleRate);
    fluid_settings_setnum(s, "synth.gain", kGain);
    // The module's reverb is a setting of each pad; a room around every drum would blur them.
    fluid_settings_setint(s, "synth.reverb.active", 0);
    fluid_settings_setint(s, "synth.chorus.active", 0);
    fluid_settings_setint(s, "synth.threadsafe-api", 1);
    fluid_settings_setint(s, "synth.polyphony", kPolyphony);
    synth->synth_.reset(new_fluid_synth(s));
    if (!synth->synth_) {
        status = SoundfontUnreadable(soundfont);
        return nullptr;
    }
    status = synth->LoadSoundfont(soundfont);
    if (!status) return nullptr;
    return synth;
}

DrumSynth::~DrumSynth() = default;

Status DrumSynth::LoadSoundfont(const std::string& soundfont) {
    // Only a SoundFont file is handed to the loader: other files (a DLS bank, a text file) would
    // go to a loader of another library, which prints its own complaints.
    const bool isSoundfont = !soundfont.empty() && fluid_is_soundfont(soundfont.c_str());
    const int id =
        isSoundfont ? fluid_synth_sfload(synth_.get(), soundfont.c_str(), 1) : FLUID_FAILED;
    if (id == FLUID_FAILED) return SoundfontUnreadable(soundfont);
    if (fontId_ >= 0) fluid_synth_sfunload(synth_.get(), fontId_, 1);
    fontId_ = id;
    soundfont_ = soundfont;
    fluid_synth_program_reset(synth_.get());
    return Status::Ok();
}

void DrumSynth::SendShort(std::uint32_t packed) {
    const DrumEvent event = DrumEventOf(packed);
    fluid_synth_t* synth = synth_.get();
    switch (event.action) {
        case DrumAction::kStrike:
            fluid_synth_noteon(synth, kDrumChannel, event.key, event.value);
            break;
        case DrumAction::kLevel:
            fluid_synth_cc(synth, kDrumChannel, kControllerExpression, event.value);
            break;
        case DrumAction::kAllNotesOff:
            fluid_synth_all_notes_off(synth, kDrumChannel);
            break;
        case DrumAction::kResetControllers:
            fluid_synth_cc(synth, kDrumChannel, kControllerResetAll, 0);
            break;
        case DrumAction::kNone:
            break;
    }
}

void DrumSynth::Render(std::span<std::int16_t> interleaved) {
    const int frames = static_cast<int>(interleaved.size() / 2);
    if (frames == 0) return;
    fluid_synth_write_s16(synth_.get(), frames, interleaved.data(), 0, 2, interleaved.data(), 1, 2);
}

int DrumSynth::ActiveVoices() const { return fluid_synth_get_active_voice_count(synth_.get()); }

}  // namespace veldo
