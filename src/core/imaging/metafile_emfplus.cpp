/*
 * Plays the EMF+ records carried in EMF comment records onto a Canvas. playComment checks each
 * comment's identifier, walks the 12-byte record headers and hands each payload and its flags to
 * State::play, which dispatches on the record type. State keeps what lasts across comments: the
 * header's dual and resolution settings, the world and page transforms (pushed to the canvas
 * lazily through transformDirty), 64 object slots filled by object records and looked up by later
 * drawing records, saved states, and recently made shadings. drawsEmf tells the caller whether the
 * surrounding EMF records should be drawn as well.
 */
#include "core/imaging/metafile_emfplus.h"

#include "core/imaging/metafile_emfplus_objects.h"

#include "core/errors.h"
#include "core/imaging/byte_reader.h"
#include "core/imaging/metafile_objects.h"
#include "core/imaging/metafile_shading.h"
#include "core/imaging/metafile_symbols.h"
#include "core/imaging/metafile_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>
#include <optional>
#include <variant>
#include <vector>

namespace harpoly::metafile {

namespace {

// Metafiles being drawn inside another on this thread: one level is drawn.
thread_local int embedding = 0;

// Compared with the first four bytes of a comment's data; any other value means playComment
// returns false and draws nothing.
constexpr std::uint32_t kEmfPlusIdentifier = 0x2B464D45; // "EMF+"

// Record types that State::play acts on; a type not listed falls to its default case and changes
// nothing.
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
// Chooses 8-byte rectangles of 16-bit integers over 16-byte float ones, both in rect() and in the
// stride rects() steps by.
constexpr std::uint16_t kCompressed = kPlusCompressed;
// kWinding and kAppend are the same bit; which meaning applies depends on the record that carries
// it.
constexpr std::uint16_t kWinding = 0x2000;   // fills; DrawLines: closed
constexpr std::uint16_t kAppend = 0x2000;    // transforms: after the world transform
constexpr std::uint16_t kContinued = 0x8000; // objects: more records follow

// Objects that GDI+ stores in larger pieces than this are left out.
constexpr std::size_t kMaxObjectBytes = 64u << 20;
// Object slots come from the low byte of the flags (0 to 255), so records naming slot 64 or above
// are ignored by objectRecord and object().
constexpr std::size_t kObjectSlots = 64;

} // namespace

// One State lives for the whole player, so its fields carry over from one playComment call to the
// next.
struct EmfPlusPlayer::State {
    explicit State(Canvas& c) : canvas(c) {}

    Canvas& canvas;
    // Until a header with at least 16 bytes of fields is played, playComment skips every other
    // record and drawsEmf returns true.
    bool seenHeader = false;
    // Set from header flag bit 0 only while emfDraws is on; while it is set, playComment skips
    // every record but headers.
    bool dual = false;
    bool emfDraws = true;
    // Set by a GetDc record and cleared at the start of each playComment, so it reports whether
    // the latest comment asked for its EMF records to be drawn.
    bool getDc = false;
    // Header bit that decides how unitScale treats the display unit.
    bool display = true;
    // Kept at 96 unless a header gives a value from 1 to 99,999.
    double dpiX = 96;
    double dpiY = 96;

    // The EMF+ world transform; applyTransform follows it with the page scaling before handing it
    // to the canvas.
    Matrix world;
    unsigned pageUnit = 1; // UnitDisplay
    double pageScale = 1;
    // Starts true so the first drawing record pushes the transform; every change to world, page
    // unit or page scale, and every direct canvas transform change, sets it again.
    bool transformDirty = true;

    // One entry per Save or BeginContainer record that fitted under the canvas save limit;
    // restore() finds entries by id.
    struct Saved {
        std::uint32_t id = 0;
        Matrix world;
        unsigned pageUnit = 1;
        double pageScale = 1;
        // Always the entry's own position plus one, the canvas save level restore() returns to.
        int depth = 0; // the canvas's saved state
    };
    std::vector<Saved> saved;

