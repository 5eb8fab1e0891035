/*
 * Tests icon choice by size, colour depth and screen ratio, the decoding of icon files into
 * pictures drawn on white, and IconSource, which counts the icon groups of PE32, PE32+ and 16-bit
 * programs or of an icon file and decodes one on request. Fixture helpers build every file in
 * memory. Loaders that take a path get it through a ScratchFolder, while IconSource::fromBytes
 * takes the bytes directly. Damage tests patch fields at offsets of the standard icon, PE and NE
 * layouts. They expect a smaller count or an Error of kind InvalidGraphic, with the test running
 * to its end.
 */
#include "core/errors.h"
#include "core/imaging/icon_choice.h"
#include "core/imaging/icon_file.h"
#include "core/imaging/icon_image.h"
#include "core/imaging/icon_source.h"
#include "generate/icon_test_files.h"
#include "platform/scratch_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace harpoly {
namespace {

using namespace icon_test;
using test::ScratchFolder;

// Opaque white, with alpha in the top byte as the 0xFF prefixes of the expected colours show.
// Masked and fully transparent pixels come out as this.
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

// A 32 by 32 picture whose top-left 4 by 4 corner is transparent.
bool cornerClear(int x, int y) {
    // Serves as the AND-mask predicate. In the depth test it also gives corner pixels a stored 0,
    // so their white can only come from the background.
    return x < 4 && y < 4;
}

// Among exact 32 by 32 images the deepest colour wins and the first of equals is taken. The 48-
// and 64-bit ones are passed over while a shallower one exists, and if none does, the shallowest
// is taken. With no exact size the nearest wins, and a tie goes to the larger: 16 and 48 both lie
// 16 from 32. With no candidates the result is -1.
TEST(ChooseIconImage, TakesTheExactSizeThenTheDeepestColourElseTheNearest) {
    struct Case {
        const char* what;
        std::vector<IconCandidate> candidates;
        int chosen;
    };
    const Case cases[] = {
        {"exact size, deepest colour",
         {{16, 16, 4}, {32, 32, 4}, {32, 32, 8}, {32, 32, 32}, {48, 48, 32}},
         3},
        {"first of equal images", {{32, 32, 8}, {32, 32, 8}}, 0},
        {"nothing deeper than the display", {{32, 32, 8}, {32, 32, 64}}, 0},
        {"only too deep: the shallowest", {{32, 32, 64}, {32, 32, 48}}, 1},
        {"nearest size", {{16, 16, 32}, {24, 24, 4}, {256, 256, 32}}, 1},
        {"a tie goes to the larger", {{16, 16, 32}, {48, 48, 8}}, 1},
        {"256 only", {{256, 256, 32}}, 0},
        {"none", {}, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chooseIconImage(c.candidates), c.chosen) << c.what;
    }
}

TEST(ChooseIconImageForScreen, TakesTheImageOfTheShapeNearestTheShownSizeTimesTheRatio) {
    struct Case {
        const char* what;
        std::vector<IconCandidate> candidates;
        int shown;
        double ratio;
        int chosen;
    };
    const std::vector<IconCandidate> sizes{{16, 16, 32}, {32, 32, 32}, {48, 48, 32}, {64, 64, 32}};
    const Case cases[] = {
        {"ratio 1: the shown one", sizes, 1, 1.0, 1},
        {"ratio below 1: the shown one", sizes, 1, 0.5, 1},
        {"ratio 2: twice the size", sizes, 1, 2.0, 3},
        {"ratio 1.5: the nearest", sizes, 1, 1.5, 2},
        {"ratio 1.2: 38 is nearer 32 than 48", sizes, 1, 1.2, 1},
        {"ratio 3: the largest there is", sizes, 1, 3.0, 3},
        {"nothing larger: the shown one", {{16, 16, 32}, {32, 32, 32}}, 1, 2.0, 1},
        {"a tie goes to the larger", {{32, 32, 32}, {48, 48, 32}, {80, 80, 32}}, 0, 2.0, 2},
        {"another shape is passed over", {{32, 32, 32}, {64, 32, 32}, {64, 128, 32}}, 0, 2.0, 0},
        {"a shape of its own", {{16, 32, 32}, {32, 64, 32}, {64, 64, 32}}, 0, 2.0, 1},
        {"deepest colour among the size",
         {{32, 32, 32}, {64, 64, 4}, {64, 64, 32}, {64, 64, 8}},
         0,
         2.0,
         2},
        {"a huge ratio", {{32, 32, 32}, {256, 256, 32}}, 0, 1e300, 1},
        {"not a number", sizes, 1, std::nan(""), 1},
        {"shown out of range", sizes, 4, 2.0, -1},
        {"none shown", sizes, -1, 2.0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chooseIconImageForScreen(c.candidates, c.shown, c.ratio), c.chosen) << c.what;
    }
}

// Each depth with its AND mask: the corner is white, the rest its colour.
TEST(IconFileImage, DrawsEveryDepthOnWhiteThroughItsMask) {
    struct Case {
        int bits;
        std::uint32_t stored; // palette index for the indexed depths
        std::uint32_t shown;
    };
    // The 32-bit case stores alpha 0 yet expects opaque colour at (4,0). In this image the mask
    // decides transparency, not the zero alpha.
    const Case cases[] = {
        {1, 0, 0xFF000000u},         {4, 9, 0xFFFF0000u},           {8, 200, 0xFFC8C8C8u},
        {24, 0x123456, 0xFF123456u}, {32, 0x00ABCDEF, 0xFFABCDEFu},
    };
    ScratchFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        // Corner pixels store 0 and are masked, and the rest store c.stored.
        Image im{32, 32, c.bits,
                 dibImage(
                     32, 32, c.bits,
                     [&](int x, int y) { return cornerClear(x, y) ? 0u : c.stored; }, cornerClear)};
        // The loader takes a path, so each case overwrites a.ico in the scratch folder.
        dir.writeBytes("a.ico", icoFile({im}));
        const RgbaImage picture = loadIconFileImage(dir.path() + "a.ico");
        ASSERT_EQ(picture.width, 32);
        ASSERT_EQ(picture.height, 32);
        // (0,0) and (3,3) lie inside the masked corner, and (4,0) lies just outside it.
        EXPECT_EQ(picture.at(0, 0), kWhite);
        EXPECT_EQ(picture.at(3, 3), kWhite);
        EXPECT_EQ(picture.at(4, 0), c.shown);
        EXPECT_EQ(picture.at(31, 31), c.shown);
    }
}

