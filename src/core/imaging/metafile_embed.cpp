// A metafile drawn inside another (an EMF+ image of metafile type): its
// drawing list is appended to the outer one, every point, width and size
// mapped, every index moved past the outer list's own, its clips hung under
// the outer clip in force. Reading it was bounded by what the outer budgets
// had left, and what it used is counted against them here.

#include "core/imaging/metafile_canvas.h"
#include "core/imaging/metafile_shading.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace harpoly::metafile {

namespace {

Point mapPoint(const Matrix& m, Point p) {
    const DPoint q = m.map(p.x, p.y);
    constexpr double kFar = 1e7;
    return {static_cast<float>(std::isfinite(q.x) ? std::clamp(q.x, -kFar, kFar) : 0),
            static_cast<float>(std::isfinite(q.y) ? std::clamp(q.y, -kFar, kFar) : 0)};
}

Box mapBox(const Matrix& m, const Box& b) {
    const Point corners[4] = {mapPoint(m, {b.left, b.top}), mapPoint(m, {b.right, b.top}),
                              mapPoint(m, {b.left, b.bottom}), mapPoint(m, {b.right, b.bottom})};
    return boundsOf(corners, 0);
}

} // namespace

MetafileLimits Canvas::remaining() const {
    MetafileLimits left = limits_;
    const auto rest = [](std::size_t limit, std::size_t used) {
        return limit > used ? limit - used : 0;
    };
    left.items = rest(limits_.items, std::max(out_.items.size(), out_.clips.size()));
    left.points = rest(limits_.points, out_.points.size());
    left.textBytes = rest(limits_.textBytes, textBytes_);
    left.bitmapPixels =
        rest(limits_.bitmapPixels, static_cast<std::size_t>(std::max(0LL, pixels_)));
    left.saveDepth = std::max(1, limits_.saveDepth - static_cast<int>(saved_.size()));
    return left;
}

