#pragma once

// Shaded triangles drawn into bitmaps: the pixels of a grid whose centres
// lie in a triangle, each with its weights of the three corners, so that a
// caller blends whatever the corners carry.

#include "core/imaging/metafile_geometry.h"

#include <algorithm>
#include <cmath>

namespace harpoly::metafile {

// A triangle's bitmap has at most this many pixels a side: beyond that it is
// stretched (the colours change smoothly, so nothing is lost to see).
inline constexpr int kMaxShadedSide = 1024;

// Calls shade(x, y, wa, wb, wc) for every pixel of a width x height grid
// whose centre (x + 0.5, y + 0.5) lies in the triangle a, b, c (in pixel
// units), or within a hair of an edge so that triangles sharing an edge
// leave no gap; wa, wb, wc are the centre's weights of the corners (they add
// up to 1). Only the rows and spans the triangle crosses are visited.
template <class Shade>
void forEachPixelInTriangle(int width, int height, DPoint a, DPoint b, DPoint c, Shade&& shade) {
    const double area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    if (area == 0 || !std::isfinite(area)) {
        return;
    }
    const double hair = -1e-6;
    const auto clampTo = [](double v, int limit) {
        return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(limit)));
    };
    const int y0 = clampTo(std::floor(std::min({a.y, b.y, c.y}) - 0.5), height);
    const int y1 = clampTo(std::ceil(std::max({a.y, b.y, c.y}) + 0.5), height);
    const DPoint corners[3] = {a, b, c};
    for (int y = y0; y < y1; ++y) {
        const double py = y + 0.5;
        // Where the row's centre line crosses the edges: the span to visit,
        // widened by a pixel so that the weights alone decide at its ends.
        double from = 1e300, to = -1e300;
        for (int e = 0; e < 3; ++e) {
            const DPoint& p = corners[e];
            const DPoint& q = corners[(e + 1) % 3];
            if ((py < std::min(p.y, q.y) - 1) || (py > std::max(p.y, q.y) + 1)) {
                continue;
            }
            double x = p.y == q.y ? p.x : p.x + (q.x - p.x) * (py - p.y) / (q.y - p.y);
            x = std::clamp(x, std::min(p.x, q.x), std::max(p.x, q.x));
            from = std::min(from, x);
            to = std::max(to, x);
            if (p.y == q.y) {
                from = std::min(from, q.x);
                to = std::max(to, q.x);
            }
        }
        if (from > to) {
            continue;
        }
        const int x0 = clampTo(std::floor(from - 1), width);
        const int x1 = clampTo(std::ceil(to + 1), width);
        for (int x = x0; x < x1; ++x) {
            const double px = x + 0.5;
            const double wa = ((b.x - px) * (c.y - py) - (c.x - px) * (b.y - py)) / area;
            const double wb = ((c.x - px) * (a.y - py) - (a.x - px) * (c.y - py)) / area;
            const double wc = 1 - wa - wb;
            if (wa < hair || wb < hair || wc < hair) {
                continue;
            }
            shade(x, y, wa, wb, wc);
        }
    }
}

} // namespace harpoly::metafile
