#pragma once

#include "core/imaging/image.h"

#include <cstdint>
#include <span>
#include <vector>

namespace harpoly {

// Conversion of pictures that carry an ICC colour profile into sRGB, the
// colour space the screen is taken to show, through lcms2.

// Converts `image` (pixels 0xAARRGGBB, alpha kept) from the RGB colour space
// that `profile` describes to sRGB, in place. Returns false and leaves the
// image as it is when the profile is damaged, describes no RGB colour space,
// cannot be turned into a transform, or describes sRGB itself (nothing to do).
bool convertRgbToSrgb(RgbaImage& image, std::span<const std::uint8_t> profile);

// Converts a grey picture (red, green and blue of each pixel equal, alpha
// kept) from the grey colour space that `profile` describes to sRGB, in place:
// each level becomes the sRGB grey lcms2 gives it. Returns false and leaves
// the image as it is when the profile is damaged or describes no grey colour
// space.
bool convertGreyToSrgb(RgbaImage& image, std::span<const std::uint8_t> profile);

// The colour space a bitmap header calibrates itself: the CIE XYZ of its
// red, green and blue endpoints (their sum is its white) and the gamma of
// each channel's tone curve.
struct CalibratedRgb {
    double endpoints[3][3] = {}; // [red, green, blue][X, Y, Z]
    double gammas[3] = {};
};
// That colour space as an ICC profile made with lcms2, for convertRgbToSrgb;
// empty when its values describe none: an endpoint that is not finite, has a
// negative part or no light, endpoints that do not span the colours (on one
// line), or a gamma outside kCalibratedGammaRange. A gamma below 1 is taken
// as its inverse (the encoding exponent some writers store).
inline constexpr double kCalibratedGammaRange[2] = {0.1, 10.0};
std::vector<std::uint8_t> calibratedRgbProfile(const CalibratedRgb& space);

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
