/*
 * Turns the bytes of EMF+ object records into the PlusObject values the player keeps: brushes,
 * pens, paths, regions, images, fonts and string formats. readPlusObject picks a reader by object
 * type, and ObjectReader reads each layout at fixed offsets through ByteReader, checking r.ok()
 * and bounds, so a damaged record gives nothing and leaves the object empty. The readers call one
 * another: a pen holds a brush, a texture brush holds an image, and a path gradient or region
 * holds a path. Bitmap images are decoded only after their pixels are reserved in the canvas
 * budget, and are then handed to the canvas, the one state shared across records. readPlusPoints
 * decodes point lists for paths and path-gradient boundaries.
 */
#include "core/imaging/metafile_emfplus_objects.h"

#include "core/errors.h"
#include "core/imaging/bmp_decoder.h"
#include "core/imaging/byte_reader.h"
#include "core/imaging/jpeg_decoder.h"
#include "core/imaging/metafile_shading.h"
#include "core/imaging/metafile_text.h"
#include "core/imaging/picture_header.h"
#include "core/imaging/png_decode.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace harpoly::metafile {

namespace {

// Halfway between two colours; a linear gradient brush's flat colour is its end colours mixed this
// way.
Colour mix(Colour a, Colour b) {
    return mixColours(a, b, 0.5);
}

// The size of a JPEG from its frame header; nothing when none is found.
std::optional<std::pair<int, int>> jpegSize(std::span<const std::uint8_t> data) {
    // Starts past the two-byte start-of-image marker, which compressedImage has already checked.
    // Each segment is a marker pair, then a big-endian length that counts itself but not the
    // marker, hence the step of 2 + length.
    std::size_t pos = 2;
    // pos + 9 < size keeps the reads up to pos + 8 inside the data; a zero length still moves on
    // by two bytes, so the loop ends.
    while (pos + 9 < data.size()) {
        if (data[pos] != 0xFF) {
            return std::nullopt;
        }
        const std::uint8_t marker = data[pos + 1];
        const std::size_t length = std::size_t{data[pos + 2]} << 8 | data[pos + 3];
        // Markers C0 to CF other than C4, C8 and CC are taken as frame headers; height is at pos+5
        // and width at pos+7, and the pair is returned width first. Example: FF C0 00 11 08 01 E0
        // 02 80 gives 640 wide, 480 high.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
            marker != 0xCC) {
            return std::pair{int(data[pos + 7]) << 8 | data[pos + 8],
                             int(data[pos + 5]) << 8 | data[pos + 6]};
        }
        pos += 2 + length;
    }
    return std::nullopt;
}

// Reads objects for the player; images go into the canvas, within its budget.
class ObjectReader {
public:
    explicit ObjectReader(Canvas& canvas) : canvas(canvas) {}

    // A brush; `colourOnly` (a pen's brush) leaves a texture's image undecoded.
    std::optional<PlusBrush> brushAt(std::span<const std::uint8_t> data, bool colourOnly = false) {
        ByteReader r(data);
        // The type at 4 picks the layout. The colour at 8 is a solid brush's colour, so it is read
        // before the switch and overwritten where other layouts mean something else. Every read is
        // checked once at the end through r.ok(), so a short record gives nothing rather than half
        // a brush.
        const std::uint32_t type = r.u32(4);
        PlusBrush b{Brush{BrushStyle::Solid, Colour(r.u32(8))}, std::nullopt, nullptr};
        switch (type) {
        case 0:
            break;
        case 1: { // hatch: style, fore, back
            const std::uint32_t style = r.u32(8);
            b.brush.style = BrushStyle::Hatch;
            // Styles above 5 fall back to a cross hatch; the foreground colour at 12 becomes the
            // brush colour.
            b.brush.hatch = style <= 5 ? static_cast<Hatch>(style) : Hatch::Cross;
            b.brush.colour = Colour(r.u32(12));
            break;
        }
        // A texture draws mid grey wherever only a colour is used, such as a pen's brush, where
        // colourOnly leaves the image undecoded and the canvas budget untouched.
        case 2:
            b.brush.colour = 0xFF808080u;
            if (!colourOnly) {
                b.shading = textureAt(data);
            }
            break;
        case 3:
            // Drawn from an image made when it fills something; a damaged
            // one fills with nothing.
            if (std::optional<PathGradient> g = pathGradientAt(data)) {
                // The centre colour, the same field pathGradientAt reads at 16, stands in as the
                // flat colour.
                b.brush.colour = Colour(r.u32(16));
                b.pathGradient = std::make_shared<const PathGradient>(std::move(*g));
            } else {
                b.brush.colour = 0;
            }
            break;
        case 4:
            // The flat colour is the midpoint of the end colours at 32 and 36; if the gradient
            // fails to read, this colour is still drawn solid.
            b.brush.colour = mix(Colour(r.u32(32)), Colour(r.u32(36)));
            b.shading = linearGradientAt(data);
            break;
        default:
            // Unknown brush types draw solid mid grey instead of making the brush nothing.
            b.brush.colour = 0xFF808080u;
            break;
        }
        if (!r.ok()) {
            return std::nullopt;
        }
        // Only a decoded shading or path gradient switches the style, so a failed texture or
        // linear gradient keeps its solid fallback colour.
        if (b.shading || b.pathGradient) {
            b.brush.style = BrushStyle::Shaded;
        }
        return b;
    }

