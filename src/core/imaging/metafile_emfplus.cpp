#include "core/imaging/metafile_emfplus.h"

#include "core/errors.h"
#include "core/imaging/bmp_decoder.h"
#include "core/imaging/byte_reader.h"
#include "core/imaging/jpeg_decoder.h"
#include "core/imaging/metafile_objects.h"
#include "core/imaging/metafile_symbols.h"
#include "core/imaging/metafile_text.h"
#include "core/imaging/picture_header.h"
#include "core/imaging/png_decode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <variant>
#include <vector>

namespace harpoly::metafile {

namespace {

constexpr std::uint32_t kEmfPlusIdentifier = 0x2B464D45; // "EMF+"

enum : std::uint16_t {
    kHeader = 0x4001,
    kGetDc = 0x4004,
    kObject = 0x4008,
    kClear = 0x4009,
    kFillRects = 0x400A,
    kDrawRects = 0x400B,
    kFillPolygon = 0x400C,
    kDrawLines = 0x400D,
    kFillEllipse = 0x400E,
    kDrawEllipse = 0x400F,
    kFillPie = 0x4010,
    kDrawPie = 0x4011,
    kDrawArc = 0x4012,
    kFillRegion = 0x4013,
    kFillPath = 0x4014,
    kDrawPath = 0x4015,
    kFillClosedCurve = 0x4016,
    kDrawClosedCurve = 0x4017,
    kDrawCurve = 0x4018,
    kDrawBeziers = 0x4019,
    kDrawImage = 0x401A,
    kDrawImagePoints = 0x401B,
    kDrawString = 0x401C,
    kSave = 0x4025,
    kRestore = 0x4026,
    kBeginContainer = 0x4027,
    kBeginContainerNoParams = 0x4028,
    kEndContainer = 0x4029,
    kSetWorldTransform = 0x402A,
    kResetWorldTransform = 0x402B,
    kMultiplyWorldTransform = 0x402C,
    kTranslateWorldTransform = 0x402D,
    kScaleWorldTransform = 0x402E,
    kRotateWorldTransform = 0x402F,
    kSetPageTransform = 0x4030,
    kResetClip = 0x4031,
    kSetClipRect = 0x4032,
    kSetClipPath = 0x4033,
    kSetClipRegion = 0x4034,
    kOffsetClip = 0x4035,
    kDrawDriverString = 0x4036,
};

// Record flags.
constexpr std::uint16_t kColourBrush = 0x8000; // the brush field is an ARGB colour
constexpr std::uint16_t kCompressed = 0x4000;  // 16-bit integer coordinates
constexpr std::uint16_t kWinding = 0x2000;     // fills; DrawLines: closed
constexpr std::uint16_t kRelative = 0x0800;    // points relative to the last
constexpr std::uint16_t kAppend = 0x2000;      // transforms: after the world transform
constexpr std::uint16_t kContinued = 0x8000;   // objects: more records follow

// Objects that GDI+ stores in larger pieces than this are left out.
constexpr std::size_t kMaxObjectBytes = 64u << 20;
constexpr std::size_t kObjectSlots = 64;

struct PlusPen {
    LogPen pen;
    double width = 0;
    unsigned unit = 0;
};

struct PlusPath {
    std::vector<DPoint> points;
    std::vector<std::uint8_t> types; // PT_MOVETO, PT_LINETO, PT_BEZIERTO | PT_CLOSEFIGURE
};

struct PlusImage {
    std::int32_t image = -1; // canvas image
};

struct PlusFont {
    double emSize = 0;
    unsigned unit = 0;
    int style = 0;
    std::string family;
};

struct PlusFormat {
    unsigned align = 0;
    unsigned lineAlign = 0;
};

// A region as the canvas can take it: a chain of rectangles or paths
// combined in turn, or everything.
struct PlusRegion {
    struct Step {
        ClipOp op = ClipOp::Replace;
        bool isPath = false;
        Box rect;
        PlusPath path;
    };
    bool infinite = false;
    std::vector<Step> steps;
};

using PlusObject = std::variant<std::monostate, Brush, PlusPen, PlusPath, PlusImage, PlusFont,
                                PlusFormat, PlusRegion>;

Colour argb(std::uint32_t v) {
    return v;
}

Colour mix(Colour a, Colour b) {
    Colour out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        out |= (((a >> shift & 0xFFu) + (b >> shift & 0xFFu)) / 2) << shift;
    }
    return out;
}

// The size of a JPEG from its frame header; nothing when none is found.
std::optional<std::pair<int, int>> jpegSize(std::span<const std::uint8_t> data) {
    std::size_t pos = 2;
    while (pos + 9 < data.size()) {
        if (data[pos] != 0xFF) {
            return std::nullopt;
        }
        const std::uint8_t marker = data[pos + 1];
        const std::size_t length = std::size_t{data[pos + 2]} << 8 | data[pos + 3];
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
            marker != 0xCC) {
            return std::pair{int(data[pos + 7]) << 8 | data[pos + 8],
                             int(data[pos + 5]) << 8 | data[pos + 6]};
        }
        pos += 2 + length;
    }
    return std::nullopt;
}

} // namespace

struct EmfPlusPlayer::State {
    explicit State(Canvas& c) : canvas(c) {}

    Canvas& canvas;
    bool seenHeader = false;
    bool dual = false;
    bool emfDraws = true;
    bool getDc = false;
    bool display = true;
    double dpiX = 96;
    double dpiY = 96;

    Matrix world;
    unsigned pageUnit = 1; // UnitDisplay
    double pageScale = 1;
    bool transformDirty = true;

    struct Saved {
        std::uint32_t id = 0;
        Matrix world;
        unsigned pageUnit = 1;
        double pageScale = 1;
        int depth = 0; // the canvas's saved state
    };
    std::vector<Saved> saved;

