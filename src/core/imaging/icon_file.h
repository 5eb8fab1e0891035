#pragma once

#include "core/imaging/decoded_picture.h"
#include "core/imaging/image.h"

#include <string>

namespace harpoly {

// The picture of an icon file (.ico) as the preview shows it: the image
// nearest the standard 32-pixel icon size (best colour depth among equals),
// at its own size, drawn on white through its mask. Reads 1, 4, 8, 24 and
// 32-bit images with their AND mask, and PNG-compressed images.
// Throws Error(kind::FOpen) when the file cannot be read and
// Error(kind::InvalidGraphic) when it is not a sound icon file.
RgbaImage loadIconFileImage(const std::string& path);

// The same icon for a screen of `deviceRatio` device pixels per pixel: its
// width and height are those of the image loadIconFileImage takes, and its
// image is the one of the same shape nearest that size times the ratio (the
// 64 x 64 image of an icon shown at 32 x 32 on a screen of ratio 2), so that
// it is drawn at its size without being enlarged. At a ratio of 1 the image
// is loadIconFileImage's. Throws as loadIconFileImage does.
DecodedPicture loadIconFilePicture(const std::string& path, double deviceRatio);

} // namespace harpoly
