#include "core/imaging/metafile_path_gradient.h"

#include "core/imaging/metafile_shading.h"
#include "core/imaging/metafile_triangle_raster.h"

#include <algorithm>
#include <cmath>

namespace harpoly::metafile {

namespace {

// The colour at `offset` along stops sorted by offset; the end colours
// beyond them.
Colour colourAlong(const std::vector<GradientStop>& stops, double offset) {
    if (offset <= stops.front().offset) {
        return stops.front().colour;
    }
    for (std::size_t i = 1; i < stops.size(); ++i) {
        const GradientStop& from = stops[i - 1];
        const GradientStop& to = stops[i];
        if (offset <= to.offset) {
            const double span = double(to.offset) - from.offset;
            return mixColours(from.colour, to.colour, span > 0 ? (offset - from.offset) / span : 1);
        }
    }
    return stops.back().colour;
}

// The blend factor at `position` between the factors' positions.
double factorAt(const std::vector<std::pair<float, float>>& factors, double position) {
    if (position <= factors.front().first) {
        return factors.front().second;
    }
    for (std::size_t i = 1; i < factors.size(); ++i) {
        const auto& [p0, f0] = factors[i - 1];
        const auto& [p1, f1] = factors[i];
        if (position <= p1) {
            const double span = double(p1) - p0;
            return span > 0 ? f0 + (f1 - f0) * (position - p0) / span : f1;
        }
    }
    return factors.back().second;
}

class FanPainter {
public:
    // `pixelWidth` and `pixelHeight`: the size of a pixel in the boundary's
    // units.
    FanPainter(const PathGradient& g, RgbaImage& image, double pixelWidth, double pixelHeight)
        : g(g), image(image), pixelWidth(pixelWidth), pixelHeight(pixelHeight) {}

    // The colour `centreShare` of the way from the boundary colour `edge`
    // to the centre, on the ray from the centre along (dx, dy) pixels.
    Colour colourAt(double centreShare, Colour edge, double dx, double dy) const {
        if (g.focusX > 0 || g.focusY > 0) {
            // How far along this ray the scaled boundary lies.
            const double x = dx * pixelWidth, y = dy * pixelHeight;
            const double length = std::hypot(x, y);
            const double focus =
                length > 0 ? std::hypot(x * g.focusX, y * g.focusY) / length : g.focusX;
            centreShare = centreShare >= 1 - focus ? 1 : centreShare / (1 - focus);
        }
        if (!g.presets.empty()) {
            return colourAlong(g.presets, 1 - centreShare);
        }
        const double share = g.factors.empty() ? centreShare : factorAt(g.factors, centreShare);
        return mixColours(edge, g.centreColour, share);
    }

    // The triangle from the centre to the boundary edge from point i to j
    // (all in pixel units).
    void edge(DPoint centre, const std::vector<DPoint>& points, std::size_t i, std::size_t j) {
        const Colour from = g.colours[i], to = g.colours[j];
        forEachPixelInTriangle(image.width, image.height, centre, points[i], points[j],
                               [&](int x, int y, double wc, double wi, double wj) {
                                   const double along = wi + wj > 0 ? wj / (wi + wj) : 0;
                                   const DPoint& p = points[i];
                                   const DPoint& q = points[j];
                                   image.at(x, y) = colourAt(wc, mixColours(from, to, along),
                                                             p.x + (q.x - p.x) * along - centre.x,
                                                             p.y + (q.y - p.y) * along - centre.y);
                               });
    }