    std::array<PlusObject, kObjectSlots> objects{};
    // A large object arriving in pieces.
    std::vector<std::uint8_t> pending;
    std::size_t pendingTotal = 0;
    int pendingSlot = -1;
    unsigned pendingType = 0;
    int completedSlot = -1; // filled by its flagged pieces; an unflagged last one is dropped

    TextDecoder decoder;
    std::vector<double> advances;

    std::span<const std::uint8_t> rec;
    std::uint16_t flags = 0;

    // ------------------------------------------------------------ reading

    std::uint32_t u32(std::size_t at) const { return ByteReader(rec).u32(at); }
    std::int32_t i32(std::size_t at) const { return ByteReader(rec).i32(at); }
    std::uint16_t u16(std::size_t at) const { return ByteReader(rec).u16(at); }
    double f32(std::size_t at) const {
        const double v = std::bit_cast<float>(u32(at));
        return std::isfinite(v) ? v : 0;
    }
    bool fits(std::size_t at, std::size_t length) const {
        return at <= rec.size() && length <= rec.size() - at;
    }

    // `count` points at `at` in the form the flags say; the bytes they take,
    // or nothing when they overrun the record.
    std::optional<std::size_t> points(std::size_t at, std::size_t count, std::vector<DPoint>& out,
                                      std::uint16_t how) const {
        out.clear();
        if (count > rec.size()) {
            return std::nullopt;
        }
        if (how & kRelative) {
            std::size_t pos = at;
            DPoint last;
            const auto coordinate = [&](double& v) {
                if (!fits(pos, 1)) {
                    return false;
                }
                const std::uint8_t b = rec[pos];
                if (!(b & 0x80)) {
                    v = static_cast<std::int8_t>(static_cast<std::uint8_t>(b << 1)) / 2;
                    ++pos;
                    return true;
                }
                if (!fits(pos, 2)) {
                    return false;
                }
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
                last = {last.x + dx, last.y + dy};
                out.push_back(last);
            }
            return pos - at;
        }
        const std::size_t each = how & kCompressed ? 4 : 8;
        if (!fits(at, count * each)) {
            return std::nullopt;
        }
        out.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t p = at + i * each;
            out[i] = each == 4 ? DPoint{double(static_cast<std::int16_t>(u16(p))),
                                        double(static_cast<std::int16_t>(u16(p + 2)))}
                               : DPoint{f32(p), f32(p + 4)};
        }
        return count * each;
    }

    // A rectangle (x, y, width, height); `compressed` for 16-bit integers.
    std::optional<Box> rect(std::size_t at, bool compressed) const {
        if (compressed) {
            if (!fits(at, 8)) {
                return std::nullopt;
            }
            const double x = static_cast<std::int16_t>(u16(at));
            const double y = static_cast<std::int16_t>(u16(at + 2));
            return Box{float(x), float(y), float(x + static_cast<std::int16_t>(u16(at + 4))),
                       float(y + static_cast<std::int16_t>(u16(at + 6)))};
        }
        if (!fits(at, 16)) {
            return std::nullopt;
        }
        const double x = f32(at), y = f32(at + 4);
        return Box{float(x), float(y), float(x + f32(at + 8)), float(y + f32(at + 12))};
    }

    Matrix matrix(std::size_t at) const {
        return {f32(at), f32(at + 4), f32(at + 8), f32(at + 12), f32(at + 16), f32(at + 20)};
    }

    // ------------------------------------------------------------ transforms

    // Device pixels per unit (World and Pixel: one).
    double unitScale(unsigned unit, double dpi) const {
        switch (unit) {
        case 1: // Display
            return display ? 1 : dpi / 100;
        case 3: // Point
            return dpi / 72;
        case 4: // Inch
            return dpi;
        case 5: // Document
            return dpi / 300;
        case 6: // Millimetre
            return dpi / 25.4;
        default:
            return 1;
        }
    }

    double pageFactor() const { return unitScale(pageUnit, dpiY) * pageScale; }

    void applyTransform() {
        if (!transformDirty) {
            return;
        }
        const double sx = unitScale(pageUnit, dpiX) * pageScale;
        const double sy = unitScale(pageUnit, dpiY) * pageScale;
        canvas.modifyWorldTransform(world.then(Matrix{sx, 0, 0, sy, 0, 0}), 4);
        transformDirty = false;
    }

    // GDI+ prepends a transform (it acts first) unless told to append it.
    void changeWorld(const Matrix& m) {
        world = flags & kAppend ? world.then(m) : m.then(world);
        transformDirty = true;
    }

    // ------------------------------------------------------------ objects

    template <typename T> const T* object(std::uint32_t id) const {
        return id < kObjectSlots ? std::get_if<T>(&objects[id]) : nullptr;
    }

    std::optional<Brush> brushAt(std::span<const std::uint8_t> data) {
        ByteReader r(data);
        const std::uint32_t type = r.u32(4);
        Brush b{BrushStyle::Solid, argb(r.u32(8))};
        switch (type) {
        case 0:
            break;
        case 1: { // hatch: style, fore, back
            const std::uint32_t style = r.u32(8);
            b.style = BrushStyle::Hatch;
            b.hatch = style <= 5 ? static_cast<Hatch>(style) : Hatch::Cross;
            b.colour = argb(r.u32(12));
            break;
        }
        case 3: // path gradient: its centre colour
            b.colour = argb(r.u32(16));
            break;
        case 4: // linear gradient: between its two colours
            b.colour = mix(argb(r.u32(32)), argb(r.u32(36)));
            break;
        default: // a texture
            b.colour = 0xFF808080u;
            break;
        }
        if (!r.ok()) {
            return std::nullopt;
        }
        return b;
    }

    std::optional<PlusPen> penAt(std::span<const std::uint8_t> data) {
        ByteReader r(data);
        const std::uint32_t penFlags = r.u32(8);
        PlusPen p;
        p.unit = r.u32(12);
        p.width = std::abs(std::bit_cast<float>(r.u32(16)));
        if (!std::isfinite(p.width)) {
            p.width = 0;
        }
        std::size_t at = 20;
        const auto skip = [&](std::uint32_t flag, std::size_t bytes) {
            if (penFlags & flag) {
                at += bytes;
            }
        };
        skip(0x01, 24);
        if (penFlags & 0x02) {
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
            at += 4 + std::size_t{std::min<std::uint32_t>(r.u32(at), 1u << 20)} * 4;
        }
        skip(0x200, 4);
        if (penFlags & 0x400) {
            at += 4 + std::size_t{std::min<std::uint32_t>(r.u32(at), 1u << 20)} * 4;
        }
        if (penFlags & 0x800) {
            at += 4 + std::size_t{std::min<std::uint32_t>(r.u32(at), 1u << 26)};
        }
        if (penFlags & 0x1000) {
            at += 4 + std::size_t{std::min<std::uint32_t>(r.u32(at), 1u << 26)};
        }
        if (!r.ok() || at > data.size()) {
            return std::nullopt;
        }
        if (const std::optional<Brush> b = brushAt(data.subspan(at))) {
            p.pen.colour = b->colour;
        }
        p.pen.geometric = true;
        return p;
    }

    // Path points and their types, from `at` of `data`.
    std::optional<PlusPath> pathAt(std::span<const std::uint8_t> data) {
        ByteReader r(data);
        const std::uint32_t count = r.u32(4);
        const std::uint16_t pathFlags = r.u16(8);
        if (!r.ok() || count > data.size()) {
            return std::nullopt;
        }
        PlusPath path;
        const std::span<const std::uint8_t> saved = rec;
        rec = data;
        const std::optional<std::size_t> used = points(12, count, path.points, pathFlags);
        rec = saved;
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
                run = std::max<std::size_t>(1, data[at] & 0x3F);
                ++at;
                if (at >= data.size()) {
                    return std::nullopt;
                }
                type = data[at];
            }
            ++at;
            const unsigned kind = type & 0x07;
            std::uint8_t pt = kind == 0 ? 6 : kind == 3 ? 4 : 2;
            if (type & 0x80) {
                pt |= 1;
            }
            for (std::size_t k = 0; k < run && path.types.size() < count; ++k) {
                path.types.push_back(pt);
            }
        }
        return path;
    }

    std::optional<PlusFont> fontAt(std::span<const std::uint8_t> data) {
        ByteReader r(data);
        PlusFont f;
        f.emSize = std::abs(std::bit_cast<float>(r.u32(4)));
        f.unit = r.u32(8);
        f.style = r.i32(12);
        const std::uint32_t length = r.u32(20);
        if (!r.ok() || !std::isfinite(f.emSize) || length > (data.size() - 24) / 2) {
            return std::nullopt;
        }
        f.family = faceFromUtf16(data.subspan(24, std::size_t{length} * 2));
        return f;
    }

    std::optional<PlusRegion> regionAt(std::span<const std::uint8_t> data) {
        ByteReader r(data);
        PlusRegion region;
        std::size_t at = 8;
        // A chain of combinations whose right side is always a leaf; any
        // other tree is taken as everything.
        const auto leaf = [&](std::uint32_t type, ClipOp op) -> bool {
            PlusRegion::Step step;
            step.op = op;
            if (type == 0x10000000u) { // rectangle
                const double x = std::bit_cast<float>(r.u32(at)),
                             y = std::bit_cast<float>(r.u32(at + 4));
                step.rect = {float(x), float(y), float(x + std::bit_cast<float>(r.u32(at + 8))),
                             float(y + std::bit_cast<float>(r.u32(at + 12)))};
                at += 16;
            } else if (type == 0x10000001u) { // path
                const std::uint32_t size = r.u32(at);
                if (size > data.size() - std::min(data.size(), at + 4)) {
                    return false;
                }
                std::optional<PlusPath> path = pathAt(data.subspan(at + 4, size));
                if (!path) {
                    return false;
                }
                step.isPath = true;
                step.path = std::move(*path);
                at += 4 + size;
            } else if (type == 0x10000002u) { // empty
                step.rect = {};
            } else if (type == 0x10000003u) { // infinite
                if (op == ClipOp::Replace || op == ClipOp::Unite) {
                    region.infinite = true;
                    region.steps.clear();
                }
                return true;
            } else {
                return false;
            }
            if (region.infinite) {
                // Everything, combined with this: this alone, or still everything.
                if (op != ClipOp::Intersect) {
                    return true;
                }
                region.infinite = false;
                step.op = ClipOp::Replace;
            }
            region.steps.push_back(std::move(step));
            return true;
        };
        std::vector<ClipOp> pendingOps;
        for (int guard = 0; guard < 4096 && r.ok(); ++guard) {
            const std::uint32_t type = r.u32(at);
            at += 4;
            if (type >= 1 && type <= 4) {
                pendingOps.push_back(type == 1   ? ClipOp::Intersect
                                     : type == 2 ? ClipOp::Unite
                                     : type == 3 ? ClipOp::Xor
                                                 : ClipOp::Subtract);
                continue;
            }
            // The innermost left leaf first, then each right leaf with its
            // operation, innermost combination first.
            if (!leaf(type, ClipOp::Replace)) {
                return std::nullopt;
            }
            while (!pendingOps.empty()) {
                const ClipOp op = pendingOps.back();
                pendingOps.pop_back();
                const std::uint32_t right = r.u32(at);
                at += 4;
                if (right < 0x10000000u || !leaf(right, op)) {
                    return std::nullopt;
                }
            }
            break;
        }
        if (!r.ok()) {
            return std::nullopt;
        }
        return region;
    }

    std::optional<PlusImage> imageAt(std::span<const std::uint8_t> data) {
        ByteReader r(data);
        if (r.u32(4) != 1) {
            return std::nullopt; // a metafile inside: not drawn
        }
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
        if (kind == 1) {
            image = compressedImage(body);
        } else if (width > 0 && height > 0 && width <= kMaxMetafileSide &&
                   height <= kMaxMetafileSide) {
            image = pixelImage(body, width, height, stride, format);
        }
        if (!image) {
            return std::nullopt;
        }
        return PlusImage{canvas.addImage(std::move(*image))};
    }

    std::optional<RgbaImage> compressedImage(std::span<const std::uint8_t> body) {
        long long pixels = -1;
        const bool png = isPngSignature(body);
        const bool jpeg = body.size() > 2 && body[0] == 0xFF && body[1] == 0xD8;
        const bool bmp = body.size() > 2 && body[0] == 'B' && body[1] == 'M';
        const auto be32 = [&body](std::size_t at) {
            return at + 4 <= body.size() ? std::uint32_t{body[at]} << 24 | body[at + 1] << 16 |
                                               body[at + 2] << 8 | body[at + 3]
                                         : 0u;
        };
        if (png) {
            pixels = static_cast<long long>(be32(16)) * be32(20);
        } else if (jpeg) {
            if (const auto size = jpegSize(body)) {
                pixels = static_cast<long long>(size->first) * size->second;
            }
        } else if (bmp) {
            try {
                const PixelSize size = bmpHeaderSize(body.data(), body.size());
                pixels = static_cast<long long>(size.width) * size.height;
            } catch (const Error&) {
                return std::nullopt;
            }
        }
        if (pixels <= 0 || pixels > kMaxDecodedPixels || !canvas.reservePixels(pixels)) {
            return std::nullopt;
        }
        try {
            if (png) {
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
        const int bits = static_cast<int>(format >> 8 & 0xFF);
        std::vector<Colour> palette;
        std::size_t at = 0;
        ByteReader r(body);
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
        if (stride <= 0 || (bits != 32 && bits != 24 && bits != 8) ||
            static_cast<long long>(stride) < static_cast<long long>(width) * bits / 8 ||
            at > body.size() ||
            static_cast<long long>(stride) * height > static_cast<long long>(body.size() - at) ||
            !canvas.reservePixels(static_cast<long long>(width) * height)) {
            return std::nullopt;
        }
        const bool premultiplied = format == 0x000E200Bu;
        const bool alpha = format == 0x0026200Au || premultiplied;
        RgbaImage image(width, height, 0);
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* row = body.data() + at + static_cast<std::size_t>(y) * stride;
            for (int x = 0; x < width; ++x) {
                Colour c = 0;
                if (bits == 8) {
                    c = row[x] < palette.size() ? palette[row[x]] : 0xFF000000u;
                } else {
                    const std::uint8_t* p = row + x * (bits / 8);
                    std::uint32_t a = bits == 32 && alpha ? p[3] : 255;
                    std::uint32_t red = p[2], green = p[1], blue = p[0];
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

    void storeObject(int slot, unsigned type, std::span<const std::uint8_t> data) {
        PlusObject made;
        switch (type) {
        case 1:
            if (auto b = brushAt(data)) {
                made = *b;
            }
            break;
        case 2:
            if (auto p = penAt(data)) {
                made = std::move(*p);
            }
            break;
        case 3:
            if (auto p = pathAt(data)) {
                made = std::move(*p);
            }
            break;
        case 4:
            if (auto g = regionAt(data)) {
                made = std::move(*g);
            }
            break;
        case 5:
            if (auto i = imageAt(data)) {
                made = *i;
            }
            break;
        case 6:
            if (auto f = fontAt(data)) {
                made = std::move(*f);
            }
            break;
        case 7: {
            ByteReader r(data);
            made = PlusFormat{r.u32(12), r.u32(16)};
            break;
        }
        default:
            break;
        }
        objects[static_cast<std::size_t>(slot)] = std::move(made);
    }

    void objectRecord() {
        const int slot = flags & 0xFF;
        const unsigned type = flags >> 8 & 0x7F;
        if (slot >= static_cast<int>(kObjectSlots)) {
            return;
        }
        if (flags & kContinued) {
            // The first piece names the whole size; the pieces follow in order.
            const std::uint32_t total = u32(0);
            const std::span<const std::uint8_t> piece =
                rec.size() > 4 ? rec.subspan(4) : std::span<const std::uint8_t>{};
            if (pendingSlot != slot || pendingType != type || pending.empty()) {
                pending.clear();
                pendingTotal = total;
                pendingSlot = slot;
                pendingType = type;
                if (total > kMaxObjectBytes) {
                    pendingSlot = -1;
                    return;
                }
            }
            pending.insert(
                pending.end(), piece.begin(),
                piece.begin() +
                    static_cast<std::ptrdiff_t>(std::min(
                        piece.size(), pendingTotal - std::min(pendingTotal, pending.size()))));
            if (pending.size() >= pendingTotal) {
                storeObject(slot, type, pending);
                pending.clear();
                pendingSlot = -1;
                completedSlot = slot;
            }
            return;
        }
        if (completedSlot == slot) {
            completedSlot = -1;
            return;
        }
        completedSlot = -1;
        if (pendingSlot == slot && !pending.empty()) {
            // The last piece of a continued object comes without the flag.
            pending.insert(pending.end(), rec.begin(), rec.end());
            storeObject(slot, type, pending);
            pending.clear();
            pendingSlot = -1;
            return;
        }
        storeObject(slot, type, rec);
    }

    // ------------------------------------------------------------ drawing

    // The brush of a fill record: an ARGB colour or a brush object.
    std::optional<Brush> fillBrush(std::uint32_t field) const {
        if (flags & kColourBrush) {
            return Brush{BrushStyle::Solid, argb(field)};
        }
        if (const Brush* b = object<Brush>(field)) {
            return *b;
        }
        return std::nullopt;
    }

    // Sets the canvas up to fill with `brush` (no outline).
    void useBrush(const Brush& brush, FillRule rule) {
        applyTransform();
        DcState& dc = canvas.dc();
        dc.brush = brush;
        dc.pen.style = PenStyle::None;
        dc.polyFill = rule;
        dc.rop2 = 13;
        dc.opaque = false;
    }

    // Sets the canvas up to outline with pen object `id`; false without one.
    bool usePen(std::uint32_t id) {
        const PlusPen* p = object<PlusPen>(id);
        if (!p) {
            return false;
        }
        applyTransform();
        DcState& dc = canvas.dc();
        dc.pen = p->pen;
        // Widths in world units follow the world transform; the others are
        // turned into world units through the page.
        double width = p->width;
        if (p->unit != 0 && p->unit != 1) {
            width = width * unitScale(p->unit, dpiX) / std::max(pageFactor(), 1e-9);
        }
        dc.pen.width = width;
        dc.pen.cosmetic = width == 0;
        dc.brush.style = BrushStyle::None;
        dc.rop2 = 13;
        dc.opaque = false;
        return true;
    }

    void drawPathPoints(const std::vector<DPoint>& pts, const std::vector<std::uint8_t>& types,
                        bool fill, bool stroke) {
        if (pts.empty()) {
            return;
        }
        canvas.beginPath();
        canvas.moveTo(pts.front()); // the figure starts at its own first point
        canvas.polyDraw(pts, types);
        canvas.endPath();
        canvas.drawPath(fill, stroke);
    }

    std::vector<DPoint> pts;
    std::vector<std::uint8_t> ptTypes;

    void figureOf(const std::vector<DPoint>& p, bool closed) {
        ptTypes.assign(p.size(), 2);
        if (!ptTypes.empty()) {
            ptTypes.front() = 6;
            if (closed) {
                ptTypes.back() |= 1;
            }
        }
    }

    // Rectangles as closed figures of one path.
    void rects(std::size_t at, std::size_t count, bool fill) {
        const std::size_t each = flags & kCompressed ? 8 : 16;
        if (count > rec.size() / each) {
            return;
        }
        pts.clear();
        ptTypes.clear();
        for (std::size_t i = 0; i < count; ++i) {
            const std::optional<Box> b = rect(at + i * each, flags & kCompressed);
            if (!b) {
                return;
            }
            pts.insert(pts.end(), {{b->left, b->top},
                                   {b->right, b->top},
                                   {b->right, b->bottom},
                                   {b->left, b->bottom}});
            ptTypes.insert(ptTypes.end(), {6, 2, 2, 3});
        }
        drawPathPoints(pts, ptTypes, fill, !fill);
    }

    // A cardinal spline through `p` as Bézier points (first point, then three
    // per segment).
    void curve(const std::vector<DPoint>& p, double tension, bool closed, std::size_t first,
               std::size_t segments) {
        const std::size_t n = p.size();
        if (n < 2) {
            return;
        }
        const double t = tension / 3;
        const auto at = [&](std::ptrdiff_t i) {
            if (closed) {
                return p[static_cast<std::size_t>((i % std::ptrdiff_t(n) + std::ptrdiff_t(n)) %
                                                  std::ptrdiff_t(n))];
            }
            return p[static_cast<std::size_t>(
                std::clamp<std::ptrdiff_t>(i, 0, std::ptrdiff_t(n) - 1))];
        };
        const std::size_t total = closed ? n : n - 1;
        first = std::min(first, total);
        segments = std::min(segments, total - first);
        std::vector<DPoint> out{at(std::ptrdiff_t(first))};
        std::vector<std::uint8_t> types{6};
        for (std::size_t s = first; s < first + segments; ++s) {
            const auto i = std::ptrdiff_t(s);
            const DPoint p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
            out.push_back({p1.x + t * (p2.x - p0.x), p1.y + t * (p2.y - p0.y)});
            out.push_back({p2.x - t * (p3.x - p1.x), p2.y - t * (p3.y - p1.y)});
            out.push_back(p2);
            types.insert(types.end(), {4, 4, 4});
        }
        if (closed) {
            types.back() |= 1;
        }
        pts = std::move(out);
        ptTypes = std::move(types);
    }

    // Ellipse pieces: `kind` Arc, Pie, or a whole ellipse when the sweep
    // goes round.
    void arc(ArcKind kind, double start, double sweep, const Box& b, bool fill) {
        DcState& dc = canvas.dc();
        if (std::abs(sweep) >= 360) {
            canvas.ellipse(b.left, b.top, b.right, b.bottom);
            return;
        }
        const double cx = (b.left + b.right) / 2.0, cy = (b.top + b.bottom) / 2.0;
        const double reach = std::abs(b.right - b.left) + std::abs(b.bottom - b.top) + 1;
        const auto ray = [&](double degrees) {
            const double a = degrees * std::numbers::pi / 180;
            return DPoint{cx + reach * std::cos(a), cy + reach * std::sin(a)};
        };
        DPoint from = ray(start), to = ray(start + sweep);
        // Positive sweeps run clockwise on the page (y down).
        dc.clockwise = true;
        if (sweep < 0) {
            std::swap(from, to);
        }
        if (sweep == 0) {
            return;
        }
        (void)fill;
        canvas.arc(kind, b.left, b.top, b.right, b.bottom, from, to);
    }

    void text(std::uint32_t fontId, const Colour colour, std::string utf8,
              std::span<const double> advances, DPoint at, unsigned align) {
        const PlusFont* f = object<PlusFont>(fontId);
        if (!f || utf8.empty()) {
            return;
        }
        applyTransform();
        DcState& dc = canvas.dc();
        double em = f->emSize;
        if (f->unit != 0) {
            em = em * unitScale(f->unit, dpiY) / std::max(pageFactor(), 1e-9);
        }
        dc.font = LogFont{};
        dc.font.height = -static_cast<std::int32_t>(std::lround(std::min(em, 1e6)));
        if (dc.font.height == 0) {
            dc.font.height = -1;
        }
        dc.font.weight = f->style & 1 ? 700 : 400;
        dc.font.italic = f->style & 2;
        dc.font.underline = f->style & 4;
        dc.font.strikeout = f->style & 8;
        dc.font.face = f->family;
        dc.textColour = colour;
        dc.opaque = false;
        dc.rop2 = 13;
        dc.textAlign = align;
        canvas.text(at, std::move(utf8), advances, 0, nullptr);
    }

    double emOf(std::uint32_t fontId) const {
        const PlusFont* f = object<PlusFont>(fontId);
        if (!f) {
            return 0;
        }
        return f->unit == 0 ? f->emSize
                            : f->emSize * unitScale(f->unit, dpiY) / std::max(pageFactor(), 1e-9);
    }

    void drawString() {
        const std::uint32_t length = u32(8);
        const std::optional<Box> layout = rect(12, false);
        if (!layout || length > rec.size() / 2 || !fits(28, std::size_t{length} * 2)) {
            return;
        }
        const std::optional<Brush> brush = fillBrush(u32(0));
        const std::uint32_t fontId = flags & 0xFF;
        const PlusFont* font = object<PlusFont>(fontId);
        if (!brush || !font) {
            return;
        }
        const PlusFormat* format = object<PlusFormat>(u32(4));
        const unsigned align = format ? format->align : 0;
        const unsigned lineAlign = format ? format->lineAlign : 0;
        std::vector<double> none;
        const std::string all = decoder.utf16(rec.subspan(28, std::size_t{length} * 2), {}, none,
                                              symbolFont(font->family, 1));
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start <= all.size()) {
            const std::size_t end = std::min(all.find('\n', start), all.size());
            std::string line = all.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            lines.push_back(std::move(line));
            start = end + 1;
        }
        const double em = emOf(fontId);
        const double lineHeight = em * 1.15;
        const double w = layout->right - layout->left, h = layout->bottom - layout->top;
        double x = layout->left + em / 6;
        unsigned ta = 0;
        if (align == 1) {
            x = layout->left + w / 2;
            ta = kTaCenter;
        } else if (align == 2) {
            x = layout->right - em / 6;
            ta = kTaRight;
        }
        const double block = lineHeight * static_cast<double>(lines.size());
        double y = layout->top;
        if (h > 0 && lineAlign == 1) {
            y = layout->top + (h - block) / 2;
        } else if (h > 0 && lineAlign == 2) {
            y = layout->bottom - block;
        }
        for (std::string& line : lines) {
            text(fontId, brush->colour, std::move(line), {}, {x, y}, ta);
            y += lineHeight;
        }
    }

    void drawDriverString() {
        const std::uint32_t options = u32(4);
        const std::uint32_t count = u32(12);
        if (!(options & 1) || count > rec.size() / 10 || !fits(16, std::size_t{count} * 10)) {
            return; // glyph numbers of a font we do not have: nothing to show
        }
        const std::optional<Brush> brush = fillBrush(u32(0));
        const PlusFont* font = object<PlusFont>(flags & 0xFFu);
        if (!brush || !font || count == 0) {
            return;
        }
        std::vector<double> none;
        const std::size_t positionsAt = 16 + std::size_t{count} * 2;
        const std::span<const std::uint8_t> glyphs = rec.subspan(16, std::size_t{count} * 2);
        advances.assign(count, 0);
        const bool realized = options & 4;
        for (std::uint32_t i = 0; i + 1 < count && !realized; ++i) {
            advances[i] = f32(positionsAt + 8 * (i + 1)) - f32(positionsAt + 8 * i);
        }
        std::vector<double> folded;
        std::string s = decoder.utf16(glyphs, advances, folded, symbolFont(font->family, 1));
        if (realized) {
            folded.clear();
        }
        const DPoint origin{f32(positionsAt), f32(positionsAt + 4)};
        text(flags & 0xFFu, brush->colour, std::move(s), folded, origin, kTaBaseline);
    }

    void drawImage(bool points3) {
        const PlusImage* image = object<PlusImage>(flags & 0xFFu);
        const std::optional<Box> src = rect(8, false);
        if (!image || image->image < 0 || !src) {
            return;
        }
        applyTransform();
        canvas.dc().rop2 = 13;
        const int sx = int(std::lround(src->left)), sy = int(std::lround(src->top));
        const int sw = int(std::lround(src->right - src->left));
        const int sh = int(std::lround(src->bottom - src->top));
        if (!points3) {
            const std::optional<Box> dest = rect(24, flags & kCompressed);
            if (dest) {
                canvas.bitmap(dest->left, dest->top, dest->right - dest->left,
                              dest->bottom - dest->top, image->image, sx, sy, sw, sh,
                              RasterOp::Blend);
            }
            return;
        }
        if (u32(24) != 3 || !points(28, 3, pts, flags)) {
            return;
        }
        // The unit square onto the parallelogram, inside the world.
        const Matrix place{pts[1].x - pts[0].x,
                           pts[1].y - pts[0].y,
                           pts[2].x - pts[0].x,
                           pts[2].y - pts[0].y,
                           pts[0].x,
                           pts[0].y};
        const double px = unitScale(pageUnit, dpiX) * pageScale;
        const double py = unitScale(pageUnit, dpiY) * pageScale;
        canvas.modifyWorldTransform(place.then(world).then(Matrix{px, 0, 0, py, 0, 0}), 4);
        canvas.bitmap(0, 0, 1, 1, image->image, sx, sy, sw, sh, RasterOp::Blend);
        transformDirty = true;
    }

    // Combines the clip with a region; false when the region is a chain of
    // combinations that `op` cannot take in turn (the clip is then kept).
    bool clip(ClipOp op, const PlusRegion& region) {
        if (region.infinite) {
            if (op == ClipOp::Replace || op == ClipOp::Unite) {
                canvas.selectClipRects({}, ClipOp::Replace, false);
            }
            return true;
        }
        if (op != ClipOp::Replace && region.steps.size() != 1) {
            return false;
        }
        for (const PlusRegion::Step& step : region.steps) {
            const ClipOp stepOp = step.op == ClipOp::Replace ? op : step.op;
            if (step.isPath) {
                if (step.path.points.empty()) {
                    continue;
                }
                canvas.beginPath();
                canvas.moveTo(step.path.points.front());
                canvas.polyDraw(step.path.points, step.path.types);
                canvas.endPath();
                canvas.selectClipPath(stepOp);
            } else {
                canvas.selectClipRects(std::span<const Box>(&step.rect, 1), stepOp, false);
            }
        }
        return true;
    }

    void save(std::uint32_t id) {
        if (saved.size() >= static_cast<std::size_t>(canvas.limits().saveDepth)) {
            return;
        }
        canvas.save();
        saved.push_back({id, world, pageUnit, pageScale, static_cast<int>(saved.size()) + 1});
    }

    void restore(std::uint32_t id) {
        for (std::size_t i = saved.size(); i-- > 0;) {
            if (saved[i].id == id) {
                canvas.restore(saved[i].depth);
                world = saved[i].world;
                pageUnit = saved[i].pageUnit;
                pageScale = saved[i].pageScale;
                saved.resize(i);
                transformDirty = true;
                return;
            }
        }
    }

    void play(std::uint16_t type) {
        switch (type) {
        case kHeader:
            if (rec.size() < 16) {
                break; // a header without its fields is none
            }
            seenHeader = true;
            dual = (flags & 1) && emfDraws;
            display = u32(4) & 1;
            if (u32(8) > 0 && u32(8) < 100000) {
                dpiX = u32(8);
            }
            if (u32(12) > 0 && u32(12) < 100000) {
                dpiY = u32(12);
            }
            break;
        case kGetDc:
            getDc = true;
            break;
        case kObject:
            objectRecord();
            break;
        case kClear: {
            applyTransform();
            canvas.modifyWorldTransform({}, 1);
            useBrush(Brush{BrushStyle::Solid, argb(u32(0))}, FillRule::Winding);
            const double far = 1e5;
            pts = {{-far, -far}, {far, -far}, {far, far}, {-far, far}};
            figureOf(pts, true);
            drawPathPoints(pts, ptTypes, true, false);
            transformDirty = true;
            break;
        }
        case kFillRects:
            if (const auto b = fillBrush(u32(0))) {
                useBrush(*b, FillRule::Winding);
                rects(8, u32(4), true);
            }
            break;
        case kDrawRects:
            if (usePen(flags & 0xFFu)) {
                rects(4, u32(0), false);
            }
            break;
        case kFillPolygon:
            if (const auto b = fillBrush(u32(0)); b && points(8, u32(4), pts, flags)) {
                useBrush(*b, flags & kWinding ? FillRule::Winding : FillRule::Alternate);
                figureOf(pts, true);
                drawPathPoints(pts, ptTypes, true, false);
            }
            break;
        case kDrawLines:
            if (usePen(flags & 0xFFu) && points(4, u32(0), pts, flags)) {
                figureOf(pts, flags & kWinding);
                drawPathPoints(pts, ptTypes, false, true);
            }
            break;
        case kFillEllipse:
            if (const auto b = fillBrush(u32(0))) {
                if (const auto r = rect(4, flags & kCompressed)) {
                    useBrush(*b, FillRule::Winding);
                    canvas.ellipse(r->left, r->top, r->right, r->bottom);
                }
            }
            break;
        case kDrawEllipse:
            if (const auto r = rect(0, flags & kCompressed); r && usePen(flags & 0xFFu)) {
                canvas.ellipse(r->left, r->top, r->right, r->bottom);
            }
            break;
        case kFillPie:
            if (const auto b = fillBrush(u32(0))) {
                if (const auto r = rect(12, flags & kCompressed)) {
                    useBrush(*b, FillRule::Winding);
                    arc(ArcKind::Pie, f32(4), f32(8), *r, true);
                }
            }
            break;
        case kDrawPie:
        case kDrawArc:
            if (const auto r = rect(8, flags & kCompressed); r && usePen(flags & 0xFFu)) {
                arc(type == kDrawPie ? ArcKind::Pie : ArcKind::Arc, f32(0), f32(4), *r, false);
            }
            break;
        case kFillRegion:
            if (const PlusRegion* region = object<PlusRegion>(flags & 0xFFu)) {
                const bool room =
                    saved.size() < static_cast<std::size_t>(canvas.limits().saveDepth);
                if (const auto b = fillBrush(u32(0)); b && !region->infinite && room) {
                    // Filled as the clip it makes, inside the clip in force.
                    useBrush(*b, FillRule::Winding);
                    canvas.save();
                    // A chain of combinations is taken alone, without the
                    // clip in force.
                    if (!clip(ClipOp::Intersect, *region)) {
                        clip(ClipOp::Replace, *region);
                    }
                    const double far = 1e5;
                    pts = {{-far, -far}, {far, -far}, {far, far}, {-far, far}};
                    figureOf(pts, true);
                    drawPathPoints(pts, ptTypes, true, false);
                    canvas.restore(-1);
                }
            }
            break;
        case kFillPath:
            if (const PlusPath* path = object<PlusPath>(flags & 0xFFu)) {
                if (const auto b = fillBrush(u32(0))) {
                    useBrush(*b, FillRule::Alternate);
                    drawPathPoints(path->points, path->types, true, false);
                }
            }
            break;
        case kDrawPath:
            if (const PlusPath* path = object<PlusPath>(flags & 0xFFu); path && usePen(u32(0))) {
                drawPathPoints(path->points, path->types, false, true);
            }
            break;
        case kFillClosedCurve:
            if (const auto b = fillBrush(u32(0)); b && points(12, u32(8), pts, flags)) {
                useBrush(*b, flags & kWinding ? FillRule::Winding : FillRule::Alternate);
                const std::vector<DPoint> through = pts;
                curve(through, f32(4), true, 0, through.size());
                drawPathPoints(pts, ptTypes, true, false);
            }
            break;
        case kDrawClosedCurve:
            if (usePen(flags & 0xFFu) && points(8, u32(4), pts, flags)) {
                const std::vector<DPoint> through = pts;
                curve(through, f32(0), true, 0, through.size());
                drawPathPoints(pts, ptTypes, false, true);
            }
            break;
        case kDrawCurve:
            if (usePen(flags & 0xFFu) && points(16, u32(12), pts, flags)) {
                const std::vector<DPoint> through = pts;
                curve(through, f32(0), false, u32(4), u32(8));
                drawPathPoints(pts, ptTypes, false, true);
            }
            break;
        case kDrawBeziers:
            if (usePen(flags & 0xFFu) && points(4, u32(0), pts, flags) && pts.size() >= 4) {
                ptTypes.assign(pts.size(), 4);
                ptTypes.front() = 6;
                pts.resize(1 + (pts.size() - 1) / 3 * 3);
                ptTypes.resize(pts.size());
                drawPathPoints(pts, ptTypes, false, true);
            }
            break;
        case kDrawImage:
        case kDrawImagePoints:
            drawImage(type == kDrawImagePoints);
            break;
        case kDrawString:
            drawString();
            break;
        case kDrawDriverString:
            drawDriverString();
            break;
        case kSave:
        case kBeginContainerNoParams:
            save(u32(0));
            break;
        case kBeginContainer: {
            const std::optional<Box> dest = rect(0, false);
            const std::optional<Box> src = rect(16, false);
            save(u32(32));
            if (dest && src && src->right != src->left && src->bottom != src->top) {
                const double sx = (dest->right - dest->left) / (src->right - src->left);
                const double sy = (dest->bottom - dest->top) / (src->bottom - src->top);
                world = Matrix{sx, 0, 0, sy, dest->left - src->left * sx, dest->top - src->top * sy}
                            .then(world);
                transformDirty = true;
            }
            break;
        }
        case kRestore:
        case kEndContainer:
            restore(u32(0));
            break;
        case kSetWorldTransform:
            if (fits(0, 24)) {
                world = matrix(0);
                transformDirty = true;
            }
            break;
        case kResetWorldTransform:
            world = Matrix{};
            transformDirty = true;
            break;
        case kMultiplyWorldTransform:
            if (fits(0, 24)) {
                changeWorld(matrix(0));
            }
            break;
        case kTranslateWorldTransform:
            changeWorld({1, 0, 0, 1, f32(0), f32(4)});
            break;
        case kScaleWorldTransform:
            changeWorld({f32(0), 0, 0, f32(4), 0, 0});
            break;
        case kRotateWorldTransform: {
            const double a = f32(0) * std::numbers::pi / 180;
            changeWorld({std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 0, 0});
            break;
        }
        case kSetPageTransform:
            pageUnit = flags & 0xFFu;
            pageScale = f32(0) > 0 ? f32(0) : 1;
            transformDirty = true;
            break;
        case kResetClip:
            canvas.selectClipRects({}, ClipOp::Replace, false);
            break;
        case kSetClipRect:
            if (const auto r = rect(0, false)) {
                applyTransform();
                canvas.selectClipRects(std::span<const Box>(&*r, 1), clipOp(flags >> 8 & 0xF),
                                       false);
            }
            break;
        case kSetClipPath:
            if (const PlusPath* path = object<PlusPath>(flags & 0xFFu)) {
                applyTransform();
                PlusRegion region;
                region.steps.push_back({ClipOp::Replace, true, {}, *path});
                clip(clipOp(flags >> 8 & 0xF), region);
            }
            break;
        case kSetClipRegion:
            if (const PlusRegion* region = object<PlusRegion>(flags & 0xFFu)) {
                applyTransform();
                clip(clipOp(flags >> 8 & 0xF), *region);
            }
            break;
        case kOffsetClip:
            applyTransform();
            canvas.offsetClip(f32(0), f32(4));
            break;
        default:
            break; // rendering hints, compositing and the like change nothing here
        }
    }
};

EmfPlusPlayer::EmfPlusPlayer(Canvas& canvas) : s_(std::make_unique<State>(canvas)) {}

EmfPlusPlayer::~EmfPlusPlayer() = default;

void EmfPlusPlayer::setEmfDraws(bool draws) {
    s_->emfDraws = draws;
}

bool EmfPlusPlayer::drawsEmf() const {
    return !s_->seenHeader || s_->dual || s_->getDc;
}

bool EmfPlusPlayer::playComment(std::span<const std::uint8_t> data) {
    ByteReader r(data);
    if (r.u32(0) != kEmfPlusIdentifier || !r.ok()) {
        return false;
    }
    State& s = *s_;
    s.getDc = false;
    std::size_t pos = 4;
    while (pos + 12 <= data.size() && !s.canvas.full()) {
        ByteReader head(data.subspan(pos, 12));
        const std::uint16_t type = head.u16(0);
        const std::uint16_t flags = head.u16(2);
        const std::uint32_t size = head.u32(4);
        const std::uint32_t dataSize = head.u32(8);
        if (size < 12 || size > data.size() - pos) {
            break;
        }
        if (type != kHeader && (!s.seenHeader || s.dual)) {
            // A dual file is drawn from its EMF records; records before the
            // header belong to no picture we know.
            pos += size;
            continue;
        }
        s.flags = flags;
        s.rec = data.subspan(pos + 12, std::min<std::size_t>(dataSize, size - 12));
        s.play(type);
        pos += size;
    }
    return true;
}

} // namespace harpoly::metafile
