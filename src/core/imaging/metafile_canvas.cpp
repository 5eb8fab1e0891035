/*
 * Turns a Windows metafile player's drawing calls into a flat Drawing of shapes, texts and bitmaps
 * in picture pixels, each pushed as an item with its clip index and bounds. A device-context
 * record, dc_, holds the mapping, pen, brush, font, clip index and current position; every mapping
 * setter rebuilds matrix_ through mappingChanged, and save/restore copy that record whole. Each
 * drawing call builds a figure in figVerbs_/figPoints_ from points already mapped, then drawFigure
 * either appends it to the open path or emits it as a shape. Clip regions are a list of steps
 * linked by parent indices, and limits on points, items, text bytes and pixels stop output through
 * cut().
 */
#include "core/imaging/metafile_canvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace harpoly::metafile {

namespace {

// Picture coordinates further out than this are clamped: nothing that far is
// seen, and the rasteriser is spared absurd values from damaged files.
constexpr double kFar = 1e6;

// NaN and infinities become 0 and the rest is clamped to ±kFar, so every emitted coordinate is a
// finite float; e.g. 3e9 becomes 1e6.
float clampCoordinate(double v) {
    if (!std::isfinite(v)) {
        return 0;
    }
    return static_cast<float>(std::clamp(v, -kFar, kFar));
}

double degrees(double radians) {
    return radians * 180 / std::numbers::pi;
}

double radians(double degrees) {
    return degrees * std::numbers::pi / 180;
}

// The picture's pixels per logical unit of a fixed mapping mode, in mm.
double unitMillimetres(MapMode mode) {
    switch (mode) {
    case MapMode::LoMetric:
        return 0.1;
    case MapMode::HiMetric:
        return 0.01;
    case MapMode::LoEnglish:
        return 0.254;
    case MapMode::HiEnglish:
        return 0.0254;
    case MapMode::Twips:
        // A twip is 1/1440 inch, so one unit is 25.4/1440 mm.
        return 25.4 / 1440;
    default:
        // MM_TEXT and the two scalable modes have no fixed unit; 0 tells mappingChanged to keep
        // scale 1 or use the extents.
        return 0;
    }
}

bool dashed(PenStyle s) {
    return s == PenStyle::Dash || s == PenStyle::Dot || s == PenStyle::DashDot ||
           s == PenStyle::DashDotDot;
}

} // namespace

// Expects a non-empty span, since it seeds the box from points[0]; the margin then grows every
// side, e.g. points (0,0) and (10,5) with margin 2 give (-2,-3)-(12,7).
Box boundsOf(std::span<const Point> points, float margin) {
    Box b{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const Point& p : points) {
        b.left = std::min(b.left, p.x);
        b.top = std::min(b.top, p.y);
        b.right = std::max(b.right, p.x);
        b.bottom = std::max(b.bottom, p.y);
    }
    b.left -= margin;
    b.top -= margin;
    b.right += margin;
    b.bottom += margin;
    return b;
}

// WMF playback starts in anisotropic mode, and mappingChanged runs once so matrix_ and degenerate_
// are valid before any record is played.
Canvas::Canvas(Drawing& out, const MetafileLimits& limits, const Device& device)
    : out_(out), limits_(limits), device_(device) {
    if (device_.wmf) {
        dc_.mapMode = MapMode::Anisotropic;
    }
    mappingChanged();
}

// ---------------------------------------------------------------- mapping

void Canvas::mappingChanged() {
    // Builds the page transform from the mapping mode, window and viewport, then composes world,
    // page and the device's toPicture with then, in that order.
    Matrix page;
    const MapMode mode = dc_.mapMode;
    double sx = 1;
    double sy = 1;
    if (mode == MapMode::Isotropic || mode == MapMode::Anisotropic) {
        sx = dc_.windowExt.x != 0 ? dc_.viewportExt.x / dc_.windowExt.x : 0;
        sy = dc_.windowExt.y != 0 ? dc_.viewportExt.y / dc_.windowExt.y : 0;
        if (mode == MapMode::Isotropic) {
            // Isotropic keeps the smaller magnitude on both axes with each axis's own sign: sx 2,
            // sy -3 give sx 2, sy -2.
            const double s = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(s, sx);
            sy = std::copysign(s, sy);
        }
    } else if (const double mm = unitMillimetres(mode); mm > 0) {
        // Metric and English modes scale by millimetres per unit times device pixels per mm, and y
        // is negated so logical y points up; LoMetric at 4 px/mm gives sx 0.4, sy -0.4.
        sx = mm * device_.pxPerMmX;
        sy = -mm * device_.pxPerMmY;
    }
    page.m11 = sx;
    page.m22 = sy;
    // The window origin lands on the viewport origin: windowOrg.x 100, sx 2, viewportOrg.x 0 give
    // dx -200, so logical x 100 maps to 0.
    page.dx = dc_.viewportOrg.x - dc_.windowOrg.x * sx;
    page.dy = dc_.viewportOrg.y - dc_.windowOrg.y * sy;
    matrix_ = dc_.world.then(page).then(device_.toPicture);
    // A singular or non-finite mapping makes drawable() false and makes the clip-rectangle calls
    // return early, until a later change repairs it.
    degenerate_ = !matrix_.finite() || matrix_.determinant() == 0;
}

void Canvas::setMapMode(int mode) {
    // Only the eight mapping-mode numbers are accepted; anything else leaves the mode unchanged.
    if (mode < 1 || mode > 8) {
        return;
    }
    dc_.mapMode = static_cast<MapMode>(mode);
    mappingChanged();
}

void Canvas::setWindowOrg(double x, double y) {
    dc_.windowOrg = {x, y};
    mappingChanged();
}

void Canvas::setWindowExt(double x, double y) {
    // A zero extent is refused, so windowExt never becomes zero through this setter and the scales
    // stay defined.
    if (x == 0 || y == 0) {
        return;
    }
    dc_.windowExt = {x, y};
    mappingChanged();
}

void Canvas::setViewportOrg(double x, double y) {
    dc_.viewportOrg = {x, y};
    mappingChanged();
}

void Canvas::setViewportExt(double x, double y) {
    if (x == 0 || y == 0) {
        return;
    }
    dc_.viewportExt = {x, y};
    mappingChanged();
}

// Both offsets go through the setters so the matrix is rebuilt.
void Canvas::offsetWindowOrg(double x, double y) {
    setWindowOrg(dc_.windowOrg.x + x, dc_.windowOrg.y + y);
}

void Canvas::offsetViewportOrg(double x, double y) {
    setViewportOrg(dc_.viewportOrg.x + x, dc_.viewportOrg.y + y);
}

