#pragma once

#include "core/batch/jpeg_size_reader.h"
#include "core/imaging/image.h"

#include <cstdint>
#include <optional>
#include <span>

namespace harpoly {

bool isPngSignature(std::span<const std::uint8_t> data);

// The width and height that a PNG stream's header declares, read without
// decoding anything; nothing when there is no valid header.
std::optional<PixelSize> pngDeclaredSize(std::span<const std::uint8_t> data);

// Decodes a PNG stream held in memory into 8-bit RGBA (0xAARRGGBB pixels).
// Images wider or higher than `maxSide`, or of more than `maxPixels`, are
// refused before any pixel is allocated. Text, colour-profile and other
// ancillary chunks are skipped unread. Damaged data throws
// Error(kind::InvalidGraphic); libpng never prints or ends the process.
RgbaImage decodePng(std::span<const std::uint8_t> data, int maxSide,
                    long long maxPixels = 1LL << 26);

} // namespace harpoly
