// The gradient fill record of EMF: rectangles become linear shadings in
// picture pixels, triangles bitmaps of their blended corners; damaged counts
// draw nothing.

#include "core/imaging/metafile_reader.h"
#include "imaging/metafile_builder.h"

#include <gtest/gtest.h>

namespace harpoly {
namespace {

using namespace metafile_testing;
namespace mf = metafile;

TEST(GradientFill, RectanglesShadeFromEdgeToEdge) {
    struct Case {
        const char* name;
        std::uint32_t mode;
        mf::Point start; // where the shading's offsets 0 and 1 lie
        mf::Point end;
    };
    const Case cases[] = {
        {"horizontal", 0, {10, 20}, {60, 20}},
        {"vertical", 1, {0, 20}, {0, 70}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Metafile m =
            readMetafile(EmfBuilder(100, 100)
                             .gradientFill(c.mode, {{10, 20, 0xFF0000}, {60, 70, 0x0000FF}}, {0, 1})
                             .finish());
        ASSERT_EQ(m.drawing.shapes.size(), 1u);
        const mf::Brush& brush = m.drawing.styles.at(m.drawing.shapes[0].style).brush;
        ASSERT_EQ(brush.style, mf::BrushStyle::Shaded);
        const mf::Shading& s = m.drawing.shadings.at(static_cast<std::size_t>(brush.shading));
        EXPECT_EQ(s.kind, mf::ShadingKind::Linear);
        const float* t = s.toPicture;
        // Along the shading's x the offsets run; the other coordinate is free.
        if (c.mode == 0) {
            EXPECT_NEAR(t[4], c.start.x, 0.01);
            EXPECT_NEAR(t[0] + t[4], c.end.x, 0.01);
        } else {
            EXPECT_NEAR(t[5], c.start.y, 0.01);
            EXPECT_NEAR(t[1] + t[5], c.end.y, 0.01);
        }
        ASSERT_EQ(s.stops.size(), 2u);
        EXPECT_EQ(s.stops[0].colour, 0xFFFF0000u);
        EXPECT_EQ(s.stops[1].colour, 0xFF0000FFu);
    }
}

TEST(GradientFill, TriangleIsABitmapOfItsBlendedCorners) {
    const Metafile m = readMetafile(
        EmfBuilder(100, 100)
            .gradientFill(2, {{0, 0, 0xFF0000}, {40, 0, 0x00FF00}, {0, 40, 0x0000FF}}, {0, 1, 2})
            .finish());
    ASSERT_EQ(m.drawing.bitmaps.size(), 1u);
    const RgbaImage& image = m.drawing.images.at(m.drawing.bitmaps[0].image);
    ASSERT_EQ(image.width, 40);
    ASSERT_EQ(image.height, 40);
    EXPECT_GT(image.at(0, 0) >> 16 & 0xFF, 0xF0u); // red corner
    EXPECT_EQ(image.at(39, 39), 0u);               // outside the triangle: clear
    EXPECT_EQ(image.at(38, 0) >> 24, 0xFFu);
    EXPECT_GT(image.at(38, 0) >> 8 & 0xFF, 0xF0u); // green corner
    EXPECT_GT(image.at(0, 38) & 0xFF, 0xF0u);      // blue corner
}

TEST(GradientFill, DamagedCountsDrawNothing) {
    struct Case {
        const char* name;
        std::uint32_t mode;
        std::vector<std::uint32_t> meshes;
        std::uint32_t claimedMeshes; // 0: as many as given
    };
    const Case cases[] = {
        {"a vertex number past the vertices", 0, {0, 7}, 0},
        {"more meshes than the record holds", 2, {0, 1, 1}, 100000},
        {"an unknown mode", 5, {0, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = EmfBuilder(100, 100)
                         .gradientFill(c.mode, {{0, 0, 0xFF0000}, {50, 50, 0x0000FF}}, c.meshes)
                         .finish();
        if (c.claimedMeshes) {
            // The mesh count sits 28 bytes into the record, after the header.
            const std::size_t at = 108 + 28;
            for (int i = 0; i < 4; ++i) {
                file[at + i] = static_cast<std::uint8_t>(c.claimedMeshes >> (8 * i));
            }
        }
        const Metafile m = readMetafile(file);
        EXPECT_TRUE(m.drawing.items.empty());
    }
}

} // namespace
} // namespace harpoly
