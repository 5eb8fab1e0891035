// The EMF record player: each record's fields read with bounds checks and
// handed to the canvas. A record whose counts do not fit its size is
// skipped; an unknown record is skipped. EMF+ records in comments go to the
// EMF+ player: a dual file draws its plain EMF records, a file of EMF+
// records only draws those (and the EMF records after a GetDC).

#include "core/imaging/byte_reader.h"
#include "core/imaging/metafile_dib.h"
#include "core/imaging/metafile_emfplus.h"
#include "core/imaging/metafile_gradient_fill.h"
#include "core/imaging/metafile_objects.h"
#include "core/imaging/metafile_players.h"
#include "core/imaging/metafile_text.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <vector>

namespace harpoly::metafile {

namespace {

// Record type numbers as found in the first four bytes of each record. drawsAnything tests some of
// them as consecutive ranges (kPolyBezier..kPolyPolygon, kAngleArc..kPie, kFillPath..kStrokePath,
// kFillRgn..kPaintRgn, kBitBlt..kStretchDiBits, kExtTextOutA..kPolyTextOutW), so any renumbering
// changes which records count as drawing.
enum : std::uint32_t {
    kHeader = 1,
    kPolyBezier = 2,
    kPolygon = 3,
    kPolyline = 4,
    kPolyBezierTo = 5,
    kPolylineTo = 6,
    kPolyPolyline = 7,
    kPolyPolygon = 8,
    kSetWindowExtEx = 9,
    kSetWindowOrgEx = 10,
    kSetViewportExtEx = 11,
    kSetViewportOrgEx = 12,
    kEof = 14,
    kSetPixelV = 15,
    kSetMapMode = 17,
    kSetBkMode = 18,
    kSetPolyFillMode = 19,
    kSetRop2 = 20,
    kSetStretchBltMode = 21,
    kSetTextAlign = 22,
    kSetTextColor = 24,
    kSetBkColor = 25,
    kOffsetClipRgn = 26,
    kMoveToEx = 27,
    kExcludeClipRect = 29,
    kIntersectClipRect = 30,
    kScaleViewportExtEx = 31,
    kScaleWindowExtEx = 32,
    kSaveDc = 33,
    kRestoreDc = 34,
    kSetWorldTransform = 35,
    kModifyWorldTransform = 36,
    kSelectObject = 37,
    kCreatePen = 38,
    kCreateBrushIndirect = 39,
    kDeleteObject = 40,
    kAngleArc = 41,
    kEllipse = 42,
    kRectangle = 43,
    kRoundRect = 44,
    kArc = 45,
    kChord = 46,
    kPie = 47,
    kSelectPalette = 48,
    kCreatePalette = 49,
    kSetPaletteEntries = 50,
    kLineTo = 54,
    kArcTo = 55,
    kPolyDraw = 56,
    kSetArcDirection = 57,
    kBeginPath = 59,
    kEndPath = 60,
    kCloseFigure = 61,
    kFillPath = 62,
    kStrokeAndFillPath = 63,
    kStrokePath = 64,
    kSelectClipPath = 67,
    kComment = 70,
    kAbortPath = 68,
    kFillRgn = 71,
    kFrameRgn = 72,
    kInvertRgn = 73,
    kPaintRgn = 74,
    kExtSelectClipRgn = 75,
    kBitBlt = 76,
    kStretchBlt = 77,
    kSetDiBitsToDevice = 80,
    kStretchDiBits = 81,
    kExtCreateFontIndirectW = 82,
    kExtTextOutA = 83,
    kExtTextOutW = 84,
    kPolyBezier16 = 85,
    kPolygon16 = 86,
    kPolyline16 = 87,
    kPolyBezierTo16 = 88,
    kPolylineTo16 = 89,
    kPolyPolyline16 = 90,
    kPolyPolygon16 = 91,
    kPolyDraw16 = 92,
    kCreateMonoBrush = 93,
    kCreateDibPatternBrushPt = 94,
    kExtCreatePen = 95,
    kPolyTextOutA = 96,
    kPolyTextOutW = 97,
    kSmallTextOut = 108,
    kAlphaBlend = 114,
    kTransparentBlt = 116,
    kGradientFill = 118,
};

// Text option bits. A glyph-index string is dropped, a missing rectangle moves the fields that
// follow it, small-chars marks the 8-bit strings of SmallTextOut, and pdy doubles the stride of
// the advance array.
constexpr unsigned kEtoGlyphIndex = 0x10;
constexpr unsigned kEtoNoRect = 0x100;
constexpr unsigned kEtoSmallChars = 0x200;
constexpr unsigned kEtoPdy = 0x2000;

// Whether a ternary raster code uses its source at all.
bool usesSource(std::uint32_t rop) {
    // Bits 16–23 of the raster code form an eight-entry truth table. Shifting by two and masking
    // with 0x33 lines up the entries whose index has bit 1 set (2, 3, 6, 7) with those where it is
    // clear (0, 1, 4, 5). Equal halves mean the result never depends on the source. For code 0xCC,
    // 0x33 differs from 0x00, so the source is used; for 0xF0, 0x30 equals 0x30, so it is not.
    const unsigned code = rop >> 16 & 0xFFu;
    return ((code >> 2) & 0x33u) != (code & 0x33u);
}

// Plays one EMF byte stream into a canvas. It owns the GDI object table and an EMF+ player that
// draws into the same canvas. It also keeps scratch buffers that are reused from record to record.
class EmfPlayer {
public:
    // `slots` sizes the object table; the EMF+ player is given the same canvas, so both players
    // add to one drawing.
    EmfPlayer(std::span<const std::uint8_t> data, Canvas& canvas, int slots)
        : data_(data), canvas_(canvas), objects_(slots), plus_(canvas) {}

