// Colour profiles: the input taken as an RGB, a grey and a CMYK profile for
// a small picture, and as a JPEG whose APP2 pieces are joined into one.
#include "core/imaging/colour_profile.h"
#include "core/imaging/jpeg_segments.h"

#include <cstddef>
#include <cstdint>

namespace {

void convertWith(std::span<const std::uint8_t> profile) {
    harpoly::RgbaImage image(4, 3, 0xFF4080C0u);
    image.at(1, 1) = 0x00000000u;
    image.at(2, 2) = 0xFFFFFFFFu;
    harpoly::convertRgbToSrgb(image, profile);
    harpoly::convertGreyToSrgb(image, profile);
    harpoly::RgbaImage inks = image;
    harpoly::convertCmykToSrgb(inks, profile, false);
    harpoly::convertCmykToSrgb(image, profile, true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    convertWith(bytes);
    const std::vector<std::uint8_t> joined =
        harpoly::joinIccChunks(harpoly::readJpegHeaderSegments(bytes).iccChunks);
    if (!joined.empty()) {
        convertWith(joined);
    }
    return 0;
}
