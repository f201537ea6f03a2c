/*
 * Turns a RunSchedule into 16-bit stereo samples by stepping a DrumSynth. RenderRun renders up to
 * each message's time, sends the message, renders to the run's end, then renders short blocks
 * until the voices die out. Each block goes to a sink, followed by a progress report. One sink
 * collects every sample in memory for WriteAudioFile. The other streams blocks straight into a
 * SoundFileWriter for RenderToFile, whose AtomicFile replaces the target only when Finish commits.
 */
#include "synth/AudioRender.h"

#include <sndfile.h>

#include <algorithm>

#include "common/AtomicFile.h"
#include "common/Messages.h"
#include "synth/DrumSynth.h"

namespace veldo {

namespace {

// The release is rendered in blocks of this length until a block is silent and no voice is left.
constexpr std::int64_t kReleaseBlockMs = 10;
// A block whose every sample is this small or smaller is silent (-60 dB).
constexpr int kSilence = 32;
// The longest block made at once; progress is told after each.
constexpr std::int64_t kChunkFrames = 48000;

// Times are measured from the first message. For example, at 48000 Hz a message 250 ms after the
// start lands at frame 12000.
std::int64_t FrameAt(std::int64_t ms, std::int64_t startMs, int rate) {
    return (ms - startMs) * rate / 1000;
}

// The suffix test ignores case, so "Take.FLAC" is written as FLAC and any other name as WAV.
bool EndsWithFlac(const std::string& path) {
    constexpr std::string_view kFlac = ".flac";
    if (path.size() < kFlac.size()) return false;
    for (std::size_t i = 0; i < kFlac.size(); ++i) {
        const char c = path[path.size() - kFlac.size() + i];
        if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != kFlac[i]) return false;
    }
    return true;
}

bool Silent(std::span<const std::int16_t> block) {
    return std::all_of(block.begin(), block.end(),
                       [](std::int16_t s) { return s <= kSilence && s >= -kSilence; });
}

// A sound file being written: libsndfile over the descriptor of an atomic file, which takes the
// place of the target only when Finish succeeds.
class SoundFileWriter {
public:
    SoundFileWriter(const std::string& path, int sampleRate) {
        if (!file_.Create(path)) return;
        SF_INFO info{};
        info.samplerate = sampleRate;
        info.channels = 2;
        info.format = (EndsWithFlac(path) ? SF_FORMAT_FLAC : SF_FORMAT_WAV) | SF_FORMAT_PCM_16;
        // With SF_FALSE, sf_close leaves the descriptor open for the AtomicFile. If Create failed,
        // sound_ stays null and every Write and Finish fails.
        sound_ = sf_open_fd(file_.Descriptor(), SFM_WRITE, &info, SF_FALSE);
    }
    ~SoundFileWriter() {
        if (sound_) sf_close(sound_);
    }
    SoundFileWriter(const SoundFileWriter&) = delete;
    SoundFileWriter& operator=(const SoundFileWriter&) = delete;

    bool Write(std::span<const std::int16_t> interleaved) {
        const auto frames = static_cast<sf_count_t>(interleaved.size() / 2);
        // Samples are interleaved stereo, so the frame count is half the sample count. A short
        // write counts as a failure.
        return sound_ && sf_writef_short(sound_, interleaved.data(), frames) == frames;
    }
    // Completes the file and puts it in place; on failure nothing is left.
    bool Finish() {
        if (!sound_) return false;
        // The sound file is closed before Commit, so libsndfile's final data is in the file before
        // it takes the target's place.
        const bool closed = sf_close(sound_) == 0;
        sound_ = nullptr;
        return closed && file_.Commit();
    }

private:
    AtomicFile file_;  // discarded unless committed
    SNDFILE* sound_ = nullptr;
};

}  // namespace