    // Gradients: their own coordinates onto the world, after the brush's
    // transform when it has one.
    static constexpr std::uint32_t kBrushPath = 0x01;
    static constexpr std::uint32_t kBrushTransform = 0x02;
    static constexpr std::uint32_t kBrushPresetColours = 0x04;
    static constexpr std::uint32_t kBrushBlendH = 0x08;
    static constexpr std::uint32_t kBrushBlendV = 0x10;
    // A ramp with more stops than this counts as damage, which bounds both the stop vectors and
    // the reads.
    static constexpr std::size_t kMaxStops = 1024;

    // Wrap modes 0 and 2 repeat, 1 and 3 reflect, and any other value pads.
    static Spread spreadOf(std::uint32_t wrap) {
        switch (wrap) {
        case 0:
        case 2:
            return Spread::Repeat;
        case 1:
        case 3:
            return Spread::Reflect;
        default:
            return Spread::Pad;
        }
    }

    // The raw bits as a float; NaN and infinities become 0 so later arithmetic never carries them.
    static float finiteF(std::uint32_t bits) {
        const float v = std::bit_cast<float>(bits);
        return std::isfinite(v) ? v : 0.0f;
    }

    static Matrix matrixAt(ByteReader& r, std::size_t at) {
        const Matrix m{finiteF(r.u32(at)),      finiteF(r.u32(at + 4)),  finiteF(r.u32(at + 8)),
                       finiteF(r.u32(at + 12)), finiteF(r.u32(at + 16)), finiteF(r.u32(at + 20))};
        // A matrix with determinant 0 cannot be inverted, so it is replaced by a default Matrix
        // and the degenerate transform is dropped.
        return m.determinant() != 0 ? m : Matrix{};
    }

    // The positions (0..1) and raw values of the preset colours or blend
    // factors at `at`: the bytes they take, or nothing when they overrun the
    // data or are more than kMaxStops.
    static std::optional<std::size_t> rampAt(ByteReader& r, std::size_t at,
                                             std::vector<std::pair<float, std::uint32_t>>& ramp) {
        // Layout: a count, then count positions, then count values. Example: count 3 puts
        // positions at at+4..at+15 and values at at+16..at+27, and 28 is returned. Positions are
        // clamped into 0..1; values stay raw, for the caller to read as colours or float bits.
        ramp.clear();
        const std::uint32_t count = r.u32(at);
        if (!r.ok() || count == 0 || count > kMaxStops) {
            return std::nullopt;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            ramp.emplace_back(std::clamp(finiteF(r.u32(at + 4 + 4 * std::size_t{i})), 0.0f, 1.0f),
                              r.u32(at + 4 + 4 * std::size_t{count + i}));
        }
        // All positions and values are read before this check, so one failed read anywhere
        // discards the whole ramp.
        if (!r.ok()) {
            return std::nullopt;
        }
        return 4 + 8 * std::size_t{count};
    }

    static void sortStops(std::vector<GradientStop>& stops) {
        // Stable, so stops at equal offsets keep their record order and a hard colour edge stays
        // where it was.
        std::stable_sort(
            stops.begin(), stops.end(),
            [](const GradientStop& a, const GradientStop& b) { return a.offset < b.offset; });
    }

    // The colours along a gradient from `from` (offset 0) to `to` (offset
    // 1), or as preset colours or blend factors at `at` say.
    // The bytes they take, or nothing when they overrun the data.
    static std::optional<std::size_t> stopsAt(ByteReader& r, std::size_t at, std::uint32_t flags,
                                              Colour from, Colour to,
                                              std::vector<GradientStop>& stops) {
        stops.clear();
        // With no ramp, the gradient runs between the two end colours and takes no bytes.
        if (!(flags & (kBrushPresetColours | kBrushBlendH | kBrushBlendV))) {
            stops = {{0, from}, {1, to}};
            return 0;
        }
        std::vector<std::pair<float, std::uint32_t>> ramp;
        const std::optional<std::size_t> used = rampAt(r, at, ramp);
        for (const auto& [position, value] : ramp) {
            // Preset colours are used as given; a blend factor f mixes from toward to by f, so
            // 0.25 is a quarter of the way to `to`.
            stops.push_back({position, flags & kBrushPresetColours
                                           ? Colour(value)
                                           : mixColours(from, to, finiteF(value))});
        }
        // When the ramp fails, stops stay empty and the result is nothing, which callers treat as
        // damage.
        sortStops(stops);
        return used;
    }