void Canvas::embed(const Metafile& inner, const Matrix& toPicture, const Box* shown) {
    const Drawing& in = inner.drawing;
    if (!drawable() || inPath_ || !toPicture.finite() || toPicture.determinant() == 0 ||
        in.items.empty()) {
        return;
    }
    // What shows of the inner picture: its box, cut to the part asked for.
    const float w = static_cast<float>(inner.width), h = static_cast<float>(inner.height);
    Box part{0, 0, w, h};
    if (shown) {
        part.left = std::max(part.left, std::min(shown->left, shown->right));
        part.top = std::max(part.top, std::min(shown->top, shown->bottom));
        part.right = std::min(part.right, std::max(shown->left, shown->right));
        part.bottom = std::min(part.bottom, std::max(shown->top, shown->bottom));
        if (!(part.right > part.left && part.bottom > part.top)) {
            return;
        }
    }
    // Everything it adds, against what is left; reading it kept within that
    // already, so this cuts only where the outer picture had filled up since.
    const MetafileLimits left = remaining();
    long long pixels = 0;
    for (const RgbaImage& image : in.images) {
        pixels += static_cast<long long>(image.width) * image.height;
    }
    std::size_t text = 0;
    for (const Text& t : in.texts) {
        text += t.text.size() + t.advances.size() * sizeof(float) +
                t.glyphs.size() * sizeof(std::uint32_t);
    }
    if (in.items.size() >= left.items || in.clips.size() + 1 >= left.items ||
        in.points.size() + 4 > left.points || text > left.textBytes ||
        pixels > static_cast<long long>(left.bitmapPixels)) {
        cut();
        return;
    }
    pixels_ += pixels;
    textBytes_ += text;

    const double scale = std::sqrt(std::abs(toPicture.determinant()));
    const double along = toPicture.xScale();
    const double across = toPicture.yScale();
    const double turn = std::atan2(toPicture.m12, toPicture.m11) * 180 / std::numbers::pi;

    // What shows of the inner picture, under the clip in force: the root of
    // its clips.
    const std::vector<Verb> boxVerbs = {Verb::Move, Verb::Line, Verb::Line, Verb::Line,
                                        Verb::Close};
    const std::vector<Point> boxPoints = {mapPoint(toPicture, {part.left, part.top}),
                                          mapPoint(toPicture, {part.right, part.top}),
                                          mapPoint(toPicture, {part.right, part.bottom}),
                                          mapPoint(toPicture, {part.left, part.bottom})};
    const std::int32_t outerClip = dc_.clip;
    pushClip(ClipOp::Intersect, boxVerbs, boxPoints, FillRule::Winding);
    const std::int32_t root = dc_.clip;
    dc_.clip = outerClip;
    if (full_) {
        return;
    }

    const auto firstVerb = static_cast<std::uint32_t>(out_.verbs.size());
    const auto firstPoint = static_cast<std::uint32_t>(out_.points.size());
    const auto moveSpan = [&](PathSpan s) {
        s.firstVerb += firstVerb;
        s.firstPoint += firstPoint;
        return s;
    };
    out_.verbs.insert(out_.verbs.end(), in.verbs.begin(), in.verbs.end());
    for (const Point& p : in.points) {
        out_.points.push_back(mapPoint(toPicture, p));
    }

    const auto firstImage = static_cast<std::int32_t>(out_.images.size());
    out_.images.insert(out_.images.end(), in.images.begin(), in.images.end());
    const auto firstShading = static_cast<std::int32_t>(out_.shadings.size());
    for (Shading s : in.shadings) {
        setShadingMatrix(s, shadingMatrix(s).then(toPicture));
        if (s.image >= 0) {
            s.image += firstImage;
        }
        out_.shadings.push_back(std::move(s));
    }
    const auto firstStyle = static_cast<std::uint32_t>(out_.styles.size());
    for (Style s : in.styles) {
        s.pen.width = static_cast<float>(std::min(s.pen.width * scale, 1e7));
        if (s.brush.pattern >= 0) {
            s.brush.pattern += firstImage;
        }
        if (s.brush.shading >= 0) {
            s.brush.shading += firstShading;
        }
        out_.styles.push_back(s);
    }
    const auto firstFont = static_cast<std::uint32_t>(out_.fonts.size());
    for (Font f : in.fonts) {
        f.height = static_cast<float>(std::min(f.height * across, 1e7));
        f.width = static_cast<float>(std::min(f.width * along, 1e7));
        out_.fonts.push_back(std::move(f));
    }
    const auto firstClip = static_cast<std::int32_t>(out_.clips.size());
    for (ClipStep c : in.clips) {
        c.path = moveSpan(c.path);
        if (c.op == ClipOp::Replace) {
            // The whole inner picture, cut by the path: under the root.
            c.op = ClipOp::Intersect;
            c.parent = root;
        } else {
            c.parent = c.parent < 0 ? root : c.parent + firstClip;
        }
        if (c.with >= 0) {
            c.with += firstClip;
        }
        const DPoint offset = toPicture.mapVector(c.offset.x, c.offset.y);
        c.offset = {static_cast<float>(offset.x), static_cast<float>(offset.y)};
        out_.clips.push_back(c);
    }
    const auto firstShape = static_cast<std::uint32_t>(out_.shapes.size());
    for (Shape s : in.shapes) {
        s.path = moveSpan(s.path);
        s.style += firstStyle;
        // The box whose right and bottom edges are left out goes along; a
        // turned box has no right or bottom edge to leave out.
        if (s.rightBottomExcluded) {
            s.rightBottomExcluded = toPicture.axisAligned();
            s.frame = mapBox(toPicture, s.frame);
        }
        out_.shapes.push_back(s);
    }
    const auto firstText = static_cast<std::uint32_t>(out_.texts.size());
    for (Text t : in.texts) {
        t.origin = mapPoint(toPicture, t.origin);
        for (float& a : t.advances) {
            a = static_cast<float>(a * along);
        }
        t.angle = static_cast<float>(std::fmod(t.angle + turn, 360.0));
        t.font += firstFont;
        out_.texts.push_back(std::move(t));
    }
    const auto firstBitmap = static_cast<std::uint32_t>(out_.bitmaps.size());
    for (Bitmap b : in.bitmaps) {
        const Point origin = mapPoint(toPicture, b.origin);
        const DPoint x = toPicture.mapVector(b.xAxis.x, b.xAxis.y);
        const DPoint y = toPicture.mapVector(b.yAxis.x, b.yAxis.y);
        b.origin = origin;
        b.xAxis = {static_cast<float>(x.x), static_cast<float>(x.y)};
        b.yAxis = {static_cast<float>(y.x), static_cast<float>(y.y)};
        b.image += static_cast<std::uint32_t>(firstImage);
        out_.bitmaps.push_back(b);
    }
    for (const Item& item : in.items) {
        std::uint32_t index = item.index;
        switch (item.kind) {
        case ItemKind::Shape:
            index += firstShape;
            break;
        case ItemKind::Text:
            index += firstText;
            break;
        case ItemKind::Bitmap:
            index += firstBitmap;
            break;
        }
        pushItem(item.kind, index, item.clip < 0 ? root : item.clip + firstClip,
                 mapBox(toPicture, item.bounds));
    }
}

} // namespace harpoly::metafile
