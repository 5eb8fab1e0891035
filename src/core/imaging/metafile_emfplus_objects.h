#pragma once

// The objects of EMF+ records (brushes, pens, paths, regions, images, fonts,
// string formats) as the EMF+ player keeps them in its object table, read
// from the bytes GDI+ stores for them.

#include "core/imaging/metafile_canvas.h"
#include "core/imaging/metafile_path_gradient.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace harpoly::metafile {

// Point lists: 16-bit integers or relative 7/15-bit steps instead of floats.
inline constexpr std::uint16_t kPlusCompressed = 0x4000;
inline constexpr std::uint16_t kPlusRelative = 0x0800;

// A pen: its style and colour, its width in `unit` (0 world units, 2 pixels,
// 3 points, 4 inches, 5 documents, 6 millimetres).
struct PlusPen {
    LogPen pen;
    double width = 0;
    unsigned unit = 0;
};

// A brush: its colour (for a gradient or texture, the one colour that
// stands for it) and, for those, how it shades, in world units
// (Shading::toPicture then maps its own coordinates into the world). A path
// gradient is kept as it came, to be drawn when it fills something.
struct PlusBrush {
    Brush brush;
    std::optional<Shading> shading;
    std::shared_ptr<const PathGradient> pathGradient;
};

struct PlusPath {
    std::vector<DPoint> points;
    std::vector<std::uint8_t> types; // PT_MOVETO, PT_LINETO, PT_BEZIERTO | PT_CLOSEFIGURE
};

// A bitmap (decoded into the canvas) or a metafile (its bytes, read each
// time it is drawn, within what the budgets have left).
struct PlusImage {
    std::int32_t image = -1; // canvas image
    std::shared_ptr<const std::vector<std::uint8_t>> metafile;
};

struct PlusFont {
    double emSize = 0; // in `unit`, as a pen's width
    unsigned unit = 0;
    int style = 0; // bold 1, italic 2, underline 4, strikeout 8
    std::string family;
};

// A string format's alignment along and across the line: near 0, centre 1,
// far 2.
struct PlusFormat {
    unsigned align = 0;
    unsigned lineAlign = 0;
};

// A region: a tree of rectangles, paths, nothing and everything, combined
// two at a time (1 and, 2 or, 3 xor, 4 exclude: left but not right,
// 5 complement: right but not left). The root is the first node.
struct PlusRegion {
    struct Node {
        enum class Kind : std::uint8_t { Rect, Path, Empty, Everything, Combine };
        Kind kind = Kind::Empty;
        Box rect;
        PlusPath path;
        unsigned mode = 0;
        std::int32_t left = -1; // node indexes of a combination
        std::int32_t right = -1;
    };
    std::vector<Node> nodes;
};

using PlusObject = std::variant<std::monostate, PlusBrush, PlusPen, PlusPath, PlusImage, PlusFont,
                                PlusFormat, PlusRegion>;

// `count` points at `at` of `data` in the form `how` says (kPlusCompressed,
// kPlusRelative or floats); the bytes they take, or nothing when they overrun
// the data.
std::optional<std::size_t> readPlusPoints(std::span<const std::uint8_t> data, std::size_t at,
                                          std::size_t count, std::vector<DPoint>& out,
                                          std::uint16_t how);

// An object of EMF+ object type `type` (1 brush, 2 pen, 3 path, 4 region,
// 5 image, 6 font, 7 string format) from its data; empty when it is damaged,
// of another type, or (an image) over the canvas's budget. Images are decoded
// into the canvas.
PlusObject readPlusObject(unsigned type, std::span<const std::uint8_t> data, Canvas& canvas);

} // namespace harpoly::metafile
