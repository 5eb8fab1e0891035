#pragma once

#include "core/imaging/image.h"

#include <cstdint>
#include <span>

namespace harpoly {

// Conversion of pictures that carry an ICC colour profile into sRGB, the
// colour space the screen is taken to show, through lcms2.

// Converts `image` (pixels 0xAARRGGBB, alpha kept) from the RGB colour space
// that `profile` describes to sRGB, in place. Returns false and leaves the
// image as it is when the profile is damaged, describes no RGB colour space,
// cannot be turned into a transform, or describes sRGB itself (nothing to do).
bool convertRgbToSrgb(RgbaImage& image, std::span<const std::uint8_t> profile);

// Turns CMYK samples, packed into each pixel as c | m << 8 | y << 16 | k << 24
// (255 is full ink, or no ink when `inverted`, as Adobe applications store
// them), into opaque sRGB pixels through the CMYK `profile`, in place.
// Returns false and leaves the samples as they are when the profile is
// damaged, describes no CMYK colour space or cannot be turned into a transform.
bool convertCmykToSrgb(RgbaImage& image, std::span<const std::uint8_t> profile, bool inverted);

// The plain conversion of packed CMYK samples (as above) for pictures without
// a usable profile: each ink taken away from white.
void cmykToRgbWithoutProfile(RgbaImage& image, bool inverted);
std::uint32_t cmykToArgb(unsigned c, unsigned m, unsigned y, unsigned k, bool inverted);

} // namespace harpoly