    std::optional<Shading> linearGradientAt(std::span<const std::uint8_t> data) {
        ByteReader r(data);
        // Layout: flags 8, wrap 12, the rectangle's x, y, width and height at 16..28, start and
        // end colours at 32 and 36, then from 48 the optional transform and the ramp.
        const std::uint32_t flags = r.u32(8);
        Shading s;
        s.kind = ShadingKind::Linear;
        s.spread = spreadOf(r.u32(12));
        const double x = finiteF(r.u32(16)), y = finiteF(r.u32(20));
        const double w = finiteF(r.u32(24)), h = finiteF(r.u32(28));
        std::size_t at = 48;
        Matrix brush;
        if (flags & kBrushTransform) {
            brush = matrixAt(r, at);
            at += 24;
        }
        // A zero-width or zero-height rectangle would give a singular mapping, so it counts as
        // damage. stopsAt returning 0 bytes still holds a value, so only a failed ramp rejects
        // here.
        if (!r.ok() || w == 0 || h == 0 ||
            !stopsAt(r, at, flags, Colour(r.u32(32)), Colour(r.u32(36)), s.stops)) {
            return std::nullopt;
        }
        // The gradient's own unit square is scaled onto the rectangle before the brush transform
        // applies: with rectangle (10, 20, 100, 50), the point (1, 1) lands on (110, 70).
        setShadingMatrix(s, Matrix{w, 0, 0, h, x, y}.then(brush));
        return s;
    }

    static constexpr std::uint32_t kBrushFocusScales = 0x40;
    // A boundary longer than this (its curves flattened) is cut off there.
    static constexpr std::size_t kMaxBoundaryPoints = 8192;
    static constexpr int kCurveSteps = 8;