TEST(IconFileImage, BlendsAlphaImagesAndPngImagesWithWhite) {
    // Column 0 is red at alpha 0, column 1 red at alpha 0x80, and later columns opaque blue.
    auto color = [](int x, int) -> std::uint32_t {
        return x == 0 ? 0x00FF0000u : x == 1 ? 0x80FF0000u : 0xFF0000FFu;
    };
    ScratchFolder dir;
    for (bool png : {false, true}) {
        SCOPED_TRACE(png);
        Image im{16, 16, 32,
                 png ? pngImage(16, 16, color)
                     : dibImage(16, 16, 32, color, [](int, int) { return false; })};
        dir.writeBytes("a.ico", icoFile({im}));
        const RgbaImage picture = loadIconFileImage(dir.path() + "a.ico");
        ASSERT_EQ(picture.width, 16); // shown at its own size
        EXPECT_EQ(picture.at(0, 5), kWhite);
        // Alpha 128 over white keeps red at 255, while green and blue become 255 - 128 = 127,
        // which is 0x7F.
        EXPECT_EQ(picture.at(1, 5), 0xFFFF7F7Fu);
        EXPECT_EQ(picture.at(2, 5), 0xFF0000FFu);
    }
}

TEST(IconFileImage, ShowsTheImageNearestTheStandardSize) {
    ScratchFolder dir;
    // Sizes 16, 48 and 32 twice, and the two 32-pixel images are 4- and 8-bit.
    dir.writeBytes("a.ico", icoFile({solidImage(16, 4, 9), solidImage(48, 4, 12),
                                     solidImage(32, 4, 10), solidImage(32, 8, 100)}));
    const RgbaImage picture = loadIconFileImage(dir.path() + "a.ico");
    EXPECT_EQ(picture.width, 32);
    EXPECT_EQ(picture.at(5, 5), 0xFF646464u); // the 8-bit one
}