    // Walks the records in order. Before the walk, the pre-pass tells the EMF+ player whether the
    // EMF records draw anything, which it can use to decide whether EMF records are played.
    bool run() {
        plus_.setEmfDraws(drawsAnything());
        std::size_t pos = 0;
        // Eight bytes are needed for type and size. A full canvas ends the walk early but still
        // counts as success.
        while (pos + 8 <= data_.size() && !canvas_.full()) {
            ByteReader head(data_.subspan(pos, 8));
            const std::uint32_t type = head.u32(0);
            const std::uint32_t size = head.u32(4);
            // A size below 8 would never move past the header (a size of 0 loops forever). A size
            // past the end would overrun the data. Either one makes the whole file fail. The test
            // is written as a subtraction so that pos + size is never formed and cannot wrap.
            if (size < 8 || size > data_.size() - pos) {
                return false;
            }
            // Bytes after the end-of-file record are never looked at.
            if (type == kEof) {
                return true;
            }
            rec_ = data_.subspan(pos, size);
            // The comment data length sits at offset 8 and the data starts at 12. The length is
            // clamped to what the record holds: a 40-byte record that claims 100 bytes passes only
            // 28. Comments shorter than 16 bytes fall through to the branch below.
            if (type == kComment && size >= 16) {
                const std::size_t length = std::min<std::size_t>(u32(8), size - 12);
                plus_.playComment(rec_.subspan(12, length));
            } else if (type == kHeader || plus_.drawsEmf()) {
                play(type);
            }
            // Size is at least 8 here, so each pass moves forward.
            pos += size;
        }
        return true;
    }

private:
    // Whether any record draws: some files whose EMF+ header says they are
    // dual hold no EMF drawing at all, and are drawn from their EMF+ records.
    bool drawsAnything() const {
        // Reads the record headers with the same size rules as run, but ignores whether the canvas
        // is full. A malformed size or the end-of-file record before any drawing record gives
        // false. Comment records never count as drawing.
        std::size_t pos = 0;
        while (pos + 8 <= data_.size()) {
            ByteReader head(data_.subspan(pos, 8));
            const std::uint32_t type = head.u32(0);
            const std::uint32_t size = head.u32(4);
            if (size < 8 || size > data_.size() - pos || type == kEof) {
                return false;
            }
            if ((type >= kPolyBezier && type <= kPolyPolygon) || type == kSetPixelV ||
                (type >= kAngleArc && type <= kPie) || type == kLineTo || type == kArcTo ||
                type == kPolyDraw || (type >= kFillPath && type <= kStrokePath) ||
                (type >= kFillRgn && type <= kPaintRgn) ||
                (type >= kBitBlt && type <= kStretchDiBits) ||
                (type >= kExtTextOutA && type <= kPolyTextOutW) || type == kSmallTextOut ||
                type == kAlphaBlend || type == kTransparentBlt || type == kGradientFill) {
                return true;
            }
            pos += size;
        }
        return false;
    }

    // Offsets are counted from the start of the current record, where 0 holds the type and 4 the
    // size.
    std::uint32_t u32(std::size_t at) { return ByteReader(rec_).u32(at); }
    std::int32_t i32(std::size_t at) { return ByteReader(rec_).i32(at); }
    std::uint16_t u16(std::size_t at) { return ByteReader(rec_).u16(at); }
    // The 32 bits are reinterpreted as an IEEE single-precision float and widened to double.
    double f32(std::size_t at) { return std::bit_cast<float>(u32(at)); }
    // at + length is never computed, so huge values cannot wrap. With a 100-byte record, at 96 and
    // length 8 fails because 8 > 4.
    bool fits(std::size_t at, std::size_t length) const {
        return at <= rec_.size() && length <= rec_.size() - at;
    }
    // Two signed 32-bit values, x then y.
    DPoint point32(std::size_t at) { return {double(i32(at)), double(i32(at + 4))}; }
    // Four signed 32-bit values in the order left, top, right, bottom.
    Box rect32(std::size_t at) {
        return {float(i32(at)), float(i32(at + 4)), float(i32(at + 8)), float(i32(at + 12))};
    }
    // Six floats taken in record order as the matrix coefficients.
    Matrix xform(std::size_t at) {
        return {f32(at), f32(at + 4), f32(at + 8), f32(at + 12), f32(at + 16), f32(at + 20)};
    }

