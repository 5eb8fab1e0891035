// The EXIF block and the header segments of photos: orientation, thumbnail,
// colour profile pieces, and blocks that lie about them.
#include "core/imaging/exif_reader.h"
#include "core/imaging/jpeg_segments.h"
#include "imaging/photo_fixtures.h"

#include <functional>
#include <gtest/gtest.h>

namespace harpoly {
namespace {

using namespace photo_testing;

// Thumbnail bytes. Cases that expect a thumbnail compare readExif's result with them byte for
// byte.
const Bytes kThumbnail = {0xFF, 0xD8, 0xFF, 0xD9};

// Little-endian layout of exifBlock(orientation, thumbnail): header (8),
// first directory at 8 (count, one entry of 12, next offset at 22), second
// directory at 26 (count, two entries, next offset), thumbnail at 56.
constexpr std::size_t kOrientationValue = 8 + 2 + 8;
// The orientation entry starts at 10, after the 8-byte header and the 2-byte count. Its type sits
// 2 bytes in (12) and its value 8 bytes in (18).
constexpr std::size_t kOrientationType = 8 + 2 + 2;
// The first directory's next offset lies at 10 plus one 12-byte entry.
constexpr std::size_t kSecondOffset = 22;
// The second directory's entries start at 28, so its first entry's value is at 36 and its second
// entry's value at 48.
constexpr std::size_t kThumbnailOffsetValue = 26 + 2 + 8;
constexpr std::size_t kThumbnailLengthValue = 26 + 2 + 12 + 8;

// Writes v little-endian, so 0x7FFFFFF0 becomes F0 FF FF 7F. It only suits blocks built without
// the big-endian flag, and at+3 must lie inside b.
void set32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

// An orientation outside 1 to 8, of the wrong type or unreachable reads as 1. Damage after the
// first directory costs only the thumbnail.
TEST(ExifReader, ReadsTheOrientationAndTheThumbnailAndIgnoresWhatLies) {
    struct Case {
        const char* what;
        std::function<Bytes()> block;
        int orientation;
        bool thumbnail;
    };
    const Case cases[] = {
        {"little-endian", [] { return exifBlock(6, kThumbnail); }, 6, true},
        {"big-endian", [] { return exifBlock(3, kThumbnail, true); }, 3, true},
        {"orientation 8", [] { return exifBlock(8); }, 8, false},
        {"no orientation", [] { return exifBlock(0, kThumbnail); }, 1, true},
        {"orientation 0",
         [] {
             // This block is built with 6 and then zeroed, so the entry is present with value 0,
             // unlike the case built with 0.
             Bytes b = exifBlock(6);
             b[kOrientationValue] = 0;
             return b;
         },
         1, false},
        {"orientation 9", [] { return exifBlock(9); }, 1, false},
        {"orientation 65535", [] { return exifBlock(65535); }, 1, false},
        {"orientation as text",
         [] {
             Bytes b = exifBlock(6);
             b[kOrientationType] = 2; // ASCII
             return b;
         },
         1, false},
        {"first directory past the end",
         [] {
             Bytes b = exifBlock(6, kThumbnail);
             // The offset sits near the 32-bit limit, so offset plus any size overflows and must
             // still count as past the end.
             set32(b, 4, 0xFFFFFFF0u);
             return b;
         },
         1, false},
        {"entry count past the end",
         [] {
             Bytes b = exifBlock(6);
             // The count claims 65535 twelve-byte entries, so not even the real first entry is
             // read.
             b[8] = 0xFF;
             b[9] = 0xFF;
             return b;
         },
         1, false},
        {"second directory is the first (a loop)",
         [] {
             Bytes b = exifBlock(6, kThumbnail);
             // This points back at the first directory. The orientation read there stays and no
             // thumbnail is taken, and the loop must end for the test to finish.
             set32(b, kSecondOffset, 8);
             return b;
         },
         6, false},
        {"second directory past the end",
         [] {
             Bytes b = exifBlock(6, kThumbnail);
             set32(b, kSecondOffset, 0x7FFFFFFFu);
             return b;
         },
         6, false},
        {"thumbnail past the end",
         [] {
             Bytes b = exifBlock(6, kThumbnail);
             // Four thumbnail bytes starting 2 before the end are refused whole, not cut to 2.
             set32(b, kThumbnailOffsetValue, static_cast<std::uint32_t>(b.size()) - 2);
             return b;
         },
         6, false},
        {"thumbnail longer than the block",
         [] {
             Bytes b = exifBlock(6, kThumbnail);
             // Offset plus 0xFFFFFFFF overflows 32 bits, and the thumbnail is still refused.
             set32(b, kThumbnailLengthValue, 0xFFFFFFFFu);
             return b;
         },
         6, false},
        {"no byte-order mark", [] { return Bytes{'X', 'X', 42, 0, 8, 0, 0, 0, 0, 0}; }, 1, false},
        {"cut short",
         [] {
             Bytes b = exifBlock(6);
             // At 20 bytes the entry at 10 to 21 loses its last 2, so no orientation is read.
             b.resize(20);
             return b;
         },
         1, false},
        {"empty", [] { return Bytes{}; }, 1, false},
    };
    for (const Case& c : cases) {
        const Bytes block = c.block();
        const ExifInfo info = readExif(block);
        EXPECT_EQ(info.orientation, c.orientation) << c.what;
        EXPECT_EQ(!info.thumbnail.empty(), c.thumbnail) << c.what;
        // Contents are compared only when a thumbnail was both expected and found, so a missing
        // one fails just once.
        if (c.thumbnail && !info.thumbnail.empty()) {
            EXPECT_EQ(Bytes(info.thumbnail.begin(), info.thumbnail.end()), kThumbnail) << c.what;
        }
    }
    // A change of layout in exifBlock fails here instead of sending the pokes to other bytes.
    EXPECT_EQ(exifBlock(6)[kOrientationValue], 6); // the layout the cases above poke at
}

TEST(JpegSegments, FindsTheExifBlockTheProfilePiecesAndTheFrameSize) {
    const Bytes jpeg = quartersJpeg(40, 24);
    const Bytes block = exifBlock(5);
    std::vector<Segment> segments = iccSegments(Bytes(10, 7), 4); // three pieces
    // The two inserts at the front give XMP, EXIF, then profile pieces, so the reader must pass
    // over an APP1 that is not EXIF.
    segments.insert(segments.begin(), exifSegment(block));
    // An XMP block is an APP1 segment too, and fill bytes may precede a marker.
    segments.insert(segments.begin(), Segment{0xE1, {'h', 't', 't', 'p', 0}});
    Bytes bytes = withSegments(jpeg, segments);
    // Fill bytes go right after the two-byte start marker.
    bytes.insert(bytes.begin() + 2, {0xFF, 0xFF});
    const JpegHeaderSegments found = readJpegHeaderSegments(bytes);
    EXPECT_EQ(found.width, 40);
    EXPECT_EQ(found.height, 24);
    EXPECT_FALSE(found.cmyk);
    EXPECT_EQ(Bytes(found.exif.begin(), found.exif.end()), block);
    ASSERT_EQ(found.iccChunks.size(), 3u);
    EXPECT_EQ(joinIccChunks(found.iccChunks), Bytes(10, 7));

    // Broken off where the bytes stop making sense, keeping what came before.
    struct Broken {
        const char* what;
        std::function<Bytes()> bytes;
    };
    const Broken broken[] = {
        {"cut in the profile pieces", [&] { return Bytes(bytes.begin(), bytes.begin() + 60); }},
        {"length below 2",
         [&] {
             Bytes b = withSegments(jpeg, {exifSegment(block)});
             // A length of 1 cannot be, because a segment length counts its own two bytes.
             const Bytes bad = {0xFF, 0xE3, 0x00, 0x01};
             // The start marker takes 2 bytes, the EXIF marker and length 4, then 6 more and the
             // block itself, so the bad segment directly follows the EXIF segment.
             b.insert(b.begin() + 2 + 4 + 6 + static_cast<std::ptrdiff_t>(block.size()),
                      bad.begin(), bad.end());
             return b;
         }},
        {"junk after a segment",
         [&] {
             Bytes b = withSegments(jpeg, {exifSegment(block)});
             // A zero byte where the next marker's 0xFF should be.
             b.insert(b.begin() + 2 + 4 + 6 + static_cast<std::ptrdiff_t>(block.size()), 0x00);
             return b;
         }},
    };
    for (const Broken& c : broken) {
        const Bytes b = c.bytes();
        const JpegHeaderSegments part = readJpegHeaderSegments(b);
        EXPECT_EQ(part.width, 0) << c.what;
        EXPECT_FALSE(part.exif.empty()) << c.what;
    }
    // Bytes that don't start like a JPEG give no EXIF block.
    EXPECT_TRUE(readJpegHeaderSegments(Bytes{0x89, 'P', 'N', 'G'}).exif.empty());
}

TEST(JpegSegments, JoinsProfilePiecesByTheirNumbersOrNotAtAll) {
    // Each piece holds its number, the total count, then two data bytes of fill.
    const auto piece = [](int number, int count, std::uint8_t fill) {
        return Bytes{static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(count), fill,
                     fill};
    };
    struct Case {
        const char* what;
        std::vector<Bytes> pieces;
        Bytes joined;
    };
    // Pieces are ordered by number. A gap, a repeat, disagreeing counts, number 0 or a piece
    // without data empties the whole join.
    const Case cases[] = {
        {"in order", {piece(1, 2, 1), piece(2, 2, 2)}, {1, 1, 2, 2}},
        {"out of order", {piece(2, 2, 2), piece(1, 2, 1)}, {1, 1, 2, 2}},
        {"one missing", {piece(1, 3, 1), piece(3, 3, 3)}, {}},
        {"one twice", {piece(1, 2, 1), piece(1, 2, 1)}, {}},
        {"counts disagree", {piece(1, 2, 1), piece(2, 3, 2)}, {}},
        {"number 0", {piece(0, 1, 1)}, {}},
        {"no data", {Bytes{1, 1}}, {}},
        {"none", {}, {}},
    };
    for (const Case& c : cases) {
        // The spans view c.pieces, which outlives the call.
        std::vector<std::span<const std::uint8_t>> spans(c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(joinIccChunks(spans), c.joined) << c.what;
    }
}

} // namespace
} // namespace harpoly