void Canvas::scaleWindowExt(double xNum, double xDenom, double yNum, double yDenom) {
    // A zero denominator drops the record; a zero numerator gives a zero extent, which
    // setWindowExt then refuses.
    if (xDenom != 0 && yDenom != 0) {
        setWindowExt(dc_.windowExt.x * xNum / xDenom, dc_.windowExt.y * yNum / yDenom);
    }
}

void Canvas::scaleViewportExt(double xNum, double xDenom, double yNum, double yDenom) {
    if (xDenom != 0 && yDenom != 0) {
        setViewportExt(dc_.viewportExt.x * xNum / xDenom, dc_.viewportExt.y * yNum / yDenom);
    }
}

void Canvas::setGraphicsMode(std::uint32_t mode) {
    // 1 turns the advanced mode off and 2 turns it on; other values are ignored. The advanced mode
    // decides whether drawFigure records a right-bottom-excluded frame.
    if (mode == 1 || mode == 2) {
        dc_.advancedGraphics = mode == 2;
    }
}

void Canvas::setWorldTransform(const Matrix& m) {
    if (!m.finite() || m.determinant() == 0) {
        return; // Windows refuses a transform that cannot be inverted
    }
    dc_.world = m;
    mappingChanged();
}

// Mode 1 resets the world transform to identity; 2 and 3 combine m before or after the current
// one; 4 replaces it. Modes 2 to 4 go through setWorldTransform, so a singular result is refused.
void Canvas::modifyWorldTransform(const Matrix& m, unsigned mode) {
    switch (mode) {
    case 1:
        dc_.world = Matrix{};
        mappingChanged();
        break;
    case 2:
        setWorldTransform(m.then(dc_.world));
        break;
    case 3:
        setWorldTransform(dc_.world.then(m));
        break;
    case 4:
        setWorldTransform(m);
        break;
    default:
        break;
    }
}

// Logical to picture coordinates through the full matrix, clamped to finite floats.
Point Canvas::map(DPoint p) const {
    const DPoint q = matrix_.map(p.x, p.y);
    return {clampCoordinate(q.x), clampCoordinate(q.y)};
}

// Device coordinates skip the world and page transforms and use only the device's toPicture.
Point Canvas::mapDevice(double x, double y) const {
    const DPoint q = device_.toPicture.map(x, y);
    return {clampCoordinate(q.x), clampCoordinate(q.y)};
}

// ---------------------------------------------------------------- state

void Canvas::save() {
    // saveDepth caps the stack; a save past it is dropped without error, and a later restore then
    // reaches back one level less.
    if (static_cast<int>(saved_.size()) >= limits_.saveDepth) {
        return; // deeper nesting is refused, as a device context would
    }
    saved_.push_back(dc_);
}

// A negative which counts back from the top and a positive one names an absolute level: with three
// saved, -1 restores saved_[2] and 1 restores saved_[0] and empties the stack. Out-of-range
// values, and 0, do nothing.
void Canvas::restore(int which) {
    const int depth = static_cast<int>(saved_.size());
    int target;
    if (which < 0) {
        if (-static_cast<long long>(which) > depth) {
            return;
        }
        target = depth + which;
    } else {
        if (which == 0 || which > depth) {
            return;
        }
        target = which - 1;
    }
    // Whether a path is being recorded belongs to the canvas, not the saved record, so it survives
    // the restore.
    const bool keepPath = inPath_;
    dc_ = saved_[static_cast<std::size_t>(target)];
    saved_.resize(static_cast<std::size_t>(target));
    inPath_ = keepPath;
    mappingChanged();
}

Colour Canvas::colour(std::uint32_t colorRef) const {
    // A COLORREF whose top byte is 1 indexes the selected palette with its low 16 bits; a missing
    // palette or index gives opaque black.
    if ((colorRef >> 24) == 1) {
        const std::vector<Colour>* p = palette(dc_.palette);
        const std::size_t index = colorRef & 0xFFFFu;
        if (p && index < p->size()) {
            return (*p)[index];
        }
        return 0xFF000000u;
    }
    // COLORREF keeps red in the low byte, so the bytes are swapped into 0xAARRGGBB with full
    // alpha: 0x000000FF becomes 0xFFFF0000.
    return 0xFF000000u | (colorRef & 0xFFu) << 16 | (colorRef & 0xFF00u) | (colorRef >> 16 & 0xFFu);
}

// Returns the new palette's position in palettes_, which is its handle for palette() and
// setPaletteEntries.
std::int32_t Canvas::addPalette(std::vector<Colour> entries) {
    palettes_.push_back(std::move(entries));
    return static_cast<std::int32_t>(palettes_.size() - 1);
}

void Canvas::setPaletteEntries(std::int32_t index, std::size_t start,
                               std::span<const Colour> entries) {
    if (index < 0 || static_cast<std::size_t>(index) >= palettes_.size()) {
        return;
    }
    std::vector<Colour>& p = palettes_[static_cast<std::size_t>(index)];
    // Writes stop at the palette's end; the palette never grows, so entries past it are dropped.
    for (std::size_t i = 0; i < entries.size() && start + i < p.size(); ++i) {
        p[start + i] = entries[i];
    }
}

// Returns null for negative or unknown indices, which colour() treats as black.
const std::vector<Colour>* Canvas::palette(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= palettes_.size()) {
        return nullptr;
    }
    return &palettes_[static_cast<std::size_t>(index)];
}

// ---------------------------------------------------------------- styles and output

Pen Canvas::currentPen() const {
    const LogPen& lp = dc_.pen;
    Pen pen;
    pen.style = lp.style;
    pen.colour = lp.colour;
    pen.cap = lp.cap;
    pen.join = lp.join;
    // Cosmetic pens are drawn as hairlines; otherwise the logical width is scaled by the matrix's
    // x scale, e.g. width 3 at scale 0.5 gives 1.5.
    const double w = lp.cosmetic ? 0 : std::abs(lp.width) * matrix_.xScale();
    // Widths of one pixel or less, and non-finite ones, become 0, the hairline width.
    pen.width = w > 1 && std::isfinite(w) ? static_cast<float>(std::min(w, kFar)) : 0;
    // A pen of CreatePen is dashed only while it is thin.
    if (dashed(pen.style) && pen.width > 1 && !lp.geometric) {
        pen.style = PenStyle::Solid;
    }
    return pen;
}

Style Canvas::currentStyle() const {
    Style s;
    s.pen = currentPen();
    s.brush = dc_.brush;
    s.fillRule = dc_.polyFill;
    s.opaqueBackground = dc_.opaque;
    s.background = dc_.bkColour;
    return s;
}

