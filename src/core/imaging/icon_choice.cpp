#include "core/imaging/icon_choice.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace harpoly {

namespace {

// The images nearest `width` x `height` among those `eligible` takes (on a
// tie the larger, which scales down), among them the deepest colour not above
// the display's depth; when every one is deeper, the shallowest of them.
template <typename Eligible>
int chooseNearest(std::span<const IconCandidate> candidates, int width, int height,
                  int displayDepth, Eligible eligible) {
    int best = -1;
    int bestDistance = 0;
    int bestArea = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const IconCandidate& c = candidates[i];
        if (!eligible(c)) {
            continue;
        }
        const int distance = std::abs(c.width - width) + std::abs(c.height - height);
        const int area = c.width * c.height;
        if (best < 0 || distance < bestDistance || (distance == bestDistance && area > bestArea)) {
            best = static_cast<int>(i);
            bestDistance = distance;
            bestArea = area;
        }
    }
    if (best < 0) {
        return -1;
    }
    const int bestWidth = candidates[best].width;
    const int bestHeight = candidates[best].height;
    int chosen = -1;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const IconCandidate& c = candidates[i];
        if (c.width != bestWidth || c.height != bestHeight) {
            continue;
        }
        if (chosen < 0) {
            chosen = static_cast<int>(i);
            continue;
        }
        const int have = candidates[chosen].depth;
        const bool haveFits = have <= displayDepth;
        const bool fits = c.depth <= displayDepth;
        if ((fits && !haveFits) || (fits && c.depth > have) ||
            (!fits && !haveFits && c.depth < have)) {
            chosen = static_cast<int>(i);
        }
    }
    return chosen;
}

} // namespace

int chooseIconImage(std::span<const IconCandidate> candidates, int size, int displayDepth) {
    return chooseNearest(candidates, size, size, displayDepth,
                         [](const IconCandidate&) { return true; });
}

int chooseIconImageForScreen(std::span<const IconCandidate> candidates, int shown,
                             double deviceRatio, int displayDepth) {
    if (shown < 0 || static_cast<std::size_t>(shown) >= candidates.size()) {
        return -1;
    }
    // A ratio of 1 (or a broken one) draws the icon with its own image.
    if (!(deviceRatio > 1.0) || !std::isfinite(deviceRatio)) {
        return shown;
    }
    const IconCandidate& own = candidates[static_cast<std::size_t>(shown)];
    if (own.width <= 0 || own.height <= 0) {
        return shown;
    }
    // Images are at most 256 pixels a side: a larger target picks the largest.
    const double cap = 1024.0;
    const int width = static_cast<int>(std::lround(std::min(own.width * deviceRatio, cap)));
    const int height = static_cast<int>(std::lround(std::min(own.height * deviceRatio, cap)));
    // Only images of the same shape fill the shown rectangle undistorted.
    const long long ownWidth = own.width;
    const long long ownHeight = own.height;
    return chooseNearest(candidates, width, height, displayDepth, [&](const IconCandidate& c) {
        return c.width > 0 && c.height > 0 && c.width * ownHeight == c.height * ownWidth;
    });
}

} // namespace harpoly