    // `count` points of 8 (wide) or 4 bytes at `at`; false when they overrun.
    bool readPoints(std::size_t at, std::size_t count, bool wide) {
        // Dividing the record size first keeps count * each from overflowing. For example, a count
        // of 0x40000000 wide points is refused at once.
        const std::size_t each = wide ? 8 : 4;
        if (count > rec_.size() / each || !fits(at, count * each)) {
            return false;
        }
        // points_ is shared scratch: its contents hold only until the next readPoints call.
        points_.resize(count);
        const std::uint8_t* p = rec_.data() + at;
        for (std::size_t i = 0; i < count; ++i, p += each) {
            if (wide) {
                // Little-endian bytes are assembled by hand. The byte shifted by 24 is widened to
                // unsigned first, and the cast to a signed type restores negatives, so bytes FF FF
                // in the short form give -1.
                points_[i] = {double(static_cast<std::int32_t>(p[0] | p[1] << 8 | p[2] << 16 |
                                                               std::uint32_t(p[3]) << 24)),
                              double(static_cast<std::int32_t>(p[4] | p[5] << 8 | p[6] << 16 |
                                                               std::uint32_t(p[7]) << 24))};
            } else {
                points_[i] = {double(static_cast<std::int16_t>(p[0] | p[1] << 8)),
                              double(static_cast<std::int16_t>(p[2] | p[3] << 8))};
            }
        }
        return true;
    }

    // Point count at 24, points from 28. The default branch is reached only by PolylineTo and
    // PolylineTo16.
    void poly(std::uint32_t type, bool wide) {
        const std::uint32_t count = u32(24);
        if (!readPoints(28, count, wide)) {
            return;
        }
        switch (type) {
        case kPolyBezier:
        case kPolyBezier16:
            canvas_.polyBezier(points_);
            break;
        case kPolygon:
        case kPolygon16:
            canvas_.polygon(points_);
            break;
        case kPolyline:
        case kPolyline16:
            canvas_.polyline(points_);
            break;
        case kPolyBezierTo:
        case kPolyBezierTo16:
            canvas_.polyBezierTo(points_);
            break;
        default:
            canvas_.polylineTo(points_);
            break;
        }
    }

    // Figure count at 24, total point count at 28, one count per figure from 32, then the points.
    // The counts are summed in 64 bits so they cannot wrap, and the sum must equal the total or
    // the record is ignored. With two figures of 3 and 4 points and a total of 7, the points start
    // at 40.
    void polyPoly(bool closed, bool wide) {
        const std::uint32_t figures = u32(24);
        const std::uint32_t total = u32(28);
        if (figures > rec_.size() / 4 || !fits(32, std::size_t{figures} * 4)) {
            return;
        }
        counts_.resize(figures);
        std::uint64_t sum = 0;
        for (std::uint32_t i = 0; i < figures; ++i) {
            counts_[i] = u32(32 + 4 * std::size_t{i});
            sum += counts_[i];
        }
        if (sum != total || !readPoints(32 + std::size_t{figures} * 4, total, wide)) {
            return;
        }
        canvas_.polyPolygon(points_, counts_, closed);
    }

    // One type byte per point follows the points. For 3 wide points, the types start at 28 + 24 =
    // 52. readPoints has already bounded count, so the product is safe.
    void polyDraw(bool wide) {
        const std::uint32_t count = u32(24);
        if (!readPoints(28, count, wide)) {
            return;
        }
        const std::size_t typesAt = 28 + std::size_t{count} * (wide ? 8 : 4);
        if (!fits(typesAt, count)) {
            return;
        }
        canvas_.polyDraw(points_, rec_.subspan(typesAt, count));
    }

    // A set high bit names a stock object by its low 31 bits; otherwise the index is looked up in
    // the table. Only a brush is returned; a pen, a font or an unknown index gives nothing, and
    // the callers then draw nothing. The stock copy lives in a local so that the pointer stays
    // valid until the brush is copied.
    std::optional<Brush> brushObject(std::uint32_t index) {
        std::optional<GdiObject> stock;
        const GdiObject* object = nullptr;
        if (index & 0x80000000u) {
            stock = stockObject(index & 0x7FFFFFFFu);
            object = stock ? &*stock : nullptr;
        } else {
            object = objects_.find(index);
        }
        if (const Brush* b = object ? std::get_if<Brush>(object) : nullptr) {
            return *b;
        }
        return std::nullopt;
    }

    // RGNDATA at `at`, `size` bytes: its rectangles, or nothing when its
    // count does not fit.
    std::optional<std::vector<Box>> regionRects(std::size_t at, std::size_t size) {
        // The region data is a 32-byte header with the rectangle count at +8, followed by 16-byte
        // rectangles. Dividing keeps the count check free of overflow: a size of 64 allows at most
        // two rectangles. Bytes beyond the counted rectangles are ignored.
        if (!fits(at, size) || size < 32) {
            return std::nullopt;
        }
        const std::uint32_t count = u32(at + 8);
        if (count > (size - 32) / 16) {
            return std::nullopt;
        }
        std::vector<Box> rects(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            rects[i] = rect32(at + 32 + 16 * std::size_t{i});
        }
        return rects;
    }

