#include "core/imaging/jpeg_segments.h"

#include <algorithm>
#include <cstring>

namespace harpoly {

namespace {

constexpr std::uint8_t kApp1 = 0xE1;
constexpr std::uint8_t kApp2 = 0xE2;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr char kExifSignature[] = "Exif\0"; // followed by one more zero byte
constexpr std::size_t kExifSignatureSize = 6;
constexpr char kIccSignature[] = "ICC_PROFILE"; // with its terminating zero
constexpr std::size_t kIccSignatureSize = sizeof kIccSignature;

bool startsWith(std::span<const std::uint8_t> payload, const char* signature, std::size_t size) {
    return payload.size() >= size && std::memcmp(payload.data(), signature, size) == 0;
}

// Start-of-frame markers: C0 to CF except DHT (C4), JPG (C8) and DAC (CC).
bool isFrameHeader(std::uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Markers that stand alone, with no length: TEM and the restart markers.
bool standsAlone(std::uint8_t marker) {
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

} // namespace

JpegHeaderSegments readJpegHeaderSegments(std::span<const std::uint8_t> data) {
    JpegHeaderSegments found;
    if (data.size() < 2 || data[0] != 0xFF || data[1] != 0xD8) {
        return found;
    }
    std::size_t at = 2;
    while (at < data.size()) {
        if (data[at] != 0xFF) {
            break; // not a marker where one belongs
        }
        // Any number of fill bytes may precede the marker code.
        while (at < data.size() && data[at] == 0xFF) {
            ++at;
        }
        if (at >= data.size()) {
            break;
        }
        const std::uint8_t marker = data[at++];
        if (standsAlone(marker)) {
            continue;
        }
        if (marker == kStartOfScan || marker == kEndOfImage || data.size() - at < 2) {
            break;
        }
        const std::size_t length = static_cast<std::size_t>(data[at]) << 8 | data[at + 1];
        if (length < 2) {
            break;
        }
        // A segment cut off by the end of the bytes is taken as far as it goes:
        // its payload is checked by whoever reads it.
        const std::span<const std::uint8_t> payload =
            data.subspan(at + 2, std::min(length - 2, data.size() - at - 2));
        if (marker == kApp1 && found.exif.empty() &&
            startsWith(payload, kExifSignature, kExifSignatureSize)) {
            found.exif = payload.subspan(kExifSignatureSize);
        } else if (marker == kApp2 && startsWith(payload, kIccSignature, kIccSignatureSize)) {
            found.iccChunks.push_back(payload.subspan(kIccSignatureSize));
        } else if (isFrameHeader(marker) && payload.size() >= 6 && found.width == 0) {
            found.height = payload[1] << 8 | payload[2];
            found.width = payload[3] << 8 | payload[4];
            found.cmyk = payload[5] == 4;
        }
        at += length;
    }
    return found;
}

std::vector<std::uint8_t> joinIccChunks(const std::vector<std::span<const std::uint8_t>>& chunks) {
    // Each piece begins with its sequence number (from 1) and the count.
    if (chunks.empty() || chunks.size() > 255) {
        return {};
    }
    const std::size_t count = chunks.size();
    std::vector<std::span<const std::uint8_t>> inOrder(count);
    std::size_t total = 0;
    for (const std::span<const std::uint8_t> chunk : chunks) {
        if (chunk.size() < 2 || chunk[1] != count || chunk[0] < 1 || chunk[0] > count ||
            !inOrder[chunk[0] - 1].empty() || chunk.size() == 2) {
            return {};
        }
        inOrder[chunk[0] - 1] = chunk.subspan(2);
        total += chunk.size() - 2;
    }
    if (total > kMaxColourProfileBytes) {
        return {};
    }
    std::vector<std::uint8_t> profile;
    profile.reserve(total);
    for (const std::span<const std::uint8_t> piece : inOrder) {
        profile.insert(profile.end(), piece.begin(), piece.end());
    }
    return profile;
}

} // namespace harpoly
