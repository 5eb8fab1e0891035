#include "core/imaging/exif_reader.h"

#include <cstddef>
#include <optional>

namespace harpoly {

namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kThumbnailOffsetTag = 0x0201; // JPEGInterchangeFormat
constexpr std::uint16_t kThumbnailLengthTag = 0x0202; // JPEGInterchangeFormatLength
constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;
constexpr std::size_t kEntrySize = 12;

// Reads of the TIFF block in its own byte order; nothing past its end.
class TiffReader {
public:
    TiffReader(std::span<const std::uint8_t> data, bool bigEndian)
        : data_(data), bigEndian_(bigEndian) {}

    bool has(std::size_t at, std::size_t length) const {
        return at <= data_.size() && length <= data_.size() - at;
    }
    std::uint16_t u16(std::size_t at) const {
        const std::uint8_t a = data_[at], b = data_[at + 1];
        return static_cast<std::uint16_t>(bigEndian_ ? a << 8 | b : b << 8 | a);
    }
    std::uint32_t u32(std::size_t at) const {
        const std::uint32_t hi = u16(bigEndian_ ? at : at + 2);
        const std::uint32_t lo = u16(bigEndian_ ? at + 2 : at);
        return hi << 16 | lo;
    }
    // A single SHORT or LONG value stored in the entry itself.
    std::optional<std::uint32_t> number(std::size_t entry) const {
        const std::uint16_t type = u16(entry + 2);
        if (u32(entry + 4) != 1) {
            return std::nullopt;
        }
        if (type == kShort) {
            return u16(entry + 8);
        }
        if (type == kLong) {
            return u32(entry + 8);
        }
        return std::nullopt;
    }
    std::span<const std::uint8_t> bytes(std::size_t at, std::size_t length) const {
        return data_.subspan(at, length);
    }

private:
    std::span<const std::uint8_t> data_;
    bool bigEndian_;
};

// The entries of the directory at `at`, or nothing when they do not all lie
// within the block. The offset of the next directory follows them.
std::optional<std::size_t> entryCount(const TiffReader& tiff, std::size_t at) {
    if (!tiff.has(at, 2)) {
        return std::nullopt;
    }
    const std::size_t count = tiff.u16(at);
    if (!tiff.has(at + 2, count * kEntrySize + 4)) {
        return std::nullopt;
    }
    return count;
}

} // namespace

ExifInfo readExif(std::span<const std::uint8_t> block) {
    ExifInfo info;
    if (block.size() < 8) {
        return info;
    }
    bool bigEndian = false;
    if (block[0] == 'M' && block[1] == 'M') {
        bigEndian = true;
    } else if (block[0] != 'I' || block[1] != 'I') {
        return info;
    }
    const TiffReader tiff(block, bigEndian);
    if (tiff.u16(2) != 42) {
        return info;
    }
    const std::size_t first = tiff.u32(4);
    const std::optional<std::size_t> firstCount = entryCount(tiff, first);
    if (!firstCount) {
        return info;
    }
    for (std::size_t i = 0; i < *firstCount; ++i) {
        const std::size_t entry = first + 2 + i * kEntrySize;
        if (tiff.u16(entry) == kOrientationTag) {
            const std::optional<std::uint32_t> value = tiff.number(entry);
            if (value && *value >= 1 && *value <= 8) {
                info.orientation = static_cast<int>(*value);
            }
            break;
        }
    }

    // The second directory describes the thumbnail. One that is the first
    // again (a loop) describes nothing.
    const std::size_t second = tiff.u32(first + 2 + *firstCount * kEntrySize);
    const std::optional<std::size_t> secondCount =
        second != 0 && second != first ? entryCount(tiff, second) : std::nullopt;
    if (!secondCount) {
        return info;
    }
    std::optional<std::uint32_t> offset, length;
    for (std::size_t i = 0; i < *secondCount; ++i) {
        const std::size_t entry = second + 2 + i * kEntrySize;
        const std::uint16_t tag = tiff.u16(entry);
        if (tag == kThumbnailOffsetTag) {
            offset = tiff.number(entry);
        } else if (tag == kThumbnailLengthTag) {
            length = tiff.number(entry);
        }
    }
    if (offset && length && *length > 0 && tiff.has(*offset, *length)) {
        info.thumbnail = tiff.bytes(*offset, *length);
    }
    return info;
}

} // namespace harpoly