// Only the last stored style is compared, so alternating styles A, B, A store three entries;
// shapes keep the index returned here.
std::uint32_t Canvas::styleIndex(const Style& style) {
    if (out_.styles.empty() || !(out_.styles.back() == style)) {
        // Styles change far less often than shapes come; only a change from
        // the last one is stored.
        out_.styles.push_back(style);
    }
    return static_cast<std::uint32_t>(out_.styles.size() - 1);
}

// The same rule as styleIndex: a font is stored again unless it equals the last one.
std::uint32_t Canvas::fontIndex(const Font& font) {
    if (out_.fonts.empty() || !(out_.fonts.back() == font)) {
        out_.fonts.push_back(font);
    }
    return static_cast<std::uint32_t>(out_.fonts.size() - 1);
}

bool Canvas::drawable() const {
    // Every drawing call checks this; the clip-rectangle calls test degenerate_ on their own and
    // pushClip tests full_.
    return !full_ && !degenerate_ && dc_.rop2 != 11; // R2_NOP draws nothing
}

bool Canvas::appendPath(const std::vector<Verb>& verbs, const std::vector<Point>& points,
                        PathSpan& span) {
    // The point limit covers all shapes and clips together; exceeding it calls cut() and nothing
    // of this path is stored.
    if (out_.points.size() + points.size() > limits_.points) {
        cut();
        return false;
    }
    // The span records where this path's verbs and points begin in the shared arrays, so shapes
    // and clip steps can share them.
    span.firstVerb = static_cast<std::uint32_t>(out_.verbs.size());
    span.verbCount = static_cast<std::uint32_t>(verbs.size());
    span.firstPoint = static_cast<std::uint32_t>(out_.points.size());
    span.pointCount = static_cast<std::uint32_t>(points.size());
    out_.verbs.insert(out_.verbs.end(), verbs.begin(), verbs.end());
    out_.points.insert(out_.points.end(), points.begin(), points.end());
    return true;
}

void Canvas::pushItem(ItemKind kind, std::uint32_t index, std::int32_t clip, Box bounds) {
    out_.items.push_back({kind, index, clip, bounds});
}

void Canvas::emitShape(const std::vector<Verb>& verbs, const std::vector<Point>& points, bool fill,
                       bool stroke, const Style& style, RasterOp op, const Box* frame) {
    // A null brush or pen cancels that part; with neither left, or no points, nothing is stored.
    fill = fill && style.brush.style != BrushStyle::None;
    stroke = stroke && style.pen.style != PenStyle::None;
    if ((!fill && !stroke) || points.empty()) {
        return;
    }
    // The item limit is checked before appendPath so the path is not stored without an item.
    if (out_.items.size() >= limits_.items) {
        cut();
        return;
    }
    Shape shape;
    if (!appendPath(verbs, points, shape.path)) {
        return;
    }
    shape.style = styleIndex(style);
    shape.fill = fill;
    shape.stroke = stroke;
    shape.op = op;
    if (frame) {
        shape.rightBottomExcluded = true;
        shape.frame = *frame;
    }
    // Stroked shapes get half the pen width and more on each side, so the bounds cover the stroke;
    // fills get one pixel for rounding.
    const float margin = stroke ? style.pen.width + 2 : 1;
    out_.shapes.push_back(shape);
    pushItem(ItemKind::Shape, static_cast<std::uint32_t>(out_.shapes.size() - 1), dc_.clip,
             boundsOf(points, margin));
}

// ---------------------------------------------------------------- figures

void Canvas::clearFigure() {
    // The figure buffers are reused by every call, so each drawing call starts by clearing them.
    figVerbs_.clear();
    figPoints_.clear();
}

// Points are mapped when added, so a later mapping change does not move a figure already built or
// added to the path.
void Canvas::figMove(DPoint p) {
    figVerbs_.push_back(Verb::Move);
    figPoints_.push_back(map(p));
}

void Canvas::figLine(DPoint p) {
    figVerbs_.push_back(Verb::Line);
    figPoints_.push_back(map(p));
}

void Canvas::figCubic(DPoint c1, DPoint c2, DPoint e) {
    figVerbs_.push_back(Verb::Cubic);
    figPoints_.push_back(map(c1));
    figPoints_.push_back(map(c2));
    figPoints_.push_back(map(e));
}

void Canvas::figClose() {
    figVerbs_.push_back(Verb::Close);
}

// The arc becomes cubic segments from appendArcSegments; arcScratch_ is reused to avoid a new
// vector per arc. The caller must already be at the arc's start point.
void Canvas::figArc(double cx, double cy, double rx, double ry, double t0, double sweep) {
    arcScratch_.clear();
    appendArcSegments(arcScratch_, cx, cy, rx, ry, t0, sweep);
    for (const ArcSegment& s : arcScratch_) {
        figCubic(s.c1, s.c2, s.end);
    }
}

// Corners go left-top, right-top, right-bottom, left-bottom and the figure is closed.
void Canvas::figRect(double l, double t, double r, double b) {
    figMove({l, t});
    figLine({r, t});
    figLine({r, b});
    figLine({l, b});
    figClose();
}

// Inside a path the figure is added to the path and nothing is drawn; otherwise it becomes one
// shape in the current style, with box passed on only for shapes that Windows bounds by a
// rectangle.
void Canvas::drawFigure(bool fill, bool stroke, const LogicalBox* box) {
    if (figPoints_.empty()) {
        return;
    }
    if (inPath_) {
        if (pathPoints_.size() + figPoints_.size() > limits_.points) {
            cut();
            return;
        }
        // A figure that goes on from the current position continues an open
        // figure of the path instead of starting a new one.
        std::size_t skipVerbs = 0;
        std::size_t skipPoints = 0;
        // Example: the path ends at P and lineTo from P builds Move P, Line Q; the Move and P are
        // dropped so Line Q extends the open subpath.
        if (pathFigureOpen_ && figVerbs_.front() == Verb::Move && figVerbs_.size() > 1 &&
            !pathPoints_.empty() && pathPoints_.back() == figPoints_.front()) {
            skipVerbs = 1;
            skipPoints = 1;
        }
        pathVerbs_.insert(pathVerbs_.end(), figVerbs_.begin() + skipVerbs, figVerbs_.end());
        pathPoints_.insert(pathPoints_.end(), figPoints_.begin() + skipPoints, figPoints_.end());
        // The figure stays open for continuation unless it ended with Close.
        pathFigureOpen_ = pathVerbs_.back() != Verb::Close;
        return;
    }
    if (!drawable()) {
        return;
    }
    // R2_NOT and R2_XORPEN map to their raster ops; every other mix mode except R2_NOP draws as a
    // plain copy.
    RasterOp op = RasterOp::Copy;
    if (dc_.rop2 == 6) { // R2_NOT
        op = RasterOp::InvertDest;
    } else if (dc_.rop2 == 7) { // R2_XORPEN
        op = RasterOp::Xor;
    }
    // The box in picture pixels, where the mapping keeps its edges upright
    // (a turned or sheared one needs the advanced mode anyway).
    std::optional<Box> frame;
    // Only in the compatible graphics mode with an axis-aligned mapping is the box turned into a
    // frame, normalised so left is less than right and top less than bottom.
    if (box && !dc_.advancedGraphics && matrix_.axisAligned()) {
        const Point a = map({box->left, box->top});
        const Point b = map({box->right, box->bottom});
        frame = Box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    }
    emitShape(figVerbs_, figPoints_, fill, stroke, currentStyle(), op, frame ? &*frame : nullptr);
}

