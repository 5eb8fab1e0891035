// Metafiles made byte by byte, read by the core and drawn by the window
// layer's painter into small images, checked at chosen pixels: each record
// family once, and the picture drawn at sizes other than its own.

#include "core/imaging/metafile_reader.h"
#include "imaging/metafile_builder.h"
#include "ui/picture/metafile_painter.h"

#include <QFontInfo>
#include <QPainter>
#include <QRawFont>
#include <QTest>

#include <algorithm>
#include <functional>
#include <vector>

using namespace harpoly;
using namespace harpoly::metafile_testing;
using harpoly::ui::paintMetafile;
using harpoly::ui::renderMetafile;

namespace {

constexpr std::uint32_t kNullPen = 0x80000008u;
constexpr std::uint32_t kSetPolyFillMode = 19;
constexpr std::uint32_t kSetMapMode = 17;
constexpr std::uint32_t kSetWindowExt = 9;
constexpr std::uint32_t kSetViewportExt = 11;
constexpr std::uint32_t kSetViewportOrg = 12;
constexpr std::uint32_t kSetBkMode = 18;
constexpr std::uint32_t kSaveDc = 33;
constexpr std::uint32_t kRestoreDc = 34;
constexpr std::uint32_t kIntersectClipRect = 30;
constexpr std::uint32_t kExcludeClipRect = 29;
constexpr std::uint32_t kBeginPath = 59;
constexpr std::uint32_t kEndPath = 60;
constexpr std::uint32_t kSelectClipPath = 67;
constexpr std::uint32_t kChord = 46;
constexpr std::uint32_t kPie = 47;
constexpr std::uint32_t kRoundRect = 44;
constexpr std::uint32_t kBitBlt = 76;

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kGreen = 0xFF00FF00;
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kYellow = 0xFFFFFF00;

struct Probe {
    int x;
    int y;
    QRgb colour;
};
using Probes = std::vector<Probe>;

// An EMF of 100 x 100 pixels whose shapes are filled with `rgb` and not outlined.
EmfBuilder filledWith(std::uint32_t rgb) {
    EmfBuilder e(100, 100);
    e.createBrush(1, 0, rgb).select(1).select(kNullPen);
    return e;
}

QImage render(const Bytes& file, int width, int height) {
    const Metafile picture = readMetafile(file);
    return renderMetafile(picture, width, height);
}

bool installed(const QString& family) {
    QFont face;
    face.setFamilies({family});
    return QRawFont::fromFont(face).familyName() == family;
}

// The columns of `image` that hold ink, grouped into runs of touching
// columns: first and last column of each.
std::vector<std::pair<int, int>> inkRuns(const QImage& image) {
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < image.width(); ++x) {
        bool ink = false;
        for (int y = 0; y < image.height() && !ink; ++y) {
            ink = qGray(image.pixel(x, y)) < 250;
        }
        if (!ink) {
            continue;
        }
        if (!runs.empty() && runs.back().second == x - 1) {
            runs.back().second = x;
        } else {
            runs.emplace_back(x, x);
        }
    }
    return runs;
}

bool near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) < 40 && std::abs(qGreen(a) - qGreen(b)) < 40 &&
           std::abs(qBlue(a) - qBlue(b)) < 40;
}

int darkPixels(const QImage& image, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            n += qGray(image.pixel(x, y)) < 128;
        }
    }
    return n;
}

Bytes figures() {
    return filledWith(0x00FF00)
        .polyPolygon(true, {{{10, 10}, {90, 10}, {90, 90}, {10, 90}},
                            {{30, 30}, {70, 30}, {70, 70}, {30, 70}}})
        .finish();
}

} // namespace

Q_DECLARE_METATYPE(Bytes)
Q_DECLARE_METATYPE(Probes)
Q_DECLARE_METATYPE(std::vector<int>)

class MetafileRenderTest : public QObject {
    Q_OBJECT

private slots:
    void recordFamilies_data();
    void recordFamilies();
    void textRunStartsAtItsReferencePoint();
    void textCellSitsOnWholeDevicePixels_data();
    void textCellSitsOnWholeDevicePixels();
    void narrowFontKeepsItsGlyphsNarrowAtPlacedCharacters();
    void glyphsSitOnWholeDevicePixels();
    void glyphsTakeTheSizeTheyLandAt_data();
    void glyphsTakeTheSizeTheyLandAt();
    void hatchedBrushLeavesGapsWhenTransparent();
    void unknownFaceStandsInByItsName();
    void pictureDrawnAtOtherSizesStaysSharp();
    void boxShapesLeaveOutTheirRightAndBottomPixels_data();
    void boxShapesLeaveOutTheirRightAndBottomPixels();
    void thinLineLandsOnItsRoundedRow_data();
    void thinLineLandsOnItsRoundedRow();
    void exposedPartOnlyIsDrawn();
    void timeBudgetEndsAHostileDrawing();
    void driverStringGlyphNumbersDrawnFromTheNamedFaceOnly();
    void namedFacesDrawnByTheirMetricTwins_data();
    void namedFacesDrawnByTheirMetricTwins();
    void askedWidthMeasuredAgainstTheLowercaseAverage_data();
    void askedWidthMeasuredAgainstTheLowercaseAverage();
    void glyphsOfARunStartOnTheirDevicePixels_data();
    void glyphsOfARunStartOnTheirDevicePixels();
};