    // The info and bits offsets are from the record start, and both blocks must lie inside it.
    // cbInfo 0 means there is no bitmap. Usage 1 marks colour tables of palette indexes, resolved
    // against the palette currently selected. blit and patternBrush leave rows at 0; dibits passes
    // its band height.
    std::optional<RgbaImage> dib(std::size_t offInfo, std::size_t cbInfo, std::size_t offBits,
                                 std::size_t cbBits, std::uint32_t usage, bool alpha = false,
                                 int rows = 0) {
        if (cbInfo == 0 || !fits(offInfo, cbInfo) || !fits(offBits, cbBits)) {
            return std::nullopt;
        }
        DibSource source;
        source.info = rec_.subspan(offInfo, cbInfo);
        source.bits = rec_.subspan(offBits, cbBits);
        source.paletteIndexes = usage == 1;
        source.palette = canvas_.palette(canvas_.dc().palette);
        source.alpha = alpha;
        source.rows = rows;
        return decodeDib(source, canvas_);
    }

    // BitBlt, StretchBlt, AlphaBlend, TransparentBlt: a source device
    // context whose bitmap the record carries, or none (a pattern fill).
    void blit(std::uint32_t type) {
        // 100 bytes cover every field BitBlt reads (the last is at 96). The other three types also
        // read the source width and height at 100 and 104, hence 108.
        const bool stretch = type != kBitBlt;
        if (!fits(0, stretch ? 108 : 100)) {
            return;
        }
        const double x = i32(24), y = i32(28), w = i32(32), h = i32(36);
        const std::uint32_t rop = u32(40);
        const double srcX = i32(44), srcY = i32(48);
        const std::uint32_t cbInfo = u32(88);
        // Without a bitmap, or for BitBlt and StretchBlt with a code that ignores the source, the
        // area is painted as a pattern. AlphaBlend and TransparentBlt reach patBlt only when they
        // carry no bitmap, because their field 40 is not a raster code.
        const bool patternOnly =
            cbInfo == 0 || ((type == kBitBlt || type == kStretchBlt) && !usesSource(rop));
        if (patternOnly) {
            canvas_.patBlt(x, y, w, h, rop);
            return;
        }
        // For AlphaBlend, field 40 carries a blend description. Top byte 1 turns on per-pixel
        // alpha, and bits 16–23 give the constant alpha. For example, 0x01FF0000 means per-pixel
        // alpha with a constant of 255.
        const bool alphaFormat = type == kAlphaBlend && (rop >> 24 & 0xFFu) == 1;
        std::optional<RgbaImage> image =
            dib(u32(84), cbInfo, u32(92), u32(96), u32(80), alphaFormat);
        if (!image) {
            return;
        }
        // The source rectangle, through the source's own transform.
        Matrix src = xform(52);
        // A source transform that is not finite or cannot be inverted is replaced by the identity.
        if (!src.finite() || src.determinant() == 0) {
            src = Matrix{};
        }
        // BitBlt has no source size of its own, so it takes the destination size.
        const double srcW = stretch ? i32(100) : w;
        const double srcH = stretch ? i32(104) : h;
        const DPoint from = src.map(srcX, srcY);
        const DPoint size = src.mapVector(srcW, srcH);
        RasterOp op = rasterOpWithSource(rop);
        std::uint8_t constantAlpha = 255;
        if (type == kAlphaBlend) {
            op = RasterOp::Blend;
            constantAlpha = static_cast<std::uint8_t>(rop >> 16);
        } else if (type == kTransparentBlt) {
            // The raster code field holds the colour to leave out.
            const Colour key = canvas_.colour(rop) & 0x00FFFFFFu;
            // Pixels whose low 24 bits equal the key become 0, and the image is then drawn by
            // blending.
            for (std::uint32_t& p : image->pixels) {
                if ((p & 0x00FFFFFFu) == key) {
                    p = 0;
                }
            }
            op = RasterOp::Blend;
        }
        const std::int32_t index = canvas_.addImage(std::move(*image));
        // The transformed source rectangle is rounded to whole pixels.
        canvas_.bitmap(x, y, w, h, index, int(std::lround(from.x)), int(std::lround(from.y)),
                       int(std::lround(size.x)), int(std::lround(size.y)), op, constantAlpha);
    }