// ---------------------------------------------------------------- drawing

void Canvas::moveTo(DPoint p) {
    // Clearing pathFigureOpen_ makes the next figure in a path start a new subpath rather than
    // join the last one.
    dc_.position = p;
    pathFigureOpen_ = false;
}

// The current position moves even when nothing can be drawn or only the path grows.
void Canvas::lineTo(DPoint p) {
    clearFigure();
    figMove(dc_.position);
    figLine(p);
    dc_.position = p;
    drawFigure(false, true);
}

void Canvas::polyline(std::span<const DPoint> points) {
    // Fewer than two points draw nothing and leave the current position where it was.
    if (points.size() < 2) {
        return;
    }
    clearFigure();
    figMove(points[0]);
    for (std::size_t i = 1; i < points.size(); ++i) {
        figLine(points[i]);
    }
    drawFigure(false, true);
}

// Starts at the current position and leaves it on the last point.
void Canvas::polylineTo(std::span<const DPoint> points) {
    if (points.empty()) {
        return;
    }
    clearFigure();
    figMove(dc_.position);
    for (const DPoint& p : points) {
        figLine(p);
    }
    dc_.position = points.back();
    drawFigure(false, true);
}

// Two points give a closed, filled, degenerate figure; one or none draw nothing.
void Canvas::polygon(std::span<const DPoint> points) {
    if (points.size() < 2) {
        return;
    }
    clearFigure();
    figMove(points[0]);
    for (std::size_t i = 1; i < points.size(); ++i) {
        figLine(points[i]);
    }
    figClose();
    drawFigure(true, true);
}

// All sub-polygons go into one figure and so one shape with one fill rule; closed decides both
// closing and filling.
void Canvas::polyPolygon(std::span<const DPoint> points, std::span<const std::uint32_t> counts,
                         bool closed) {
    clearFigure();
    std::size_t at = 0;
    for (const std::uint32_t count : counts) {
        // Counts past the end are cut to the points left: counts {3,1,4} with 6 points draw 0..2,
        // skip the single point 3, then draw 4..5 and stop.
        const std::size_t n = std::min<std::size_t>(count, points.size() - at);
        if (n >= 2) {
            figMove(points[at]);
            for (std::size_t i = 1; i < n; ++i) {
                figLine(points[at + i]);
            }
            if (closed) {
                figClose();
            }
        }
        // A sub-polygon too short to draw still uses up its points, keeping the following ones
        // aligned.
        at += n;
        if (at >= points.size()) {
            break;
        }
    }
    // polyPolyline calls pass closed false, so nothing is filled.
    drawFigure(closed, true);
}

// Each cubic takes three points after the first; with 6 points only 1..3 form a cubic and points 4
// and 5 are ignored.
void Canvas::polyBezier(std::span<const DPoint> points) {
    if (points.size() < 4) {
        return;
    }
    clearFigure();
    figMove(points[0]);
    for (std::size_t i = 1; i + 2 < points.size(); i += 3) {
        figCubic(points[i], points[i + 1], points[i + 2]);
    }
    drawFigure(false, true);
}

void Canvas::polyBezierTo(std::span<const DPoint> points) {
    if (points.size() < 3) {
        return;
    }
    clearFigure();
    figMove(dc_.position);
    std::size_t i = 0;
    for (; i + 2 < points.size(); i += 3) {
        figCubic(points[i], points[i + 1], points[i + 2]);
    }
    // i is the index just past the last whole cubic, so points[i - 1] is its end point; with 5
    // points i is 3 and the position becomes points[2].
    dc_.position = points[i - 1];
    drawFigure(false, true);
}

// Types use the PolyDraw flags: 6 moves, 2 draws a line, 4 starts a Bézier of three points, and
// bit 1 closes the figure. Only the shorter of the two spans is read.
void Canvas::polyDraw(std::span<const DPoint> points, std::span<const std::uint8_t> types) {
    const std::size_t n = std::min(points.size(), types.size());
    clearFigure();
    figMove(dc_.position);
    for (std::size_t i = 0; i < n; ++i) {
        // Bit 1 is the close flag; it is masked off so the kind can be compared alone.
        const unsigned type = types[i] & ~1u;
        if (type == 6) {
            figMove(points[i]);
        } else if (type == 2) {
            figLine(points[i]);
        } else if (type == 4 && i + 2 < n) {
            figCubic(points[i], points[i + 1], points[i + 2]);
            i += 2;
        } else {
            break; // Windows refuses the whole record; draw what was valid
        }
        // For a Bézier i now points at its end point, so the position and the close flag are taken
        // from that point.
        dc_.position = points[i];
        if (types[i] & 1) {
            figClose();
        }
    }
    drawFigure(false, true);
}

// The box passed to drawFigure keeps the rectangle's logical corners for a right-bottom-excluded
// frame.
void Canvas::rectangle(double l, double t, double r, double b) {
    clearFigure();
    figRect(l, t, r, b);
    const LogicalBox box{l, t, r, b};
    drawFigure(true, true, &box);
}

// Corners are ordered first so the radii can be measured against the sides.
void Canvas::roundRect(double l, double t, double r, double b, double cornerW, double cornerH) {
    if (l > r) {
        std::swap(l, r);
    }
    if (t > b) {
        std::swap(t, b);
    }
    // Radii are half the corner sizes, capped at half the side: a 10 by 6 box with corners of 20
    // gives rx 5, ry 3.
    const double rx = std::min(std::abs(cornerW) / 2, (r - l) / 2);
    const double ry = std::min(std::abs(cornerH) / 2, (b - t) / 2);
    if (rx <= 0 || ry <= 0) {
        rectangle(l, t, r, b);
        return;
    }
    const double half = std::numbers::pi / 2;
    clearFigure();
    // The outline runs from the top edge round by right, bottom and left, with a quarter arc at
    // each corner, starting each arc where the previous line ends.
    figMove({l + rx, t});
    figLine({r - rx, t});
    figArc(r - rx, t + ry, rx, ry, -half, half);
    figLine({r, b - ry});
    figArc(r - rx, b - ry, rx, ry, 0, half);
    figLine({l + rx, b});
    figArc(l + rx, b - ry, rx, ry, half, half);
    figLine({l, t + ry});
    figArc(l + rx, t + ry, rx, ry, std::numbers::pi, half);
    figClose();
    const LogicalBox box{l, t, r, b};
    drawFigure(true, true, &box);
}

