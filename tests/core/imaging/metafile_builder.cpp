/*
 * Builds EMF, EMF+ and WMF byte streams in memory for the metafile reader's tests, writing every
 * number little-endian through put16, put32 and putFloat. EmfBuilder starts from a header, appends
 * each record through raw (type, size, body) and counts them. finish works on a copy: it adds a
 * closing record and patches the total size, record count and a header field. EmfPlusRecords
 * collects EMF+ records, which comment() puts behind a leading word so that EmfBuilder::comment
 * can carry them. WmfBuilder keeps its optional placeable header apart from its records and tracks
 * the largest record, so finish can write the standard header in front. sampleMetafiles and
 * sampleEmfPlusRecords chain these calls into fixed sample files.
 */
#include "imaging/metafile_builder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace harpoly::metafile_testing {

// Writes the low byte first. Anything above 16 bits is dropped, and put32 writes its low half and
// then its high half, so 0x12345678 comes out as 78 56 34 12.
void put16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(Bytes& out, std::uint32_t v) {
    put16(out, v & 0xFFFFu);
    put16(out, v >> 16);
}

// Writes the float's bit pattern as a 32-bit value, so 1.0f comes out as 00 00 80 3F.
void putFloat(Bytes& out, float v) {
    put32(out, std::bit_cast<std::uint32_t>(v));
}

namespace {

// Overwrites four bytes already written, low byte first. It never grows the vector, so at + 4 must
// not exceed its size.
void set32(Bytes& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

// Pads with zero bytes up to the next multiple of 4: 13 bytes become 16, and 16 stays 16.
void padTo4(Bytes& out) {
    while (out.size() % 4) {
        out.push_back(0);
    }
}

} // namespace

std::uint32_t colorRef(std::uint32_t rgb) {
    // Swaps red and blue and drops the top byte, so 0x102030 becomes 0x302010 with red in the low
    // byte.
    return (rgb >> 16 & 0xFFu) | (rgb & 0xFF00u) | (rgb & 0xFFu) << 16;
}

Bytes Dib::packed() const {
    Bytes out = info;
    // Info header followed directly by the pixel bits, the form the WMF stretchDib record embeds.
    out.insert(out.end(), bits.begin(), bits.end());
    return out;
}

// The 40-byte info header holds its own size, width, a positive height, one plane, 24 bits, and
// six zero words for the compression and later fields. Rows are written last row first, the
// bottom-up order that a positive height implies.
Dib makeDib24(int width, int height, const std::function<std::uint32_t(int x, int y)>& colour) {
    Dib dib;
    put32(dib.info, 40);
    put32(dib.info, static_cast<std::uint32_t>(width));
    put32(dib.info, static_cast<std::uint32_t>(height));
    put16(dib.info, 1);
    put16(dib.info, 24);
    for (int i = 0; i < 6; ++i) {
        put32(dib.info, 0);
    }
    // Each row is rounded up to 4 bytes: a width of 3 takes 9 bytes and is padded to 12.
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    for (int row = height - 1; row >= 0; --row) {
        Bytes line;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = colour(x, row);
            // Pixels are stored blue, green, red, taken from the low byte of the 0xRRGGBB value
            // upwards.
            line.push_back(static_cast<std::uint8_t>(c));
            line.push_back(static_cast<std::uint8_t>(c >> 8));
            line.push_back(static_cast<std::uint8_t>(c >> 16));
        }
        line.resize(static_cast<std::size_t>(rowBytes), 0);
        dib.bits.insert(dib.bits.end(), line.begin(), line.end());
    }
    return dib;
}

// Builds a 32-bit DIB whose colours are premultiplied by the alpha in the colour's top byte. With
// bitfields the compression word is 3 and three channel masks follow the 40-byte header, so info
// grows to 52 bytes while its first field still says 40.
Dib makeDib32(int width, int height, const std::function<std::uint32_t(int x, int y)>& colour,
              bool bitfields) {
    Dib dib;
    put32(dib.info, 40);
    put32(dib.info, static_cast<std::uint32_t>(width));
    put32(dib.info, static_cast<std::uint32_t>(height));
    put16(dib.info, 1);
    put16(dib.info, 32);
    put32(dib.info, bitfields ? 3 : 0);
    for (int i = 0; i < 5; ++i) {
        put32(dib.info, 0);
    }
    if (bitfields) {
        for (const std::uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu}) {
            put32(dib.info, mask);
        }
    }
    for (int row = height - 1; row >= 0; --row) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = colour(x, row);
            const std::uint32_t a = c >> 24;
            // Rounded premultiplication: for 0x80FF0000, alpha 128 turns red 255 into
            // (255*128+127)/255 = 128, and the zero channels stay 0.
            const auto pre = [a](std::uint32_t v) { return (v * a + 127) / 255; };
            dib.bits.push_back(static_cast<std::uint8_t>(pre(c & 0xFF)));
            dib.bits.push_back(static_cast<std::uint8_t>(pre(c >> 8 & 0xFF)));
            dib.bits.push_back(static_cast<std::uint8_t>(pre(c >> 16 & 0xFF)));
            // The alpha byte comes last in each pixel, and four bytes per pixel need no row
            // padding.
            dib.bits.push_back(static_cast<std::uint8_t>(a));
        }
    }
    return dib;
}

// ---------------------------------------------------------------- EMF

EmfBuilder::EmfBuilder(int widthPx, int heightPx)
    : EmfBuilder([&] {
          // Bounds are inclusive, so the right and bottom edges are one less than the pixel size.
          Header h;
          h.bounds[2] = widthPx - 1;
          h.bounds[3] = heightPx - 1;
          // Hundredths of a millimetre at 96 pixels per inch, rounded.
          h.frame[2] = static_cast<std::int32_t>((widthPx * 2540 + 48) / 96);
          // For 60 pixels the frame is (60*2540+48)/96 = 1588, where 1587.5 rounds up.
          h.frame[3] = static_cast<std::int32_t>((heightPx * 2540 + 48) / 96);
          return h;
      }()) {}

