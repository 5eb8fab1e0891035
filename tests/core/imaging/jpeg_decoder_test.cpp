/*
 * Checks the JPEG decoder against JPEGs built in memory by the test-picture helpers. It covers the
 * choice of scale denominator for a box, decoding at that scale while still reporting the file's
 * own size, grey, CMYK and progressive input, and turning damaged, foreign, missing or absurdly
 * large input into errors of kind JPEG. Two helpers reduce a decode to something easy to compare.
 * kindOf turns a thrown Error into its kind string, and near checks a pixel channel by channel
 * within a tolerance and also requires it to be fully opaque. Each test builds its own bytes, so
 * the tests do not depend on one another.
 */
#include "core/app/error_text.h"
#include "core/errors.h"
#include "core/imaging/jpeg_decoder.h"
#include "imaging/test_pictures.h"
#include "platform/scratch_folder.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace harpoly {
namespace {

using preview_testing::JpegColour;
using preview_testing::JpegSpec;
using preview_testing::makeJpeg;

// Returns the kind of the Error a decode throws, or "decoded" when nothing is thrown. The picture
// itself is thrown away, so only the outcome is compared. An exception that is not an Error passes
// straight through and fails the test.
std::string kindOf(const std::vector<unsigned char>& data, int needW = 0, int needH = 0) {
    try {
        decodeJpegMemory(data.data(), data.size(), needW, needH);
    } catch (const Error& e) {
        return e.kind();
    }
    return "decoded";
}

// Compares the red, green and blue bytes of a decoded ARGB pixel with a plain RGB value, each
// within the tolerance. For example, 0xFF7F8082 against 0x808080 with tolerance 8 passes, since
// the differences are 1, 0 and 2. The top byte of rgb is never read.
bool near(std::uint32_t argb, std::uint32_t rgb, int tolerance) {
    for (int shift : {16, 8, 0}) {
        const int a = static_cast<int>(argb >> shift & 0xFF);
        const int b = static_cast<int>(rgb >> shift & 0xFF);
        if (std::abs(a - b) > tolerance) {
            return false;
        }
    }
    // Even when every channel matches, the pixel must also be fully opaque, so a translucent
    // result fails.
    return (argb >> 24) == 0xFF;
}

TEST(JpegDecoder, ScaleIsTheSmallestThatStillFillsTheDrawnSize) {
    struct Case {
        int w, h, boxW, boxH, denom;
    };
    // The expected denominator is the largest of 1, 2, 4 and 8 whose rounded-up scaled size still
    // covers the picture once it is fitted into the box. A 0x0 box, or a picture that already
    // fits, gives 1, so a picture is never enlarged.
    const Case cases[] = {
        {6000, 4000, 1000, 700, 4}, // drawn 1000x666: 1/4 gives 1500x1000, 1/8 750x500
        {6000, 4000, 0, 0, 1},      // natural size
        {800, 600, 1000, 700, 1},   // fits: drawn at its own size
        {2000, 1500, 1000, 700, 2}, // drawn 933x700: 1/2 gives 1000x750
        {1600, 1200, 200, 150, 8},  // exactly 1/8
        {1601, 1201, 200, 150, 8},  // 1/8 rounds up to 201x151
        {1608, 1200, 200, 150, 8},  // drawn 200x149
        {1700, 1200, 200, 150, 8},  {1599, 1200, 200, 150, 8}, // 1/8 rounds up to 200x150
        {1590, 1200, 200, 150, 4},                             // 1/8 would be 199 wide, one short
        {4000, 6000, 700, 1000, 4},                            // portrait
    };
    // Each failure message names its own case, because the table is checked in one loop.
    for (const Case& c : cases) {
        EXPECT_EQ(jpegScaleDenominator(c.w, c.h, c.boxW, c.boxH), c.denom)
            << c.w << "x" << c.h << " into " << c.boxW << "x" << c.boxH;
    }
}

TEST(JpegDecoder, DecodesAtTheChosenScaleAndReportsTheOwnSize) {
    JpegSpec layout;
    layout.width = 1600;
    layout.height = 1200;
    const auto data = makeJpeg(layout);
    // 1600x1200 into 200x150 is exactly 1/8, so the image comes out at 200x150 while width and
    // height still report the file's 1600x1200.
    const DecodedPicture small = decodeJpegMemory(data.data(), data.size(), 200, 150);
    EXPECT_EQ(small.width, 1600);
    EXPECT_EQ(small.height, 1200);
    EXPECT_EQ(small.image.width, 200);
    EXPECT_EQ(small.image.height, 150);
    // The tolerance of 8 allows for lossy compression, and (100, 75) is the centre of the scaled
    // image.
    EXPECT_TRUE(near(small.image.at(100, 75), layout.fill, 8));

    const DecodedPicture full = decodeJpegMemory(data.data(), data.size());
    EXPECT_EQ(full.image.width, 1600);
    EXPECT_EQ(full.image.height, 1200);
    // With no box the pixel count is exactly width times height, so the pixels hold one 32-bit
    // value each and have no row padding.
    EXPECT_EQ(full.image.pixels.size(), 1600u * 1200u);
}

TEST(JpegDecoder, DecodesGreyCmykAndProgressiveFiles) {
    struct Case {
        const char* name;
        JpegSpec layout;
        std::uint32_t expected;
    };
    JpegSpec grey;
    grey.colour = JpegColour::Grey;
    grey.fill = 0x808080;
    JpegSpec progressive;
    progressive.progressive = true;
    progressive.width = 300;
    progressive.height = 200;
    // Inverted CMYK with an Adobe marker: stored 255 is no ink. Stored cyan 0
    // (full cyan), magenta 255 and yellow 255 (none) on stored black 255 (none).
    JpegSpec cmyk;
    cmyk.colour = JpegColour::AdobeCmyk;
    cmyk.fill = 0x00FFFF;
    // Copying grey keeps its colour model and fill, so only the progressive flag differs between
    // this case and the plain grey one.
    JpegSpec greyProgressive = grey;
    greyProgressive.progressive = true;
    const Case cases[] = {
        {"grey", grey, 0x808080},
        {"progressive", progressive, progressive.fill},
        {"cmyk", cmyk, 0x00FFFF},
        {"grey progressive", greyProgressive, 0x808080},
    };
    for (const Case& c : cases) {
        const auto data = makeJpeg(c.layout);
        const DecodedPicture pic = decodeJpegMemory(data.data(), data.size());
        // Only the width is compared with the spec; it is the file's own width.
        EXPECT_EQ(pic.width, c.layout.width) << c.name;
        EXPECT_TRUE(near(pic.image.at(pic.image.width / 2, pic.image.height / 2), c.expected, 8))
            << c.name << std::hex << " got " << pic.image.at(0, 0);
    }
}

TEST(JpegDecoder, DamagedDataIsAJpegError) {
    JpegSpec layout;
    layout.width = 64;
    layout.height = 64;
    const auto good = makeJpeg(layout);
    // 100 bytes of a 64x64 file keeps its start but loses the rest. Half a file ends partway
    // through the compressed data.
    std::vector<unsigned char> headerOnly(good.begin(), good.begin() + 100);
    std::vector<unsigned char> half(good.begin(), good.begin() + good.size() / 2);
    std::vector<unsigned char> noSoi = good;
    // Clearing the second byte breaks the two-byte start-of-image marker while leaving the rest of
    // the file intact.
    noSoi[1] = 0x00;
    // A PNG signature followed by two zeros: well-formed bytes that are not a JPEG at all.
    const std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0};
    const std::pair<const char*, std::vector<unsigned char>> cases[] = {
        {"empty", {}},         {"cut at 100 bytes", headerOnly},
        {"cut at half", half}, {"no start marker", noSoi},
        {"PNG bytes", png},
    };
    for (const auto& [name, data] : cases) {
        // Every case asks for a 100x100 box, so the scaled decode path also has to reject these
        // inputs.
        EXPECT_EQ(kindOf(data, 100, 100), kind::JPEG) << name;
    }
    // The user-facing line for this kind is compared as exact text.
    EXPECT_EQ(errorInfoLine(kind::JPEG), " エラーが発生しました。 ( 不正なJPEG )");