    // Each slot holds one parsed object; object<T>() yields nullptr for a slot holding a different
    // kind.
    std::array<PlusObject, kObjectSlots> objects{};
    // A large object arriving in pieces.
    std::vector<std::uint8_t> pending;
    // Byte count announced by the first piece; collection stops once pending reaches it.
    std::size_t pendingTotal = 0;
    // -1 when nothing is being collected.
    int pendingSlot = -1;
    unsigned pendingType = 0;
    // When flagged pieces complete an object, the following unflagged record for the same slot is
    // taken as its trailing piece and dropped.
    int completedSlot = -1; // filled by its flagged pieces; an unflagged last one is dropped

    TextDecoder decoder;
    // Per-glyph advance buffer reused by drawDriverString.
    std::vector<double> advances;

    // Payload of the record being played, set by playComment before play(); every reader below
    // indexes into it from offset 0.
    std::span<const std::uint8_t> rec;
    std::uint16_t flags = 0;

    // ------------------------------------------------------------ reading

    std::uint32_t u32(std::size_t at) const { return ByteReader(rec).u32(at); }
    std::int32_t i32(std::size_t at) const { return ByteReader(rec).i32(at); }
    std::uint16_t u16(std::size_t at) const { return ByteReader(rec).u16(at); }
    // Non-finite floats read as 0, so NaN or infinite coordinates never reach the canvas.
    double f32(std::size_t at) const {
        const double v = std::bit_cast<float>(u32(at));
        return std::isfinite(v) ? v : 0;
    }
    // Compares length with the room left instead of adding, so at + length cannot wrap around;
    // with a 8-byte record, at 10 fails the first test.
    bool fits(std::size_t at, std::size_t length) const {
        return at <= rec.size() && length <= rec.size() - at;
    }

    // `count` points at `at` in the form the flags say; the bytes they take,
    // or nothing when they overrun the record.
    std::optional<std::size_t> points(std::size_t at, std::size_t count, std::vector<DPoint>& out,
                                      std::uint16_t how) const {
        return readPlusPoints(rec, at, count, out, how);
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

    // Six floats in the order m11, m12, m21, m22, dx, dy; its callers check fits(0, 24) first.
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

    // A single factor built on dpiY, used where one scalar must stand for both axes: pen widths
    // and font sizes.
    double pageFactor() const { return unitScale(pageUnit, dpiY) * pageScale; }

    // Only runs when dirty; the canvas receives world followed by the page scaling. With page unit
    // 6 and scale 2 at 96 dpi, both axes scale by 7.56.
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

    // Each store bumps the counter, so a slot refilled with a new object never matches a shading
    // made for the old one.
    void storeObject(int slot, unsigned type, std::span<const std::uint8_t> data) {
        objects[static_cast<std::size_t>(slot)] = readPlusObject(type, data, canvas);
        objectNumber[static_cast<std::size_t>(slot)] = ++objectsStored;
    }

    // Flags hold the slot in bits 0 to 7, the object type in bits 8 to 14 and the continued bit in
    // bit 15.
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
            // A piece for another slot or type, or one arriving with nothing collected, starts
            // afresh and discards any partial object.
            if (pendingSlot != slot || pendingType != type || pending.empty()) {
                pending.clear();
                pendingTotal = total;
                pendingSlot = slot;
                pendingType = type;
                // Marking no slot as pending makes every later piece of this object start afresh
                // and be refused the same way.
                if (total > kMaxObjectBytes) {
                    pendingSlot = -1;
                    return;
                }
            }
            // Appends no more than is still missing: with a total of 100, 90 collected and a
            // 30-byte piece, 10 bytes are added.
            pending.insert(
                pending.end(), piece.begin(),
                piece.begin() +
                    static_cast<std::ptrdiff_t>(std::min(
                        piece.size(), pendingTotal - std::min(pendingTotal, pending.size()))));
            // The object is parsed as soon as enough bytes arrive, and the slot is remembered so
            // its trailing unflagged record is dropped.
            if (pending.size() >= pendingTotal) {
                storeObject(slot, type, pending);
                pending.clear();
                pendingSlot = -1;
                completedSlot = slot;
            }
            return;
        }
        // The unflagged record after a completed object is its trailing piece; it is consumed
        // without storing anything.
        if (completedSlot == slot) {
            completedSlot = -1;
            return;
        }
        completedSlot = -1;
        // An object still short of its total is finished with the whole unflagged payload,
        // uncapped.
        if (pendingSlot == slot && !pending.empty()) {
            // The last piece of a continued object comes without the flag.
            pending.insert(pending.end(), rec.begin(), rec.end());
            storeObject(slot, type, pending);
            pending.clear();
            pendingSlot = -1;
            return;
        }
        // An ordinary single-record object replaces whatever the slot held.
        storeObject(slot, type, rec);
    }