// The shown size stays the standard one's; the pixels come from the image
// that fills it on the screen.
TEST(IconFilePicture, IsDrawnFromTheImageThatFillsItsSizeOnTheScreen) {
    struct Case {
        double ratio;
        int imageSize;
        std::uint32_t colour;
    };
    // A ratio of 0.75 counts as 1 and gives 32. A ratio of 3.0 asks for 96, but 64 is the largest.
    // The images are listed out of size order, so the choice goes by size.
    const Case cases[] = {
        {1.0, 32, 0xFF0A0A0Au}, {2.0, 64, 0xFF141414u},  {1.5, 48, 0xFF1E1E1Eu},
        {3.0, 64, 0xFF141414u}, {0.75, 32, 0xFF0A0A0Au},
    };
    ScratchFolder dir;
    dir.writeBytes("a.ico", icoFile({solidImage(16, 24, 0x282828), solidImage(64, 24, 0x141414),
                                     solidImage(32, 24, 0x0A0A0A), solidImage(48, 24, 0x1E1E1E)}));
    for (const Case& c : cases) {
        // Width and height stay the standard 32, while image holds the pixels of the chosen,
        // possibly larger, image.
        const DecodedPicture picture = loadIconFilePicture(dir.path() + "a.ico", c.ratio);
        EXPECT_EQ(picture.width, 32) << c.ratio;
        EXPECT_EQ(picture.height, 32) << c.ratio;
        ASSERT_EQ(picture.image.width, c.imageSize) << c.ratio;
        EXPECT_EQ(picture.image.height, c.imageSize) << c.ratio;
        EXPECT_EQ(picture.image.at(5, 5), c.colour) << c.ratio;
    }
    // A file with the standard size alone is drawn from it at any ratio.
    dir.writeBytes("b.ico", icoFile({solidImage(32, 24, 0x0A0A0A)}));
    const DecodedPicture only = loadIconFilePicture(dir.path() + "b.ico", 2.0);
    EXPECT_EQ(only.image.width, 32);
    EXPECT_EQ(only.width, 32);
}

// A damaged denser image leaves the icon as it is shown at ratio 1; with that
// one damaged too the icon fails as it does there.
TEST(IconFilePicture, FallsBackFromADamagedDenserImage) {
    const auto damaged = [](int size, std::uint32_t colour) {
        Image image = solidImage(size, 24, colour);
        // Keeping only 20 bytes of pixel data makes decoding that image fail.
        image.data.resize(20);
        return image;
    };
    ScratchFolder dir;
    dir.writeBytes("a.ico", icoFile({solidImage(32, 24, 0x0A0A0A), damaged(64, 0x141414)}));
    const DecodedPicture picture = loadIconFilePicture(dir.path() + "a.ico", 2.0);
    EXPECT_EQ(picture.image.width, 32);
    EXPECT_EQ(picture.width, 32);
    EXPECT_EQ(picture.image.at(5, 5), 0xFF0A0A0Au);

    dir.writeBytes("b.ico", icoFile({damaged(32, 0x0A0A0A), damaged(64, 0x141414)}));
    try {
        (void)loadIconFilePicture(dir.path() + "b.ico", 2.0);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), kind::InvalidGraphic);
    }
}

TEST(IconFileImage, RefusesDamagedFiles) {
    const Image good = solidImage(32, 4, 9);
    Bytes pastTheEnd = icoFile({good});
    set32(pastTheEnd, 18, 0x7FFFFFF0u); // image offset
    Bytes hugeSize = icoFile({good});
    set32(hugeSize, 14, 0xFFFFFFFFu); // image size
    Bytes noMask = icoFile({good});
    // A 32-row 1-bit mask takes 4 bytes a row, 128 in all, so this cuts exactly the mask.
    noMask.resize(noMask.size() - 128);
    Bytes absurdWidth = icoFile({good});
    // The single image's bitmap header starts at 22, after the 6-byte header and one 16-byte
    // entry. Its width lies 4 bytes in and its bit count 14.
    set32(absurdWidth, 22 + 4, 100000);
    Bytes badDepth = icoFile({good});
    set16(badDepth, 22 + 14, 7);
    Bytes noImages = icoFile({});
    Bytes absurdCount = icoFile({good});
    // The image count word at 4 claims 65535 sixteen-byte entries, and the first entry's offset
    // also points far past the end.
    set16(absurdCount, 4, 0xFFFF);
    set32(absurdCount, 18, 0x7FFFFFF0u);
    Bytes damagedPng = icoFile({{32, 32, 32, pngImage(32, 32, [](int, int) { return ~0u; })}});
    // Scrambles every byte after the PNG's first 40 and before the file's last 20. The image still
    // starts like a PNG but its content is corrupt.
    for (std::size_t i = 22 + 40; i < damagedPng.size() - 20; ++i) {
        damagedPng[i] ^= 0x5A;
    }
    Bytes truncatedPng = icoFile({{32, 32, 32, pngImage(32, 32, [](int x, int) { return x; })}});
    truncatedPng.resize(truncatedPng.size() - 30);

    const std::pair<const char*, Bytes> cases[] = {
        {"empty", {}},
        {"header only", {0, 0, 1, 0}},
        {"no images", noImages},
        {"offset past the end", pastTheEnd},
        {"size past the end", hugeSize},
        {"mask missing", noMask},
        {"absurd width", absurdWidth},
        {"unknown depth", badDepth},
        {"absurd count", absurdCount},
        {"damaged PNG", damagedPng},
        {"truncated PNG", truncatedPng},
        {"text", {'h', 'e', 'l', 'l', 'o', '!', '!'}},
    };
    ScratchFolder dir;
    // Every case must throw an Error of kind InvalidGraphic, and returning normally counts as a
    // failure.
    for (const auto& [what, bytes] : cases) {
        dir.writeBytes("bad.ico", bytes);
        try {
            loadIconFileImage(dir.path() + "bad.ico");
            ADD_FAILURE() << what << ": no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), kind::InvalidGraphic) << what;
        }
    }
    // A missing file throws as well, of any kind.
    EXPECT_THROW(loadIconFileImage(dir.path() + "missing.ico"), Error);
}

