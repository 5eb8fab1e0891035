// Pictures with a colour profile shown in sRGB; profiles that cannot be used
// leave the picture as it is.
#include "core/imaging/colour_profile.h"
#include "core/imaging/jpeg_decoder.h"
#include "core/imaging/picture_loader.h"
#include "imaging/photo_fixtures.h"
#include "imaging/test_pictures.h"
#include "platform/scratch_folder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace harpoly {
namespace {

using namespace photo_testing;

RgbaImage row(std::initializer_list<std::uint32_t> pixels) {
    RgbaImage image(static_cast<int>(pixels.size()), 1);
    std::copy(pixels.begin(), pixels.end(), image.pixels.begin());
    return image;
}

TEST(ColourProfile, ConvertsRgbToTheSrgbThatLcmsComputesKeepingAlpha) {
    // Pure P3 red lies outside sRGB; the grid spans the rest, where a picture
    // taken as sRGB would show visibly other colours.
    std::vector<std::uint32_t> colours = {0xFF0000, 0x00FF00, 0x0000FF};
    for (std::uint32_t r = 0; r < 256; r += 51) {
        for (std::uint32_t g = 0; g < 256; g += 51) {
            for (std::uint32_t b = 0; b < 256; b += 51) {
                colours.push_back(r << 16 | g << 8 | b);
            }
        }
    }
    colours.push_back(0x010203); // near black, where the tone curves are steepest
    struct Case {
        const char* what;
        Bytes profile;
    };
    const Case cases[] = {{"Display P3", displayP3Profile()},
                          {"wide, gamma 2.2", wideGamutProfile()}};
    for (const Case& c : cases) {
        RgbaImage image(static_cast<int>(colours.size()), 1);
        for (std::size_t i = 0; i < colours.size(); ++i) {
            image.pixels[i] = (i % 2 ? 0x80000000u : 0xFF000000u) | colours[i];
        }
        ASSERT_TRUE(convertRgbToSrgb(image, c.profile)) << c.what;
        const std::vector<std::uint32_t> expected = lcmsSrgbOf(c.profile, colours);
        int changed = 0;
        for (std::size_t i = 0; i < colours.size(); ++i) {
            EXPECT_LE(channelDistance(image.pixels[i], expected[i]), 2)
                << c.what << std::hex << " colour " << colours[i];
            EXPECT_EQ(image.pixels[i] >> 24, i % 2 ? 0x80u : 0xFFu) << c.what;
            changed += channelDistance(image.pixels[i], colours[i]) >= 6;
        }
        EXPECT_GE(changed, static_cast<int>(colours.size()) / 3) << c.what;
    }
}

TEST(ColourProfile, LeavesThePictureAsItIsWhenTheProfileCannotBeUsed) {
    const Bytes p3 = displayP3Profile();
    Bytes damagedTags = p3;
    for (std::size_t i = 128; i < damagedTags.size(); ++i) {
        damagedTags[i] = static_cast<std::uint8_t>(i * 37);
    }
    Bytes grey = greyProfile(1.0);
    Bytes damagedGrey = grey;
    for (std::size_t i = 128; i < damagedGrey.size(); ++i) {
        damagedGrey[i] = static_cast<std::uint8_t>(i * 37);
    }
    struct Case {
        const char* what;
        Bytes profile;
        bool greyUsable; // by convertGreyToSrgb (never by convertRgbToSrgb)
    };
    const Case cases[] = {
        {"sRGB itself (nothing to do)", srgbProfile(), false},
        {"cut in half", Bytes(p3.begin(), p3.begin() + static_cast<std::ptrdiff_t>(p3.size() / 2)),
         false},
        {"tags overwritten", damagedTags, false},
        {"not a profile", Bytes(400, 0x41), false},
        {"empty", {}, false},
        {"grey", grey, true},
        {"grey, tags overwritten", damagedGrey, false},
        {"grey, cut short", Bytes(grey.begin(), grey.begin() + 100), false},
        {"CMYK for RGB pixels", cmykProfile(), false},
    };
    for (const Case& c : cases) {
        RgbaImage image = row({0xFFC86432u, 0x80102030u});
        const RgbaImage before = image;
        EXPECT_FALSE(convertRgbToSrgb(image, c.profile)) << c.what;
        EXPECT_EQ(image.pixels, before.pixels) << c.what;
        if (!c.greyUsable) {
            EXPECT_FALSE(convertGreyToSrgb(image, c.profile)) << c.what;
            EXPECT_EQ(image.pixels, before.pixels) << c.what;
        }
    }
    RgbaImage cmyk = row({0x11223344u});
    EXPECT_FALSE(convertCmykToSrgb(cmyk, p3, false)); // an RGB profile for inks
    EXPECT_EQ(cmyk.pixels, row({0x11223344u}).pixels);
}

TEST(ColourProfile, TurnsCmykInksIntoOpaqueSrgbPlainOrInverted) {
    const Bytes profile = cmykProfile();
    const std::uint32_t inks[] = {0x00000000u, 0xFF000000u, 0x20C01040u, 0x604020A0u, 0x000000FFu};
    for (const std::uint32_t ink : inks) {
        const unsigned c = ink >> 24, m = ink >> 16 & 0xFF, y = ink >> 8 & 0xFF, k = ink & 0xFF;
        const std::uint32_t expected = lcmsSrgbOf(profile, ink);
        for (const bool inverted : {false, true}) {
            const auto stored = [&](unsigned v) { return inverted ? 255 - v : v; };
            RgbaImage image = row({stored(c) | stored(m) << 8 | stored(y) << 16 | stored(k) << 24});
            ASSERT_TRUE(convertCmykToSrgb(image, profile, inverted));
            EXPECT_LE(channelDistance(image.at(0, 0), expected), 2)
                << std::hex << ink << " inverted " << inverted;
            EXPECT_EQ(image.at(0, 0) >> 24, 0xFFu);
        }
    }
}

TEST(ColourProfile, ConvertsGreyToTheSrgbThatLcmsComputesKeepingAlpha) {
    for (const double gamma : {1.0, 1.8}) {
        const Bytes profile = greyProfile(gamma);
        RgbaImage image(256, 1);
        std::vector<std::uint32_t> levels;
        for (std::uint32_t v = 0; v < 256; ++v) {
            image.pixels[v] = (v % 2 ? 0x80000000u : 0xFF000000u) | v * 0x010101u;
            levels.push_back(v);
        }
        ASSERT_TRUE(convertGreyToSrgb(image, profile)) << gamma;
        const std::vector<std::uint32_t> expected = lcmsSrgbOf(profile, levels);
        for (std::uint32_t v = 0; v < 256; ++v) {
            EXPECT_LE(channelDistance(image.pixels[v], expected[v]), 1) << gamma << " level " << v;
            EXPECT_EQ(image.pixels[v] >> 24, v % 2 ? 0x80u : 0xFFu);
        }
        // A linear grey's middle level is a far lighter sRGB grey.
        if (gamma == 1.0) {
            EXPECT_GE(static_cast<int>(image.pixels[128] & 0xFF), 180);
        }
    }
}

// A JPEG's colours through lcms2 as the decoded samples say, and how the
// preview shows it.
std::uint32_t centreShown(const Bytes& jpeg) {
    DecodeTarget target{8, 8, true, {}};
    target.asShown = true;
    const DecodedPicture picture = decodeJpegMemory(jpeg.data(), jpeg.size(), target);
    return picture.image.at(picture.image.width / 2, picture.image.height / 2) & 0xFFFFFF;
}
std::uint32_t centreStored(const Bytes& jpeg) {
    const DecodedPicture picture = decodeJpegMemory(jpeg.data(), jpeg.size());
    return picture.image.at(picture.image.width / 2, picture.image.height / 2) & 0xFFFFFF;
}

TEST(ColourProfile, AJpegIsShownInSrgbFromItsProfilePieces) {
    const Bytes p3 = displayP3Profile();
    preview_testing::JpegSpec layout;
    layout.width = 64;
    layout.height = 48;
    layout.fill = 0xC86432;
    const Bytes rgb = preview_testing::makeJpeg(layout);
    const std::uint32_t samples = centreStored(rgb);

    // In pieces, given in another order than their numbers.
    std::vector<Segment> pieces = iccSegments(p3, 100);
    ASSERT_GE(pieces.size(), 3u);
    std::swap(pieces.front(), pieces.back());
    EXPECT_LE(channelDistance(centreShown(withSegments(rgb, pieces)), lcmsSrgbOf(p3, samples)), 2);
    // A piece missing, or a profile that is no RGB one: shown as sRGB.
    pieces.erase(pieces.begin() + 1);
    for (const Bytes& jpeg :
         {withSegments(rgb, pieces), withSegments(rgb, iccSegments(cmykProfile()))}) {
        EXPECT_LE(channelDistance(centreShown(jpeg), samples), 1);
    }

    // CMYK inks (stored inverted, as Adobe applications write them) through
    // the profile; without it, the plain conversion as before.
    layout.colour = preview_testing::JpegColour::AdobeCmyk;
    const Bytes cmyk = preview_testing::makeJpeg(layout);
    const std::uint32_t plain = centreStored(cmyk);
    const unsigned c = 255 - (plain >> 16 & 0xFF), m = 255 - (plain >> 8 & 0xFF),
                   y = 255 - (plain & 0xFF);
    const Bytes cmykProfiled = withSegments(cmyk, iccSegments(cmykProfile()));
    EXPECT_LE(channelDistance(centreShown(cmykProfiled),
                              lcmsSrgbOf(cmykProfile(), c << 24 | m << 16 | y << 8)),
              3);
    EXPECT_GE(channelDistance(centreShown(cmykProfiled), plain), 10);
    EXPECT_LE(channelDistance(centreShown(cmyk), plain), 1);
    EXPECT_LE(channelDistance(centreShown(withSegments(cmyk, iccSegments(p3))), plain), 1);
}

TEST(ColourProfile, AGreyJpegIsShownInSrgbFromAGreyProfileOnly) {
    preview_testing::JpegSpec layout;
    layout.width = 32;
    layout.height = 24;
    layout.fill = 0x606060;
    layout.colour = preview_testing::JpegColour::Grey;
    const Bytes grey = preview_testing::makeJpeg(layout);
    const std::uint32_t level = centreStored(grey) & 0xFF;
    const Bytes linear = greyProfile(1.0);
    const std::uint32_t shown = centreShown(withSegments(grey, iccSegments(linear)));
    EXPECT_LE(channelDistance(shown, lcmsSrgbOf(linear, level)), 1);
    EXPECT_GE(channelDistance(shown, level * 0x010101u), 30);
    // A profile of another kind than the samples: shown as sRGB.
    layout.colour = preview_testing::JpegColour::Rgb;
    layout.fill = 0xC86432;
    const Bytes rgb = preview_testing::makeJpeg(layout);
    EXPECT_LE(
        channelDistance(centreShown(withSegments(rgb, iccSegments(linear))), centreStored(rgb)), 1);
    EXPECT_LE(channelDistance(centreShown(withSegments(grey, iccSegments(displayP3Profile()))),
                              level * 0x010101u),
              1);
}

// A 2 x 2 bitmap with a version 5 header of colour space `csType`, its
// profile (if any) after the pixels at `profileAt` from the header's start,
// and the header's endpoints and gammas as stored (fixed point).
Bytes bitmapV5(std::uint32_t csType, const Bytes& profile, std::int64_t profileShift = 0,
               const std::vector<std::uint32_t>& calibration = std::vector<std::uint32_t>(12)) {
    Bytes v;
    const auto put = [&](std::uint32_t x, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
        }
    };
    const std::uint32_t pixelsAt = 14 + 124;
    const std::uint32_t pixelBytes = 2 * 8; // two rows of two pixels, padded to 8
    const std::uint32_t profileAt = 124 + pixelBytes;
    v.push_back('B');
    v.push_back('M');
    put(pixelsAt + pixelBytes + static_cast<std::uint32_t>(profile.size()), 4);
    put(0, 4);
    put(pixelsAt, 4);
    put(124, 4);
    put(2, 4);
    put(2, 4);
    put(1, 2);
    put(24, 2);
    put(0, 4); // BI_RGB
    put(pixelBytes, 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    for (int i = 0; i < 4; ++i) {
        put(0, 4); // masks
    }
    put(csType, 4);
    for (const std::uint32_t value : calibration) {
        put(value, 4); // endpoints and gammas
    }
    put(4, 4); // intent
    put(static_cast<std::uint32_t>(profileAt + profileShift), 4);
    put(static_cast<std::uint32_t>(profile.size()), 4);
    put(0, 4);
    for (int rowIndex = 0; rowIndex < 2; ++rowIndex) {
        for (int x = 0; x < 2; ++x) {
            put(0x32, 1); // blue, green, red of 0xC86432
            put(0x64, 1);
            put(0xC8, 1);
        }
        put(0, 2);
    }
    v.insert(v.end(), profile.begin(), profile.end());
    return v;
}

TEST(ColourProfile, ABitmapIsShownInSrgbFromAnEmbeddedProfileOnly) {
    const Bytes p3 = displayP3Profile();
    constexpr std::uint32_t kEmbedded = 0x4D424544, kLinked = 0x4C494E4B, kSrgb = 0x73524742;
    struct Case {
        const char* what;
        Bytes file;
        std::uint32_t shown;
    };
    const Case cases[] = {
        {"embedded", bitmapV5(kEmbedded, p3), lcmsSrgbOf(p3, 0xC86432)},
        {"linked (not followed)", bitmapV5(kLinked, Bytes{'C', ':', '\\', 'x', 0}), 0xC86432},
        {"sRGB", bitmapV5(kSrgb, {}), 0xC86432},
        {"embedded past the end", bitmapV5(kEmbedded, p3, 1000), 0xC86432},
        {"embedded, damaged", bitmapV5(kEmbedded, Bytes(p3.begin(), p3.begin() + 200)), 0xC86432},
    };
    test::ScratchFolder dir;
    for (const Case& c : cases) {
        dir.writeBytes("v5.bmp", c.file);
        const DecodedPicture picture = loadPreviewPicture(dir.path() + "v5.bmp", ".bmp");
        ASSERT_EQ(picture.image.width, 2) << c.what;
        EXPECT_LE(channelDistance(picture.image.at(1, 1), c.shown), 2) << c.what;
        EXPECT_TRUE(picture.colourProfile.empty()) << c.what;
    }
}

// The endpoints (2.30) and gammas (16.16) of a calibrated bitmap header.
std::vector<std::uint32_t> calibration(const std::vector<double>& endpoints,
                                       std::initializer_list<double> gammas) {
    std::vector<std::uint32_t> stored;
    for (const double v : endpoints) {
        stored.push_back(static_cast<std::uint32_t>(std::lround(v * (1 << 30))));
    }
    for (const double g : gammas) {
        stored.push_back(static_cast<std::uint32_t>(std::lround(g * 65536)));
    }
    return stored;
}

TEST(ColourProfile, ACalibratedBitmapIsShownInSrgbFromItsEndpointsAndGammas) {
    // The wide profile's primaries and its plain gamma 2.2 curve, as a
    // calibrated header gives them.
    const Bytes wide = wideGamutProfile();
    const std::vector<double> endpoints = colorantsOf(wide);
    const std::uint32_t wideShown = lcmsSrgbOf(wide, 0xC86432);
    ASSERT_GE(channelDistance(wideShown, 0xC86432), 10);
    std::vector<double> onALine = endpoints;
    std::copy(endpoints.begin(), endpoints.begin() + 3, onALine.begin() + 3); // green as red
    std::vector<double> negative = endpoints;
    negative[2] = -0.1;
    struct Case {
        const char* what;
        std::vector<std::uint32_t> stored;
        std::uint32_t shown;
    };
    const Case cases[] = {
        {"calibrated", calibration(endpoints, {2.2, 2.2, 2.2}), wideShown},
        {"gammas stored as the encoding exponent",
         calibration(endpoints, {1 / 2.2, 1 / 2.2, 1 / 2.2}), wideShown},
        {"all zero, as many writers leave them", std::vector<std::uint32_t>(12), 0xC86432},
        {"a gamma of zero", calibration(endpoints, {2.2, 0, 2.2}), 0xC86432},
        {"a gamma too large", calibration(endpoints, {2.2, 2.2, 40}), 0xC86432},
        {"endpoints on one line", calibration(onALine, {2.2, 2.2, 2.2}), 0xC86432},
        {"a negative endpoint", calibration(negative, {2.2, 2.2, 2.2}), 0xC86432},
    };
    test::ScratchFolder dir;
    for (const Case& c : cases) {
        dir.writeBytes("v5.bmp", bitmapV5(0, {}, 0, c.stored));
        const DecodedPicture picture = loadPreviewPicture(dir.path() + "v5.bmp", ".bmp");
        ASSERT_EQ(picture.image.width, 2) << c.what;
        EXPECT_LE(channelDistance(picture.image.at(1, 1), c.shown), 2) << c.what;
    }
}

} // namespace
} // namespace harpoly