void MetafileRenderTest::recordFamilies_data() {
    QTest::addColumn<Bytes>("file");
    QTest::addColumn<Probes>("probes");

    QTest::newRow("filled rectangle") << filledWith(0xFF0000).rectangle(20, 20, 80, 60).finish()
                                      << Probes{{50, 40, kRed},
                                                {21, 21, kRed},
                                                {10, 10, kWhite},
                                                {90, 70, kWhite},
                                                {50, 70, kWhite}};
    QTest::newRow("one-pixel line on its own row")
        << EmfBuilder(100, 100).moveTo(10, 50).lineTo(90, 50).finish()
        << Probes{{50, 50, kBlack},
                  {11, 50, kBlack},
                  {50, 49, kWhite},
                  {50, 51, kWhite},
                  {5, 50, kWhite}};
    // A one-pixel line stops short of its end point; a polyline of segments
    // a pixel long each (as charts draw dotted grids) shows dots.
    QTest::newRow("one-pixel line leaves out its end point")
        << EmfBuilder(100, 100).moveTo(10, 50).lineTo(20, 50).moveTo(50, 10).lineTo(50, 20).finish()
        << Probes{{10, 50, kBlack},
                  {19, 50, kBlack},
                  {20, 50, kWhite},
                  {50, 19, kBlack},
                  {50, 20, kWhite}};
    QTest::newRow("segments a pixel long make dots")
        << EmfBuilder(100, 100).moveTo(10, 50).lineTo(11, 50).moveTo(12, 50).lineTo(13, 50).finish()
        << Probes{{10, 50, kBlack}, {11, 50, kWhite}, {12, 50, kBlack}, {13, 50, kWhite}};
    // PS_DOT, one pixel wide: three pixels on, three off.
    QTest::newRow("dotted pen dots three pixels at a time") << EmfBuilder(100, 100)
                                                                   .createPen(1, 2, 1, 0)
                                                                   .select(1)
                                                                   .moveTo(10, 50)
                                                                   .lineTo(40, 50)
                                                                   .finish()
                                                            << Probes{{10, 50, kBlack},
                                                                      {12, 50, kBlack},
                                                                      {13, 50, kWhite},
                                                                      {15, 50, kWhite},
                                                                      {16, 50, kBlack}};
    QTest::newRow("16-bit polygon")
        << filledWith(0x0000FF).poly(86, {{10, 10}, {90, 10}, {50, 90}}).finish()
        << Probes{{50, 37, kBlue}, {10, 80, kWhite}, {90, 80, kWhite}};
    QTest::newRow("32-bit polyline, thick pen")
        << EmfBuilder(100, 100)
               .createPen(1, 0, 6, 0x0000FF)
               .select(1)
               .poly(4, {{10, 20}, {90, 20}, {90, 80}})
               .finish()
        << Probes{{50, 20, kBlue}, {90, 50, kBlue}, {50, 50, kWhite}};
    QTest::newRow("poly-polygon leaves its hole, alternate")
        << figures() << Probes{{20, 20, kGreen}, {50, 50, kWhite}};
    QTest::newRow("poly-polygon fills its hole, winding")
        << filledWith(0x00FF00)
               .record(kSetPolyFillMode, {2})
               .polyPolygon(false, {{{10, 10}, {90, 10}, {90, 90}, {10, 90}},
                                    {{30, 30}, {70, 30}, {70, 70}, {30, 70}}})
               .finish()
        << Probes{{20, 20, kGreen}, {50, 50, kGreen}};
    QTest::newRow("ellipse") << filledWith(0xFF0000).ellipse(10, 10, 90, 90).finish()
                             << Probes{{50, 50, kRed}, {50, 12, kRed}, {13, 13, kWhite}};
    QTest::newRow("pie: the upper right quarter")
        << filledWith(0xFF0000).record(kPie, {10, 10, 90, 90, 90, 50, 50, 10}).finish()
        << Probes{{65, 35, kRed}, {35, 35, kWhite}, {35, 65, kWhite}, {65, 65, kWhite}};
    QTest::newRow("chord: beyond its line")
        << filledWith(0xFF0000).record(kChord, {10, 10, 90, 90, 90, 50, 50, 10}).finish()
        << Probes{{78, 23, kRed}, {60, 40, kWhite}};
    QTest::newRow("rounded rectangle")
        << filledWith(0xFF0000).record(kRoundRect, {10, 10, 90, 90, 40, 40}).finish()
        << Probes{{50, 50, kRed}, {50, 13, kRed}, {12, 12, kWhite}};
    QTest::newRow("Bezier through its middle")
        << EmfBuilder(100, 100)
               .createPen(1, 0, 5, 0x000000)
               .select(1)
               .poly(85, {{10, 90}, {10, 10}, {90, 10}, {90, 90}})
               .finish()
        << Probes{{50, 30, kBlack}, {50, 60, kWhite}};
    QTest::newRow("stretched bitmap keeps its corners")
        << EmfBuilder(100, 100)
               .stretchDib(10, 10, 80, 80,
                           makeDib24(2, 2,
                                     [](int x, int y) -> std::uint32_t {
                                         return y == 0 ? (x == 0 ? 0xFF0000 : 0x00FF00)
                                                       : (x == 0 ? 0x0000FF : 0xFFFF00);
                                     }))
               .finish()
        << Probes{{15, 15, kRed},    {85, 15, kGreen}, {15, 85, kBlue},
                  {85, 85, kYellow}, {5, 5, kWhite},   {95, 95, kWhite}};
    QTest::newRow("placeable WMF bitmap")
        << WmfBuilder(0, 0, 100, 100, 96)
               .windowExt(100, 100)
               .stretchDib(0, 0, 50, 50,
                           makeDib24(2, 1,
                                     [](int x, int) -> std::uint32_t {
                                         return x == 0 ? 0x0000FF : 0xFF0000;
                                     }))
               .finish()
        << Probes{{10, 25, kBlue}, {40, 25, kRed}, {75, 75, kWhite}};
    QTest::newRow("clip rectangle hides the right half")
        << filledWith(0xFF0000)
               .record(kIntersectClipRect, {0, 0, 50, 100})
               .rectangle(0, 0, 100, 100)
               .finish()
        << Probes{{25, 50, kRed}, {75, 50, kWhite}};
    QTest::newRow("excluded rectangle stays empty")
        << filledWith(0xFF0000)
               .record(kExcludeClipRect, {40, 40, 60, 60})
               .rectangle(0, 0, 100, 100)
               .finish()
        << Probes{{50, 50, kWhite}, {20, 20, kRed}};
    QTest::newRow("clip path of an ellipse")
        << filledWith(0xFF0000)
               .record(kBeginPath, {})
               .ellipse(20, 20, 80, 80)
               .record(kEndPath, {})
               .record(kSelectClipPath, {5})
               .rectangle(0, 0, 100, 100)
               .finish()
        << Probes{{50, 50, kRed}, {22, 22, kWhite}, {5, 50, kWhite}};
    QTest::newRow("clip saved and restored") << filledWith(0xFF0000)
                                                    .record(kSaveDc, {})
                                                    .record(kIntersectClipRect, {0, 0, 10, 10})
                                                    .record(kRestoreDc, {-1})
                                                    .rectangle(0, 0, 100, 100)
                                                    .finish()
                                             << Probes{{50, 50, kRed}};
    // Logical y up from the bottom edge: a shape low in y sits low in the picture.
    QTest::newRow("mapping mode flips the y axis") << filledWith(0x0000FF)
                                                          .record(kSetMapMode, {8})
                                                          .record(kSetWindowExt, {100, -100})
                                                          .record(kSetViewportExt, {100, 100})
                                                          .record(kSetViewportOrg, {0, 100})
                                                          .rectangle(10, 10, 40, 30)
                                                          .finish()
                                                   << Probes{{25, 80, kBlue}, {25, 20, kWhite}};
    QTest::newRow("world transform turns a quarter") << filledWith(0x0000FF)
                                                            .setWorldTransform(0, 1, -1, 0, 100, 0)
                                                            .rectangle(10, 10, 30, 60)
                                                            .finish()
                                                     << Probes{{65, 20, kBlue}, {20, 20, kWhite}};
    QTest::newRow("brush restored with the saved state") << filledWith(0xFF0000)
                                                                .record(kSaveDc, {})
                                                                .createBrush(2, 0, 0x0000FF)
                                                                .select(2)
                                                                .record(kRestoreDc, {-1})
                                                                .rectangle(10, 10, 90, 90)
                                                                .finish()
                                                         << Probes{{50, 50, kRed}};
    // The same bitmap xor-ed twice leaves the picture as it was.
    const Dib blue = makeDib24(1, 1, [](int, int) -> std::uint32_t { return 0x0000FF; });
    QTest::newRow("SRCINVERT twice") << filledWith(0xFF0000)
                                            .rectangle(0, 0, 100, 100)
                                            .stretchDib(0, 0, 50, 50, blue, 0x00660046u)
                                            .stretchDib(0, 0, 50, 50, blue, 0x00660046u)
                                            .finish()
                                     << Probes{{25, 25, kRed}, {75, 75, kRed}};
    QTest::newRow("SRCAND keeps the common bits")
        << filledWith(0xFF00FF)
               .rectangle(0, 0, 100, 100)
               .stretchDib(0, 0, 50, 50, blue, 0x008800C6u)
               .finish()
        << Probes{{25, 25, kBlue}, {75, 75, 0xFFFF00FF}};
    QTest::newRow("DSTINVERT without a source")
        << EmfBuilder(100, 100)
               .record(kBitBlt, {0, 0, 0, 0, 0, 0, 50, 50, 0x00550009, 0, 0, 1,
                                 0, 0, 1, 0, 0, 0, 0,  0,  0,          0, 0})
               .finish()
        << Probes{{25, 25, kBlack}, {75, 75, kWhite}};
    // An icon blended over blue: opaque red, half-transparent red, a
    // transparent pixel; then the whole icon at a quarter of its strength.
    const auto icon = [](int x, int) -> std::uint32_t {
        return x == 0 ? 0xFFFF0000u : x == 1 ? 0x80FF0000u : 0x00000000u;
    };
    QTest::newRow("AlphaBlend with per-pixel alpha")
        << filledWith(0x0000FF)
               .rectangle(0, 0, 100, 100)
               .alphaBlend(0, 0, 90, 90, makeDib32(3, 1, icon), true, 255)
               .finish()
        << Probes{{15, 45, kRed}, {45, 45, 0xFF800080}, {75, 45, kBlue}};
    QTest::newRow("AlphaBlend with per-pixel and constant alpha")
        << filledWith(0x0000FF)
               .rectangle(0, 0, 100, 100)
               .alphaBlend(0, 0, 90, 90, makeDib32(3, 1, icon), true, 64)
               .finish()
        << Probes{{15, 45, 0xFF4000C0}, {75, 45, kBlue}};
    QTest::newRow("EMF+ records without fallback")
        << filledWith(0x0000FF)
               .comment(EmfPlusRecords()
                            .header(false)
                            .record(0x400A, 0x8000,
                                    joined(words({0xFFFF0000u, 1}), floats({10, 10, 80, 80})))
                            .comment())
               .rectangle(0, 0, 100, 100)
               .finish()
        << Probes{{50, 50, kRed}, {95, 95, kWhite}};
    // Brush objects of EMF+ filling the whole picture (FillRects with brush 1).
    const auto plusFill = [](EmfPlusRecords plus) {
        return EmfBuilder(100, 100)
            .comment(
                plus.record(0x400A, 0, joined(words({1, 1}), floats({0, 0, 100, 100}))).comment())
            .finish();
    };
    QTest::newRow("EMF+ linear gradient, clamped")
        << plusFill(EmfPlusRecords().header(false).linearGradient(1, {20, 0, 60, 100}, kRed, kBlue,
                                                                  0, {}, 4))
        << Probes{{5, 50, kRed}, {50, 50, 0xFF800080}, {95, 50, kBlue}};
    QTest::newRow("EMF+ linear gradient, tiled")
        << plusFill(EmfPlusRecords().header(false).linearGradient(1, {0, 0, 50, 100}, kRed, kBlue))
        << Probes{{2, 50, kRed}, {48, 50, kBlue}, {52, 50, kRed}, {98, 50, kBlue}};
    QTest::newRow("EMF+ path gradient")
        << plusFill(EmfPlusRecords().header(false).pathGradient(
               1, kWhite, 50, 50, kBlue, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}))
        << Probes{{50, 50, kWhite}, {50, 25, 0xFF8080FF}, {50, 1, kBlue}, {1, 1, kBlue}};
    QTest::newRow("EMF+ texture brush, scaled by the world transform")
        << plusFill(EmfPlusRecords()
                        .header(false)
                        .record(0x402E, 0, floats({25, 25}))
                        .textureBrush(1, 2, {kRed, kGreen, kBlue, kYellow}))
        << Probes{{12, 12, kRed}, {37, 12, kGreen}, {12, 37, kBlue}, {62, 62, kRed}};
    // Tiles mirrored left to right every other time: red green | green red.
    QTest::newRow("EMF+ texture brush, flipped tiles")
        << plusFill(EmfPlusRecords()
                        .header(false)
                        .record(0x402E, 0, floats({25, 25}))
                        .textureBrush(1, 2, {kRed, kGreen, kBlue, kYellow}, 1))
        << Probes{{12, 12, kRed},
                  {37, 12, kGreen},
                  {62, 12, kGreen},
                  {87, 12, kRed},
                  {62, 37, kYellow}};
    // Clamped: the image once, nothing beyond it.
    QTest::newRow("EMF+ texture brush, clamped")
        << plusFill(EmfPlusRecords()
                        .header(false)
                        .record(0x402E, 0, floats({25, 25}))
                        .textureBrush(1, 2, {kRed, kGreen, kBlue, kYellow}, 4))
        << Probes{{12, 12, kRed},
                  {37, 37, kYellow},
                  {62, 12, kWhite},
                  {12, 62, kWhite},
                  {87, 87, kWhite}};
    // A red EMF whose rectangle overruns its own picture, drawn as an EMF+
    // image into the top left quarter: clipped to that quarter.
    QTest::newRow("EMF+ metafile image")
        << EmfBuilder(100, 100)
               .comment(
                   EmfPlusRecords()
                       .header(false)
                       .metafileImage(1, filledWith(0xFF0000).rectangle(-50, 0, 150, 100).finish())
                       .record(0x401A, 1,
                               joined(words({0, 2}), floats({0, 0, 100, 100, 0, 0, 50, 50})))
                       .comment())
               .finish()
        << Probes{{25, 25, kRed}, {75, 25, kWhite}, {25, 75, kWhite}};
    // Regions built of regions: the whole picture filled red inside them.
    const auto clippedFill = [](EmfPlusRecords plus) {
        return EmfBuilder(100, 100)
            .comment(plus.record(0x400A, 0x8000,
                                 joined(words({0xFFFF0000u, 1}), floats({0, 0, 100, 100})))
                         .comment())
            .finish();
    };
    const auto regionClip = [&](const Bytes& nodes, std::uint16_t mode) {
        return clippedFill(EmfPlusRecords().header(false).region(1, nodes).record(
            0x4034, static_cast<std::uint16_t>(mode << 8 | 1), {}));
    };
    QTest::newRow("region: (A or B) but not C")
        << regionClip(regionOf(4, regionOf(2, regionRect(0, 0, 50, 100), regionRect(50, 0, 50, 50)),
                               regionRect(20, 20, 10, 10)),
                      0)
        << Probes{{10, 50, kRed}, {75, 25, kRed}, {75, 75, kWhite}, {25, 25, kWhite}};
    QTest::newRow("region: A and (B xor C)")
        << regionClip(regionOf(1, regionRect(0, 0, 100, 50),
                               regionOf(3, regionRect(0, 0, 60, 100), regionRect(40, 0, 60, 100))),
                      0)
        << Probes{{20, 25, kRed}, {50, 25, kWhite}, {80, 25, kRed}, {20, 75, kWhite}};
    QTest::newRow("region: everything xor a square")
        << regionClip(regionOf(3, regionEverything(), regionRect(25, 25, 50, 50)), 0)
        << Probes{{10, 10, kRed}, {50, 50, kWhite}, {90, 90, kRed}};
    QTest::newRow("region: B complementing A")
        << regionClip(regionOf(5, regionRect(0, 0, 50, 100), regionRect(0, 0, 100, 50)), 0)
        << Probes{{75, 25, kRed}, {25, 25, kWhite}, {75, 75, kWhite}};
    QTest::newRow("clip rectangle combined by complement with the clip")
        << clippedFill(EmfPlusRecords()
                           .header(false)
                           .record(0x4032, 0, floats({0, 0, 50, 100}))
                           .record(0x4032, 5 << 8, floats({0, 0, 100, 50})))
        << Probes{{75, 25, kRed}, {25, 25, kWhite}, {75, 75, kWhite}};
    QTest::newRow("region nested inside the clip, intersected")
        << clippedFill(
               EmfPlusRecords()
                   .header(false)
                   .record(0x4032, 0, floats({0, 0, 50, 100}))
                   .region(1, regionOf(2, regionRect(0, 0, 100, 20), regionRect(0, 80, 100, 20)))
                   .record(0x4034, 1 << 8 | 1, {}))
        << Probes{{25, 10, kRed}, {25, 90, kRed}, {75, 10, kWhite}, {25, 50, kWhite}};
    QTest::newRow("FillRegion of a nested region")
        << EmfBuilder(100, 100)
               .comment(EmfPlusRecords()
                            .header(false)
                            .region(1, regionOf(4, regionRect(0, 0, 100, 100),
                                                regionRect(25, 25, 50, 50)))
                            .record(0x4013, 0x8001, words({0xFFFF0000u}))
                            .comment())
               .finish()
        << Probes{{10, 10, kRed}, {50, 50, kWhite}};
    QTest::newRow("gradient fill, horizontal rectangle")
        << EmfBuilder(100, 100)
               .gradientFill(0, {{0, 0, 0xFF0000}, {100, 100, 0x0000FF}}, {0, 1})
               .finish()
        << Probes{{1, 50, kRed}, {50, 50, 0xFF800080}, {98, 50, kBlue}};
    QTest::newRow("gradient fill, vertical rectangle")
        << EmfBuilder(100, 100)
               .gradientFill(1, {{20, 0, 0xFF0000}, {80, 100, 0x0000FF}}, {0, 1})
               .finish()
        << Probes{{50, 1, kRed}, {50, 98, kBlue}, {10, 50, kWhite}, {90, 50, kWhite}};
    QTest::newRow("gradient fill, two triangles without a seam")
        << EmfBuilder(100, 100)
               .gradientFill(
                   2,
                   {{0, 0, 0xFF0000}, {100, 0, 0x00FF00}, {0, 100, 0x0000FF}, {100, 100, 0xFFFF00}},
                   {0, 1, 2, 1, 3, 2})
               .finish()
        << Probes{{1, 1, kRed},      {98, 1, kGreen},      {1, 98, kBlue},
                  {98, 98, kYellow}, {50, 50, 0xFF008080}, {49, 50, 0xFF008080}};
    QTest::newRow("EMF+ comment before the fallback records")
        << filledWith(0xFF0000)
               .comment({'E', 'M', 'F', '+', 1, 0x40, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0})
               .rectangle(10, 10, 90, 90)
               .finish()
        << Probes{{50, 50, kRed}};
    QTest::newRow("placeable WMF rectangle") << WmfBuilder(0, 0, 1440, 1440, 1440)
                                                    .windowOrg(0, 0)
                                                    .windowExt(1440, 1440)
                                                    .createBrush(0, 0x00FF00)
                                                    .select(0)
                                                    .rectangle(0, 0, 720, 1440)
                                                    .finish()
                                             << Probes{{20, 48, kGreen}, {70, 48, kWhite}};
}

