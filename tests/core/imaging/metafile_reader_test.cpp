// The metafile reader on files made byte by byte: the picture's own size by
// each format's rule, where records land in picture pixels, the objects and
// saved states in force, text in its character set, paths and clipping, and
// damaged or hostile files. What the drawing list looks like once painted is
// checked pixel by pixel in tests/ui/metafile_render_test.cpp.

#include "core/errors.h"
#include "core/imaging/metafile_geometry.h"
#include "core/imaging/metafile_objects.h"
#include "core/imaging/metafile_reader.h"
#include "imaging/metafile_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace harpoly {
namespace {

using namespace metafile_testing;
namespace mf = metafile;

constexpr std::uint32_t kSetMapMode = 17;
constexpr std::uint32_t kSetWindowExt = 9;
constexpr std::uint32_t kSetWindowOrg = 10;
constexpr std::uint32_t kSetViewportExt = 11;
constexpr std::uint32_t kSetViewportOrg = 12;
constexpr std::uint32_t kSaveDc = 33;
constexpr std::uint32_t kRestoreDc = 34;
constexpr std::uint32_t kDeleteObject = 40;
constexpr std::uint32_t kArc = 45;
constexpr std::uint32_t kSetArcDirection = 57;
constexpr std::uint32_t kIntersectClipRect = 30;
constexpr std::uint32_t kExtSelectClipRgn = 75;
constexpr std::uint32_t kSelectClipPath = 67;
constexpr std::uint32_t kStockWhiteBrush = 0x80000000u;

Metafile read(const Bytes& data, const MetafileLimits& limits = {}) {
    return readMetafile(data, limits);
}

mf::Box shapeBox(const Metafile& m, std::size_t n) {
    const mf::Shape& s = m.drawing.shapes.at(n);
    mf::Box b{1e9f, 1e9f, -1e9f, -1e9f};
    for (std::uint32_t i = 0; i < s.path.pointCount; ++i) {
        const mf::Point& p = m.drawing.points.at(s.path.firstPoint + i);
        b.left = std::min(b.left, p.x);
        b.top = std::min(b.top, p.y);
        b.right = std::max(b.right, p.x);
        b.bottom = std::max(b.bottom, p.y);
    }
    return b;
}

const mf::Style& shapeStyle(const Metafile& m, std::size_t n) {
    return m.drawing.styles.at(m.drawing.shapes.at(n).style);
}

void expectBox(const mf::Box& b, float l, float t, float r, float bottom) {
    EXPECT_NEAR(b.left, l, 0.01);
    EXPECT_NEAR(b.top, t, 0.01);
    EXPECT_NEAR(b.right, r, 0.01);
    EXPECT_NEAR(b.bottom, bottom, 0.01);
}

std::string invalidWhy(const Bytes& data) {
    try {
        read(data);
    } catch (const Error& e) {
        return e.kind();
    }
    return "no error";
}

// ---------------------------------------------------------------- size rules

struct SizeCase {
    const char* name;
    Bytes file;
    MetafileFormat format;
    int width;
    int height;
};

// A 1920 x 1080 screen of 508 x 285.75 mm: the millimetre field says 286,
// the micrometre field the exact figure.
EmfBuilder::Header screenHeader(bool micrometres, std::u16string description = {}) {
    EmfBuilder::Header h;
    h.frame[2] = 10000; // 100 mm
    h.frame[3] = 20000; // 200 mm
    h.device[0] = 1920;
    h.device[1] = 1080;
    h.millimetres[0] = 508;
    h.millimetres[1] = 286;
    if (micrometres) {
        h.micrometres[0] = 508000;
        h.micrometres[1] = 285750;
    }
    h.description = std::move(description);
    return h;
}

// An A4 page of a 600-dpi printer, the frame 200 x 100 mm.
EmfBuilder::Header printerHeader() {
    EmfBuilder::Header h;
    h.frame[2] = 20000;
    h.frame[3] = 10000;
    h.device[0] = 4960;
    h.device[1] = 7016;
    h.millimetres[0] = 210;
    h.millimetres[1] = 297;
    return h;
}

EmfBuilder::Header boundsOnlyHeader() {
    EmfBuilder::Header h;
    h.bounds[0] = 10;
    h.bounds[1] = 20;
    h.bounds[2] = 59;
    h.bounds[3] = 39;
    return h;
}

TEST(MetafileSize, EachFormatStatesItsOwnPixelSize) {
    const SizeCase cases[] = {
        {"EMF frame at 96 pixels per inch", EmfBuilder(100, 50).finish(), MetafileFormat::Emf, 100,
         50},
        // 200 mm and 100 mm at 96 / 25.4 px per mm, not at the printer's 600 dpi.
        {"EMF recorded against a 600-dpi printer", EmfBuilder(printerHeader()).finish(),
         MetafileFormat::Emf, 756, 378},
        {"EMF whose description follows an 88-byte header",
         EmfBuilder(screenHeader(false, u"Drawn by a program")).finish(), MetafileFormat::Emf, 378,
         756},
        {"EMF without a frame takes its bounds", EmfBuilder(boundsOnlyHeader()).finish(),
         MetafileFormat::Emf, 50, 20},
        {"placeable WMF box at 1440 units per inch", WmfBuilder(0, 0, 2880, 1440, 1440).finish(),
         MetafileFormat::PlaceableWmf, 192, 96},
        {"placeable WMF box given right to left", WmfBuilder(1440, 0, 0, 720, 1440).finish(),
         MetafileFormat::PlaceableWmf, 96, 48},
        {"plain WMF window extent, y up", WmfBuilder().windowExt(300, -200).finish(),
         MetafileFormat::Wmf, 300, 200},
        {"plain WMF without extent covers what it draws",
         WmfBuilder().rectangle(10, 10, 60, 40).finish(), MetafileFormat::Wmf, 50, 30},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Metafile m = read(c.file);
        EXPECT_EQ(m.format, c.format);
        EXPECT_EQ(m.width, c.width);
        EXPECT_EQ(m.height, c.height);
        EXPECT_FALSE(m.cut);
        // The header alone tells the same size, but for a plain WMF.
        const std::optional<PixelSize> head = metafileHeaderSize(c.file);
        if (c.format == MetafileFormat::Wmf) {
            EXPECT_FALSE(head.has_value());
        } else {
            ASSERT_TRUE(head.has_value());
            EXPECT_EQ(head->width, c.width);
            EXPECT_EQ(head->height, c.height);
        }
    }
}

TEST(MetafileSize, DataWithoutAUsableSizeIsAnInvalidGraphic) {
    Bytes cutHeader = EmfBuilder(10, 10).finish();
    cutHeader.resize(60);
    EmfBuilder::Header enormous;
    enormous.frame[2] = 40000 * 25; // 40,000 pixels wide
    enormous.frame[3] = 250;
    EmfBuilder::Header empty; // no frame, and bounds right of nothing
    empty.bounds[0] = 5;
    empty.bounds[2] = 4;
    Bytes noWmfHeader = WmfBuilder(0, 0, 100, 100, 96).finish();
    noWmfHeader[22] = 7;
    const std::pair<const char*, Bytes> cases[] = {
        {"no metafile", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"nothing", Bytes{}},
        {"EMF header cut short", cutHeader},
        {"EMF frame beyond any screen", EmfBuilder(enormous).finish()},
        {"EMF without frame or bounds", EmfBuilder(empty).finish()},
        {"placeable WMF at zero units per inch", WmfBuilder(0, 0, 100, 100, 0).finish()},
        {"placeable WMF with an empty box", WmfBuilder(0, 0, 0, 100, 96).finish()},
        {"placeable header before no WMF", noWmfHeader},
        {"plain WMF that neither sizes nor draws", WmfBuilder().finish()},
        {"plain WMF window extent of no height", WmfBuilder().windowExt(300, 0).finish()},
    };
    for (const auto& [name, data] : cases) {
        EXPECT_EQ(invalidWhy(data), kind::InvalidGraphic) << name;
        EXPECT_FALSE(metafileHeaderSize(data).has_value()) << name;
    }
}

// ---------------------------------------------------------------- mapping

struct MappingCase {
    const char* name;
    std::function<void(EmfBuilder&)> setUp;
    int rect[4];
    mf::Box expected;
};

// Each case's rectangle, drawn after its set-up, lands where it expects.
template <std::size_t N> void expectMappedRectangles(const MappingCase (&cases)[N]) {
    for (const MappingCase& c : cases) {
        SCOPED_TRACE(c.name);
        EmfBuilder e(100, 100);
        c.setUp(e);
        e.rectangle(c.rect[0], c.rect[1], c.rect[2], c.rect[3]);
        const Metafile m = read(e.finish());
        ASSERT_EQ(m.drawing.shapes.size(), 1u);
        expectBox(shapeBox(m, 0), c.expected.left, c.expected.top, c.expected.right,
                  c.expected.bottom);
    }
}

TEST(MetafileMapping, RecordsLandInPicturePixels) {
    const MappingCase cases[] = {
        {"logical units are device pixels", [](EmfBuilder&) {}, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {"anisotropic window onto viewport",
         [](EmfBuilder& e) {
             e.record(kSetMapMode, {8})
                 .record(kSetWindowOrg, {500, 500})
                 .record(kSetWindowExt, {1000, 2000})
                 .record(kSetViewportExt, {100, 100});
         },
         {500, 500, 1000, 1000},
         {0, 0, 50, 25}},
        {"isotropic keeps the aspect",
         [](EmfBuilder& e) {
             e.record(kSetMapMode, {7})
                 .record(kSetWindowExt, {100, 50})
                 .record(kSetViewportExt, {100, 100});
         },
         {0, 0, 100, 50},
         {0, 0, 100, 50}},
        // A tenth of a millimetre at 96 pixels to the inch, y up.
        {"metric mode flips the y axis",
         [](EmfBuilder& e) { e.record(kSetMapMode, {2}); },
         {0, 0, 254, -254},
         {0, 0, 96, 96}},
        {"viewport origin moves the picture",
         [](EmfBuilder& e) {
             e.record(kSetViewportOrg, {10, 10});
         },
         {0, 0, 10, 10},
         {10, 10, 20, 20}},
        {"world transform scales and moves",
         [](EmfBuilder& e) { e.setWorldTransform(2, 0, 0, 2, 5, 5); },
         {0, 0, 10, 10},
         {5, 5, 25, 25}},
    };
    expectMappedRectangles(cases);
}

// ModifyWorldTransform: MWT_IDENTITY 1, MWT_LEFTMULTIPLY 2 (acts first),
// MWT_RIGHTMULTIPLY 3 (acts last), MWT_SET 4; saved and restored with the
// rest of the device context.
TEST(MetafileMapping, WorldTransformsComposeAcrossSaveAndRestore) {
    constexpr std::uint32_t kModifyWorld = 36;
    const auto modify = [](EmfBuilder& e, float m11, float m22, float dx, float dy,
                           std::uint32_t mode) {
        Bytes body;
        for (const float v : {m11, 0.0f, 0.0f, m22, dx, dy}) {
            putFloat(body, v);
        }
        put32(body, mode);
        e.raw(kModifyWorld, body);
    };
    const MappingCase cases[] = {
        {"left multiply acts before the transform",
         [&](EmfBuilder& e) {
             e.setWorldTransform(2, 0, 0, 2, 0, 0);
             modify(e, 1, 1, 10, 0, 2);
         },
         {0, 0, 10, 10},
         {20, 0, 40, 20}},
        {"right multiply acts after it",
         [&](EmfBuilder& e) {
             e.setWorldTransform(2, 0, 0, 2, 0, 0);
             modify(e, 1, 1, 10, 0, 3);
         },
         {0, 0, 10, 10},
         {10, 0, 30, 20}},
        {"restore brings back the saved transform",
         [&](EmfBuilder& e) {
             e.setWorldTransform(2, 0, 0, 2, 0, 0).record(kSaveDc, {});
             modify(e, 1, 1, 30, 30, 2);
             modify(e, 3, 3, 0, 0, 3);
             e.record(kRestoreDc, {-1});
         },
         {0, 0, 10, 10},
         {0, 0, 20, 20}},
        {"restore by depth skips inner saves",
         [&](EmfBuilder& e) {
             e.record(kSaveDc, {}).setWorldTransform(2, 0, 0, 2, 0, 0).record(kSaveDc, {});
             modify(e, 1, 1, 0, 0, 1);
             e.record(kSaveDc, {}).record(kRestoreDc, {1});
         },
         {0, 0, 10, 10},
         {0, 0, 10, 10}},
        {"identity, then set",
         [&](EmfBuilder& e) {
             e.setWorldTransform(2, 0, 0, 2, 0, 0);
             modify(e, 1, 1, 0, 0, 1);
             modify(e, 1, 1, 5, 5, 4);
         },
         {0, 0, 10, 10},
         {5, 5, 15, 15}},
    };
    expectMappedRectangles(cases);
}

TEST(MetafileMapping, EmfFrameAwayFromTheOriginStartsThePicture) {
    // The frame covers device pixels 96..288 x 96..192.
    EmfBuilder::Header h;
    h.frame[0] = 2540;
    h.frame[1] = 2540;
    h.frame[2] = 7620;
    h.frame[3] = 5080;
    const Metafile m = read(EmfBuilder(h).rectangle(96, 96, 144, 120).finish());
    EXPECT_EQ(m.width, 192);
    EXPECT_EQ(m.height, 96);
    expectBox(shapeBox(m, 0), 0, 0, 48, 24);
}

// Device units fill the frame at the reference device's resolution in whole
// millimetres; the micrometre fields are not used.
TEST(MetafileMapping, DeviceUnitsFollowTheHeaderFieldsPresent) {
    struct Case {
        const char* name;
        EmfBuilder::Header header;
        float bottom; // of a rectangle drawn down to device row 540
    };
    // 540 rows at 1080 / 286 px per mm are 143.02 mm: 540.47 picture pixels
    // (at the micrometres' 1080 / 285.75 px per mm they would be 540.0).
    const Case cases[] = {
        {"micrometres beside the millimetres are not used", screenHeader(true), 540.47f},
        {"millimetres alone", screenHeader(false), 540.47f},
        {"a description where the micrometres would be", screenHeader(false, u"Drawn by a program"),
         540.47f},
        {"micrometres that are not the millimetres' size",
         [] {
             EmfBuilder::Header h = screenHeader(true);
             h.micrometres[0] = 6619213; // UTF-16 text read as numbers
             h.micrometres[1] = 6357108;
             return h;
         }(),
         540.47f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Metafile m = read(EmfBuilder(c.header).rectangle(0, 0, 10, 540).finish());
        ASSERT_EQ(m.drawing.shapes.size(), 1u);
        EXPECT_NEAR(shapeBox(m, 0).bottom, c.bottom * 756 / 755.9055f, 0.02);
    }
}

// A frame four metres from the origin (as a drawing program places a
// picture on a large page): the device's millimetres put the drawing where
// it belongs; its micrometres, a tenth of a millimetre different, would move
// it two pixels left and one up.
TEST(MetafileMapping, FrameFarFromTheOriginPlacesTheDrawingByTheMillimetres) {
    EmfBuilder::Header h;
    h.frame[0] = 423320;
    h.frame[1] = 412075;
    h.frame[2] = 426284;
    h.frame[3] = 415639;
    h.device[0] = 1366;
    h.device[1] = 768;
    h.millimetres[0] = 482;
    h.millimetres[1] = 271;
    h.micrometres[0] = 481894;
    h.micrometres[1] = 270933;
    const Metafile m = read(EmfBuilder(h).rectangle(11998, 11680, 12081, 11779).finish());
    ASSERT_EQ(m.width, 112);
    ASSERT_EQ(m.drawing.shapes.size(), 1u);
    const double pxPerMmX = 1366.0 / 482, pxPerMmY = 768.0 / 271;
    const double sx = 112 / (29.64 * pxPerMmX), sy = 135 / (35.64 * pxPerMmY);
    EXPECT_NEAR(shapeBox(m, 0).left, (11998 - 4233.20 * pxPerMmX) * sx, 0.05); // 1.41
    EXPECT_NEAR(shapeBox(m, 0).top, (11680 - 4120.75 * pxPerMmY) * sy, 0.05);  // 2.7
}

TEST(MetafileMapping, PlaceableWmfBoxFillsThePicture) {
    // 1440 units to the inch shown at 96 pixels: a 15th of the units.
    const Metafile m = read(WmfBuilder(1440, 1440, 2880, 2880, 1440)
                                .windowOrg(1440, 1440)
                                .windowExt(1440, 1440)
                                .rectangle(1440, 1440, 2160, 2880)
                                .finish());
    EXPECT_EQ(m.width, 96);
    ASSERT_EQ(m.drawing.shapes.size(), 1u);
    expectBox(shapeBox(m, 0), 0, 0, 48, 96);
}

// A placeable WMF of one inch at 1440 units (96 x 96 pixels) whose own
// records set window, viewport and mapping mode: device units are the box's
// units, and each record changes the mapping as on a device context.
TEST(MetafileMapping, WmfWindowAndViewportComposeInEveryMode) {
    constexpr std::uint16_t kWmfMapMode = 0x0103;
    constexpr std::uint16_t kWmfViewportOrg = 0x020D;
    constexpr std::uint16_t kWmfViewportExt = 0x020E;
    struct Case {
        const char* name;
        std::function<void(WmfBuilder&)> setUp;
        int rect[4];
        mf::Box expected;
    };
    const Case cases[] = {
        {"the window alone scales onto the box",
         [](WmfBuilder& w) { w.windowOrg(0, 0).windowExt(2880, 2880); },
         {0, 0, 1440, 1440},
         {0, 0, 48, 48}},
        {"a viewport equal to the window",
         [](WmfBuilder& w) {
             w.windowOrg(0, 0).windowExt(1440, 1440).record(kWmfViewportExt, {1440, 1440});
         },
         {0, 0, 720, 720},
         {0, 0, 48, 48}},
        {"a viewport half the window",
         [](WmfBuilder& w) {
             w.windowExt(1440, 1440).record(kWmfViewportExt, {720, 720});
         },
         {0, 0, 720, 720},
         {0, 0, 24, 24}},
        {"a viewport origin in device units",
         [](WmfBuilder& w) {
             w.windowExt(1440, 1440)
                 .record(kWmfViewportExt, {1440, 1440})
                 .record(kWmfViewportOrg, {0, 720});
         },
         {0, 0, 720, 720},
         {48, 0, 96, 48}},
        {"isotropic keeps the aspect",
         [](WmfBuilder& w) {
             w.record(kWmfMapMode, {7}).windowExt(1440, 720).record(kWmfViewportExt, {1440, 1440});
         },
         {0, 0, 1440, 720},
         {0, 0, 96, 48}},
        {"MM_TEXT ignores the extents",
         [](WmfBuilder& w) { w.record(kWmfMapMode, {1}).windowExt(100, 100); },
         {0, 0, 720, 720},
         {0, 0, 48, 48}},
        // Thousandths of an inch, y up, at the box's 1440 units per inch.
        {"MM_HIENGLISH at the box's resolution",
         [](WmfBuilder& w) { w.record(kWmfMapMode, {5}); },
         {0, 0, 500, -500},
         {0, 0, 48, 48}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WmfBuilder w(0, 0, 1440, 1440, 1440);
        c.setUp(w);
        w.rectangle(c.rect[0], c.rect[1], c.rect[2], c.rect[3]);
        const Metafile m = read(w.finish());
        EXPECT_EQ(m.width, 96);
        ASSERT_EQ(m.drawing.shapes.size(), 1u);
        expectBox(shapeBox(m, 0), c.expected.left, c.expected.top, c.expected.right,
                  c.expected.bottom);
    }
}

TEST(MetafileMapping, ArcsRunAnticlockwiseUnlessToldOtherwise) {
    for (const bool clockwise : {false, true}) {
        SCOPED_TRACE(clockwise ? "clockwise" : "anticlockwise");
        EmfBuilder e(100, 100);
        if (clockwise) {
            e.record(kSetArcDirection, {2});
        }
        // From the right-hand point to the top one.
        e.record(kArc, {0, 0, 100, 100, 100, 50, 50, 0});
        const Metafile m = read(e.finish());
        ASSERT_EQ(m.drawing.shapes.size(), 1u);
        const mf::Box b = shapeBox(m, 0);
        if (clockwise) {
            // Three quarters: down, round the left and up to the top.
            EXPECT_LT(b.left, 1);
            EXPECT_GT(b.bottom, 99);
        } else {
            // The quarter through the upper right.
            EXPECT_GT(b.left, 49);
            EXPECT_LT(b.bottom, 51);
        }
    }
}

// ---------------------------------------------------------------- objects and state

// Windows' compatible graphics mode (the default, and all a WMF knows) leaves
// the right and bottom edges out of rectangles, ellipses, chords and pies; an
// EMF text record written in the advanced mode says the device context is in
// it from then on, as saved and restored with it; GDI+ records never leave
// them out. The painter does the leaving out at the size it draws at.
TEST(MetafileShapes, CompatibleModeBoxesLoseTheirRightAndBottomEdges) {
    constexpr std::uint32_t kPolygon16 = 86;
    const auto emf = [](const std::function<void(EmfBuilder&)>& records) {
        EmfBuilder e(100, 100);
        records(e);
        return e.finish();
    };
    const auto advanced = [](EmfBuilder& e) {
        e.record(84, {0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    };
    struct Case {
        const char* name;
        Bytes file;
        bool excluded;
        mf::Box frame;
    };
    const Case cases[] = {
        {"EMF rectangle",
         emf([](EmfBuilder& e) { e.rectangle(20, 20, 80, 60); }),
         true,
         {20, 20, 80, 60}},
        {"box given from its bottom right corner",
         emf([](EmfBuilder& e) { e.rectangle(80, 60, 20, 20); }),
         true,
         {20, 20, 80, 60}},
        {"ellipse, in picture pixels",
         emf([](EmfBuilder& e) { e.setWorldTransform(2, 0, 0, 1, 0, 0).ellipse(10, 20, 40, 60); }),
         true,
         {20, 20, 80, 60}},
        {"a turned box cannot lose an edge",
         emf([](EmfBuilder& e) {
             e.setWorldTransform(0, 1, -1, 0, 100, 0).rectangle(20, 20, 80, 60);
         }),
         false,
         {}},
        {"polygons keep every edge",
         emf([&](EmfBuilder& e) {
             e.poly(kPolygon16, {{20, 20}, {80, 20}, {80, 60}});
         }),
         false,
         {}},
        {"after an advanced-mode text",
         emf([&](EmfBuilder& e) {
             advanced(e);
             e.rectangle(20, 20, 80, 60);
         }),
         false,
         {}},
        {"restore brings back the compatible mode",
         emf([&](EmfBuilder& e) {
             e.record(kSaveDc, {});
             advanced(e);
             e.record(kRestoreDc, {-1}).rectangle(20, 20, 80, 60);
         }),
         true,
         {20, 20, 80, 60}},
        {"EMF+ ellipse",
         emf([](EmfBuilder& e) {
             e.comment(
                 EmfPlusRecords()
                     .header(false)
                     .record(0x400E, 0x8000, joined(words({0xFFFF0000u}), floats({20, 20, 60, 40})))
                     .comment());
         }),
         false,
         {}},
        {"EMF rectangle after a dual file's EMF+ records",
         emf([](EmfBuilder& e) {
             e.comment(EmfPlusRecords().header(true).comment()).rectangle(20, 20, 80, 60);
         }),
         true,
         {20, 20, 80, 60}},
        {"WMF rectangle",
         WmfBuilder(0, 0, 100, 100, 96).windowExt(100, 100).rectangle(20, 20, 80, 60).finish(),
         true,
         {20, 20, 80, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Metafile m = read(c.file);
        ASSERT_EQ(m.drawing.shapes.size(), 1u);
        const mf::Shape& shape = m.drawing.shapes[0];
        EXPECT_EQ(shape.rightBottomExcluded, c.excluded);
        if (c.excluded) {
            expectBox(shape.frame, c.frame.left, c.frame.top, c.frame.right, c.frame.bottom);
        }
    }
}

// Where the pulled-in box lands on the device, however the picture is put
// there: its left and top device edges stay, its right and bottom ones come
// a device pixel in.
TEST(MetafileShapes, TheEdgeLeftOutIsADevicePixel) {
    struct Case {
        const char* name;
        mf::Matrix toDevice;
        double box[4];      // picture pixels
        double onDevice[4]; // the box's corners mapped, then put on the device
    };
    const Case cases[] = {
        {"own size", {}, {20, 20, 80, 60}, {20, 20, 79, 59}},
        {"1.3 times", {1.3, 0, 0, 1.3, 0, 0}, {20, 20, 80, 60}, {26, 26, 103, 77}},
        {"mirrored left to right", {-1, 0, 0, 1, 100, 0}, {20, 20, 80, 60}, {79, 20, 20, 59}},
        {"mirrored top to bottom", {1, 0, 0, -2, 0, 200}, {20, 20, 80, 60}, {20, 159, 79, 80}},
        {"a pixel wide collapses onto its left edge", {}, {20, 20, 21, 60}, {20, 20, 20, 59}},
        {"turned: left alone", {0, 1, -1, 0, 0, 0}, {20, 20, 80, 60}, {-20, 20, -60, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const mf::Matrix pull =
            mf::withoutRightBottomEdge(c.box[0], c.box[1], c.box[2], c.box[3], c.toDevice);
        const mf::DPoint a =
            c.toDevice.map(pull.map(c.box[0], c.box[1]).x, pull.map(c.box[0], c.box[1]).y);
        const mf::DPoint b =
            c.toDevice.map(pull.map(c.box[2], c.box[3]).x, pull.map(c.box[2], c.box[3]).y);
        EXPECT_NEAR(a.x, c.onDevice[0], 1e-9);
        EXPECT_NEAR(a.y, c.onDevice[1], 1e-9);
        EXPECT_NEAR(b.x, c.onDevice[2], 1e-9);
        EXPECT_NEAR(b.y, c.onDevice[3], 1e-9);
    }
}

TEST(MetafileState, ObjectsSavedStatesAndBadIndexes) {
    const Metafile m = read(EmfBuilder(100, 100)
                                .createBrush(1, 0, 0xFF0000)
                                .createPen(2, 1 /*PS_DASH*/, 0, 0x0000FF)
                                .select(1)
                                .select(2)
                                .rectangle(0, 0, 10, 10) // red, blue dashes
                                .record(kSaveDc, {})
                                .select(kStockWhiteBrush)
                                .rectangle(0, 0, 10, 10) // white
                                .record(kRestoreDc, {-1})
                                .rectangle(0, 0, 10, 10) // red again
                                .record(kDeleteObject, {1})
                                .createBrush(3, 0, 0x00FF00)
                                .select(1)          // deleted: no change
                                .select(99)         // never created
                                .select(0x7FFFFFF0) // far out of range
                                .rectangle(0, 0, 10, 10)
                                .select(3)
                                .rectangle(0, 0, 10, 10) // green
                                .finish());
    ASSERT_EQ(m.drawing.shapes.size(), 5u);
    const std::uint32_t brushes[] = {0xFFFF0000u, 0xFFFFFFFFu, 0xFFFF0000u, 0xFFFF0000u,
                                     0xFF00FF00u};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(shapeStyle(m, i).brush.colour, brushes[i]) << i;
        EXPECT_EQ(shapeStyle(m, i).pen.colour, 0xFF0000FFu) << i;
        EXPECT_EQ(shapeStyle(m, i).pen.style, mf::PenStyle::Dash) << i;
    }
}

TEST(MetafileState, WmfObjectsTakeTheLowestFreeSlot) {
    const Metafile m = read(WmfBuilder()
                                .windowExt(100, 100)
                                .createBrush(0, 0xFF0000) // slot 0
                                .createBrush(0, 0x00FF00) // slot 1
                                .record(0x01F0, {0})      // delete slot 0
                                .createBrush(0, 0x0000FF) // slot 0 again
                                .select(1)
                                .rectangle(0, 0, 10, 10)
                                .select(0)
                                .rectangle(0, 0, 10, 10)
                                .finish());
    ASSERT_EQ(m.drawing.shapes.size(), 2u);
    EXPECT_EQ(shapeStyle(m, 0).brush.colour, 0xFF00FF00u);
    EXPECT_EQ(shapeStyle(m, 1).brush.colour, 0xFF0000FFu);
}

TEST(MetafileState, TheObjectTableFindsTheLowestFreeSlotAtAnyFill) {
    mf::ObjectTable table(4);
    const auto slots = [&table] {
        std::string used;
        for (std::uint32_t i = 0; i < 5; ++i) {
            used += table.find(i) ? '#' : '.';
        }
        return used;
    };
    const auto brush = [] { return mf::GdiObject{mf::Brush{}}; };
    for (int i = 0; i < 5; ++i) {
        table.putFirstFree(brush()); // the fifth finds the table full
    }
    EXPECT_EQ(slots(), "####.");
    table.erase(2);
    table.erase(0);
    table.putFirstFree(brush());
    EXPECT_EQ(slots(), "##.#.");
    table.putFirstFree(brush());
    table.putFirstFree(brush());
    EXPECT_EQ(slots(), "####.");
    // A slot named by an EMF record beyond the used ones leaves the gap free.
    mf::ObjectTable named(8);
    named.put(3, brush());
    named.putFirstFree(brush());
    named.erase(3);
    named.put(7, brush());
    named.putFirstFree(brush());
    named.putFirstFree(brush());
    std::string used;
    for (std::uint32_t i = 0; i < 8; ++i) {
        used += named.find(i) ? '#' : '.';
    }
    EXPECT_EQ(used, "###....#");
}

// ---------------------------------------------------------------- text

TEST(MetafileText, RunsAreDecodedFromTheirCharacterSet) {
    struct Case {
        const char* name;
        Bytes file;
        std::string text;
        std::vector<float> advances;
    };
    const Case cases[] = {
        {"UTF-16 with advances",
         EmfBuilder(100, 100).textW(10, 20, u"Ab", {7, 9}).finish(),
         "Ab",
         {7, 9}},
        {"UTF-16 pair as one character",
         EmfBuilder(100, 100).textW(0, 0, u"x\U0001F600", {5, 10, 0}).finish(),
         "x\xF0\x9F\x98\x80",
         {5, 10}},
        {"Shift-JIS font, advances folded per character",
         EmfBuilder(100, 100)
             .font(1, -12, u"ＭＳ ゴシック", 128)
             .select(1)
             .textA(0, 0,
                    "\x93\xfa\x96\x7b"
                    "A",
                    {8, 0, 8, 0, 4})
             .finish(),
         "日本A",
         {8, 8, 4}},
        {"Western font",
         EmfBuilder(100, 100).font(1, -12, u"Arial", 0).select(1).textA(0, 0, "\xe9t\xe9").finish(),
         "été",
         {}},
        {"WMF text in the font's Shift-JIS",
         WmfBuilder()
             .windowExt(100, 100)
             .createFont(-12, "\x82\x6c\x82\x72 Gothic", 128)
             .select(0)
             .textOut(5, 6, "\x83\x65\x83\x58\x83\x67")
             .finish(),
         "テスト",
         {}},
        // Symbol fonts: "D" is the Greek capital delta, 0xB9 not-equal, 0xE5
        // the summation sign; through their byte values or U+F0xx.
        {"Symbol in SYMBOL_CHARSET, ANSI",
         EmfBuilder(100, 100)
             .font(1, -12, u"Symbol", 2)
             .select(1)
             .textA(0, 0, "Da\xb9\xe5", {6, 5, 7, 8})
             .finish(),
         "\u0394\u03b1\u2260\u2211",
         {6, 5, 7, 8}},
        {"Symbol with DEFAULT_CHARSET is no Shift-JIS",
         EmfBuilder(100, 100).font(1, -12, u"Symbol", 1).select(1).textA(0, 0, "\xe5p").finish(),
         "\u2211\u03c0",
         {}},
        {"Symbol in UTF-16, plain and private-use codes",
         EmfBuilder(100, 100).font(1, -12, u"Symbol", 2).select(1).textW(0, 0, u"D\uF070").finish(),
         "\u0394\u03c0",
         {}},
        {"Wingdings to dingbats",
         EmfBuilder(100, 100)
             .font(1, -12, u"Wingdings", 2)
             .select(1)
             .textA(0, 0, "\xfc\x22")
             .finish(),
         "\u2714\u2702",
         {}},
        // Wingdings 2: check box, circled 1; 0xFA has no character and
        // keeps its code, so the run keeps one character per glyph.
        {"Wingdings 2 with its advances",
         EmfBuilder(100, 100)
             .font(1, -12, u"Wingdings 2", 2)
             .select(1)
             .textA(0, 0, "\x52\x6a\xfa", {6, 7, 8})
             .finish(),
         "\u2611\u2460\u00fa",
         {6, 7, 8}},
        {"Wingdings 3 arrows in UTF-16 private-use codes",
         EmfBuilder(100, 100)
             .font(1, -12, u"Wingdings 3", 1)
             .select(1)
             .textW(0, 0, u"\uF066\uF070")
             .finish(),
         "\u2190\u25b2",
         {}},
        {"Webdings in the default character set",
         EmfBuilder(100, 100)
             .font(1, -12, u"Webdings", 1)
             .select(1)
             .textA(0, 0, "\x61\xfc")
             .finish(),
         "\u2714\U0001F30D",
         {}},
        {"another symbol-set font keeps Latin-1",
         EmfBuilder(100, 100)
             .font(1, -12, u"Marlett", 2)
             .select(1)
             .textA(0, 0, "\x93\xfa")
             .finish(),
         "\u201c\u00fa",
         {}},
        {"WMF Euclid Symbol",
         WmfBuilder()
             .windowExt(100, 100)
             .createFont(-12, "Euclid Symbol", 2)
             .select(0)
             .textOut(5, 6, "\xa3q")
             .finish(),
         "\u2264\u03b8",
         {}},
        // The position after a short string is no list of advances.
        {"WMF text of one character",
         WmfBuilder().windowExt(100, 100).textOut(5, 6, "A").finish(),
         "A",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Metafile m = read(c.file);
        ASSERT_EQ(m.drawing.texts.size(), 1u);
        EXPECT_EQ(m.drawing.texts[0].text, c.text);
        // The frame is whole hundredths of a millimetre: within a thousandth.
        ASSERT_EQ(m.drawing.texts[0].advances.size(), c.advances.size());
        for (std::size_t i = 0; i < c.advances.size(); ++i) {
            EXPECT_NEAR(m.drawing.texts[0].advances[i], c.advances[i], 0.001);
        }
    }
}

TEST(MetafileText, FontAndPlaceFollowTheMapping) {
    const Metafile m = read(EmfBuilder(100, 100)
                                .record(kSetMapMode, {8})
                                .record(kSetWindowExt, {1000, 1000})
                                .record(kSetViewportExt, {100, 100})
                                .font(1, -120, u"ＭＳ ゴシック", 128, 700)
                                .select(1)
                                .textW(200, 300, u"A", {80})
                                .finish());
    ASSERT_EQ(m.drawing.texts.size(), 1u);
    const mf::Text& t = m.drawing.texts[0];
    EXPECT_NEAR(t.origin.x, 20, 0.01);
    EXPECT_NEAR(t.origin.y, 30, 0.01);
    EXPECT_NEAR(t.advances.at(0), 8, 0.01);
    const mf::Font& f = m.drawing.fonts.at(t.font);
    EXPECT_EQ(f.family, "ＭＳ ゴシック");
    EXPECT_NEAR(f.height, 12, 0.01);
    EXPECT_FALSE(f.cellHeight);
    EXPECT_EQ(f.weight, 700);
}

// The baseline's angle on the picture, degrees clockwise (y down): the
// escapement turns anticlockwise from the logical x axis, and a mapping that
// turns y upwards turns the baseline with it, so that a chart's y-axis label
// of 270 degrees reads upwards.
TEST(MetafileText, EscapementTurnsWithTheMapping) {
    struct Case {
        const char* name;
        int escapement;
        int windowY; // window extent's y: negative turns y upwards
        float angle;
    };
    const Case cases[] = {
        {"level text", 0, 100, 0},
        {"level text, y upwards", 0, -100, 0},
        {"90 degrees reads upwards", 900, 100, -90},
        {"270 degrees reads downwards", 2700, 100, 90},
        {"270 degrees, y upwards, reads upwards", 2700, -100, -90},
        {"45 degrees, y upwards, points down the slope", 450, -100, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Metafile m = read(EmfBuilder(100, 100)
                                    .record(kSetMapMode, {8})
                                    .record(kSetWindowExt, {100, c.windowY})
                                    .record(kSetViewportExt, {100, 100})
                                    .font(1, -12, u"Arial", 0, 400, 0, c.escapement)
                                    .select(1)
                                    .textW(10, c.windowY < 0 ? -50 : 50, u"A")
                                    .finish());
        ASSERT_EQ(m.drawing.texts.size(), 1u);
        EXPECT_NEAR(std::remainder(m.drawing.texts[0].angle - c.angle, 360.0), 0, 0.01);
        EXPECT_NEAR(m.drawing.texts[0].origin.y, 50, 0.01);
    }
}

// ---------------------------------------------------------------- paths, clips, comments

TEST(MetafilePaths, APathIsDrawnOnlyWhenFilledOrStroked) {
    const Metafile m = read(EmfBuilder(100, 100)
                                .record(59, {}) // BeginPath
                                .moveTo(10, 10)
                                .lineTo(90, 10)
                                .lineTo(90, 90)
                                .rectangle(20, 20, 30, 30)
                                .record(61, {})           // CloseFigure
                                .record(60, {})           // EndPath
                                .record(62, {0, 0, 0, 0}) // FillPath
                                .finish());
    ASSERT_EQ(m.drawing.items.size(), 1u);
    const mf::Shape& s = m.drawing.shapes.at(0);
    EXPECT_TRUE(s.fill);
    EXPECT_FALSE(s.stroke);
    EXPECT_EQ(s.path.pointCount, 3u + 4u);
}

TEST(MetafilePaths, ClipsChainAndReset) {
    Bytes copyNone;
    put32(copyNone, 0); // no region data
    put32(copyNone, 5); // RGN_COPY
    const Metafile m = read(EmfBuilder(100, 100)
                                .record(kIntersectClipRect, {0, 0, 50, 100})
                                .rectangle(0, 0, 100, 100)
                                .record(59, {})
                                .rectangle(10, 10, 20, 20)
                                .record(60, {})
                                .record(kSelectClipPath, {1}) // RGN_AND
                                .rectangle(0, 0, 100, 100)
                                .raw(kExtSelectClipRgn, copyNone)
                                .rectangle(0, 0, 100, 100)
                                .finish());
    ASSERT_EQ(m.drawing.items.size(), 3u);
    const std::int32_t first = m.drawing.items[0].clip;
    const std::int32_t second = m.drawing.items[1].clip;
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_EQ(m.drawing.clips.at(second).parent, first);
    EXPECT_EQ(m.drawing.clips.at(second).op, mf::ClipOp::Intersect);
    EXPECT_EQ(m.drawing.items[2].clip, -1);
}

// An icon blended onto the picture: a half-transparent red pixel and a
// transparent one, premultiplied in the file, straight in the drawing.
TEST(MetafileBitmaps, AlphaBlendKeepsPixelAndConstantAlpha) {
    const auto icon = [](int x, int) { return x == 0 ? 0x80FF0000u : 0x00000000u; };
    struct Case {
        const char* name;
        Dib dib;
        bool pixelAlpha;
        std::uint8_t constantAlpha;
        std::uint32_t first;
        std::uint32_t second;
    };
    const Case cases[] = {
        {"per-pixel alpha", makeDib32(2, 1, icon), true, 255, 0x80FF0000u, 0x00000000u},
        {"per-pixel alpha with BGRA bit fields", makeDib32(2, 1, icon, true), true, 255,
         0x80FF0000u, 0x00000000u},
        {"per-pixel and constant alpha", makeDib32(2, 1, icon), true, 64, 0x80FF0000u, 0x00000000u},
        {"constant alpha over opaque pixels", makeDib24(2, 1, [](int, int) { return 0x0000FFu; }),
         false, 128, 0xFF0000FFu, 0xFF0000FFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Metafile m =
            read(EmfBuilder(100, 100)
                     .alphaBlend(10, 10, 20, 10, c.dib, c.pixelAlpha, c.constantAlpha)
                     .finish());
        ASSERT_EQ(m.drawing.bitmaps.size(), 1u);
        const mf::Bitmap& b = m.drawing.bitmaps[0];
        EXPECT_EQ(b.op, mf::RasterOp::Blend);
        EXPECT_EQ(b.constantAlpha, c.constantAlpha);
        EXPECT_NEAR(b.origin.x, 10, 0.01);
        EXPECT_NEAR(b.xAxis.x, 20, 0.01);
        const RgbaImage& image = m.drawing.images.at(b.image);
        ASSERT_EQ(image.width, 2);
        EXPECT_NEAR(int(image.at(0, 0) >> 24), int(c.first >> 24), 1);
        EXPECT_EQ(image.at(0, 0) & 0xFFFFFFu, c.first & 0xFFFFFFu);
        EXPECT_EQ(image.at(1, 0) >> 24, c.second >> 24);
    }
}

TEST(MetafileComments, EmfPlusAndNestedMetafilesAreSkipped) {
    Bytes emfPlus = {'E', 'M', 'F', '+', 0x01, 0x40, 0x01, 0xDB, 0x1C, 0, 0, 0, 0x10, 0, 0, 0};
    // A whole metafile inside a comment, itself holding a comment.
    const Bytes inner =
        EmfBuilder(10, 10).comment(EmfBuilder(5, 5).finish()).rectangle(0, 0, 5, 5).finish();
    const Metafile m = read(EmfBuilder(100, 100)
                                .comment(emfPlus)
                                .comment(inner)
                                .record(0x7777, {1, 2, 3}) // unknown
                                .rectangle(0, 0, 10, 10)
                                .finish());
    EXPECT_EQ(m.drawing.shapes.size(), 1u);
    EXPECT_FALSE(m.cut);
}

// ---------------------------------------------------------------- damage

TEST(MetafileDamage, BadRecordsAreSkippedOrEndTheDrawing) {
    Bytes sizeZero;
    put32(sizeZero, 43);
    put32(sizeZero, 0);
    Bytes pastTheEnd;
    put32(pastTheEnd, 43);
    put32(pastTheEnd, 0x7FFFFFF0u);
    Bytes polygonTooMany(16, 0); // bounds
    put32(polygonTooMany, 1'000'000'000u);
    Bytes polyPolyWrongTotal(16, 0);
    for (const std::uint32_t v : {2u, 3u, 2u, 2u, 0u, 0u, 1u, 1u}) {
        put32(polyPolyWrongTotal, v);
    }
    Bytes textTooLong = EmfBuilder(1, 1).textW(0, 0, u"abc").finish();
    textTooLong.erase(textTooLong.begin(), textTooLong.begin() + 108 + 8);
    textTooLong.resize(textTooLong.size() - 20); // the EOF record
    textTooLong[44 - 8] = 0xFF;                  // nChars
    textTooLong[45 - 8] = 0xFF;

    struct Case {
        const char* name;
        std::function<void(EmfBuilder&)> add;
        std::size_t shapes; // after a first rectangle and before a last one
        bool cut;
    };
    const Case cases[] = {
        {"record of size zero", [&](EmfBuilder& e) { e.bytes(sizeZero); }, 1, true},
        {"record past the end", [&](EmfBuilder& e) { e.bytes(pastTheEnd); }, 1, true},
        {"point count beyond the record", [&](EmfBuilder& e) { e.raw(86, polygonTooMany); }, 2,
         false},
        {"figure counts not adding up", [&](EmfBuilder& e) { e.raw(91, polyPolyWrongTotal); }, 2,
         false},
        {"text longer than its record", [&](EmfBuilder& e) { e.raw(84, textTooLong); }, 2, false},
        {"objects far out of range",
         [](EmfBuilder& e) {
             e.createBrush(0xFFFFFFF0u, 0, 0xFF).select(0xFFFFFFF0u).select(65536);
         },
         2, false},
        {"restores with nothing saved",
         [](EmfBuilder& e) {
             e.record(kRestoreDc, {-1}).record(kRestoreDc, {INT_MIN}).record(kRestoreDc, {5});
         },
         2, false},
        {"window extent of zero and a singular world transform",
         [](EmfBuilder& e) {
             e.record(kSetMapMode, {8})
                 .record(kSetWindowExt, {0, 0})
                 .setWorldTransform(0, 0, 0, 0, 1, 1);
         },
         2, false},
        {"enormous world transform",
         [](EmfBuilder& e) { e.setWorldTransform(1e30f, 0, 0, 1e30f, 0, 0); }, 2, false},
        {"not-a-number transform", [](EmfBuilder& e) { e.setWorldTransform(NAN, 0, 0, 1, 0, 0); },
         2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmfBuilder e(100, 100);
        e.rectangle(0, 0, 10, 10);
        c.add(e);
        e.rectangle(0, 0, 10, 10);
        const Metafile m = read(e.finish());
        EXPECT_EQ(m.drawing.shapes.size(), c.shapes);
        EXPECT_EQ(m.cut, c.cut);
        for (const mf::Point& p : m.drawing.points) {
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        }
    }
}

TEST(MetafileDamage, BadWmfRecordsAreSkippedOrEndTheDrawing) {
    Bytes zeroWords;
    put32(zeroWords, 0);
    put16(zeroWords, 0x041B);
    Bytes pastTheEnd;
    put32(pastTheEnd, 0x40000000u);
    put16(pastTheEnd, 0x041B);
    const Metafile a = read(WmfBuilder()
                                .windowExt(100, 100)
                                .rectangle(0, 0, 5, 5)
                                .bytes(zeroWords)
                                .rectangle(0, 0, 5, 5)
                                .finish());
    EXPECT_EQ(a.drawing.shapes.size(), 1u);
    EXPECT_TRUE(a.cut);
    const Metafile b = read(WmfBuilder().windowExt(100, 100).bytes(pastTheEnd).finish());
    EXPECT_TRUE(b.cut);
    // A polygon claiming more points than it holds, a selection of a slot
    // never filled, and more objects than any table holds.
    WmfBuilder w;
    w.windowExt(100, 100).record(0x0324, {30000, 1, 2, 3, 4}).select(0xFFFF);
    for (int i = 0; i < 70000; ++i) {
        w.createBrush(0, 0xFF0000);
    }
    w.select(0).rectangle(0, 0, 5, 5);
    const Metafile c = read(w.finish());
    ASSERT_EQ(c.drawing.shapes.size(), 1u);
    EXPECT_EQ(shapeStyle(c, 0).brush.colour, 0xFFFF0000u);
    EXPECT_FALSE(c.cut);
}

TEST(MetafileDamage, DeepSaveNestingStaysWithinItsDepth) {
    EmfBuilder e(100, 100);
    e.createBrush(1, 0, 0xFF0000).select(1);
    for (int i = 0; i < 100'000; ++i) {
        e.record(kSaveDc, {});
    }
    e.select(kStockWhiteBrush);
    for (int i = 0; i < 100'000; ++i) {
        e.record(kRestoreDc, {-1});
    }
    e.rectangle(0, 0, 10, 10);
    const Metafile m = read(e.finish());
    ASSERT_EQ(m.drawing.shapes.size(), 1u);
    // The first save holds the red brush, and the restores come back to it.
    EXPECT_EQ(shapeStyle(m, 0).brush.colour, 0xFFFF0000u);
}

TEST(MetafileDamage, LimitsCutThePictureInsteadOfGrowing) {
    const auto rectangles = [](int n) {
        EmfBuilder e(100, 100);
        for (int i = 0; i < n; ++i) {
            e.rectangle(i, 0, i + 5, 5);
        }
        return e.finish();
    };
    MetafileLimits items;
    items.items = 5;
    const Metafile a = read(rectangles(10), items);
    EXPECT_EQ(a.drawing.items.size(), 5u);
    EXPECT_TRUE(a.cut);

    MetafileLimits points;
    points.points = 12;
    const Metafile b = read(rectangles(10), points);
    EXPECT_EQ(b.drawing.points.size(), 12u);
    EXPECT_TRUE(b.cut);

    MetafileLimits text;
    text.textBytes = 10;
    const Metafile c =
        read(EmfBuilder(100, 100).textW(0, 0, u"abcdef").textW(0, 0, u"ghijkl").finish(), text);
    EXPECT_EQ(c.drawing.texts.size(), 1u);
    EXPECT_TRUE(c.cut);

    MetafileLimits pixels;
    pixels.bitmapPixels = 100;
    const Dib small = makeDib24(8, 8, [](int, int) { return 0xFF0000u; });
    const Metafile d = read(
        EmfBuilder(100, 100).stretchDib(0, 0, 8, 8, small).stretchDib(0, 0, 8, 8, small).finish(),
        pixels);
    EXPECT_EQ(d.drawing.bitmaps.size(), 1u);
    EXPECT_TRUE(d.cut);
}

TEST(MetafileDamage, ABitmapClaimingBillionsOfPixelsIsNotDecoded) {
    Dib huge = makeDib24(2, 2, [](int, int) { return 0u; });
    for (const std::size_t at : {4u, 8u}) { // width and height 100,000
        huge.info[at] = 0xA0;
        huge.info[at + 1] = 0x86;
        huge.info[at + 2] = 0x01;
    }
    const Metafile m =
        read(EmfBuilder(100, 100).stretchDib(0, 0, 8, 8, huge).rectangle(0, 0, 5, 5).finish());
    EXPECT_TRUE(m.drawing.images.empty());
    EXPECT_EQ(m.drawing.shapes.size(), 1u);
}

TEST(MetafileFile, ReadsFromDiskAndNamesItsExtensions) {
    EXPECT_TRUE(isMetafileExtension(".wmf"));
    EXPECT_TRUE(isMetafileExtension(".emf"));
    EXPECT_FALSE(isMetafileExtension(".EMF"));
    EXPECT_FALSE(isMetafileExtension(".bmp"));
    try {
        readMetafileFile("/nonexistent/picture.emf");
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), kind::FOpen);
    }
}

} // namespace
} // namespace harpoly
