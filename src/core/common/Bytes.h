#pragma once
// Little helpers for the chunk files: a bounds-checked reader over a file image and a writer
// that builds one in memory. Every format of the module is little-endian except where a
// caller asks for big-endian explicitly (the kit volume).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veldo {

using Bytes = std::vector<std::uint8_t>;

// Reads fields out of a file image. Every accessor checks the bounds itself and yields 0 (or
// an empty text) outside the image, so no reader can ever read past the end; readers test
// `has` first to refuse short files with their own message.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> data) : data_(data) {}

    std::size_t size() const { return data_.size(); }
    bool has(std::size_t offset, std::size_t count) const {
        return offset <= data_.size() && count <= data_.size() - offset;
    }
    std::uint8_t u8(std::size_t offset) const { return has(offset, 1) ? data_[offset] : 0; }
    std::uint16_t u16le(std::size_t offset) const {
        return has(offset, 2) ? static_cast<std::uint16_t>(data_[offset] | (data_[offset + 1] << 8))
                              : 0;
    }
    std::uint16_t u16be(std::size_t offset) const {
        return has(offset, 2) ? static_cast<std::uint16_t>((data_[offset] << 8) | data_[offset + 1])
                              : 0;
    }
    std::uint32_t u32le(std::size_t offset) const {
        if (!has(offset, 4)) return 0;
        return static_cast<std::uint32_t>(data_[offset]) |
               (static_cast<std::uint32_t>(data_[offset + 1]) << 8) |
               (static_cast<std::uint32_t>(data_[offset + 2]) << 16) |
               (static_cast<std::uint32_t>(data_[offset + 3]) << 24);
    }
    // The raw bytes [offset, offset + count) as text, clipped to the image.
    std::string text(std::size_t offset, std::size_t count) const {
        if (offset >= data_.size()) return {};
        const std::size_t n = std::min(count, data_.size() - offset);
        return std::string(reinterpret_cast<const char*>(data_.data() + offset), n);
    }
    bool startsWith(std::string_view mark) const { return text(0, mark.size()) == mark; }

private:
    std::span<const std::uint8_t> data_;
};

// Builds a file image in memory.
class ByteWriter {
public:
    void u8(std::uint8_t v) { bytes_.push_back(v); }
    void u16le(std::uint16_t v) {
        bytes_.push_back(static_cast<std::uint8_t>(v & 0xFF));
        bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void u16be(std::uint16_t v) {
        bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
        bytes_.push_back(static_cast<std::uint8_t>(v & 0xFF));
    }
    void u32le(std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes_.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
    }
    // Writes the text as it stands (a mark such as "KITH").
    void ascii(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
    // Writes the first `width` characters of the text, padded with spaces.
    void padded(std::string_view text, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i)
            bytes_.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0x20);
    }
    void set8(std::size_t offset, std::uint8_t v) { bytes_.at(offset) = v; }
    std::size_t size() const { return bytes_.size(); }
    const Bytes& bytes() const { return bytes_; }
    Bytes take() { return std::move(bytes_); }

private:
    Bytes bytes_;
};

// The chunk files' checksum: the low 8 bits of the sum of every byte from `from` to the end.
inline std::uint8_t ChunkChecksum(std::span<const std::uint8_t> data, std::size_t from) {
    unsigned sum = 0;
    for (std::size_t i = from; i < data.size(); ++i) sum += data[i];
    return static_cast<std::uint8_t>(sum & 0xFF);
}

// Computes the checksum over [from, end) and stores it at byte 8, where every chunk file
// keeps it.
inline void StoreChunkChecksum(Bytes& image, std::size_t from) {
    if (image.size() > 8) image[8] = ChunkChecksum(image, from);
}

}  // namespace veldo