void MetafileRenderTest::recordFamilies() {
    QFETCH(Bytes, file);
    QFETCH(Probes, probes);
    const Metafile picture = readMetafile(file);
    const QImage image = renderMetafile(picture, picture.width, picture.height);
    for (const Probe& p : probes) {
        const QRgb got = image.pixel(p.x, p.y);
        QVERIFY2(near(got, p.colour), qPrintable(QStringLiteral("(%1, %2) is %3, not %4")
                                                     .arg(p.x)
                                                     .arg(p.y)
                                                     .arg(got, 8, 16)
                                                     .arg(p.colour, 8, 16)));
    }
}

void MetafileRenderTest::textRunStartsAtItsReferencePoint() {
    // Top-left alignment: the run hangs below and right of (30, 40).
    const Bytes file = EmfBuilder(200, 100)
                           .font(1, -20, u"DejaVu Sans", 0, 700)
                           .select(1)
                           .record(kSetBkMode, {1})
                           .textW(30, 40, u"HHHH")
                           .finish();
    const QImage image = render(file, 200, 100);
    QVERIFY(darkPixels(image, QRect(30, 40, 60, 20)) > 50);
    QCOMPARE(darkPixels(image, QRect(0, 0, 28, 100)), 0);
    QCOMPARE(darkPixels(image, QRect(0, 0, 200, 39)), 0);
    QCOMPARE(darkPixels(image, QRect(0, 62, 200, 38)), 0);
    // Baseline alignment puts the same run above the reference point.
    const Bytes baseline = EmfBuilder(200, 100)
                               .font(1, -20, u"DejaVu Sans", 0, 700)
                               .select(1)
                               .record(kSetBkMode, {1})
                               .record(22, {24}) // TA_BASELINE
                               .textW(30, 40, u"HHHH", {15, 15, 15, 15})
                               .finish();
    const QImage above = render(baseline, 200, 100);
    QVERIFY(darkPixels(above, QRect(30, 22, 60, 18)) > 50);
    QCOMPARE(darkPixels(above, QRect(0, 42, 200, 58)), 0);
    // The advances the file gives set the run's length: four of 15 pixels.
    QCOMPARE(darkPixels(above, QRect(92, 0, 108, 100)), 0);
}