    // A path gradient: its centre, its boundary with a colour at each point
    // (one colour given is every point's; fewer than the points, the last
    // goes on), its ramp. Nothing when damaged.
    std::optional<PathGradient> pathGradientAt(std::span<const std::uint8_t> data) {
        // Layout: flags 8, centre colour 16, centre point 20 and 24, surrounding-colour count 28,
        // the colours from 32, then the boundary, the optional transform, the optional ramp and
        // the optional focus scales.
        ByteReader r(data);
        const std::uint32_t flags = r.u32(8);
        PathGradient g;
        g.centreColour = Colour(r.u32(16));
        g.centre = {finiteF(r.u32(20)), finiteF(r.u32(24))};
        const std::uint32_t surrounding = r.u32(28);
        // r.ok() comes first: a record under 32 bytes fails the read at 28, so data.size() - 32 is
        // not computed with a wrap-around. The bound keeps 32 + 4 × count inside the data.
        if (!r.ok() || surrounding > (data.size() - 32) / 4) {
            return std::nullopt;
        }
        std::size_t at = 32 + 4 * std::size_t{surrounding};
        PlusPath path;
        if (flags & kBrushPath) {
            const std::uint32_t size = r.u32(at);
            // The boundary path is prefixed by its byte size. A readable size field puts at + 4
            // inside the data, so this bound also keeps the path's bytes inside it.
            if (!r.ok() || size > data.size() - std::min(data.size(), at + 4)) {
                return std::nullopt;
            }
            std::optional<PlusPath> read = pathAt(data.subspan(at + 4, size));
            if (!read) {
                return std::nullopt;
            }
            path = std::move(*read);
            at += 4 + size;
        } else {
            const std::uint32_t count = r.u32(at);
            // With no path, the boundary is a plain list: a count, then uncompressed float points
            // (how is 0), all joined by lines (type 2).
            if (!r.ok() || !readPlusPoints(data, at + 4, count, path.points, 0)) {
                return std::nullopt;
            }
            path.types.assign(path.points.size(), 2);
            at += 4 + 8 * std::size_t{count};
        }
        // Example: with three surrounding colours and five points, points 0, 1 and 2 take colours
        // 0, 1 and 2, and points 3 and 4 repeat colour 2.
        const auto colourOf = [&](std::size_t point) {
            return surrounding == 0
                       ? g.centreColour
                       : Colour(r.u32(32 + 4 * std::min<std::size_t>(point, surrounding - 1)));
        };
        // The colour reads inside colourOf go through r, so the r.ok() check further down covers
        // them.
        flattenBoundary(path, colourOf, g);
        if (flags & kBrushTransform) {
            g.brush = matrixAt(r, at);
            at += 24;
        }
        std::vector<std::pair<float, std::uint32_t>> ramp;
        if (flags & (kBrushPresetColours | kBrushBlendH | kBrushBlendV)) {
            const std::optional<std::size_t> used = rampAt(r, at, ramp);
            if (!used) {
                return std::nullopt;
            }
            at += *used;
        }
        // Positions count from the boundary: blend factors are the share of
        // the centre colour, preset colours go from the boundary's to the
        // centre's (kept as stops from the centre out).
        for (const auto& [position, value] : ramp) {
            // Example: a preset at position 0.2 becomes a stop at 0.8 counted from the centre.
            if (flags & kBrushPresetColours) {
                g.presets.push_back({1 - position, Colour(value)});
            } else {
                // Factors keep their boundary-based positions, paired with the factor read as a
                // float.
                g.factors.emplace_back(position, finiteF(value));
            }
        }
        sortStops(g.presets);
        std::stable_sort(g.factors.begin(), g.factors.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        // This one check covers every colour, transform and ramp read since the count check.
        if (!r.ok()) {
            return std::nullopt;
        }
        // Focus scales are optional trailing data: a count that must be 2, then two floats, each
        // clamped into 0..0.999. A missing or short block leaves the defaults instead of rejecting
        // the brush.
        if (flags & kBrushFocusScales && at <= data.size() && data.size() - at >= 12 &&
            r.u32(at) == 2) {
            g.focusX = std::clamp(double(finiteF(r.u32(at + 4))), 0.0, 0.999);
            g.focusY = std::clamp(double(finiteF(r.u32(at + 8))), 0.0, 0.999);
        }
        return g;
    }

    // The points of `path` into `g`, each Bezier segment as kCurveSteps
    // lines whose colours run between its ends' colours, a figure ending
    // where the next begins; at most kMaxBoundaryPoints.
    template <class ColourOf>
    static void flattenBoundary(const PlusPath& path, const ColourOf& colourOf, PathGradient& g) {
        // add refuses points past kMaxBoundaryPoints, and its false return stops the walk.
        const auto add = [&g](DPoint p, Colour c) {
            if (g.boundary.size() >= kMaxBoundaryPoints) {
                return false;
            }
            g.boundary.push_back(p);
            g.colours.push_back(c);
            return true;
        };
        // Records a figure end only when points were added since the last one, so repeated starts
        // and an empty path make no empty figures.
        const auto endFigure = [&g] {
            const std::size_t start = g.figureEnds.empty() ? 0 : g.figureEnds.back();
            if (g.boundary.size() > start) {
                g.figureEnds.push_back(g.boundary.size());
            }
        };
        const std::vector<DPoint>& p = path.points;
        for (std::size_t i = 0; i < p.size() && i < path.types.size();) {
            // The low bit, which pathAt sets from 0x80, is masked off. Type 6 starts a figure, 4
            // is a Bezier control point, and the rest are line points.
            const std::uint8_t type = path.types[i] & ~1u;
            // A Bezier needs the point before it as its start, two more points, and a non-empty
            // boundary; otherwise the control point is added as a plain point.
            if (type == 4 && i > 0 && i + 2 < p.size() && !g.boundary.empty()) {
                const DPoint a = p[i - 1], b = p[i], c = p[i + 1], d = p[i + 2];
                const Colour from = colourOf(i - 1), to = colourOf(i + 2);
                // t runs 1/8 … 1 and skips 0, because the start point is already on the boundary.
                // At t = 1 the weights are 0, 0, 0, 1, so the last point is exactly d and takes
                // d's colour.
                for (int k = 1; k <= kCurveSteps; ++k) {
                    const double t = double(k) / kCurveSteps, u = 1 - t;
                    const double wa = u * u * u, wb = 3 * u * u * t, wc = 3 * u * t * t,
                                 wd = t * t * t;
                    if (!add({wa * a.x + wb * b.x + wc * c.x + wd * d.x,
                              wa * a.y + wb * b.y + wc * c.y + wd * d.y},
                             mixColours(from, to, t))) {
                        // Only the inner loop stops here, but any later add fails as well, so
                        // nothing more reaches the boundary.
                        break;
                    }
                }
                i += 3;
                continue;
            }
            // A start point closes the figure before it before starting its own.
            if (type == 6) {
                endFigure();
            }
            if (!add(p[i], colourOf(i))) {
                break;
            }
            ++i;
        }
        // Closes the last figure.
        endFigure();
    }

    std::optional<Shading> textureAt(std::span<const std::uint8_t> data) {
        ByteReader r(data);
        // Layout: flags 8, wrap 12, an optional transform at 16, then the image record.
        const std::uint32_t flags = r.u32(8);
        Shading s;
        s.kind = ShadingKind::Texture;
        // Tiled, flipped every other tile across x, y or both, or clamped:
        // the image once.
        const std::uint32_t wrap = r.u32(12);
        // Example: wrap 3 repeats with every other tile flipped both ways; wrap 0 repeats with no
        // flips.
        s.spread = wrap == 4 ? Spread::Pad : Spread::Repeat;
        s.mirrorX = wrap == 1 || wrap == 3;
        s.mirrorY = wrap == 2 || wrap == 3;
        std::size_t at = 16;
        Matrix brush;
        if (flags & kBrushTransform) {
            brush = matrixAt(r, at);
            at += 24;
        }
        if (!r.ok() || at > data.size()) {
            return std::nullopt;
        }
        const std::optional<PlusImage> image = imageAt(data.subspan(at));
        // A metafile image has no canvas image (index -1), so it cannot fill as a texture and the
        // brush keeps its grey colour.
        if (!image || image->image < 0) {
            return std::nullopt;
        }
        s.image = image->image;
        // Unlike a linear gradient, no rectangle is mapped in; only the brush transform applies.
        setShadingMatrix(s, brush);
        return s;
    }

    std::optional<PlusPen> penAt(std::span<const std::uint8_t> data) {
        ByteReader r(data);
        // Layout: pen flags 8, unit 12, width 16, then optional fields in flag-bit order, each
        // present only when its bit is set, and last the pen's brush.
        const std::uint32_t penFlags = r.u32(8);
        PlusPen p;
        // Without the flags that set them, lines end flat and corners are
        // mitred.
        p.pen.cap = LineCap::Flat;
        p.pen.join = LineJoin::Miter;
        p.unit = r.u32(12);
        // The sign is dropped, and a non-finite width becomes 0.
        p.width = std::abs(std::bit_cast<float>(r.u32(16)));
        if (!std::isfinite(p.width)) {
            p.width = 0;
        }
        std::size_t at = 20;
        // Steps over fields this reader does not use, by their fixed sizes.
        const auto skip = [&](std::uint32_t flag, std::size_t bytes) {
            if (penFlags & flag) {
                at += bytes;
            }
        };
        skip(0x01, 24);
        if (penFlags & 0x02) {
            // Cap 0 is flat, 2 is round, and any other value is square.
            p.pen.cap = r.u32(at) == 0   ? LineCap::Flat
                        : r.u32(at) == 2 ? LineCap::Round
                                         : LineCap::Square;
            at += 4;
        }
        skip(0x04, 4);
        if (penFlags & 0x08) {
            const std::uint32_t join = r.u32(at);
            p.pen.join = join == 1   ? LineJoin::Bevel
                         : join == 2 ? LineJoin::Round
                                     : LineJoin::Miter;
            at += 4;
        }
        skip(0x10, 4);
        if (penFlags & 0x20) {
            const std::uint32_t style = r.u32(at);
            // Styles 1 and 5 both give dashes; unknown styles are solid.
            p.pen.style = style == 1   ? PenStyle::Dash
                          : style == 2 ? PenStyle::Dot
                          : style == 3 ? PenStyle::DashDot
                          : style == 4 ? PenStyle::DashDotDot
                          : style == 5 ? PenStyle::Dash
                                       : PenStyle::Solid;
            at += 4;
        }
        skip(0x40, 4);
        skip(0x80, 4);
        if (penFlags & 0x100) {
            // An array of 4-byte entries after its count. The count is capped at 2^20, so at
            // cannot overflow before the bounds check below.
            at += 4 + std::size_t{std::min<std::uint32_t>(r.u32(at), 1u << 20)} * 4;
        }
        skip(0x200, 4);
        if (penFlags & 0x400) {
            at += 4 + std::size_t{std::min<std::uint32_t>(r.u32(at), 1u << 20)} * 4;
        }
        if (penFlags & 0x800) {
            // Size-prefixed byte blobs, capped at 2^26 bytes for the same reason.
            at += 4 + std::size_t{std::min<std::uint32_t>(r.u32(at), 1u << 26)};
        }
        if (penFlags & 0x1000) {
            at += 4 + std::size_t{std::min<std::uint32_t>(r.u32(at), 1u << 26)};
        }
        // A skipped field that runs past the end shows up here as at beyond the data, even when no
        // read failed.
        if (!r.ok() || at > data.size()) {
            return std::nullopt;
        }
        // Only the brush's colour is kept. A damaged brush leaves the pen's default colour rather
        // than rejecting the pen.
        if (const std::optional<PlusBrush> b = brushAt(data.subspan(at), true)) {
            p.pen.colour = b->brush.colour;
        }
        p.pen.geometric = true;
        return p;
    }

    // Path points and their types, from `at` of `data`.
    std::optional<PlusPath> pathAt(std::span<const std::uint8_t> data) {
        ByteReader r(data);
        // Layout: point count at 4, path flags at 8, points from 12 in the form the flags give,
        // then one type byte per point or run-length pairs.
        const std::uint32_t count = r.u32(4);
        const std::uint16_t pathFlags = r.u16(8);
        // Every encoding uses at least a byte per point, so a count above the data size is damage,
        // caught before anything is reserved.
        if (!r.ok() || count > data.size()) {
            return std::nullopt;
        }
        PlusPath path;
        const std::optional<std::size_t> used =
            readPlusPoints(data, 12, count, path.points, pathFlags);
        if (!used) {
            return std::nullopt;
        }
        std::size_t at = 12 + *used;
        path.types.reserve(count);
        while (path.types.size() < count) {
            if (at >= data.size()) {
                return std::nullopt;
            }
            std::uint8_t type = data[at];
            std::size_t run = 1;
            if (pathFlags & 0x1000) { // run-length encoded types
                // A run byte's low six bits are the count, with 0 meaning 1, and the next byte is
                // the type. Example: bytes 03 01 add three line points.
                run = std::max<std::size_t>(1, data[at] & 0x3F);
                ++at;
                if (at >= data.size()) {
                    return std::nullopt;
                }
                type = data[at];
            }
            ++at;
            const unsigned kind = type & 0x07;
            // Kind 0 becomes 6 (figure start), 3 becomes 4 (Bezier), and any other kind 2 (line);
            // bit 0x80 sets the low bit that flattenBoundary masks off.
            std::uint8_t pt = kind == 0 ? 6 : kind == 3 ? 4 : 2;
            if (type & 0x80) {
                pt |= 1;
            }
            // A run longer than the points left is cut to count.
            for (std::size_t k = 0; k < run && path.types.size() < count; ++k) {
                path.types.push_back(pt);
            }
        }
        return path;
    }

    std::optional<PlusFont> fontAt(std::span<const std::uint8_t> data) {
        ByteReader r(data);
        PlusFont f;
        // Layout: em size 4, unit 8, style 12, name length 20 in UTF-16 units, name from 24. A
        // negative size turns positive; an infinite or NaN size is damage.
        f.emSize = std::abs(std::bit_cast<float>(r.u32(4)));
        f.unit = r.u32(8);
        f.style = r.i32(12);
        const std::uint32_t length = r.u32(20);
        // The read at 20 fails for records under 24 bytes, so the subtraction in the bound is
        // reached only when it cannot wrap. Example: 40 bytes allow a name of at most 8 units.
        if (!r.ok() || !std::isfinite(f.emSize) || length > (data.size() - 24) / 2) {
            return std::nullopt;
        }
        f.family = faceFromUtf16(data.subspan(24, std::size_t{length} * 2));
        return f;
    }

    // Regions nest their nodes; a tree deeper than this, or of more nodes,
    // is damaged.
    static constexpr int kMaxRegionDepth = 64;
    static constexpr std::size_t kMaxRegionNodes = 4096;

    std::optional<PlusRegion> regionAt(std::span<const std::uint8_t> data) {
        PlusRegion region;
        // The node tree starts at 8. Nodes are stored flat and refer to each other by index, with
        // the root at 0.
        std::size_t at = 8;
        if (regionNode(data, at, region, 0) < 0) {
            return std::nullopt;
        }
        return region;
    }

    // The node at `at` and everything under it; its index, or -1 when damaged.
    std::int32_t regionNode(std::span<const std::uint8_t> data, std::size_t& at, PlusRegion& region,
                            int depth) {
        ByteReader r(data);
        const std::uint32_t type = r.u32(at);
        // Depth and node count are checked before anything is added, which bounds the recursion
        // and memory for any input.
        if (!r.ok() || depth > kMaxRegionDepth || region.nodes.size() >= kMaxRegionNodes) {
            return -1;
        }
        at += 4;
        using Kind = PlusRegion::Node::Kind;
        const auto index = static_cast<std::int32_t>(region.nodes.size());
        // The slot is taken before the children, so a parent's index is lower than its children's.
        region.nodes.emplace_back();
        if (type >= 1 && type <= 5) {
            const std::int32_t left = regionNode(data, at, region, depth + 1);
            // The right child is read only if the left one succeeded. Both share at, so the right
            // child starts where the left one ended.
            const std::int32_t right = left < 0 ? -1 : regionNode(data, at, region, depth + 1);
            if (right < 0) {
                return -1;
            }
            // The reference is taken only after the recursion, because adding children can
            // reallocate the vector.
            PlusRegion::Node& node = region.nodes[static_cast<std::size_t>(index)];
            node.kind = Kind::Combine;
            // The type value 1..5 itself is stored as the combine mode.
            node.mode = type;
            node.left = left;
            node.right = right;
            return index;
        }
        PlusRegion::Node node;
        if (type == 0x10000000u) {
            const double x = finiteF(r.u32(at)), y = finiteF(r.u32(at + 4));
            node.kind = Kind::Rect;
            // Stored as left, top, right, bottom: x 10, y 5, width 20, height 30 give (10, 5, 30,
            // 35).
            node.rect = {float(x), float(y), float(x + finiteF(r.u32(at + 8))),
                         float(y + finiteF(r.u32(at + 12)))};
            at += 16;
        } else if (type == 0x10000001u) {
            const std::uint32_t size = r.u32(at);
            // A path node is a byte size followed by that many bytes; the check keeps both inside
            // the data.
            if (!r.ok() || at + 4 > data.size() || size > data.size() - (at + 4)) {
                return -1;
            }
            std::optional<PlusPath> path = pathAt(data.subspan(at + 4, size));
            if (!path) {
                return -1;
            }
            node.kind = Kind::Path;
            node.path = std::move(*path);
            at += 4 + size;
        } else if (type == 0x10000002u) {
            node.kind = Kind::Empty;
        } else if (type == 0x10000003u) {
            node.kind = Kind::Everything;
        } else {
            // An unknown node type makes the whole region damaged, and the half-filled slot is
            // discarded with it.
            return -1;
        }
        if (!r.ok()) {
            return -1;
        }
        region.nodes[static_cast<std::size_t>(index)] = std::move(node);
        return index;
    }

    std::optional<PlusImage> imageAt(std::span<const std::uint8_t> data) {
        ByteReader r(data);
        // Image type at 4: 2 is a metafile kept as bytes, 1 is a bitmap, and anything else gives
        // nothing.
        if (r.u32(4) == 2) {
            // A metafile: its type (WMF, placeable WMF, EMF, EMF+), size, bytes.
            const std::uint32_t size = r.u32(12);
            // A successful read at 12 means at least 16 bytes, so data.size() - 16 does not wrap.
            if (!r.ok() || size == 0 || size > data.size() - 16) {
                return std::nullopt;
            }
            // The metafile bytes are copied out into a shared vector; no canvas image is made,
            // hence index -1.
            return PlusImage{-1, std::make_shared<const std::vector<std::uint8_t>>(
                                     data.begin() + 16, data.begin() + 16 + size)};
        }
        if (r.u32(4) != 1) {
            return std::nullopt;
        }
        // Bitmap layout: width 8, height 12, stride 16, pixel format 20, kind 24, then the body
        // from 28.
        const std::int32_t width = r.i32(8);
        const std::int32_t height = r.i32(12);
        const std::int32_t stride = r.i32(16);
        const std::uint32_t format = r.u32(20);
        const std::uint32_t kind = r.u32(24);
        if (!r.ok()) {
            return std::nullopt;
        }
        std::optional<RgbaImage> image;
        const std::span<const std::uint8_t> body = data.subspan(28);
        // Kind 1 is a compressed file; any other kind is raw pixels, accepted only within
        // kMaxMetafileSide on each side.
        if (kind == 1) {
            image = compressedImage(body);
        } else if (width > 0 && height > 0 && width <= kMaxMetafileSide &&
                   height <= kMaxMetafileSide) {
            image = pixelImage(body, width, height, stride, format);
        }
        if (!image) {
            return std::nullopt;
        }
        // The canvas takes the image and returns the index that later records use to refer to it.
        return PlusImage{canvas.addImage(std::move(*image)), nullptr};
    }

    std::optional<RgbaImage> compressedImage(std::span<const std::uint8_t> body) {
        // pixels stays -1 for an unrecognised body, which is rejected below.
        long long pixels = -1;
        const bool png = isPngSignature(body);
        const bool jpeg = body.size() > 2 && body[0] == 0xFF && body[1] == 0xD8;
        const bool bmp = body.size() > 2 && body[0] == 'B' && body[1] == 'M';
        // Big-endian 32 bits, or 0 when out of range, which makes pixels 0 and rejects the image.
        const auto be32 = [&body](std::size_t at) {
            return at + 4 <= body.size() ? std::uint32_t{body[at]} << 24 | body[at + 1] << 16 |
                                               body[at + 2] << 8 | body[at + 3]
                                         : 0u;
        };
        if (png) {
            // Width and height come from the fixed offsets 16 and 20 of the PNG header.
            pixels = static_cast<long long>(be32(16)) * be32(20);
        } else if (jpeg) {
            if (const auto size = jpegSize(body)) {
                pixels = static_cast<long long>(size->first) * size->second;
            }
        } else if (bmp) {
            try {
                // bmpHeaderSize throws on a damaged header, and that counts as damage here too.
                const PixelSize size = bmpHeaderSize(body.data(), body.size());
                pixels = static_cast<long long>(size.width) * size.height;
            } catch (const Error&) {
                return std::nullopt;
            }
        }
        // The size is checked and the pixels reserved in the canvas budget before decoding, so an
        // oversized image is refused without being decoded.
        if (pixels <= 0 || pixels > kMaxDecodedPixels || !canvas.reservePixels(pixels)) {
            return std::nullopt;
        }
        try {
            if (png) {
                // The PNG decoder is given kMaxMetafileSide as its own side limit.
                return decodePng(body, kMaxMetafileSide);
            }
            if (jpeg) {
                return decodeJpegMemory(body.data(), body.size()).image;
            }
            return decodeBmpMemory(body.data(), body.size()).image;
        } catch (const Error&) {
            return std::nullopt;
        }
    }

    std::optional<RgbaImage> pixelImage(std::span<const std::uint8_t> body, int width, int height,
                                        int stride, std::uint32_t format) {
        // Bits per pixel sit in the format's second byte; for example, 0x0026200A gives 0x20,
        // which is 32.
        const int bits = static_cast<int>(format >> 8 & 0xFF);
        std::vector<Colour> palette;
        std::size_t at = 0;
        ByteReader r(body);
        // The palette is a count at 4 (at most 256) followed by that many colours from 8; the
        // pixels follow it.
        if (format & 0x00010000u) { // indexed: a palette first
            const std::uint32_t count = r.u32(4);
            if (count > 256 || !r.ok()) {
                return std::nullopt;
            }
            for (std::uint32_t i = 0; i < count; ++i) {
                palette.push_back(r.u32(8 + 4 * std::size_t{i}));
            }
            at = 8 + 4 * std::size_t{count};
        }
        // Rows must be whole: stride positive, at least width × bytes per pixel, with height rows
        // fitting after the palette. Example: width 10 at 24 bits needs a stride of at least 30;
        // with stride 32 and height 5 the body needs 160 bytes past the palette. Pixels are
        // reserved only once these checks pass.
        if (stride <= 0 || (bits != 32 && bits != 24 && bits != 8) ||
            static_cast<long long>(stride) < static_cast<long long>(width) * bits / 8 ||
            at > body.size() ||
            static_cast<long long>(stride) * height > static_cast<long long>(body.size() - at) ||
            !canvas.reservePixels(static_cast<long long>(width) * height)) {
            return std::nullopt;
        }
        // Only these two exact formats keep alpha; every other format is made opaque.
        const bool premultiplied = format == 0x000E200Bu;
        const bool alpha = format == 0x0026200Au || premultiplied;
        RgbaImage image(width, height, 0);
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* row = body.data() + at + static_cast<std::size_t>(y) * stride;
            for (int x = 0; x < width; ++x) {
                Colour c = 0;
                if (bits == 8) {
                    // An index beyond the palette, or any index when no palette was given, gives
                    // opaque black.
                    c = row[x] < palette.size() ? palette[row[x]] : 0xFF000000u;
                } else {
                    const std::uint8_t* p = row + x * (bits / 8);
                    std::uint32_t a = bits == 32 && alpha ? p[3] : 255;
                    // Pixels are stored blue, green, red, then alpha.
                    std::uint32_t red = p[2], green = p[1], blue = p[0];
                    // Premultiplied channels are divided back by alpha: alpha 128 with red 64
                    // gives 64 × 255 / 128 = 127. Alpha 0 and 255 are left unchanged, and results
                    // are capped at 255.
                    if (premultiplied && a > 0 && a < 255) {
                        red = std::min<std::uint32_t>(255, red * 255 / a);
                        green = std::min<std::uint32_t>(255, green * 255 / a);
                        blue = std::min<std::uint32_t>(255, blue * 255 / a);
                    }
                    c = a << 24 | red << 16 | green << 8 | blue;
                }
                image.at(x, y) = c;
            }
        }
        return image;
    }

private:
    Canvas& canvas;
};

} // namespace

