#include "synth/AudioRender.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <span>

#include "common/AtomicFile.h"
#include "common/Messages.h"
#include "synth/DrumSynth.h"

namespace veldo {

namespace {

// The release is rendered in blocks of this length until a block is silent and no voice is left.
constexpr std::int64_t kReleaseBlockMs = 10;
// A block whose every sample is this small or smaller is silent (-60 dB).
constexpr int kSilence = 32;
// Progress is told about every this many frames.
constexpr std::int64_t kProgressFrames = 48000;

std::int64_t FrameAt(std::int64_t ms, std::int64_t startMs, int rate) {
    return (ms - startMs) * rate / 1000;
}

// A sound file in memory, for libsndfile's virtual I/O: a WAV header is rewritten at the end.
struct MemoryFile {
    std::vector<std::uint8_t> bytes;
    sf_count_t position = 0;
};

sf_count_t MemoryLength(void* user) {
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size());
}

sf_count_t MemorySeek(sf_count_t offset, int whence, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    sf_count_t base = 0;
    if (whence == SEEK_CUR) base = file->position;
    if (whence == SEEK_END) base = static_cast<sf_count_t>(file->bytes.size());
    file->position = std::max<sf_count_t>(0, base + offset);
    return file->position;
}

sf_count_t MemoryRead(void* ptr, sf_count_t count, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    const auto size = static_cast<sf_count_t>(file->bytes.size());
    const sf_count_t n = std::clamp<sf_count_t>(size - file->position, 0, count);
    if (n > 0) std::memcpy(ptr, file->bytes.data() + file->position, static_cast<std::size_t>(n));
    file->position += n;
    return n;
}

sf_count_t MemoryWrite(const void* ptr, sf_count_t count, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    const auto end = static_cast<std::size_t>(file->position + count);
    if (file->bytes.size() < end) file->bytes.resize(end);
    std::memcpy(file->bytes.data() + file->position, ptr, static_cast<std::size_t>(count));
    file->position += count;
    return count;
}

sf_count_t MemoryTell(void* user) { return static_cast<MemoryFile*>(user)->position; }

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

}  // namespace

bool RenderRun(const RunSchedule& run, DrumSynth& synth, RenderedAudio& audio,
               const RenderProgress& progress) {
    const int rate = synth.SampleRate();
    audio.sampleRate = rate;
    audio.samples.clear();
    audio.startMs = run.messages.empty() ? 0 : run.messages.front().ms;
    const std::int64_t endFrame = FrameAt(std::max(run.endMs, audio.startMs), audio.startMs, rate);
    audio.samples.reserve(static_cast<std::size_t>(endFrame + rate) * 2);

    std::int64_t frame = 0;
    std::int64_t nextReport = 0;
    const auto renderTo = [&](std::int64_t target) {
        while (frame < target) {
            const std::int64_t stop = std::min(target, frame + kProgressFrames);
            const std::size_t from = audio.samples.size();
            audio.samples.resize(from + static_cast<std::size_t>(stop - frame) * 2);
            synth.Render(std::span(audio.samples).subspan(from));
            frame = stop;
            if (frame >= nextReport) {
                nextReport = frame + kProgressFrames;
                const double done =
                    endFrame > 0 ? static_cast<double>(frame) / static_cast<double>(endFrame) : 1.0;
                if (progress && !progress(std::min(done, 1.0))) return false;
            }
        }
        return true;
    };

    for (const ScheduledMessage& m : run.messages) {
        if (!renderTo(FrameAt(m.ms, audio.startMs, rate))) return false;
        synth.SendShort(m.message);
    }
    if (!renderTo(endFrame)) return false;

    // The release: until the synth has no voice left and a block is silent.
    const std::int64_t block = rate * kReleaseBlockMs / 1000;
    const std::int64_t lastFrame = endFrame + rate * kMaxReleaseMs / 1000;
    while (frame < lastFrame) {
        const std::size_t from = audio.samples.size();
        if (!renderTo(frame + block)) return false;
        if (synth.ActiveVoices() == 0 && Silent(std::span(audio.samples).subspan(from))) break;
    }
    if (progress) progress(1.0);
    return true;
}

Status WriteAudioFile(const std::string& path, const RenderedAudio& audio) {
    SF_INFO info{};
    info.samplerate = audio.sampleRate;
    info.channels = 2;
    info.format = (EndsWithFlac(path) ? SF_FORMAT_FLAC : SF_FORMAT_WAV) | SF_FORMAT_PCM_16;

    MemoryFile memory;
    SF_VIRTUAL_IO io{MemoryLength, MemorySeek, MemoryRead, MemoryWrite, MemoryTell};
    SNDFILE* sound = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
    if (!sound) return Status::Fail(msg::kWriteFailed, path);
    const auto frames = static_cast<sf_count_t>(audio.Frames());
    const bool written = sf_writef_short(sound, audio.samples.data(), frames) == frames;
    const bool closed = sf_close(sound) == 0;
    if (!written || !closed) return Status::Fail(msg::kWriteFailed, path);

    AtomicFile file;
    if (!file.Create(path) || !file.Append(memory.bytes) || !file.Commit())
        return Status::Fail(msg::kWriteFailed, path);
    return Status::Ok();
}

Status RenderToFile(const RunSchedule& run, const std::string& soundfont, int sampleRate,
                    const std::string& path, const RenderProgress& progress, bool* cancelled) {
    if (cancelled) *cancelled = false;
    Status status = Status::Ok();
    auto synth = DrumSynth::Create(soundfont, status, sampleRate);
    if (!synth) return status;
    RenderedAudio audio;
    if (!RenderRun(run, *synth, audio, progress)) {
        if (cancelled) *cancelled = true;
        return Status::Ok();
    }
    return WriteAudioFile(path, audio);
}

}  // namespace veldo