    // ------------------------------------------------------------ drawing

    // The brush of a fill record: an ARGB colour or a brush object (whose
    // gradient or texture `shadingOf` then names).
    std::optional<Brush> fillBrush(std::uint32_t field) {
        shadingOf = nullptr;
        if (flags & kColourBrush) {
            return Brush{BrushStyle::Solid, Colour(field)};
        }
        if (const PlusBrush* b = object<PlusBrush>(field)) {
            if (b->shading || b->pathGradient) {
                shadingOf = b;
                shadingSlot = field;
            }
            return b->brush;
        }
        return std::nullopt;
    }

    // The brush object with a gradient or texture that fillBrush() found
    // last, and the slot it came from; nullptr for a plain brush.
    const PlusBrush* shadingOf = nullptr;
    std::uint32_t shadingSlot = 0;
    // Each object stored gets a new number, so that a shading added to the
    // drawing is used again while its object and the transform stay.
    std::uint64_t objectsStored = 0;
    std::array<std::uint64_t, kObjectSlots> objectNumber{};
    // The shadings made last, so that fills that take turns with a few
    // brushes (each path gradient an image) reuse them.
    struct MadeShading {
        std::uint64_t object = 0;
        Matrix toPicture;
        std::int32_t index = -1;
    };
    // Eight entries used in turn: the ninth distinct shading overwrites the oldest.
    std::array<MadeShading, 8> madeShadings{};
    std::size_t nextMadeShading = 0;

    // The shading of the brush in picture pixels, added to the drawing once
    // for each object and transform (a path gradient's image made then, at
    // the size it takes in the picture).
    std::int32_t shadingIndex(const PlusBrush& brush, std::uint64_t object) {
        const Matrix& now = canvas.toPicture();
        for (const MadeShading& made : madeShadings) {
            if (made.index >= 0 && made.object == object && made.toPicture.m11 == now.m11 &&
                made.toPicture.m12 == now.m12 && made.toPicture.m21 == now.m21 &&
                made.toPicture.m22 == now.m22 && made.toPicture.dx == now.dx &&
                made.toPicture.dy == now.dy) {
                return made.index;
            }
        }
        std::optional<Shading> mapped;
        if (brush.pathGradient) {
            mapped = pathGradientShading(*brush.pathGradient, now, canvas);
        } else if (brush.shading) {
            mapped = *brush.shading;
            setShadingMatrix(*mapped, shadingMatrix(*brush.shading).then(now));
        }
        const std::int32_t index = mapped ? canvas.addShading(std::move(*mapped)) : -1;
        madeShadings[nextMadeShading] = {object, now, index};
        nextMadeShading = (nextMadeShading + 1) % madeShadings.size();
        return index;
    }