// Text sits where Windows puts it: the reference point on a whole device
// pixel, the font a whole number of pixels high, and its cell the font's
// Windows ascent and descent each rounded to whole pixels. The opaque
// background fills exactly the cell, and "H" stands on the baseline.
// DejaVu Sans: 2048 units an em, ascent 1901, descent 483. IPAGothic: ascent
// 1802, descent 401 (its other line metrics give a descent of 246); its "H"
// stands 104 units above the baseline. DejaVu Math TeX Gyre: 1000 units an
// em, ascent 2408 and descent 1858, though its own line metrics (which the
// font asks to use elsewhere) say 792 and 208.
void MetafileRenderTest::textCellSitsOnWholeDevicePixels_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("height"); // lfHeight: < 0 the em, > 0 the cell
    QTest::addColumn<int>("align");
    QTest::addColumn<int>("y");        // of the reference point
    QTest::addColumn<double>("scale"); // the picture drawn at this size
    QTest::addColumn<int>("top");      // first row of the cell
    QTest::addColumn<int>("inkEnd");   // first row below the ink of "H"
    QTest::addColumn<int>("bottom");   // first row below the cell

    // Em 20: ascent 18.6 -> 19, descent 4.7 -> 5.
    QTest::newRow("top") << "DejaVu Sans" << -20 << 0 << 30 << 1.0 << 30 << 49 << 54;
    QTest::newRow("baseline") << "DejaVu Sans" << -20 << 24 << 40 << 1.0 << 21 << 40 << 45;
    QTest::newRow("bottom") << "DejaVu Sans" << -20 << 8 << 40 << 1.0 << 16 << 35 << 40;
    // A cell of 24: em 20.6 -> 21, ascent 19.5 -> 19, descent 5.0 -> 5.
    QTest::newRow("cell height") << "DejaVu Sans" << 24 << 0 << 30 << 1.0 << 30 << 49 << 54;
    // At 1.1 times: the point at 37.4 -> 37, em 22, ascent 20.4 -> 20,
    // descent 5.2 -> 5; the exact sum 57.8 would put the baseline on 58.
    QTest::newRow("fractional reference point")
        << "DejaVu Sans" << -20 << 0 << 34 << 1.1 << 37 << 57 << 62;
    // Em 20: ascent 17.6 -> 18, descent 3.9 -> 4; baseline 36, "H" 1.0 above.
    QTest::newRow("Windows descent") << "IPAGothic" << -20 << 8 << 40 << 1.0 << 18 << 35 << 40;
    // A cell of 44: em 40.9 -> 41, ascent 36.1 -> 36, descent 8.0 -> 8;
    // baseline 46, "H" 2.1 above.
    QTest::newRow("Windows cell height") << "IPAGothic" << 44 << 0 << 10 << 1.0 << 10 << 44 << 54;
    // Em 10: ascent 24.1 -> 24, descent 18.6 -> 19; baseline 34.
    QTest::newRow("Windows cell of a tall font")
        << "DejaVu Math TeX Gyre" << -10 << 0 << 10 << 1.0 << 10 << 34 << 53;
}