// An 8-bit image whose column x has palette index 7x, up to 217, with the corner masked.
Image cornerIconLike() {
    return {32, 32, 8,
            dibImage(
                32, 32, 8, [](int x, int) { return x * 7u; }, cornerClear)};
}

// Twelve groups of one 32-pixel 4-bit solid image each, with group i in palette index i, so a
// drawn colour tells which group icon(i) read.
std::vector<std::vector<Image>> twelveIcons() {
    std::vector<std::vector<Image>> groups;
    for (int i = 0; i < 12; ++i) {
        groups.push_back({solidImage(32, 4, static_cast<std::uint32_t>(i))});
    }
    return groups;
}

TEST(IconSource, CountsTheIconGroupsOfProgramsAndLibraries) {
    for (bool plus : {false, true}) {
        SCOPED_TRACE(plus ? "PE32+" : "PE32");
        IconSource source = IconSource::fromBytes(peFile(twelveIcons(), plus));
        ASSERT_EQ(source.count(), 12);
        for (int i = 0; i < 12; ++i) {
            const IconImage icon = source.icon(i);
            EXPECT_EQ(icon.width, 32);
            EXPECT_EQ(drawIconOnWhite(icon).at(7, 7),
                      0xFF000000u | testPaletteColor(i)); // icon i is palette colour i
        }
        // Indexes run from 0 to count minus 1, and 12 throws.
        EXPECT_THROW(source.icon(12), Error);
        EXPECT_EQ(IconSource::fromBytes(peFile({}, plus)).count(), 0);
    }
    // A bare MZ and plain text give 0 groups, while an icon file counts as one icon.
    EXPECT_EQ(IconSource::fromBytes(Bytes{'M', 'Z'}).count(), 0);
    EXPECT_EQ(IconSource::fromBytes(icoFile({solidImage(16, 4, 1)})).count(), 1);
    EXPECT_EQ(IconSource::fromBytes(Bytes(100, 'x')).count(), 0);
}

TEST(IconSource, AnAddressInOverlappingSectionsBelongsToTheFirstListed) {
    // A second section header before the resource section's: where the two
    // overlap, the one listed first decides where the bytes lie.
    struct Case {
        const char* name;
        std::uint32_t address;
        std::uint32_t rawSize; // 0: the range is all zero-filled tail
        int count;
    };
    // At kPeRsrcRva - 0x1000 the new 0x1000-byte section ends exactly where the resource section
    // begins, so the icon stays. At kPeRsrcRva - 0x800 the resource section's first 0x800 bytes
    // fall to the zero-filled section and no group is found.
    const Case cases[] = {
        {"apart", kPeRsrcRva + 0x100000, 0x200, 1},
        {"over it, with no bytes in the file", kPeRsrcRva, 0, 0},
        {"over its start only, with no bytes", kPeRsrcRva - 0x800, 0, 0},
        {"ending where it begins", kPeRsrcRva - 0x1000, 0, 1},
    };
    for (const Case& c : cases) {
        Bytes file = peFile({{solidImage(32, 4, 3)}});
        // Section headers follow the file header at 0x44 (20 bytes) and the 224-byte PE32 optional
        // header, and 0x44 + 2 holds the section count.
        const std::size_t table = 0x44 + 20 + 224;
        set16(file, 0x44 + 2, 2);
        // The original header moves to the second slot and the first is cleared, so the new
        // section is listed first.
        std::copy(file.begin() + table, file.begin() + table + 40, file.begin() + table + 40);
        std::fill(file.begin() + table, file.begin() + table + 40, 0);
        // The new section spans 0x1000 bytes of addresses from c.address, with c.rawSize bytes in
        // the file at offset 0.
        set32(file, table + 8, 0x1000);
        set32(file, table + 12, c.address);
        set32(file, table + 16, c.rawSize);
        set32(file, table + 20, 0);
        EXPECT_EQ(IconSource::fromBytes(file).count(), c.count) << c.name;
    }
}

