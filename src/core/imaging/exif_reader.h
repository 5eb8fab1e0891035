#pragma once

#include <cstdint>
#include <span>

namespace harpoly {

// What the preview takes from a photo's EXIF block.
struct ExifInfo {
    // How the stored picture is turned to be seen upright, 1 to 8 as EXIF
    // numbers them; 1 (as stored) when the block names none or a value
    // outside 1 to 8.
    int orientation = 1;
    // The embedded thumbnail, a small JPEG, within the block; empty when
    // there is none or its place lies outside the block.
    std::span<const std::uint8_t> thumbnail;
};

// Reads the TIFF structure of an EXIF block (from its "II" or "MM" byte-order
// mark on): the orientation from the first directory, the thumbnail from the
// second. Offsets that point past the block, a second directory that points
// back at the first, counts that do not fit and wrong value types are
// ignored, each leaving the default; nothing outside `tiff` is read, and at
// most two directories are looked at.
ExifInfo readExif(std::span<const std::uint8_t> tiff);

} // namespace harpoly