// The header field after the type is the header's size. With a description, the fixed part ends at
// 88 and the UTF-16 text follows, padded to 4: three characters take 6 bytes, padded to 8, for a
// size of 96. Without one, the header runs on to 108 bytes with the pixel-format, OpenGL and
// micrometre fields. The size, record and handle fields at offsets 48, 52 and 56 are written as
// zero here because only finish knows their values.
EmfBuilder::EmfBuilder(const Header& h) {
    Bytes& b = bytes_;
    const bool described = !h.description.empty();
    const std::size_t descriptionBytes = (h.description.size() * 2 + 3) / 4 * 4;
    put32(b, 1);
    put32(b, static_cast<std::uint32_t>(described ? 88 + descriptionBytes : 108));
    for (const std::int32_t v : h.bounds) {
        put32(b, static_cast<std::uint32_t>(v));
    }
    for (const std::int32_t v : h.frame) {
        put32(b, static_cast<std::uint32_t>(v));
    }
    put32(b, 0x464D4520);
    put32(b, 0x10000);
    put32(b, 0); // nBytes, filled in by finish()
    put32(b, 0); // nRecords
    put16(b, 0); // nHandles
    put16(b, 0);
    put32(b, static_cast<std::uint32_t>(h.description.size()));
    put32(b, described ? 88 : 0);
    put32(b, 0); // palette entries
    put32(b, static_cast<std::uint32_t>(h.device[0]));
    put32(b, static_cast<std::uint32_t>(h.device[1]));
    put32(b, static_cast<std::uint32_t>(h.millimetres[0]));
    put32(b, static_cast<std::uint32_t>(h.millimetres[1]));
    if (described) {
        for (const char16_t c : h.description) {
            put16(b, c);
        }
        padTo4(b);
        // A described header ends with its text, so the 108-byte tail fields are not written.
        return;
    }
    put32(b, 0); // pixel format
    put32(b, 0);
    put32(b, 0); // OpenGL
    put32(b, static_cast<std::uint32_t>(h.micrometres[0]));
    put32(b, static_cast<std::uint32_t>(h.micrometres[1]));
}

// The size field counts the 8 bytes of type and size as well as the body. The body is not padded
// here, so callers that need 4-byte alignment pad it themselves.
EmfBuilder& EmfBuilder::raw(std::uint32_t type, const Bytes& body) {
    put32(bytes_, type);
    put32(bytes_, static_cast<std::uint32_t>(8 + body.size()));
    bytes_.insert(bytes_.end(), body.begin(), body.end());
    ++records_;
    return *this;
}

// Appends a record that is already complete, unchanged. It counts as one record, so data must hold
// exactly one record.
EmfBuilder& EmfBuilder::bytes(const Bytes& data) {
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    ++records_;
    return *this;
}

EmfBuilder& EmfBuilder::record(std::uint32_t type, std::initializer_list<std::int64_t> fields) {
    Bytes body;
    for (const std::int64_t v : fields) {
        // Each field is cut to 32 bits, so -1 is written as FFFFFFFF.
        put32(body, static_cast<std::uint32_t>(v));
    }
    return raw(type, body);
}

EmfBuilder& EmfBuilder::createPen(std::uint32_t index, std::uint32_t style, int width,
                                  std::uint32_t rgb) {
    // The fields are the object index, style, width with a zero second coordinate, and the colour
    // swapped into COLORREF order.
    return record(38, {index, style, width, 0, colorRef(rgb)});
}

EmfBuilder& EmfBuilder::createBrush(std::uint32_t index, std::uint32_t style, std::uint32_t rgb,
                                    std::uint32_t hatch) {
    return record(39, {index, style, colorRef(rgb), hatch});
}

EmfBuilder& EmfBuilder::select(std::uint32_t index) {
    return record(37, {index});
}

EmfBuilder& EmfBuilder::rectangle(int l, int t, int r, int b) {
    // The corners are written left, top, right, bottom, with no reordering.
    return record(43, {l, t, r, b});
}

EmfBuilder& EmfBuilder::ellipse(int l, int t, int r, int b) {
    return record(42, {l, t, r, b});
}

EmfBuilder& EmfBuilder::moveTo(int x, int y) {
    return record(27, {x, y});
}

EmfBuilder& EmfBuilder::lineTo(int x, int y) {
    return record(54, {x, y});
}

EmfBuilder& EmfBuilder::poly(std::uint32_t type, const std::vector<std::pair<int, int>>& points) {
    // The type number alone picks the point size: types from 85 up get 16-bit points, lower ones
    // 32-bit. A 16-bit coordinate wraps, so it has to fit in 16 bits.
    const bool sixteen = type >= 85;
    // The 16 zero bytes fill the bounds rectangle, which is not computed.
    Bytes body(16, 0); // bounds
    put32(body, static_cast<std::uint32_t>(points.size()));
    for (const auto& [x, y] : points) {
        if (sixteen) {
            put16(body, static_cast<std::uint16_t>(x));
            put16(body, static_cast<std::uint16_t>(y));
        } else {
            put32(body, static_cast<std::uint32_t>(x));
            put32(body, static_cast<std::uint32_t>(y));
        }
    }
    padTo4(body);
    return raw(type, body);
}

EmfBuilder& EmfBuilder::polyPolygon(bool sixteen,
                                    const std::vector<std::vector<std::pair<int, int>>>& figures) {
    Bytes body(16, 0);
    std::size_t total = 0;
    for (const auto& f : figures) {
        total += f.size();
    }
    put32(body, static_cast<std::uint32_t>(figures.size()));
    put32(body, static_cast<std::uint32_t>(total));
    for (const auto& f : figures) {
        put32(body, static_cast<std::uint32_t>(f.size()));
    }
    for (const auto& f : figures) {
        for (const auto& [x, y] : f) {
            if (sixteen) {
                put16(body, static_cast<std::uint16_t>(x));
                put16(body, static_cast<std::uint16_t>(y));
            } else {
                put32(body, static_cast<std::uint32_t>(x));
                put32(body, static_cast<std::uint32_t>(y));
            }
        }
    }
    padTo4(body);
    // The record type follows the point size: 91 for 16-bit points, 8 for 32-bit.
    return raw(sixteen ? 91 : 8, body);
}

EmfBuilder& EmfBuilder::setWorldTransform(float m11, float m12, float m21, float m22, float dx,
                                          float dy) {
    Bytes body;
    // The matrix entries come first and the translation last.
    for (const float v : {m11, m12, m21, m22, dx, dy}) {
        putFloat(body, v);
    }
    return raw(35, body);
}

EmfBuilder& EmfBuilder::font(std::uint32_t index, int height, const std::u16string& face,
                             std::uint8_t charset, int weight, int width, int escapement) {
    // The data holds the height, width, escapement, the same value again as the orientation, and
    // the weight. Of the eight bytes after them, only the fourth (the charset) is set.
    Bytes body;
    put32(body, index);
    put32(body, static_cast<std::uint32_t>(height));
    put32(body, static_cast<std::uint32_t>(width));
    put32(body, static_cast<std::uint32_t>(escapement));
    put32(body, static_cast<std::uint32_t>(escapement)); // orientation
    put32(body, static_cast<std::uint32_t>(weight));
    body.insert(body.end(), {0, 0, 0, charset, 0, 0, 0, 0});
    // The face is written as exactly 32 UTF-16 units: a longer name is cut, and a shorter one is
    // zero-filled.
    for (std::size_t i = 0; i < 32; ++i) {
        put16(body, i < face.size() ? face[i] : 0);
    }
    return raw(82, body);
}

