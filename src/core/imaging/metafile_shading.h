#pragma once

// A shading's transform (Shading::toPicture) as a matrix, and a matrix
// stored into it, kept finite and within what a float holds.

#include "core/imaging/metafile_drawing.h"
#include "core/imaging/metafile_geometry.h"

#include <algorithm>
#include <cmath>

namespace harpoly::metafile {

inline Matrix shadingMatrix(const Shading& s) {
    const float* m = s.toPicture;
    return {m[0], m[1], m[2], m[3], m[4], m[5]};
}

inline void setShadingMatrix(Shading& s, const Matrix& m) {
    const double v[6] = {m.m11, m.m12, m.m21, m.m22, m.dx, m.dy};
    for (int i = 0; i < 6; ++i) {
        s.toPicture[i] = static_cast<float>(std::isfinite(v[i]) ? std::clamp(v[i], -1e9, 1e9) : 0);
    }
}

} // namespace harpoly::metafile