    // The same damaged bytes are read through the file entry point, which must report the same
    // kind JPEG.
    test::ScratchFolder dir;
    preview_testing::writeFile(dir.path() + "cut.jpg", half);
    preview_testing::writeFile(dir.path() + "empty.jpg", std::vector<unsigned char>{});
    for (const char* name : {"cut.jpg", "empty.jpg"}) {
        try {
            decodeJpegFile(dir.path() + name, 100, 100);
            ADD_FAILURE() << name;
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), kind::JPEG) << name;
        }
    }
    // For a file that does not exist, only the type Error is required; its kind is not checked.
    EXPECT_THROW(decodeJpegFile(dir.path() + "missing.jpg"), Error);
}

TEST(JpegDecoder, AHugeDeclaredSizeIsNeverAllocatedWhole) {
    // Baseline: decoded at 1/8 row by row; the data ends early, which is a damaged JPEG.
    EXPECT_EQ(kindOf(preview_testing::hugeJpegHeader(60000, 60000, false), 1000, 700), kind::JPEG);
    // With no box the same baseline header is asked for at full size, and it must still end as a
    // JPEG error.
    EXPECT_EQ(kindOf(preview_testing::hugeJpegHeader(60000, 60000, false)), kind::JPEG);
    // Progressive: the whole-picture coefficient buffer would take gigabytes,
    // for blocks that a few bytes of data cannot hold.
    EXPECT_EQ(kindOf(preview_testing::hugeJpegHeader(60000, 60000, true), 1000, 700), kind::JPEG);
    // The same headers at a sane size decode (to grey): the header is well formed.
    EXPECT_EQ(kindOf(preview_testing::hugeJpegHeader(64, 64, false)), "decoded");
}

} // namespace
} // namespace harpoly