void MetafileRenderTest::textCellSitsOnWholeDevicePixels() {
    QFETCH(QString, family);
    QFETCH(int, height);
    QFETCH(int, align);
    QFETCH(int, y);
    QFETCH(double, scale);
    QFETCH(int, top);
    QFETCH(int, inkEnd);
    QFETCH(int, bottom);
    if (!installed(family)) {
        QSKIP(qPrintable(family + QStringLiteral(" is not installed")));
    }
    const Bytes file = EmfBuilder(200, 100)
                           .font(1, height, family.toStdU16String())
                           .select(1)
                           .record(25, {0x00FFFF}) // yellow background, opaque
                           .record(22, {align})
                           .textW(20, y, u"H ")
                           .finish();
    const QImage image = render(file, static_cast<int>(200 * scale), static_cast<int>(100 * scale));
    int firstTouched = -1, lastTouched = -1, lastInk = -1;
    for (int row = 0; row < image.height(); ++row) {
        bool touched = false;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, row);
            touched = touched || pixel != kWhite;
            lastInk = qGray(pixel) < 128 ? row : lastInk;
        }
        if (touched) {
            firstTouched = firstTouched < 0 ? row : firstTouched;
            lastTouched = row;
        }
    }
    QCOMPARE(firstTouched, top);
    QCOMPARE(lastTouched + 1, bottom);
    QCOMPARE(lastInk + 1, inkEnd);
}

// A font that asks for a narrow width draws narrow glyphs also where the file
// places every character: spaced-out letters with gaps between them.
void MetafileRenderTest::narrowFontKeepsItsGlyphsNarrowAtPlacedCharacters() {
    const auto inkColumns = [](int width) {
        const Bytes file = EmfBuilder(200, 100)
                               .font(1, -40, u"DejaVu Sans", 0, 700, width)
                               .select(1)
                               .record(kSetBkMode, {1})
                               .textW(20, 20, u"HHHH", {30, 30, 30, 30})
                               .finish();
        const QImage image = render(file, 200, 100);
        int columns = 0;
        for (int x = 20; x < 140; ++x) {
            columns += darkPixels(image, QRect(x, 20, 1, 60)) > 0;
        }
        return columns;
    };
    const int natural = inkColumns(0);
    const int narrow = inkColumns(8);
    QVERIFY2(narrow < natural * 2 / 3,
             qPrintable(QStringLiteral("%1 of %2").arg(narrow).arg(natural)));
}

// Text is drawn from a face at the size it lands at on the device, each
// glyph on the whole pixel nearest its place: the same letter at places half
// a pixel apart comes out as the same pixels, not as a sharp copy and a copy
// smeared over one more column.
void MetafileRenderTest::glyphsSitOnWholeDevicePixels() {
    const Bytes file = EmfBuilder(200, 40)
                           .font(1, -14, u"DejaVu Sans")
                           .select(1)
                           .record(kSetBkMode, {1})
                           .textW(10, 10, u"ll", {21, 21})
                           .finish();
    // At one and a half times its size the second l is 31.5 pixels on.
    const QImage image = render(file, 300, 60);
    const auto inkColumns = [&](int from, int to) {
        std::vector<std::vector<int>> columns;
        for (int x = from; x < to; ++x) {
            std::vector<int> column;
            for (int y = 0; y < image.height(); ++y) {
                column.push_back(qGray(image.pixel(x, y)));
            }
            if (*std::min_element(column.begin(), column.end()) < 250) {
                columns.push_back(std::move(column));
            }
        }
        return columns;
    };
    const auto first = inkColumns(10, 40);
    QVERIFY(!first.empty());
    QCOMPARE(inkColumns(40, 75), first);
}

// The glyphs' ink grows with the picture drawn larger and with the pixels
// per point of the device drawn on.
void MetafileRenderTest::glyphsTakeTheSizeTheyLandAt_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("ratio");
    QTest::newRow("own size") << 1.0 << 1.0;
    QTest::newRow("enlarged") << 2.5 << 1.0;
    QTest::newRow("shrunk") << 0.5 << 1.0;
    QTest::newRow("device of two pixels a point") << 1.0 << 2.0;
}

