#pragma once

// The gradient fill record of EMF: rectangles shaded from one edge to the
// other (a linear shading each) and triangles shaded between their corners
// (drawn as bitmaps of the colours at every pixel).

#include "core/imaging/metafile_canvas.h"

#include <cstdint>
#include <span>

namespace harpoly::metafile {

// Plays one gradient fill record (the whole record, type and size included).
void playGradientFill(std::span<const std::uint8_t> record, Canvas& canvas);

} // namespace harpoly::metafile