// Reads count points starting at at in rec, in one of three encodings chosen by how, into out, and
// returns the bytes they took.
std::optional<std::size_t> readPlusPoints(std::span<const std::uint8_t> rec, std::size_t at,
                                          std::size_t count, std::vector<DPoint>& out,
                                          std::uint16_t how) {
    const auto fits = [&rec](std::size_t from, std::size_t length) {
        return from <= rec.size() && length <= rec.size() - from;
    };
    ByteReader r(rec);
    const auto f32 = [&r](std::size_t from) {
        const double v = std::bit_cast<float>(r.u32(from));
        return std::isfinite(v) ? v : 0.0;
    };
    out.clear();
    // Each encoding takes at least a byte per point, so this rejects impossible counts early and
    // keeps count × each from overflowing.
    if (count > rec.size()) {
        return std::nullopt;
    }
    if (how & kPlusRelative) {
        std::size_t pos = at;
        DPoint last;
        const auto coordinate = [&](double& v) {
            if (!fits(pos, 1)) {
                return false;
            }
            const std::uint8_t b = rec[pos];
            if (!(b & 0x80)) {
                // One byte with its top bit clear is a 7-bit signed value: shifting left one bit
                // and reading as int8 sign-extends bit 6, and halving restores the value. Example:
                // 0x3F gives 63, 0x7F gives -1.
                v = static_cast<std::int8_t>(static_cast<std::uint8_t>(b << 1)) / 2;
                ++pos;
                return true;
            }
            if (!fits(pos, 2)) {
                return false;
            }
            // Otherwise two bytes make a 15-bit signed value: 0x80 0x05 gives 5, and 0xFF 0xFF
            // gives -1.
            const int raw = (b & 0x7F) << 8 | rec[pos + 1];
            v = raw >= 0x4000 ? raw - 0x8000 : raw;
            pos += 2;
            return true;
        };
        for (std::size_t i = 0; i < count; ++i) {
            double dx = 0, dy = 0;
            if (!coordinate(dx) || !coordinate(dy)) {
                return std::nullopt;
            }
            // Each pair is a step from the point before; the first step starts from a default
            // DPoint.
            last = {last.x + dx, last.y + dy};
            out.push_back(last);
        }
        return pos - at;
    }
    // Compressed points are two 16-bit signed integers; plain points are two floats, and
    // non-finite coordinates read as 0.
    const std::size_t each = how & kPlusCompressed ? 4 : 8;
    if (!fits(at, count * each)) {
        return std::nullopt;
    }
    out.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t p = at + i * each;
        out[i] = each == 4 ? DPoint{double(static_cast<std::int16_t>(r.u16(p))),
                                    double(static_cast<std::int16_t>(r.u16(p + 2)))}
                           : DPoint{f32(p), f32(p + 4)};
    }
    return count * each;
}

// Builds the object for an EMF+ object type code; an unreadable layout or unknown type leaves the
// default PlusObject.
PlusObject readPlusObject(unsigned type, std::span<const std::uint8_t> data, Canvas& canvas) {
    ObjectReader reader(canvas);
    PlusObject made;
    switch (type) {
    case 1:
        if (auto b = reader.brushAt(data)) {
            made = std::move(*b);
        }
        break;
    case 2:
        if (auto p = reader.penAt(data)) {
            made = std::move(*p);
        }
        break;
    case 3:
        if (auto p = reader.pathAt(data)) {
            made = std::move(*p);
        }
        break;
    case 4:
        if (auto g = reader.regionAt(data)) {
            made = std::move(*g);
        }
        break;
    case 5:
        if (auto i = reader.imageAt(data)) {
            made = *i;
        }
        break;
    case 6:
        if (auto f = reader.fontAt(data)) {
            made = std::move(*f);
        }
        break;
    case 7: {
        ByteReader r(data);
        // A string format keeps the two values at 12 and 16 as read.
        made = PlusFormat{r.u32(12), r.u32(16)};
        break;
    }
    default:
        break;
    }
    return made;
}

} // namespace harpoly::metafile
