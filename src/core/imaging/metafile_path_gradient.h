#pragma once

// A path gradient brush of EMF+: the area inside a boundary is a fan of
// triangles from a centre point to each edge of the boundary, shaded from
// the centre colour at the centre to each boundary point's own colour at
// that point. Drawn as an image over the boundary's box, clear outside the
// boundary, made when the brush fills something so that it has the size it
// takes in the picture.

#include "core/imaging/metafile_canvas.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace harpoly::metafile {

struct PathGradient {
    DPoint centre;
    Colour centreColour = 0;
    // The boundary's points (curves already flattened), a colour for each,
    // and where each closed figure ends (an index one past its last point).
    std::vector<DPoint> boundary;
    std::vector<Colour> colours;
    std::vector<std::size_t> figureEnds;
    // The ramp from the boundary (position 0) to the centre (1). Blend
    // factors give the centre colour's share at each position; preset colours
    // (their offsets counted from the centre) replace both ends' colours.
    std::vector<std::pair<float, float>> factors;
    std::vector<GradientStop> presets;
    // The boundary scaled about the centre by these (across, down) holds
    // the centre colour; the ramp runs from there to the boundary.
    double focusX = 0;
    double focusY = 0;
    // The brush's own transform, before the world's.
    Matrix brush;
};

// The gradient as a texture drawn once, in picture pixels, where
// `toPicture` maps world units; its image has the boundary box's size in the
// picture (at most kMaxShadedSide a side) and is counted in the canvas's
// pixel budget. Nothing when the boundary has no area or the budget is spent.
std::optional<Shading> pathGradientShading(const PathGradient& gradient, const Matrix& toPicture,
                                           Canvas& canvas);

} // namespace harpoly::metafile
