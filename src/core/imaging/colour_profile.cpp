#include "core/imaging/colour_profile.h"

#include "core/imaging/jpeg_segments.h"

#include <cmath>
#include <cstddef>
#include <memory>

#include <lcms2.h>

namespace harpoly {

namespace {

struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

struct TransformDeleter {
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using Transform = std::unique_ptr<void, TransformDeleter>;

Profile openProfile(std::span<const std::uint8_t> bytes, cmsColorSpaceSignature space) {
    if (bytes.empty() || bytes.size() > kMaxColourProfileBytes) {
        return {};
    }
    Profile profile(
        cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size())));
    if (!profile || cmsGetColorSpace(profile.get()) != space) {
        return {};
    }
    return profile;
}

// A matrix profile whose primaries and tone curves are sRGB's, as most
// cameras embed: converting through it would change nothing but time.
bool describesSrgb(void* profile) {
    if (!cmsIsMatrixShaper(profile)) {
        return false;
    }
    const Profile srgb(cmsCreate_sRGBProfile());
    constexpr double kPrimaryTolerance = 0.002;
    constexpr float kCurveTolerance = 1.0f / 1024;
    for (const cmsTagSignature tag :
         {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag}) {
        const auto* ours = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, tag));
        const auto* theirs = static_cast<const cmsCIEXYZ*>(cmsReadTag(srgb.get(), tag));
        if (ours == nullptr || theirs == nullptr ||
            std::abs(ours->X - theirs->X) > kPrimaryTolerance ||
            std::abs(ours->Y - theirs->Y) > kPrimaryTolerance ||
            std::abs(ours->Z - theirs->Z) > kPrimaryTolerance) {
            return false;
        }
    }
    for (const cmsTagSignature tag : {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag}) {
        const auto* ours = static_cast<const cmsToneCurve*>(cmsReadTag(profile, tag));
        const auto* theirs = static_cast<const cmsToneCurve*>(cmsReadTag(srgb.get(), tag));
        if (ours == nullptr || theirs == nullptr) {
            return false;
        }
        for (int i = 0; i <= 32; ++i) {
            const float v = static_cast<float>(i) / 32;
            if (std::abs(cmsEvalToneCurveFloat(ours, v) - cmsEvalToneCurveFloat(theirs, v)) >
                kCurveTolerance) {
                return false;
            }
        }
    }
    return true;
}

bool transformInPlace(RgbaImage& image, void* from, cmsUInt32Number inputFormat) {
    const Profile srgb(cmsCreate_sRGBProfile());
    // Perceptual: what a photo viewer shows for colours outside sRGB. A
    // matrix profile has no perceptual table and gives the colorimetric result.
    const Transform transform(cmsCreateTransform(from, inputFormat, srgb.get(), TYPE_BGRA_8,
                                                 INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE));
    if (!transform) {
        return false;
    }
    // Row by row: the pixel count of one call is a 32-bit number.
    for (int y = 0; y < image.height; ++y) {
        std::uint32_t* row = &image.at(0, y);
        cmsDoTransform(transform.get(), row, row, static_cast<cmsUInt32Number>(image.width));
    }
    return true;
}

} // namespace

bool convertRgbToSrgb(RgbaImage& image, std::span<const std::uint8_t> profile) {
    const Profile from = openProfile(profile, cmsSigRgbData);
    if (!from || describesSrgb(from.get())) {
        return false;
    }
    // The alpha byte is left where it is: the transform writes the colours only.
    return transformInPlace(image, from.get(), TYPE_BGRA_8);
}

bool convertCmykToSrgb(RgbaImage& image, std::span<const std::uint8_t> profile, bool inverted) {
    const Profile from = openProfile(profile, cmsSigCmykData);
    if (!from) {
        return false;
    }
    if (!transformInPlace(image, from.get(), inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8)) {
        return false;
    }
    // The black ink's byte is where alpha goes: every pixel is opaque.
    for (std::uint32_t& pixel : image.pixels) {
        pixel |= 0xFF000000u;
    }
    return true;
}

std::uint32_t cmykToArgb(unsigned c, unsigned m, unsigned y, unsigned k, bool inverted) {
    // Inverted samples (255 no ink) are what the multiplication wants.
    if (!inverted) {
        c = 255 - c;
        m = 255 - m;
        y = 255 - y;
        k = 255 - k;
    }
    const unsigned r = (c * k + 127) / 255;
    const unsigned g = (m * k + 127) / 255;
    const unsigned b = (y * k + 127) / 255;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

void cmykToRgbWithoutProfile(RgbaImage& image, bool inverted) {
    for (std::uint32_t& pixel : image.pixels) {
        pixel =
            cmykToArgb(pixel & 0xFF, pixel >> 8 & 0xFF, pixel >> 16 & 0xFF, pixel >> 24, inverted);
    }
}

} // namespace harpoly
