// The EXIF block of a photo: read alone, and found among a JPEG's header
// segments; its orientation applied to a small picture.
#include "core/imaging/exif_reader.h"
#include "core/imaging/jpeg_segments.h"
#include "core/imaging/orientation.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const harpoly::ExifInfo alone = harpoly::readExif(bytes);
    const harpoly::ExifInfo inJpeg = harpoly::readExif(harpoly::readJpegHeaderSegments(bytes).exif);
    unsigned sum = 0;
    for (const harpoly::ExifInfo& info : {alone, inJpeg}) {
        for (const std::uint8_t byte : info.thumbnail) {
            sum += byte; // every byte of the thumbnail lies within the input
        }
        const harpoly::RgbaImage turned =
            harpoly::turnUpright(harpoly::RgbaImage(3, 2, sum), info.orientation);
        if (turned.pixels.size() != 6) {
            __builtin_trap();
        }
    }
    return 0;
}