namespace {

// EXTTEXTOUTA/W: bounds, graphics mode, scales, then the EMRTEXT.
Bytes textBody(int x, int y, std::size_t chars, const Bytes& string, const std::vector<int>& dx,
               std::uint32_t options) {
    // stringAt is measured from the start of the record. It is 8 bytes of record header, 40 bytes
    // of body written so far, then the string-offset, options, rectangle and advance-offset
    // fields, making 76. The advances start after the string padded to 4: "Text" as UTF-16 puts
    // them at 84. An empty advance list writes offset 0 and nothing after the string.
    Bytes body(16, 0);
    put32(body, 1);
    putFloat(body, 0);
    putFloat(body, 0);
    put32(body, static_cast<std::uint32_t>(x));
    put32(body, static_cast<std::uint32_t>(y));
    // For textW this is a count of UTF-16 units, not bytes; for textA it is a count of bytes.
    put32(body, static_cast<std::uint32_t>(chars));
    const std::size_t stringAt = 8 + body.size() + 4 + 4 + 16 + 4; // record offsets
    put32(body, static_cast<std::uint32_t>(stringAt));
    put32(body, options);
    for (int i = 0; i < 4; ++i) {
        put32(body, 0);
    }
    const std::size_t paddedString = (string.size() + 3) / 4 * 4;
    put32(body, dx.empty() ? 0 : static_cast<std::uint32_t>(stringAt + paddedString));
    body.insert(body.end(), string.begin(), string.end());
    padTo4(body);
    for (const int a : dx) {
        put32(body, static_cast<std::uint32_t>(a));
    }
    return body;
}

} // namespace

EmfBuilder& EmfBuilder::textW(int x, int y, const std::u16string& text,
                              const std::vector<int>& advances, std::uint32_t options) {
    // Each char16_t is stored as two little-endian bytes, with no terminator.
    Bytes string;
    for (const char16_t c : text) {
        put16(string, c);
    }
    return raw(84, textBody(x, y, text.size(), string, advances, options));
}

EmfBuilder& EmfBuilder::textA(int x, int y, const std::string& bytes,
                              const std::vector<int>& advances) {
    // Takes the bytes as they are, without converting them, and always writes options as 0.
    return raw(83, textBody(x, y, bytes.size(), Bytes(bytes.begin(), bytes.end()), advances, 0));
}

EmfBuilder& EmfBuilder::stretchDib(int x, int y, int w, int h, const Dib& dib, std::uint32_t rop) {
    // Only the two low bytes of the info header's width (offset 4) and height (offset 8) are read,
    // so this relies on the small DIBs built above.
    const std::int32_t width = static_cast<std::int32_t>(dib.info[4] | dib.info[5] << 8);
    const std::int32_t height = static_cast<std::int32_t>(dib.info[8] | dib.info[9] << 8);
    Bytes body(16, 0);
    // The destination's top-left corner, a source origin of 0,0, and the whole DIB as the source
    // size.
    for (const std::int32_t v : {x, y, 0, 0, width, height}) {
        put32(body, static_cast<std::uint32_t>(v));
    }
    // 80 is where the info header starts within the record: 8 bytes of record header, 16 of
    // bounds, six 32-bit values, then eight words of offsets, sizes, usage, raster op and
    // destination size. The bits begin right after the info header.
    const std::uint32_t infoAt = 80;
    const auto infoSize = static_cast<std::uint32_t>(dib.info.size());
    put32(body, infoAt);
    put32(body, infoSize);
    put32(body, infoAt + infoSize);
    put32(body, static_cast<std::uint32_t>(dib.bits.size()));
    put32(body, 0); // DIB_RGB_COLORS
    put32(body, rop);
    put32(body, static_cast<std::uint32_t>(w));
    put32(body, static_cast<std::uint32_t>(h));
    body.insert(body.end(), dib.info.begin(), dib.info.end());
    body.insert(body.end(), dib.bits.begin(), dib.bits.end());
    padTo4(body);
    return raw(81, body);
}

// Blends a DIB into the rectangle x, y, w, h. The info header starts at 108: 8 bytes of record
// header, 16 of bounds, 16 of destination, 4 of blend function, 8 of source origin, 24 of
// transform, 4 of background, 4 of usage, 16 of offsets and sizes, and 8 of source size.
EmfBuilder& EmfBuilder::alphaBlend(int x, int y, int w, int h, const Dib& dib, bool pixelAlpha,
                                   std::uint8_t constantAlpha) {
    const std::int32_t width = static_cast<std::int32_t>(dib.info[4] | dib.info[5] << 8);
    const std::int32_t height = static_cast<std::int32_t>(dib.info[8] | dib.info[9] << 8);
    Bytes body(16, 0); // bounds
    for (const std::int32_t v : {x, y, w, h}) {
        put32(body, static_cast<std::uint32_t>(v));
    }
    // BLENDFUNCTION: AC_SRC_OVER, no flags, the constant alpha, AC_SRC_ALPHA.
    put32(body, std::uint32_t{constantAlpha} << 16 | (pixelAlpha ? 1u : 0u) << 24);
    put32(body, 0); // source x, y
    put32(body, 0);
    // An identity transform, so the source is not rotated or scaled.
    for (const float v : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}) {
        putFloat(body, v);
    }
    put32(body, 0); // background colour
    put32(body, 0); // DIB_RGB_COLORS
    const std::uint32_t infoAt = 108;
    const auto infoSize = static_cast<std::uint32_t>(dib.info.size());
    put32(body, infoAt);
    put32(body, infoSize);
    put32(body, infoAt + infoSize);
    put32(body, static_cast<std::uint32_t>(dib.bits.size()));
    put32(body, static_cast<std::uint32_t>(width));
    put32(body, static_cast<std::uint32_t>(height));
    body.insert(body.end(), dib.info.begin(), dib.info.end());
    body.insert(body.end(), dib.bits.begin(), dib.bits.end());
    padTo4(body);
    return raw(114, body);
}

EmfBuilder& EmfBuilder::comment(const Bytes& data) {
    Bytes body;
    // The length word covers only the unpadded data; padding is added after it.
    put32(body, static_cast<std::uint32_t>(data.size()));
    body.insert(body.end(), data.begin(), data.end());
    padTo4(body);
    return raw(70, body);
}

