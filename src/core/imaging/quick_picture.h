#pragma once

#include "core/imaging/decoded_picture.h"

#include <string>
#include <string_view>

namespace harpoly {

// Whether quickPreviewPicture has a quicker way than the full decode for the
// lower-case extension (dot included): JPEG pictures.
bool hasQuickPicture(std::string_view extLower);

// A picture to glance at while the user steps through the list faster than
// full decodes follow: a JPEG's embedded EXIF thumbnail when it has the
// picture's shape, else the JPEG decoded at 1/8 of its size. Turned upright
// and converted to sRGB as the preview shows it, reduced to the size drawn in
// `target`'s box when it is larger (a thumbnail is smaller, and is enlarged
// where it is drawn). `width` and `height` are the whole picture's, upright.
// Other formats are loaded as loadPreviewPicture loads them. Throws what the
// decoders throw.
DecodedPicture quickPreviewPicture(const std::string& path, std::string_view extLower,
                                   const DecodeTarget& target);

} // namespace harpoly
