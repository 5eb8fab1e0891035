#include "ui/picture/metafile_painter.h"

#include "core/imaging/metafile_geometry.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRawFont>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <initializer_list>
#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace harpoly::ui {

namespace mf = harpoly::metafile;

namespace {

// Text is laid out at this pixel size and scaled to the size asked for, so
// that small and fractional sizes keep their proportions.
constexpr double kNominalFontPixels = 64;
// Glyphs are drawn from a face at the size they come out on the device, so
// that they are hinted and rasterised for it, between these pixel sizes;
// outside them the laid-out face is scaled (too small to read, or drawn as
// outlines anyway).
constexpr double kSmallestDeviceFont = 2;
constexpr double kLargestDeviceFont = 1024;
// Faces kept at device sizes per picture; a file that asks for more sizes
// than this starts the cache again.
constexpr std::size_t kMaxDeviceFonts = 256;
// Text drawn at a picture's own size or fitted into a pane is scaled alike
// across and along (up to the rounding of the fitted size); within this its
// glyphs are drawn unscaled along the baseline.
constexpr double kUprightTolerance = 0.02;
// The most work one clip step may ask of the path operations: (edges of the
// region and of the step)^2. Two thousand edges (four hundred rectangles)
// take a fraction of a second.
constexpr qint64 kMaxClipWork = 4'000'000;

QColor toColour(mf::Colour c) {
    return QColor::fromRgba(c);
}

Qt::FillRule toFillRule(mf::FillRule rule) {
    return rule == mf::FillRule::Winding ? Qt::WindingFill : Qt::OddEvenFill;
}

QPainter::CompositionMode shapeMode(mf::RasterOp op) {
    switch (op) {
    case mf::RasterOp::Xor:
        return QPainter::RasterOp_SourceXorDestination;
    case mf::RasterOp::InvertDest:
        return QPainter::RasterOp_NotDestination;
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

QPainter::CompositionMode bitmapMode(mf::RasterOp op) {
    switch (op) {
    case mf::RasterOp::Or:
        return QPainter::RasterOp_SourceOrDestination;
    case mf::RasterOp::And:
        return QPainter::RasterOp_SourceAndDestination;
    case mf::RasterOp::Xor:
        return QPainter::RasterOp_SourceXorDestination;
    case mf::RasterOp::NotCopy:
        return QPainter::RasterOp_NotSource;
    case mf::RasterOp::AndNotDest:
        return QPainter::RasterOp_SourceAndNotDestination;
    case mf::RasterOp::NotOr:
        return QPainter::RasterOp_NotSourceAndNotDestination;
    case mf::RasterOp::NotSourceOrDest:
        return QPainter::RasterOp_NotSourceOrDestination;
    case mf::RasterOp::InvertDest:
        return QPainter::RasterOp_NotDestination;
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

bool isRasterOp(QPainter::CompositionMode mode) {
    return mode >= QPainter::RasterOp_SourceOrDestination;
}

Qt::PenStyle toPenStyle(mf::PenStyle s) {
    switch (s) {
    case mf::PenStyle::Dash:
        return Qt::DashLine;
    case mf::PenStyle::Dot:
        return Qt::DotLine;
    case mf::PenStyle::DashDot:
        return Qt::DashDotLine;
    case mf::PenStyle::DashDotDot:
        return Qt::DashDotDotLine;
    case mf::PenStyle::None:
        return Qt::NoPen;
    default:
        return Qt::SolidLine;
    }
}

Qt::BrushStyle toHatch(mf::Hatch h) {
    switch (h) {
    case mf::Hatch::Vertical:
        return Qt::VerPattern;
    case mf::Hatch::ForwardDiagonal:
        return Qt::FDiagPattern;
    case mf::Hatch::BackwardDiagonal:
        return Qt::BDiagPattern;
    case mf::Hatch::Cross:
        return Qt::CrossPattern;
    case mf::Hatch::DiagonalCross:
        return Qt::DiagCrossPattern;
    default:
        return Qt::HorPattern;
    }
}

// The face a name that no font has comes out as.
QString unknownFaceStandIn() {
    static const QString family = [] {
        QFont q;
        q.setFamilies({QStringLiteral("Harpoly No Such Face")});
        return QFontInfo(q).family();
    }();
    return family;
}

// The kind of face a name says it is, for faces this system does not have:
// serif and monospaced faces are mostly named so.
std::optional<QFont::StyleHint> hintFromName(const QString& face) {
    const QString name = face.toLower();
    const auto any = [&name](std::initializer_list<const char*> words) {
        return std::any_of(words.begin(), words.end(),
                           [&name](const char* w) { return name.contains(QString::fromUtf8(w)); });
    };
    if (any({"mono", "courier", "console", "fixed", "terminal", "typewriter"})) {
        return QFont::Monospace;
    }
    if (name.contains(QLatin1String("sans"))) {
        return QFont::SansSerif;
    }
    if (any({"serif", "roman", "times", "garamond", "bookman", "georgia", "palatino", "century",
             "schoolbook", "mincho", "明朝"})) {
        return QFont::Serif;
    }
    return std::nullopt;
}

// The ascent and descent of a font's cell, in pixels of `raw`: the Windows
// ascent and descent of its OS/2 table, which set where text placed by its
// top or bottom sits and how tall a cell of a given height is. Fonts that
// lack them (or hold zeros) give nothing.
std::optional<std::pair<double, double>> windowsCell(const QRawFont& raw) {
    const QByteArray os2 = raw.fontTable("OS/2");
    constexpr qsizetype kWinAscent = 74; // usWinAscent, then usWinDescent
    if (os2.size() < kWinAscent + 4 || !(raw.unitsPerEm() > 0)) {
        return std::nullopt;
    }
    const auto word = [&](qsizetype at) {
        return static_cast<unsigned>(static_cast<std::uint8_t>(os2[at])) << 8 |
               static_cast<std::uint8_t>(os2[at + 1]);
    };
    const unsigned ascent = word(kWinAscent), descent = word(kWinAscent + 2);
    if (ascent + descent == 0) {
        return std::nullopt;
    }
    const double k = raw.pixelSize() / raw.unitsPerEm();
    return std::pair(ascent * k, descent * k);
}

// The average character width that a font's asked-for width (lfWidth) is
// measured against, in pixels of `raw`: the lowercase letters and the space
// weighted by how often they occur in English text, as the first OS/2 tables
// defined xAvgCharWidth. Windows compares lfWidth with the average of the
// face the file names; a metric-compatible stand-in has the same advances
// but may hold an average over all of its glyphs in its own OS/2 field
// (Liberation Sans 1187/2048 where Arial holds 904), which would condense
// every run. Faces without those glyphs give nothing.
std::optional<double> weightedAverageWidth(const QRawFont& raw) {
    static constexpr std::array<int, 27> kWeights = {64, 14, 27, 35, 100, 20, 14, 42, 63,
                                                     3,  6,  35, 20, 56,  56, 17, 4,  49,
                                                     56, 71, 31, 10, 18,  3,  18, 2,  166};
    const QList<quint32> glyphs =
        raw.glyphIndexesForString(QStringLiteral("abcdefghijklmnopqrstuvwxyz "));
    if (glyphs.size() != static_cast<qsizetype>(kWeights.size()) || glyphs.contains(0u)) {
        return std::nullopt;
    }
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
    double sum = 0;
    for (std::size_t i = 0; i < kWeights.size(); ++i) {
        sum += kWeights[i] * advances[static_cast<qsizetype>(i)].x();
    }
    const double average = sum / 1000;
    if (!(average > 0) || !std::isfinite(average)) {
        return std::nullopt;
    }
    return average;
}

// The kind of face a LOGFONT's family and pitch ask for; a family left to
// the system is guessed from the face's name.
QFont::StyleHint styleHint(std::uint8_t pitchAndFamily, const QString& face) {
    if ((pitchAndFamily & 0xF0) == 0 && (pitchAndFamily & 3) != 1) {
        if (const std::optional<QFont::StyleHint> named = hintFromName(face)) {
            return *named;
        }
    }
    switch (pitchAndFamily & 0xF0) {
    case 0x10:
        return QFont::Serif;
    case 0x30:
        return QFont::Monospace;
    case 0x40:
        return QFont::Cursive;
    case 0x50:
        return QFont::Decorative;
    default:
        return (pitchAndFamily & 3) == 1 ? QFont::Monospace : QFont::SansSerif;
    }
}

// The dashes of a one-pixel pen, in pixels, as Windows draws them.
QList<qreal> thinDashes(mf::PenStyle s) {
    switch (s) {
    case mf::PenStyle::Dash:
        return {18, 6};
    case mf::PenStyle::Dot:
        return {3, 3};
    case mf::PenStyle::DashDot:
        return {9, 6, 3, 6};
    case mf::PenStyle::DashDotDot:
        return {9, 3, 3, 3, 3, 3};
    default:
        return {};
    }
}

// An image of the drawing list as a QImage sharing its pixels.
QImage imageView(const RgbaImage& image) {
    if (image.empty()) {
        return {};
    }
    return QImage(reinterpret_cast<const uchar*>(image.pixels.data()), image.width, image.height,
                  QImage::Format_ARGB32);
}

// The clipping region of one clip step: a rectangle while every step so far
// was one (the common case, and cheap to set), else a path.
struct Region {
    bool isRect = true;
    QRectF rect;
    QPainterPath path;

    QPainterPath asPath() const {
        if (!isRect) {
            return path;
        }
        QPainterPath p;
        p.addRect(rect);
        return p;
    }
};

class ListPainter {
public:
    ListPainter(QPainter& painter, const Metafile& picture, const QRectF& target,
                const QRectF& exposed, std::chrono::milliseconds budget)
        : p_(painter), d_(picture.drawing) {
        if (budget > std::chrono::milliseconds::zero()) {
            deadline_ = std::chrono::steady_clock::now() + budget;
        }
        const double sx = target.width() / picture.width;
        const double sy = target.height() / picture.height;
        toTarget_ = QTransform(sx, 0, 0, sy, target.x(), target.y()) * painter.worldTransform();
        halfPixel_ = QPointF(0.5 / sx, 0.5 / sy);
        // At its own size or larger a picture is drawn on whole pixels, as
        // Windows draws it (and twice as fast); shrunk, its edges are smoothed
        // so that thin lines and small shapes do not break up.
        smoothEdges_ = std::abs(sx) < 1 || std::abs(sy) < 1;
        pixelScale_ = std::sqrt(std::abs(toTarget_.determinant()));
        if (const QPaintDevice* device = painter.device()) {
            devicePixelRatio_ = device->devicePixelRatioF();
        }
        pictureBox_ = QRectF(0, 0, picture.width, picture.height);
        QRectF wanted = exposed.isEmpty() ? target : exposed.intersected(target);
        visible_ = QTransform(sx, 0, 0, sy, target.x(), target.y())
                       .inverted()
                       .mapRect(wanted)
                       .intersected(pictureBox_);
        clips_.resize(d_.clips.size());
        fonts_.resize(d_.fonts.size());
        images_.resize(d_.images.size());
    }

    void run() {
        if (visible_.isEmpty()) {
            return;
        }
        p_.setRenderHint(QPainter::TextAntialiasing);
        setClip(-1);
        std::size_t count = 0;
        for (const mf::Item& item : d_.items) {
            if (++count % 64 == 0 && pastDeadline()) {
                return;
            }
            if (!inView(item.bounds)) {
                continue;
            }
            if (item.clip != clip_) {
                setClip(item.clip);
            }
            if (clipEmpty_ || !inBox(item.bounds, clipBox_)) {
                continue;
            }
            switch (item.kind) {
            case mf::ItemKind::Shape:
                if (item.index < d_.shapes.size()) {
                    drawShape(d_.shapes[item.index]);
                }
                break;
            case mf::ItemKind::Text:
                if (item.index < d_.texts.size()) {
                    const mf::Text& t = d_.texts[item.index];
                    if (t.glyphs.empty()) {
                        drawText(t);
                    } else {
                        drawGlyphNumbers(t);
                    }
                    forgetPainterState();
                }
                break;
            case mf::ItemKind::Bitmap:
                if (item.index < d_.bitmaps.size()) {
                    drawBitmap(d_.bitmaps[item.index]);
                    forgetPainterState();
                }
                break;
            }
        }
    }

private:
    // Shapes set the painter's pen, brush, mode and smoothing only when they
    // change: each change makes the paint engine set its state up again,
    // which costs more than drawing a small shape. Text and bitmaps set them
    // their own way, after which nothing is taken as set.
    enum class PenInUse : std::uint8_t { Unknown, None, Style };

    void forgetPainterState() {
        penInUse_ = PenInUse::Unknown;
        brushInUse_.reset();
        mode_.reset();
        antialias_.reset();
    }

    void usePen(PenInUse wanted) {
        if (penInUse_ != wanted) {
            p_.setPen(wanted == PenInUse::Style ? pen_ : noPen_);
            penInUse_ = wanted;
        }
    }

    void useBrush(bool fill) {
        if (brushInUse_ != fill) {
            p_.setBrush(fill ? brush_ : QBrush());
            brushInUse_ = fill;
        }
    }

    void useMode(QPainter::CompositionMode mode, bool antialias) {
        if (mode_ != mode) {
            p_.setCompositionMode(mode);
            mode_ = mode;
        }
        if (antialias_ != antialias) {
            p_.setRenderHint(QPainter::Antialiasing, antialias);
            antialias_ = antialias;
        }
    }

    bool pastDeadline() const { return deadline_ && std::chrono::steady_clock::now() > *deadline_; }

    bool inView(const mf::Box& b) const {
        return b.right >= visible_.left() && b.left <= visible_.right() &&
               b.bottom >= visible_.top() && b.top <= visible_.bottom();
    }

    // Whether `b` reaches into `box` (picture pixels).
    static bool inBox(const mf::Box& b, const QRectF& box) {
        return b.right >= box.left() && b.left <= box.right() && b.bottom >= box.top() &&
               b.top <= box.bottom();
    }

    bool spanValid(const mf::PathSpan& s) const {
        return s.firstVerb <= d_.verbs.size() && s.verbCount <= d_.verbs.size() - s.firstVerb &&
               s.firstPoint <= d_.points.size() && s.pointCount <= d_.points.size() - s.firstPoint;
    }

    QPainterPath toPath(const mf::PathSpan& s, mf::FillRule rule) const {
        QPainterPath path;
        path.setFillRule(toFillRule(rule));
        if (!spanValid(s)) {
            return path;
        }
        const mf::Point* pt = d_.points.data() + s.firstPoint;
        std::size_t left = s.pointCount;
        for (std::uint32_t i = 0; i < s.verbCount; ++i) {
            switch (d_.verbs[s.firstVerb + i]) {
            case mf::Verb::Move:
            case mf::Verb::Line:
                if (left < 1) {
                    return path;
                }
                if (d_.verbs[s.firstVerb + i] == mf::Verb::Move) {
                    path.moveTo(pt->x, pt->y);
                } else {
                    path.lineTo(pt->x, pt->y);
                }
                ++pt;
                --left;
                break;
            case mf::Verb::Cubic:
                if (left < 3) {
                    return path;
                }
                path.cubicTo(pt[0].x, pt[0].y, pt[1].x, pt[1].y, pt[2].x, pt[2].y);
                pt += 3;
                left -= 3;
                break;
            case mf::Verb::Close:
                path.closeSubpath();
                break;
            }
        }
        return path;
    }

    // A single figure of straight lines: drawn as a polygon, which is much
    // quicker than a general path.
    std::optional<QPolygonF> simplePolygon(const mf::PathSpan& s, bool& closed) const {
        if (!spanValid(s) || s.verbCount < 2 || s.pointCount < 2 ||
            d_.verbs[s.firstVerb] != mf::Verb::Move) {
            return std::nullopt;
        }
        closed = false;
        for (std::uint32_t i = 1; i < s.verbCount; ++i) {
            const mf::Verb v = d_.verbs[s.firstVerb + i];
            if (v == mf::Verb::Close && i == s.verbCount - 1) {
                closed = true;
            } else if (v != mf::Verb::Line) {
                return std::nullopt;
            }
        }
        QPolygonF polygon(static_cast<int>(s.pointCount));
        for (std::uint32_t i = 0; i < s.pointCount; ++i) {
            const mf::Point& q = d_.points[s.firstPoint + i];
            polygon[static_cast<int>(i)] = QPointF(q.x, q.y);
        }
        return polygon;
    }

    // A rectangle of the picture's coordinates, when the span is one.
    std::optional<QRectF> spanRect(const mf::PathSpan& s) const {
        bool closed = false;
        const std::optional<QPolygonF> polygon = simplePolygon(s, closed);
        if (!polygon || polygon->size() != 4) {
            return std::nullopt;
        }
        const QPolygonF& q = *polygon;
        const bool horizontalFirst = q[0].y() == q[1].y() && q[1].x() == q[2].x() &&
                                     q[2].y() == q[3].y() && q[3].x() == q[0].x();
        const bool verticalFirst = q[0].x() == q[1].x() && q[1].y() == q[2].y() &&
                                   q[2].x() == q[3].x() && q[3].y() == q[0].y();
        if (!horizontalFirst && !verticalFirst) {
            return std::nullopt;
        }
        return QRectF(q[0], q[2]).normalized();
    }

    const Region& region(std::int32_t index) {
        // Each step's parent comes before it, so resolving from the oldest
        // unresolved ancestor down needs no recursion; only a step combined
        // with another region recurses, as deep as a region's tree (which
        // the reader keeps shallow).
        std::vector<std::int32_t> chain;
        for (std::int32_t i = index; i >= 0 && !clips_[static_cast<std::size_t>(i)];
             i = d_.clips[static_cast<std::size_t>(i)].parent) {
            chain.push_back(i);
            if (d_.clips[static_cast<std::size_t>(i)].parent >= i) {
                break; // a malformed chain ends here
            }
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const mf::ClipStep& step = d_.clips[static_cast<std::size_t>(*it)];
            Region parent;
            if (step.parent >= 0 && step.parent < *it &&
                clips_[static_cast<std::size_t>(step.parent)]) {
                parent = *clips_[static_cast<std::size_t>(step.parent)];
            } else {
                parent.rect = pictureBox_;
            }
            // Past the deadline, the remaining steps of a long chain are left out.
            // A step combining with another step's region (a region built of
            // regions) resolves that one first; it always comes earlier.
            std::optional<Region> with;
            if (step.with >= 0 && step.with < *it) {
                with = region(step.with);
            }
            clips_[static_cast<std::size_t>(*it)] =
                pastDeadline() || (step.with >= 0 && !with) ? parent : combine(parent, step, with);
        }
        return *clips_[static_cast<std::size_t>(index)];
    }

    Region combine(const Region& parent, const mf::ClipStep& step,
                   const std::optional<Region>& with) const {
        Region out;
        if (step.op == mf::ClipOp::Offset) {
            out = parent;
            out.rect.translate(step.offset.x, step.offset.y);
            out.path.translate(step.offset.x, step.offset.y);
            return out;
        }
        const std::optional<QRectF> rect =
            with ? (with->isRect ? std::optional<QRectF>(with->rect) : std::nullopt)
                 : spanRect(step.path);
        if (rect && (step.op == mf::ClipOp::Replace ||
                     (step.op == mf::ClipOp::Intersect && parent.isRect))) {
            out.rect =
                (step.op == mf::ClipOp::Replace ? pictureBox_ : parent.rect).intersected(*rect);
            return out;
        }
        QPainterPath shape = with ? with->asPath() : toPath(step.path, step.fillRule);
        QPainterPath base = parent.asPath();
        // A boolean operation of paths costs about the square of their
        // edges (an XOR of a thousand overlapping rectangles takes minutes
        // in one call, which no deadline between steps can stop): a step
        // beyond that much work is left out, as steps past the deadline are.
        const qint64 edges = shape.elementCount() + base.elementCount();
        if (edges * edges > kMaxClipWork) {
            return parent;
        }
        out.isRect = false;
        switch (step.op) {
        case mf::ClipOp::Intersect:
            out.path = base.intersected(shape);
            break;
        case mf::ClipOp::Unite:
            out.path = base.united(shape);
            break;
        case mf::ClipOp::Xor:
            out.path = base.subtracted(shape).united(shape.subtracted(base));
            break;
        case mf::ClipOp::Subtract:
            out.path = base.subtracted(shape);
            break;
        default: {
            QPainterPath box;
            box.addRect(pictureBox_);
            out.path = shape.intersected(box);
            break;
        }
        }
        return out;
    }

    void setClip(std::int32_t index) {
        clip_ = index;
        useTargetTransform(); // clips are in picture pixels
        if (index < 0 || static_cast<std::size_t>(index) >= clips_.size()) {
            p_.setClipRect(pictureBox_);
            clipEmpty_ = false;
            clipBox_ = pictureBox_;
        } else {
            const Region& r = region(index);
            if (r.isRect) {
                p_.setClipRect(r.rect);
                clipEmpty_ = r.rect.isEmpty();
                clipBox_ = r.rect;
            } else {
                p_.setClipPath(r.path);
                clipEmpty_ = r.path.isEmpty();
                clipBox_ = r.path.boundingRect();
            }
        }
    }

    void applyStyle(std::uint32_t index) {
        if (index == style_) {
            return;
        }
        style_ = index;
        const mf::Style& s = d_.styles[index];
        // A pen that comes out at most about a pixel wide on the target is
        // drawn as a one-pixel line: it looks the same, and is many times
        // quicker to draw than the outline of a wide pen.
        thinPen_ = s.pen.width * pixelScale_ <= 1.5;
        QPen pen(toColour(s.pen.colour));
        pen.setStyle(toPenStyle(s.pen.style));
        if (thinPen_ && !thinDashes(s.pen.style).isEmpty()) {
            pen.setDashPattern(thinDashes(s.pen.style));
        }
        pen.setWidthF(thinPen_ ? 0 : s.pen.width);
        pen.setCosmetic(thinPen_);
        pen.setCapStyle(s.pen.cap == mf::LineCap::Flat     ? Qt::FlatCap
                        : s.pen.cap == mf::LineCap::Square ? Qt::SquareCap
                                                           : Qt::RoundCap);
        pen.setJoinStyle(s.pen.join == mf::LineJoin::Bevel   ? Qt::BevelJoin
                         : s.pen.join == mf::LineJoin::Miter ? Qt::MiterJoin
                                                             : Qt::RoundJoin);
        pen_ = pen;
        penInUse_ = PenInUse::Unknown;
        brushInUse_.reset();
        switch (s.brush.style) {
        case mf::BrushStyle::None:
            brush_ = Qt::NoBrush;
            break;
        case mf::BrushStyle::Hatch:
            brush_ = QBrush(toColour(s.brush.colour), toHatch(s.brush.hatch));
            break;
        case mf::BrushStyle::Pattern:
            if (s.brush.pattern >= 0 &&
                static_cast<std::size_t>(s.brush.pattern) < images_.size()) {
                brush_ = QBrush(image(static_cast<std::size_t>(s.brush.pattern)));
            } else {
                brush_ = QBrush(Qt::gray);
            }
            break;
        case mf::BrushStyle::Shaded:
            brush_ = shadedBrush(s.brush);
            break;
        default:
            brush_ = QBrush(toColour(s.brush.colour));
            break;
        }
        brushArea_ = textureOnce(s.brush);
        p_.setBackgroundMode(s.opaqueBackground ? Qt::OpaqueMode : Qt::TransparentMode);
        p_.setBackground(toColour(s.background));
    }

    // A gradient or texture brush in picture pixels; the brush's own colour
    // where its shading is missing or cannot be drawn.
    QBrush shadedBrush(const mf::Brush& b) {
        const QBrush plain(toColour(b.colour));
        if (b.shading < 0 || static_cast<std::size_t>(b.shading) >= d_.shadings.size()) {
            return plain;
        }
        const mf::Shading& sh = d_.shadings[static_cast<std::size_t>(b.shading)];
        const float* m = sh.toPicture;
        const QTransform toPicture(m[0], m[1], m[2], m[3], m[4], m[5]);
        if (!toPicture.isInvertible()) {
            return plain;
        }
        QBrush out;
        if (sh.kind == mf::ShadingKind::Texture) {
            if (sh.image < 0 || static_cast<std::size_t>(sh.image) >= images_.size() ||
                image(static_cast<std::size_t>(sh.image)).isNull()) {
                return plain;
            }
            out = QBrush(
                textureTile(image(static_cast<std::size_t>(sh.image)), sh.mirrorX, sh.mirrorY));
        } else {
            QGradientStops stops;
            for (const mf::GradientStop& stop : sh.stops) {
                stops.append({std::clamp<double>(stop.offset, 0, 1), toColour(stop.colour)});
            }
            if (stops.isEmpty()) {
                return plain;
            }
            const QGradient::Spread spread =
                sh.spread == mf::Spread::Repeat    ? QGradient::RepeatSpread
                : sh.spread == mf::Spread::Reflect ? QGradient::ReflectSpread
                                                   : QGradient::PadSpread;
            if (sh.kind == mf::ShadingKind::Linear) {
                QLinearGradient g(0, 0, 1, 0);
                g.setStops(stops);
                g.setSpread(spread);
                out = QBrush(g);
            } else {
                QRadialGradient g(QPointF(0, 0), 1, QPointF(sh.focus.x, sh.focus.y));
                g.setStops(stops);
                g.setSpread(spread);
                out = QBrush(g);
            }
        }
        out.setTransform(toPicture);
        return out;
    }

    // Where a texture drawn once lies (picture pixels): a brush fills
    // nothing outside it. Nothing for every other brush.
    std::optional<QPainterPath> textureOnce(const mf::Brush& b) {
        if (b.style != mf::BrushStyle::Shaded || b.shading < 0 ||
            static_cast<std::size_t>(b.shading) >= d_.shadings.size()) {
            return std::nullopt;
        }
        const mf::Shading& sh = d_.shadings[static_cast<std::size_t>(b.shading)];
        if (sh.kind != mf::ShadingKind::Texture || sh.spread != mf::Spread::Pad || sh.image < 0 ||
            static_cast<std::size_t>(sh.image) >= images_.size()) {
            return std::nullopt;
        }
        const QImage& img = image(static_cast<std::size_t>(sh.image));
        const float* m = sh.toPicture;
        QPainterPath area;
        area.addPolygon(QTransform(m[0], m[1], m[2], m[3], m[4], m[5])
                            .map(QPolygonF(QRectF(0, 0, img.width(), img.height()))));
        area.closeSubpath();
        return area;
    }

    // The tile a texture repeats: the image, beside and/or below a mirrored
    // copy of itself when every other tile is mirrored.
    static QImage textureTile(const QImage& image, bool mirrorX, bool mirrorY) {
        if (!mirrorX && !mirrorY) {
            return image;
        }
        const int w = image.width(), h = image.height();
        QImage tile(mirrorX ? 2 * w : w, mirrorY ? 2 * h : h, QImage::Format_ARGB32);
        tile.fill(Qt::transparent);
        QPainter p(&tile);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, image);
        if (mirrorX) {
            p.drawImage(w, 0, image.mirrored(true, false));
        }
        if (mirrorY) {
            p.drawImage(0, h, image.mirrored(false, true));
        }
        if (mirrorX && mirrorY) {
            p.drawImage(w, h, image.mirrored(true, true));
        }
        return tile;
    }

    const QImage& image(std::size_t index) {
        if (!images_[index]) {
            images_[index] = imageView(d_.images[index]);
        }
        return *images_[index];
    }

    // Shapes, text and bitmaps each set the transform they need; shapes use
    // the picture-to-target one, set here only when another was in force.
    void useTargetTransform() {
        if (!targetTransform_) {
            p_.setWorldTransform(toTarget_);
            targetTransform_ = true;
        }
    }

    void drawShape(const mf::Shape& shape) {
        if (shape.style >= d_.styles.size()) {
            return;
        }
        applyStyle(shape.style);
        useTargetTransform();
        const QPainter::CompositionMode mode = shapeMode(shape.op);
        useMode(mode, smoothEdges_ && !isRasterOp(mode));
        const mf::FillRule rule = d_.styles[shape.style].fillRule;
        bool closed = false;
        std::optional<QPolygonF> polygon = simplePolygon(shape.path, closed);
        std::optional<QPainterPath> path;
        if (!polygon) {
            path = toPath(shape.path, rule);
        }
        if (shape.rightBottomExcluded) {
            const QTransform edges = withoutRightBottomEdge(shape.frame);
            if (polygon) {
                for (QPointF& p : *polygon) {
                    p = edges.map(p);
                }
            } else {
                *path = edges.map(*path);
            }
        }
        // A wide pen is drawn with the fill in one go; a thin one sits on
        // pixel centres, as Windows draws a one-pixel line on the pixels of
        // its coordinates, so it is drawn half a pixel further on.
        const bool together = shape.fill && shape.stroke && !thinPen_ && !brushArea_;
        if (shape.fill && brushArea_) {
            usePen(PenInUse::None);
            useBrush(true);
            QPainterPath area = path ? *path : QPainterPath();
            if (polygon) {
                area.addPolygon(*polygon);
                area.setFillRule(toFillRule(rule));
            }
            p_.drawPath(area.intersected(*brushArea_));
        } else if (shape.fill) {
            usePen(together ? PenInUse::Style : PenInUse::None);
            useBrush(true);
            if (polygon) {
                p_.drawPolygon(*polygon, toFillRule(rule));
            } else {
                p_.drawPath(*path);
            }
            if (together) {
                return;
            }
        }
        if (!shape.stroke) {
            return;
        }
        usePen(PenInUse::Style);
        useBrush(false);
        const QPointF shift = thinPen_ ? halfPixel_ : QPointF();
        if (polygon) {
            polygon->translate(shift);
            if (closed) {
                p_.drawPolygon(*polygon);
            } else {
                if (thinPen_ && !smoothEdges_) {
                    leaveOutLastPixel(*polygon);
                }
                p_.drawPolyline(*polygon);
            }
        } else {
            p_.drawPath(path->translated(shift));
        }
    }

    // The shape of a box whose right column and bottom row of device pixels
    // are left out (as Windows' compatible graphics mode draws rectangles
    // and ellipses), at the size the picture is drawn at now.
    QTransform withoutRightBottomEdge(const mf::Box& frame) const {
        const QTransform d =
            toTarget_ * QTransform::fromScale(devicePixelRatio_, devicePixelRatio_);
        const mf::Matrix m = mf::withoutRightBottomEdge(
            frame.left, frame.top, frame.right, frame.bottom,
            mf::Matrix{d.m11(), d.m12(), d.m21(), d.m22(), d.dx(), d.dy()});
        return QTransform(m.m11, m.m12, m.m21, m.m22, m.dx, m.dy);
    }

    // Windows draws a one-pixel line up to its end point, not on it: a chart
    // that dots a line with segments a pixel long shows dots, not a solid
    // line. The end comes back by one pixel along the longer axis; a segment
    // of a pixel or less keeps its first pixel.
    void leaveOutLastPixel(QPolygonF& line) const {
        const qsizetype n = line.size();
        if (n < 2) {
            return;
        }
        const QPointF from = toTarget_.map(line[n - 2]);
        const QPointF to = toTarget_.map(line[n - 1]);
        const QPointF step = to - from;
        const double longer = std::max(std::abs(step.x()), std::abs(step.y()));
        if (!(longer > 0) || !std::isfinite(longer)) {
            return;
        }
        const double keep = std::max(longer - 1, 0.01) / longer;
        line[n - 1] = line[n - 2] + (line[n - 1] - line[n - 2]) * keep;
    }

    struct FontInfo {
        QFont font;
        QFontMetricsF metrics{QFont()};
        QRawFont raw;
        double scale = 1;  // nominal pixels to picture pixels
        double ascent = 0; // nominal pixels
        double descent = 0;
        double stretch = 1; // from a width the font asks for
    };

    const FontInfo& font(std::uint32_t index) {
        std::optional<FontInfo>& slot = fonts_[index];
        if (slot) {
            return *slot;
        }
        const mf::Font& f = d_.fonts[index];
        FontInfo info;
        QFont& q = info.font;
        q.setPixelSize(static_cast<int>(kNominalFontPixels));
        // The face the file names, or the system's stand-in for it (Times
        // New Roman comes out as a serif face, Courier New as a monospaced
        // one); the font's family and pitch pick the face only when the name
        // is unknown here, or when the file names none.
        if (!f.family.empty()) {
            q.setFamilies({QString::fromStdString(f.family)});
        }
        if (f.family.empty() || QFontInfo(q).family() == unknownFaceStandIn()) {
            q.setStyleHint(styleHint(f.pitchAndFamily, QString::fromStdString(f.family)));
        }
        q.setWeight(static_cast<QFont::Weight>(std::clamp(f.weight, 100, 900)));
        q.setItalic(f.italic);
        q.setUnderline(f.underline);
        q.setStrikeOut(f.strikeout);
        q.setKerning(false);
        q.setHintingPreference(QFont::PreferNoHinting);
        info.metrics = QFontMetricsF(q);
        info.raw = QRawFont::fromFont(q);
        // The cell as Windows measures it; the system's own line metrics
        // may come from other tables of the font.
        if (const auto cell = info.raw.isValid() ? windowsCell(info.raw) : std::nullopt) {
            std::tie(info.ascent, info.descent) = *cell;
        } else {
            info.ascent = info.metrics.ascent();
            info.descent = info.metrics.descent();
        }
        double em = f.height > 0 ? f.height : 16;
        if (f.cellHeight && info.ascent + info.descent > 0) {
            em = em * kNominalFontPixels / (info.ascent + info.descent);
        }
        info.scale = em / kNominalFontPixels;
        const double average =
            info.raw.isValid()
                ? weightedAverageWidth(info.raw).value_or(info.metrics.averageCharWidth())
                : info.metrics.averageCharWidth();
        if (f.width > 0 && average > 0) {
            info.stretch = f.width / info.scale / average;
            if (!std::isfinite(info.stretch) || info.stretch <= 0) {
                info.stretch = 1;
            }
            info.stretch = std::clamp(info.stretch, 0.05, 20.0);
        }
        slot = std::move(info);
        return *slot;
    }

    // The size in device pixels that an em of the laid-out face (kNominal
    // pixels) comes out at under `nominalToWorld`, measured across the
    // baseline.
    double deviceEm(const QTransform& nominalToWorld) const {
        return std::hypot(nominalToWorld.m21(), nominalToWorld.m22()) * devicePixelRatio_ *
               kNominalFontPixels;
    }

    static bool drawableAtDeviceSize(double em) {
        return em >= kSmallestDeviceFont && em <= kLargestDeviceFont;
    }

    // How a run lies on the device when its baseline runs along the device's
    // rows, left to right, glyphs upright (possibly widened or narrowed), at
    // a size drawn from a face of its own: device pixels per nominal pixel
    // along the baseline (`a`) and across it (`d`), and the run's origin.
    struct OnRows {
        double a, d, ox, oy;
        // Drawn from the face unscaled along the baseline.
        bool unstretched() const { return std::abs(a / d - 1) < kUprightTolerance; }
        // A place in nominal pixels moved to the device pixel it lands on.
        QPointF snapped(QPointF p) const {
            return {(std::round(a * p.x() + ox) - ox) / a, (std::round(d * p.y() + oy) - oy) / d};
        }
    };

    std::optional<OnRows> onRows(const QTransform& nominalToWorld) const {
        const double dpr = devicePixelRatio_;
        const QTransform toDevice = nominalToWorld * QTransform::fromScale(dpr, dpr);
        const OnRows rows{toDevice.m11(), toDevice.m22(), toDevice.dx(), toDevice.dy()};
        if (toDevice.m12() == 0 && toDevice.m21() == 0 && rows.a > 0 && rows.d > 0 &&
            std::isfinite(rows.a) && std::isfinite(rows.ox) && std::isfinite(rows.oy) &&
            drawableAtDeviceSize(deviceEm(nominalToWorld))) {
            return rows;
        }
        return std::nullopt;
    }

    // The advances of `glyphs` in nominal pixels as Windows lays out a run
    // that gives none: whole device pixels of the face hinted at its whole
    // pixel size on the device, widened or narrowed as the font asks. Nothing
    // when the run does not lie along the device's rows.
    std::optional<std::vector<double>> deviceAdvances(std::uint32_t index, const FontInfo& f,
                                                      const QTransform& nominalToWorld,
                                                      const QList<quint32>& glyphs) {
        const std::optional<OnRows> rows = onRows(nominalToWorld);
        if (!rows) {
            return std::nullopt;
        }
        const QRawFont& raw = deviceFace(index, f, std::round(deviceEm(nominalToWorld)));
        const double widening = rows->unstretched() ? 1 : rows->a / rows->d;
        std::vector<double> steps;
        steps.reserve(static_cast<std::size_t>(glyphs.size()));
        for (const QPointF& advance : raw.advancesForGlyphIndexes(glyphs)) {
            steps.push_back(std::round(advance.x() * widening) / rows->a);
        }
        return steps;
    }

    // The font's face at `em` device pixels, hinted as the system hints text.
    const QRawFont& deviceFace(std::uint32_t index, const FontInfo& f, double em) {
        const auto key = std::make_pair(index, em);
        if (const auto found = deviceFaces_.find(key); found != deviceFaces_.end()) {
            return found->second;
        }
        if (deviceFaces_.size() >= kMaxDeviceFonts) {
            deviceFaces_.clear();
        }
        QFont hinted = f.font;
        hinted.setHintingPreference(QFont::PreferDefaultHinting);
        QRawFont raw = QRawFont::fromFont(hinted);
        raw.setPixelSize(em);
        return deviceFaces_.emplace(key, std::move(raw)).first->second;
    }

    // Upright text on the device sits as Windows puts it: the reference
    // point on a whole pixel, and the ascent and descent of a font of a whole
    // pixel height rounded to whole pixels, so that the baseline lies a whole
    // number of pixels from the rounded reference point. `baseline` and the
    // cell (all in nominal pixels below the reference point) move to there.
    void snapToDevicePixels(const QTransform& nominal, const FontInfo& f, mf::VAlign align,
                            double& baseline, double& cellTop, double& cellHeight) const {
        const QTransform toDevice =
            nominal * QTransform::fromScale(devicePixelRatio_, devicePixelRatio_);
        const double d = toDevice.m22();
        if (toDevice.m12() != 0 || toDevice.m21() != 0 || !(toDevice.m11() > 0) || !(d > 0) ||
            !std::isfinite(toDevice.dy())) {
            return;
        }
        const double ppem = std::max(1.0, std::round(d * kNominalFontPixels));
        const double ascent = std::round(f.ascent * ppem / kNominalFontPixels);
        const double descent = std::round(f.descent * ppem / kNominalFontPixels);
        double offset = 0; // device pixels from the reference point to the baseline
        if (align == mf::VAlign::Top) {
            offset = ascent;
        } else if (align == mf::VAlign::Bottom) {
            offset = -descent;
        }
        const double origin = toDevice.dy();
        baseline = (std::round(origin) + offset - origin) / d;
        cellTop = baseline - ascent / d;
        cellHeight = (ascent + descent) / d;
    }

    void drawText(const mf::Text& t) {
        if (t.font >= d_.fonts.size() || !(std::isfinite(t.origin.x) && std::isfinite(t.angle))) {
            return;
        }
        const FontInfo& f = font(t.font);
        if (!(f.scale > 0) || !std::isfinite(f.scale)) {
            return;
        }
        const QString text = QString::fromStdString(t.text);
        const bool placed = !t.advances.empty();
        // Glyphs widen or narrow when the font asks for a width of its own,
        // also where the file places every character itself.
        const double stretch = f.stretch;
        // The font's own face draws the run glyph by glyph at the places the
        // file gives (or at the face's own advances) when it has every
        // character; otherwise other faces stand in through ordinary text
        // drawing.
        QList<quint32> glyphs;
        if (f.raw.isValid()) {
            glyphs = f.raw.glyphIndexesForString(text);
        }
        const bool ownFace =
            !glyphs.isEmpty() && !glyphs.contains(0u) &&
            (!placed || static_cast<std::size_t>(glyphs.size()) == t.advances.size());
        // Each character's advance in nominal pixels, before widening.
        QTransform place;
        place.translate(t.origin.x, t.origin.y);
        place.rotate(t.angle);
        place.scale(f.scale, f.scale);
        const QTransform nominal = place * toTarget_;
        // The run in nominal pixels, inside the widening.
        const QTransform widened = QTransform::fromScale(stretch, 1) * nominal;
        std::vector<double> steps;
        if (placed) {
            // The places are the file's: in the widened run, each step is
            // narrowed back by the same factor.
            for (const float a : t.advances) {
                steps.push_back(a / f.scale / stretch);
            }
        } else if (ownFace) {
            if (auto onDevice = deviceAdvances(t.font, f, widened, glyphs)) {
                steps = std::move(*onDevice);
            } else {
                for (const QPointF& a : f.raw.advancesForGlyphIndexes(glyphs)) {
                    steps.push_back(a.x());
                }
            }
        }
        double width = 0;
        if (!steps.empty()) {
            for (const double step : steps) {
                width += step;
            }
            width *= stretch;
        } else if (t.hAlign != mf::HAlign::Left || t.opaqueBackground) {
            width = f.metrics.horizontalAdvance(text) * stretch;
        }
        double x = 0;
        if (t.hAlign == mf::HAlign::Centre) {
            x = -width / 2;
        } else if (t.hAlign == mf::HAlign::Right) {
            x = -width;
        }
        double y = 0; // baseline
        if (t.vAlign == mf::VAlign::Top) {
            y = f.ascent;
        } else if (t.vAlign == mf::VAlign::Bottom) {
            y = -f.descent;
        }
        double cellTop = y - f.ascent;
        double cellHeight = f.ascent + f.descent;
        snapToDevicePixels(nominal, f, t.vAlign, y, cellTop, cellHeight);
        targetTransform_ = false;
        p_.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p_.setRenderHint(QPainter::Antialiasing);
        p_.setBackgroundMode(Qt::TransparentMode);
        style_ = UINT32_MAX; // the background mode is the style's again next time
        if (t.opaqueBackground) {
            p_.setWorldTransform(nominal);
            p_.fillRect(QRectF(x, cellTop, width, cellHeight), toColour(t.background));
        }
        p_.setPen(toColour(t.colour));
        x /= stretch;
        if (ownFace) {
            QList<QPointF> positions;
            positions.reserve(glyphs.size());
            for (std::size_t i = 0; i < steps.size(); ++i) {
                positions.append(QPointF(x, y));
                x += steps[i];
            }
            drawGlyphs(t.font, f, widened, glyphs, positions);
            return;
        }
        if (!placed) {
            // Laid out by the stand-in faces, at the nominal size the run's
            // length was measured at.
            p_.setWorldTransform(widened);
            p_.setFont(f.font);
            p_.drawText(QPointF(x, y), text);
            return;
        }
        // Character by character at the file's places, from a font of the
        // whole pixels nearest to the size on the device.
        const double em = deviceEm(widened);
        QFont font = f.font;
        double k = 1; // pixels of `font` to a nominal pixel
        if (drawableAtDeviceSize(em)) {
            font.setHintingPreference(QFont::PreferDefaultHinting);
            font.setPixelSize(static_cast<int>(std::lround(em)));
            k = font.pixelSize() / kNominalFontPixels;
        }
        p_.setWorldTransform(QTransform::fromScale(1 / k, 1 / k) * widened);
        p_.setFont(font);
        // Along the device's rows, each character starts on the device pixel
        // of its place.
        const std::optional<OnRows> rows = onRows(widened);
        std::size_t i = 0;
        for (const uint c : text.toUcs4()) {
            const QString one = QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
            const QPointF at = rows ? rows->snapped(QPointF(x, y)) : QPointF(x, y);
            p_.drawText(at * k, one);
            x += i < steps.size() ? steps[i] : 0;
            ++i;
        }
    }

    // A run of the font's own glyph numbers, from its reference point on the
    // baseline: drawn only with the very face the file names, as the same
    // numbers in any other face are other glyphs.
    void drawGlyphNumbers(const mf::Text& t) {
        if (t.font >= d_.fonts.size() || !(std::isfinite(t.origin.x) && std::isfinite(t.angle))) {
            return;
        }
        const FontInfo& f = font(t.font);
        const QString family = QString::fromStdString(d_.fonts[t.font].family);
        if (!f.raw.isValid() || family.compare(f.raw.familyName(), Qt::CaseInsensitive) != 0 ||
            !(f.scale > 0) || !std::isfinite(f.scale)) {
            return;
        }
        QList<quint32> glyphs;
        glyphs.reserve(static_cast<qsizetype>(t.glyphs.size()));
        for (const std::uint32_t g : t.glyphs) {
            glyphs.append(g);
        }
        std::vector<double> steps;
        if (t.advances.size() == t.glyphs.size()) {
            for (const float a : t.advances) {
                steps.push_back(a / f.scale / f.stretch);
            }
        } else {
            for (const QPointF& a : f.raw.advancesForGlyphIndexes(glyphs)) {
                steps.push_back(a.x());
            }
        }
        QList<QPointF> positions;
        positions.reserve(glyphs.size());
        double x = 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(glyphs.size()); ++i) {
            positions.append(QPointF(x, 0));
            x += i < steps.size() ? steps[i] : 0;
        }
        QTransform place;
        place.translate(t.origin.x, t.origin.y);
        place.rotate(t.angle);
        place.scale(f.scale * f.stretch, f.scale);
        targetTransform_ = false;
        p_.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p_.setRenderHint(QPainter::Antialiasing);
        p_.setPen(toColour(t.colour));
        drawGlyphs(t.font, f, place * toTarget_, glyphs, positions);
    }

    // Glyphs of the font's own face at their places in nominal pixels, put
    // onto the picture by `nominalToWorld`. They are drawn from the face at
    // the size they come out at on the device, hinted for it; upright and
    // unstretched, each on the whole device pixel nearest its place, as
    // Windows draws text, so that stems are sharp instead of spread over two
    // pixels. The places stay the file's: only the rasterising changes.
    void drawGlyphs(std::uint32_t index, const FontInfo& f, const QTransform& nominalToWorld,
                    const QList<quint32>& glyphs, QList<QPointF> positions) {
        const double em = deviceEm(nominalToWorld);
        if (!drawableAtDeviceSize(em)) {
            p_.setWorldTransform(nominalToWorld);
            drawRun(f.raw, f.font, glyphs, positions);
            return;
        }
        const double dpr = devicePixelRatio_;
        const std::optional<OnRows> rows = onRows(nominalToWorld);
        const bool upright = rows && rows->unstretched();
        // Upright glyphs come from a face of a whole pixel height, as the
        // cell they are placed in is measured.
        const QRawFont& raw = deviceFace(index, f, upright ? std::round(em) : em);
        if (upright) {
            // Device pixels from the run's device origin.
            for (QPointF& p : positions) {
                p = QPointF(std::round(rows->a * p.x() + rows->ox) - rows->ox,
                            std::round(rows->d * p.y() + rows->oy) - rows->oy);
            }
            p_.setWorldTransform(QTransform::fromTranslate(rows->ox, rows->oy) *
                                 QTransform::fromScale(1 / dpr, 1 / dpr));
        } else {
            // Widened or narrowed glyphs along the rows still start on whole
            // device pixels.
            const double k = em / kNominalFontPixels; // pixels of `raw` to a nominal pixel
            for (QPointF& p : positions) {
                p = (rows ? rows->snapped(p) : p) * k;
            }
            p_.setWorldTransform(QTransform::fromScale(1 / k, 1 / k) * nominalToWorld);
        }
        drawRun(raw, f.font, glyphs, positions);
    }

    // Glyphs of `raw` at their places (in its pixels), with the lines the
    // font asks for.
    void drawRun(const QRawFont& raw, const QFont& font, const QList<quint32>& glyphs,
                 const QList<QPointF>& positions) {
        QGlyphRun run;
        run.setRawFont(raw);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        run.setUnderline(font.underline());
        run.setStrikeOut(font.strikeOut());
        p_.drawGlyphRun(QPointF(), run);
    }

    void drawBitmap(const mf::Bitmap& b) {
        if (b.image >= images_.size() || b.srcWidth <= 0 || b.srcHeight <= 0) {
            return;
        }
        const QImage& img = image(b.image);
        if (img.isNull()) {
            return;
        }
        const QTransform place(b.xAxis.x / b.srcWidth, b.xAxis.y / b.srcWidth,
                               b.yAxis.x / b.srcHeight, b.yAxis.y / b.srcHeight, b.origin.x,
                               b.origin.y);
        const QTransform full = place * toTarget_;
        const QPainter::CompositionMode mode = bitmapMode(b.op);
        p_.setWorldTransform(full);
        targetTransform_ = false;
        p_.setCompositionMode(mode);
        // Shrunk pictures are smoothed; enlarged ones keep their pixels, as
        // Windows stretches them, unless the file asked for halftone.
        const bool shrunk = std::abs(full.determinant()) < 1;
        p_.setRenderHint(QPainter::SmoothPixmapTransform,
                         !isRasterOp(mode) && (shrunk || b.smooth));
        p_.setRenderHint(QPainter::Antialiasing, false);
        p_.setOpacity(b.op == mf::RasterOp::Blend ? b.constantAlpha / 255.0 : 1.0);
        p_.drawImage(QRectF(0, 0, b.srcWidth, b.srcHeight), img,
                     QRectF(b.srcX, b.srcY, b.srcWidth, b.srcHeight));
        p_.setOpacity(1.0);
    }

    QPainter& p_;
    const mf::Drawing& d_;
    QTransform toTarget_;
    QPointF halfPixel_;
    bool targetTransform_ = false;
    bool smoothEdges_ = false;
    double pixelScale_ = 1;
    double devicePixelRatio_ = 1; // of what is painted on: pixels per painter unit
    QRectF pictureBox_;
    QRectF visible_;
    std::vector<std::optional<Region>> clips_;
    std::vector<std::optional<FontInfo>> fonts_;
    std::map<std::pair<std::uint32_t, double>, QRawFont> deviceFaces_;
    std::vector<std::optional<QImage>> images_;
    std::int32_t clip_ = -2;
    bool clipEmpty_ = false;
    QRectF clipBox_; // what the clip lets through lies inside this
    std::uint32_t style_ = UINT32_MAX;
    QPen pen_;
    QBrush brush_;
    std::optional<QPainterPath> brushArea_; // a texture drawn once: what it covers
    const QPen noPen_{Qt::NoPen};
    PenInUse penInUse_ = PenInUse::Unknown;
    std::optional<bool> brushInUse_;
    std::optional<QPainter::CompositionMode> mode_;
    std::optional<bool> antialias_;
    bool thinPen_ = false;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
};

} // namespace

void paintMetafile(QPainter& painter, const Metafile& picture, const QRectF& target,
                   const QRectF& exposed, std::chrono::milliseconds budget) {
    if (picture.width <= 0 || picture.height <= 0 || target.isEmpty()) {
        return;
    }
    painter.save();
    ListPainter(painter, picture, target, exposed, budget).run();
    painter.restore();
}

QImage renderMetafile(const Metafile& picture, int width, int height, QColor background,
                      std::chrono::milliseconds budget) {
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    paintMetafile(painter, picture, QRectF(0, 0, width, height), {}, budget);
    return image;
}

} // namespace harpoly::ui
