#include "core/imaging/row_shrinker.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>

namespace harpoly {

// Positions are counted in a common unit: picture pixel i spans
// [i * toSize, (i + 1) * toSize) and result pixel j spans
// [j * size, (j + 1) * size), so every overlap is a whole number and each
// result pixel's weights add up to `size` exactly.

RowShrinker::RowShrinker(int width, int height, int toWidth, int toHeight, bool opaque)
    : width_(width), height_(height), opaque_(opaque), channels_(opaque ? 3 : 4),
      out_(toWidth, toHeight, 0xFF000000u), across_(static_cast<std::size_t>(toWidth) * channels_),
      sums_(static_cast<std::size_t>(toWidth) * channels_) {
    const auto w = static_cast<std::int64_t>(width);
    const auto tw = static_cast<std::int64_t>(toWidth);
    // The picture pixels each result pixel covers, and the most of them.
    std::vector<std::int64_t> firstPixels;
    firstPixels.reserve(static_cast<std::size_t>(toWidth));
    for (std::int64_t j = 0; j < tw; ++j) {
        const std::int64_t lo = j * w;
        const std::int64_t firstPixel = lo / tw;
        const std::int64_t lastPixel = (lo + w - 1) / tw;
        firstPixels.push_back(firstPixel);
        taps_ = std::max(taps_, static_cast<int>(lastPixel - firstPixel + 1));
    }
    // Every result pixel gets the same number of weights (zeros where it
    // covers fewer pixels), so that the loop over them always runs alike; a
    // result pixel near the right edge starts that much further left.
    first_.reserve(static_cast<std::size_t>(toWidth));
    weights_.assign(static_cast<std::size_t>(toWidth) * static_cast<std::size_t>(taps_), 0);
    for (std::int64_t j = 0; j < tw; ++j) {
        const std::int64_t lo = j * w;
        const std::int64_t hi = lo + w;
        const std::int64_t start = std::min(firstPixels[static_cast<std::size_t>(j)], w - taps_);
        first_.push_back(static_cast<int>(start));
        std::uint32_t* weights = &weights_[static_cast<std::size_t>(j * taps_)];
        for (std::int64_t i = firstPixels[static_cast<std::size_t>(j)]; i * tw < hi; ++i) {
            const std::int64_t overlap = std::min(hi, (i + 1) * tw) - std::max(lo, i * tw);
            weights[i - start] = static_cast<std::uint32_t>(overlap);
        }
    }
}

namespace {

// Red and blue, then alpha and green, summed two at a time in the 32-bit
// halves of one 64-bit number: a sum is at most 255 times the picture's
// width (each result pixel's weights add up to it), far within a half.
// `Taps` fixes the number of weights a pixel (0: `taps`).
template <int Taps>
void shrinkRow(const std::uint32_t* row, const int* first, const std::uint32_t* weights,
               std::size_t count, int taps, bool opaque, std::uint32_t* sum) {
    const int n = Taps > 0 ? Taps : taps;
    const std::size_t channels = opaque ? 3 : 4;
    for (std::size_t j = 0; j < count; ++j, weights += n, sum += channels) {
        const std::uint32_t* pixel = row + first[j];
        std::uint64_t redBlue = 0, alphaGreen = 0;
        for (int k = 0; k < n; ++k) {
            const std::uint64_t weight = weights[k];
            const std::uint32_t p = pixel[k];
            redBlue += weight * ((p & 0xFFu) | static_cast<std::uint64_t>(p & 0xFF0000u) << 16);
            alphaGreen += weight * ((p >> 8 & 0xFFu) | static_cast<std::uint64_t>(p >> 24) << 32);
        }
        sum[0] = static_cast<std::uint32_t>(redBlue >> 32);
        sum[1] = static_cast<std::uint32_t>(alphaGreen);
        sum[2] = static_cast<std::uint32_t>(redBlue);
        if (!opaque) {
            sum[3] = static_cast<std::uint32_t>(alphaGreen >> 32);
        }
    }
}

} // namespace

void RowShrinker::shrinkAcross(const std::uint32_t* row) {
    // A photo shrunk to a screen (less than halved) covers two or three
    // pixels a result pixel: those loops are unrolled.
    const auto shrink = [&](auto taps) {
        shrinkRow<decltype(taps)::value>(row, first_.data(), weights_.data(), first_.size(), taps_,
                                         opaque_, across_.data());
    };
    switch (taps_) {
    case 2:
        shrink(std::integral_constant<int, 2>{});
        break;
    case 3:
        shrink(std::integral_constant<int, 3>{});
        break;
    default:
        shrink(std::integral_constant<int, 0>{});
        break;
    }
}

void RowShrinker::addDown(std::uint32_t weight) {
    std::uint64_t* __restrict sums = sums_.data();
    const std::uint32_t* __restrict across = across_.data();
    const std::size_t count = sums_.size();
    for (std::size_t k = 0; k < count; ++k) {
        sums[k] += static_cast<std::uint64_t>(weight) * across[k];
    }
}

void RowShrinker::emitRow() {
    if (outRow_ >= out_.height) {
        return;
    }
    // Every result pixel covers width x height units of the common area. The
    // sums stay far below 2^53, so a double holds them exactly (converted
    // from a signed number, which the processor does in one step).
    const double perArea = 1.0 / (static_cast<double>(width_) * height_);
    const auto channel = [perArea](std::uint64_t sum) {
        const double mean = static_cast<double>(static_cast<std::int64_t>(sum)) * perArea + 0.5;
        return std::min<std::uint32_t>(255, static_cast<std::uint32_t>(mean));
    };
    std::uint32_t* out = &out_.at(0, outRow_);
    const std::uint64_t* sum = sums_.data();
    for (int j = 0; j < out_.width; ++j, sum += channels_) {
        const std::uint32_t alpha = opaque_ ? 255u : channel(sum[3]);
        out[j] = alpha << 24 | channel(sum[0]) << 16 | channel(sum[1]) << 8 | channel(sum[2]);
    }
    std::fill(sums_.begin(), sums_.end(), 0);
    ++outRow_;
}

void RowShrinker::addRow(const std::uint32_t* row) {
    if (nextRow_ >= height_) {
        return;
    }
    shrinkAcross(row);
    const auto h = static_cast<std::int64_t>(height_);
    const auto th = static_cast<std::int64_t>(out_.height);
    const std::int64_t lo = nextRow_ * th;
    const std::int64_t hi = lo + th;
    // A picture row lies in at most two result rows (the result is smaller).
    const std::int64_t boundary = (outRow_ + 1) * h;
    if (hi <= boundary) {
        addDown(static_cast<std::uint32_t>(hi - lo));
        if (hi == boundary) {
            emitRow();
        }
    } else {
        addDown(static_cast<std::uint32_t>(boundary - lo));
        emitRow();
        addDown(static_cast<std::uint32_t>(hi - boundary));
    }
    ++nextRow_;
}

RgbaImage RowShrinker::take() {
    while (outRow_ < out_.height) {
        emitRow();
    }
    return std::move(out_);
}

} // namespace harpoly
