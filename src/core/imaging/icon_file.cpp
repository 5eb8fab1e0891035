#include "core/imaging/icon_file.h"

#include "core/errors.h"
#include "core/imaging/icon_directory.h"
#include "core/imaging/icon_image.h"
#include "core/platform/byte_source.h"

namespace harpoly {

RgbaImage loadIconFileImage(const std::string& path) {
    return loadIconFilePicture(path, 1.0).image;
}

DecodedPicture loadIconFilePicture(const std::string& path, double deviceRatio) {
    // The header and the directory, then the one image chosen: a large file
    // of another kind named .ico, or a huge one with an icon header, costs a
    // few small reads.
    FileSource file(path);
    file.allowReading(kIconTableReadAllowance);
    const std::vector<DirectoryImage> images = readIconDirectory(file);
    const DirectoryImageData dataOf = [&](std::size_t i) { return images[i].data; };
    const int shown = chooseDirectoryImage(file, images, kLargeIconSize, dataOf);
    if (shown < 0) {
        raise(kind::InvalidGraphic);
    }
    const int drawn = deviceRatio > 1.0
                          ? chooseDirectoryImageForScreen(file, images, shown, deviceRatio, dataOf)
                          : shown;
    const auto read = [&](int chosen) {
        const std::optional<ResourceSpan>& data = images[static_cast<std::size_t>(chosen)].data;
        file.allowReading(kIconTableReadAllowance + (data ? data->size : 0));
        return drawIconOnWhite(readIconImage(file, data));
    };
    DecodedPicture picture;
    if (drawn != shown) {
        try {
            picture.image = read(drawn);
        } catch (const Error& e) {
            // A damaged denser image leaves the icon as a screen of ratio 1
            // shows it, rather than failing where that one shows it.
            if (e.kind() != kind::InvalidGraphic) {
                throw;
            }
        }
    }
    if (picture.image.empty()) {
        picture.image = read(shown);
        picture.width = picture.image.width;
        picture.height = picture.image.height;
    } else {
        // The denser image stands in for the one shown: the icon keeps the
        // size the directory gives that one.
        const DirectoryImage& own = images[static_cast<std::size_t>(shown)];
        picture.width = own.width;
        picture.height = own.height;
    }
    return picture;
}

} // namespace harpoly
