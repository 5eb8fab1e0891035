#pragma once

#include "core/imaging/image.h"

#include <cstdint>
#include <vector>

namespace harpoly {

// Shrinks a picture that arrives row by row, top to bottom, to a smaller size
// by area averaging: each pixel of the result is the mean of the part of the
// picture it covers, its edge pixels weighted by how much of them it covers,
// as a picture is reduced without aliasing. Channels are averaged apart
// (pixels 0xAARRGGBB, not premultiplied). Only the result and one row of
// sums are held, never the whole picture at its first size.
class RowShrinker {
public:
    // From width x height to toWidth x toHeight, each at least 1 and no
    // larger than the picture. With `opaque` the rows' alpha bytes are not
    // looked at and every pixel of the result is opaque (a decoded JPEG's
    // rows), which spares a quarter of the work.
    RowShrinker(int width, int height, int toWidth, int toHeight, bool opaque = false);

    // The next row of `width` pixels. Rows past the picture's height are
    // ignored.
    void addRow(const std::uint32_t* row);
    // The result once every row is in (rows not given count as black).
    RgbaImage take();

private:
    void shrinkAcross(const std::uint32_t* row);
    void addDown(std::uint32_t weight);
    void emitRow();

    int width_, height_;
    bool opaque_;
    std::size_t channels_; // summed per pixel: red, green, blue (and alpha)
    RgbaImage out_;
    int nextRow_ = 0; // of the picture
    int outRow_ = 0;  // of the result, being summed
    // For each pixel of a result row: the first picture pixel of its
    // weights, which are taps_ entries of weights_ from j * taps_.
    std::vector<int> first_;
    int taps_ = 1;
    std::vector<std::uint32_t> weights_;
    std::vector<std::uint32_t> across_; // the row shrunk across, channels_ sums a pixel
    std::vector<std::uint64_t> sums_;   // the result row being summed, channels_ a pixel
};

} // namespace harpoly
