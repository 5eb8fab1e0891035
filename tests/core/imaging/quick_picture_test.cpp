// The quick picture shown while stepping: the EXIF thumbnail or a 1/8 decode.
#include "core/imaging/picture_header.h"
#include "core/imaging/quick_picture.h"
#include "imaging/photo_fixtures.h"
#include "imaging/test_pictures.h"
#include "platform/scratch_folder.h"

#include <gtest/gtest.h>

namespace harpoly {
namespace {

using namespace photo_testing;

Bytes solidJpeg(int width, int height, std::uint32_t colour) {
    preview_testing::JpegSpec layout;
    layout.width = width;
    layout.height = height;
    layout.fill = colour;
    return preview_testing::makeJpeg(layout);
}

TEST(QuickPicture, TakesAThumbnailOfThePicturesShapeElseAnEighthScaleDecode) {
    constexpr std::uint32_t kRed = 0xC81E28, kBlue = 0x2030C0;
    // The photo is red, its thumbnail blue: the colour tells which was used.
    const Bytes photo = solidJpeg(800, 600, kRed);
    const Bytes thumbnail = solidJpeg(160, 120, kBlue);
    Bytes damaged = thumbnail;
    damaged.resize(40);
    struct Case {
        const char* what;
        Bytes file;
        int boxWidth, boxHeight;
        int imageWidth, imageHeight;
        std::uint32_t colour;
    };
    const Case cases[] = {
        {"thumbnail, turned", withSegments(photo, {exifSegment(exifBlock(6, thumbnail))}), 400, 400,
         120, 160, kBlue},
        {"thumbnail shrunk to a small box",
         withSegments(photo, {exifSegment(exifBlock(1, thumbnail))}), 80, 80, 80, 60, kBlue},
        {"thumbnail of another shape",
         withSegments(photo, {exifSegment(exifBlock(6, solidJpeg(160, 160, kBlue)))}), 400, 400, 75,
         100, kRed},
        {"damaged thumbnail", withSegments(photo, {exifSegment(exifBlock(6, damaged))}), 400, 400,
         75, 100, kRed},
        {"no thumbnail", withSegments(photo, {exifSegment(exifBlock(8))}), 400, 400, 75, 100, kRed},
        {"no EXIF, natural size", photo, 0, 0, 100, 75, kRed},
        {"1/8 shrunk to a small box", withSegments(photo, {exifSegment(exifBlock(6))}), 40, 40, 30,
         40, kRed},
    };
    test::ScratchFolder dir;
    for (const Case& c : cases) {
        dir.writeBytes("photo.jpg", c.file);
        DecodeTarget target{c.boxWidth, c.boxHeight, true, {}};
        const DecodedPicture picture =
            quickPreviewPicture(dir.path() + "photo.jpg", ".jpg", target);
        const bool turned = picture.orientation >= 5;
        EXPECT_EQ(picture.width, turned ? 600 : 800) << c.what;
        EXPECT_EQ(picture.height, turned ? 800 : 600) << c.what;
        ASSERT_EQ(picture.image.width, c.imageWidth) << c.what;
        ASSERT_EQ(picture.image.height, c.imageHeight) << c.what;
        EXPECT_LE(channelDistance(picture.image.at(c.imageWidth / 2, c.imageHeight / 2), c.colour),
                  12)
            << c.what;
        // The information line describes the picture as stored.
        const PixelSize stored = readPictureSize(dir.path() + "photo.jpg", ".jpg");
        EXPECT_EQ(stored.width, 800) << c.what;
    }
}

TEST(QuickPicture, OnlyJpegsHaveAQuickWayOtherPicturesAreLoadedWhole) {
    EXPECT_TRUE(hasQuickPicture(".jpg"));
    EXPECT_TRUE(hasQuickPicture(".jpeg"));
    EXPECT_FALSE(hasQuickPicture(".bmp"));
    test::ScratchFolder dir;
    preview_testing::BmpSpec layout;
    dir.writeBytes("a.bmp", preview_testing::makeBmp(layout, [](int, int) { return 0x102030u; }));
    const DecodedPicture bitmap = quickPreviewPicture(dir.path() + "a.bmp", ".bmp", {});
    EXPECT_EQ(bitmap.image.width, 4);
    EXPECT_EQ(bitmap.image.at(0, 0) & 0xFFFFFF, 0x102030u);
}

} // namespace
} // namespace harpoly