TEST(IconSource, TakesTheImageOfTheLargeIconSize) {
    IconSource several = IconSource::fromBytes(
        peFile({{solidImage(16, 4, 9), solidImage(32, 4, 10), solidImage(32, 32, 0xFF102030u),
                 solidImage(32, 8, 77), solidImage(48, 32, 0xFF405060u)}}));
    // Among the 32-pixel images the 32-bit one beats the 4- and 8-bit ones.
    EXPECT_EQ(drawIconOnWhite(several.icon(0)).at(0, 0), 0xFF102030u);

    // Only a 16 and a 256 (directory width 0): the 16 is nearer and is doubled.
    IconSource scaled =
        IconSource::fromBytes(peFile({{solidImage(256, 4, 12),
                                       {16, 16, 4,
                                        dibImage(
                                            16, 16, 4, [](int x, int) { return x < 8 ? 9u : 10u; },
                                            [](int, int) { return false; })}}}));
    const IconImage icon = scaled.icon(0);
    ASSERT_EQ(icon.width, 32);
    // The exact colours at 15 and 16 show each source column becoming two whole columns: source 7
    // goes to 14 and 15, and source 8 to 16 and 17.
    EXPECT_EQ(drawIconOnWhite(icon).at(15, 0), 0xFFFF0000u);
    EXPECT_EQ(drawIconOnWhite(icon).at(16, 0), 0xFF00FF00u);

    // A 256 image alone is taken and scaled down.
    IconSource big = IconSource::fromBytes(peFile({{solidImage(256, 4, 12)}}));
    // Pixel (31,31) of the 32-pixel result must still carry the 256 image's colour.
    EXPECT_EQ(drawIconOnWhite(big.icon(0)).at(31, 31), 0xFF0000FFu);
}

TEST(IconSource, GivesTheIconsOfSixteenBitPrograms) {
    ScratchFolder dir;
    // NE resource offsets count in units of 1 << shift, which is 16 bytes for 4 and 512 for 9.
    for (unsigned shift : {4u, 9u}) {
        SCOPED_TRACE(shift);
        // fromFile reads the program back from disk, unlike the fromBytes calls elsewhere.
        dir.writeBytes("old.exe", neFile(twelveIcons(), shift));
        IconSource source = IconSource::fromFile(dir.path() + "old.exe");
        ASSERT_EQ(source.count(), 12);
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(drawIconOnWhite(source.icon(i)).at(7, 7), 0xFF000000u | testPaletteColor(i));
        }
    }
    // A group of several sizes gives the image of the large-icon size.
    IconSource several = IconSource::fromBytes(
        neFile({{solidImage(16, 4, 9), solidImage(32, 4, 10), solidImage(48, 4, 12)}}));
    EXPECT_EQ(drawIconOnWhite(several.icon(0)).at(0, 0), 0xFF000000u | testPaletteColor(10));
    EXPECT_EQ(IconSource::fromBytes(neFile({})).count(), 0);
}

