#pragma once
// What the drum synth's tests listen with: the small General MIDI soundfont, and an onset finder
// over the energy of the rendered sound in half-millisecond windows.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "synth/AudioRender.h"
#include "synth/SoundfontChoice.h"

namespace veldo::test {

// timgm6mb-soundfont: small enough to load in a moment.
inline const char* SmallSoundfont() { return kSmallSystemSoundfont; }

// The RMS of both channels over windows of `windowFrames`.
inline std::vector<double> Envelope(const RenderedAudio& audio, std::size_t windowFrames) {
    std::vector<double> out;
    for (std::size_t start = 0; start + windowFrames <= audio.Frames(); start += windowFrames) {
        double sum = 0;
        for (std::size_t i = start * 2; i < (start + windowFrames) * 2; ++i)
            sum += static_cast<double>(audio.samples[i]) * audio.samples[i];
        out.push_back(std::sqrt(sum / static_cast<double>(windowFrames * 2)));
    }
    return out;
}

struct Onsets {
    double windowMs = 0;
    std::vector<double> ms;  // from the first frame
};

// Where the sound rises above `loud` after it was below `quiet` (a drum that still rings when
// the next one is struck hides that one).
inline Onsets FindOnsets(const RenderedAudio& audio, double loud = 300, double quiet = 60) {
    const std::size_t window = static_cast<std::size_t>(audio.sampleRate / 2000);
    const std::vector<double> envelope = Envelope(audio, window);
    Onsets onsets{1000.0 * static_cast<double>(window) / audio.sampleRate, {}};
    bool sounding = false;
    for (std::size_t i = 0; i < envelope.size(); ++i) {
        if (!sounding && envelope[i] > loud) {
            sounding = true;
            onsets.ms.push_back(static_cast<double>(i) * onsets.windowMs);
        } else if (sounding && envelope[i] < quiet) {
            sounding = false;
        }
    }
    return onsets;
}

// The loudest window from `fromMs` to `toMs`.
inline double PeakBetween(const RenderedAudio& audio, double fromMs, double toMs) {
    const std::size_t window = static_cast<std::size_t>(audio.sampleRate / 2000);
    const std::vector<double> envelope = Envelope(audio, window);
    const double windowMs = 1000.0 * static_cast<double>(window) / audio.sampleRate;
    double peak = 0;
    for (std::size_t i = 0; i < envelope.size(); ++i) {
        const double at = static_cast<double>(i) * windowMs;
        if (at >= fromMs && at + windowMs <= toMs) peak = std::max(peak, envelope[i]);
    }
    return peak;
}

// The run ms of every sounding note-on the schedule sends.
inline std::vector<double> NoteOnTimes(const RunSchedule& run) {
    std::vector<double> ms;
    for (const ScheduledMessage& m : run.messages)
        if (IsSoundingNoteOn(m.message)) ms.push_back(static_cast<double>(m.ms));
    return ms;
}

}  // namespace veldo::test
