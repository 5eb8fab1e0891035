#include "core/imaging/metafile_gradient_fill.h"

#include "core/imaging/byte_reader.h"
#include "core/imaging/metafile_shading.h"
#include "core/imaging/metafile_triangle_raster.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace harpoly::metafile {

namespace {

enum : std::uint32_t { kRectHorizontal = 0, kRectVertical = 1, kTriangles = 2 };

struct Vertex {
    double x = 0;
    double y = 0;
    std::array<double, 3> rgb{}; // 0..255
};

Colour opaque(const Vertex& v) {
    return 0xFF000000u | static_cast<Colour>(std::lround(v.rgb[0])) << 16 |
           static_cast<Colour>(std::lround(v.rgb[1])) << 8 |
           static_cast<Colour>(std::lround(v.rgb[2]));
}

Colour mid(const Vertex& a, const Vertex& b) {
    Vertex m;
    for (int k = 0; k < 3; ++k) {
        m.rgb[static_cast<std::size_t>(k)] =
            (a.rgb[static_cast<std::size_t>(k)] + b.rgb[static_cast<std::size_t>(k)]) / 2;
    }
    return opaque(m);
}

// A rectangle shaded from `from`'s colour on one edge to `to`'s on the
// other, along x or y.
void shadeRect(Canvas& canvas, const Vertex& from, const Vertex& to, bool vertical) {
    const double x1 = from.x, y1 = from.y, x2 = to.x, y2 = to.y;
    if (x1 == x2 || y1 == y2) {
        return;
    }
    // The shading's x runs 0..1 from one edge to the other.
    const Matrix own = vertical ? Matrix{0, y2 - y1, 1, 0, 0, y1} : Matrix{x2 - x1, 0, 0, 1, x1, 0};
    const Matrix toPicture = own.then(canvas.toPicture());
    if (!toPicture.finite() || toPicture.determinant() == 0) {
        return;
    }
    Shading s;
    s.kind = ShadingKind::Linear;
    s.spread = Spread::Pad;
    setShadingMatrix(s, toPicture);
    s.stops = {{0, opaque(from)}, {1, opaque(to)}};
    const std::int32_t index = canvas.addShading(std::move(s));
    if (index < 0) {
        return;
    }
    const Brush brush{BrushStyle::Shaded, mid(from, to), Hatch::Horizontal, -1, index};
    const Box box{static_cast<float>(std::min(x1, x2)), static_cast<float>(std::min(y1, y2)),
                  static_cast<float>(std::max(x1, x2)), static_cast<float>(std::max(y1, y2))};
    canvas.fillRects(std::span<const Box>(&box, 1), brush);
}

// A triangle shaded between its corners' colours, as a bitmap over its box
// (logical units) at about the picture's resolution, clear outside it.
void shadeTriangle(Canvas& canvas, const Vertex& a, const Vertex& b, const Vertex& c) {
    const double left = std::min({a.x, b.x, c.x}), right = std::max({a.x, b.x, c.x});
    const double top = std::min({a.y, b.y, c.y}), bottom = std::max({a.y, b.y, c.y});
    const double area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    if (!(right > left) || !(bottom > top) || area == 0 || !std::isfinite(area)) {
        return;
    }
    const Matrix& m = canvas.toPicture();
    const auto side = [](double pixels) {
        return static_cast<int>(std::clamp(std::ceil(pixels), 1.0, double(kMaxShadedSide)));
    };
    const int w = side((right - left) * m.xScale());
    const int h = side((bottom - top) * m.yScale());
    if (!canvas.reservePixels(static_cast<long long>(w) * h)) {
        return;
    }
    RgbaImage image(w, h, 0);
    const double sx = (right - left) / w, sy = (bottom - top) / h;
    const auto pixel = [&](const Vertex& v) { return DPoint{(v.x - left) / sx, (v.y - top) / sy}; };
    forEachPixelInTriangle(
        w, h, pixel(a), pixel(b), pixel(c), [&](int x, int y, double wa, double wb, double wc) {
            Vertex v;
            for (std::size_t k = 0; k < 3; ++k) {
                v.rgb[k] = std::clamp(wa * a.rgb[k] + wb * b.rgb[k] + wc * c.rgb[k], 0.0, 255.0);
            }
            image.at(x, y) = opaque(v);
        });
    const std::int32_t index = canvas.addImage(std::move(image));
    canvas.bitmap(left, top, right - left, bottom - top, index, 0, 0, w, h, RasterOp::Blend);
}

} // namespace

void playGradientFill(std::span<const std::uint8_t> record, Canvas& canvas) {
    ByteReader r(record);
    const std::uint32_t vertices = r.u32(24);
    const std::uint32_t meshes = r.u32(28);
    const std::uint32_t mode = r.u32(32);
    if (!r.ok() || record.size() < 36 || vertices > (record.size() - 36) / 16) {
        return;
    }
    // Vertices are read where the meshes name them, so that a record of
    // many vertices costs no memory beyond its own.
    const auto vertex = [&r](std::uint32_t i) {
        const std::size_t at = 36 + 16 * std::size_t{i};
        Vertex v;
        v.x = r.i32(at);
        v.y = r.i32(at + 4);
        for (std::size_t k = 0; k < 3; ++k) {
            v.rgb[k] = r.u16(at + 8 + 2 * k) >> 8; // 16-bit channels
        }
        return v;
    };
    const std::size_t meshAt = 36 + 16 * std::size_t{vertices};
    const std::size_t each = mode == kTriangles ? 12 : 8;
    if (mode > kTriangles || meshes > (record.size() - meshAt) / each) {
        return;
    }
    for (std::uint32_t i = 0; i < meshes && !canvas.full(); ++i) {
        const std::size_t at = meshAt + each * i;
        const std::uint32_t p = r.u32(at), q = r.u32(at + 4);
        if (mode == kTriangles) {
            const std::uint32_t s = r.u32(at + 8);
            if (p < vertices && q < vertices && s < vertices) {
                shadeTriangle(canvas, vertex(p), vertex(q), vertex(s));
            }
        } else if (p < vertices && q < vertices) {
            shadeRect(canvas, vertex(p), vertex(q), mode == kRectVertical);
        }
    }
}

} // namespace harpoly::metafile