// Works on a copy, so the builder can go on adding records and be finished again.
Bytes EmfBuilder::finish() const {
    Bytes out = bytes_;
    // Appends a 20-byte closing record of type 14 with the words 0, 16, 20. It goes in after the
    // copy and before the total size is patched, so the size includes it.
    for (const std::uint32_t v : {14u, 20u, 0u, 16u, 20u}) {
        put32(out, v);
    }
    // Patches the total byte count at offset 48 and, at 52, the appended records plus one. Byte 56
    // is the low byte of the handle field and is set to 64.
    set32(out, 48, static_cast<std::uint32_t>(out.size()));
    set32(out, 52, records_ + 1);
    out[56] = 64;
    return out;
}

// ---------------------------------------------------------------- EMF+

namespace {

// Written first in every EMF+ header and object body built below.
constexpr std::uint32_t kGdiPlusVersion = 0xDBC01002u;

Bytes solidBrushData(std::uint32_t argb) {
    Bytes data;
    put32(data, kGdiPlusVersion);
    put32(data, 0); // solid
    // Stored as ARGB, not swapped the way colorRef swaps.
    put32(data, argb);
    return data;
}

} // namespace

// floats, words and joined build record data in memory. joined takes its first argument by value,
// so appending to it leaves the caller's bytes as they were.
Bytes floats(std::initializer_list<float> values) {
    Bytes out;
    for (const float v : values) {
        putFloat(out, v);
    }
    return out;
}

Bytes words(std::initializer_list<std::uint32_t> values) {
    Bytes out;
    for (const std::uint32_t v : values) {
        put32(out, v);
    }
    return out;
}

Bytes joined(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The data is padded to 4 bytes, and the two size fields differ: the first covers the 12-byte
// record header plus the padded data, the second only the real data. Five bytes of data give sizes
// 20 and 5.
EmfPlusRecords& EmfPlusRecords::record(std::uint16_t type, std::uint16_t flags, const Bytes& data) {
    Bytes padded = data;
    padTo4(padded);
    put16(records_, type);
    put16(records_, flags);
    put32(records_, static_cast<std::uint32_t>(12 + padded.size()));
    put32(records_, static_cast<std::uint32_t>(data.size()));
    records_.insert(records_.end(), padded.begin(), padded.end());
    return *this;
}

EmfPlusRecords& EmfPlusRecords::header(bool dual, std::uint32_t dpi) {
    Bytes data;
    put32(data, kGdiPlusVersion);
    put32(data, 1); // recorded for a video display
    put32(data, dpi);
    put32(data, dpi);
    // Flag 1 marks the file as dual, meaning it also carries EMF records; false is used when those
    // EMF records are not to be drawn.
    return record(0x4001, dual ? 1 : 0, data);
}

EmfPlusRecords& EmfPlusRecords::solidBrush(std::uint8_t id, std::uint32_t argb) {
    // In object records the high byte of the flags is the object type and the low byte the id: 1
    // brush, 2 pen, 3 path, 4 region, 5 image, 6 font. Brush id 3 is written as 0x0103.
    return record(0x4008, static_cast<std::uint16_t>(1 << 8 | id), solidBrushData(argb));
}

// The pen data holds the version, two zero words, unit 2 and the float width, followed by a
// complete solid-brush body for its colour.
EmfPlusRecords& EmfPlusRecords::pen(std::uint8_t id, float width, std::uint32_t argb) {
    Bytes data;
    put32(data, kGdiPlusVersion);
    put32(data, 0);
    put32(data, 0); // no optional data
    put32(data, 2); // width in pixels
    putFloat(data, width);
    const Bytes brush = solidBrushData(argb);
    data.insert(data.end(), brush.begin(), brush.end());
    return record(0x4008, static_cast<std::uint16_t>(2 << 8 | id), data);
}

EmfPlusRecords& EmfPlusRecords::path(std::uint8_t id,
                                     const std::vector<std::pair<float, float>>& points,
                                     bool closed) {
    std::vector<std::uint8_t> types;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Each point is tagged 0 if it is the first and 1 otherwise, and the last point gets 0x80
        // added when closed. Three closed points give 0, 1, 0x81.
        std::uint8_t type = i == 0 ? 0 : 1;
        if (closed && i + 1 == points.size()) {
            type |= 0x80;
        }
        types.push_back(type);
    }
    return record(0x4008, static_cast<std::uint16_t>(3 << 8 | id), plusPathData(points, types));
}

// Holds the point count, a zero flags word, float pairs, then one type byte per point. It is left
// unpadded because record() pads.
Bytes plusPathData(const std::vector<std::pair<float, float>>& points,
                   const std::vector<std::uint8_t>& types) {
    Bytes data;
    put32(data, kGdiPlusVersion);
    put32(data, static_cast<std::uint32_t>(points.size()));
    put32(data, 0); // float points, types one a byte
    for (const auto& [x, y] : points) {
        putFloat(data, x);
        putFloat(data, y);
    }
    data.insert(data.end(), types.begin(), types.end());
    return data;
}

// Only the count and the float pairs, with no version word. This is the polygon form of a
// path-gradient boundary.
Bytes plusPolygon(const std::vector<std::pair<float, float>>& points) {
    Bytes data;
    put32(data, static_cast<std::uint32_t>(points.size()));
    for (const auto& [x, y] : points) {
        putFloat(data, x);
        putFloat(data, y);
    }
    return data;
}

// The path data is preceded by its own byte length, the form the path-gradient brush expects when
// its boundary is a path.
Bytes plusPathBoundary(const std::vector<std::pair<float, float>>& points,
                       const std::vector<std::uint8_t>& types) {
    const Bytes path = plusPathData(points, types);
    Bytes data;
    put32(data, static_cast<std::uint32_t>(path.size()));
    return joined(std::move(data), path);
}

// The family name is a count of UTF-16 units with no terminator. For "DejaVu Sans" the data is 24
// + 22 = 46 bytes, padded to 48, so the record is 60 bytes.
EmfPlusRecords& EmfPlusRecords::font(std::uint8_t id, float emSize, const std::u16string& family) {
    Bytes data;
    put32(data, kGdiPlusVersion);
    putFloat(data, emSize);
    put32(data, 2); // pixels
    put32(data, 0); // regular
    put32(data, 0);
    put32(data, static_cast<std::uint32_t>(family.size()));
    for (const char16_t c : family) {
        put16(data, c);
    }
    return record(0x4008, static_cast<std::uint16_t>(6 << 8 | id), data);
}

// rect takes any number of floats; the callers pass four. optional is appended as given, so the
// flags passed must describe exactly what it holds.
EmfPlusRecords& EmfPlusRecords::linearGradient(std::uint8_t id, std::initializer_list<float> rect,
                                               std::uint32_t from, std::uint32_t to,
                                               std::uint32_t flags, const Bytes& optional,
                                               std::uint32_t wrap) {
    Bytes data;
    put32(data, kGdiPlusVersion);
    put32(data, 4); // linear gradient
    put32(data, flags);
    put32(data, wrap);
    for (const float v : rect) {
        putFloat(data, v);
    }
    put32(data, from);
    put32(data, to);
    put32(data, 0); // reserved
    put32(data, 0);
    data.insert(data.end(), optional.begin(), optional.end());
    return record(0x4008, static_cast<std::uint16_t>(1 << 8 | id), data);
}

