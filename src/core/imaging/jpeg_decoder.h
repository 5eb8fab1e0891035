#pragma once

#include "core/batch/jpeg_size_reader.h"
#include "core/imaging/decoded_picture.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace harpoly {

// The largest decoded size we ever allocate, in pixels (after scaling).
inline constexpr long long kMaxDecodedPixels = 100'000'000;

// The libjpeg scale denominator (1, 2, 4 or 8) giving the smallest output that
// is still at least `needWidth` x `needHeight` when the picture is drawn by the
// fit rule into that box. A box of 0 x 0 asks for the full size (denominator 1).
int jpegScaleDenominator(int width, int height, int needWidth, int needHeight);

// The work a JPEG's bytes may ask for, in 8 x 8 blocks: every picture gets
// kBaseJpegBlocks, and each byte of the file kJpegBlocksPerByte more. A
// Huffman-coded picture needs at least two bits a block; a picture declaring
// far more blocks than its data can hold (an arithmetic-coded one of a few
// hundred bytes declaring gigapixels) is refused before it is decoded. The
// scans of a progressive file together may pass over kJpegScanPasses times
// that many.
inline constexpr std::uint64_t kBaseJpegBlocks = 1u << 20;
inline constexpr std::uint64_t kJpegBlocksPerByte = 64;
inline constexpr std::uint64_t kJpegScanPasses = 16;

// The width and height in a JPEG's frame header, found by walking its markers
// in memory; nothing when no frame header comes before the picture data.
std::optional<PixelSize> jpegDeclaredSize(std::span<const std::uint8_t> data);

// Decodes a JPEG file or buffer at the scale chosen above (pass 0, 0 for the
// full size). Greyscale, colour, CMYK/YCCK (Adobe inverted included) and
// progressive files are accepted. Throws Error(kind::JPEG) for data that
// libjpeg refuses, that is cut short or that declares more blocks than its
// bytes can hold (see above), Error(kind::FOpen) when the file
// cannot be read, and Error(kind::InvalidGraphic) when even the smallest scale
// would exceed kMaxDecodedPixels.
DecodedPicture decodeJpegFile(const std::string& path, int needWidth = 0, int needHeight = 0);
DecodedPicture decodeJpegMemory(const unsigned char* data, std::size_t size, int needWidth = 0,
                                int needHeight = 0);
// The same for `target`: its box chooses the scale, and it may ask for the
// drawn size exactly and stop the decode.
DecodedPicture decodeJpegFile(const std::string& path, const DecodeTarget& target);
DecodedPicture decodeJpegMemory(const unsigned char* data, std::size_t size,
                                const DecodeTarget& target);

} // namespace harpoly