    // Sets the canvas up to fill with `brush` (no outline).
    void useBrush(Brush brush, FillRule rule) {
        applyTransform();
        if (brush.style == BrushStyle::Shaded && shadingOf) {
            brush.shading = shadingIndex(*shadingOf, objectNumber[shadingSlot]);
        }
        if (brush.shading < 0 && brush.style == BrushStyle::Shaded) {
            brush.style = BrushStyle::Solid;
            if (shadingOf && shadingOf->pathGradient) {
                brush.colour = 0; // a boundary without area, or no pixels left: nothing
            }
        }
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

    // Empty input draws nothing; the first point is given to both moveTo and polyDraw.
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

    // Scratch buffers shared by the record handlers; points() and curve() overwrite pts, so each
    // record refills them before use.
    std::vector<DPoint> pts;
    std::vector<std::uint8_t> ptTypes;

    // The first point gets type 6 and the rest 2; closing adds bit 1 to the last, so a single
    // closed point ends up as 7.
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
        // An open curve through n points has n - 1 segments, a closed one n; first and segments
        // are clamped, so 5 open points with first 3 and segments 4 draw one segment.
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
        // A negative sweep swaps the ends so the same arc is drawn in the clockwise direction.
        if (sweep < 0) {
            std::swap(from, to);
        }
        if (sweep == 0) {
            return;
        }
        (void)fill;
        canvas.arc(kind, b.left, b.top, b.right, b.bottom, from, to);
    }

    // Builds a LogFont from the font object: its em size in world units, negative as the height,
    // clamped to 1e6 and at least one unit; style bits 1, 2, 4 and 8 give bold, italic, underline
    // and strikeout. Nothing is drawn without the font or with empty text.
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

    // The same em size in world units that text() uses, before clamping; 0 when the slot holds no
    // font.
    double emOf(std::uint32_t fontId) const {
        const PlusFont* f = object<PlusFont>(fontId);
        if (!f) {
            return 0;
        }
        return f->unit == 0 ? f->emSize
                            : f->emSize * unitScale(f->unit, dpiY) / std::max(pageFactor(), 1e-9);
    }

    // Payload: brush field at 0, format slot at 4, UTF-16 length at 8, layout rectangle at 12 and
    // the characters from 28. Text is split at line feeds with trailing carriage returns dropped;
    // "a\nb" gives two lines, and empty lines only move down. With em 12, lines are 13.8 apart; a
    // 60-high box centring two lines starts at 16.2.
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
        // Left and right alignment keep em / 6 from the edge; centring uses the middle of the
        // layout width.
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

