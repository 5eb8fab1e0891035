#include "core/imaging/colour_profile.h"

#include "core/imaging/jpeg_segments.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>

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

// What sRGB's own profile says, read once: its primaries (adapted to D50, as
// profiles hold them), its tone curve and that curve's inverse as a table
// from linear light to 8-bit samples.
constexpr int kLinearBits = 14;
constexpr std::int32_t kLinearOne = 1 << kLinearBits;
constexpr int kOutputSteps = 4096;

struct Srgb {
    double primaries[3][3] = {}; // [primary][X, Y, Z]
    float curve[33] = {};        // the tone curve at 0, 1/32, ..., 1
    std::uint8_t encode[kOutputSteps] = {};
};

const cmsTagSignature kColorantTags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                          cmsSigBlueColorantTag};
const cmsTagSignature kCurveTags[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};

const Srgb& srgb() {
    static const Srgb values = [] {
        Srgb s;
        const Profile profile(cmsCreate_sRGBProfile());
        for (int i = 0; i < 3; ++i) {
            const auto* xyz =
                static_cast<const cmsCIEXYZ*>(cmsReadTag(profile.get(), kColorantTags[i]));
            s.primaries[i][0] = xyz->X;
            s.primaries[i][1] = xyz->Y;
            s.primaries[i][2] = xyz->Z;
        }
        const auto* curve =
            static_cast<const cmsToneCurve*>(cmsReadTag(profile.get(), cmsSigRedTRCTag));
        for (int i = 0; i <= 32; ++i) {
            s.curve[i] = cmsEvalToneCurveFloat(curve, static_cast<float>(i) / 32);
        }
        cmsToneCurve* inverse = cmsReverseToneCurve(curve);
        for (int i = 0; i < kOutputSteps; ++i) {
            const float v =
                cmsEvalToneCurveFloat(inverse, static_cast<float>(i) / (kOutputSteps - 1));
            s.encode[i] = static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
        }
        cmsFreeToneCurve(inverse);
        return s;
    }();
    return values;
}

// A profile of three tone curves and a matrix, as cameras and phones embed.
struct MatrixShaper {
    const cmsToneCurve* curves[3] = {};
    double primaries[3][3] = {}; // [primary][X, Y, Z]
};

std::optional<MatrixShaper> matrixShaperOf(void* profile) {
    if (!cmsIsMatrixShaper(profile)) {
        return std::nullopt;
    }
    MatrixShaper m;
    for (int i = 0; i < 3; ++i) {
        const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, kColorantTags[i]));
        m.curves[i] = static_cast<const cmsToneCurve*>(cmsReadTag(profile, kCurveTags[i]));
        if (xyz == nullptr || m.curves[i] == nullptr) {
            return std::nullopt;
        }
        m.primaries[i][0] = xyz->X;
        m.primaries[i][1] = xyz->Y;
        m.primaries[i][2] = xyz->Z;
    }
    return m;
}

// Primaries and tone curves that are sRGB's, as most cameras embed:
// converting through them would change nothing but time.
bool describesSrgb(const MatrixShaper& m) {
    constexpr double kPrimaryTolerance = 0.002;
    constexpr float kCurveTolerance = 1.0f / 1024;
    const Srgb& s = srgb();
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            if (std::abs(m.primaries[i][j] - s.primaries[i][j]) > kPrimaryTolerance) {
                return false;
            }
        }
        for (int k = 0; k <= 32; ++k) {
            if (std::abs(cmsEvalToneCurveFloat(m.curves[i], static_cast<float>(k) / 32) -
                         s.curve[k]) > kCurveTolerance) {
                return false;
            }
        }
    }
    return true;
}

// The 3 x 3 matrix `a` inverted; false when it has no inverse.
bool invert(const double a[3][3], double out[3][3]) {
    const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                       a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                       a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    if (!std::isfinite(det) || std::abs(det) < 1e-9) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
            out[i][j] = (a[r0][c0] * a[r1][c1] - a[r0][c1] * a[r1][c0]) / det;
        }
    }
    return true;
}