    // StretchDIBits and SetDIBitsToDevice: the source rectangle counts rows
    // from the bottom of a bottom-up bitmap.
    void dibits(bool stretch) {
        // 76 bytes cover SetDIBitsToDevice's fields up to the row count at 72. StretchDIBits reads
        // up to the destination height at 76, so it needs 80.
        if (!fits(0, stretch ? 80 : 76)) {
            return;
        }
        const double x = i32(24), y = i32(28);
        const int srcX = i32(32), srcY = i32(36), srcW = i32(40), srcH = i32(44);
        const std::uint32_t offInfo = u32(48), cbInfo = u32(52), offBits = u32(56),
                            cbBits = u32(60), usage = u32(64);
        if (cbInfo == 0 || !fits(offInfo, cbInfo)) {
            return;
        }
        // The header is read before decoding, because the bitmap's row order decides how srcY is
        // turned into a top row below.
        const std::optional<DibShape> shape = dibShape(rec_.subspan(offInfo, cbInfo));
        if (!shape) {
            return;
        }
        int rows = 0;
        int bandTop = 0; // first row of the band, counted from the bottom
        double w = srcW, h = srcH;
        // SetDIBitsToDevice has no raster code field, so it copies with 0x00CC0020, which
        // usesSource accepts.
        std::uint32_t rop = 0x00CC0020u;
        if (stretch) {
            rop = u32(68);
            w = i32(72);
            h = i32(76);
            if (!usesSource(rop)) {
                canvas_.patBlt(x, y, w, h, rop);
                return;
            }
        } else {
            // The band start and row count are clamped to four times kMaxMetafileSide, which keeps
            // the arithmetic below in range. A band of zero rows draws nothing.
            bandTop = static_cast<int>(std::min<std::uint32_t>(u32(68), kMaxMetafileSide * 4u));
            rows = static_cast<int>(std::min<std::uint32_t>(u32(72), kMaxMetafileSide * 4u));
            if (rows == 0) {
                return;
            }
        }
        std::optional<RgbaImage> image = dib(offInfo, cbInfo, offBits, cbBits, usage, false, rows);
        if (!image) {
            return;
        }
        int top = srcY;
        if (!shape->topDown) {
            // Scan lines count from the bottom of the whole bitmap; the band's
            // lowest row is scan line bandTop.
            top = static_cast<int>(std::clamp<long long>(static_cast<long long>(image->height) +
                                                             bandTop -
                                                             (static_cast<long long>(srcY) + srcH),
                                                         INT32_MIN / 2, INT32_MAX / 2));
        }
        const std::int32_t index = canvas_.addImage(std::move(*image));
        canvas_.bitmap(x, y, w, h, index, srcX, top, srcW, srcH, rasterOpWithSource(rop));
    }

    // EMF has no record of its own for the graphics mode; the text records
    // carry the mode the device context was in when they were written, and
    // it stays in force for the shapes that follow.
    void graphicsModeOfText() {
        // The mode is read from offset 24 when the record is long enough and is applied before the
        // text is drawn.
        if (fits(24, 4)) {
            canvas_.setGraphicsMode(u32(24));
        }
    }

    // An EMRTEXT at `at`; `wide` for UTF-16 strings.
    void textAt(std::size_t at, bool wide) {
        // The string and advance offsets are from the start of the record, not from `at`.
        if (!fits(at, 24)) {
            return;
        }
        const DPoint reference = point32(at);
        const std::uint32_t chars = u32(at + 8);
        const std::uint32_t offString = u32(at + 12);
        const unsigned options = u32(at + 16);
        if (options & kEtoGlyphIndex) {
            return; // glyph numbers of a font we do not have: nothing to show
        }
        const bool hasRect = !(options & kEtoNoRect);
        const Box rect = hasRect ? rect32(at + 20) : Box{};
        // Without a rectangle, the 16 rectangle bytes are absent and the advance offset follows
        // the options directly.
        const std::uint32_t offDx = u32(at + (hasRect ? 36 : 20));
        const std::size_t unit = wide ? 2 : 1;
        // A character count above the record size is refused before it is multiplied.
        if (chars > rec_.size() || !fits(offString, std::size_t{chars} * unit)) {
            return;
        }
        // With pdy, advances come in x,y pairs and only the x values are read. For 3 characters,
        // 24 bytes are needed and values are read at offDx, +8 and +16.
        const std::size_t step = options & kEtoPdy ? 2 : 1;
        // The string counts against the text budget before it is decoded:
        // a record of many strings, each as long as the record, would
        // otherwise be decoded again and again before the budget stops it.
        if (!canvas_.reserveText(chars)) {
            return;
        }
        advances_.clear();
        // Advances that are missing or do not fit are simply left empty; the text is still drawn.
        if (offDx != 0 && fits(offDx, std::size_t{chars} * 4 * step)) {
            advances_.resize(chars);
            for (std::uint32_t i = 0; i < chars; ++i) {
                advances_[i] = i32(offDx + 4 * step * i);
            }
        }
        const std::span<const std::uint8_t> bytes =
            rec_.subspan(offString, std::size_t{chars} * unit);
        const LogFont& font = canvas_.dc().font;
        // The symbol-font handling follows the face and charset of the font currently selected.
        const SymbolFont symbol = symbolFont(font.face, font.charset);
        std::string text;
        if (wide) {
            text = decoder_.utf16(bytes, advances_, folded_, symbol);
        } else {
            text = decoder_.ansi(font.charset,
                                 {reinterpret_cast<const char*>(bytes.data()), bytes.size()},
                                 advances_, folded_, symbol);
        }
        canvas_.text(reference, std::move(text), folded_, options, hasRect ? &rect : nullptr);
    }

