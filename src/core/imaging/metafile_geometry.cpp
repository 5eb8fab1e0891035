/*
 * Implements the matrix composition, scale and finiteness checks, the compatible-mode edge trim
 * and the arc-to-Bézier split declared in the header. withoutRightBottomEdge runs pullInOnePixel
 * once per axis. It first checks that the transform is axis-aligned, finite and nonzero on its
 * diagonal, because the helper divides by that diagonal entry. appendArcSegments cuts an arc into
 * cubics of at most a quarter turn each.
 */
#include "core/imaging/metafile_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace harpoly::metafile {

Matrix Matrix::then(const Matrix& n) const {
    // Composition applies this matrix first. Its translation passes through next's linear part and
    // then gets next's offset added.
    return {m11 * n.m11 + m12 * n.m21,      m11 * n.m12 + m12 * n.m22,
            m21 * n.m11 + m22 * n.m21,      m21 * n.m12 + m22 * n.m22,
            dx * n.m11 + dy * n.m21 + n.dx, dx * n.m12 + dy * n.m22 + n.dy};
}

double Matrix::xScale() const {
    return std::hypot(m11, m12);
}

double Matrix::yScale() const {
    return std::hypot(m21, m22);
}

bool Matrix::finite() const {
    return std::isfinite(m11) && std::isfinite(m12) && std::isfinite(m21) && std::isfinite(m22) &&
           std::isfinite(dx) && std::isfinite(dy);
}

namespace {

// Along one axis (device = a * picture + shift): the scale about the box's
// low device edge that moves its high device edge one pixel nearer, and the
// picture coordinate of that low edge.
void pullInOnePixel(double from, double to, double a, double shift, double& scale, double& origin) {
    const double p = a * from + shift;
    const double q = a * to + shift;
    const double low = std::min(p, q);
    const double span = std::abs(q - p);
    // Example: device edges 10 and 20 give span 10 and scale 0.9 about the low edge, so the high
    // edge lands at 19. A span of 1 or less gives scale 0, collapsing the box onto its low edge.
    scale = span > 1 ? (span - 1) / span : 0;
    // Maps the low device edge back to picture space; `a` is nonzero because the caller rejects a
    // zero m11 or m22.
    origin = (low - shift) / a;
}

} // namespace

Matrix withoutRightBottomEdge(double left, double top, double right, double bottom,
                              const Matrix& toDevice) {
    if (!toDevice.axisAligned() || !toDevice.finite() || toDevice.m11 == 0 || toDevice.m22 == 0) {
        return Matrix{};
    }
    double kx = 1, ky = 1, ox = 0, oy = 0;
    pullInOnePixel(left, right, toDevice.m11, toDevice.dx, kx, ox);
    pullInOnePixel(top, bottom, toDevice.m22, toDevice.dy, ky, oy);
    // Scaling by k about o is k·x + o(1 − k), which leaves o fixed.
    return Matrix{kx, 0, 0, ky, ox * (1 - kx), oy * (1 - ky)};
}

DPoint ellipsePoint(double cx, double cy, double rx, double ry, double t) {
    return {cx + rx * std::cos(t), cy + ry * std::sin(t)};
}

void appendArcSegments(std::vector<ArcSegment>& out, double cx, double cy, double rx, double ry,
                       double t0, double sweep) {
    if (!std::isfinite(sweep) || !std::isfinite(t0)) {
        return;
    }
    sweep = std::clamp(sweep, -2 * std::numbers::pi, 2 * std::numbers::pi);
    // The 1e-9 stops an exact multiple of a quarter turn from rounding up to an extra piece, so a
    // sweep of π gives 2 pieces, not 3.
    const int pieces =
        std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (std::numbers::pi / 2) - 1e-9)));
    const double step = sweep / pieces;
    // Control-point distance of a cubic that follows a circular arc of `step`.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    double t = t0;
    for (int i = 0; i < pieces; ++i) {
        const double t1 = t + step;
        const double c0 = std::cos(t), s0 = std::sin(t);
        const double c1 = std::cos(t1), s1 = std::sin(t1);
        // Each control point is its end point pushed along the tangent by k, scaled per axis by
        // the radii. This makes the ellipse a circle stretched by rx and ry.
        out.push_back({{cx + rx * (c0 - k * s0), cy + ry * (s0 + k * c0)},
                       {cx + rx * (c1 + k * s1), cy + ry * (s1 - k * c1)},
                       {cx + rx * c1, cy + ry * s1}});
        t = t1;
    }
}

double radialParameter(double cx, double cy, double rx, double ry, double px, double py) {
    // A zero radius contributes 0 on its axis instead of dividing by zero; a point at the centre
    // yields 0.
    const double ux = rx != 0 ? (px - cx) / rx : 0;
    const double uy = ry != 0 ? (py - cy) / ry : 0;
    if (ux == 0 && uy == 0) {
        return 0;
    }
    return std::atan2(uy, ux);
}

} // namespace harpoly::metafile