EmfPlusRecords& EmfPlusRecords::pathGradient(std::uint8_t id, std::uint32_t centre, float cx,
                                             float cy, std::uint32_t surround,
                                             const std::vector<std::pair<float, float>>& boundary,
                                             std::uint32_t flags, const Bytes& optional) {
    // Wraps a single surround colour and a polygon boundary for the general form below.
    return pathGradientBrush(id, centre, cx, cy, {surround}, plusPolygon(boundary), flags,
                             optional);
}

// boundary is written as given, so it can be either plusPolygon's form or plusPathBoundary's
// length-prefixed path. The flags have to match which one it is.
EmfPlusRecords& EmfPlusRecords::pathGradientBrush(std::uint8_t id, std::uint32_t centre, float cx,
                                                  float cy,
                                                  const std::vector<std::uint32_t>& surround,
                                                  const Bytes& boundary, std::uint32_t flags,
                                                  const Bytes& optional) {
    Bytes data;
    put32(data, kGdiPlusVersion);
    put32(data, 3); // path gradient
    put32(data, flags);
    put32(data, 0); // wrap: tile
    put32(data, centre);
    putFloat(data, cx);
    putFloat(data, cy);
    put32(data, static_cast<std::uint32_t>(surround.size()));
    for (const std::uint32_t colour : surround) {
        put32(data, colour);
    }
    data.insert(data.end(), boundary.begin(), boundary.end());
    data.insert(data.end(), optional.begin(), optional.end());
    return record(0x4008, static_cast<std::uint16_t>(1 << 8 | id), data);
}

// Builds a texture brush from ARGB pixels, which are written unchanged.
EmfPlusRecords& EmfPlusRecords::textureBrush(std::uint8_t id, int width,
                                             const std::vector<std::uint32_t>& argb,
                                             std::uint32_t wrap) {
    Bytes data;
    put32(data, kGdiPlusVersion);
    put32(data, 2); // texture
    put32(data, 0); // no optional data
    put32(data, wrap);
    // The height is the pixel count divided by width with integer division, so width must be
    // positive. Four pixels at width 2 give a height of 2 and a stride of 8.
    const int height = static_cast<int>(argb.size()) / width;
    // The image object: a bitmap of 32-bit ARGB pixels.
    for (const std::uint32_t v : {kGdiPlusVersion, 1u, static_cast<std::uint32_t>(width),
                                  static_cast<std::uint32_t>(height),
                                  static_cast<std::uint32_t>(width * 4), 0x0026200Au, 0u}) {
        put32(data, v);
    }
    for (const std::uint32_t p : argb) {
        put32(data, p);
    }
    return record(0x4008, static_cast<std::uint16_t>(1 << 8 | id), data);
}

// Each vertex is its 32-bit x and y, then red, green, blue and a zero alpha as 16-bit values. Each
// 8-bit channel is shifted into the high byte, so 0xFF8000 becomes FF00, 8000, 0000.
EmfBuilder& EmfBuilder::gradientFill(std::uint32_t mode,
                                     const std::vector<GradientVertex>& vertices,
                                     const std::vector<std::uint32_t>& meshes) {
    Bytes body;
    for (int i = 0; i < 4; ++i) {
        put32(body, 0); // bounds
    }
    put32(body, static_cast<std::uint32_t>(vertices.size()));
    // Mode 2 takes three vertex numbers per mesh and other modes take two, so six numbers in mode
    // 2 make two meshes.
    put32(body, static_cast<std::uint32_t>(meshes.size() / (mode == 2 ? 3 : 2)));
    put32(body, mode);
    for (const GradientVertex& v : vertices) {
        put32(body, static_cast<std::uint32_t>(v.x));
        put32(body, static_cast<std::uint32_t>(v.y));
        put16(body, static_cast<std::uint16_t>((v.rgb >> 16 & 0xFF) << 8));
        put16(body, static_cast<std::uint16_t>((v.rgb >> 8 & 0xFF) << 8));
        put16(body, static_cast<std::uint16_t>((v.rgb & 0xFF) << 8));
        put16(body, 0);
    }
    for (const std::uint32_t m : meshes) {
        put32(body, m);
    }
    return raw(118, body);
}

EmfPlusRecords& EmfPlusRecords::region(std::uint8_t id, const Bytes& nodes) {
    Bytes data;
    put32(data, kGdiPlusVersion);
    put32(data, 0); // node count: not needed to read them
    // The nodes are a tree built by regionRect, regionEverything and regionOf, and they are
    // written as given.
    data.insert(data.end(), nodes.begin(), nodes.end());
    return record(0x4008, static_cast<std::uint16_t>(4 << 8 | id), data);
}

Bytes regionRect(float x, float y, float width, float height) {
    Bytes out;
    // A region node is a tag word followed by its data: this tag carries a rectangle, x, y, width,
    // height as floats.
    put32(out, 0x10000000u);
    for (const float v : {x, y, width, height}) {
        putFloat(out, v);
    }
    return out;
}

// A leaf made of its tag alone, with no data after it.
Bytes regionEverything() {
    Bytes out;
    put32(out, 0x10000003u);
    return out;
}

// Nests two nodes under a combine mode simply by concatenating them after the mode word, so trees
// of any depth flatten in order: mode, left subtree, right subtree.
Bytes regionOf(std::uint32_t mode, const Bytes& left, const Bytes& right) {
    Bytes out;
    put32(out, mode);
    out.insert(out.end(), left.begin(), left.end());
    out.insert(out.end(), right.begin(), right.end());
    return out;
}

EmfPlusRecords& EmfPlusRecords::metafileImage(std::uint8_t id, const Bytes& metafile) {
    Bytes data;
    put32(data, kGdiPlusVersion);
    // The data is a type word for a metafile, a kind word for EMF, the byte length, and the
    // complete EMF file built by EmfBuilder::finish.
    put32(data, 2); // a metafile
    put32(data, 3); // EMF
    put32(data, static_cast<std::uint32_t>(metafile.size()));
    data.insert(data.end(), metafile.begin(), metafile.end());
    return record(0x4008, static_cast<std::uint16_t>(5 << 8 | id), data);
}

// Puts the leading word in front of the records, the form EmfBuilder::comment embeds.
// sampleEmfPlusRecords cuts those four bytes off again.
Bytes EmfPlusRecords::comment() const {
    Bytes out;
    put32(out, 0x2B464D45u);
    out.insert(out.end(), records_.begin(), records_.end());
    return out;
}