void MetafileRenderTest::glyphsTakeTheSizeTheyLandAt() {
    QFETCH(double, scale);
    QFETCH(double, ratio);
    const Metafile picture = readMetafile(EmfBuilder(100, 60)
                                              .font(1, -40, u"DejaVu Sans")
                                              .select(1)
                                              .record(kSetBkMode, {1})
                                              .textW(10, 10, u"H", {30})
                                              .finish());
    const double device = scale * ratio;
    QImage image(QSize(100, 60) * device, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        paintMetafile(painter, picture, QRectF(0, 0, 100 * scale, 60 * scale));
    }
    int top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        if (darkPixels(image, QRect(0, y, image.width(), 1)) > 0) {
            top = std::min(top, y);
            bottom = y;
        }
    }
    // DejaVu Sans's capitals stand 0.73 of an em tall.
    const double expected = 40 * 0.729 * device;
    QVERIFY2(std::abs((bottom - top + 1) - expected) <= 1.5,
             qPrintable(QStringLiteral("%1 rows, not %2").arg(bottom - top + 1).arg(expected)));
}

// A face this system lacks is drawn in a stand-in of its kind: a name that
// says serif (with no family in the font) gets a serif face.
void MetafileRenderTest::unknownFaceStandsInByItsName() {
    const auto drawn = [](const std::u16string& face) {
        return render(EmfBuilder(200, 60)
                          .font(1, -40, face)
                          .select(1)
                          .record(kSetBkMode, {1})
                          .textW(10, 10, u"Hamburg")
                          .finish(),
                      200, 60);
    };
    QFont serif;
    serif.setStyleHint(QFont::Serif);
    serif.setFamilies({QStringLiteral("Harpoly No Such Face")});
    QFont sans = serif;
    sans.setStyleHint(QFont::SansSerif);
    if (QFontInfo(serif).family() == QFontInfo(sans).family()) {
        QSKIP("this system has no serif face apart from its sans-serif one");
    }
    QCOMPARE(drawn(u"Nowhere Old Roman"), drawn(u"Nowhere Serif"));
    QVERIFY(drawn(u"Nowhere Old Roman") != drawn(u"Nowhere Grotesk"));
}

void MetafileRenderTest::hatchedBrushLeavesGapsWhenTransparent() {
    const Bytes file = EmfBuilder(100, 100)
                           .createBrush(1, 2 /*BS_HATCHED*/, 0x000000, 4 /*HS_CROSS*/)
                           .select(1)
                           .select(kNullPen)
                           .record(kSetBkMode, {1})
                           .rectangle(0, 0, 100, 100)
                           .finish();
    const QImage image = render(file, 100, 100);
    const int dark = darkPixels(image, QRect(10, 10, 80, 80));
    QVERIFY(dark > 200);
    QVERIFY(dark < 80 * 80 / 2);
}

void MetafileRenderTest::pictureDrawnAtOtherSizesStaysSharp() {
    const Bytes file = filledWith(0xFF0000).rectangle(20, 20, 80, 60).finish();
    // Shrunk to half (fit mode) and enlarged four times: the rectangle's edges
    // fall on the scaled pixels, with nothing blurred around them (the fill
    // of a shape without a pen ends a screen pixel inside the scaled box).
    const QImage half = render(file, 50, 50);
    QCOMPARE(half.pixel(10, 10), kRed);
    QCOMPARE(half.pixel(38, 28), kRed);
    QCOMPARE(half.pixel(9, 10), kWhite);
    QCOMPARE(half.pixel(10, 9), kWhite);
    QCOMPARE(half.pixel(39, 28), kWhite);
    QCOMPARE(half.pixel(38, 29), kWhite);
    const QImage big = render(file, 400, 400);
    QCOMPARE(big.pixel(80, 80), kRed);
    QCOMPARE(big.pixel(79, 80), kWhite);
    QCOMPARE(big.pixel(318, 238), kRed);
    QCOMPARE(big.pixel(319, 238), kWhite);
    QCOMPARE(big.pixel(318, 239), kWhite);
}

// Drawn at another size, a one-pixel line's coordinate is scaled and then
// rounded to the nearest row, as Windows does when it plays a picture into a
// rectangle of another size: neither cut down to the row above nor moved a
// further half pixel on.
// The first and last pixel that is not white along a row or a column.
QPair<int, int> inkSpan(const QImage& image, int at, bool alongRow) {
    QPair<int, int> span{-1, -1};
    const int n = alongRow ? image.width() : image.height();
    for (int i = 0; i < n; ++i) {
        const QRgb c = alongRow ? image.pixel(i, at) : image.pixel(at, i);
        if (qGray(c) < 250) {
            span.second = i;
            if (span.first < 0) {
                span.first = i;
            }
        }
    }
    return span;
}

using Span = QPair<int, int>;

void MetafileRenderTest::boxShapesLeaveOutTheirRightAndBottomPixels_data() {
    QTest::addColumn<Bytes>("file"); // a 100 x 100 picture
    QTest::addColumn<int>("side");   // drawn this many pixels square
    QTest::addColumn<int>("row");    // scanned across
    QTest::addColumn<Span>("columns");
    QTest::addColumn<int>("column"); // scanned down
    QTest::addColumn<Span>("rows");

    // The box 20..80 x 20..60: with a pen, the outline runs on its left and
    // top pixels and on the last ones inside its right and bottom edges;
    // without a pen the fill is a pixel narrower and shorter still.
    const Bytes outlined = EmfBuilder(100, 100).rectangle(20, 20, 80, 60).finish();
    const Bytes filled = filledWith(0xFF0000).rectangle(20, 20, 80, 60).finish();
    QTest::newRow("rectangle, pen") << outlined << 100 << 40 << Span{20, 79} << 50 << Span{20, 59};
    QTest::newRow("rectangle, no pen") << filled << 100 << 40 << Span{20, 78} << 50 << Span{20, 58};
    QTest::newRow("rectangle given from its bottom right corner")
        << EmfBuilder(100, 100).rectangle(80, 60, 20, 20).finish() << 100 << 40 << Span{20, 79}
        << 50 << Span{20, 59};
    // Drawn 1.3 times: the box lands on 26..104 x 26..78, and the pixel left
    // out is one of the screen's, not 1.3 of them.
    QTest::newRow("rectangle, pen, 1.3x")
        << outlined << 130 << 52 << Span{26, 103} << 65 << Span{26, 77};
    QTest::newRow("rectangle, no pen, 1.3x")
        << filled << 130 << 52 << Span{26, 102} << 65 << Span{26, 76};
    QTest::newRow("rectangle, no pen, twice")
        << filled << 200 << 80 << Span{40, 158} << 100 << Span{40, 118};
    QTest::newRow("ellipse, pen") << EmfBuilder(100, 100).ellipse(20, 20, 80, 60).finish() << 100
                                  << 40 << Span{20, 79} << 50 << Span{20, 59};
    QTest::newRow("ellipse, no pen") << filledWith(0xFF0000).ellipse(20, 20, 80, 60).finish() << 100
                                     << 40 << Span{20, 78} << 50 << Span{20, 58};
    QTest::newRow("round rectangle, no pen")
        << filledWith(0xFF0000).record(kRoundRect, {20, 20, 80, 60, 10, 10}).finish() << 100 << 40
        << Span{20, 78} << 50 << Span{20, 58};
    // A text record written in GM_ADVANCED: the rectangles after it keep
    // their right and bottom edges.
    QTest::newRow("rectangle after an advanced-mode text")
        << EmfBuilder(100, 100)
               .record(84, {0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})
               .rectangle(20, 20, 80, 60)
               .finish()
        << 100 << 40 << Span{20, 80} << 50 << Span{20, 60};
    // GDI+ records fill their whole box.
    QTest::newRow("EMF+ ellipse") << EmfBuilder(100, 100)
                                         .comment(EmfPlusRecords()
                                                      .header(false)
                                                      .record(0x400E, 0x8000,
                                                              joined(words({0xFFFF0000u}),
                                                                     floats({20, 20, 60, 40})))
                                                      .comment())
                                         .finish()
                                  << 100 << 40 << Span{20, 79} << 50 << Span{20, 59};
    // A WMF is always in the compatible mode.
    QTest::newRow("WMF rectangle, pen")
        << WmfBuilder(0, 0, 100, 100, 96).windowExt(100, 100).rectangle(20, 20, 80, 60).finish()
        << 100 << 40 << Span{20, 79} << 50 << Span{20, 59};
    QTest::newRow("WMF rectangle, no pen, 1.3x")
        << WmfBuilder(0, 0, 100, 100, 96)
               .windowExt(100, 100)
               .createPen(5, 0, 0)
               .select(0)
               .createBrush(0, 0x0000FF)
               .select(1)
               .rectangle(20, 20, 80, 60)
               .finish()
        << 130 << 52 << Span{26, 102} << 65 << Span{26, 76};
}

