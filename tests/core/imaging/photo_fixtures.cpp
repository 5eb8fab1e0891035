#include "photo_fixtures.h"

#include "jpeg_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <lcms2.h>

namespace harpoly::photo_testing {

namespace {

struct ProfileCloser {
    void operator()(void* p) const { cmsCloseProfile(p); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

Bytes saved(const Profile& profile) {
    cmsUInt32Number size = 0;
    if (!cmsSaveProfileToMem(profile.get(), nullptr, &size) || size == 0) {
        throw std::runtime_error("lcms2 cannot save the test profile");
    }
    Bytes bytes(size);
    cmsSaveProfileToMem(profile.get(), bytes.data(), &size);
    return bytes;
}

void put16(Bytes& v, std::uint32_t x, bool big) {
    const auto hi = static_cast<std::uint8_t>(x >> 8), lo = static_cast<std::uint8_t>(x);
    v.push_back(big ? hi : lo);
    v.push_back(big ? lo : hi);
}
void put32(Bytes& v, std::uint32_t x, bool big) {
    put16(v, big ? x >> 16 : x & 0xFFFF, big);
    put16(v, big ? x & 0xFFFF : x >> 16, big);
}

} // namespace

Bytes encodeJpeg(int width, int height, std::uint32_t (*pixel)(int x, int y)) {
    const std::string bytes =
        testing::encodeRows({width, height, 3, 95, false, true}, [&](int y, unsigned char* row) {
            for (int x = 0; x < width; ++x) {
                const std::uint32_t p = pixel(x, y);
                row[3 * x] = static_cast<unsigned char>(p >> 16);
                row[3 * x + 1] = static_cast<unsigned char>(p >> 8);
                row[3 * x + 2] = static_cast<unsigned char>(p);
            }
        });
    return {bytes.begin(), bytes.end()};
}

namespace {
int quartersWidth = 0, quartersHeight = 0;
std::uint32_t quarter(int x, int y) {
    const bool right = x >= quartersWidth / 2, bottom = y >= quartersHeight / 2;
    return bottom ? (right ? kBottomRight : kBottomLeft) : (right ? kTopRight : kTopLeft);
}
} // namespace

Bytes quartersJpeg(int width, int height) {
    quartersWidth = width;
    quartersHeight = height;
    return encodeJpeg(width, height, quarter);
}

Bytes exifBlock(int orientation, const Bytes& thumbnail, bool big) {
    Bytes v;
    v.push_back(big ? 'M' : 'I');
    v.push_back(big ? 'M' : 'I');
    put16(v, 42, big);
    put32(v, 8, big); // the first directory follows the header
    const std::uint32_t firstEntries = orientation != 0 ? 1 : 0;
    const std::uint32_t second = thumbnail.empty() ? 0 : 8 + 2 + 12 * firstEntries + 4;
    put16(v, firstEntries, big);
    if (orientation != 0) {
        put16(v, 0x0112, big);
        put16(v, 3, big); // SHORT
        put32(v, 1, big);
        put16(v, static_cast<std::uint32_t>(orientation), big);
        put16(v, 0, big);
    }
    put32(v, second, big);
    if (!thumbnail.empty()) {
        const std::uint32_t data = second + 2 + 2 * 12 + 4;
        put16(v, 2, big);
        for (const auto& [tag, value] : {std::pair<std::uint32_t, std::uint32_t>{0x0201, data},
                                         {0x0202, static_cast<std::uint32_t>(thumbnail.size())}}) {
            put16(v, tag, big);
            put16(v, 4, big); // LONG
            put32(v, 1, big);
            put32(v, value, big);
        }
        put32(v, 0, big);
        v.insert(v.end(), thumbnail.begin(), thumbnail.end());
    }
    return v;
}

Bytes withSegments(const Bytes& jpeg, const std::vector<Segment>& segments) {
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    for (const Segment& s : segments) {
        out.push_back(0xFF);
        out.push_back(s.marker);
        const std::size_t length = s.payload.size() + 2;
        out.push_back(static_cast<std::uint8_t>(length >> 8));
        out.push_back(static_cast<std::uint8_t>(length));
        out.insert(out.end(), s.payload.begin(), s.payload.end());
    }
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

Segment exifSegment(const Bytes& block) {
    Segment s{0xE1, {'E', 'x', 'i', 'f', 0, 0}};
    s.payload.insert(s.payload.end(), block.begin(), block.end());
    return s;
}

std::vector<Segment> iccSegments(const Bytes& profile, std::size_t pieceSize) {
    const std::size_t count = (profile.size() + pieceSize - 1) / pieceSize;
    std::vector<Segment> segments;
    for (std::size_t i = 0; i < count; ++i) {
        Segment s{0xE2, {}};
        const char signature[] = "ICC_PROFILE";
        s.payload.assign(signature, signature + sizeof signature);
        s.payload.push_back(static_cast<std::uint8_t>(i + 1));
        s.payload.push_back(static_cast<std::uint8_t>(count));
        const std::size_t from = i * pieceSize;
        const std::size_t to = std::min(profile.size(), from + pieceSize);
        s.payload.insert(s.payload.end(), profile.begin() + static_cast<std::ptrdiff_t>(from),
                         profile.begin() + static_cast<std::ptrdiff_t>(to));
        segments.push_back(std::move(s));
    }
    return segments;
}

Bytes displayP3Profile() {
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
    const cmsFloat64Number srgbCurve[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgbCurve);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    const Profile profile(cmsCreateRGBProfile(&white, &primaries, curves));
    cmsFreeToneCurve(curve);
    return saved(profile);
}

Bytes wideGamutProfile() {
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    const Profile profile(cmsCreateRGBProfile(&white, &primaries, curves));
    cmsFreeToneCurve(curve);
    return saved(profile);
}

Bytes srgbProfile() {
    return saved(Profile(cmsCreate_sRGBProfile()));
}

std::vector<double> colorantsOf(const Bytes& bytes) {
    const Profile profile(
        cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size())));
    std::vector<double> xyz;
    for (const cmsTagSignature tag :
         {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag}) {
        const auto* c = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile.get(), tag));
        if (c == nullptr) {
            throw std::runtime_error("the test profile has no colorants");
        }
        xyz.insert(xyz.end(), {c->X, c->Y, c->Z});
    }
    return xyz;
}

