// Photos turned upright by their EXIF orientation.
#include "core/imaging/jpeg_decoder.h"
#include "core/imaging/orientation.h"
#include "imaging/photo_fixtures.h"

#include <gtest/gtest.h>

namespace harpoly {
namespace {

using namespace photo_testing;

// The enumerator order TL, TR, BL, BR is used as an index into both the mark array and each row of
// kSeen, so it must match those arrays.
enum Corner { TL, TR, BL, BR };

// For each orientation, the stored corner seen at the upright top-left,
// top-right, bottom-left and bottom-right.
struct Seen {
    int orientation;
    Corner at[4];
};
// Each row maps an upright corner to the stored corner that lands there. For example, orientation
// 6 shows stored BL at the upright top-left and stored TL at the upright top-right.
const Seen kSeen[] = {
    {1, {TL, TR, BL, BR}}, {2, {TR, TL, BR, BL}}, {3, {BR, BL, TR, TL}}, {4, {BL, BR, TL, TR}},
    {5, {TL, BL, TR, BR}}, {6, {BL, TL, BR, TR}}, {7, {BR, TR, BL, TL}}, {8, {TR, BR, TL, BL}},
};

// Right corners take x = width - 1 and bottom corners take y = height - 1, so BR of a 3x2 image is
// pixel (2, 1).
std::uint32_t cornerPixel(const RgbaImage& image, Corner corner) {
    const int x = corner == TR || corner == BR ? image.width - 1 : 0;
    const int y = corner == BL || corner == BR ? image.height - 1 : 0;
    return image.at(x, y);
}

// Marks only the four corners of a 3x2 image and leaves every other pixel 0. Orientations that
// swap sides must therefore yield a 2x3 image.
TEST(TurnUpright, PutsEveryStoredCornerWhereItIsSeen) {
    RgbaImage stored(3, 2, 0);
    const std::uint32_t mark[4] = {1, 2, 3, 4}; // TL, TR, BL, BR
    stored.at(0, 0) = mark[TL];
    stored.at(2, 0) = mark[TR];
    stored.at(0, 1) = mark[BL];
    stored.at(2, 1) = mark[BR];
    for (const Seen& c : kSeen) {
        const RgbaImage upright = turnUpright(stored, c.orientation);
        EXPECT_EQ(upright.width, swapsSides(c.orientation) ? 2 : 3) << c.orientation;
        EXPECT_EQ(upright.height, swapsSides(c.orientation) ? 3 : 2) << c.orientation;
        for (const Corner corner : {TL, TR, BL, BR}) {
            EXPECT_EQ(cornerPixel(upright, corner), mark[c.at[corner]])
                << "orientation " << c.orientation << " corner " << corner;
        }
    }
    // Values outside 1..8, including 0 and negatives, must leave the pixels unchanged.
    for (const int outside : {0, 9, -1}) {
        EXPECT_EQ(turnUpright(stored, outside).pixels, stored.pixels) << outside;
    }
}

TEST(TurnUpright, ATurnAndItsOppositeGiveThePictureBackAcrossTiles) {
    // Larger than one tile of the copy, with sides that are no multiple of it.
    RgbaImage stored(130, 71, 0);
    // Each pixel gets a different value derived from its index, so any pixel moved to the wrong
    // place changes the comparison.
    for (std::size_t i = 0; i < stored.pixels.size(); ++i) {
        stored.pixels[i] = static_cast<std::uint32_t>(i * 2654435761u);
    }
    // Orientations 6 and 8 undo each other. Every other listed orientation undoes itself.
    const std::pair<int, int> opposites[] = {{6, 8}, {8, 6}, {5, 5}, {7, 7},
                                             {2, 2}, {3, 3}, {4, 4}};
    for (const auto& [there, back] : opposites) {
        const RgbaImage again = turnUpright(turnUpright(stored, there), back);
        // The width comes back to 130 only if both turns handled the side swap consistently.
        EXPECT_EQ(again.width, 130) << there;
        EXPECT_EQ(again.pixels, stored.pixels) << there << " then " << back;
    }
}

TEST(TurnUpright, AJpegShownIsUprightAtAnyScaleAndStoredOtherwise) {
    const Bytes stored = quartersJpeg(64, 32);
    for (const Seen& c : kSeen) {
        // The same stored JPEG is given an EXIF segment for each orientation in turn.
        const Bytes photo = withSegments(stored, {exifSegment(exifBlock(c.orientation))});
        const bool turned = swapsSides(c.orientation);
        struct Box {
            int width, height; // box
            int imageWidth, imageHeight;
        };
        // Own size; a box that halves it; a box that asks for 1/8 and shrinks.
        const Box boxes[] = {
            {0, 0, turned ? 32 : 64, turned ? 64 : 32},
            {turned ? 16 : 32, turned ? 32 : 16, turned ? 16 : 32, turned ? 32 : 16},
            {5, 5, turned ? 2 : 5, turned ? 5 : 2},
        };
        // A 0x0 box keeps the picture's own size. For the 5x5 box, an unturned 64x32 picture fits
        // as 5 wide by 2 tall.
        for (const Box& box : boxes) {
            DecodeTarget target{box.width, box.height, true, {}};
            target.asShown = true;
            const DecodedPicture picture = decodeJpegMemory(photo.data(), photo.size(), target);
            EXPECT_EQ(picture.orientation, c.orientation);
            // The picture's width and height report the full upright size whatever box was asked
            // for.
            EXPECT_EQ(picture.width, turned ? 32 : 64) << c.orientation;
            EXPECT_EQ(picture.height, turned ? 64 : 32) << c.orientation;
            ASSERT_EQ(picture.image.width, box.imageWidth) << c.orientation << " " << box.width;
            ASSERT_EQ(picture.image.height, box.imageHeight) << c.orientation << " " << box.width;
            if (box.width == 5) {
                continue; // too few pixels for corners of their own colour
            }
            const std::uint32_t colours[4] = {kTopLeft, kTopRight, kBottomLeft, kBottomRight};
            for (const Corner corner : {TL, TR, BL, BR}) {
                // A tolerance of 24 per channel allows for JPEG loss at the corner colours.
                EXPECT_LE(
                    channelDistance(cornerPixel(picture.image, corner), colours[c.at[corner]]), 24)
                    << "orientation " << c.orientation << " corner " << corner << " box "
                    << box.width;
            }
        }
        // Decoded for anything but the preview, the picture stays as stored.
        const DecodedPicture asStored = decodeJpegMemory(photo.data(), photo.size());
        // Without asShown, the decode keeps the stored 64-pixel width and reports orientation 1.
        EXPECT_EQ(asStored.width, 64);
        EXPECT_EQ(asStored.orientation, 1);
        EXPECT_LE(channelDistance(cornerPixel(asStored.image, TL), kTopLeft), 24);
    }
}

} // namespace
} // namespace harpoly