void MetafileRenderTest::boxShapesLeaveOutTheirRightAndBottomPixels() {
    QFETCH(Bytes, file);
    QFETCH(int, side);
    QFETCH(int, row);
    QFETCH(Span, columns);
    QFETCH(int, column);
    QFETCH(Span, rows);
    const QImage image = render(file, side, side);
    QCOMPARE(inkSpan(image, row, true), columns);
    QCOMPARE(inkSpan(image, column, false), rows);
}

void MetafileRenderTest::thinLineLandsOnItsRoundedRow_data() {
    QTest::addColumn<int>("y");    // of the line, in the 100 x 100 picture
    QTest::addColumn<int>("side"); // the picture drawn this many pixels square
    QTest::addColumn<int>("row");  // the one row it darkens

    QTest::newRow("own size") << 50 << 100 << 50;
    QTest::newRow("15.6 rounds up") << 15 << 104 << 16;
    QTest::newRow("15.45 rounds down") << 15 << 103 << 15;
    QTest::newRow("53.56 rounds up") << 52 << 103 << 54;
    QTest::newRow("62.4 rounds down") << 60 << 104 << 62;
    QTest::newRow("enlarged twice") << 21 << 200 << 42;
}

void MetafileRenderTest::thinLineLandsOnItsRoundedRow() {
    QFETCH(int, y);
    QFETCH(int, side);
    QFETCH(int, row);
    const QImage image =
        render(EmfBuilder(100, 100).moveTo(10, y).lineTo(90, y).finish(), side, side);
    QList<int> dark;
    for (int r = 0; r < image.height(); ++r) {
        if (qGray(image.pixel(side / 2, r)) < 128) {
            dark.append(r);
        }
    }
    QCOMPARE(dark, QList<int>{row});
}

void MetafileRenderTest::exposedPartOnlyIsDrawn() {
    // Scrolling a large picture redraws only what comes into view: a shape
    // wholly outside the exposed part is left alone.
    const Bytes file =
        filledWith(0xFF0000).rectangle(0, 0, 40, 100).rectangle(60, 0, 100, 100).finish();
    const Metafile picture = readMetafile(file);
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintMetafile(painter, picture, QRectF(0, 0, 100, 100), QRectF(0, 0, 50, 100));
    painter.end();
    QCOMPARE(image.pixel(20, 50), kRed);
    QCOMPARE(image.pixel(80, 50), kWhite);
}

