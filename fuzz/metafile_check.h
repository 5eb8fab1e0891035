#pragma once

// What the metafile fuzz targets ask of every input: read it with the
// reader's own limits and with tight ones, so that the paths that cut a
// picture short are reached as often as the drawing paths. Any outcome other
// than a picture within its limits or Error(kind::InvalidGraphic) is a fault,
// and so is a size told from the header alone that the whole read does not
// give.

#include "core/errors.h"
#include "core/imaging/metafile_reader.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

namespace fuzzing {

inline void readMetafileOnce(std::span<const std::uint8_t> data,
                             const harpoly::MetafileLimits& limits,
                             std::optional<harpoly::PixelSize> headerSize = std::nullopt) {
    try {
        const harpoly::Metafile picture = harpoly::readMetafile(data, limits);
        if (headerSize &&
            (headerSize->width != picture.width || headerSize->height != picture.height)) {
            std::abort();
        }
        if (picture.width < 1 || picture.height < 1 || picture.width > harpoly::kMaxMetafileSide ||
            picture.height > harpoly::kMaxMetafileSide ||
            picture.drawing.items.size() > limits.items ||
            picture.drawing.points.size() > limits.points) {
            std::abort();
        }
    } catch (const harpoly::Error& e) {
        if (e.kind() != harpoly::kind::InvalidGraphic) {
            std::abort();
        }
    }
}

inline void readMetafileWithEveryLimit(std::span<const std::uint8_t> data) {
    readMetafileOnce(data, harpoly::MetafileLimits{}, harpoly::metafileHeaderSize(data));
    harpoly::MetafileLimits tight;
    tight.items = 64;
    tight.points = 512;
    tight.textBytes = 256;
    tight.bitmapPixels = 4096;
    tight.saveDepth = 4;
    tight.objects = 8;
    readMetafileOnce(data, tight);
}

} // namespace fuzzing
