#pragma once

#include "core/imaging/image.h"

#include <cstdint>
#include <functional>
#include <stop_token>
#include <vector>

namespace harpoly {

// A picture as a decoder hands it over. `image` may be smaller than the
// picture itself when the decoder was allowed to scale it down for a small
// drawing area, or larger when it was drawn for a screen of more device pixels
// than pixels (an icon's denser image on a HiDPI screen); `width` and `height` are always the
// picture's own size as it is seen, the one the fit rule works from. Draw `image` scaled into the
// rectangle that the fit rule gives for width x height.
//
// A photo decoded as it is shown (DecodeTarget::asShown) comes turned upright
// by its EXIF orientation: its width and height are then the stored ones
// exchanged when swapsSides(orientation), and the information line, which
// describes the stored picture, takes them from the header instead.
struct DecodedPicture {
    RgbaImage image;
    int width = 0;
    int height = 0;
    // The EXIF orientation (1 to 8) the image was turned upright from; 1 when
    // it is shown as stored.
    int orientation = 1;
    // The ICC colour profile the image's pixels are in, as a bitmap names it;
    // empty when they are sRGB or were converted to it.
    std::vector<std::uint8_t> colourProfile;
};

// What a picture is decoded for.
struct DecodeTarget {
    // The box the picture is fitted into; 0 x 0 for its own size.
    int boxWidth = 0;
    int boxHeight = 0;
    // Hand the image over at exactly the size the fit rule draws it in the
    // box, reduced while decoding (the decoder never holds the picture at a
    // larger size), rather than at the decoder's nearest cheaper scale.
    bool drawnSize = false;
    // A decode asked to stop (from another thread) ends early and hands over
    // an empty picture (0 x 0), which the caller throws away.
    std::stop_token stop;
    // As a photo viewer shows it: turned upright by the EXIF orientation (the
    // box is then filled by the upright picture) and converted to sRGB from
    // an embedded colour profile, CMYK included.
    bool asShown = false;
    // A glance for stepping rather than the picture: a JPEG is decoded at 1/8
    // of its size with libjpeg's fastest settings, whatever the box (and
    // shrunk further when the drawn size is smaller still).
    bool quick = false;
    // Called on the decoding thread between pieces of work, before the stop
    // is looked at (the JPEG decoder only): lets a caller learn that the
    // decode is under way. It must not throw (it runs inside libjpeg).
    std::function<void()> onProgress{};
};

} // namespace harpoly
