#include "core/imaging/picture_loader.h"

#include "core/errors.h"
#include "core/imaging/bmp_decoder.h"
#include "core/imaging/colour_profile.h"
#include "core/imaging/fit_rect.h"
#include "core/imaging/jpeg_decoder.h"
#include "core/imaging/row_shrinker.h"

namespace harpoly {

namespace {

// A bitmap comes at its own size (or its decoding budget's): reduced here to
// the size it is drawn at when asked, then converted from its colour profile,
// so that the conversion works on no more pixels than are shown.
void finishBitmap(DecodedPicture& picture, const DecodeTarget& target) {
    RgbaImage& image = picture.image;
    if (target.drawnSize && target.boxWidth > 0 && target.boxHeight > 0 && !image.empty()) {
        const DrawRect drawn =
            pictureRect(picture.width, picture.height, target.boxWidth, target.boxHeight);
        if (drawn.width < image.width || drawn.height < image.height) {
            RowShrinker shrinker(image.width, image.height,
                                 std::max(1, std::min(drawn.width, image.width)),
                                 std::max(1, std::min(drawn.height, image.height)));
            for (int y = 0; y < image.height; ++y) {
                shrinker.addRow(&image.at(0, y));
            }
            image = shrinker.take();
        }
    }
    if (!picture.colourProfile.empty()) {
        convertRgbToSrgb(image, picture.colourProfile);
        picture.colourProfile.clear(); // converted, or shown as sRGB when it cannot be
    }
}

} // namespace

DecodedPicture loadPreviewPicture(const std::string& path, std::string_view extLower,
                                  const DecodeTarget& target) {
    DecodeTarget shown = target;
    shown.asShown = true;
    if (extLower == ".jpg" || extLower == ".jpeg") {
        return decodeJpegFile(path, shown);
    }
    if (extLower == ".bmp") {
        DecodedPicture picture = decodeBmpFile(path, target.stop);
        finishBitmap(picture, shown);
        return picture;
    }
    // Metafiles are read and drawn apart (the window layer's metafile
    // painter); here, like every other extension without a decoder, they are
    // invalid picture data.
    raise(kind::InvalidGraphic);
}

DecodedPicture loadPreviewPicture(const std::string& path, std::string_view extLower, int needWidth,
                                  int needHeight) {
    return loadPreviewPicture(path, extLower, DecodeTarget{needWidth, needHeight, false, {}});
}

} // namespace harpoly