// ---------------------------------------------------------------- WMF

WmfBuilder::WmfBuilder() = default;

// The placeable header is a fixed key, a zero handle, the bounds, units per inch and a reserved
// zero. Its checksum is the XOR of those ten 16-bit words (20 bytes). The default constructor
// leaves it empty, so finish starts with the standard header.
WmfBuilder::WmfBuilder(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom,
                       std::uint16_t unitsPerInch) {
    Bytes& p = placeable_;
    put32(p, 0x9AC6CDD7u);
    put16(p, 0);
    for (const std::int16_t v : {left, top, right, bottom}) {
        put16(p, static_cast<std::uint16_t>(v));
    }
    put16(p, unitsPerInch);
    put32(p, 0);
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < 20; i += 2) {
        sum ^= static_cast<std::uint16_t>(p[i] | p[i + 1] << 8);
    }
    put16(p, sum);
}

// The size is counted in 16-bit words: 3 for the size and function fields plus the parameters
// padded to even. Four 16-bit parameters make 7 words. largest_ keeps the biggest size for the
// header's largest-record field.
WmfBuilder& WmfBuilder::raw(std::uint16_t function, const Bytes& params) {
    Bytes padded = params;
    if (padded.size() % 2) {
        padded.push_back(0);
    }
    const auto words = static_cast<std::uint32_t>(3 + padded.size() / 2);
    put32(records_, words);
    put16(records_, function);
    records_.insert(records_.end(), padded.begin(), padded.end());
    largest_ = std::max(largest_, words);
    return *this;
}

// Appends bytes as they are, without counting them in largest_, so a large record added this way
// leaves that header field smaller than the record.
WmfBuilder& WmfBuilder::bytes(const Bytes& data) {
    records_.insert(records_.end(), data.begin(), data.end());
    return *this;
}

WmfBuilder& WmfBuilder::record(std::uint16_t function, std::initializer_list<std::int32_t> params) {
    Bytes body;
    for (const std::int32_t v : params) {
        // Each parameter is cut to 16 bits, so negative values such as -80 wrap in two's
        // complement.
        put16(body, static_cast<std::uint16_t>(v));
    }
    return raw(function, body);
}

WmfBuilder& WmfBuilder::windowOrg(int x, int y) {
    // WMF parameters are stored in reverse, so y comes before x.
    return record(0x020B, {y, x});
}

WmfBuilder& WmfBuilder::windowExt(int x, int y) {
    return record(0x020C, {y, x});
}

WmfBuilder& WmfBuilder::createPen(std::uint16_t style, int width, std::uint32_t rgb) {
    const std::uint32_t c = colorRef(rgb);
    // The COLORREF is split into its low and high 16-bit words, with the width's second coordinate
    // written as 0.
    return record(0x02FA, {style, width, 0, static_cast<std::int32_t>(c & 0xFFFF),
                           static_cast<std::int32_t>(c >> 16)});
}

WmfBuilder& WmfBuilder::createBrush(std::uint16_t style, std::uint32_t rgb, std::uint16_t hatch) {
    const std::uint32_t c = colorRef(rgb);
    return record(0x02FC, {style, static_cast<std::int32_t>(c & 0xFFFF),
                           static_cast<std::int32_t>(c >> 16), hatch});
}

WmfBuilder& WmfBuilder::createFont(int height, const std::string& face, std::uint8_t charset) {
    Bytes body;
    // Writes the height, zero width, escapement and orientation, and weight 400. Of the eight
    // bytes after them, only the fourth (the charset) is set, and the face is cut or zero-filled
    // to 32 bytes.
    for (const int v : {height, 0, 0, 0, 400}) {
        put16(body, static_cast<std::uint16_t>(v));
    }
    body.insert(body.end(), {0, 0, 0, charset, 0, 0, 0, 0});
    Bytes name(face.begin(), face.end());
    name.resize(32, 0);
    body.insert(body.end(), name.begin(), name.end());
    return raw(0x02FB, body);
}

WmfBuilder& WmfBuilder::select(std::uint16_t index) {
    return record(0x012D, {index});
}

WmfBuilder& WmfBuilder::rectangle(int l, int t, int r, int b) {
    // The reverse order again: bottom, right, top, left.
    return record(0x041B, {b, r, t, l});
}

WmfBuilder& WmfBuilder::textOut(int x, int y, const std::string& bytes) {
    Bytes body;
    // The count is the real byte length; the string is padded to even before the y and x words
    // follow it.
    put16(body, static_cast<std::uint16_t>(bytes.size()));
    body.insert(body.end(), bytes.begin(), bytes.end());
    if (body.size() % 2) {
        body.push_back(0);
    }
    put16(body, static_cast<std::uint16_t>(y));
    put16(body, static_cast<std::uint16_t>(x));
    return raw(0x0521, body);
}

WmfBuilder& WmfBuilder::stretchDib(int x, int y, int w, int h, const Dib& dib) {
    const int width = dib.info[4] | dib.info[5] << 8;
    const int height = dib.info[8] | dib.info[9] << 8;
    Bytes body;
    // A 32-bit raster op comes first. The 16-bit parameters then follow in reverse order: usage 0,
    // source height, width, y and x, then destination height, width, y and x.
    put32(body, 0x00CC0020u);
    for (const int v : {0, height, width, 0, 0, h, w, y, x}) {
        put16(body, static_cast<std::uint16_t>(v));
    }
    const Bytes packed = dib.packed();
    body.insert(body.end(), packed.begin(), packed.end());
    return raw(0x0F43, body);
}

Bytes WmfBuilder::finish() const {
    Bytes out = placeable_;
    Bytes header;
    put16(header, 1);
    put16(header, 9);
    put16(header, 0x0300);
    // The size covers the 18-byte header, the records and the 6-byte closing record, in 16-bit
    // words. The sample with no placeable header has 34 bytes of records, giving (18+34+6)/2 = 29.
    const std::size_t words = (18 + records_.size() + 6) / 2;
    put32(header, static_cast<std::uint32_t>(words));
    // The header's object count is always written as 16.
    put16(header, 16); // objects
    put32(header, largest_);
    put16(header, 0);
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), records_.begin(), records_.end());
    // The closing record is 3 words long with function 0, matching the 6 bytes counted above.
    put32(out, 3);
    put16(out, 0);
    return out;
}