// The ellipse fills its box whatever way round the corners are given, starting at the rightmost
// point and sweeping a full turn.
void Canvas::ellipse(double l, double t, double r, double b) {
    const double cx = (l + r) / 2;
    const double cy = (t + b) / 2;
    const double rx = std::abs(r - l) / 2;
    const double ry = std::abs(b - t) / 2;
    clearFigure();
    figMove({cx + rx, cy});
    figArc(cx, cy, rx, ry, 0, 2 * std::numbers::pi);
    figClose();
    const LogicalBox box{l, t, r, b};
    drawFigure(true, true, &box);
}

// Start and end points only give directions from the centre; radialParameter turns each into an
// ellipse parameter.
void Canvas::arc(ArcKind kind, double l, double t, double r, double b, DPoint start, DPoint end) {
    const double cx = (l + r) / 2;
    const double cy = (t + b) / 2;
    const double rx = std::abs(r - l) / 2;
    const double ry = std::abs(b - t) / 2;
    const double t0 = radialParameter(cx, cy, rx, ry, start.x, start.y);
    const double t1 = radialParameter(cx, cy, rx, ry, end.x, end.y);
    // Windows draws anticlockwise as seen on the device unless told
    // otherwise. With y down on the device that is the direction of falling
    // angles, unless the mapping mirrors the picture.
    bool decreasing = matrix_.determinant() > 0;
    // A clockwise arc direction set on the context reverses the choice.
    if (dc_.clockwise) {
        decreasing = !decreasing;
    }
    // The sweep is brought into (0, 2π] or [-2π, 0): t0 0 and t1 π/2 give π/2 increasing or -3π/2
    // decreasing; equal start and end give a full turn.
    double sweep = t1 - t0;
    const double full = 2 * std::numbers::pi;
    if (decreasing) {
        while (sweep >= 0) {
            sweep -= full;
        }
        while (sweep < -full) {
            sweep += full;
        }
    } else {
        while (sweep <= 0) {
            sweep += full;
        }
        while (sweep > full) {
            sweep -= full;
        }
    }
    // Arc, chord and pie all begin at the point on the ellipse, not at the given start point.
    const DPoint from = ellipsePoint(cx, cy, rx, ry, t0);
    const LogicalBox box{l, t, r, b};
    clearFigure();
    switch (kind) {
    case ArcKind::Arc:
        figMove(from);
        figArc(cx, cy, rx, ry, t0, sweep);
        drawFigure(false, true);
        break;
    case ArcKind::ArcTo:
        figMove(dc_.position);
        figLine(from);
        figArc(cx, cy, rx, ry, t0, sweep);
        // ArcTo leaves the current position at the arc's end.
        dc_.position = ellipsePoint(cx, cy, rx, ry, t0 + sweep);
        drawFigure(false, true);
        break;
    case ArcKind::Chord:
        figMove(from);
        figArc(cx, cy, rx, ry, t0, sweep);
        figClose();
        drawFigure(true, true, &box);
        break;
    case ArcKind::Pie:
        figMove({cx, cy});
        figLine(from);
        figArc(cx, cy, rx, ry, t0, sweep);
        figClose();
        drawFigure(true, true, &box);
        break;
    }
}

// Non-finite angles drop the record before the current position changes.
void Canvas::angleArc(DPoint centre, double radius, double startDeg, double sweepDeg) {
    if (!std::isfinite(startDeg) || !std::isfinite(sweepDeg)) {
        return;
    }
    // Angles run anticlockwise with y pointing down: a mirrored ellipse.
    const double t0 = radians(std::fmod(startDeg, 360));
    // Start is reduced modulo 360 and the sweep is capped at one turn either way; 720 becomes 360.
    const double sweep = radians(std::clamp(sweepDeg, -360.0, 360.0));
    const double r = radius;
    clearFigure();
    figMove(dc_.position);
    // The negative y radius mirrors the ellipse so rising angles turn anticlockwise on a y-down
    // device; a line from the current position reaches the arc's start.
    figLine(ellipsePoint(centre.x, centre.y, r, -r, t0));
    figArc(centre.x, centre.y, r, -r, t0, sweep);
    dc_.position = ellipsePoint(centre.x, centre.y, r, -r, t0 + sweep);
    drawFigure(false, true);
}

// One pixel in picture space: the point is mapped first, then a 1 by 1 square is filled in the
// given colour without a pen.
void Canvas::setPixel(DPoint p, Colour c) {
    if (!drawable() || inPath_) {
        return;
    }
    const Point q = map(p);
    clearFigure();
    figVerbs_ = {Verb::Move, Verb::Line, Verb::Line, Verb::Line, Verb::Close};
    // Filled in directly because figRect would map the corners again.
    figPoints_ = {q, {q.x + 1, q.y}, {q.x + 1, q.y + 1}, {q.x, q.y + 1}};
    Style s = currentStyle();
    s.brush = Brush{BrushStyle::Solid, c};
    emitShape(figVerbs_, figPoints_, true, false, s, RasterOp::Copy);
}

// Rectangles are in logical units and all go into one shape with the given brush.
void Canvas::fillRects(std::span<const Box> rects, const Brush& brush) {
    if (!drawable() || inPath_ || rects.empty()) {
        return;
    }
    clearFigure();
    for (const Box& r : rects) {
        figRect(r.left, r.top, r.right, r.bottom);
    }
    Style s = currentStyle();
    s.brush = brush;
    // Winding fill keeps overlapping rectangles wound the same way round from cancelling out.
    s.fillRule = FillRule::Winding;
    emitShape(figVerbs_, figPoints_, true, false, s, RasterOp::Copy);
}