Bytes greyProfile(double gamma) {
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    const Profile profile(cmsCreateGrayProfile(cmsD50_xyY(), curve));
    cmsFreeToneCurve(curve);
    return saved(profile);
}

Bytes cmykProfile() {
    const Profile profile(cmsCreateProfilePlaceholder(nullptr));
    cmsSetProfileVersion(profile.get(), 4.3);
    cmsSetDeviceClass(profile.get(), cmsSigOutputClass);
    cmsSetColorSpace(profile.get(), cmsSigCmykData);
    cmsSetPCS(profile.get(), cmsSigLabData);
    // Two grid points an ink: each corner of the ink cube gets a Lab colour,
    // cyan taking red away, magenta green, yellow blue, black lightness.
    std::vector<cmsUInt16Number> table;
    for (int c = 0; c < 2; ++c) {
        for (int m = 0; m < 2; ++m) {
            for (int y = 0; y < 2; ++y) {
                for (int k = 0; k < 2; ++k) {
                    const double lightness = (96 - 20 * c - 30 * m - 8 * y) * (k ? 0.15 : 1.0);
                    const double a = 70 * m - 40 * c;
                    const double b = 80 * y - 45 * c - 20 * m;
                    table.push_back(static_cast<cmsUInt16Number>(std::lround(lightness * 655.35)));
                    table.push_back(static_cast<cmsUInt16Number>(std::lround((a + 128) * 257)));
                    table.push_back(static_cast<cmsUInt16Number>(std::lround((b + 128) * 257)));
                }
            }
        }
    }
    // Stored as lutAtoBType: identity curves around the table.
    cmsPipeline* lut = cmsPipelineAlloc(nullptr, 4, 3);
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocCLut16bit(nullptr, 2, 4, 3, table.data()));
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsWriteTag(profile.get(), cmsSigAToB0Tag, lut);
    cmsWriteTag(profile.get(), cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsPipelineFree(lut);
    return saved(profile);
}

std::vector<std::uint32_t> lcmsSrgbOf(const Bytes& bytes,
                                      const std::vector<std::uint32_t>& colours) {
    const Profile from(
        cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size())));
    const Profile srgb(cmsCreate_sRGBProfile());
    const bool cmyk = from && cmsGetColorSpace(from.get()) == cmsSigCmykData;
    const bool grey = from && cmsGetColorSpace(from.get()) == cmsSigGrayData;
    const cmsUInt32Number format = cmyk ? TYPE_CMYK_8 : grey ? TYPE_GRAY_8 : TYPE_RGB_8;
    cmsHTRANSFORM transform =
        from ? cmsCreateTransform(from.get(), format, srgb.get(), TYPE_RGB_8, INTENT_PERCEPTUAL, 0)
             : nullptr;
    if (transform == nullptr) {
        throw std::runtime_error("lcms2 refuses the test profile");
    }
    std::vector<std::uint32_t> shown;
    for (const std::uint32_t colour : colours) {
        std::uint8_t in[4] = {}, out[3] = {};
        for (int i = 0; i < (cmyk ? 4 : 3); ++i) {
            in[i] = static_cast<std::uint8_t>(colour >> (8 * ((cmyk ? 3 : 2) - i)));
        }
        if (grey) {
            in[0] = static_cast<std::uint8_t>(colour);
        }
        cmsDoTransform(transform, in, out, 1);
        shown.push_back(static_cast<std::uint32_t>(out[0]) << 16 | out[1] << 8 | out[2]);
    }
    cmsDeleteTransform(transform);
    return shown;
}

std::uint32_t lcmsSrgbOf(const Bytes& profile, std::uint32_t colour) {
    return lcmsSrgbOf(profile, std::vector<std::uint32_t>{colour})[0];
}

int channelDistance(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int shift : {16, 8, 0}) {
        most = std::max(most, std::abs(static_cast<int>(a >> shift & 0xFF) -
                                       static_cast<int>(b >> shift & 0xFF)));
    }
    return most;
}

} // namespace harpoly::photo_testing