// Resource tables past the end, absurd counts and shifts: a count of 0 or an
// error for the damaged icon, never a crash or a long walk.
TEST(IconSource, SurvivesDamagedSixteenBitPrograms) {
    const Bytes good = neFile(twelveIcons());
    constexpr std::size_t ne = 0x40;
    // The NE header lies at 0x40 in these files, and its word at 0x24 gives the resource table's
    // offset from it.
    const std::size_t table = ne + get16(good, ne + 0x24);
    // Counts the groups and how many of them decode, and checks that each failure is
    // InvalidGraphic.
    const auto tryAll = [](const Bytes& bytes) {
        IconSource source = IconSource::fromBytes(bytes);
        int decoded = 0;
        for (int i = 0; i < source.count(); ++i) {
            try {
                source.icon(i);
                ++decoded;
            } catch (const Error& e) {
                EXPECT_EQ(e.kind(), kind::InvalidGraphic);
            }
        }
        return std::pair{source.count(), decoded};
    };
    ASSERT_EQ(tryAll(good), std::pair(12, 12));
    // Every fifth prefix: the count may only shrink, and never more icons decode than are counted.
    for (std::size_t cut = 0; cut < good.size(); cut += 5) {
        const auto [count, decoded] = tryAll(Bytes(good.begin(), good.begin() + cut));
        EXPECT_LE(decoded, count);
        EXPECT_LE(count, 12);
    }
    struct Case {
        const char* what;
        std::size_t at;
        std::uint32_t value;
        std::pair<int, int> outcome;
    };
    // The table opens with the 2-byte shift. Each type block has an 8-byte header with its count
    // at 2, followed by 12-byte entries, the first at 8. So the group block follows the 12 icon
    // entries.
    const std::size_t icons = table + 2;            // the RT_ICON type block
    const std::size_t groups = icons + 8 + 12 * 12; // the RT_GROUP_ICON type block
    // An image count of 65535 loses every group, while a huge group count or an overwritten end
    // mark still leaves all 12. A group past the end drops one group. An image past the end keeps
    // 12 groups, but one fails to decode.
    const Case cases[] = {
        {"table past the end", ne + 0x24, 0xFFF0, {0, 0}},
        {"header past the end", 0x3C, 0x7FFFFFF0u, {0, 0}},
        {"absurd shift", table, 40, {0, 0}},
        {"shift too large for the file", table, 20, {0, 0}},
        {"absurd image count", icons + 2, 0xFFFF, {0, 0}},
        {"absurd group count", groups + 2, 0xFFFF, {12, 12}},
        {"group past the end", groups + 8, 0xFFFF, {11, 11}},
        {"image past the end", icons + 8, 0xFFFF, {12, 11}},
        {"missing terminator", groups + 8 + 12 * 12, 0x800E, {12, 12}},
    };
    for (const Case& c : cases) {
        Bytes bad = good;
        // 0x3C holds the 32-bit offset of the NE header, and every other patched field is 16-bit.
        if (c.at == 0x3C) {
            set32(bad, c.at, c.value);
        } else {
            set16(bad, c.at, c.value);
        }
        EXPECT_EQ(tryAll(bad), c.outcome) << c.what;
    }
}

