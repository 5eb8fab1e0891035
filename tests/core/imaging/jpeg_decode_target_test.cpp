// JPEG decodes for a target: handed over at the drawn size, or stopped.
#include "core/imaging/jpeg_decoder.h"
#include "imaging/test_pictures.h"

#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace harpoly {
namespace {

using preview_testing::JpegSpec;
using preview_testing::makeJpeg;

TEST(JpegDecoder, ADecodeForTheDrawnSizeIsHandedOverAtThatSize) {
    preview_testing::JpegSpec layout;
    layout.width = 1600;
    layout.height = 1200;
    const auto data = preview_testing::makeJpeg(layout);
    struct Case {
        int boxWidth, boxHeight;
        int width, height;
    };
    const Case cases[] = {
        {500, 400, 500, 375},     // scale 1/2 (800 x 600), then shrunk to the drawn size
        {200, 150, 200, 150},     // scale 1/8 is the drawn size already
        {2000, 2000, 1600, 1200}, // fits: its own size
        {0, 0, 1600, 1200},       // natural size
    };
    for (const Case& c : cases) {
        const DecodedPicture picture = decodeJpegMemory(
            data.data(), data.size(), DecodeTarget{c.boxWidth, c.boxHeight, true, {}});
        EXPECT_EQ(picture.width, 1600);
        EXPECT_EQ(picture.height, 1200);
        EXPECT_EQ(picture.image.width, c.width) << c.boxWidth << "x" << c.boxHeight;
        EXPECT_EQ(picture.image.height, c.height) << c.boxWidth << "x" << c.boxHeight;
        const std::uint32_t centre = picture.image.at(c.width / 2, c.height / 2);
        EXPECT_NEAR(static_cast<int>(centre >> 16 & 0xFF), 0xC8, 8);
        EXPECT_NEAR(static_cast<int>(centre >> 8 & 0xFF), 0x1E, 8);
        EXPECT_NEAR(static_cast<int>(centre & 0xFF), 0x28, 8);
    }
}

TEST(JpegDecoder, AStoppedDecodeEndsEarlyWithNoPicture) {
    JpegSpec layout;
    layout.width = 3000;
    layout.height = 2000;
    const std::vector<unsigned char> bytes = makeJpeg(layout);
    {
        std::stop_source stop;
        stop.request_stop();
        const DecodedPicture picture = decodeJpegMemory(
            bytes.data(), bytes.size(), DecodeTarget{0, 0, false, stop.get_token()});
        EXPECT_TRUE(picture.image.empty());
    }
    for (const bool progressive : {false, true}) {
        layout.progressive = progressive;
        const std::vector<unsigned char> data = makeJpeg(layout);
        ASSERT_EQ(decodeJpegMemory(data.data(), data.size()).image.width, 3000);

        // Asked to stop from another thread once the decode is under way: the
        // decode waits at its third piece of work until the stop has been
        // asked for, so it cannot finish first however the threads run.
        std::stop_source stop;
        std::promise<void> underWay;
        std::promise<void> stopAsked;
        std::shared_future<void> stopAskedSeen = stopAsked.get_future().share();
        int pieces = 0;
        DecodeTarget target{0, 0, false, stop.get_token()};
        target.onProgress = [&] {
            if (++pieces == 3) {
                underWay.set_value();
                stopAskedSeen.wait();
            }
        };
        std::thread stopper([&, underWaySeen = underWay.get_future()] {
            underWaySeen.wait();
            stop.request_stop();
            stopAsked.set_value();
        });
        const DecodedPicture stopped = decodeJpegMemory(data.data(), data.size(), target);
        if (pieces < 3) {
            underWay.set_value(); // never reached: let the stopper end
        }
        stopper.join();
        EXPECT_GE(pieces, 3) << "progressive " << progressive;
        EXPECT_EQ(pieces, 3) << "went on after the stop, progressive " << progressive;
        EXPECT_TRUE(stopped.image.empty()) << "progressive " << progressive;
        // An untouched stop token changes nothing.
        std::stop_source unused;
        EXPECT_EQ(decodeJpegMemory(data.data(), data.size(),
                                   DecodeTarget{0, 0, false, unused.get_token()})
                      .image.width,
                  3000);
    }
}

} // namespace
} // namespace harpoly
