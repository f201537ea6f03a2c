#include "player/MidiFileReader.h"

#include <algorithm>
#include <optional>

#include "common/Bytes.h"
#include "common/FileIo.h"
#include "common/Messages.h"

namespace veldo {

namespace {

constexpr std::size_t kChunkHeadSize = 8;
constexpr std::size_t kHeaderDataSize = 6;
constexpr std::uint8_t kMeta = 0xFF;
constexpr std::uint8_t kMetaEndOfTrack = 0x2F;
constexpr std::uint8_t kMetaTempo = 0x51;

std::uint32_t U32be(const ByteReader& r, std::size_t offset) {
    return (static_cast<std::uint32_t>(r.u16be(offset)) << 16) | r.u16be(offset + 2);
}

// Data bytes that follow a channel status.
int DataLength(std::uint8_t status) {
    const int kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

// Walks one track chunk's events. Every read is checked against the chunk's end.
class TrackWalker {
public:
    TrackWalker(const ByteReader& file, std::size_t begin, std::size_t end)
        : file_(file), at_(begin), end_(end) {}

    // False on a malformed track; `endTick` is where it ends.
    bool Walk(std::vector<MidiChannelEvent>& events, std::vector<MidiTempoChange>& tempos,
              std::uint64_t& endTick) {
        std::uint64_t tick = 0;
        std::uint8_t running = 0;
        while (at_ < end_) {
            const auto delta = VarLen();
            if (!delta) return false;
            tick += *delta;
            if (at_ >= end_) return false;
            std::uint8_t status = file_.u8(at_);
            if (status >= 0x80) {
                ++at_;
            } else if (running != 0) {
                status = running;  // running status: the byte read is the first data byte
            } else {
                return false;
            }

            if (status == kMeta) {
                running = 0;
                if (at_ >= end_) return false;
                const std::uint8_t type = file_.u8(at_++);
                const auto length = VarLen();
                if (!length || *length > end_ - at_) return false;
                if (type == kMetaEndOfTrack) {
                    endTick = tick;
                    return true;  // anything after it in the chunk is not part of the track
                }
                if (type == kMetaTempo && *length == 3) {
                    const std::uint32_t us = (static_cast<std::uint32_t>(file_.u8(at_)) << 16) |
                                             (static_cast<std::uint32_t>(file_.u8(at_ + 1)) << 8) |
                                             file_.u8(at_ + 2);
                    if (us != 0) tempos.push_back({tick, us});
                }
                at_ += *length;
            } else if (status == 0xF0 || status == 0xF7) {
                running = 0;
                const auto length = VarLen();
                if (!length || *length > end_ - at_) return false;
                at_ += *length;
            } else if (status >= 0xF0) {
                return false;  // system common and real-time messages have no place in a file
            } else {
                running = status;
                const int count = DataLength(status);
                if (static_cast<std::size_t>(count) > end_ - at_) return false;
                MidiChannelEvent event{tick, status, file_.u8(at_), 0};
                if (count == 2) event.data2 = file_.u8(at_ + 1);
                if (event.data1 >= 0x80 || event.data2 >= 0x80) return false;
                at_ += static_cast<std::size_t>(count);
                events.push_back(event);
            }
        }
        endTick = tick;  // no End of Track: the track ends at its last event
        return true;
    }

private:
    // A variable-length quantity of at most four bytes.
    std::optional<std::uint32_t> VarLen() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            if (at_ >= end_) return std::nullopt;
            const std::uint8_t b = file_.u8(at_++);
            value = (value << 7) | (b & 0x7Fu);
            if ((b & 0x80) == 0) return value;
        }
        return std::nullopt;
    }

    const ByteReader& file_;
    std::size_t at_;
    std::size_t end_;
};

}  // namespace

Status ParseMidiFile(std::span<const std::uint8_t> bytes, std::string_view name,
                     MidiFileContents& out) {
    out = MidiFileContents{};
    const auto incorrect = [name] { return Status::Fail(msg::kIncorrectFormatFile, name); };
    const ByteReader file(bytes);
    if (!file.startsWith("MThd")) return incorrect();
    const std::uint32_t headerSize = U32be(file, 4);
    if (headerSize < kHeaderDataSize || !file.has(kChunkHeadSize, headerSize)) return incorrect();
    const int format = file.u16be(8);
    const int trackCount = file.u16be(10);
    const std::uint16_t division = file.u16be(12);
    if (format == 2) return Status::Fail(msg::kMidiFormat2, name);
    if (format > 2) return incorrect();
    if (division & 0x8000) return Status::Fail(msg::kMidiSmpteTime, name);
    if (division == 0) return incorrect();

    MidiFileContents contents;
    contents.format = format;
    contents.ticksPerQuarter = division;
    contents.trackCount = trackCount;
    std::size_t at = kChunkHeadSize + headerSize;
    int tracksRead = 0;
    while (tracksRead < trackCount) {
        if (!file.has(at, kChunkHeadSize)) return incorrect();
        const std::string type = file.text(at, 4);
        const std::uint32_t size = U32be(file, at + 4);
        const std::size_t begin = at + kChunkHeadSize;
        if (!file.has(begin, size)) return incorrect();
        at = begin + size;
        if (type != "MTrk") continue;  // chunks of other kinds are skipped, as the format asks
        std::uint64_t endTick = 0;
        if (!TrackWalker(file, begin, at).Walk(contents.events, contents.tempos, endTick))
            return incorrect();
        contents.lengthTicks = std::max(contents.lengthTicks, endTick);
        ++tracksRead;
    }
    // Each track's events are in time order and the tracks follow one another: a stable sort by
    // tick merges them, keeping the track order at one tick.
    const auto byTick = [](const auto& a, const auto& b) { return a.tick < b.tick; };
    std::stable_sort(contents.events.begin(), contents.events.end(), byTick);
    std::stable_sort(contents.tempos.begin(), contents.tempos.end(), byTick);
    out = std::move(contents);
    return Status::Ok();
}

Status ReadMidiFile(const std::string& path, MidiFileContents& out) {
    const auto bytes = ReadWholeFile(path);
    if (!bytes) {
        out = MidiFileContents{};
        return Status::Fail(msg::kIncorrectFormatFile, FileNameOf(path));
    }
    return ParseMidiFile(*bytes, FileNameOf(path), out);
}

}  // namespace veldo