void MetafileRenderTest::timeBudgetEndsAHostileDrawing() {
    // 200,000 shapes each covering the whole picture would take minutes.
    EmfBuilder e(2000, 2000);
    e.createBrush(1, 0, 0xFF0000).select(1);
    for (int i = 0; i < 200'000; ++i) {
        e.ellipse(-2000, -2000, 4000, 4000);
    }
    const Metafile picture = readMetafile(e.finish());
    QCOMPARE(picture.drawing.items.size(), std::size_t{200'000});
    // (How soon it ends is timed by the metafile benchmark.)
    const QImage image =
        renderMetafile(picture, 2000, 2000, Qt::white, std::chrono::milliseconds(50));
    QCOMPARE(image.pixel(1000, 1000), kRed); // what was drawn stays
}

void MetafileRenderTest::driverStringGlyphNumbersDrawnFromTheNamedFaceOnly() {
    // The glyph of "H" in an installed face, by its number; the same number
    // in a face that is not installed would be some other glyph of a stand-in.
    QFont face;
    face.setFamilies({QStringLiteral("DejaVu Sans")});
    const QRawFont raw = QRawFont::fromFont(face);
    if (raw.familyName() != QStringLiteral("DejaVu Sans")) {
        QSKIP("DejaVu Sans is not installed");
    }
    const quint32 glyph = raw.glyphIndexesForString(QStringLiteral("H")).value(0);
    QVERIFY(glyph != 0);
    for (const auto& [family, drawn] :
         {std::pair(std::u16string(u"DejaVu Sans"), true),
          std::pair(std::u16string(u"No Such Face Anywhere"), false)}) {
        Bytes data = words({0xFF000000u, 0, 0, 1});
        put16(data, static_cast<std::uint16_t>(glyph));
        const Bytes file = EmfBuilder(100, 100)
                               .comment(EmfPlusRecords()
                                            .header(false)
                                            .font(3, 60, family)
                                            .record(0x4036, 0x8003, joined(data, floats({20, 80})))
                                            .comment())
                               .finish();
        const QImage image = render(file, 100, 100);
        QCOMPARE(darkPixels(image, QRect(15, 20, 60, 65)) > 200, drawn);
    }
}

// Metafiles name the faces of Windows; their metric-compatible stand-ins are
// drawn for them (the same advances keep the file's layout), not whatever a
// family or a style guess would pick.
void MetafileRenderTest::namedFacesDrawnByTheirMetricTwins_data() {
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("drawn");
    QTest::newRow("Arial") << "Arial"
                           << "Liberation Sans";
    QTest::newRow("Helvetica") << "Helvetica"
                               << "Liberation Sans";
    QTest::newRow("Times New Roman") << "Times New Roman"
                                     << "Liberation Serif";
    QTest::newRow("Courier New") << "Courier New"
                                 << "Liberation Mono";
    QTest::newRow("Calibri") << "Calibri"
                             << "Carlito";
    QTest::newRow("Cambria") << "Cambria"
                             << "Caladea";
}

void MetafileRenderTest::namedFacesDrawnByTheirMetricTwins() {
    QFETCH(QString, named);
    QFETCH(QString, drawn);
    if (!installed(drawn)) {
        QSKIP(qPrintable(drawn + QStringLiteral(" is not installed")));
    }
    const auto picture = [](const QString& face) {
        return render(EmfBuilder(300, 60)
                          .font(1, -30, face.toStdU16String())
                          .select(1)
                          .record(kSetBkMode, {1})
                          .textW(10, 10, u"Rag jiffy 0123")
                          .finish(),
                      300, 60);
    };
    const QImage twin = picture(drawn);
    QVERIFY(darkPixels(twin, twin.rect()) > 100);
    QCOMPARE(picture(named), twin);
}

// A font's width (lfWidth) is compared with the lowercase-weighted average
// width of its face: Arial's and Liberation Sans's is 904/2048 of the em
// (Liberation Sans's own OS/2 average is 1187/2048). A font of a 128-pixel
// em that asks for 56 or 57 pixels draws its natural glyphs, one asking for
// 113 draws them twice as wide, one asking for 28 half as wide. Measured by
// the ink of a run without advances against the same run with no width.
void MetafileRenderTest::askedWidthMeasuredAgainstTheLowercaseAverage_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<double>("ratio");
    QTest::newRow("natural, rounded down") << 56 << 1.0;
    QTest::newRow("natural, rounded up") << 57 << 1.0;
    QTest::newRow("twice") << 113 << 2.0;
    QTest::newRow("half") << 28 << 0.5;
}

void MetafileRenderTest::askedWidthMeasuredAgainstTheLowercaseAverage() {
    QFETCH(int, width);
    QFETCH(double, ratio);
    if (!installed(QStringLiteral("Liberation Sans"))) {
        QSKIP("Liberation Sans is not installed");
    }
    const auto inkWidth = [](int asked) {
        const QImage image = render(EmfBuilder(800, 160)
                                        .font(1, -128, u"Liberation Sans", 0, 400, asked)
                                        .select(1)
                                        .record(kSetBkMode, {1})
                                        .textW(10, 10, u"nnnn")
                                        .finish(),
                                    800, 160);
        const auto runs = inkRuns(image);
        return runs.empty() ? 0 : runs.back().second - runs.front().first + 1;
    };
    const double natural = inkWidth(0);
    QVERIFY(natural > 200);
    const double got = inkWidth(width) / natural;
    QVERIFY2(std::abs(got - ratio) < 0.03,
             qPrintable(QStringLiteral("%1 times as wide, not %2").arg(got).arg(ratio)));
}

// Every glyph of an upright run starts on a whole device pixel as Windows
// puts it: with advances from the file, at the rounded device place of its
// accumulated logical place (not at a sum of rounded advances); without
// them, a whole-pixel advance of the face at its size on the device, the
// same for every like glyph. Each "l" comes out as the same pixels.
void MetafileRenderTest::glyphsOfARunStartOnTheirDevicePixels_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("height");
    QTest::addColumn<std::vector<int>>("advances");
    QTest::addColumn<std::vector<int>>("gaps"); // empty: all alike
    QTest::addColumn<int>("width");             // lfWidth; 0 natural

    // Places 12, 20.4, 28.8, 37.2, 45.6 -> 12, 20, 29, 37, 46.
    QTest::newRow("enlarged 1.2") << 1.2 << -14 << std::vector<int>{7, 7, 7, 7, 7}
                                  << std::vector<int>{8, 9, 8, 9} << 0;
    // Places 8, 15.2, 22.4, 29.6, 36.8 -> 8, 15, 22, 30, 37.
    QTest::newRow("shrunk 0.8") << 0.8 << -14 << std::vector<int>{9, 9, 9, 9, 9}
                                << std::vector<int>{7, 7, 8, 7} << 0;
    // Places 10, 17, 23, 30, 36 at the picture's own size.
    QTest::newRow("uneven advances")
        << 1.0 << -14 << std::vector<int>{7, 6, 7, 6, 7} << std::vector<int>{7, 6, 7, 6} << 0;
    // DejaVu Sans's "l" is 569/2048 em: 5.56 pixels at 20, which the face's
    // own fractional advances would space 6, 5, 6, 5.
    QTest::newRow("no advances") << 1.0 << -20 << std::vector<int>{} << std::vector<int>{} << 0;
    QTest::newRow("no advances, enlarged 1.3")
        << 1.3 << -20 << std::vector<int>{} << std::vector<int>{} << 0;
    // A font narrowed to about half its width: its glyphs are scaled, and
    // still start on whole pixels.
    QTest::newRow("narrowed, enlarged 1.2")
        << 1.2 << -14 << std::vector<int>{7, 7, 7, 7, 7} << std::vector<int>{8, 9, 8, 9} << 4;
    QTest::newRow("narrowed, no advances")
        << 1.3 << -20 << std::vector<int>{} << std::vector<int>{} << 5;
}

void MetafileRenderTest::glyphsOfARunStartOnTheirDevicePixels() {
    QFETCH(double, scale);
    QFETCH(int, height);
    QFETCH(std::vector<int>, advances);
    QFETCH(std::vector<int>, gaps);
    QFETCH(int, width);
    const Bytes file = EmfBuilder(200, 40)
                           .font(1, height, u"DejaVu Sans", 0, 400, width)
                           .select(1)
                           .record(kSetBkMode, {1})
                           .textW(10, 10, u"lllll", advances)
                           .finish();
    const QImage image = render(file, static_cast<int>(std::lround(200 * scale)),
                                static_cast<int>(std::lround(40 * scale)));
    const auto runs = inkRuns(image);
    QCOMPARE(runs.size(), std::size_t{5});
    std::vector<int> got;
    for (std::size_t i = 1; i < runs.size(); ++i) {
        got.push_back(runs[i].first - runs[i - 1].first);
        QCOMPARE(image.copy(runs[i].first, 0, runs[i].second - runs[i].first + 1, image.height()),
                 image.copy(runs[0].first, 0, runs[0].second - runs[0].first + 1, image.height()));
    }
    if (gaps.empty()) {
        QVERIFY2(std::all_of(got.begin(), got.end(), [&](int g) { return g == got.front(); }),
                 qPrintable(QStringLiteral("gaps %1 %2 %3 %4")
                                .arg(got[0])
                                .arg(got[1])
                                .arg(got[2])
                                .arg(got[3])));
    } else {
        QCOMPARE(got, gaps);
    }
}

QTEST_MAIN(MetafileRenderTest)
#include "metafile_render_test.moc"
