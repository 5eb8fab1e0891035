#pragma once

// Metafiles written byte by byte for the tests: EMF and WMF (plain or
// placeable) records put together from their fields, and small DIBs.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace harpoly::metafile_testing {

using Bytes = std::vector<std::uint8_t>;

void put16(Bytes& out, std::uint32_t v);
void put32(Bytes& out, std::uint32_t v);
void putFloat(Bytes& out, float v);

// COLORREF 0x00BBGGRR from 0xRRGGBB.
std::uint32_t colorRef(std::uint32_t rgb);

// A bottom-up 24-bit DIB: BITMAPINFOHEADER and rows; pixel (x, y), y from the
// top, is colour(x, y) as 0xRRGGBB.
struct Dib {
    Bytes info;
    Bytes bits;
    Bytes packed() const; // info followed by bits, as WMF records hold it
};
Dib makeDib24(int width, int height, const std::function<std::uint32_t(int x, int y)>& colour);
// A bottom-up 32-bit DIB of premultiplied pixels, colour(x, y) as 0xAARRGGBB
// (straight); with `bitfields` the header names the BGRA masks (BI_BITFIELDS).
Dib makeDib32(int width, int height, const std::function<std::uint32_t(int x, int y)>& colour,
              bool bitfields = false);

// An EMF. The reference device is a screen of 96 pixels per inch (960 x 960
// pixels on 254 x 254 mm); the picture's frame is given in pixels of it.
class EmfBuilder {
public:
    EmfBuilder(int widthPx, int heightPx);
    // A header of the caller's own: frame in hundredths of a millimetre,
    // bounds in pixels, the device in pixels and millimetres, and (when not
    // zero) in micrometres.
    struct Header {
        std::int32_t bounds[4] = {0, 0, 0, 0};
        std::int32_t frame[4] = {0, 0, 0, 0};
        std::int32_t device[2] = {960, 960};
        std::int32_t millimetres[2] = {254, 254};
        std::int32_t micrometres[2] = {0, 0};
        // When not empty: an 88-byte header followed by this description, as
        // many programs write it (no extension fields).
        std::u16string description;
    };
    explicit EmfBuilder(const Header& header);

    // A record of 32-bit fields.
    EmfBuilder& record(std::uint32_t type, std::initializer_list<std::int64_t> fields);
    // A record whose body (after type and size) the caller made.
    EmfBuilder& raw(std::uint32_t type, const Bytes& body);
    // A gradient fill: vertices (x, y, 0xRRGGBB) and meshes of vertex
    // numbers (two a rectangle in modes 0 and 1, three a triangle in mode 2).
    struct GradientVertex {
        int x;
        int y;
        std::uint32_t rgb;
    };
    EmfBuilder& gradientFill(std::uint32_t mode, const std::vector<GradientVertex>& vertices,
                             const std::vector<std::uint32_t>& meshes);
    // Bytes as they are: a record with a size of the caller's choice.
    EmfBuilder& bytes(const Bytes& data);

    EmfBuilder& createPen(std::uint32_t index, std::uint32_t style, int width, std::uint32_t rgb);
    EmfBuilder& createBrush(std::uint32_t index, std::uint32_t style, std::uint32_t rgb,
                            std::uint32_t hatch = 0);
    EmfBuilder& select(std::uint32_t index);
    EmfBuilder& rectangle(int l, int t, int r, int b);
    EmfBuilder& ellipse(int l, int t, int r, int b);
    EmfBuilder& moveTo(int x, int y);
    EmfBuilder& lineTo(int x, int y);
    // Types 2 (POLYBEZIER), 3 (POLYGON), 4 (POLYLINE) and their 16-bit forms 85-87.
    EmfBuilder& poly(std::uint32_t type, const std::vector<std::pair<int, int>>& points);
    // POLYPOLYGON16 (91) or POLYPOLYGON (8).
    EmfBuilder& polyPolygon(bool sixteen,
                            const std::vector<std::vector<std::pair<int, int>>>& figures);
    EmfBuilder& setWorldTransform(float m11, float m12, float m21, float m22, float dx, float dy);
    // `width`: the average character width the font asks for; 0 its own.
    // `escapement`: the baseline's angle in tenths of a degree.
    EmfBuilder& font(std::uint32_t index, int height, const std::u16string& face,
                     std::uint8_t charset = 0, int weight = 400, int width = 0, int escapement = 0);
    // EXTTEXTOUTW; `advances` one per unit, or empty.
    EmfBuilder& textW(int x, int y, const std::u16string& text,
                      const std::vector<int>& advances = {}, std::uint32_t options = 0);
    // EXTTEXTOUTA; bytes in the font's character set.
    EmfBuilder& textA(int x, int y, const std::string& bytes,
                      const std::vector<int>& advances = {});
    // STRETCHDIBITS of the whole DIB onto (x, y, w, h).
    EmfBuilder& stretchDib(int x, int y, int w, int h, const Dib& dib,
                           std::uint32_t rop = 0x00CC0020u);
    // ALPHABLEND of the whole DIB onto (x, y, w, h): per-pixel alpha when
    // `pixelAlpha`, and a constant alpha.
    EmfBuilder& alphaBlend(int x, int y, int w, int h, const Dib& dib, bool pixelAlpha,
                           std::uint8_t constantAlpha);
    // A comment record holding `data`.
    EmfBuilder& comment(const Bytes& data);

    // Ends with EMR_EOF and fills in the header's totals.
    Bytes finish() const;

private:
    Bytes bytes_;
    std::uint32_t records_ = 1;
};