bool RenderRun(const RunSchedule& run, DrumSynth& synth, const AudioSink& sink,
               const RenderProgress& progress) {
    const int rate = synth.SampleRate();
    const std::int64_t startMs = run.messages.empty() ? 0 : run.messages.front().ms;
    // std::max turns an end earlier than the first message into endFrame 0 rather than a negative
    // frame.
    const std::int64_t endFrame = FrameAt(std::max(run.endMs, startMs), startMs, rate);
    std::vector<std::int16_t> chunk(static_cast<std::size_t>(kChunkFrames) * 2);
    std::int64_t frame = 0;
    bool lastSilent = false;
    const auto renderTo = [&](std::int64_t target) {
        while (frame < target) {
            const std::int64_t frames = std::min(target - frame, kChunkFrames);
            const auto block = std::span(chunk).first(static_cast<std::size_t>(frames) * 2);
            synth.Render(block);
            // A sink answering false stops the run just as a cancelled progress does. RenderToFile
            // tells the two apart through `written`.
            if (!sink(block)) return false;
            lastSilent = Silent(block);
            frame += frames;
            const double done =
                endFrame > 0 ? static_cast<double>(frame) / static_cast<double>(endFrame) : 1.0;
            if (progress && !progress(std::min(done, 1.0))) return false;
        }
        return true;
    };

    for (const ScheduledMessage& m : run.messages) {
        // Each message is sent after rendering up to its frame, so its sound begins in the next
        // block. Messages sharing a frame render nothing between them.
        if (!renderTo(FrameAt(m.ms, startMs, rate))) return false;
        synth.SendShort(m.message);
    }
    if (!renderTo(endFrame)) return false;

    // The release: until the synth has no voice left and a block is silent.
    const std::int64_t block = rate * kReleaseBlockMs / 1000;
    // The release stops at most kMaxReleaseMs past the end, even while voices still sound.
    const std::int64_t lastFrame = endFrame + rate * kMaxReleaseMs / 1000;
    while (frame < lastFrame) {
        if (!renderTo(frame + block)) return false;
        // Both tests must hold. A block that is still audible keeps the release going even with no
        // voice left.
        if (synth.ActiveVoices() == 0 && lastSilent) break;
    }
    // The final 1.0 is reported whatever the callback answers, since the render is already
    // complete.
    if (progress) progress(1.0);
    return true;
}

bool RenderRun(const RunSchedule& run, DrumSynth& synth, RenderedAudio& audio,
               const RenderProgress& progress) {
    audio.sampleRate = synth.SampleRate();
    // The samples are cleared so `audio` holds only this run. startMs records where they begin in
    // time.
    audio.samples.clear();
    audio.startMs = run.messages.empty() ? 0 : run.messages.front().ms;
    return RenderRun(
        run, synth,
        [&audio](std::span<const std::int16_t> block) {
            audio.samples.insert(audio.samples.end(), block.begin(), block.end());
            return true;
        },
        progress);
}

Status WriteAudioFile(const std::string& path, const RenderedAudio& audio) {
    SoundFileWriter writer(path, audio.sampleRate);
    // Write fails on a writer that could not open its file, so that case is reported too.
    if (!writer.Write(audio.samples) || !writer.Finish())
        return Status::Fail(msg::kWriteFailed, path);
    return Status::Ok();
}

Status RenderToFile(const RunSchedule& run, const std::string& soundfont, int sampleRate,
                    const std::string& path, const RenderProgress& progress, bool* cancelled) {
    if (cancelled) *cancelled = false;
    Status status = Status::Ok();
    auto synth = DrumSynth::Create(soundfont, status, sampleRate);
    if (!synth) return status;
    SoundFileWriter writer(path, sampleRate);
    bool written = true;
    const bool finished = RenderRun(
        run, *synth,
        [&](std::span<const std::int16_t> block) { return written = writer.Write(block); },
        progress);
    // This is checked before `finished` because a failed write also makes RenderRun answer false.
    // It is reported as a write failure, not as a cancellation.
    if (!written) return Status::Fail(msg::kWriteFailed, path);
    if (!finished) {
        if (cancelled) *cancelled = true;
        // When cancelled, the writer is never finished, so its uncommitted AtomicFile is discarded
        // and the target stays as it was.
        return Status::Ok();
    }
    if (!writer.Finish()) return Status::Fail(msg::kWriteFailed, path);
    return Status::Ok();
}

}  // namespace veldo
