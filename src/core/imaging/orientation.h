#pragma once

#include "core/imaging/image.h"

namespace harpoly {

// Whether a picture stored in EXIF orientation `orientation` (1 to 8) is seen
// with its width and height exchanged (5 to 8: turned by a quarter).
bool swapsSides(int orientation);

// The stored picture `stored` turned and mirrored as EXIF orientation
// `orientation` says, so that it is seen upright: 2 mirrored left to right,
// 3 turned half round, 4 mirrored top to bottom, 5 mirrored along the
// diagonal, 6 turned a quarter clockwise, 7 mirrored along the other
// diagonal, 8 turned a quarter anticlockwise. 1 and any other value give the
// picture as it is.
RgbaImage turnUpright(RgbaImage stored, int orientation);

} // namespace harpoly
