#pragma once

#include <span>

namespace harpoly {

// What an icon directory says of one of its images.
struct IconCandidate {
    int width = 0; // pixels; a directory byte of 0 stands for 256
    int height = 0;
    int depth = 0; // bits per pixel
};

// Bits per pixel of the display the icons are drawn for.
inline constexpr int kDisplayDepth = 32;
// The system's large-icon size.
inline constexpr int kLargeIconSize = 32;

// The image the system takes for an icon of `size` by `size` pixels: the
// images nearest that size (the exact size when there is one; on a tie the
// larger, which scales down), among them the deepest colour not above the
// display's depth. -1 when there is no candidate.
int chooseIconImage(std::span<const IconCandidate> candidates, int size = kLargeIconSize,
                    int displayDepth = kDisplayDepth);

// The image an icon shown at the size of candidate `shown` is drawn with on a
// screen of `deviceRatio` device pixels per pixel: among the images of its
// shape, the one nearest its size times the ratio, by the same rules as
// chooseIconImage (so a 32 x 32 icon at ratio 2 is drawn from its 64 x 64
// image when it has one). `shown` itself at a ratio of 1 or below; -1 when
// `shown` is not a candidate.
int chooseIconImageForScreen(std::span<const IconCandidate> candidates, int shown,
                             double deviceRatio, int displayDepth = kDisplayDepth);

} // namespace harpoly
