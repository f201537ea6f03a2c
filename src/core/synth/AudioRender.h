#pragma once
// A run played into the drum synth offline and written as a sound file: every message of the
// run's schedule (the same one the players send and the MIDI file holds) goes to the synth at
// its sample, from the first message to the end of the run, then the sounds ring out until
// they are silent (at most kMaxReleaseMs). No sound card is needed, and it goes as fast as the
// synth computes.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "common/Status.h"
#include "player/Schedule.h"

namespace veldo {

class DrumSynth;

inline constexpr std::int64_t kMaxReleaseMs = 3000;

// Told the share done (0 to 1) every so often; answering false cancels.
using RenderProgress = std::function<bool(double done)>;
// Takes each block of interleaved stereo samples as it is made; answering false stops.
using AudioSink = std::function<bool(std::span<const std::int16_t> interleaved)>;

struct RenderedAudio {
    int sampleRate = 0;
    std::vector<std::int16_t> samples;  // interleaved stereo
    std::int64_t startMs = 0;           // the run's ms of the first frame

    std::size_t Frames() const { return samples.size() / 2; }
};

// Plays `run` into `synth`, handing the sound to `sink` block by block, so that a long song
// never has to fit in memory. False when `progress` cancelled or `sink` stopped.
bool RenderRun(const RunSchedule& run, DrumSynth& synth, const AudioSink& sink,
               const RenderProgress& progress = {});
// The same, kept whole in `audio` (tests and measurements).
bool RenderRun(const RunSchedule& run, DrumSynth& synth, RenderedAudio& audio,
               const RenderProgress& progress = {});

// Writes 16-bit stereo: FLAC when the name ends in ".flac" (in any letter case), else WAV. The
// file appears whole or not at all; fails with "Cannot write the file: " and the path.
Status WriteAudioFile(const std::string& path, const RenderedAudio& audio);

// RenderRun and WriteAudioFile with a synth of its own over `soundfont` at `sampleRate`.
// Nothing is written when the soundfont cannot be read or `progress` cancels (then the answer
// is Ok with `cancelled` set).
Status RenderToFile(const RunSchedule& run, const std::string& soundfont, int sampleRate,
                    const std::string& path, const RenderProgress& progress = {},
                    bool* cancelled = nullptr);

}  // namespace veldo