void Canvas::frameRects(std::span<const Box> rects, const Brush& brush, double width,
                        double height) {
    if (!drawable() || inPath_ || rects.empty()) {
        return;
    }
    // The outline of each rectangle, as wide as the frame asks.
    clearFigure();
    for (const Box& r : rects) {
        figRect(r.left, r.top, r.right, r.bottom);
    }
    Style s = currentStyle();
    s.brush = Brush{BrushStyle::None};
    s.pen = Pen{PenStyle::Solid, brush.colour};
    // The stroke width is the larger of the scaled frame width and height; one pixel or less
    // becomes a hairline.
    const double w =
        std::max(std::abs(width) * matrix_.xScale(), std::abs(height) * matrix_.yScale());
    s.pen.width = w > 1 && std::isfinite(w) ? static_cast<float>(std::min(w, kFar)) : 0;
    s.pen.join = LineJoin::Miter;
    emitShape(figVerbs_, figPoints_, false, true, s, RasterOp::Copy);
}

// Inversion uses a white solid brush with the invert raster op over the rectangles.
void Canvas::invertRects(std::span<const Box> rects) {
    if (!drawable() || inPath_ || rects.empty()) {
        return;
    }
    clearFigure();
    for (const Box& r : rects) {
        figRect(r.left, r.top, r.right, r.bottom);
    }
    Style s = currentStyle();
    s.brush = Brush{BrushStyle::Solid, 0xFFFFFFFFu};
    emitShape(figVerbs_, figPoints_, true, false, s, RasterOp::InvertDest);
}

// ---------------------------------------------------------------- paths

void Canvas::beginPath() {
    // Starting a path throws away any earlier one that was never drawn or selected.
    inPath_ = true;
    pathFigureOpen_ = false;
    pathVerbs_.clear();
    pathPoints_.clear();
}

// The recorded path is kept for drawPath or selectClipPath.
void Canvas::endPath() {
    inPath_ = false;
}

// Also used after drawPath and selectClipPath to drop the used path.
void Canvas::abortPath() {
    inPath_ = false;
    pathVerbs_.clear();
    pathPoints_.clear();
}

// Only closes a figure that is still open inside a path; otherwise nothing happens.
void Canvas::closeFigure() {
    if (inPath_ && pathFigureOpen_) {
        pathVerbs_.push_back(Verb::Close);
        pathFigureOpen_ = false;
    }
}

// Ignored while a path is still being recorded; once ended, the path is drawn if possible and
// always discarded.
void Canvas::drawPath(bool fill, bool stroke) {
    if (inPath_) {
        return;
    }
    if (drawable()) {
        emitShape(pathVerbs_, pathPoints_, fill, stroke, currentStyle(), RasterOp::Copy);
    }
    abortPath();
}

// The path becomes a clip step using the current polygon fill mode, then is discarded.
void Canvas::selectClipPath(ClipOp op) {
    if (inPath_) {
        return;
    }
    pushClip(op, pathVerbs_, pathPoints_, dc_.polyFill);
    abortPath();
}

// ---------------------------------------------------------------- clipping

void Canvas::pushClip(ClipOp op, const std::vector<Verb>& verbs, const std::vector<Point>& points,
                      FillRule rule) {
    // Clip steps count against the item limit as well as the point limit.
    if (full_) {
        return;
    }
    if (out_.clips.size() >= limits_.items) {
        cut();
        return;
    }
    ClipStep step;
    // Replace starts a new chain with no parent; other ops combine with the current clip.
    step.parent = op == ClipOp::Replace ? -1 : dc_.clip;
    step.op = op;
    step.fillRule = rule;
    if (!appendPath(verbs, points, step.path)) {
        return;
    }
    out_.clips.push_back(step);
    dc_.clip = static_cast<std::int32_t>(out_.clips.size() - 1);
}

// Rectangles in logical units are mapped like any figure.
void Canvas::intersectClipRect(double l, double t, double r, double b) {
    if (degenerate_) {
        return;
    }
    clearFigure();
    figRect(l, t, r, b);
    pushClip(ClipOp::Intersect, figVerbs_, figPoints_, FillRule::Winding);
}

void Canvas::excludeClipRect(double l, double t, double r, double b) {
    if (degenerate_) {
        return;
    }
    clearFigure();
    figRect(l, t, r, b);
    pushClip(ClipOp::Subtract, figVerbs_, figPoints_, FillRule::Winding);
}

// With deviceUnits the rectangles bypass the world and page transforms.
void Canvas::selectClipRects(std::span<const Box> rects, ClipOp op, bool deviceUnits) {
    if (rects.empty()) {
        if (op == ClipOp::Replace) {
            dc_.clip = -1;
        } else if (op == ClipOp::Intersect) {
            // Nothing intersected with anything is nothing.
            clearFigure();
            pushClip(ClipOp::Replace, figVerbs_, figPoints_, FillRule::Winding);
        }
        return;
    }
    clearFigure();
    for (const Box& r : rects) {
        // Corners are built by hand since figRect maps through matrix_.
        if (deviceUnits) {
            figVerbs_.insert(figVerbs_.end(),
                             {Verb::Move, Verb::Line, Verb::Line, Verb::Line, Verb::Close});
            figPoints_.push_back(mapDevice(r.left, r.top));
            figPoints_.push_back(mapDevice(r.right, r.top));
            figPoints_.push_back(mapDevice(r.right, r.bottom));
            figPoints_.push_back(mapDevice(r.left, r.bottom));
        } else {
            figRect(r.left, r.top, r.right, r.bottom);
        }
    }
    pushClip(op, figVerbs_, figPoints_, FillRule::Winding);
}

// Nothing happens without a current clip or once output is full.
void Canvas::offsetClip(double dx, double dy) {
    if (dc_.clip < 0 || full_ || out_.clips.size() >= limits_.items) {
        return;
    }
    // mapVector carries only the scale and rotation, so the offset moves with the mapping but
    // ignores its translation.
    const DPoint v = matrix_.mapVector(dx, dy);
    ClipStep step;
    step.parent = dc_.clip;
    step.op = ClipOp::Offset;
    step.offset = {clampCoordinate(v.x), clampCoordinate(v.y)};
    out_.clips.push_back(step);
    dc_.clip = static_cast<std::int32_t>(out_.clips.size() - 1);
}

// Adds a step joining clip left with clip right and returns its index without selecting it. A
// negative left is passed on; right must name an existing step.
std::optional<std::int32_t> Canvas::combineClips(std::int32_t left, ClipOp op, std::int32_t right) {
    const auto count = static_cast<std::int32_t>(out_.clips.size());
    if (full_ || left >= count || right < 0 || right >= count) {
        return std::nullopt;
    }
    if (out_.clips.size() >= limits_.items) {
        cut();
        return std::nullopt;
    }
    ClipStep step;
    step.parent = left;
    step.op = op;
    step.with = right;
    out_.clips.push_back(step);
    // count was taken before the push, so it is the new step's index.
    return count;
}

// ---------------------------------------------------------------- text

