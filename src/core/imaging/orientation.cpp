#include "core/imaging/orientation.h"

#include <algorithm>
#include <cstddef>

namespace harpoly {

namespace {

// Pixels are copied in square tiles, so that a quarter turn reads and writes
// memory that stays in the cache.
constexpr int kTile = 64;

} // namespace

bool swapsSides(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

RgbaImage turnUpright(RgbaImage stored, int orientation) {
    if (orientation < 2 || orientation > 8 || stored.empty()) {
        return stored;
    }
    const int w = stored.width;
    const int h = stored.height;
    if (orientation == 2 || orientation == 4 || orientation == 3) {
        // Rows stay rows: mirrored in place.
        if (orientation != 4) {
            for (int y = 0; y < h; ++y) {
                auto row = stored.pixels.begin() + static_cast<std::ptrdiff_t>(y) * w;
                std::reverse(row, row + w);
            }
        }
        if (orientation != 2) {
            for (int y = 0; y < h / 2; ++y) {
                std::swap_ranges(stored.pixels.begin() + static_cast<std::ptrdiff_t>(y) * w,
                                 stored.pixels.begin() + static_cast<std::ptrdiff_t>(y + 1) * w,
                                 stored.pixels.begin() +
                                     static_cast<std::ptrdiff_t>(h - 1 - y) * w);
            }
        }
        return stored;
    }
    // A quarter turn or a diagonal mirror: upright row v is stored column
    // x, read downwards or upwards.
    const bool columnFromLeft = orientation == 5 || orientation == 6;
    const bool readDown = orientation == 5 || orientation == 8;
    RgbaImage upright(h, w, 0);
    const std::ptrdiff_t step = readDown ? w : -static_cast<std::ptrdiff_t>(w);
    for (int v0 = 0; v0 < upright.height; v0 += kTile) {
        for (int u0 = 0; u0 < upright.width; u0 += kTile) {
            const int vEnd = std::min(v0 + kTile, upright.height);
            const int uEnd = std::min(u0 + kTile, upright.width);
            for (int v = v0; v < vEnd; ++v) {
                const int x = columnFromLeft ? v : w - 1 - v;
                const int y = readDown ? u0 : h - 1 - u0;
                const std::uint32_t* in = stored.pixels.data();
                std::ptrdiff_t from = static_cast<std::ptrdiff_t>(y) * w + x;
                std::uint32_t* out = &upright.at(u0, v);
                for (int u = u0; u < uEnd; ++u, from += step) {
                    *out++ = in[from];
                }
            }
        }
    }
    return upright;
}

} // namespace harpoly
