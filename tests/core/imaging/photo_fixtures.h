#pragma once

// Photos as cameras and phones write them, made by the tests: pixels whose
// corners differ, an EXIF block with an orientation and a thumbnail, colour
// profiles made with lcms2 and carried in APP2 segments.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace harpoly::photo_testing {

using Bytes = std::vector<std::uint8_t>;

// A JPEG of width x height (quality 95, no chroma subsampling) whose pixel
// (x, y) is pixel(x, y), 0xRRGGBB.
Bytes encodeJpeg(int width, int height, std::uint32_t (*pixel)(int x, int y));

// The four quarters of a picture in four colours, so that each corner tells
// where it came from.
inline constexpr std::uint32_t kTopLeft = 0xFF0000;
inline constexpr std::uint32_t kTopRight = 0x00FF00;
inline constexpr std::uint32_t kBottomLeft = 0x0000FF;
inline constexpr std::uint32_t kBottomRight = 0xFFFFFF;
Bytes quartersJpeg(int width, int height);

// An EXIF block (TIFF header on, as an APP1 segment carries it after
// "Exif\0\0") with the orientation in its first directory (none when 0) and,
// when `thumbnail` is not empty, a second directory pointing at it.
Bytes exifBlock(int orientation, const Bytes& thumbnail = {}, bool bigEndian = false);

// `jpeg` with segments (marker, payload) inserted after its start-of-image
// marker, in the order given.
struct Segment {
    std::uint8_t marker;
    Bytes payload;
};
Bytes withSegments(const Bytes& jpeg, const std::vector<Segment>& segments);
// The APP1 segment of an EXIF block; the APP2 segments of a colour profile,
// cut into pieces of at most `pieceSize` bytes.
Segment exifSegment(const Bytes& block);
std::vector<Segment> iccSegments(const Bytes& profile, std::size_t pieceSize = 60000);

// Colour profiles made with lcms2.
Bytes displayP3Profile();
// Wide primaries as cameras' "Adobe RGB" option has them, a plain gamma 2.2 curve.
Bytes wideGamutProfile();
Bytes srgbProfile();
Bytes greyProfile(double gamma = 2.2);
// The XYZ of a matrix profile's red, green and blue colorants, in that order.
std::vector<double> colorantsOf(const Bytes& profile);
// A CMYK profile whose inks map to Lab through a small table.
Bytes cmykProfile();

// The sRGB colour (0xRRGGBB) lcms2 computes for `rgb` in the colour space of
// `profile` (perceptual intent); for a CMYK profile `rgb` holds the inks
// c << 24 | m << 16 | y << 8 | k, 255 full ink; for a grey one its low byte
// is the level.
std::uint32_t lcmsSrgbOf(const Bytes& profile, std::uint32_t colour);
std::vector<std::uint32_t> lcmsSrgbOf(const Bytes& profile,
                                      const std::vector<std::uint32_t>& colours);

// Channel distance: the largest difference of red, green and blue.
int channelDistance(std::uint32_t a, std::uint32_t b);

} // namespace harpoly::photo_testing