bool Canvas::reserveText(std::size_t bytes) {
    // The reservation from an earlier call is dropped even when this one fails.
    reservedText_ = 0;
    // Compared as a subtraction to avoid overflow: with a 100-byte limit and 90 used, 11 bytes
    // fail and 10 pass.
    if (full_ || bytes > limits_.textBytes - textBytes_) {
        cut();
        return false;
    }
    textBytes_ += bytes;
    reservedText_ = bytes;
    return true;
}

// The reference point is logical; advances are logical widths per character, and rect and options
// follow ExtTextOut.
void Canvas::text(DPoint reference, std::string utf8, std::span<const double> advances,
                  unsigned options, const Box* rect) {
    if (!drawable() || inPath_) {
        return; // glyph outlines are not added to paths
    }
    // With TA_UPDATECP the run starts at the current position and moves it by the sum of the
    // advances.
    const bool updateCp = (dc_.textAlign & kTaUpdateCp) != 0;
    if (updateCp) {
        reference = dc_.position;
    }
    double total = 0;
    for (const double a : advances) {
        total += a;
    }
    if (updateCp && std::isfinite(total)) {
        dc_.position.x += total;
    }
    // An opaque rectangle is filled with the background colour even when the string is empty.
    if (rect && (options & kEtoOpaque)) {
        clearFigure();
        figRect(rect->left, rect->top, rect->right, rect->bottom);
        Style s = currentStyle();
        s.brush = Brush{BrushStyle::Solid, dc_.bkColour};
        emitShape(figVerbs_, figPoints_, true, false, s, RasterOp::Copy);
    }
    // Bytes reserved by reserveText for this call are used once and then cleared.
    const std::size_t reserved = std::exchange(reservedText_, 0);
    if (utf8.empty() || full_) {
        return;
    }
    // Cost counts the text and a float per advance, less what was reserved: size 30 with 20
    // reserved costs 10.
    const std::size_t size = utf8.size() + advances.size() * sizeof(float);
    const std::size_t cost = size > reserved ? size - reserved : 0;
    if (textBytes_ + cost > limits_.textBytes || out_.items.size() >= limits_.items) {
        cut();
        return;
    }
    textBytes_ += cost;

    const LogFont& lf = dc_.font;
    const double along = matrix_.xScale();
    const double across = matrix_.yScale();
    Font font;
    font.family = lf.face;
    // Height 0 asks for a default, taken as 16 device units scaled to the picture.
    if (lf.height == 0) {
        font.height = static_cast<float>(16 * device_.toPicture.yScale());
        font.cellHeight = true;
    } else {
        font.height = static_cast<float>(std::min(std::abs(double(lf.height)) * across, kFar));
        // A positive LOGFONT height is a cell height and a negative one a character height.
        font.cellHeight = lf.height > 0;
    }
    font.width = static_cast<float>(std::min(std::abs(double(lf.width)) * along, kFar));
    // Weight 0 or below means normal (400); others are kept in 100..900.
    font.weight = lf.weight <= 0 ? 400 : std::clamp(lf.weight, 100, 900);
    font.italic = lf.italic;
    font.underline = lf.underline;
    font.strikeout = lf.strikeout;
    font.pitchAndFamily = lf.pitchAndFamily;

    Text t;
    t.text = std::move(utf8);
    t.advances.reserve(advances.size());
    for (const double a : advances) {
        t.advances.push_back(
            static_cast<float>(std::isfinite(a) ? std::clamp(a * along, -kFar, kFar) : 0));
    }
    t.origin = map(reference);
    // The escapement turns the baseline from the logical x axis, anticlockwise
    // as it looks with y pointing down; the baseline then goes through the
    // mapping like any other direction, so a mapping that turns y upwards
    // turns it the other way (a y-axis label of 270 degrees reads upwards on
    // such a chart). Glyphs stay upright along the baseline, never mirrored.
    double angle = 0;
    if (lf.escapement != 0 || !matrix_.axisAligned()) {
        // Escapement is in tenths of a degree.
        const double e = radians(lf.escapement / 10.0);
        // The baseline direction (cos e, -sin e) is for a y-down device; mapping it as a vector
        // brings along the mapping's rotation and mirroring.
        const DPoint along = matrix_.mapVector(std::cos(e), -std::sin(e));
        angle = degrees(std::atan2(along.y, along.x));
    }
    t.angle = std::isfinite(angle) ? static_cast<float>(angle) : 0.0f;
    t.font = fontIndex(font);
    t.colour = dc_.textColour;
    t.opaqueBackground = dc_.opaque;
    t.background = dc_.bkColour;
    const unsigned align = dc_.textAlign;
    // TA_CENTER's bits include TA_RIGHT's, so centre is tested with all its bits first.
    t.hAlign = (align & kTaCenter) == kTaCenter ? HAlign::Centre
               : (align & kTaRight)             ? HAlign::Right
                                                : HAlign::Left;
    // In the same way TA_BASELINE's bits include TA_BOTTOM's.
    t.vAlign = (align & kTaBaseline) == kTaBaseline ? VAlign::Baseline
               : (align & kTaBottom)                ? VAlign::Bottom
                                                    : VAlign::Top;

    std::int32_t clip = dc_.clip;
    // A clipped run gets its own clip step for the rectangle, but the context's clip is put back
    // so later drawing is not clipped by it.
    if (rect && (options & kEtoClipped)) {
        const std::int32_t saved = dc_.clip;
        intersectClipRect(rect->left, rect->top, rect->right, rect->bottom);
        clip = dc_.clip;
        dc_.clip = saved;
    }
    // Bounds: the run's length (or a generous guess) either side of the
    // reference point, two font heights up and down, turned with the baseline.
    const double em = std::max<double>(font.height, 1);
    double length = 0;
    for (const float a : t.advances) {
        length += std::abs(a);
    }
    if (t.advances.empty()) {
        length = em * static_cast<double>(t.text.size());
    }
    // The box reaches the run's length plus an em along the baseline and two ems across in any
    // direction, so any angle fits: length 100 and em 10 give about 111.8.
    const double reach = std::min(std::hypot(length + em, 2 * em), kFar);
    const Box bounds{static_cast<float>(t.origin.x - reach), static_cast<float>(t.origin.y - reach),
                     static_cast<float>(t.origin.x + reach),
                     static_cast<float>(t.origin.y + reach)};
    out_.texts.push_back(std::move(t));
    pushItem(ItemKind::Text, static_cast<std::uint32_t>(out_.texts.size() - 1), clip, bounds);
}

// ---------------------------------------------------------------- bitmaps