// Converts through tables made from the profile: each 8-bit sample to linear
// light, the matrix from the profile's primaries to sRGB's, linear light to
// sRGB's curve. Several times faster than a general transform, which counts
// on every photo a phone takes; the result stays within a level or two of
// lcms2's own.
bool convertThroughTables(RgbaImage& image, const MatrixShaper& m) {
    const Srgb& s = srgb();
    // Columns are the primaries: linear RGB to XYZ.
    double from[3][3], to[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            from[j][i] = m.primaries[i][j];
            to[j][i] = s.primaries[i][j];
        }
    }
    double toInverse[3][3];
    if (!invert(to, toInverse)) {
        return false;
    }
    std::int32_t matrix[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double sum = 0;
            for (int k = 0; k < 3; ++k) {
                sum += toInverse[i][k] * from[k][j];
            }
            if (!std::isfinite(sum) || std::abs(sum) > 64) {
                return false; // primaries no screen could show
            }
            matrix[i][j] = static_cast<std::int32_t>(std::lround(sum * kLinearOne));
        }
    }
    // What each 8-bit sample of each channel adds to each linear sRGB
    // channel: a pixel then costs three sums of three table entries.
    std::int32_t adds[3][256][3];
    for (int c = 0; c < 3; ++c) {
        for (int v = 0; v < 256; ++v) {
            const float l = cmsEvalToneCurveFloat(m.curves[c], static_cast<float>(v) / 255);
            const std::int64_t linear =
                std::lround(std::clamp(std::isfinite(l) ? l : 0.0f, 0.0f, 1.0f) * kLinearOne);
            for (int o = 0; o < 3; ++o) {
                adds[c][v][o] = static_cast<std::int32_t>(
                    (matrix[o][c] * linear + kLinearOne / 2) >> kLinearBits);
            }
        }
    }
    const auto encode = [&](std::int32_t l) -> std::uint32_t {
        l = std::clamp<std::int32_t>(l, 0, kLinearOne);
        return s.encode[(l * (kOutputSteps - 1) + kLinearOne / 2) >> kLinearBits];
    };
    for (std::uint32_t& pixel : image.pixels) {
        const std::int32_t* r = adds[0][pixel >> 16 & 0xFF];
        const std::int32_t* g = adds[1][pixel >> 8 & 0xFF];
        const std::int32_t* b = adds[2][pixel & 0xFF];
        pixel = (pixel & 0xFF000000u) | encode(r[0] + g[0] + b[0]) << 16 |
                encode(r[1] + g[1] + b[1]) << 8 | encode(r[2] + g[2] + b[2]);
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
    if (!from) {
        return false;
    }
    if (const std::optional<MatrixShaper> m = matrixShaperOf(from.get())) {
        return !describesSrgb(*m) && convertThroughTables(image, *m);
    }
    // The alpha byte is left where it is: the transform writes the colours only.
    return transformInPlace(image, from.get(), TYPE_BGRA_8);
}

bool convertGreyToSrgb(RgbaImage& image, std::span<const std::uint8_t> profile) {
    const Profile from = openProfile(profile, cmsSigGrayData);
    if (!from) {
        return false;
    }
    const Profile srgb(cmsCreate_sRGBProfile());
    const Transform transform(cmsCreateTransform(from.get(), TYPE_GRAY_8, srgb.get(), TYPE_RGB_8,
                                                 INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE));
    if (!transform) {
        return false;
    }
    // Every level once: the picture then goes through the table.
    std::uint8_t levels[256];
    std::uint8_t shown[256 * 3];
    for (int v = 0; v < 256; ++v) {
        levels[v] = static_cast<std::uint8_t>(v);
    }
    cmsDoTransform(transform.get(), levels, shown, 256);
    for (std::uint32_t& pixel : image.pixels) {
        const std::uint32_t r = shown[(pixel >> 16 & 0xFF) * 3];
        const std::uint32_t g = shown[(pixel >> 8 & 0xFF) * 3 + 1];
        const std::uint32_t b = shown[(pixel & 0xFF) * 3 + 2];
        pixel = (pixel & 0xFF000000u) | r << 16 | g << 8 | b;
    }
    return true;
}

std::vector<std::uint8_t> calibratedRgbProfile(const CalibratedRgb& space) {
    cmsCIExyYTRIPLE primaries{};
    cmsCIExyY* xyY[3] = {&primaries.Red, &primaries.Green, &primaries.Blue};
    double white[3] = {};
    for (int i = 0; i < 3; ++i) {
        const double* xyz = space.endpoints[i];
        double sum = 0;
        for (int j = 0; j < 3; ++j) {
            if (!std::isfinite(xyz[j]) || xyz[j] < 0) {
                return {};
            }
            sum += xyz[j];
            white[j] += xyz[j];
        }
        if (sum <= 0 || xyz[1] <= 0) {
            return {};
        }
        *xyY[i] = {xyz[0] / sum, xyz[1] / sum, xyz[1]};
        const double gamma = space.gammas[i];
        if (!(gamma >= kCalibratedGammaRange[0] && gamma <= kCalibratedGammaRange[1])) {
            return {};
        }
    }
    double columns[3][3];
    double inverse[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            columns[j][i] = space.endpoints[i][j];
        }
    }
    if (!invert(columns, inverse)) {
        return {}; // endpoints on one line span no colours
    }
    const double whiteSum = white[0] + white[1] + white[2];
    const cmsCIExyY whitePoint{white[0] / whiteSum, white[1] / whiteSum, 1.0};
    cmsToneCurve* curves[3] = {};
    for (int i = 0; i < 3; ++i) {
        // A gamma below 1 is the encoding exponent (1 / 2.2 for a curve of
        // 2.2), as some writers store it: no picture is meant for a curve
        // that brightens its dark tones that much.
        const double gamma = space.gammas[i];
        curves[i] = cmsBuildGamma(nullptr, gamma < 1 ? 1 / gamma : gamma);
    }
    const Profile profile(cmsCreateRGBProfile(&whitePoint, &primaries, curves));
    for (cmsToneCurve* curve : curves) {
        if (curve != nullptr) {
            cmsFreeToneCurve(curve);
        }
    }
    cmsUInt32Number size = 0;
    if (!profile || !cmsSaveProfileToMem(profile.get(), nullptr, &size) || size == 0) {
        return {};
    }
    std::vector<std::uint8_t> bytes(size);
    if (!cmsSaveProfileToMem(profile.get(), bytes.data(), &size)) {
        return {};
    }
    return bytes;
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