// EMF+ records, to be put into EMF comments (EmfBuilder::comment).
class EmfPlusRecords {
public:
    // The EMF+ header: `dual` when the EMF records hold the same picture.
    EmfPlusRecords& header(bool dual, std::uint32_t dpi = 96);
    EmfPlusRecords& record(std::uint16_t type, std::uint16_t flags, const Bytes& data);
    // Object records (their data as GDI+ stores them).
    EmfPlusRecords& solidBrush(std::uint8_t id, std::uint32_t argb);
    EmfPlusRecords& pen(std::uint8_t id, float width, std::uint32_t argb);
    // A path of lines through `points`, closed when asked.
    EmfPlusRecords& path(std::uint8_t id, const std::vector<std::pair<float, float>>& points,
                         bool closed);
    EmfPlusRecords& font(std::uint8_t id, float emSize, const std::u16string& family);
    // Gradient brushes: `optional` holds the optional fields that `flags`
    // announce (a transform, blend colours or factors), `wrap` the wrap mode
    // (0 tile ... 4 clamp). A linear gradient from `from` to `to` across the
    // rectangle (x, y, width, height).
    EmfPlusRecords& linearGradient(std::uint8_t id, std::initializer_list<float> rect,
                                   std::uint32_t from, std::uint32_t to, std::uint32_t flags = 0,
                                   const Bytes& optional = {}, std::uint32_t wrap = 0);
    // From `centre` at (cx, cy) out to `surround` at the polygon `boundary`.
    EmfPlusRecords& pathGradient(std::uint8_t id, std::uint32_t centre, float cx, float cy,
                                 std::uint32_t surround,
                                 const std::vector<std::pair<float, float>>& boundary,
                                 std::uint32_t flags = 0, const Bytes& optional = {});
    // From `centre` at (cx, cy) out to the colours `surround` of the points
    // of `boundary` (plusPolygon, or plusPathBoundary with flag 1).
    EmfPlusRecords& pathGradientBrush(std::uint8_t id, std::uint32_t centre, float cx, float cy,
                                      const std::vector<std::uint32_t>& surround,
                                      const Bytes& boundary, std::uint32_t flags = 0,
                                      const Bytes& optional = {});
    // A texture of 32-bit ARGB pixels, row by row, `width` to a row.
    EmfPlusRecords& textureBrush(std::uint8_t id, int width, const std::vector<std::uint32_t>& argb,
                                 std::uint32_t wrap = 0);
    // A region object of `nodes` (made by regionRect, regionOf and the like).
    EmfPlusRecords& region(std::uint8_t id, const Bytes& nodes);
    // An image object holding a whole metafile (an EMF: type 3).
    EmfPlusRecords& metafileImage(std::uint8_t id, const Bytes& metafile);
    // The comment data: the EMF+ identifier and the records.
    Bytes comment() const;

private:
    Bytes records_;
};

// Region nodes: a rectangle, everything, and two nodes combined by `mode`
// (1 and, 2 or, 3 xor, 4 exclude, 5 complement).
Bytes regionRect(float x, float y, float width, float height);
Bytes regionEverything();
Bytes regionOf(std::uint32_t mode, const Bytes& left, const Bytes& right);

// A path's data as a path object holds it: float points and their types
// (0 start, 1 line, 3 Bezier, | 0x80 closing the figure).
Bytes plusPathData(const std::vector<std::pair<float, float>>& points,
                   const std::vector<std::uint8_t>& types);
// A path gradient's boundary: a polygon (its count and points), or a path
// (its size and data).
Bytes plusPolygon(const std::vector<std::pair<float, float>>& points);
Bytes plusPathBoundary(const std::vector<std::pair<float, float>>& points,
                       const std::vector<std::uint8_t>& types);

// Floats and 32-bit words as EMF+ records store them, and two runs of bytes
// one after the other.
Bytes floats(std::initializer_list<float> values);
Bytes words(std::initializer_list<std::uint32_t> values);
Bytes joined(Bytes a, const Bytes& b);

// EMF+ records of every family the reader draws (objects, shapes, curves,
// an image, text, transforms, saved states, clips), without the EMF+
// identifier and header: the seeds of the EMF+ fuzz target.
std::vector<Bytes> sampleEmfPlusRecords();

// A WMF; placeable when a box is given.
class WmfBuilder {
public:
    WmfBuilder(); // plain
    WmfBuilder(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom,
               std::uint16_t unitsPerInch);

    // A record of 16-bit parameters, in the order the record stores them.
    WmfBuilder& record(std::uint16_t function, std::initializer_list<std::int32_t> params);
    WmfBuilder& raw(std::uint16_t function, const Bytes& params);
    WmfBuilder& bytes(const Bytes& data);

    WmfBuilder& windowOrg(int x, int y);
    WmfBuilder& windowExt(int x, int y);
    WmfBuilder& createPen(std::uint16_t style, int width, std::uint32_t rgb);
    WmfBuilder& createBrush(std::uint16_t style, std::uint32_t rgb, std::uint16_t hatch = 0);
    WmfBuilder& createFont(int height, const std::string& face, std::uint8_t charset);
    WmfBuilder& select(std::uint16_t index);
    WmfBuilder& rectangle(int l, int t, int r, int b);
    WmfBuilder& textOut(int x, int y, const std::string& bytes);
    WmfBuilder& stretchDib(int x, int y, int w, int h, const Dib& dib);

    Bytes finish() const;

private:
    Bytes placeable_;
    Bytes records_;
    std::uint32_t largest_ = 3;
};

// Metafiles with every record family the reader draws: objects, mapping,
// shapes, paths and clips, text in both encodings, bitmaps and regions. An
// EMF, a placeable WMF, a plain WMF and an EMF of EMF+ records only.
std::vector<Bytes> sampleMetafiles();

} // namespace harpoly::metafile_testing
