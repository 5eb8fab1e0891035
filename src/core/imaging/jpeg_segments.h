#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace harpoly {

// What a JPEG's header segments tell beyond the picture data: its frame size,
// its EXIF block and the pieces of its colour profile. Every span points into
// the bytes that were walked.
struct JpegHeaderSegments {
    // From the frame header; 0 x 0 when the walk ended before it.
    int width = 0;
    int height = 0;
    bool cmyk = false; // four components in the frame
    // The first APP1 segment that holds EXIF data, from the TIFF header on
    // (the "Exif\0\0" signature left out); empty when there is none.
    std::span<const std::uint8_t> exif;
    // The APP2 segments that carry a piece of an ICC profile, each from its
    // sequence number on (the "ICC_PROFILE\0" signature left out), in the
    // order of the file.
    std::vector<std::span<const std::uint8_t>> iccChunks;
};

// Walks the segments of the JPEG in `data` from its start-of-image marker to
// the first scan (or to where the bytes end or stop making sense; what was
// found before stays). Never reads outside `data`; the work is one step a
// segment.
JpegHeaderSegments readJpegHeaderSegments(std::span<const std::uint8_t> data);

// The most bytes of a colour profile taken: the largest printer profiles are
// a few megabytes.
inline constexpr std::size_t kMaxColourProfileBytes = 8u << 20;

// The ICC profile that the APP2 pieces `chunks` carry, joined in the order
// of their sequence numbers. Empty when there are no pieces, when a piece is
// missing or twice there, when the pieces disagree on their count, or when the
// whole would exceed kMaxColourProfileBytes.
std::vector<std::uint8_t> joinIccChunks(const std::vector<std::span<const std::uint8_t>>& chunks);

} // namespace harpoly