    // Clears the pixels whose centres lie outside the boundary (its figures
    // closed, alternate filling).
    void clearOutside(const std::vector<DPoint>& points) {
        std::vector<double> crossings;
        for (int y = 0; y < image.height; ++y) {
            const double py = y + 0.5;
            crossings.clear();
            std::size_t start = 0;
            for (const std::size_t end : g.figureEnds) {
                for (std::size_t i = start; i < end; ++i) {
                    const DPoint& p = points[i];
                    const DPoint& q = points[i + 1 < end ? i + 1 : start];
                    if ((p.y <= py) != (q.y <= py)) {
                        crossings.push_back(p.x + (q.x - p.x) * (py - p.y) / (q.y - p.y));
                    }
                }
                start = end;
            }
            std::sort(crossings.begin(), crossings.end());
            std::size_t next = 0;
            bool inside = false;
            for (int x = 0; x < image.width; ++x) {
                const double px = x + 0.5;
                while (next < crossings.size() && crossings[next] <= px) {
                    inside = !inside;
                    ++next;
                }
                if (!inside) {
                    image.at(x, y) = 0;
                }
            }
        }
    }

private:
    const PathGradient& g;
    RgbaImage& image;
    double pixelWidth;
    double pixelHeight;
};

} // namespace

std::optional<Shading> pathGradientShading(const PathGradient& g, const Matrix& toPicture,
                                           Canvas& canvas) {
    if (g.boundary.size() < 3 || g.colours.size() != g.boundary.size() || g.figureEnds.empty() ||
        g.figureEnds.back() != g.boundary.size()) {
        return std::nullopt;
    }
    double left = g.boundary[0].x, right = left, top = g.boundary[0].y, bottom = top;
    for (const DPoint& p : g.boundary) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    // A fan whose every triangle is flat covers nothing.
    double fanArea = 0;
    std::size_t start = 0;
    for (const std::size_t end : g.figureEnds) {
        for (std::size_t i = start; i < end; ++i) {
            const DPoint& p = g.boundary[i];
            const DPoint& q = g.boundary[i + 1 < end ? i + 1 : start];
            fanArea += std::abs((p.x - g.centre.x) * (q.y - g.centre.y) -
                                (q.x - g.centre.x) * (p.y - g.centre.y));
        }
        start = end;
    }
    const Matrix onto = g.brush.then(toPicture);
    if (!(fanArea > 0) || !(right > left) || !(bottom > top) || !std::isfinite(right - left) ||
        !std::isfinite(bottom - top) || !onto.finite() || onto.determinant() == 0) {
        return std::nullopt;
    }
    const auto side = [](double pixels) {
        return static_cast<int>(std::clamp(std::ceil(pixels), 1.0, double(kMaxShadedSide)));
    };
    const int w = side((right - left) * onto.xScale());
    const int h = side((bottom - top) * onto.yScale());
    // Counted: the image's pixels, and a row of work for each edge in each
    // row (the triangles' spans and the inside test), so that a boundary of
    // many points costs what it takes to draw.
    const long long work =
        static_cast<long long>(w) * h + static_cast<long long>(g.boundary.size()) * h;
    if (!canvas.reservePixels(work)) {
        return std::nullopt;
    }
    const double sx = (right - left) / w, sy = (bottom - top) / h;
    const auto pixel = [&](DPoint p) { return DPoint{(p.x - left) / sx, (p.y - top) / sy}; };
    std::vector<DPoint> points;
    points.reserve(g.boundary.size());
    for (const DPoint& p : g.boundary) {
        points.push_back(pixel(p));
    }
    const DPoint centre = pixel(g.centre);
    RgbaImage image(w, h, 0);
    FanPainter painter(g, image, sx, sy);
    start = 0;
    for (const std::size_t end : g.figureEnds) {
        for (std::size_t i = start; i < end; ++i) {
            painter.edge(centre, points, i, i + 1 < end ? i + 1 : start);
        }
        start = end;
    }
    painter.clearOutside(points);
    Shading s;
    s.kind = ShadingKind::Texture;
    s.spread = Spread::Pad;
    s.image = canvas.addImage(std::move(image));
    setShadingMatrix(s, Matrix{sx, 0, 0, sy, left, top}.then(onto));
    return s;
}

} // namespace harpoly::metafile
