/*
 * Keeps one drum synth and its sound driver in step with the settings, telling each failure once,
 * and forwards messages through an atomic pointer that other threads read.
 */
#include "synth/SynthHost.h"

#include "common/Messages.h"
#include "synth/SoundfontChoice.h"

namespace veldo {

std::vector<std::string> SynthHost::Prepare(const std::string& soundfontSetting,
                                            const std::string& driver) {
    std::vector<std::string> messages;
    const std::string soundfont = ChooseSoundfont(soundfontSetting);
    Status status = Status::Ok();
    if (!synth_) {
        synth_ = DrumSynth::Create(soundfont, status);
        // Published only after Create returns, so another thread sees nullptr or a whole synth; a
        // failed Create leaves it nullptr.
        live_.store(synth_.get());
    } else if (synth_->Soundfont() != soundfont) {
        status = synth_->LoadSoundfont(soundfont);
    }
    // The last failing path is remembered, so the same failure stays quiet next time; a success
    // clears it so a later failure is told again.
    if (!status && soundfont != soundfontReported_) {
        soundfontReported_ = soundfont;
        messages.push_back(status.message());
    }
    if (status) soundfontReported_.clear();
    if (!synth_ || !soundCard_) return messages;

    // A failed open is not retried until the driver setting changes.
    if (!audioTried_ || driver != driverTried_) {
        audioTried_ = true;
        driverTried_ = driver;
        audio_.reset();
        AudioSetup setup;
        setup.driver = driver;
        audio_ = SynthAudio::Open(*synth_, setup);
        if (!audio_)
            messages.push_back(driver.empty() ? std::string(msg::kNoSoundDevice)
                                              : std::string(msg::kSoundSystemFailed) + driver);
    }
    return messages;
}

void SynthHost::SendShort(std::uint32_t packed) {
    if (DrumSynth* synth = live_.load()) synth->SendShort(packed);
}

}  // namespace veldo
