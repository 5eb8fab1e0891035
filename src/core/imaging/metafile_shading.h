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

// The colour `t` (0..1) of the way from `a` to `b`, each of the four
// channels apart.
inline Colour mixColours(Colour a, Colour b, double t) {
    t = std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.0;
    Colour out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const double from = a >> shift & 0xFFu, to = b >> shift & 0xFFu;
        out |= static_cast<Colour>(std::lround(from + (to - from) * t)) << shift;
    }
    return out;
}

} // namespace harpoly::metafile
