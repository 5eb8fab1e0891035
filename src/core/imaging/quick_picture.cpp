#include "core/imaging/quick_picture.h"

#include "core/errors.h"
#include "core/imaging/colour_profile.h"
#include "core/imaging/exif_reader.h"
#include "core/imaging/fit_rect.h"
#include "core/imaging/jpeg_decoder.h"
#include "core/imaging/jpeg_segments.h"
#include "core/imaging/orientation.h"
#include "core/imaging/picture_loader.h"
#include "core/platform/whole_file.h"

#include <cmath>
#include <optional>
#include <vector>

namespace harpoly {

namespace {

// The EXIF block, with its thumbnail, lies in the first 64 KB after the
// start of the file and a few small segments.
constexpr std::size_t kHeadBytes = 256u << 10;
// A thumbnail whose shape differs more than this from the picture's was
// padded to another shape (black bars) and would show the picture distorted.
constexpr double kShapeTolerance = 0.03;

bool isJpeg(std::string_view extLower) {
    return extLower == ".jpg" || extLower == ".jpeg";
}

// The picture from the thumbnail in the EXIF block of `head`, or nothing
// when there is no usable one.
std::optional<DecodedPicture> fromThumbnail(std::span<const std::uint8_t> head,
                                            const DecodeTarget& target) {
    const JpegHeaderSegments segments = readJpegHeaderSegments(head);
    const ExifInfo exif = readExif(segments.exif);
    if (segments.width <= 0 || segments.height <= 0 || exif.thumbnail.empty()) {
        return std::nullopt;
    }
    const bool turned = swapsSides(exif.orientation);
    DecodedPicture picture;
    picture.width = turned ? segments.height : segments.width;
    picture.height = turned ? segments.width : segments.height;
    picture.orientation = exif.orientation;
    // The thumbnail is stored as the picture is: its box is the drawn size
    // turned back.
    DecodeTarget box;
    box.drawnSize = true;
    box.stop = target.stop;
    if (target.boxWidth > 0 && target.boxHeight > 0) {
        const DrawRect drawn =
            pictureRect(picture.width, picture.height, target.boxWidth, target.boxHeight);
        box.boxWidth = turned ? drawn.height : drawn.width;
        box.boxHeight = turned ? drawn.width : drawn.height;
    }
    DecodedPicture thumbnail;
    try {
        thumbnail = decodeJpegMemory(exif.thumbnail.data(), exif.thumbnail.size(), box);
    } catch (const Error&) {
        return std::nullopt; // a damaged thumbnail: the picture itself is decoded
    }
    if (thumbnail.image.empty() || segments.cmyk) {
        return std::nullopt;
    }
    const double pictureShape = static_cast<double>(segments.width) / segments.height;
    const double thumbnailShape = static_cast<double>(thumbnail.width) / thumbnail.height;
    if (std::abs(thumbnailShape / pictureShape - 1) > kShapeTolerance) {
        return std::nullopt;
    }
    const std::vector<std::uint8_t> profile = joinIccChunks(segments.iccChunks);
    // The picture's profile: a grey picture's thumbnail is grey too.
    if (!profile.empty() && !convertRgbToSrgb(thumbnail.image, profile)) {
        convertGreyToSrgb(thumbnail.image, profile);
    }
    picture.image = turnUpright(std::move(thumbnail.image), exif.orientation);
    return picture;
}

} // namespace

bool hasQuickPicture(std::string_view extLower) {
    return isJpeg(extLower);
}

DecodedPicture quickPreviewPicture(const std::string& path, std::string_view extLower,
                                   const DecodeTarget& target) {
    if (!isJpeg(extLower)) {
        return loadPreviewPicture(path, extLower, target);
    }
    {
        ReadableFile file(path);
        std::vector<std::uint8_t> head(
            static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), kHeadBytes)));
        head.resize(file.readAt(0, head.data(), head.size()));
        if (std::optional<DecodedPicture> picture = fromThumbnail(head, target)) {
            return std::move(*picture);
        }
    }
    DecodeTarget glance = target;
    glance.asShown = true;
    glance.quick = true;
    return decodeJpegFile(path, glance);
}

} // namespace harpoly
