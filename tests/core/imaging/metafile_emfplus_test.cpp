// EMF+ records, as GDI+ programs write them into EMF comments: a file with
// EMF+ records only is drawn from them, a dual file from its EMF records;
// transforms, saved states and clipping; damaged and oversized objects.

#include "core/imaging/metafile_reader.h"
#include "imaging/metafile_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace harpoly {
namespace {

using namespace metafile_testing;
namespace mf = metafile;

constexpr std::uint16_t kFillRects = 0x400A;
constexpr std::uint16_t kFillPath = 0x4014;
constexpr std::uint16_t kDrawLines = 0x400D;
constexpr std::uint16_t kDrawString = 0x401C;
constexpr std::uint16_t kFillEllipse = 0x400E;
constexpr std::uint16_t kSave = 0x4025;
constexpr std::uint16_t kRestore = 0x4026;
constexpr std::uint16_t kTranslate = 0x402D;
constexpr std::uint16_t kScale = 0x402E;
constexpr std::uint16_t kSetWorld = 0x402A;
constexpr std::uint16_t kMultiply = 0x402C;
constexpr std::uint16_t kSetPage = 0x4030;
constexpr std::uint16_t kSetClipRect = 0x4032;
constexpr std::uint16_t kResetClip = 0x4031;
constexpr std::uint16_t kObject = 0x4008;
constexpr std::uint16_t kGetDc = 0x4004;
constexpr std::uint16_t kColour = 0x8000;

Bytes u32s(std::initializer_list<std::uint32_t> values) {
    return words(values);
}

Bytes join(Bytes a, const Bytes& b) {
    return joined(std::move(a), b);
}

// FillRects of one rectangle in an ARGB colour.
Bytes fillRect(std::uint32_t argb, float x, float y, float w, float h) {
    return join(u32s({argb, 1}), floats({x, y, w, h}));
}

mf::Box pathBox(const Metafile& m, const mf::PathSpan& span) {
    mf::Box b{1e9f, 1e9f, -1e9f, -1e9f};
    for (std::uint32_t i = 0; i < span.pointCount; ++i) {
        const mf::Point& p = m.drawing.points.at(span.firstPoint + i);
        b.left = std::min(b.left, p.x);
        b.top = std::min(b.top, p.y);
        b.right = std::max(b.right, p.x);
        b.bottom = std::max(b.bottom, p.y);
    }
    return b;
}

void expectBox(const mf::Box& b, float l, float t, float r, float bottom) {
    EXPECT_NEAR(b.left, l, 0.05);
    EXPECT_NEAR(b.top, t, 0.05);
    EXPECT_NEAR(b.right, r, 0.05);
    EXPECT_NEAR(b.bottom, bottom, 0.05);
}

Bytes file(const EmfPlusRecords& plus, bool withEmfRectangle = true) {
    EmfBuilder e(100, 100);
    e.comment(plus.comment());
    if (withEmfRectangle) {
        e.rectangle(60, 60, 90, 90);
    }
    return e.finish();
}

TEST(EmfPlus, AFileOfEmfPlusRecordsOnlyIsDrawnFromThem) {
    EmfPlusRecords plus;
    plus.header(false)
        .solidBrush(0, 0xFF00FF00u)
        .pen(1, 3, 0xFF0000FFu)
        .path(2, {{10, 10}, {40, 10}, {40, 30}}, true)
        .font(3, 12, u"Arial")
        .record(kFillPath, 2, u32s({0}))
        .record(kDrawLines, 1, join(u32s({2}), floats({5, 50, 45, 50})))
        .record(
            kDrawString, kColour | 3,
            join(join(u32s({0xFF000000u, 99, 2}), floats({10, 60, 0, 0})), Bytes{'H', 0, 'i', 0}));
    const Metafile m = readMetafile(file(plus));
    ASSERT_EQ(m.drawing.shapes.size(), 2u); // not the EMF rectangle
    const mf::Shape& fill = m.drawing.shapes[0];
    EXPECT_TRUE(fill.fill);
    EXPECT_FALSE(fill.stroke);
    EXPECT_EQ(m.drawing.styles.at(fill.style).brush.colour, 0xFF00FF00u);
    expectBox(pathBox(m, fill.path), 10, 10, 40, 30);
    const mf::Shape& line = m.drawing.shapes[1];
    EXPECT_TRUE(line.stroke);
    EXPECT_FALSE(line.fill);
    EXPECT_EQ(m.drawing.styles.at(line.style).pen.colour, 0xFF0000FFu);
    EXPECT_NEAR(m.drawing.styles.at(line.style).pen.width, 3, 0.01);
    expectBox(pathBox(m, line.path), 5, 50, 45, 50);
    ASSERT_EQ(m.drawing.texts.size(), 1u);
    EXPECT_EQ(m.drawing.texts[0].text, "Hi");
    EXPECT_EQ(m.drawing.fonts.at(m.drawing.texts[0].font).family, "Arial");
    EXPECT_NEAR(m.drawing.fonts.at(m.drawing.texts[0].font).height, 12, 0.01);
    EXPECT_NEAR(m.drawing.texts[0].origin.y, 60, 0.01);
    EXPECT_FALSE(m.cut);
}

TEST(EmfPlus, WhichRecordsDraw) {
    struct Case {
        const char* name;
        EmfPlusRecords plus;
        bool emfRectangle; // the file also holds an EMF rectangle
        std::size_t shapes;
        bool plusDrawn; // the first shape is the EMF+ one
    };
    const Bytes red = fillRect(0xFFFF0000u, 0, 0, 5, 5);
    const Case cases[] = {
        {"a dual file draws its EMF records",
         EmfPlusRecords().header(true).record(kFillRects, kColour, red), true, 1, false},
        {"a file called dual without EMF drawing is drawn from EMF+",
         EmfPlusRecords().header(true).record(kFillRects, kColour, red), false, 1, true},
        {"a header without its fields is none",
         EmfPlusRecords().record(0x4001, 0, {}).record(kFillRects, kColour, red), true, 1, false},
        {"EMF+ records before a header are none", EmfPlusRecords().record(kFillRects, kColour, red),
         true, 1, false},
        {"EMF records after GetDC are drawn",
         EmfPlusRecords().header(false).record(kFillRects, kColour, red).record(kGetDc, 0, {}),
         true, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Metafile m = readMetafile(file(c.plus, c.emfRectangle));
        ASSERT_EQ(m.drawing.shapes.size(), c.shapes);
        // The EMF rectangle lies at 60..90, the EMF+ one at 0..5.
        EXPECT_EQ(pathBox(m, m.drawing.shapes.front().path).left < 30, c.plusDrawn);
    }
}

TEST(EmfPlus, TransformsComposeAcrossSaveAndRestore) {
    struct Case {
        const char* name;
        EmfPlusRecords plus;
        mf::Box expected; // of a 10 x 10 rectangle at (0, 0)
    };
    const auto rect = [](EmfPlusRecords& p) {
        return p.record(kFillRects, kColour, fillRect(0xFF000000u, 0, 0, 10, 10));
    };
    EmfPlusRecords saved;
    saved.header(false)
        .record(kTranslate, 0, floats({20, 30}))
        .record(kSave, 0, u32s({7}))
        .record(kScale, 0, floats({3, 3}))
        .record(kRestore, 0, u32s({7}));
    EmfPlusRecords prepended;
    prepended.header(false)
        .record(kTranslate, 0, floats({20, 0}))
        .record(kScale, 0, floats({2, 2})); // acts first: the move is not scaled
    EmfPlusRecords appended;
    appended.header(false)
        .record(kTranslate, 0, floats({20, 0}))
        .record(kScale, 0x2000, floats({2, 2})); // acts last: the move is scaled
    EmfPlusRecords multiplied;
    multiplied.header(false)
        .record(kSetWorld, 0, floats({1, 0, 0, 1, 5, 5}))
        .record(kMultiply, 0x2000, floats({2, 0, 0, 2, 0, 0}));
    EmfPlusRecords millimetres; // 96 dpi: a millimetre is 96 / 25.4 px
    millimetres.header(false).record(kSetPage, 6, floats({1}));
    Case cases[] = {
        {"restore brings the saved transform back", rect(saved), {20, 30, 30, 40}},
        {"prepended scale", rect(prepended), {20, 0, 40, 20}},
        {"appended scale", rect(appended), {40, 0, 60, 20}},
        {"set and multiplied", rect(multiplied), {10, 10, 30, 30}},
        {"page in millimetres", rect(millimetres), {0, 0, 37.795f, 37.795f}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Metafile m = readMetafile(file(c.plus, false));
        ASSERT_EQ(m.drawing.shapes.size(), 1u);
        expectBox(pathBox(m, m.drawing.shapes[0].path), c.expected.left, c.expected.top,
                  c.expected.right, c.expected.bottom);
    }
}

TEST(EmfPlus, ClipsAndResetsClip) {
    EmfPlusRecords plus;
    plus.header(false)
        .record(kSetClipRect, 1 << 8, floats({0, 0, 50, 50}))
        .record(kFillEllipse, kColour, join(u32s({0xFF000000u}), floats({0, 0, 80, 80})))
        .record(kResetClip, 0, {})
        .record(kFillEllipse, kColour, join(u32s({0xFF000000u}), floats({0, 0, 80, 80})));
    const Metafile m = readMetafile(file(plus, false));
    ASSERT_EQ(m.drawing.items.size(), 2u);
    ASSERT_GE(m.drawing.items[0].clip, 0);
    expectBox(pathBox(m, m.drawing.clips.at(m.drawing.items[0].clip).path), 0, 0, 50, 50);
    EXPECT_EQ(m.drawing.items[1].clip, -1);
}

// The shading of the brush that fills the picture's one shape; nullptr
// (and a failure) when there is none.
const mf::Shading* onlyShapeShading(const Metafile& m) {
    if (m.drawing.shapes.size() != 1) {
        ADD_FAILURE() << m.drawing.shapes.size() << " shapes";
        return nullptr;
    }
    const mf::Brush& brush = m.drawing.styles.at(m.drawing.shapes[0].style).brush;
    if (brush.style != mf::BrushStyle::Shaded) {
        ADD_FAILURE() << "a brush without shading";
        return nullptr;
    }
    return &m.drawing.shadings.at(static_cast<std::size_t>(brush.shading));
}

// Gradient and texture brushes become shadings in picture pixels: where their
// own coordinates land, and their colours.
TEST(EmfPlus, GradientAndTextureBrushesShade) {
    struct Case {
        const char* name;
        EmfPlusRecords plus;
        mf::ShadingKind kind;
        mf::Spread spread;
        // Where the shading's (0, 0), (1, 0) and (0, 1) land.
        std::array<mf::Point, 3> mapped;
        std::vector<mf::GradientStop> stops;
        mf::Point focus;
    };
    const std::uint32_t red = 0xFFFF0000u, blue = 0xFF0000FFu, white = 0xFFFFFFFFu;
    const auto fill = [](EmfPlusRecords p) {
        return p.record(kFillRects, 0, join(u32s({1, 1}), floats({0, 0, 100, 100})));
    };
    // Blend colours: red at 0, white at 0.25, blue at 1, given out of order.
    const Bytes preset = join(u32s({3}), join(floats({1, 0, 0.25f}), u32s({blue, red, white})));
    // Blend factors: halfway at 0.5 the colour is still 80% the first one.
    const Bytes factors = join(u32s({3}), floats({0, 0.5f, 1, 0, 0.2f, 1}));
    const Bytes turned = floats({0, 1, -1, 0, 0, 0}); // a quarter turn
    std::vector<Case> cases = {
        {"linear: across its rectangle, repeated beyond it",
         fill(EmfPlusRecords().header(false).linearGradient(1, {10, 20, 40, 10}, red, blue)),
         mf::ShadingKind::Linear,
         mf::Spread::Repeat,
         {{{10, 20}, {50, 20}, {10, 30}}},
         {{0, red}, {1, blue}},
         {}},
        {"linear under a world scale, clamped",
         fill(EmfPlusRecords()
                  .header(false)
                  .record(kScale, 0, floats({2, 2}))
                  .linearGradient(1, {10, 20, 40, 10}, red, blue, 0, {}, 4)),
         mf::ShadingKind::Linear,
         mf::Spread::Pad,
         {{{20, 40}, {100, 40}, {20, 60}}},
         {{0, red}, {1, blue}},
         {}},
        {"linear turned by its own transform, flipped tiles, blend colours in order",
         fill(EmfPlusRecords().header(false).linearGradient(1, {0, 0, 10, 10}, red, blue, 0x06,
                                                            join(turned, preset), 1)),
         mf::ShadingKind::Linear,
         mf::Spread::Reflect,
         {{{0, 0}, {0, 10}, {-10, 0}}},
         {{0, red}, {0.25f, white}, {1, blue}},
         {}},
        {"linear with blend factors",
         fill(EmfPlusRecords().header(false).linearGradient(1, {0, 0, 10, 10}, 0xFF000000u,
                                                            0xFF0000FAu, 0x08, factors)),
         mf::ShadingKind::Linear,
         mf::Spread::Repeat,
         {{{0, 0}, {10, 0}, {0, 10}}},
         {{0, 0xFF000000u}, {0.5f, 0xFF000032u}, {1, 0xFF0000FAu}},
         {}},
        {"texture: one image pixel a world unit",
         fill(EmfPlusRecords()
                  .header(false)
                  .record(kTranslate, 0, floats({5, 7}))
                  .textureBrush(1, 2, {red, blue, white, red})),
         mf::ShadingKind::Texture,
         mf::Spread::Repeat,
         {{{5, 7}, {6, 7}, {5, 8}}},
         {},
         {}},
        {"texture clamped: the image once",
         fill(EmfPlusRecords().header(false).textureBrush(1, 2, {red, blue, white, red}, 4)),
         mf::ShadingKind::Texture,
         mf::Spread::Pad,
         {{{0, 0}, {1, 0}, {0, 1}}},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Metafile m = readMetafile(file(c.plus, false));
        const mf::Shading* shading = onlyShapeShading(m);
        ASSERT_NE(shading, nullptr);
        const mf::Shading& sh = *shading;
        EXPECT_EQ(sh.kind, c.kind);
        EXPECT_EQ(sh.spread, c.spread);
        const float* t = sh.toPicture;
        const auto map = [t](float x, float y) {
            return mf::Point{t[0] * x + t[2] * y + t[4], t[1] * x + t[3] * y + t[5]};
        };
        const mf::Point got[3] = {map(0, 0), map(1, 0), map(0, 1)};
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(got[i].x, c.mapped[i].x, 0.01) << i;
            EXPECT_NEAR(got[i].y, c.mapped[i].y, 0.01) << i;
        }
        ASSERT_EQ(sh.stops.size(), c.stops.size());
        for (std::size_t i = 0; i < c.stops.size(); ++i) {
            EXPECT_NEAR(sh.stops[i].offset, c.stops[i].offset, 0.001) << i;
            EXPECT_EQ(sh.stops[i].colour, c.stops[i].colour) << i;
        }
        EXPECT_NEAR(sh.focus.x, c.focus.x, 0.001);
        EXPECT_NEAR(sh.focus.y, c.focus.y, 0.001);
        if (c.kind == mf::ShadingKind::Texture) {
            const RgbaImage& image = m.drawing.images.at(static_cast<std::size_t>(sh.image));
            EXPECT_EQ(image.width, 2);
            EXPECT_EQ(image.at(1, 0), blue);
        }
    }
}

// The colour a path gradient gives picture point (x, y): the pixel of its
// image there, 0 (nothing) outside the image.
std::uint32_t pathGradientColourAt(const Metafile& m, const mf::Shading& sh, double x, double y) {
    const float* t = sh.toPicture;
    const double det = double(t[0]) * t[3] - double(t[1]) * t[2];
    const double dx = x - t[4], dy = y - t[5];
    const double u = (t[3] * dx - t[2] * dy) / det, v = (t[0] * dy - t[1] * dx) / det;
    const RgbaImage& image = m.drawing.images.at(static_cast<std::size_t>(sh.image));
    if (u < 0 || v < 0 || u >= image.width || v >= image.height) {
        return 0;
    }
    return image.at(static_cast<int>(u), static_cast<int>(v));
}

bool coloursNear(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance) {
            return false;
        }
    }
    return true;
}

EmfPlusRecords fillWithBrushOne(EmfPlusRecords p) {
    return p.record(kFillRects, 0, join(u32s({1, 1}), floats({0, 0, 100, 100})));
}

// A path gradient fills the inside of its boundary with a fan of triangles
// from its centre: the centre colour there, each boundary point's colour at
// that point, mixed along the edges and towards the centre; nothing outside
// the boundary.
TEST(EmfPlus, PathGradientsShadeFromTheCentreToEachBoundaryPoint) {
    struct Probe {
        double x, y;
        std::uint32_t colour; // 0: nothing painted
    };
    struct Case {
        const char* name;
        EmfPlusRecords plus;
        std::vector<Probe> probes;
        int imageWidth = 0; // when it matters: the image's size in the picture
    };
    const std::uint32_t red = 0xFFFF0000u, green = 0xFF00FF00u, blue = 0xFF0000FFu,
                        white = 0xFFFFFFFFu, black = 0xFF000000u;
    const std::vector<std::pair<float, float>> square = {{10, 10}, {90, 10}, {90, 90}, {10, 90}};
    // A circle of radius 40 round (50, 50) in four Bezier quarters.
    const float k = 40 * 0.5523f;
    const std::vector<std::pair<float, float>> circle = {
        {90, 50},     {90, 50 + k}, {50 + k, 90}, {50, 90},     {50 - k, 90},
        {10, 50 + k}, {10, 50},     {10, 50 - k}, {50 - k, 10}, {50, 10},
        {50 + k, 10}, {90, 50 - k}, {90, 50}};
    std::vector<std::uint8_t> circleTypes(circle.size(), 3);
    circleTypes.front() = 0;
    circleTypes.back() = 0x83;
    // Preset colours from the boundary (position 0) to the centre (1).
    const Bytes presets = join(u32s({3}), join(floats({0, 0.5f, 1}), u32s({red, white, blue})));
    const Bytes focusHalf = join(u32s({2}), floats({0.5f, 0.5f}));
    const std::vector<Case> cases = {
        {"a square with a colour at each corner",
         fillWithBrushOne(EmfPlusRecords().header(false).pathGradientBrush(
             1, black, 50, 50, {red, green, blue, white}, plusPolygon(square))),
         {{10.5, 10.5, red},
          {89.5, 10.5, green},
          {89.5, 89.5, blue},
          {10.5, 89.5, white},
          {50, 50, black},
          {50, 10.5, 0xFF808000u},
          {89.5, 50, 0xFF008080u},
          {30, 50, 0xFF804040u},
          {5, 5, 0},
          {95, 50, 0}}},
        {"a triangle with one colour, its centre off the middle",
         fillWithBrushOne(EmfPlusRecords().header(false).pathGradientBrush(
             1, white, 50, 40, {blue}, plusPolygon({{10, 10}, {90, 10}, {50, 90}}))),
         {{50, 40, white},
          {50, 10.5, blue},
          {30, 25, 0xFF8080FFu},
          {50, 65, 0xFF8080FFu},
          {15, 80, 0},
          {85, 80, 0}}},
        {"a circle from a path of Beziers",
         fillWithBrushOne(EmfPlusRecords().header(false).pathGradientBrush(
             1, blue, 50, 50, {red}, plusPathBoundary(circle, circleTypes), 0x01)),
         {{50, 50, blue}, {50, 10.5, red}, {50, 30, 0xFF800080u}, {15, 15, 0}, {88, 88, 0}}},
        {"preset colours from the boundary to the centre",
         fillWithBrushOne(EmfPlusRecords().header(false).pathGradientBrush(
             1, black, 50, 50, {green}, plusPolygon(square), 0x04, presets)),
         {{50, 50, blue}, {50, 30, white}, {50, 10.5, red}}},
        {"focus scales keep the centre colour halfway out",
         fillWithBrushOne(EmfPlusRecords().header(false).pathGradientBrush(
             1, white, 50, 50, {blue}, plusPolygon(square), 0x40, focusHalf)),
         {{50, 50, white}, {50, 31, white}, {50, 20, 0xFF8080FFu}, {50, 10.5, blue}}},
        {"a focus scale across only",
         fillWithBrushOne(EmfPlusRecords().header(false).pathGradientBrush(
             1, white, 50, 50, {blue}, plusPolygon(square), 0x40,
             join(u32s({2}), floats({0.5f, 0})))),
         {{31, 50, white}, {20, 50, 0xFF8080FFu}, {50, 20, 0xFF4040FFu}}},
        {"a world scale: the image as large as the boundary in the picture",
         fillWithBrushOne(
             EmfPlusRecords()
                 .header(false)
                 .record(kScale, 0, floats({2, 2}))
                 .pathGradientBrush(1, white, 25, 25, {blue},
                                    plusPolygon({{5, 5}, {45, 5}, {45, 45}, {5, 45}}))),
         {{50, 50, white}, {50, 10.5, blue}, {5, 5, 0}},
         80},
        {"the brush's own transform: moved by (30, 0)",
         fillWithBrushOne(EmfPlusRecords().header(false).pathGradientBrush(
             1, white, 20, 50, {blue}, plusPolygon({{0, 10}, {40, 10}, {40, 90}, {0, 90}}), 0x02,
             floats({1, 0, 0, 1, 30, 0}))),
         {{50.5, 50, white}, {69.5, 50, blue}, {20, 50, 0}, {75, 50, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Metafile m = readMetafile(file(c.plus, false));
        const mf::Shading* shading = onlyShapeShading(m);
        ASSERT_NE(shading, nullptr);
        const mf::Shading& sh = *shading;
        ASSERT_EQ(sh.kind, mf::ShadingKind::Texture);
        EXPECT_EQ(sh.spread, mf::Spread::Pad);
        if (c.imageWidth > 0) {
            EXPECT_NEAR(m.drawing.images.at(static_cast<std::size_t>(sh.image)).width, c.imageWidth,
                        1);
        }
        for (const Probe& p : c.probes) {
            const std::uint32_t got = pathGradientColourAt(m, sh, p.x, p.y);
            EXPECT_TRUE(coloursNear(got, p.colour, 12))
                << "at (" << p.x << ", " << p.y << ") got " << std::hex << got << " wanted "
                << p.colour;
        }
    }
}

// Fills that take turns with two path gradient brushes make each brush's
// image once, not once a fill: the images count in the pixel budget.
TEST(EmfPlus, PathGradientImagesAreMadeOncePerBrushAndTransform) {
    EmfPlusRecords plus;
    plus.header(false)
        .pathGradient(1, 0xFFFFFFFFu, 25, 25, 0xFF0000FFu, {{0, 0}, {50, 0}, {50, 50}, {0, 50}})
        .pathGradient(2, 0xFF000000u, 75, 75, 0xFFFF0000u,
                      {{50, 50}, {100, 50}, {100, 100}, {50, 100}});
    for (int i = 0; i < 4; ++i) {
        plus.record(kFillRects, 0, join(u32s({1u + i % 2, 1}), floats({0, 0, 100, 100})));
    }
    const Metafile m = readMetafile(file(plus, false));
    EXPECT_EQ(m.drawing.shapes.size(), 4u);
    EXPECT_EQ(m.drawing.images.size(), 2u);
}

// Damaged path gradients: counts that overrun the record or a boundary
// without area fill nothing; what is valid of the rest is drawn.
TEST(EmfPlus, DamagedPathGradientsFillNothingOrWhatIsValid) {
    const std::uint32_t red = 0xFFFF0000u, blue = 0xFF0000FFu, white = 0xFFFFFFFFu;
    const std::vector<std::pair<float, float>> square = {{10, 10}, {90, 10}, {90, 90}, {10, 90}};
    // The brush's data by hand: version, type 3, flags, wrap, centre colour,
    // centre, the colours' count and colours, then `rest`.
    const auto brush = [](std::uint32_t flags, std::uint32_t count,
                          const std::vector<std::uint32_t>& colours, const Bytes& rest) {
        Bytes data = join(u32s({0xDBC01002u, 3, flags, 0, 0xFFFFFFFFu}), floats({50, 50}));
        data = join(std::move(data), u32s({count}));
        for (const std::uint32_t c : colours) {
            data = join(std::move(data), u32s({c}));
        }
        return fillWithBrushOne(EmfPlusRecords().header(false).record(kObject, 1 << 8 | 1,
                                                                      join(std::move(data), rest)));
    };
    struct Case {
        const char* name;
        EmfPlusRecords plus;
        std::uint32_t cornerColour; // at (11, 11); 0: nothing painted anywhere
    };
    const std::vector<Case> cases = {
        {"more colours than points: the first ones",
         brush(0, 6, {red, blue, blue, blue, white, white}, plusPolygon(square)), red},
        {"fewer colours than points: the last goes on",
         brush(0, 2, {blue, red}, plusPolygon({{90, 10}, {10, 10}, {10, 90}, {90, 90}})), red},
        {"no points", brush(0, 1, {red}, u32s({0})), 0},
        {"points on one line", brush(0, 1, {red}, plusPolygon({{10, 10}, {50, 50}, {90, 90}})), 0},
        {"a point count beyond the record", brush(0, 1, {red}, u32s({0x7FFFFFFFu, 0, 0})), 0},
        {"a colour count beyond the record", brush(0, 0x40000000u, {red}, plusPolygon(square)), 0},
        {"a path size beyond the record", brush(0x01, 1, {red}, u32s({0x7FFFFFFFu, 0})), 0},
        {"a path claiming more points than it holds",
         brush(0x01, 1, {red},
               join(u32s({28}), join(u32s({0xDBC01002u, 1000000, 0}), floats({10, 10, 90, 10})))),
         0},
        {"blend colours beyond the record",
         brush(0x04, 1, {red}, join(plusPolygon(square), u32s({0x10000000u}))), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Metafile m = readMetafile(file(c.plus, false));
        if (c.cornerColour == 0) {
            for (const mf::Shape& shape : m.drawing.shapes) {
                const mf::Brush& b = m.drawing.styles.at(shape.style).brush;
                EXPECT_NE(b.style, mf::BrushStyle::Shaded);
                EXPECT_EQ(b.colour >> 24, 0u);
            }
            continue;
        }
        const mf::Shading* sh = onlyShapeShading(m);
        ASSERT_NE(sh, nullptr);
        EXPECT_TRUE(coloursNear(pathGradientColourAt(m, *sh, 11, 11), c.cornerColour, 12));
    }
}

// A driver string without the character-map flag holds glyph numbers of its
// font: they are kept for the painter, with no characters to stand for them.
TEST(EmfPlus, DriverStringOfGlyphNumbersKeepsThem) {
    struct Case {
        const char* name;
        std::uint32_t options;
        std::vector<float> advances;
    };
    const Case cases[] = {
        {"placed glyphs", 0, {7, 0}},
        {"realized advances: the font's own", 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmfPlusRecords plus;
        plus.header(false).font(3, 12, u"DejaVu Sans");
        Bytes data = u32s({0xFF000000u, c.options, 0, 2});
        put16(data, 36);
        put16(data, 72);
        plus.record(0x4036, kColour | 3, join(data, floats({10, 50, 17, 50})));
        const Metafile m = readMetafile(file(plus, false));
        ASSERT_EQ(m.drawing.texts.size(), 1u);
        const mf::Text& t = m.drawing.texts[0];
        EXPECT_EQ(t.glyphs, (std::vector<std::uint32_t>{36, 72}));
        EXPECT_TRUE(t.text.empty());
        ASSERT_EQ(t.advances.size(), c.advances.size());
        for (std::size_t i = 0; i < c.advances.size(); ++i) {
            EXPECT_NEAR(t.advances[i], c.advances[i], 0.01); // picture pixels of 100 x 100
        }
        EXPECT_NEAR(t.origin.x, 10, 0.01);
        EXPECT_EQ(t.vAlign, mf::VAlign::Baseline);
    }
}

// 100 x 100 pixels, a red rectangle from (10, 10) to (50, 50).
Bytes redSquareEmf() {
    return EmfBuilder(100, 100)
        .createBrush(1, 0, 0xFF0000)
        .select(1)
        .rectangle(10, 10, 50, 50)
        .finish();
}

// An EMF+ file that draws the metafile `image` (image object 4) by a
// DrawImage or DrawImagePoints `record` of this body.
Bytes drawnAt(const Bytes& image, std::uint16_t record, const Bytes& body) {
    EmfPlusRecords plus;
    plus.header(false).metafileImage(4, image).record(record, 4, body);
    return file(plus, false);
}

// An image object holding a metafile draws that metafile's shapes, mapped
// onto the place the record gives, inside a clip of that place; a metafile
// inside that one is not drawn, nor are bytes that are no metafile.
TEST(EmfPlus, MetafileImagesDrawTheirDrawingInPlace) {
    const Bytes inner = redSquareEmf();
    const Bytes source = join(u32s({0, 2}), floats({0, 0, 100, 100})); // attributes, unit, rect
    {
        SCOPED_TRACE("DrawImage into (20, 30, 50, 50)");
        const Metafile m =
            readMetafile(drawnAt(inner, 0x401A, join(source, floats({20, 30, 50, 50}))));
        ASSERT_EQ(m.drawing.shapes.size(), 1u);
        expectBox(pathBox(m, m.drawing.shapes[0].path), 25, 35, 45, 55);
        // The inner EMF's rectangle still leaves out its right and bottom
        // edges, of the box where it lands.
        EXPECT_TRUE(m.drawing.shapes[0].rightBottomExcluded);
        expectBox(m.drawing.shapes[0].frame, 25, 35, 45, 55);
        ASSERT_EQ(m.drawing.items.size(), 1u);
        const mf::ClipStep& clip = m.drawing.clips.at(m.drawing.items[0].clip);
        expectBox(pathBox(m, clip.path), 20, 30, 70, 80);
        EXPECT_EQ(m.drawing.styles.at(m.drawing.shapes[0].style).brush.colour, 0xFFFF0000u);
    }
    {
        SCOPED_TRACE("DrawImagePoints onto a mirrored place");
        const Metafile m = readMetafile(drawnAt(
            inner, 0x401B, join(source, join(u32s({3}), floats({100, 0, 0, 0, 100, 100})))));
        ASSERT_EQ(m.drawing.shapes.size(), 1u);
        expectBox(pathBox(m, m.drawing.shapes[0].path), 50, 10, 90, 50);
        EXPECT_TRUE(m.drawing.shapes[0].rightBottomExcluded);
        expectBox(m.drawing.shapes[0].frame, 50, 10, 90, 50);
    }
    {
        SCOPED_TRACE("a metafile image inside a metafile image");
        EmfPlusRecords nested;
        nested.header(false)
            .metafileImage(1, inner)
            .record(0x401A, 1, join(source, floats({0, 0, 100, 100})))
            .record(kFillRects, kColour, fillRect(0xFF00FF00u, 0, 0, 10, 10));
        const Metafile m = readMetafile(
            drawnAt(file(nested, false), 0x401A, join(source, floats({0, 0, 100, 100}))));
        ASSERT_EQ(m.drawing.shapes.size(), 1u); // the green square only
        EXPECT_EQ(m.drawing.styles.at(m.drawing.shapes[0].style).brush.colour, 0xFF00FF00u);
    }
    {
        SCOPED_TRACE("bytes that are no metafile");
        const Metafile m =
            readMetafile(drawnAt(Bytes(64, 0x55), 0x401A, join(source, floats({0, 0, 9, 9}))));
        EXPECT_TRUE(m.drawing.items.empty());
    }
}

// The source rectangle of a metafile image picks the part of it that lands
// on the place given: in the reference device's pixels of an EMF's frame (at
// 96 per inch here), in a placeable WMF's own units, or in lengths.
TEST(EmfPlus, MetafileImagesShowThePartTheirSourcePicks) {
    const Bytes emf = redSquareEmf();
    // A box from (100, 200) to (300, 400) at 1440 units an inch, a rectangle
    // from (150, 250) to (250, 350) in it.
    const Bytes wmf = WmfBuilder(100, 200, 300, 400, 1440)
                          .createBrush(0, 0xFF0000)
                          .select(0)
                          .rectangle(150, 250, 250, 350)
                          .finish();
    struct Case {
        const char* name;
        const Bytes* image;
        std::uint32_t unit;
        std::initializer_list<float> source; // x, y, width, height
        mf::Box shape;                       // where the rectangle lands
        mf::Box shown;                       // the clip: where the part lands
    };
    const Case cases[] = {
        {"the top left quarter", &emf, 2, {0, 0, 50, 50}, {20, 20, 100, 100}, {0, 0, 100, 100}},
        {"a part inside", &emf, 2, {25, 25, 50, 50}, {-30, -30, 50, 50}, {0, 0, 100, 100}},
        {"a part reaching out of the picture",
         &emf,
         2,
         {50, 50, 100, 100},
         {-40, -40, 0, 0},
         {0, 0, 50, 50}},
        {"in millimetres", &emf, 6, {0, 0, 13.229f, 13.229f}, {20, 20, 100, 100}, {0, 0, 100, 100}},
        {"a placeable WMF's units",
         &wmf,
         2,
         {200, 300, 100, 100},
         {-50, -50, 50, 50},
         {0, 0, 100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes source = join(u32s({0, c.unit}), floats(c.source));
        const Metafile m =
            readMetafile(drawnAt(*c.image, 0x401A, join(source, floats({0, 0, 100, 100}))));
        ASSERT_EQ(m.drawing.shapes.size(), 1u);
        expectBox(pathBox(m, m.drawing.shapes[0].path), c.shape.left, c.shape.top, c.shape.right,
                  c.shape.bottom);
        const mf::ClipStep& clip = m.drawing.clips.at(m.drawing.items.at(0).clip);
        expectBox(pathBox(m, clip.path), c.shown.left, c.shown.top, c.shown.right, c.shown.bottom);
    }
    {
        SCOPED_TRACE("an empty source shows nothing");
        const Bytes body = join(u32s({0, 2}), floats({10, 10, 0, 50, 0, 0, 100, 100}));
        EXPECT_TRUE(readMetafile(drawnAt(emf, 0x401A, body)).drawing.items.empty());
    }
}

// The seeds of the fuzz target: every record family, drawn whole.
TEST(EmfPlus, EveryRecordFamilyDraws) {
    std::vector<Metafile> drawn;
    for (const Bytes& records : sampleEmfPlusRecords()) {
        Bytes comment = EmfPlusRecords().header(false).comment();
        comment.insert(comment.end(), records.begin(), records.end());
        drawn.push_back(readMetafile(EmfBuilder(200, 150).comment(comment).finish()));
        EXPECT_FALSE(drawn.back().cut);
    }
    ASSERT_EQ(drawn.size(), 3u);
    // Shapes: fill and outline of a path, lines, rectangles, a polygon of
    // relative points, a pie, an arc, curves and Béziers; a string and a
    // driver string in Symbol.
    EXPECT_EQ(drawn[0].drawing.shapes.size(), 11u);
    ASSERT_EQ(drawn[0].drawing.texts.size(), 2u);
    EXPECT_EQ(drawn[0].drawing.texts[0].text, "\u03b1\u03b2");
    EXPECT_EQ(drawn[0].drawing.texts[1].text, "\u0394\u03c0");
    // An ellipse inside two clips, an image drawn twice, the clearing fill.
    EXPECT_EQ(drawn[1].drawing.shapes.size(), 2u);
    EXPECT_EQ(drawn[1].drawing.bitmaps.size(), 2u);
    EXPECT_EQ(drawn[1].drawing.images.size(), 1u);
    // A linear gradient, a path gradient and a texture filling shapes, a fill
    // of a region of regions, a metafile's rectangle, glyph numbers.
    EXPECT_EQ(drawn[2].drawing.shapes.size(), 5u);
    ASSERT_EQ(drawn[2].drawing.shadings.size(), 3u);
    EXPECT_EQ(drawn[2].drawing.shadings[0].kind, mf::ShadingKind::Linear);
    EXPECT_EQ(drawn[2].drawing.shadings[1].kind, mf::ShadingKind::Texture);
    EXPECT_EQ(drawn[2].drawing.shadings[2].kind, mf::ShadingKind::Texture);
    ASSERT_EQ(drawn[2].drawing.texts.size(), 1u);
    EXPECT_EQ(drawn[2].drawing.texts[0].glyphs.size(), 2u);
}

TEST(EmfPlus, DamagedAndOversizedInputStaysWithinTheBudgets) {
    MetafileLimits small;
    small.items = 3;
    EmfPlusRecords many;
    many.header(false);
    for (int i = 0; i < 10; ++i) {
        many.record(kFillRects, kColour, fillRect(0xFF000000u, 0, 0, 5, 5));
    }
    const Metafile cutShort = readMetafile(file(many, false), small);
    EXPECT_EQ(cutShort.drawing.items.size(), 3u);
    EXPECT_TRUE(cutShort.cut);

    // A path gradient of 4,000 boundary points in 100 x 100 pixels, filled
    // at ever new places: each image counts its pixels and its edges' work
    // (4,000 edges a row) in the pixel budget, so two fit in a million.
    MetafileLimits fewPixels;
    fewPixels.bitmapPixels = 1'000'000;
    std::vector<std::pair<float, float>> star;
    for (int i = 0; i < 4000; ++i) {
        const double angle = i * 2 * 3.14159265 / 4000, radius = i % 2 ? 20 : 50;
        star.emplace_back(float(50 + radius * std::cos(angle)),
                          float(50 + radius * std::sin(angle)));
    }
    EmfPlusRecords gradients;
    gradients.header(false).pathGradient(1, 0xFFFFFFFFu, 50, 50, 0xFF0000FFu, star);
    for (int i = 0; i < 100; ++i) {
        gradients.record(kTranslate, 0, floats({1, 0}))
            .record(kFillRects, 0, join(u32s({1, 1}), floats({0, 0, 100, 100})));
    }
    const Metafile budgeted = readMetafile(file(gradients, false), fewPixels);
    EXPECT_TRUE(budgeted.cut);
    EXPECT_EQ(budgeted.drawing.images.size(), 2u);

    // An image object claiming a billion pixels, a path claiming more points
    // than its record holds, a region whose path is cut off, a region nested
    // a hundred deep, a continued object claiming 4 GiB, an image drawn from
    // far outside itself, a record running past its comment: nothing drawn
    // from them.
    Bytes deep = regionRect(0, 0, 10, 10);
    for (int i = 0; i < 100; ++i) {
        deep = regionOf(1, deep, regionRect(0, 0, 10, 10));
    }
    EmfPlusRecords hostile;
    hostile.header(false)
        .region(5, deep)
        .record(0x4013, kColour | 5, u32s({0xFF000000u})) // FillRegion
        .record(kObject, 5 << 8 | 1, u32s({0xDBC01002u, 1, 40000, 40000, 160000, 0x0026200Au, 0}))
        .record(kObject, 3 << 8 | 2, u32s({0xDBC01002u, 0x7FFFFFFF, 0}))
        .record(kFillPath, kColour | 2, u32s({0xFF000000u}))
        .record(kObject, 4 << 8 | 4, u32s({0xDBC01002u, 1, 0x10000001u})) // a path cut off
        .record(0x4013, kColour | 4, u32s({0xFF000000u}))                 // FillRegion
        .record(kObject, 0x8000 | 3 << 8 | 3, u32s({0xFFFFFFFFu, 1, 2, 3}))
        // An image of one pixel drawn from a source rectangle of -3e9 pixels.
        .record(kObject, 5 << 8 | 6, u32s({0xDBC01002u, 1, 1, 1, 4, 0x0026200Au, 0, 0xFF000000u}))
        .record(0x401A, 6, join(u32s({0, 2}), floats({-3e9f, -3e9f, -3e9f, -3e9f, 0, 0, 10, 10})))
        .record(kFillPath, kColour | 3, u32s({0xFF000000u}));
    Bytes comment = hostile.comment();
    put16(comment, kFillRects);
    put16(comment, kColour);
    put32(comment, 0x1000); // far past the end
    put32(comment, 0x0FF0);
    const Metafile m = readMetafile(EmfBuilder(100, 100).comment(comment).finish());
    EXPECT_TRUE(m.drawing.items.empty());
    EXPECT_EQ(m.drawing.images.size(), 1u); // the one-pixel image only
}

} // namespace
} // namespace harpoly