    // Payload: brush field at 0, options at 4, glyph count at 12, then two bytes per glyph and
    // eight bytes of position per glyph, hence the ten bytes per glyph checked. Without options
    // bit 4, each advance is the x distance to the next position and the last stays 0; the first
    // position is the origin.
    void drawDriverString() {
        const std::uint32_t options = u32(4);
        const std::uint32_t count = u32(12);
        if (count > rec.size() / 10 || !fits(16, std::size_t{count} * 10)) {
            return;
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
        const DPoint origin{f32(positionsAt), f32(positionsAt + 4)};
        // One U+FFFD character per glyph is drawn, and setGlyphs then attaches the glyph numbers
        // to the texts the canvas gained since `before`.
        if (!(options & 1)) {
            // Glyph numbers of the font: drawn from the font itself where it
            // is found, else not at all (no character is known for them).
            std::string unknown;
            std::vector<std::uint32_t> numbers(count);
            for (std::uint32_t i = 0; i < count; ++i) {
                unknown += "\uFFFD";
                numbers[i] = ByteReader(glyphs).u16(2 * std::size_t{i});
            }
            const std::size_t before = canvas.textCount();
            text(flags & 0xFFu, brush->colour, std::move(unknown),
                 realized ? std::span<const double>() : std::span<const double>(advances), origin,
                 kTaBaseline);
            canvas.setGlyphs(before, numbers, false);
            return;
        }
        std::vector<double> folded;
        // The positions' advances pass through the decoder, which gives back the list handed to
        // text(); with options bit 4 that list is emptied.
        std::string s = decoder.utf16(glyphs, advances, folded, symbolFont(font->family, 1));
        if (realized) {
            folded.clear();
        }
        text(flags & 0xFFu, brush->colour, std::move(s), folded, origin, kTaBaseline);
    }

    // The part `src` (in `srcUnit`, measured as Metafile::bounds measures
    // the picture) of a metafile image onto the parallelogram p0, p1, p2
    // (world units). Only the outermost picture draws these, so nesting
    // goes one level deep, and the bytes read for them all stay within the
    // file budget.
    void drawMetafile(const std::vector<std::uint8_t>& bytes, const Box& src, std::uint32_t srcUnit,
                      DPoint p0, DPoint p1, DPoint p2) {
        if (embedding > 0 || bytes.size() > canvas.limits().fileBytes - embeddedBytes) {
            return;
        }
        embeddedBytes += bytes.size();
        struct Level {
            Level() { ++embedding; }
            ~Level() { --embedding; }
            Level(const Level&) = delete;
            Level& operator=(const Level&) = delete;
        } level;
        try {
            const Metafile inner = readMetafile(bytes, canvas.remaining());
            applyTransform();
            const std::optional<Box> part = sourceInPicture(inner, src, srcUnit);
            if (!part) {
                return;
            }
            // The part's corners onto p0, p1 and p2.
            const double sw = double(part->right) - part->left;
            const double sh = double(part->bottom) - part->top;
            const DPoint ax{(p1.x - p0.x) / sw, (p1.y - p0.y) / sw};
            const DPoint ay{(p2.x - p0.x) / sh, (p2.y - p0.y) / sh};
            const Matrix place{ax.x,
                               ax.y,
                               ay.x,
                               ay.y,
                               p0.x - part->left * ax.x - part->top * ay.x,
                               p0.y - part->left * ax.y - part->top * ay.y};
            // The placement is followed by the current picture transform, which applyTransform
            // brought up to date above.
            canvas.embed(inner, place.then(canvas.toPicture()), &*part);
        } catch (const Error&) {
            // Not a metafile after all: nothing drawn.
        }
    }

    std::size_t embeddedBytes = 0;

    // A source rectangle of a metafile image in its picture pixels; nothing
    // for an empty one, or one beyond any picture.
    std::optional<Box> sourceInPicture(const Metafile& inner, const Box& src,
                                       std::uint32_t srcUnit) const {
        const Box& b = inner.bounds;
        const double bw = double(b.right) - b.left, bh = double(b.bottom) - b.top;
        if (inner.width <= 0 || inner.height <= 0 || bw == 0 || bh == 0) {
            return std::nullopt;
        }
        // Bounds units to a unit of the source: pixels and world units are
        // the bounds' own; lengths convert at the bounds' own resolution.
        double ux = 1, uy = 1;
        if (srcUnit != 0 && srcUnit != 2) {
            ux = unitScale(srcUnit, std::abs(bw) / inner.width * 96);
            uy = unitScale(srcUnit, std::abs(bh) / inner.height * 96);
        }
        const double kx = inner.width / bw, ky = inner.height / bh;
        const double left = (src.left * ux - b.left) * kx, right = (src.right * ux - b.left) * kx;
        const double top = (src.top * uy - b.top) * ky, bottom = (src.bottom * uy - b.top) * ky;
        constexpr double kFar = 1e7;
        for (const double v : {left, right, top, bottom}) {
            if (!std::isfinite(v) || std::abs(v) > kFar) {
                return std::nullopt;
            }
        }
        if (right == left || bottom == top) {
            return std::nullopt;
        }
        return Box{float(left), float(top), float(right), float(bottom)};
    }

    // Payload: source unit at 4, source rectangle at 8, then either a destination rectangle at 24
    // or a point count at 24 that must be 3 with the points at 28. Metafile images go to
    // drawMetafile; bitmaps go to canvas.bitmap with blending.
    void drawImage(bool points3) {
        const PlusImage* image = object<PlusImage>(flags & 0xFFu);
        const std::optional<Box> src = rect(8, false);
        if (image && image->metafile) {
            const std::shared_ptr<const std::vector<std::uint8_t>> bytes = image->metafile;
            if (!src) {
                return;
            }
            const std::uint32_t srcUnit = u32(4);
            if (!points3) {
                if (const std::optional<Box> d = rect(24, flags & kCompressed)) {
                    drawMetafile(*bytes, *src, srcUnit, {d->left, d->top}, {d->right, d->top},
                                 {d->left, d->bottom});
                }
            } else if (u32(24) == 3 && points(28, 3, pts, flags)) {
                drawMetafile(*bytes, *src, srcUnit, pts[0], pts[1], pts[2]);
            }
            return;
        }
        if (!image || image->image < 0 || !src) {
            return;
        }
        applyTransform();
        canvas.dc().rop2 = 13;
        // Source rectangles in whole pixels, within what any bitmap can be.
        const auto whole = [](double v) {
            // Rounds to whole pixels after clamping to one million either way; a non-finite value
            // becomes 0.
            return std::isfinite(v) ? static_cast<int>(std::lround(std::clamp(v, -1e6, 1e6))) : 0;
        };
        const int sx = whole(src->left), sy = whole(src->top);
        const int sw = whole(double(src->right) - src->left);
        const int sh = whole(double(src->bottom) - src->top);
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

    // ------------------------------------------------------------ clipping

    // Clip steps are built without selecting them: dc().clip is kept.
    // Everything is -1; nothing is a step of an empty rectangle.
    std::optional<std::int32_t> leafOf(const PlusRegion::Node& node) {
        DcState& dc = canvas.dc();
        const std::int32_t kept = dc.clip;
        dc.clip = -2; // no step: shows whether one was made
        if (node.kind == PlusRegion::Node::Kind::Path && !node.path.points.empty()) {
            canvas.beginPath();
            canvas.moveTo(node.path.points.front());
            canvas.polyDraw(node.path.points, node.path.types);
            canvas.endPath();
            canvas.selectClipPath(ClipOp::Replace);
        } else {
            const Box box = node.kind == PlusRegion::Node::Kind::Rect ? node.rect : Box{};
            canvas.selectClipRects(std::span<const Box>(&box, 1), ClipOp::Replace, false);
        }
        const std::int32_t made = dc.clip;
        dc.clip = kept;
        if (made < 0) {
            return std::nullopt;
        }
        return made;
    }

    // A default node lands in leafOf's rectangle branch with an empty Box.
    std::optional<std::int32_t> emptyRegion() { return leafOf(PlusRegion::Node{}); }

    // `a` combined with `b` by `mode` (1 and, 2 or, 3 xor, 4 a but not b,
    // 5 b but not a), either of them possibly everything (-1).
    std::optional<std::int32_t> combined(std::int32_t a, unsigned mode, std::int32_t b) {
        const bool allA = a < 0, allB = b < 0;
        switch (mode) {
        case 1:
            return allA ? b : allB ? a : canvas.combineClips(a, ClipOp::Intersect, b);
        case 2:
            return allA || allB ? -1 : canvas.combineClips(a, ClipOp::Unite, b);
        case 3:
            if (allA && allB) {
                return emptyRegion();
            }
            return allA   ? canvas.combineClips(-1, ClipOp::Subtract, b)
                   : allB ? canvas.combineClips(-1, ClipOp::Subtract, a)
                          : canvas.combineClips(a, ClipOp::Xor, b);
        case 4:
            return allB ? emptyRegion() : canvas.combineClips(a, ClipOp::Subtract, b);
        case 5:
            return allA ? emptyRegion() : canvas.combineClips(b, ClipOp::Subtract, a);
        default:
            return b;
        }
    }

    // The region of node `index` as clip steps, in world units now.
    std::optional<std::int32_t> regionSteps(const PlusRegion& region, std::size_t index,
                                            int depth = 0) {
        if (index >= region.nodes.size() || depth > 64) {
            return std::nullopt;
        }
        const PlusRegion::Node& node = region.nodes[index];
        switch (node.kind) {
        case PlusRegion::Node::Kind::Everything:
            return -1;
        case PlusRegion::Node::Kind::Combine: {
            const auto left = regionSteps(region, static_cast<std::size_t>(node.left), depth + 1);
            const auto right =
                left ? regionSteps(region, static_cast<std::size_t>(node.right), depth + 1)
                     : std::nullopt;
            if (!right) {
                return std::nullopt;
            }
            return combined(*left, node.mode, *right);
        }
        default:
            return leafOf(node);
        }
    }

    // Combines the clip with a region by an EMF+ combine mode: 0 replace,
    // 1 intersect, 2 union, 3 xor, 4 exclude, 5 complement (the region but
    // not the clip).
    void clip(unsigned mode, const PlusRegion& region) {
        if (region.nodes.empty()) {
            return;
        }
        applyTransform();
        const PlusRegion::Node& root = region.nodes.front();
        using Kind = PlusRegion::Node::Kind;
        // A rectangle or path alone is combined in one step, as EMF clips are.
        if (mode <= 4 && (root.kind == Kind::Rect || root.kind == Kind::Path)) {
            const ClipOp op = mode == 0 ? ClipOp::Replace : clipOp(mode);
            if (root.kind == Kind::Path) {
                if (root.path.points.empty()) {
                    return;
                }
                canvas.beginPath();
                canvas.moveTo(root.path.points.front());
                canvas.polyDraw(root.path.points, root.path.types);
                canvas.endPath();
                canvas.selectClipPath(op);
            } else {
                canvas.selectClipRects(std::span<const Box>(&root.rect, 1), op, false);
            }
            return;
        }
        const std::optional<std::int32_t> steps = regionSteps(region, 0);
        if (!steps) {
            return;
        }
        DcState& dc = canvas.dc();
        if (mode == 0) {
            dc.clip = *steps;
        } else if (const auto now = combined(dc.clip, mode, *steps)) {
            dc.clip = *now;
        }
    }

    // Saves beyond the canvas limit are ignored, so a later restore with their id finds nothing.
    void save(std::uint32_t id) {
        if (saved.size() >= static_cast<std::size_t>(canvas.limits().saveDepth)) {
            return;
        }
        canvas.save();
        saved.push_back({id, world, pageUnit, pageScale, static_cast<int>(saved.size()) + 1});
    }

    // Searches from the newest entry, so a repeated id restores the latest; entries above it are
    // discarded and an unknown id does nothing.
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

    // Offsets in the comments below are into rec; most records take their object slot from the low
    // byte of the flags.
    void play(std::uint16_t type) {
        switch (type) {
        case kHeader:
            if (rec.size() < 16) {
                break; // a header without its fields is none
            }
            seenHeader = true;
            // Whether the picture is dual is decided here, so setEmfDraws takes effect at the next
            // header.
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
            // Applying first leaves transformDirty clear, so useBrush's own applyTransform does
            // not undo the identity transform set next; the square of 1e5 either way then covers
            // the whole device space.
            applyTransform();
            canvas.modifyWorldTransform({}, 1);
            useBrush(Brush{BrushStyle::Solid, Colour(u32(0))}, FillRule::Winding);
            const double far = 1e5;
            pts = {{-far, -far}, {far, -far}, {far, far}, {-far, far}};
            figureOf(pts, true);
            drawPathPoints(pts, ptTypes, true, false);
            transformDirty = true;
            break;
        }
        case kFillRects:
            // Brush field at 0, rectangle count at 4, rectangles from 8.
            if (const auto b = fillBrush(u32(0))) {
                useBrush(*b, FillRule::Winding);
                rects(8, u32(4), true);
            }
            break;
        case kDrawRects:
            if (usePen(flags & 0xFFu)) {
                // Pen slot in the flags, rectangle count at 0, rectangles from 4.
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
                // In DrawLines the shared bit means the figure is closed.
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
                // The fill is drawn inside a canvas save so the intersected clip is undone
                // afterwards, which needs room under the save limit.
                const bool room =
                    saved.size() < static_cast<std::size_t>(canvas.limits().saveDepth);
                if (const auto b = fillBrush(u32(0)); b && room) {
                    // Filled as the clip it makes, inside the clip in force.
                    useBrush(*b, FillRule::Winding);
                    canvas.save();
                    clip(1, *region);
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
            // DrawPath takes its pen slot from the payload and the path slot from the flags.
            if (const PlusPath* path = object<PlusPath>(flags & 0xFFu); path && usePen(u32(0))) {
                drawPathPoints(path->points, path->types, false, true);
            }
            break;
        case kFillClosedCurve:
            if (const auto b = fillBrush(u32(0)); b && points(12, u32(8), pts, flags)) {
                useBrush(*b, flags & kWinding ? FillRule::Winding : FillRule::Alternate);
                // curve() overwrites pts, so the points it runs through are copied out first.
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
                // Keeps one start point and whole groups of three: 8 points become 7.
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
            // Destination rectangle at 0, source at 16 and state id at 32; the source is mapped
            // onto the destination ahead of the world transform, so source 0..100 onto 0..50
            // scales by 0.5.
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
            // The page unit comes from the flags; a scale that is not positive becomes 1.
            pageScale = f32(0) > 0 ? f32(0) : 1;
            transformDirty = true;
            break;
        case kResetClip:
            canvas.selectClipRects({}, ClipOp::Replace, false);
            break;
        case kSetClipRect:
            if (const auto r = rect(0, false)) {
                PlusRegion region;
                region.nodes.push_back({PlusRegion::Node::Kind::Rect, *r, {}, 0, -1, -1});
                // The combine mode is bits 8 to 11 of the flags.
                clip(flags >> 8 & 0xF, region);
            }
            break;
        case kSetClipPath:
            if (const PlusPath* path = object<PlusPath>(flags & 0xFFu)) {
                PlusRegion region;
                region.nodes.push_back({PlusRegion::Node::Kind::Path, {}, *path, 0, -1, -1});
                clip(flags >> 8 & 0xF, region);
            }
            break;
        case kSetClipRegion:
            if (const PlusRegion* region = object<PlusRegion>(flags & 0xFFu)) {
                clip(flags >> 8 & 0xF, *region);
            }
            break;
        case kOffsetClip:
            // The offset is in world units, so the current transform is applied first.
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

// Returns true for any comment with the identifier, even if nothing in it was drawn. Each record
// header holds type, flags, total size and data size; a size below 12 or past the comment's end
// stops the walk, as does a full canvas. The payload is the smaller of the data size and what the
// record holds.
bool EmfPlusPlayer::playComment(std::span<const std::uint8_t> data) {
    ByteReader r(data);
    if (r.u32(0) != kEmfPlusIdentifier || !r.ok()) {
        return false;
    }
    State& s = *s_;
    s.getDc = false;
    // GDI+ draws rectangles and ellipses on their whole box; the EMF records
    // around the comment keep the graphics mode they had.
    const bool advancedBefore = s.canvas.dc().advancedGraphics;
    // GDI+ shapes are drawn in graphics mode 2; the mode found before is put back when the comment
    // ends.
    s.canvas.setGraphicsMode(2);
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
    s.canvas.setGraphicsMode(advancedBefore ? 2 : 1);
    return true;
}

} // namespace harpoly::metafile