    // Fixed layout: reference point at 8, character count at 16, options at 20. The rectangle is
    // at 36 when present, and the string follows it at 52, or starts at 36 when there is no
    // rectangle.
    void smallTextOut() {
        const DPoint reference = point32(8);
        const std::uint32_t chars = u32(16);
        const unsigned options = u32(20);
        if (options & kEtoGlyphIndex) {
            return;
        }
        const bool hasRect = !(options & kEtoNoRect);
        const Box rect = hasRect ? rect32(36) : Box{};
        const std::size_t at = hasRect ? 52 : 36;
        const bool small = options & kEtoSmallChars;
        // Each character takes one byte with small-chars and two bytes otherwise; the count check
        // before multiplying keeps the product bounded.
        if (chars > rec_.size() || !fits(at, std::size_t{chars} * (small ? 1 : 2))) {
            return;
        }
        std::vector<std::uint8_t> units;
        if (small) {
            // Eight-bit characters are the low bytes of UTF-16 units.
            for (std::uint32_t i = 0; i < chars; ++i) {
                // A byte 0xE9 becomes the unit E9 00, that is U+00E9.
                units.push_back(rec_[at + i]);
                units.push_back(0);
            }
        } else {
            units.assign(rec_.begin() + at, rec_.begin() + at + std::size_t{chars} * 2);
        }
        const LogFont& font = canvas_.dc().font;
        std::string text = decoder_.utf16(units, {}, folded_, symbolFont(font.face, font.charset));
        canvas_.text(reference, std::move(text), folded_, options, hasRect ? &rect : nullptr);
    }

    // 104 bytes reach the end of the 32 UTF-16 units of the face name, which start at 40. The
    // object index is at 8.
    void createFont() {
        if (!fits(0, 104)) {
            return;
        }
        LogFont f;
        f.height = i32(12);
        f.width = i32(16);
        f.escapement = i32(20);
        f.weight = i32(28);
        f.italic = rec_[32] != 0;
        f.underline = rec_[33] != 0;
        f.strikeout = rec_[34] != 0;
        f.charset = rec_[35];
        f.pitchAndFamily = rec_[39];
        f.face = faceFromUtf16(rec_.subspan(40, 64));
        objects_.put(u32(8), f);
    }

    void extCreatePen() {
        if (!fits(0, 52)) {
            return;
        }
        const std::uint32_t style = u32(28);
        // Bits 16–19 of the style give the pen type: 0x10000 marks a geometric pen. Only a
        // geometric pen takes its width from 32; a cosmetic one gets width 0.
        const bool geometric = (style & 0xF0000u) == 0x10000u;
        const std::uint32_t brushStyle = u32(36);
        LogPen pen = penFromStyle(style, geometric ? double(u32(32)) : 0, canvas_.colour(u32(40)));
        pen.geometric = geometric;
        pen.cosmetic = !geometric;
        // Brush style at 36, colour at 40. 52 bytes cover more than the fields read here.
        if (brushStyle == 1) { // BS_NULL: an invisible pen
            pen.style = PenStyle::None;
        }
        objects_.put(u32(8), pen);
    }

    // Serves both mono and DIB pattern brushes: usage at 12, info and bits offsets and sizes at
    // 16–28. When the bitmap cannot be decoded, a solid brush of 0xFF808080 is stored instead, so
    // the index still names a brush.
    void patternBrush() {
        if (!fits(0, 32)) {
            return;
        }
        std::optional<RgbaImage> image = dib(u32(16), u32(20), u32(24), u32(28), u32(12));
        Brush b{BrushStyle::Solid, 0xFF808080u};
        if (image) {
            b.style = BrushStyle::Pattern;
            b.pattern = canvas_.addImage(std::move(*image));
        }
        objects_.put(u32(8), b);
    }

    void createPalette() {
        // The entry count is 16 bits, so count * 4 cannot overflow. Each entry is 4 bytes from 16,
        // and its top byte is masked off.
        const std::uint16_t count = u16(14);
        if (!fits(16, std::size_t{count} * 4)) {
            return;
        }
        std::vector<Colour> entries(count);
        for (std::size_t i = 0; i < count; ++i) {
            entries[i] = canvas_.colour(u32(16 + 4 * i) & 0x00FFFFFFu);
        }
        // The table stores the canvas palette index, which SetPaletteEntries later looks for.
        objects_.put(u32(8), canvas_.addPalette(std::move(entries)));
    }

    // Same high-bit rule for stock objects as brushObject. An unknown stock number or table index
    // changes nothing.
    void select(std::uint32_t index) {
        if (index & 0x80000000u) {
            if (const std::optional<GdiObject> stock = stockObject(index & 0x7FFFFFFFu)) {
                selectObject(canvas_, *stock);
            }
        } else if (const GdiObject* object = objects_.find(index)) {
            selectObject(canvas_, *object);
        }
    }