// Metafiles with every record family the reader draws: objects, mapping,
// shapes, paths and clips, text in both encodings, bitmaps and regions.
std::vector<Bytes> sampleMetafiles() {
    // Pixel (x, y) gets blue x*0x40 + y and zero green and red, so (2, 1) is 0x81. Its 9-byte rows
    // are padded to 12.
    const Dib dib = makeDib24(3, 2, [](int x, int y) -> std::uint32_t { return x * 0x40 + y; });
    Bytes region;
    // The region data is a 32-byte header with type 1, two rectangles, 32 bytes of rectangle data
    // and bounds 0,0,9,9, followed by the rectangles 0,0,4,4 and 5,5,9,9.
    for (const std::uint32_t v :
         {32u, 1u, 2u, 32u, 0u, 0u, 9u, 9u, 0u, 0u, 4u, 4u, 5u, 5u, 9u, 9u}) {
        put32(region, v);
    }
    Bytes clipRegion;
    // The region is preceded by its byte length and a mode word.
    put32(clipRegion, static_cast<std::uint32_t>(region.size()));
    put32(clipRegion, 1); // RGN_AND
    clipRegion.insert(clipRegion.end(), region.begin(), region.end());
    // Each call appends one record in this order. Pen index 1 and brush index 2 are created before
    // they are selected. Font 3 is selected before both text records. The world transform is set
    // just before the first stretchDib. SaveDC and RestoreDC bracket the shapes, path, clip and
    // text, and the last stretchDib passes its own raster op.
    const Bytes emf = EmfBuilder(60, 40)
                          .createPen(1, 0x2100, 3, 0x102030)
                          .createBrush(2, 2, 0x405060, 3)
                          .select(1)
                          .select(2)
                          .record(17, {8}) // SetMapMode
                          .record(9, {600, 400})
                          .record(11, {60, 40})
                          .record(33, {}) // SaveDC
                          .rectangle(10, 10, 200, 100)
                          .ellipse(100, 100, 300, 300)
                          // GradientFill of a triangle: bounds, counts, mode,
                          // three vertices (x, y, red | green, blue | alpha),
                          // the triangle's vertex numbers.
                          .record(118, {0,  0, -1,         -1, 3,  1,  2, 0,      0, 0xFFFF, 0,
                                        50, 0, 0xFFFF0000, 0,  25, 40, 0, 0xFFFF, 0, 1,      2})
                          .record(47, {0, 0, 100, 100, 100, 50, 50, 0})
                          .poly(86, {{0, 0}, {50, 0}, {25, 40}})
                          .poly(85, {{0, 0}, {10, 30}, {40, 30}, {50, 0}})
                          .polyPolygon(true, {{{0, 0}, {9, 0}, {9, 9}}, {{2, 2}, {4, 2}, {4, 4}}})
                          .record(59, {})
                          .moveTo(5, 5)
                          .lineTo(55, 5)
                          .lineTo(30, 35)
                          .record(60, {})
                          .record(67, {1})
                          .raw(75, clipRegion)
                          .font(3, -12, u"ＭＳ ゴシック", 128)
                          .select(3)
                          .textA(5, 5, "\x93\xfa\x96\x7b", {6, 0, 6, 0})
                          .textW(5, 20, u"Text", {5, 5, 5, 5})
                          .setWorldTransform(0.5f, 0.2f, -0.2f, 0.5f, 3, 4)
                          .stretchDib(0, 0, 30, 20, dib)
                          .record(34, {-1}) // RestoreDC
                          .record(30, {0, 0, 300, 200})
                          .stretchDib(10, 10, 20, 20, dib, 0x00660046u)
                          .finish();
    // Built with a placeable header of 960x480 units at 480 units per inch, so it is two inches by
    // one. The pen, brush and font are created first and then selected by 0, 1 and 2.
    const Bytes placeable =
        WmfBuilder(0, 0, 960, 480, 480)
            .windowExt(960, 480)
            .createPen(0, 2, 0x0000FF)
            .createBrush(0, 0x00FF00)
            .createFont(-40, "\x82\x6c\x82\x72 Gothic", 128)
            .select(0)
            .select(1)
            .select(2)
            .rectangle(10, 10, 500, 300)
            .record(0x0418, {400, 900, 100, 600})
            .record(0x0324, {3, 0, 0, 100, 0, 50, 80})
            .record(0x0538, {2, 3, 3, 0, 0, 9, 0, 9, 9, 2, 2, 4, 2, 4, 4})
            .textOut(20, 20, "\x83\x65\x83\x58\x83\x67")
            .stretchDib(100, 100, 300, 200, dib)
            .record(0x06FF, {0, 6, 0, 0, 30, 1, 1, 0, 0, 100, 100, 2, 0, 100, 0, 100, 2})
            .record(0x012C, {3})
            .record(0x0416, {300, 300, 0, 0})
            .rectangle(0, 0, 960, 480)
            .finish();
    // There is no placeable header, so the file starts with the standard header. The negative
    // window extent makes y run upward.
    const Bytes plain =
        WmfBuilder().windowOrg(0, 0).windowExt(100, -80).rectangle(10, -10, 90, -70).finish();
    // EMF+ records only, with an EMF rectangle that is not drawn.
    Bytes plus = EmfPlusRecords().header(false).comment();
    for (const Bytes& records : sampleEmfPlusRecords()) {
        plus.insert(plus.end(), records.begin(), records.end());
    }
    const Bytes emfPlus = EmfBuilder(200, 150).comment(plus).rectangle(0, 0, 50, 50).finish();
    return {emf, placeable, plain, emfPlus};
}