bool Canvas::reservePixels(long long pixels) {
    // Written as a subtraction so pixels_ plus the request cannot overflow; negative counts fail
    // too.
    if (pixels < 0 || pixels > static_cast<long long>(limits_.bitmapPixels) - pixels_) {
        cut();
        return false;
    }
    pixels_ += pixels;
    return true;
}

// Returns -1 when the item limit is hit.
std::int32_t Canvas::addShading(Shading shading) {
    if (out_.shadings.size() >= limits_.items) {
        cut();
        return -1;
    }
    out_.shadings.push_back(std::move(shading));
    return static_cast<std::int32_t>(out_.shadings.size() - 1);
}

// Gives every text added since textsBefore the same glyph list, charging its size once per text.
bool Canvas::setGlyphs(std::size_t textsBefore, std::span<const std::uint32_t> glyphs,
                       bool keepText) {
    for (std::size_t i = textsBefore; i < out_.texts.size(); ++i) {
        const std::size_t cost = glyphs.size() * sizeof(std::uint32_t);
        // textBytes_ is capped at the limit in the subtraction so it cannot wrap.
        if (cost > limits_.textBytes - std::min(textBytes_, limits_.textBytes)) {
            cut();
            return false;
        }
        textBytes_ += cost;
        out_.texts[i].glyphs.assign(glyphs.begin(), glyphs.end());
        if (!keepText) {
            out_.texts[i].text.clear();
        }
    }
    return true;
}

// Images are stored without any limit check here; bitmap() refers to them by index.
std::int32_t Canvas::addImage(RgbaImage image) {
    out_.images.push_back(std::move(image));
    return static_cast<std::int32_t>(out_.images.size() - 1);
}

// x, y, w, h are the destination in logical units; src values are in image pixels, and alpha is a
// constant opacity.
void Canvas::bitmap(double x, double y, double w, double h, std::int32_t image, int srcX, int srcY,
                    int srcW, int srcH, RasterOp op, std::uint8_t alpha) {
    if (!drawable() || inPath_ || image < 0 ||
        static_cast<std::size_t>(image) >= out_.images.size()) {
        return;
    }
    if (out_.items.size() >= limits_.items) {
        cut();
        return;
    }
    const RgbaImage& img = out_.images[static_cast<std::size_t>(image)];
    // A source rectangle given upside down or mirrored turns the picture.
    // No bitmap is wider than kMaxMetafileSide: larger figures mean nothing
    // and are kept from overflowing.
    const auto bound = [](int v) {
        return std::clamp(v, -4 * kMaxMetafileSide, 4 * kMaxMetafileSide);
    };
    srcX = bound(srcX);
    srcY = bound(srcY);
    srcW = bound(srcW);
    srcH = bound(srcH);
    // A negative source width mirrors the picture: srcX 20, srcW -10 become srcX 10, srcW 10, and
    // the destination starts at its right end with a negative width.
    if (srcW < 0) {
        srcX += srcW;
        srcW = -srcW;
        x += w;
        w = -w;
    }
    if (srcH < 0) {
        srcY += srcH;
        srcH = -srcH;
        y += h;
        h = -h;
    }
    // The source is cropped to the image: width 100, srcX -10, srcW 50 give columns 0 to 40.
    const long long x0 = std::max<long long>(srcX, 0);
    const long long y0 = std::max<long long>(srcY, 0);
    const long long x1 = std::min<long long>(static_cast<long long>(srcX) + srcW, img.width);
    const long long y1 = std::min<long long>(static_cast<long long>(srcY) + srcH, img.height);
    if (x1 <= x0 || y1 <= y0 || srcW == 0 || srcH == 0 || w == 0 || h == 0) {
        return;
    }
    // Only the part of the source inside the image is drawn, into the
    // matching part of the destination.
    const double fx = w / srcW;
    // Destination units per source pixel, so the crop moves the destination too: with srcX -10 the
    // picture starts 10·fx further along.
    const double fy = h / srcH;
    const double dx0 = x + (static_cast<double>(x0) - srcX) * fx;
    const double dy0 = y + (static_cast<double>(y0) - srcY) * fy;
    const double dw = static_cast<double>(x1 - x0) * fx;
    const double dh = static_cast<double>(y1 - y0) * fy;

    Bitmap b;
    b.image = static_cast<std::uint32_t>(image);
    // Origin and two axis vectors describe a parallelogram, so turned and sheared mappings are
    // kept.
    b.origin = map({dx0, dy0});
    const Point right = map({dx0 + dw, dy0});
    const Point down = map({dx0, dy0 + dh});
    b.xAxis = {right.x - b.origin.x, right.y - b.origin.y};
    b.yAxis = {down.x - b.origin.x, down.y - b.origin.y};
    b.srcX = static_cast<int>(x0);
    b.srcY = static_cast<int>(y0);
    b.srcWidth = static_cast<int>(x1 - x0);
    b.srcHeight = static_cast<int>(y1 - y0);
    b.op = op;
    b.constantAlpha = alpha;
    b.smooth = dc_.smoothStretch;
    // The fourth corner is right plus the y axis; bounds cover all four with a one-pixel margin.
    const Point corners[4] = {b.origin, right, down, {right.x + b.yAxis.x, right.y + b.yAxis.y}};
    out_.bitmaps.push_back(b);
    pushItem(ItemKind::Bitmap, static_cast<std::uint32_t>(out_.bitmaps.size() - 1), dc_.clip,
             boundsOf(corners, 1));
}

// The ternary raster-op code in bits 16 to 23 picks the fill; the rectangle is in logical units.
void Canvas::patBlt(double x, double y, double w, double h, std::uint32_t rop) {
    if (!drawable() || inPath_) {
        return;
    }
    const unsigned code = rop >> 16 & 0xFFu;
    Style s = currentStyle();
    RasterOp op = RasterOp::Copy;
    switch (code) {
    case 0x00: // BLACKNESS
        s.brush = Brush{BrushStyle::Solid, 0xFF000000u};
        break;
    case 0xFF: // WHITENESS
        s.brush = Brush{BrushStyle::Solid, 0xFFFFFFFFu};
        break;
    case 0x55: // DSTINVERT
        s.brush = Brush{BrushStyle::Solid, 0xFFFFFFFFu};
        op = RasterOp::InvertDest;
        break;
    case 0x5A: // PATINVERT
        op = RasterOp::Xor;
        break;
    // 0xAA leaves the destination unchanged, so nothing is emitted.
    case 0xAA: // the destination as it is
        return;
    default: // PATCOPY and the rest: the brush
        break;
    }
    clearFigure();
    figRect(x, y, x + w, y + h);
    emitShape(figVerbs_, figPoints_, true, false, s, op);
}

} // namespace harpoly::metafile