    void play(std::uint32_t type) {
        // State setters below write into the current device context through this reference.
        DcState& dc = canvas_.dc();
        switch (type) {
        case kPolyBezier:
        case kPolygon:
        case kPolyline:
        case kPolyBezierTo:
        case kPolylineTo:
            poly(type, true);
            break;
        case kPolyBezier16:
        case kPolygon16:
        case kPolyline16:
        case kPolyBezierTo16:
        case kPolylineTo16:
            poly(type, false);
            break;
        case kPolyPolyline:
            polyPoly(false, true);
            break;
        case kPolyPolygon:
            polyPoly(true, true);
            break;
        case kPolyPolyline16:
            polyPoly(false, false);
            break;
        case kPolyPolygon16:
            polyPoly(true, false);
            break;
        case kPolyDraw:
            polyDraw(true);
            break;
        case kPolyDraw16:
            polyDraw(false);
            break;
        case kSetWindowExtEx:
            canvas_.setWindowExt(i32(8), i32(12));
            break;
        case kSetWindowOrgEx:
            canvas_.setWindowOrg(i32(8), i32(12));
            break;
        case kSetViewportExtEx:
            canvas_.setViewportExt(i32(8), i32(12));
            break;
        case kSetViewportOrgEx:
            canvas_.setViewportOrg(i32(8), i32(12));
            break;
        case kScaleViewportExtEx:
            canvas_.scaleViewportExt(i32(8), i32(12), i32(16), i32(20));
            break;
        case kScaleWindowExtEx:
            canvas_.scaleWindowExt(i32(8), i32(12), i32(16), i32(20));
            break;
        case kSetMapMode:
            canvas_.setMapMode(i32(8));
            break;
        case kSetWorldTransform:
            if (fits(8, 24)) {
                canvas_.setWorldTransform(xform(8));
            }
            break;
        case kModifyWorldTransform:
            if (fits(8, 28)) {
                canvas_.modifyWorldTransform(xform(8), u32(32));
            }
            break;
        case kSetPixelV:
            canvas_.setPixel(point32(8), canvas_.colour(u32(16)));
            break;
        case kSetBkMode:
            // Background mode 2 is opaque; any other value is transparent.
            dc.opaque = u32(8) == 2;
            break;
        case kSetPolyFillMode:
            // Fill mode 2 is winding; any other value is alternate.
            dc.polyFill = u32(8) == 2 ? FillRule::Winding : FillRule::Alternate;
            break;
        case kSetRop2:
            dc.rop2 = i32(8);
            break;
        case kSetStretchBltMode:
            dc.smoothStretch = u32(8) == 4; // HALFTONE
            break;
        case kSetTextAlign:
            dc.textAlign = u32(8);
            break;
        case kSetTextColor:
            dc.textColour = canvas_.colour(u32(8));
            break;
        case kSetBkColor:
            dc.bkColour = canvas_.colour(u32(8));
            break;
        case kSetArcDirection:
            // Arc direction 2 is clockwise; any other value is counter-clockwise.
            dc.clockwise = u32(8) == 2;
            break;
        case kMoveToEx:
            canvas_.moveTo(point32(8));
            break;
        case kLineTo:
            canvas_.lineTo(point32(8));
            break;
        case kOffsetClipRgn:
            canvas_.offsetClip(i32(8), i32(12));
            break;
        case kExcludeClipRect:
            canvas_.excludeClipRect(i32(8), i32(12), i32(16), i32(20));
            break;
        case kIntersectClipRect:
            canvas_.intersectClipRect(i32(8), i32(12), i32(16), i32(20));
            break;
        case kSaveDc:
            canvas_.save();
            break;
        case kRestoreDc:
            canvas_.restore(i32(8));
            break;
        case kSelectObject:
            select(u32(8));
            break;
        case kDeleteObject:
            objects_.erase(u32(8));
            break;
        case kCreatePen:
            if (fits(0, 28)) {
                objects_.put(u32(8), penFromStyle(u32(12), std::abs(double(i32(16))),
                                                  canvas_.colour(u32(24))));
            }
            break;
        case kExtCreatePen:
            extCreatePen();
            break;
        case kCreateBrushIndirect:
            if (fits(0, 24)) {
                objects_.put(u32(8), brushFromStyle(u32(12), canvas_.colour(u32(16)), u32(20)));
            }
            break;
        case kCreateMonoBrush:
        case kCreateDibPatternBrushPt:
            patternBrush();
            break;
        case kExtCreateFontIndirectW:
            createFont();
            break;
        case kCreatePalette:
            createPalette();
            break;
        case kSelectPalette:
            select(u32(8));
            break;
        // The object must be a palette (stored as its canvas index). The start entry is at 12, the
        // count at 16 and the entries from 20, with the count bounded before it is multiplied.
        case kSetPaletteEntries: {
            const GdiObject* object = objects_.find(u32(8));
            const std::int32_t* palette = object ? std::get_if<std::int32_t>(object) : nullptr;
            const std::uint32_t count = u32(16);
            if (palette && count <= rec_.size() / 4 && fits(20, std::size_t{count} * 4)) {
                std::vector<Colour> entries(count);
                for (std::size_t i = 0; i < count; ++i) {
                    entries[i] = canvas_.colour(u32(20 + 4 * i) & 0x00FFFFFFu);
                }
                canvas_.setPaletteEntries(*palette, u32(12), entries);
            }
            break;
        }
        case kAngleArc:
            // Centre, radius as an unsigned value, then start and sweep angles as floats.
            canvas_.angleArc(point32(8), u32(16), f32(20), f32(24));
            break;
        case kEllipse:
            canvas_.ellipse(i32(8), i32(12), i32(16), i32(20));
            break;
        case kRectangle:
            canvas_.rectangle(i32(8), i32(12), i32(16), i32(20));
            break;
        case kRoundRect:
            canvas_.roundRect(i32(8), i32(12), i32(16), i32(20), i32(24), i32(28));
            break;
        case kArc:
        case kChord:
        case kPie:
        // All four share one layout: the box at 8–24, then the start point at 24 and the end point
        // at 32.
        case kArcTo: {
            const ArcKind kind = type == kArc     ? ArcKind::Arc
                                 : type == kChord ? ArcKind::Chord
                                 : type == kPie   ? ArcKind::Pie
                                                  : ArcKind::ArcTo;
            canvas_.arc(kind, i32(8), i32(12), i32(16), i32(20), point32(24), point32(32));
            break;
        }
        case kBeginPath:
            canvas_.beginPath();
            break;
        case kEndPath:
            canvas_.endPath();
            break;
        case kCloseFigure:
            canvas_.closeFigure();
            break;
        case kFillPath:
            canvas_.drawPath(true, false);
            break;
        case kStrokePath:
            canvas_.drawPath(false, true);
            break;
        case kStrokeAndFillPath:
            canvas_.drawPath(true, true);
            break;
        case kAbortPath:
            canvas_.abortPath();
            break;
        case kSelectClipPath:
            canvas_.selectClipPath(clipOp(u32(8)));
            break;
        case kExtSelectClipRgn: {
            const std::uint32_t size = u32(8);
            const ClipOp op = clipOp(u32(12));
            // A region size of 0 applies the operation with an empty rectangle list; otherwise the
            // region data starts at 16.
            if (size == 0) {
                canvas_.selectClipRects({}, op, true);
            } else if (const auto rects = regionRects(16, size)) {
                canvas_.selectClipRects(*rects, op, true);
            }
            break;
        }
        case kFillRgn:
            // Region size at 24, brush index at 28, data from 32. FrameRgn adds a width and height
            // at 32 and 36, which moves its data to 40. InvertRgn and PaintRgn have no brush
            // field, so their data starts at 28.
            if (const auto rects = regionRects(32, u32(24))) {
                if (const auto brush = brushObject(u32(28))) {
                    canvas_.fillRects(*rects, *brush);
                }
            }
            break;
        case kFrameRgn:
            if (const auto rects = regionRects(40, u32(24))) {
                if (const auto brush = brushObject(u32(28))) {
                    canvas_.frameRects(*rects, *brush, i32(32), i32(36));
                }
            }
            break;
        case kInvertRgn:
            if (const auto rects = regionRects(28, u32(24))) {
                canvas_.invertRects(*rects);
            }
            break;
        case kPaintRgn:
            if (const auto rects = regionRects(28, u32(24))) {
                // PaintRgn fills with the brush currently selected.
                canvas_.fillRects(*rects, dc.brush);
            }
            break;
        case kBitBlt:
        case kStretchBlt:
        case kAlphaBlend:
        case kTransparentBlt:
            blit(type);
            break;
        case kStretchDiBits:
            dibits(true);
            break;
        case kSetDiBitsToDevice:
            dibits(false);
            break;
        case kExtTextOutA:
        case kExtTextOutW:
            // The graphics mode is taken from each text record before its string is drawn.
            graphicsModeOfText();
            textAt(36, type == kExtTextOutW);
            break;
        case kPolyTextOutA:
        case kPolyTextOutW: {
            graphicsModeOfText();
            // String count at 36; each 40-byte EMRTEXT follows from 40. The loop stops at the
            // first one that does not fit.
            const std::uint32_t strings = u32(36);
            for (std::uint32_t i = 0; i < strings && fits(40 + 40 * std::size_t{i}, 40); ++i) {
                textAt(40 + 40 * std::size_t{i}, type == kPolyTextOutW);
            }
            break;
        }
        case kSmallTextOut:
            graphicsModeOfText();
            smallTextOut();
            break;
        case kGradientFill:
            // The gradient player reads the whole record itself.
            playGradientFill(rec_, canvas_);
            break;
        default:
            // The header, comments (EMF+ among them), and everything this
            // player does not draw.
            break;
        }
    }

    // The whole file as a view; the player reads it but does not own it.
    std::span<const std::uint8_t> data_;
    Canvas& canvas_;
    ObjectTable objects_;
    EmfPlusPlayer plus_;
    TextDecoder decoder_;
    // View of the record being played. run sets it before calling play or the EMF+ player, and
    // every accessor reads through it.
    std::span<const std::uint8_t> rec_;
    // Scratch buffers reused across records: points and figure counts for the polygon records,
    // advances and decoder output for text.
    std::vector<DPoint> points_;
    std::vector<std::uint32_t> counts_;
    std::vector<double> advances_;
    std::vector<double> folded_;
};

} // namespace

// A fresh player is built for each call, so object tables do not carry over between files. Returns
// false only when a record header has an impossible size.
bool playEmf(std::span<const std::uint8_t> data, Canvas& canvas, int objectSlots) {
    return EmfPlayer(data, canvas, objectSlots).run();
}

} // namespace harpoly::metafile