// Returns three groups of EMF+ records (shapes, state changes, shaded fills and images). Each
// group has the leading word removed, so a caller can place the groups one after another behind
// its own header.
std::vector<Bytes> sampleEmfPlusRecords() {
    // Short local names for words and joined, to keep the record data below readable.
    const auto u32s = words;
    const auto join = joined;
    // A 2 x 2 image of 32-bit ARGB pixels.
    Bytes image = u32s({0xDBC01002u, 1, 2, 2, 8, 0x0026200Au, 0});
    for (const std::uint32_t p : {0xFFFF0000u, 0x8000FF00u, 0xFF0000FFu, 0x00000000u}) {
        put32(image, p);
    }
    // Objects 0 to 3 are created before the drawing records that use them. FillPath and DrawPath
    // name path 2 in their flags and brush 0 or pen 1 in their data, and the last record draws
    // with font 3.
    EmfPlusRecords shapes;
    shapes.solidBrush(0, 0xFF00FF00u)
        .pen(1, 2, 0xFF0000FFu)
        .path(2, {{10, 10}, {40, 10}, {40, 30}}, true)
        .font(3, 12, u"Symbol")
        .record(0x4014, 2, u32s({0}))                                        // FillPath
        .record(0x4015, 2, u32s({1}))                                        // DrawPath
        .record(0x400D, 1, join(u32s({3}), floats({5, 50, 45, 50, 45, 60}))) // DrawLines
        .record(0x400A, 0x8000, join(u32s({0xFF112233u, 1}), floats({1, 2, 3, 4})))
        .record(0x400B, 0x4001, Bytes{1, 0, 0, 0, 1, 0, 2, 0, 30, 0, 20, 0}) // DrawRects, short
        .record(0x400C, 0x8800,
                join(u32s({0xFF445566u, 3}), Bytes{10, 10, 20, 0, 0x81, 0x00, 0x7F, 0}))
        .record(0x4010, 0x8000, join(u32s({0xFF000000u}), floats({30, 120, 0, 0, 50, 40})))
        .record(0x4012, 1, floats({-45, 270, 10, 10, 60, 40}))
        .record(0x4016, 0xA000,
                join(join(u32s({0xFF000000u}), floats({0.5f})),
                     join(u32s({3}), floats({0, 0, 30, 10, 10, 40}))))
        .record(0x4018, 1,
                join(join(floats({0.5f}), u32s({0, 2, 3})), floats({0, 0, 30, 10, 10, 40})))
        .record(0x4019, 1, join(u32s({4}), floats({0, 0, 10, 20, 30, 20, 40, 0})))
        .record(
            0x401C, 0x8003,
            join(join(u32s({0xFF000000u, 99, 2}), floats({10, 60, 50, 20})), Bytes{'a', 0, 'b', 0}))
        .record(0x4036, 0x8003,
                join(join(u32s({0xFF000000u, 1, 0, 2}), Bytes{'D', 0, 'p', 0}),
                     floats({10, 80, 18, 80})));
    // Save 7 is matched by restore 7, and container 8 by the record that ends it. Clip path 4 is
    // created just before the clip that names it in its flags, and image object 5 is created here
    // before both image draws.
    EmfPlusRecords state;
    state
        .record(0x4030, 6, floats({0.5f}))              // page in millimetres
        .record(0x402D, 0, floats({20, 30}))            // translate
        .record(0x4025, 0, u32s({7}))                   // save
        .record(0x402F, 0x2000, floats({30}))           // rotate, appended
        .record(0x4032, 1 << 8, floats({0, 0, 50, 50})) // clip: intersect a rectangle
        .path(4, {{0, 0}, {20, 0}, {10, 20}}, true)
        .record(0x4033, 4 | 1 << 8, {}) // clip: intersect a path
        .record(0x400E, 0x8000, join(u32s({0xFF000000u}), floats({0, 0, 80, 80})))
        .record(0x4026, 0, u32s({7}))                                             // restore
        .record(0x4027, 2, join(floats({0, 0, 10, 10, 0, 0, 20, 20}), u32s({8}))) // container
        .record(0x4008, 5 << 8 | 5, image)
        .record(0x401A, 5, join(u32s({0, 2}), floats({0, 0, 2, 2, 10, 10, 20, 20})))
        .record(0x401B, 5,
                join(join(u32s({0, 2}), floats({0, 0, 2, 2})),
                     join(u32s({3}), floats({0, 0, 20, 5, 5, 20}))))
        .record(0x4029, 0, u32s({8}))            // end the container
        .record(0x4031, 0, {})                   // reset the clip
        .record(0x4009, 0, u32s({0x80FFFFFFu})); // clear
    // Gradients and textures, regions of regions, a metafile inside, glyph
    // numbers.
    Bytes boundary = u32s({0xDBC01002u, 4, 0});
    // Four corners of a 40x20 rectangle, with type bytes 0, 1, 1, 0x81 that close it.
    boundary = join(boundary, floats({0, 0, 40, 0, 40, 20, 0, 20}));
    boundary.insert(boundary.end(), {0, 1, 1, 0x81});
    // The byte-length prefix makes this the path form of a boundary, which plusPathBoundary would
    // also produce.
    Bytes pathBoundary = u32s({static_cast<std::uint32_t>(boundary.size())});
    pathBoundary = join(pathBoundary, boundary);
    // Holds the version, type 3, the flags, wrap 0 and a white centre, then the centre point 20,10
    // and one blue surround colour.
    Bytes gradientPath = u32s({0xDBC01002u, 3, 0x01 | 0x08, 0, 0xFFFFFFFFu});
    gradientPath = join(join(gradientPath, floats({20, 10})), u32s({1, 0xFF0000FFu}));
    gradientPath = join(join(gradientPath, pathBoundary),
                        join(u32s({2}), floats({0, 1, 0, 1}))); // blend factors
    // Holds the colour, two zero words, a count of 2, then the 16-bit glyph numbers 36 and 72. The
    // final record draws them with font 6.
    Bytes glyphs = u32s({0xFF000000u, 0, 0, 2});
    put16(glyphs, 36);
    put16(glyphs, 72);
    EmfPlusRecords shaded;
    // Brushes 1, 2 and 3 are each used by a fill right after them. Region 4 is created before the
    // clip that names it, and metafile image 5 is drawn by the 0x401A record that names it in its
    // flags.
    shaded
        .linearGradient(
            1, {0, 0, 50, 10}, 0xFFFF0000u, 0xFF0000FFu, 0x02 | 0x04,
            join(floats({0, 1, -1, 0, 5, 5}),
                 join(u32s({2}), join(floats({0, 1}), u32s({0xFFFF0000u, 0xFF00FF00u})))),
            1)
        .record(0x4008, 1 << 8 | 2, gradientPath)
        .textureBrush(3, 2, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u})
        .record(0x400A, 1, join(u32s({1, 1}), floats({0, 0, 60, 20})))
        .record(0x400E, 2, join(u32s({2}), floats({0, 30, 40, 20})))
        .record(0x400A, 3, join(u32s({3, 1}), floats({60, 30, 20, 20})))
        .region(4, regionOf(4, regionOf(2, regionRect(0, 0, 100, 40), regionEverything()),
                            regionOf(3, regionRect(10, 10, 20, 20), regionRect(20, 20, 20, 20))))
        .record(0x4034, 1 << 8 | 4, {})
        .record(0x4013, 0x8004, u32s({0xFF808080u}))
        .metafileImage(5, EmfBuilder(20, 20).rectangle(2, 2, 18, 18).finish())
        .record(0x401A, 5, join(u32s({0, 2}), floats({0, 0, 20, 20, 100, 0, 40, 40})))
        .font(6, 12, u"DejaVu Sans")
        .record(0x4036, 0x8006, join(glyphs, floats({10, 90, 18, 90})));
    std::vector<Bytes> out;
    for (const EmfPlusRecords* r : {&shapes, &state, &shaded}) {
        Bytes records = r->comment();
        // Removes the four-byte leading word that comment() adds, leaving bare records.
        records.erase(records.begin(), records.begin() + 4);
        out.push_back(std::move(records));
    }
    return out;
}

} // namespace harpoly::metafile_testing