// Damaged programs: a count of 0 or an error for the damaged icon, never a
// crash, an endless walk or a huge allocation.
TEST(IconSource, SurvivesDamagedPrograms) {
    PeLayout layout;
    const Bytes good = peFile(twelveIcons(), false, &layout);

    auto tryAll = [](const Bytes& bytes) {
        IconSource source = IconSource::fromBytes(bytes);
        int decoded = 0;
        for (int i = 0; i < source.count(); ++i) {
            try {
                source.icon(i);
                ++decoded;
            } catch (const Error& e) {
                EXPECT_EQ(e.kind(), kind::InvalidGraphic);
            }
        }
        return std::pair{source.count(), decoded};
    };

    // Every seventh prefix: the count stays bounded and never more icons decode than are counted.
    for (std::size_t cut = 0; cut < good.size(); cut += 7) {
        const auto [count, decoded] = tryAll(Bytes(good.begin(), good.begin() + cut));
        EXPECT_LE(count, 12);
        EXPECT_LE(decoded, count);
    }

    Bytes selfRoot = good; // the group type points back at the root
    // The root header is 16 bytes and its entries 8, so +28 is the second root entry's offset. The
    // high bit marks a subdirectory, and offset 0 is the root itself.
    set32(selfRoot, layout.rsrcOffset + 28, 0x80000000u);
    EXPECT_EQ(tryAll(selfRoot).second, 0);

    Bytes selfLoop = good; // a group's language level points at its own name level
    // The group-type directory's first entry is given that directory's own offset from the section
    // start, and only a bounded count is required.
    set32(selfLoop, layout.groupTypeDir + 20,
          0x80000000u | (layout.groupTypeDir - layout.rsrcOffset));
    EXPECT_LE(tryAll(selfLoop).first, 12);

    Bytes hugeCount = good;
    // The named and id entry counts at 14 and 12 both become 65535.
    set16(hugeCount, layout.groupTypeDir + 14, 0xFFFF);
    set16(hugeCount, layout.groupTypeDir + 12, 0xFFFF);
    EXPECT_LE(tryAll(hugeCount).first, 100); // bounded by the section's bytes

    Bytes pastEnd = good; // group 0's data lies past the end
    // A data entry holds the data's address first and its size at +4.
    set32(pastEnd, layout.groupDataEntries[0], 0x7FFFFFF0u);
    EXPECT_EQ(tryAll(pastEnd), std::pair(11, 11));

    Bytes hugeSize = good;
    set32(hugeSize, layout.groupDataEntries[0] + 4, 0xFFFFFFF0u);
    EXPECT_EQ(tryAll(hugeSize), std::pair(11, 11));

    Bytes sections = good; // a section count far beyond the file
    set16(sections, 0x44 + 2, 0xFFFF);
    // A section count of 65535 leaves no resource section to read.
    EXPECT_EQ(tryAll(sections).first, 0);

    Bytes peOffset = good;
    set32(peOffset, 0x3C, 0xFFFFFFF0u);
    EXPECT_EQ(tryAll(peOffset).first, 0);

    Bytes badGroup = good; // a group whose header is not an icon group's
    // Turns group 1's data address into a file offset inside the resource section.
    const std::size_t groupData =
        get32(good, layout.groupDataEntries[1]) - layout.rsrcRva + layout.rsrcOffset;
    // The group header's type word at 2 becomes 2, and only that group drops out of the count.
    set16(badGroup, groupData + 2, 2);
    EXPECT_EQ(tryAll(badGroup), std::pair(11, 11));

    Bytes missingImage = good; // a group naming an icon id that is not there
    // After the 6-byte header, each 14-byte entry holds its 2-byte icon id at 12. Id 999 names no
    // icon, so the group stays counted but fails to decode.
    set16(missingImage, groupData + 6 + 12, 999);
    EXPECT_EQ(tryAll(missingImage), std::pair(12, 11));

    Bytes groupCount = good; // a group counting more entries than it holds
    // The entry count at 4 claims 65535, and the group still decodes.
    set16(groupCount, groupData + 4, 0xFFFF);
    EXPECT_EQ(tryAll(groupCount), std::pair(12, 12));

    const Bytes damagedPng =
        peFile({{{32, 32, 32, Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0}}}});
    EXPECT_EQ(tryAll(damagedPng), std::pair(1, 0));
}

// Seeded random damage to a program (DIB and PNG images) and an icon file:
// every outcome is a count, a picture or an error.
TEST(IconSource, RandomlyDamagedFilesGiveAPictureOrAnError) {
    const Image png{32, 32, 32, pngImage(32, 32, [](int x, int y) { return 0x80000000u | x * y; })};
    const Bytes program = peFile({{solidImage(16, 4, 3), cornerIconLike()}, {png}}, true);
    const Bytes icon = icoFile({solidImage(16, 8, 3), png, cornerIconLike()});
    // A fixed seed repeats the same damage each run, so a failure can be reproduced.
    std::mt19937 random(20261211);
    for (const Bytes* original : {&program, &icon}) {
        for (int round = 0; round < 400; ++round) {
            Bytes damaged = *original;
            const int changes = 1 + static_cast<int>(random() % 8);
            for (int c = 0; c < changes; ++c) {
                // Every other round hits the headers and directories only.
                const std::size_t span =
                    round % 2 ? std::min<std::size_t>(damaged.size(), 1200) : damaged.size();
                damaged[random() % span] = static_cast<std::uint8_t>(random());
            }
            if (round % 5 == 0) {
                // Every fifth round also truncates to a random shorter length, possibly zero. Each
                // round starts again from the undamaged bytes.
                damaged.resize(random() % damaged.size());
            }
            IconSource source = IconSource::fromBytes(damaged);
            ASSERT_LE(source.count(), 1000);
            for (int i = 0; i < source.count(); ++i) {
                try {
                    const IconImage image = source.icon(i);
                    // Each icon that decodes comes out at the 32-pixel size.
                    EXPECT_EQ(image.width, 32);
                } catch (const Error& e) {
                    EXPECT_EQ(e.kind(), kind::InvalidGraphic);
                }
            }
        }
    }
}

} // namespace
} // namespace harpoly
